// The options panel: its swing, fade and labels, the drags of its four sliders and its clicks.
#include "game/options_panel.h"

#include <cmath>
#include <cstring>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/menu_widgets.h"
#include "game/screen_common.h"
#include "render/object_passes.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/sound_manager.h"
#include "platform/text.h"
#include "plugin_api/scene_records.h"
#include "render/blend_modes.h"
#include "render/state_cache.h"
#include "scene/registries.h"

// Loads the display, sound and detail settings from the registry into two copies, lets the player
// change one of them on a swinging panel, and writes that copy back on Apply. init_options_panel
// must succeed first: it finds the frame object, and without it the per-frame update does nothing.
// Each frame, update_options_panel moves and draws the panel, then either continues a slider drag
// or passes a click to click_options_panel, which flips a flag, steps the resolution, starts a
// drag or applies. The two volumes bypass the copies: they reach the sound manager and the
// registry during the drag.
const ResolutionEntry resolution_table[RESOLUTION_COUNT] = {
    {"320x240", 320, 240},     {"512x384", 512, 384},     {"640x480", 640, 480},     {"800x600", 800, 600},
    {"1024x768", 1024, 768},   {"1280x1024", 1280, 1024}, {"1600x1200", 1600, 1200}, {"1920x1440", 1920, 1440},
};

OptionSettings applied_options;
OptionSettings edited_options;
u32 music_volume_percent = 100;
u32 effects_volume_percent = 100;
MenuSwingState options_panel_state;
SceneObject* options_frame = nullptr;
// Runs from -0.1 to 1. The part below zero matters: the panel counts as open while this is above
// zero, so the fade has to pass zero before the panel swings away.
f32 options_fade = 0;
f32 options_alpha = 0;
f32 apply_brightness = 0;

// Decides whether Apply has anything to do. Comparing the floats exactly works because one copy is
// assigned from the other at load and at Apply. The volumes are absent because they are saved as
// they change.
bool operator==(const OptionSettings& a, const OptionSettings& b) {
    return a.resolution_index == b.resolution_index && a.fullscreen == b.fullscreen && a.sound_3d == b.sound_3d &&
           a.lights == b.lights && a.shadows == b.shadows && a.effects == b.effects &&
           a.reduced_textures == b.reduced_textures && a.sound_quality == b.sound_quality &&
           a.graphics_quality == b.graphics_quality;
}

namespace {

// The parts of "frame_painel" that the panel drives; the frame must hold them all.
constexpr u32 kPartApply = 4, kPartFullScreen = 5, kPartQuality = 6, kPart3DAudio = 7, kPartMusic = 8,
              kPartEffects = 9, kPartSoundQuality = 10, kPartShadows = 13, kPartEffectsTick = 14,
              kPartReducedTextures = 15, kPartLights = 16;
// The highest part index used here, 16, plus one. Raise it when a higher part is added, since it
// is the bound that init checks and part() relies on.
constexpr u32 kPanelParts = 17;

// The value that apply_brightness moves toward: 0.2 with nothing to apply, 0.6 with changes
// waiting, 1.0 when the click position is on Apply.
f32 apply_target = 0;
// The whole percent last computed by a drag, kept so that the registry is written when the percent
// changes and not on every frame of the drag.
u32 music_drag_percent = 100;
u32 effects_drag_percent = 100;
// At most one is set at a time: a click sets one and further clicks are ignored until the button
// is released, which clears all four.
u8 drag_music = 0, drag_effects = 0, drag_quality = 0, drag_sound_quality = 0;

// Does no checks: options_frame must be set and the index below its part count. A successful init
// guarantees both for the kPart constants.
ObjectPart& part(u32 index) { return options_frame->parts[index]; }
u32 alpha_of(u32 index) { return part_alpha(part(index)); }
void set_alpha(u32 index, u32 alpha) { set_part_alpha(part(index), alpha); }

void click_sound() { play_ui_sound("mp_po_click", true); }

void write_percent(const char* name, u32 percent) {
    RegistryKey key;
    if (key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) key.set_dword(name, percent);
}

// The edges are excluded, so a point exactly on a border hits nothing. x0 must be below x1 and y0
// below y1, or the test can never be true.
bool inside(f32 px, f32 py, f32 x0, f32 x1, f32 y0, f32 y1) { return px > x0 && px < x1 && py > y0 && py < y1; }

// The rectangle is a single point. DT_NOCLIP lets the text run out of it, and with DT_CENTER the
// text is centred on u instead of starting there.
void label(const char* text, f32 u, f32 v, u32 colour, DWORD format = DT_NOCLIP) {
    RECT rect{map_to_pixel_x(u), map_to_pixel_y(v), 0, 0};
    rect.right = rect.left;
    rect.bottom = rect.top;
    main_menu_small_font->DrawTextA(text, -1, &rect, format, colour);
}

void draw_labels() {
    if (!main_menu_small_font) return;
    const u32 alpha = static_cast<u32>(options_alpha * 255.0f);
    // The alpha goes in the top byte over a fixed light green: options_alpha 0.5 gives 127, so the
    // colour is 0x7F80FF80.
    const u32 colour = alpha << 24 | 0x80FF80;
    const f32 gq = edited_options.graphics_quality, sq = edited_options.sound_quality;
    main_menu_small_font->Begin();
    // Each name covers a quarter of the slider: 0.6 is above 0.5 and not above 0.75, so it reads
    // High.
    label(gq <= 0.25f   ? "Graphic quality > Low"
          : gq <= 0.5f  ? "Graphic quality > Middle"
          : gq <= 0.75f ? "Graphic quality > High"
                        : "Graphic quality > Max",
          0.05821f, -0.81858f, colour);
    label("Dynamic lights", 0.21034f, -0.68229f, colour);
    label("Dynamic shadows", 0.21034f, -0.60365f, colour);
    label("Effects", 0.21034f, -0.53015f, colour);
    label("Reduced textures", 0.21034f, -0.45151f, colour);
    label("Resolution", 0.05821f, -0.36686f, colour);
    label("Full Screen", 0.21034f, -0.23189f, colour);
    // Three names share this slider, so the limits are thirds: 0.5 reads Middle.
    label(sq < 0.33333f   ? "Sound quality > Low"
          : sq < 0.66666f ? "Sound quality > Middle"
                          : "Sound quality > High",
          0.05821f, -0.13237f, colour);
    label("3D Audio", 0.21034f, 0.00205f, colour);
    label("Volume", 0.05821f, 0.09156f, colour);
    // Apply has its own brightness on top of the panel's fade: fully faded in with nothing to
    // apply, the alpha is 0.2 x 255 = 51.
    label("Apply", 0.13164f, 0.48783f, static_cast<u32>(options_alpha * apply_brightness * 255.0f) << 24 | 0x80FF80);
    label("-", 0.04285f, -0.06371f, colour);
    label("-", 0.04285f, -0.74615f, colour);
    label("-", 0.09495f, -0.30403f, colour);
    label("\xBC", 0.60205f, 0.15837f, colour);
    label("\xBD", 0.65343f, 0.22420f, colour);
    // An index outside the table shows entry 2, 640x480, instead of reading past the end.
    // apply_options falls back to the same resolution.
    const u32 index = edited_options.resolution_index < RESOLUTION_COUNT ? edited_options.resolution_index : 2;
    label(resolution_table[index].name, 0.25872f, -0.30029f, colour, DT_NOCLIP | DT_CENTER);
    label("+", 0.75125f, -0.07245f, colour);
    label("+", 0.75125f, -0.75775f, colour);
    label("+", 0.40099f, -0.30117f, colour);
    main_menu_small_font->End();
}

// Runs once per frame while the button is held. It works from the mouse's current x in view units,
// not from the panel coordinates that the click areas use. Each slider maps x to 0..1, clamps it,
// and derives both the knob position and the setting from that one value.
void handle_drag() {
    const f32 x = mouse_state.x;
    if (drag_music) {
        // The track starts at 0.15999 and is 0.6 long, since 1 / 1.6666666 = 0.6. At x = 0.46 the
        // value is 0.5, the knob sits at 0.2 and the volume is 50 percent.
        const f32 v = clamp01((x - 0.15999f) * 1.6666666f);
        part(kPartMusic).transform.position[0] = v * 0.4f;
        sound_manager.set_music_volume(v);
        music_drag_percent = static_cast<u32>(v * 100.0f);
        // Movement within one percent changes the sound but leaves the registry alone.
        if (music_drag_percent != music_volume_percent) {
            music_volume_percent = music_drag_percent;
            write_percent(SETTING_MUSIC_VOLUME, music_volume_percent);
        }
    }
    if (drag_effects) {
        const f32 v = clamp01((x - 0.22666f) * 1.6666666f);
        part(kPartEffects).transform.position[0] = v * 0.4f;
        sound_manager.set_effects_volume(v);
        effects_drag_percent = static_cast<u32>(v * 100.0f);
        if (effects_drag_percent != effects_volume_percent) {
            effects_volume_percent = effects_drag_percent;
            write_percent(SETTING_SOUND_VOLUME, effects_volume_percent);
        }
    }
    if (drag_quality) {
        f32 v = clamp01((x - 0.15999f) * 1.25f);
        // The shader level caps the quality a quarter per level: at level 2 the limit is 0.5 and
        // the knob stops halfway however far the mouse goes.
        const f32 limit = static_cast<f32>(get_shader_level()) * 0.25f;
        if (v > limit) v = limit;
        part(kPartQuality).transform.position[0] = v * 0.53665f;
        // Clicks when the value enters another quarter, for example from 0.49 to 0.51, where the
        // truncated product goes from 1 to 2. This must precede the assignment below, which
        // overwrites the old value. From 0.9 up it is silent, so reaching 1.0, where the product
        // becomes 4 without a new name, makes no sound.
        if (static_cast<int>(v * 4.0f) != static_cast<int>(edited_options.graphics_quality * 4.0f) && v < 0.9f)
            click_sound();
        edited_options.graphics_quality = v;
    }
    if (drag_sound_quality) {
        const f32 v = clamp01((x - 0.15999f) * 1.25f);
        part(kPartSoundQuality).transform.position[0] = v * 0.53665f;
        // The same test in thirds: going from 0.3 to 0.4 changes the truncated product from 0 to
        // 1.
        if (static_cast<int>(v * 3.0f) != static_cast<int>(edited_options.sound_quality * 3.0f) && v < 0.9f)
            click_sound();
        edited_options.sound_quality = v;
    }
}

// The caller must make sure that the next index is in the table: the windowed branch reads the
// entry unchecked, and a step down from 0 would wrap to a huge unsigned number. A refused step
// leaves the resolution as it is and still returns true.
bool step_resolution(int direction) {
    OptionSettings& o = edited_options;
    const u32 next = o.resolution_index + direction;
    if (o.fullscreen) {
        if (test_display_mode(next)) o.resolution_index = next;
    } else if (resolution_table[next].width < desktop_width) {
        o.resolution_index = next;
    }
    return true;
}

}  // namespace

bool test_display_mode(u32 index) {
    if (index >= RESOLUTION_COUNT) return false;
    // Zeroed first, then dmSize and dmFields are filled in: Windows needs the structure's size and
    // considers just the members that dmFields names.
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = resolution_table[index].width;
    mode.dmPelsHeight = resolution_table[index].height;
    mode.dmBitsPerPel = 32;
    // CDS_TEST makes this a question to the driver; without the flag the call would switch the
    // screen.
    return ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL;
}

// Finds and places the frame, reads the settings, puts the knobs where the settings say and sends
// the volumes to the sound manager. Without a usable frame it returns before reading any setting.
bool init_options_panel() {
    options_panel_state = MenuSwingState{};
    options_panel_state.mirrored = 1;
    options_panel_state.click_locked = 1;
    // 512 is where the closed spring rests, so the panel starts closed and does not swing shut on
    // the first frames.
    options_panel_state.swing = 512.0f;
    options_frame = object_registry.find("frame_painel");
    if (!options_frame || !options_frame->parts || options_frame->part_count < kPanelParts) {
        // Clearing the pointer is what switches the panel off, because update_options_panel
        // returns at once when it is null.
        options_frame = nullptr;
        return false;
    }
    options_frame->transform.position[0] = 1.31927f;
    options_frame->transform.position[2] = 0.24355f;
    for (f32& s : options_frame->transform.scale) s = 1.72771f;
    part(kPart3DAudio).transform.position[2] = -0.00759f;
    part(kPartSoundQuality).transform.position[2] = -0.00836f;
    part(1).block.no_shadow = 1;
    // Parts 0 and 2 keep their own shadow setting.
    for (u32 i = 3; i < kPanelParts; ++i) part(i).block.no_shadow = 1;

    RegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
    char resolution[256] = "";
    if (key.get_string(SETTING_RESOLUTION, resolution, sizeof resolution)) {
        // The registry holds the name, not the index. A name that matches no entry leaves the
        // index as it was, 2 on a first run.
        for (u32 i = 0; i < RESOLUTION_COUNT; ++i)
            if (equals_ignore_case(resolution, resolution_table[i].name)) applied_options.resolution_index = i;
    }
    key.get_byte(SETTING_FULL_SCREEN, &applied_options.fullscreen);
    edited_options.resolution_index = applied_options.resolution_index;
    edited_options.fullscreen = applied_options.fullscreen;

    // Missing values take the defaults of a new settings key.
    u32 quality = 4;
    key.get_dword(SETTING_QUALITY, &quality);
    quality = quality < 1 ? 1 : quality > 4 ? 4 : quality;
    // Places the knob in the middle of its quarter: a stored 3 becomes 0.625. Saving it unchanged
    // gives 0.625 x 4 + 1 = 3.5, truncated to 3 again, so the setting does not drift between runs.
    f32 gq = static_cast<f32>(quality - 1) * 0.25f + 0.125f;
    const f32 limit = static_cast<f32>(get_shader_level()) * 0.25f;
    // A stored quality above what the shader level allows is lowered in both copies, so this alone
    // does not count as a change to apply.
    if (limit < gq) gq = limit;
    applied_options.graphics_quality = edited_options.graphics_quality = gq;
    part(kPartQuality).transform.position[0] = gq * 0.53665f;

    key.get_byte(SETTING_LIGHTS, &edited_options.lights);
    key.get_byte(SETTING_SHADOWS, &edited_options.shadows);
    key.get_byte(SETTING_EFFECTS, &edited_options.effects);
    key.get_byte(SETTING_REDUCED_TEXTURES, &edited_options.reduced_textures);
    key.get_byte(SETTING_SOUND_3D, &edited_options.sound_3d);
    applied_options.lights = edited_options.lights;
    applied_options.shadows = edited_options.shadows;
    applied_options.effects = edited_options.effects;
    applied_options.reduced_textures = edited_options.reduced_textures;
    applied_options.sound_3d = edited_options.sound_3d;

    u32 sound_quality = 100;
    key.get_dword(SETTING_SOUND_QUALITY, &sound_quality);
    applied_options.sound_quality = edited_options.sound_quality = static_cast<f32>(sound_quality) * 0.01f;
    // The factor must match the one in handle_drag, or the knob would jump when the drag starts.
    part(kPartSoundQuality).transform.position[0] = edited_options.sound_quality * 0.53665f;

    key.get_dword(SETTING_SOUND_VOLUME, &effects_volume_percent);
    key.get_dword(SETTING_MUSIC_VOLUME, &music_volume_percent);
    // The drag values start level with the loaded ones, and the knobs below use the 0.4 travel of
    // the drag: 50 percent puts a knob at 0.2.
    music_drag_percent = music_volume_percent;
    effects_drag_percent = effects_volume_percent;
    part(kPartMusic).transform.position[0] = static_cast<f32>(music_volume_percent) * 0.01f * 0.4f;
    sound_manager.set_music_volume(static_cast<f32>(music_volume_percent) * 0.01f);
    part(kPartEffects).transform.position[0] = static_cast<f32>(effects_volume_percent) * 0.01f * 0.4f;
    sound_manager.set_effects_volume(static_cast<f32>(effects_volume_percent) * 0.01f);

    apply_brightness = apply_target = options_fade = options_alpha = 0.0f;
    drag_music = drag_effects = drag_quality = drag_sound_quality = 0;
    return true;
}

// Steps two springs, tilt toward 0 and swing toward 0 when open or 512 when closed, then turns the
// frame's first two parts by them. The springs advance even without a usable frame, so code that
// reads the swing still sees it move.
void animate_panel_spring(SceneObject* frame, MenuSwingState* state, f32 dt) {
    const f32 s = dt * 10.0f;
    if (state->open) {
        spring_step(&state->tilt, &state->tilt_velocity, 0.0f, 0.7f, 0.32f, s);
        spring_step(&state->swing, &state->swing_velocity, 0.0f, 0.7f, 0.95f, s);
    } else {
        spring_step(&state->tilt, &state->tilt_velocity, 0.0f, 0.8f, 0.725f, s);
        spring_step(&state->swing, &state->swing_velocity, 512.0f, 0.8f, 0.9f, s);
    }
    if (!frame || frame->part_count < 2 || !frame->parts) return;
    // Converts swing to radians: the closed 512 gives about 1.38, roughly 79 degrees. A mirrored
    // panel turns the other way.
    const f32 z = state->swing * 0.0026984375f * (state->mirrored ? -1.0f : 1.0f);
    for (u32 i = 0; i < 2; ++i) {
        frame->parts[i].transform.rotation[0] = state->tilt * 0.0030664064f;
        frame->parts[i].transform.rotation[2] = z;
    }
}

// The movement, fade and drawing run even when the panel is closed, so that it can fade and swing
// away. Input is read after the open test near the end.
void update_options_panel(f32 dt) {
    if (!options_frame) return;
    MenuSwingState& state = options_panel_state;
    // The content fades in once the panel has nearly stopped and the pilot panel has slid past 1.5
    // on its way out to 2.1, so the two do not overlap.
    const f32 fade_target =
        (std::fabs(state.swing_velocity) < 1.0f && pilot_panel_state.swing > 1.5f && options_panel_open) ? 1.0f : -0.1f;
    move_toward(&options_fade, fade_target, dt);
    options_alpha = clamp01(options_fade);

    blink_frame_alpha(options_frame, 1, &state, dt);
    // Scales part 1 by the fade and halves it. This has to come before the loop that copies this
    // alpha to parts 3 and up, or they would not fade with the panel.
    set_alpha(1, static_cast<u32>(static_cast<f32>(alpha_of(1)) * options_alpha * 0.5f));
    // While any fade is left the panel stays open after it is told to close, so the content
    // vanishes before the swing starts. A pilot panel at 1.5 or less closes it regardless.
    state.open = ((options_fade > 0.0f || options_panel_open) && pilot_panel_state.swing > 1.5f) ? 1 : 0;
    for (u32 i = 3; i < options_frame->part_count; ++i) set_alpha(i, alpha_of(1));
    animate_panel_spring(options_frame, &state, dt);

    const bool shown = options_alpha > 0.0f;
    const OptionSettings& o = edited_options;
    // The ticks show the edited copy, so they change at the click, before Apply. They are hidden
    // outright once the fade reaches zero.
    part(kPartFullScreen).visible = shown && o.fullscreen;
    part(kPart3DAudio).visible = shown && o.sound_3d;
    part(kPartShadows).visible = shown && o.shadows;
    part(kPartEffectsTick).visible = shown && o.effects;
    part(kPartReducedTextures).visible = shown && o.reduced_textures;
    part(kPartLights).visible = shown && o.lights;
    // Must follow the loop over the parts, which has just given this part the common alpha.
    set_alpha(kPartApply, static_cast<u32>(static_cast<f32>(alpha_of(1)) * apply_brightness));

    draw_object(options_frame, dt);
    set_blend_mode(BLEND_ADD);
    draw_labels();

    if (!options_panel_open) return;
    const f32 px = panel_x(mouse_state.click_x), py = panel_y(mouse_state.click_y);
    // Moves toward the target chosen on the previous frame; the one set below takes effect on the
    // next.
    move_toward(&apply_brightness, apply_target, dt);
    if (edited_options == applied_options) apply_target = 0.2f;
    else apply_target = inside(px, py, 0.11995f, 0.49464f, -0.63694f, -0.54570f) ? 1.0f : 0.6f;

    // A drag takes the whole frame, so no click is tested while it lasts, even if the mouse leaves
    // the slider's area.
    if (drag_music || drag_effects || drag_quality || drag_sound_quality) {
        if (!mouse_state.left_down) drag_music = drag_effects = drag_quality = drag_sound_quality = 0;
        else handle_drag();
        return;
    }
    // The click is cleared only when a target took it; one that hit nothing stays set for code
    // that runs later in the frame.
    if (mouse_state.clicked && click_options_panel(px, py)) mouse_state.clicked = 0;
}

// Tests the areas in order and stops at the first hit. True means that the click landed on a
// target, not that something changed: an arrow at the end of the table also returns true.
bool click_options_panel(f32 px, f32 py) {
    OptionSettings& o = edited_options;
    if (inside(px, py, 0.15625f, 0.66382f, 0.17639f, 0.26218f)) {
        click_sound();
        if (!o.fullscreen) {
            // Full screen is refused when the display cannot take the chosen resolution; the tick
            // then stays off, though the click sounds.
            if (test_display_mode(o.resolution_index)) o.fullscreen = 1;
        } else {
            const u32 index = o.resolution_index < RESOLUTION_COUNT ? o.resolution_index : 2;
            // Going windowed needs a resolution narrower than the desktop. On a desktop 1280 wide,
            // 1280x1024 drops to index 4, 1024x768. Keeping the last match works because the
            // table's widths ascend; with no match, index 0 is used.
            if (resolution_table[index].width >= desktop_width) {
                u32 largest = 0;
                for (u32 i = 0; i < RESOLUTION_COUNT; ++i)
                    if (resolution_table[i].width < desktop_width) largest = i;
                o.resolution_index = largest;
            }
            o.fullscreen = 0;
        }
        return true;
    }
    if (inside(px, py, 0.40515f, 0.72509f, 0.26417f, 0.35678f)) {
        click_sound();
        // This check keeps step_resolution inside the table: at index 7 the click sounds but
        // nothing moves.
        if (o.resolution_index < RESOLUTION_COUNT - 1) step_resolution(1);
        return true;
    }
    if (inside(px, py, 0.06682f, 0.38215f, 0.26411f, 0.35671f)) {
        click_sound();
        if (o.resolution_index > 0 && o.resolution_index < RESOLUTION_COUNT) step_resolution(-1);
        return true;
    }
    struct Toggle {
        f32 y0, y1;
        u8* flag;
    };
    // Each row points at its flag in edited_options, so one loop serves all four. The y ranges
    // leave small gaps, and a click between two rows flips neither.
    const Toggle toggles[] = {
        {0.70183f, 0.78646f, &o.lights},
        {0.61579f, 0.70042f, &o.shadows},
        {0.52607f, 0.61070f, &o.effects},
        {0.43747f, 0.52210f, &o.reduced_textures},
    };
    for (const Toggle& t : toggles) {
        if (inside(px, py, 0.16364f, 1.02646f, t.y0, t.y1)) {
            *t.flag = *t.flag ? 0 : 1;
            click_sound();
            return true;
        }
    }
    if (inside(px, py, 0.15626f, 0.65615f, -0.08713f, -0.00008f)) {
        o.sound_3d = o.sound_3d ? 0 : 1;
        click_sound();
        return true;
    }
    if (inside(px, py, 0.07542f, 0.91493f, -0.25779f, -0.17741f)) {
        // Just starts the drag. The knob first moves on the next frame, if the button is still
        // down then.
        drag_music = 1;
        return true;
    }
    if (inside(px, py, 0.14395f, 0.99721f, -0.34768f, -0.26153f)) {
        drag_effects = 1;
        return true;
    }
    if (inside(px, py, 0.06975f, 1.14629f, 0.78945f, 0.87967f)) {
        drag_quality = 1;
        return true;
    }
    if (inside(px, py, 0.07961f, 1.14395f, 0.00011f, 0.08869f)) {
        drag_sound_quality = 1;
        return true;
    }
    if (inside(px, py, 0.11995f, 0.49464f, -0.63694f, -0.54570f)) {
        const OptionSettings& a = applied_options;
        // Must be worked out before apply_options, which makes both copies equal. Lights, shadows
        // and effects are left out, so changing just those keeps the player in the menu.
        const bool restart = o.fullscreen != a.fullscreen || o.reduced_textures != a.reduced_textures ||
                             o.graphics_quality != a.graphics_quality || o.sound_quality != a.sound_quality ||
                             o.sound_3d != a.sound_3d || o.resolution_index != a.resolution_index;
        apply_options();
        main_menu_leave = restart;
        click_sound();
        return true;
    }
    return false;
}

// Writes the edited copy to the registry and then makes it the applied one. The volumes are not
// written here.
void apply_options() {
    RegistryKey key;
    key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
    const OptionSettings& o = edited_options;
    key.set_string(SETTING_RESOLUTION,
                   o.resolution_index < RESOLUTION_COUNT ? resolution_table[o.resolution_index].name : "640x480");
    key.set_byte(SETTING_FULL_SCREEN, o.fullscreen);
    key.set_byte(SETTING_LIGHTS, o.lights);
    key.set_byte(SETTING_SHADOWS, o.shadows);
    key.set_byte(SETTING_EFFECTS, o.effects);
    key.set_byte(SETTING_REDUCED_TEXTURES, o.reduced_textures);
    key.set_byte(SETTING_SOUND_3D, o.sound_3d);
    const f32 q = o.graphics_quality * 4.0f + 1.0f;
    // 0.625 gives 3.5 and is stored as 3; the top value 1.0 gives 5 and is held at 4. Values that
    // are not finite or not positive become 1 before the cast, because converting them to unsigned
    // is undefined in C++.
    u32 quality = std::isfinite(q) && q > 0.0f ? (q >= 5.0f ? 4u : static_cast<u32>(q)) : 1u;
    // Catches a sum between 0 and 1, which truncates to 0, below the lowest stored quality.
    if (quality == 0) quality = 1;
    key.set_dword(SETTING_QUALITY, quality);
    const f32 sq = o.sound_quality * 100.0f;
    key.set_dword(SETTING_SOUND_QUALITY, std::isfinite(sq) && sq > 0.0f ? static_cast<u32>(sq) : 0u);
    // From here the copies compare equal, which dims Apply again.
    applied_options = edited_options;
    key.close();
}
