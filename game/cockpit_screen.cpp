// The cockpit screen: load, run, frame and unload, the header, the top panel with START and
// BACK, the two-player overlay and the presses the frame takes itself.
#include "game/cockpit_screen.h"

#include <cstdio>
#include <cstring>

#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/cockpit_pages.h"
#include "game/main_menu.h"
#include "game/menu_widgets.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "game/screen_common.h"
#include "platform/binding_capture.h"
#include "platform/entry_point.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/sound_manager.h"
#include "platform/text.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/lights.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/level_services.h"
#include "scene/registries.h"

// Runs the cockpit screen from loading to unloading and draws the parts its pages have in common.
// The load gathers textures, objects, fonts and the pilot profile, and any failure there goes
// through the same unload as a normal exit. Each frame moves the animations, works out
// cockpit_text_alpha, draws the shared parts and the page named by cockpit_page, and finishes with
// the top panel and pointer. The page sees a press first, and handle_cockpit_clicks gets what is
// left. Leaving is done by choosing the next screen and setting cockpit_leave, which ends the
// loop.
ID3DXFont* cockpit_font = nullptr;
bool cockpit_leave = false;
u32 cockpit_page = PAGE_CONTROLS;
f32 cockpit_text_timer = 0;
// Recomputed in each frame from the fade-in and the glass's flicker. The sprite helpers and the
// pages read it, so it has to be set before they draw.
f32 cockpit_text_alpha = 0;
f32 copilot_overlay_level = 0;
f32 copilot_overlay_goal = 0;
// Advances by 10 a second, not 1, and drives the glass swinging into place.
f32 glass_timer = 0;
MenuSwingState glass_state;
MenuSwingState top_panel_state;
// Swings between -5 and 5. Only the part above 0 shows, so the blinking part of the top panel is
// dark for half of the time.
f32 panel_blink_value = 0;
f32 panel_blink_step = 1.0f;

namespace {

// Turns angle units into radians with about 2048 units to a full turn: 2048 * kAngle is 6.28.
constexpr f32 kAngle = 0.0030664064f;

// The background is the one optional texture: without it the backdrop and the two-player overlay
// are skipped, while other missing textures fail the load.
bool has_background = false;
TextureId background_texture = 0;
SceneObject* glass = nullptr;
SceneObject* pointer = nullptr;
SceneObject* top_panel = nullptr;
TextureId photo_frame_texture = 0, name_texture = 0, resources_texture = 0;
TextureId tab_textures[3] = {};
SoundId menu_sound = 0;

struct Box {
    f32 x0, x1, y0, y1;
    bool contains(f32 x, f32 y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};
// The three tabs touch, and with strict edges a press exactly on a shared border selects neither
// neighbour.
constexpr Box kControlsTab{-2.58722f, -1.93094f, 0.62696f, 0.78099f};
constexpr Box kShipsTab{-1.93094f, -1.54627f, 0.62696f, 0.78099f};
constexpr Box kGunsTab{-1.54627f, -1.07709f, 0.62696f, 0.78099f};
constexpr Box kStart{-0.68891f, 0.01199f, 1.43101f, 1.69395f};
constexpr Box kBack{0.02525f, 0.73453f, 1.43101f, 1.69395f};
constexpr Box kTwoPlayer{0.04247f, 2.57384f, -1.95388f, 0.41826f};
constexpr Box kCrewSwitch{-2.51597f, -1.85977f, 1.54116f, 1.67637f};
constexpr Box kPhoto{-2.49469f, -1.9354f, 1.00101f, 1.54116f};
// Larger than START and BACK together, so the panel stays open while the pointer travels between
// them.
constexpr Box kTopPanelHover{-0.70442f, 0.83194f, 1.38698f, 2.10066f};

// Packs alpha into the top byte over white. The clamp matters because a value above 1 would spill
// out of the byte; 0.5 gives 127, or 0x7FFFFFFF.
u32 faded_white(f32 alpha) { return (static_cast<u32>(clamp01(alpha) * 255.0f) << 24) | 0xFFFFFFu; }

// parts is the number of parts the frame code will index, so asking for too few here moves the
// failure to drawing. Callers use the result without a null check and depend on fail_screen_load
// not returning.
SceneObject* find_object(const char* name, u32 parts, const char* failure) {
    SceneObject* object = object_registry.find(name);
    if (!object || object->part_count < parts) fail_screen_load(failure);
    return object;
}

TextureId require_texture(const char* name) {
    const TextureId id = texture_registry.find_id(name, TEXTURE_NONE);
    if (id == TEXTURE_NONE) {
        // Static so that the text outlives this function: load_cockpit_screen catches a plain
        // const char* and still has to read it.
        static char message[64];
        std::snprintf(message, sizeof message, "Impossivel carregar %s", name);
        fail_screen_load(message);
    }
    return id;
}

void start_cockpit_run() {
    sound_manager.set_effects_volume(1.0f);
    menu_sound = sound_manager.play_sound("menu", true);
    // The previous visit ended by setting this flag, so it must be cleared for the screen to run
    // again.
    cockpit_leave = false;
}

void cockpit_loop_frame() {
    // Esc also cancels a binding capture: that press must not leave the screen as well.
    const bool capturing = binding_capture_active != 0;
    step_cockpit_frame();
    // Both tests are needed: the first covers a capture that ended during this frame, the second
    // one that began in it.
    if (capturing || binding_capture_active) {
        // The result is dropped on purpose: the call is there to use up the Esc press, which would
        // otherwise leave the screen in a later frame.
        was_key_pressed(KEY_ESC);
        return;
    }
    // If START was pressed in this same frame, the flag is already set and Esc does not replace
    // the chosen screen.
    if (!cockpit_leave && was_key_pressed(KEY_ESC)) {
        set_current_screen(SCREEN_MAIN_MENU);
        cockpit_leave = true;
    }
}

void crew_fonts(ID3DXFont* font) {
    pilot_profile.get_name_field(0)->font = font;
    pilot_profile.get_name_field(1)->font = font;
}

}  // namespace

void find_cockpit_resources() {
    background_texture = texture_registry.find_id("fundo", TEXTURE_NONE);
    has_background = background_texture != TEXTURE_NONE;

    glass_timer = 0;
    glass = find_object("vidro_cockpit", 1, "Impossivel carregar cp_vidro");
    for (f32& s : glass->transform.scale) s = 2.72991f;
    glass->transform.position[0] = -0.10493f;
    glass->transform.position[2] = 1.579f;
    // These states are globals that survive from one visit to the next, so each load starts them
    // afresh.
    glass_state = MenuSwingState{};
    glass_state.blink_speed = 0.3333f;

    pointer = find_object("mouse", 0, "Impossivel carregar mouse");
    for (f32& s : pointer->transform.scale) s = 0.03f;
    pointer->transform.position[1] = 1.1f;

    // Four parts are required because the frame code fades parts[3] and morphs parts[0].
    top_panel = find_object("cp_paineltop", 4, "Impossivel carregar cp_paineltop");
    for (f32& s : top_panel->transform.scale) s = 1.66216f;
    top_panel->transform.position[0] = 0.00136f;
    top_panel->transform.position[1] = 0.5f;
    top_panel->transform.position[2] = 1.79812f;
    top_panel_state = MenuSwingState{};
    // 512 is the closed position. With open set, the first frame starts the panel moving, and from
    // the end of that frame the pointer's position decides.
    top_panel_state.swing = 512.0f;
    top_panel_state.open = 1;

    photo_frame_texture = require_texture("cp_fotopiloto");
    name_texture = require_texture("cp_nomepiloto");
    tab_textures[0] = require_texture("cp_botaotabtriplo0");
    tab_textures[1] = require_texture("cp_botaotabtriplo1");
    tab_textures[2] = require_texture("cp_botaotabtriplo2");
    resources_texture = require_texture("cp_recursos");
    cockpit_text_alpha = 0;
}

bool load_cockpit_screen() {
    try {
        RegistryKey key;
        key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
        // Starts at 1 so that dynamic lights stay on when no setting is read.
        u8 lights = 1;
        key.get_byte(SETTING_LIGHTS, &lights);
        enable_dynamic_lights(lights != 0);
        load_menu_screen_resources({".\\Menus\\Cockpit", ".\\Menus\\Cockpit\\Cockpit.uni",
                                    "Impossivel carregar Cockpit.uni"},
                                   true);
        find_cockpit_resources();
        cockpit_font = add_screen_font(COCKPIT_FONT_FILE, COCKPIT_FONT_FACE, 0.0109375f, "Impossivel carregar fonte");
        load_pilot_photos(".\\Pilotos\\Fotos");
        // Comes before the page loads because the controls page places its slider from the
        // profile's mouse speed. If the file cannot be loaded, a reset profile is written in its
        // place.
        if (!pilot_profile.load(pilot_file_path)) {
            pilot_profile.reset();
            pilot_profile.save();
        }
        if (!load_controls_page_sprites()) fail_screen_load("Impossivel carregar cockpit controles");
        if (!load_ships_page_sprites()) fail_screen_load("Impossivel carregar cockpit naves");
        if (!load_guns_page_sprites()) fail_screen_load("Impossivel carregar cockpit naves");
        apply_registry_volumes();
        return true;
    } catch (const char* message) {
        note_screen_load_failure(message);
    } catch (...) {
        note_screen_load_failure("");
    }
    // Reached from any point of a failed load, so the unload has to cope with resources that were
    // never found.
    unload_cockpit_screen();
    return false;
}

void run_cockpit_screen() {
    cockpit_text_timer = 0;
    cockpit_text_alpha = 0;
    // Level and goal are set together, so the overlay starts in its final state and animates only
    // when the crew changes during the visit.
    copilot_overlay_level = copilot_overlay_goal = pilot_profile.has_copilot() ? 1.0f : 0.0f;
    cockpit_page = PAGE_CONTROLS;
    glass_timer = 0;
    run_screen_loop(&cockpit_leave, start_cockpit_run, nullptr, cockpit_loop_frame);
    sound_manager.stop_sound(menu_sound);
    menu_sound = 0;
    set_exact_light_positions(false);
    RemoveFontResourceA(COCKPIT_FONT_FILE);
    // Changes made on the pages are written out here. A failed save is logged and does not stop
    // the player from leaving.
    try {
        pilot_profile.save();
    } catch (const char* message) {
        append_log_line(message);
    }
}

void unload_cockpit_screen() {
    release_screen_font(&cockpit_font);
    // The name fields belong to the profile, which outlives this screen, so they must not keep a
    // pointer to the released font.
    crew_fonts(nullptr);
    unload_screen_resources(true);
    glass = pointer = top_panel = nullptr;
    has_background = false;
}

void draw_cockpit_sprite(f32 x, f32 y, u32 width, u32 height, TextureId texture, f32 alpha) {
    const f32 X = 1.94352f * x + 0.02497f, Z = 2.09711f * y - 0.11468f;
    // 0.0041666 is 1 / 240, giving half sizes: a sprite of 256 by 128 reaches about 1.067 and
    // 0.533 units from its centre.
    const f32 w = static_cast<f32>(width) * 0.0041666664f, h = static_cast<f32>(height) * 0.004166667f;
    set_blend_mode(BLEND_ALPHA);
    // Without the depth test these sprites appear in drawing order, over the glass drawn before
    // them.
    set_z_enable(false);
    draw_textured_rect(X + w, Z + h, X - w, Z - h, texture, faded_white(cockpit_text_alpha * alpha));
    set_z_enable(true);
}

void draw_cockpit_sprite_at_height(f32 x, f32 y, f32 height, u32 width, u32 height_px, TextureId texture, f32 alpha) {
    // Scales position and size about the centre so that a sprite raised or lowered still covers
    // the same place on screen as at height 0, seen from height 6. At -0.05 the factor is 1.0083.
    // Depth testing stays on here, which lets the strip's window clip the sprite.
    const f32 s = (6.0f - height) / 6.0f;
    const f32 X = (1.94352f * x + 0.02497f) * s, Z = (2.09711f * y - 0.11468f) * s;
    const f32 w = static_cast<f32>(width) * 0.0041666664f * s, h = static_cast<f32>(height_px) * 0.004166667f * s;
    const Vertex2D v[6] = {
        {X - w, height, Z + h, 0, 0, 0, 0, 0}, {X + w, height, Z + h, 0, 0, 0, 1, 0},
        {X - w, height, Z - h, 0, 0, 0, 0, 1}, {X - w, height, Z - h, 0, 0, 0, 0, 1},
        {X + w, height, Z + h, 0, 0, 0, 1, 0}, {X + w, height, Z - h, 0, 0, 0, 1, 1},
    };
    set_blend_mode(BLEND_ALPHA);
    draw_quad_vertices(v, 2, texture, faded_white(cockpit_text_alpha * alpha));
}

void draw_cockpit_text(f32 u, f32 v, const char* text, f32 alpha) {
    // Covers a missing text as well as a font that is not loaded.
    if (!cockpit_font || !text) return;
    RECT rect{map_to_pixel_x(u), map_to_pixel_y(v), 0, 0};
    cockpit_font->Begin();
    // The rectangle has only its top left corner filled in, so DT_NOCLIP is needed for the text to
    // show. The alpha is used as given, so callers include the page's fade themselves.
    cockpit_font->DrawTextA(text, -1, &rect, DT_NOCLIP, faded_white(alpha));
    cockpit_font->End();
}

// Pulls the swing toward 0 when open and 512 when closed. At 512 the panel is turned to 1536
// units, about 4.71 radians, and at 0 it completes the full turn and lies flat.
void update_top_panel_spring(SceneObject* panel, MenuSwingState* state, f32 dt) {
    const f32 k = 10.0f * dt;
    spring_step(&state->swing, &state->swing_velocity, state->open ? 0.0f : 512.0f, 0.9f, 0.95f, k);
    panel->transform.rotation[0] = (2048.0f - state->swing) * kAngle;
    panel->transform.rotation[1] = 0;
    // 0.001953125 is 1 / 512. The clamp holds the two morph weights within 0..1, with a sum of 1,
    // when the spring overshoots.
    const f32 f = clamp01(state->swing * 0.001953125f);
    panel->parts[0].morph_weights[0] = 1.0f - f;
    panel->parts[0].morph_weights[1] = f;
}

void draw_copilot_overlay() {
    if (!has_background) return;
    set_blend_mode(BLEND_ADD);
    set_z_write_enable(false);
    // The overlay uses the last quarter of the background's width and the upper half of its
    // height, so that texture has to carry the lit picture there.
    const f32 x0 = -0.13616f, x1 = 1.94227f, z0 = -1.544f, z1 = 0.53693f;
    const Vertex2D v[6] = {
        {x0, 0, z1, 0, 0, 0, 0.75f, 0}, {x1, 0, z1, 0, 0, 0, 1, 0},       {x0, 0, z0, 0, 0, 0, 0.75f, 0.5f},
        {x0, 0, z0, 0, 0, 0, 0.75f, 0.5f}, {x1, 0, z1, 0, 0, 0, 1, 0},    {x1, 0, z0, 0, 0, 0, 1, 0.5f},
    };
    draw_quad_vertices(v, 2, background_texture,
                       (static_cast<u32>(clamp01(copilot_overlay_level) * 255.0f) << 24) | 0xFFFFFFu);
    set_z_write_enable(true);
}

// Wraps at both ends: with 5 photos, 4 steps forward to 0 and 0 steps back to 4. The index is
// signed so that it can pass through -1. A stored index of 9 goes to 0 forward and to 4 backward.
void step_current_photo(int step) {
    if (photo_count == 0) return;  // nothing to step through
    const i32 count = static_cast<i32>(photo_count);
    i32 photo = static_cast<i32>(pilot_profile.get_current_photo());
    if (photo >= count) photo = step > 0 ? -1 : count;  // a stored index past the photos
    photo += step;
    if (photo >= count) photo = 0;
    if (photo < 0) photo = count - 1;
    pilot_profile.set_current_photo(static_cast<u32>(photo));
}

void handle_cockpit_clicks() {
    if (mouse_state.clicked) {
        const f32 cx = cockpit_click_x(mouse_state.click_x), cy = cockpit_click_y(mouse_state.click_y);
        // The limits allow for the spring passing 0. While the panel is further closed, START and
        // BACK do not react, although their boxes are still there.
        const bool panel_open = top_panel_state.swing > -50.0f && top_panel_state.swing < 150.0f;
        const char* sound = nullptr;
        bool taken = true;
        if (kControlsTab.contains(cx, cy)) {
            cockpit_page = PAGE_CONTROLS;
            sound = "cp_tripo_click";
        } else if (kShipsTab.contains(cx, cy)) {
            cockpit_page = PAGE_SHIPS;
            sound = "cp_tripo_click";
        } else if (kGunsTab.contains(cx, cy)) {
            cockpit_page = PAGE_GUNS;
            sound = "cp_tripo_click";
        } else if (panel_open && kStart.contains(cx, cy)) {
            cockpit_leave = true;
            set_current_screen(SCREEN_GAME);
        } else if (panel_open && kBack.contains(cx, cy)) {
            cockpit_leave = true;
            set_current_screen(SCREEN_MAIN_MENU);
        } else if (kTwoPlayer.contains(cx, cy)) {
            const bool copilot = !pilot_profile.has_copilot();
            pilot_profile.set_copilot(copilot);
            copilot_overlay_goal = copilot ? 1.0f : 0.0f;
            // Adding a co-pilot switches editing to them, and removing one returns it to the
            // pilot, so the pages are not left editing a crew member who is gone.
            pilot_profile.set_editing_pilot(!copilot);
            sound = "cp_multiplay_click";
        } else if (pilot_profile.has_copilot() && kCrewSwitch.contains(cx, cy)) {
            pilot_profile.set_editing_pilot(!pilot_profile.is_editing_pilot());
            sound = "cp_copiloto_click";
        } else if (mouse_state.left_down && kPhoto.contains(cx, cy)) {
            step_current_photo(1);
            sound = "cp_foto_click";
        } else {
            // The press stays pending when it hits nothing here.
            taken = false;
        }
        if (taken) {
            mouse_state.clicked = 0;
            if (sound) play_ui_sound(sound, false);
        }
    }
    // The window keeps no position for right presses: the last left press stands for it.
    if (mouse_state.right_went_down && mouse_state.right_down &&
        kPhoto.contains(cockpit_click_x(mouse_state.click_x), cockpit_click_y(mouse_state.click_y))) {
        // Cleared so that one press steps back one photo and does not repeat while the button is
        // held.
        mouse_state.right_went_down = 0;
        step_current_photo(-1);
        play_ui_sound("cp_foto_click", false);
    }
}

void step_cockpit_frame() {
    const f32 dt = capped_frame_delta();
    set_menu_camera();
    begin_frame(false);
    if (has_background) draw_fullscreen_image(background_texture);

    // Moves 1 unit a second, so the overlay takes a second to appear or vanish.
    move_toward(&copilot_overlay_level, copilot_overlay_goal, dt);
    draw_copilot_overlay();

    glass_timer += 10.0f * dt;
    // Starts at 400 units, about 1.23 radians, and reaches 0 when the timer is 15, after 1.5
    // seconds. The text begins to fade in at that same moment.
    const f32 turn = 400.0f - 26.666666f * glass_timer;
    glass->transform.rotation[0] = turn < 0 ? 0.0f : turn * kAngle;
    blink_frame_alpha(glass, 0, &glass_state, dt);
    ObjectPart& glass_part = glass->parts[0];
    // Has to follow blink_frame_alpha, and the shimmer below has to follow this, since it is
    // computed from the halved value.
    set_part_alpha(glass_part, part_alpha(glass_part) / 2);

    cockpit_text_timer += dt;
    // The factor is 2 / 255 and makes up for the halving: an alpha of 127 gives 0.996. Text and
    // sprites thus flicker together with the glass.
    const f32 shimmer = static_cast<f32>(part_alpha(glass_part)) * 0.0078431377f;
    f32 fade = cockpit_text_timer - 1.5f;
    fade = fade < 0 ? 0.0f : fade > 1 ? 1.0f : fade;
    const f32 A = fade * shimmer;
    // Must be stored before the first draw_cockpit_sprite below, or the sprites would lag a frame
    // behind the text.
    cockpit_text_alpha = A;
    draw_object(glass, dt);

    draw_cockpit_sprite(-1.04164f, 0.620833f, 128, 128, photo_frame_texture, 1.0f);
    draw_cockpit_sprite(-0.816646f, 0.474917f, 256, 16, name_texture, 1.0f);
    draw_cockpit_sprite(-0.816646f, 0.391667f, 256, 16, tab_textures[cockpit_page < 3 ? cockpit_page : 0], 1.0f);
    draw_cockpit_sprite(-0.687483f, 0.7625f, 128, 32, resources_texture, 1.0f);

    // With no valid photo the square shows the default texture.
    const u32 photo = pilot_profile.get_current_photo();
    const TextureId photo_texture = photo < photo_count ? pilot_photos[photo].texture : 0;
    // The corners are given with the lower Z first, unlike in draw_cockpit_sprite, which reverses
    // the winding, so back-face culling would drop the photo. The usual mode is restored after the
    // draw.
    set_cull_mode(D3DCULL_NONE);
    set_blend_mode(BLEND_ALPHA);
    set_z_enable(false);
    draw_textured_rect(-1.9454f, 1.01979f, -2.46773f, 1.53944f, photo_texture,
                       (static_cast<u32>(A * 220.5f) << 24) | 0xFFFFFFu);
    set_z_enable(true);
    set_cull_mode(D3DCULL_CCW);

    set_blend_mode(BLEND_ALPHA);
    char credits[16];
    // Pads to seven digits, so 1500 shows as 0001500. The buffer also holds the ten digits of the
    // largest 32-bit value.
    std::snprintf(credits, sizeof credits, "%07u", pilot_profile.get_credits());
    draw_cockpit_text(-0.65823f, -0.75125f, credits, A);
    draw_cockpit_text(-0.90732f, -0.83712f, pilot_profile.is_editing_pilot() ? "PILOT" : "CO-PILOT", A);
    draw_cockpit_text(-0.65883f, -0.80475f, "RESOURCES", A);
    draw_cockpit_text(-0.93714f, -0.37864f, "CONTROLS", A);
    draw_cockpit_text(-0.71482f, -0.37864f, "SHIPS", A);
    draw_cockpit_text(-0.55946f, -0.37864f, "GUNS", A);
    draw_cockpit_text(-0.94997f, -0.46914f, pilot_profile.get_current_name_field()->text, A);

    // The pages draw and test the press in the same call, so they must run before
    // handle_cockpit_clicks for their controls to come first.
    switch (cockpit_page) {
    case PAGE_CONTROLS:
        draw_controls_page(dt);
        update_controls_page(dt);
        break;
    case PAGE_SHIPS: update_ships_page(dt); break;
    case PAGE_GUNS: update_guns_page(dt); break;
    default: break;
    }

    // Set before draw_with_caret, which draws the field with this font; the unload cleared it at
    // the end of an earlier visit.
    crew_fonts(cockpit_font);
    pilot_profile.edit_current_name();
    pilot_profile.get_current_name_field()->draw_with_caret(0, A);

    // Moves 10 units a second, so a full cycle takes 2 seconds: one dark, and one lit with a ramp
    // of a tenth of a second at each end.
    panel_blink_value += panel_blink_step * dt * 10.0f;
    if (panel_blink_value > 5.0f) {
        panel_blink_value = 5.0f;
        panel_blink_step = -1.0f;
    } else if (panel_blink_value < -5.0f) {
        panel_blink_value = -5.0f;
        panel_blink_step = 1.0f;
    }
    set_part_alpha(top_panel->parts[3], static_cast<u32>(clamp01(panel_blink_value) * 255.0f));
    update_top_panel_spring(top_panel, &top_panel_state, dt);
    draw_object(top_panel, dt);

    // Turns the pointer's view position into scene units. It is drawn last so that it lies over
    // the page and the panel.
    pointer->transform.position[0] = 1.5827205f * mouse_state.x + 0.018148148f;
    pointer->transform.position[2] = 1.5827205f * mouse_state.y - 0.013611111f;
    draw_object(pointer, dt);
    end_frame();

    handle_cockpit_clicks();

    // Follows the live pointer, and the spring acts on it in the next frame.
    top_panel_state.open =
        kTopPanelHover.contains(cockpit_click_x(mouse_state.x), cockpit_click_y(mouse_state.y)) ? 1 : 0;

    // Last in the frame, so a capture started by click_controls_page gets its first step in the
    // frame of the press.
    if (pilot_profile.step_binding_capture(dt)) {
        set_light_params(0, -0.7071f, -0.7071f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        sound_manager.update_music();
    }
}
