// The pilot panel: a panel that slides in beside the main menu with the name field, the list of
// pilot files and the three buttons; its content fades in once it has arrived.
#include "game/pilot_panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/main_menu.h"
#include "game/options_panel.h"
#include "game/pilot_profile.h"
#include "game/screen_common.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/text.h"
#include "render/blend_modes.h"
#include "render/drawing_2d.h"
#include "render/texture_registry.h"
#include "scene/level_services.h"
#include "scene/registries.h"

// Lets the player type or pick a pilot name, create or delete that pilot's file, or go on to the
// cockpit with it. The name field is the centre: typing looks the text up in the list, picking
// from the list fills the field, and both set which of the three buttons are enabled.
// init_pilot_panel must find the frame before update_pilot_panel does anything. Each frame then
// fades and slides the panel, and while it is in view takes keys, draws, and handles a press on a
// button. Creating and choosing also set the global pilot_file_path.
TextField pilot_name_field;
MenuSwingState pilot_panel_state;
f32 pilot_slide_goal = 2.1f;
// Runs from -1.1 to 1 and is clamped to 0..1 for drawing. Falling below zero is the signal that a
// closed panel may slide away.
f32 pilot_panel_fade = 0.0f;
bool new_enabled = true;
bool delete_enabled = false;
bool ok_enabled = false;

namespace {

constexpr f32 kOutOfView = 2.1f;
constexpr f32 kInView = -0.195f;
constexpr f32 kAngle = 0.0030664064f;  // the panels' rotation unit in radians

SceneObject* pilot_frame = nullptr;
TextureId ok_texture = 0, new_texture = 0, delete_texture = 0;
f32 glow_ok = 0.2f, glow_new = 0.2f, glow_delete = 0.2f;
f32 goal_ok = 0.2f, goal_new = 0.2f, goal_delete = 0.2f;

struct ButtonBox {
    f32 x0, x1, y0, y1;
    bool contains(f32 x, f32 y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};
constexpr ButtonBox kOkBox{0.24705f, 0.68424f, -0.53154f, -0.40012f};
constexpr ButtonBox kNewBox{0.39942f, 0.80974f, -0.34802f, -0.22742f};
constexpr ButtonBox kDeleteBox{-0.02887f, 0.38731f, -0.3479f, -0.2288f};

// Each of these two callbacks gives the keys to the other widget when its own loses them, so a key
// is not taken by both.
void field_focus_changed() { pilot_list.active = pilot_name_field.editing ? 0 : 1; }
void list_focus_changed() { pilot_name_field.editing = pilot_list.active ? 0 : 1; }

// Rebuilding can shift every index, so an earlier selection no longer means the same pilot.
// Callers select again afterwards.
void refill_pilot_list() {
    pilot_list.clear();
    pilot_list.fill_with_pilot_files();
    pilot_list.sort_items();
}

void draw_label(const char* text, f32 u, f32 v, u32 colour) {
    if (!main_menu_small_font) return;
    RECT rect{map_to_pixel_x(u), map_to_pixel_y(v), 0, 0};
    main_menu_small_font->DrawTextA(text, -1, &rect, DT_NOCLIP, colour);
}

// White with the glow and the panel's fade multiplied into the alpha: glow 0.6 at full fade gives
// 153, or 0x99FFFFFF.
u32 glow_colour(f32 glow, f32 alpha) { return (static_cast<u32>(glow * alpha * 255.0f) << 24) | 0xFFFFFFu; }

f32 glow_goal(bool enabled, const ButtonBox& box, f32 mx, f32 my) {
    if (!enabled) return 0.2f;
    return box.contains(mx, my) ? 1.0f : 0.6f;
}

}  // namespace

// False for an empty name, one too long to escape, or a path that does not fit. The escaped text
// is overwritten by the next escape call, so it is copied into path right away.
bool make_pilot_file_path(const char* name, char* path, u32 size) {
    const char* escaped = escape_pilot_name(name);
    if (!escaped || !escaped[0]) return false;
    // snprintf returns the length it needed, so a result of size or more means the path was cut
    // off.
    return std::snprintf(path, size, ".\\pilotos\\%s.pil", escaped) < static_cast<int>(size);
}

bool init_pilot_panel() {
    // Comes before the list is filled from this folder. The call fails when the folder already
    // exists, which is fine, so its result is not used.
    CreateDirectoryA(".\\Pilotos", nullptr);
    pilot_name_field.init(20, 0.035f, 0.78f, 0.0f, 0.04f, 0.75f);
    pilot_name_field.on_focus_change = field_focus_changed;
    // The caret waits after the offered name; what the player types replaces it.
    pilot_name_field.offer("Unknown");
    pilot_list.init();
    pilot_list.fill_with_pilot_files();
    pilot_list.sort_items();
    pilot_list.on_select = select_listed_pilot;
    pilot_list.on_focus_change = list_focus_changed;

    pilot_frame = object_registry.find("frame_piloto");
    if (!pilot_frame || pilot_frame->part_count < 2) {
        // Some parts are required below, so a frame with fewer than two counts as missing; the
        // null pointer then turns every update into a no-op.
        pilot_frame = nullptr;
        return false;
    }
    for (f32& s : pilot_frame->transform.scale) s = 1.45f;
    pilot_frame->transform.position[0] = -0.45f;
    pilot_frame->transform.position[2] = kInView;
    pilot_panel_state = MenuSwingState{};
    pilot_panel_state.click_locked = 1;
    pilot_panel_state.target = kOutOfView;
    pilot_panel_state.swing = kOutOfView;

    ok_texture = texture_registry.find_id("pil_ok");
    new_texture = texture_registry.find_id("pil_novo");
    delete_texture = texture_registry.find_id("pil_apagar");
    pilot_panel_open = false;
    // Sets the buttons for the offered name: DELETE and OK if such a pilot is listed, otherwise
    // NEW. The list must be filled by now.
    select_typed_pilot();
    return true;
}

// Looks for the typed name without regard to case. A match enables DELETE and OK, no match enables
// NEW, and an empty field that matches nothing enables none, so NEW is never enabled together with
// the other two.
void select_typed_pilot() {
    for (i32 i = 0; i < pilot_list.count; ++i) {
        if (equals_ignore_case(pilot_name_field.text, pilot_list.items[i])) {
            pilot_list.select(i);
            pilot_list.show_selection = 1;
            new_enabled = false;
            delete_enabled = ok_enabled = true;
            return;
        }
    }
    pilot_list.select(-1);
    pilot_list.show_selection = 0;
    delete_enabled = ok_enabled = false;
    new_enabled = pilot_name_field.text[0] != 0;
}

// The list's selection callback. An index outside the list, such as the -1 used to clear the
// selection, changes nothing.
void select_listed_pilot(i32 index) {
    if (index < 0 || index >= pilot_list.count) return;
    copy_text_bounded(pilot_name_field.text, pilot_list.items[index], sizeof pilot_name_field.text);
    // The listed name is the player's to edit, with the caret after it.
    pilot_name_field.offered_text = nullptr;
    pilot_name_field.caret = static_cast<i32>(std::strlen(pilot_name_field.text));
    pilot_name_field.scroll_to_caret();
    pilot_list.show_selection = 1;
    new_enabled = false;
    delete_enabled = ok_enabled = true;
    play_ui_sound("mp_pp_lista_mov", true);
}

void create_pilot() {
    char path[256];
    if (!make_pilot_file_path(pilot_name_field.text, path, sizeof path)) return;
    // An existing pilot's file is never replaced by a fresh profile, whatever the letter case.
    for (i32 i = 0; i < pilot_list.count; ++i)
        if (equals_ignore_case(pilot_name_field.text, pilot_list.items[i])) return;
    // Set before the save, which takes no path argument.
    copy_text_bounded(pilot_file_path, path, sizeof pilot_file_path);

    static PilotProfile fresh;  // 1 kB: not on the stack of the frame
    // The static object keeps its contents between calls, so without the reset a second new pilot
    // would start with the first one's data.
    fresh.reset();
    char name[20] = {};
    // Copies at most 19 characters, so the zeroed array keeps its terminator.
    std::memcpy(name, pilot_name_field.text, strnlen(pilot_name_field.text, 19));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    copy_text_bounded(fresh.pilot_name.text, name, sizeof fresh.pilot_name.text);
    // The cockpit edits the name from where the caret stands: after it, as the player left it.
    fresh.pilot_name.caret = static_cast<i32>(std::strlen(name));
        try {
        // A failed save arrives as a thrown message. It is logged and the list and buttons stay as
        // they were, so the player can try NEW again.
        fresh.save();
    } catch (const char* message) {
        append_log_line(message);
        return;
    }
    refill_pilot_list();
    // The new file is now in the list, so this finds it, highlights it and swaps NEW for DELETE
    // and OK.
    select_typed_pilot();
}

void delete_pilot() {
    char path[256];
    if (!make_pilot_file_path(pilot_name_field.text, path, sizeof path)) return;
    // When the file cannot be deleted, the name, list and buttons are all left alone.
    if (!DeleteFileA(path)) return;
    refill_pilot_list();
    new_enabled = delete_enabled = ok_enabled = false;
    pilot_name_field.text[0] = 0;
    pilot_name_field.caret = 0;
    pilot_name_field.offered_text = nullptr;
    pilot_list.select(-1);
    pilot_list.show_selection = 0;
    // The name is now empty, so the keys go back to the field. Both flags are set here because the
    // focus callbacks are not called.
    pilot_list.active = 0;
    pilot_name_field.editing = 1;
}

// Does not check that the file exists; the OK button is enabled only for a listed name.
bool choose_typed_pilot() {
    char path[256];
    if (!make_pilot_file_path(pilot_name_field.text, path, sizeof path)) return false;
    copy_text_bounded(pilot_file_path, path, sizeof pilot_file_path);
    return true;
}

// The order within a frame matters: movement, then keys and drawing, then the new glow goals, then
// the buttons.
void update_pilot_panel(f32 dt) {
    if (!pilot_frame) return;
    MenuSwingState& state = pilot_panel_state;
    const f32 k = 10.0f * dt;

    const bool arrived = pilot_panel_open && std::fabs(state.swing - state.target) < 0.01f;
    move_toward(&pilot_panel_fade, arrived ? 1.0f : -1.1f, dt);
    const f32 alpha = pilot_panel_fade < 0 ? 0.0f : pilot_panel_fade > 1 ? 1.0f : pilot_panel_fade;

    blink_frame_alpha(pilot_frame, 1, &state, dt);
    set_part_alpha(pilot_frame->parts[1], part_alpha(pilot_frame->parts[1]) / 2);

    if (pilot_panel_open) {
        // Waits until the options panel has swung past 300 of its 512 before sliding in, so the
        // two do not cross.
        if (options_panel_state.swing > 300.0f) pilot_slide_goal = kInView;
    } else if (pilot_panel_fade < 0) {
        // A closing panel keeps its place until the content has faded out, then leaves.
        pilot_slide_goal = kOutOfView;
    }
    // The exact comparison works because the goal is assigned from this same constant.
    const f32 stiffness = pilot_slide_goal == kOutOfView ? 0.3f : 0.6f;
    spring_step(&state.swing, &state.swing_velocity, pilot_slide_goal, stiffness, 0.999f, k);
    spring_step(&state.tilt, &state.tilt_velocity, 0.0f, 0.7f, 0.62f, k);
    pilot_frame->transform.position[2] = state.swing;
    pilot_frame->parts[1].transform.rotation[0] = state.tilt * kAngle;
    pilot_frame->parts[0].transform.rotation[0] = state.tilt * kAngle;

    // Just short of the resting 2.1, because a spring may settle near its goal without reaching
    // it. Past this point nothing is drawn and no key or click is taken.
    if (pilot_frame->transform.position[2] > 2.09f) {
        // No field is shown: a character typed now must not appear in the name when it opens.
        main_window.last_char = 0;
        return;
    }

    draw_object(pilot_frame, dt);
    // Keys are taken before the field is drawn, so a typed character shows in the same frame.
    const i32 typed = pilot_name_field.handle_key();
    pilot_name_field.draw(alpha);
    if (typed == 1 || typed == 5) select_typed_pilot();
    if (typed == 1) play_ui_sound("mp_pp_tecla_incluida", true);
    if (typed == 5) play_ui_sound("mp_pp_tecla_excluida", true);

    const i32 listed = pilot_list.handle_key();
    if (listed == 3 || listed == 4) play_ui_sound("mp_pp_lista_lim", true);
    pilot_list.draw(main_menu_large_font, alpha);

    // These use the goals from the previous frame; the current ones are set after the drawing.
    move_toward(&glow_ok, goal_ok, dt);
    move_toward(&glow_new, goal_new, dt);
    move_toward(&glow_delete, goal_delete, dt);
    set_blend_mode(BLEND_ADD);
    draw_textured_rect_z(0.79345f, -0.35462f, 0.13226f, -0.5474f, 0.03109f, ok_texture, glow_colour(glow_ok, alpha));
    draw_textured_rect_z(0.40206f, -0.16515f, -0.08833f, -0.4132f, 0.1f, delete_texture,
                         glow_colour(glow_delete, alpha));
    draw_textured_rect_z(0.88863f, -0.16515f, 0.34366f, -0.4132f, 0.1f, new_texture, glow_colour(glow_new, alpha));

    draw_label("DELETE", 0.03318f, 0.22355f, glow_colour(glow_delete, alpha));
    draw_label("NEW", 0.33335f, 0.22355f, glow_colour(glow_new, alpha));
    draw_label("OK", 0.26664f, 0.37835f, glow_colour(glow_ok, alpha));

    // The buttons are tested against the mouse's current position, converted to the panel
    // coordinates of the boxes.
    const f32 mx = panel_x(mouse_state.x), my = panel_y(mouse_state.y);
    goal_ok = glow_goal(ok_enabled, kOkBox, mx, my);
    goal_new = glow_goal(new_enabled, kNewBox, mx, my);
    goal_delete = glow_goal(delete_enabled, kDeleteBox, mx, my);

    // The buttons stay in place while a closed panel slides away: once its content has faded
    // out they are gone for the player, and a press there must not delete a pilot or leave for
    // the cockpit.
    if (!mouse_state.clicked || alpha <= 0.0f) return;
    // One press reaches at most one button. The click is cleared before the action, so it is used
    // up even when the action fails.
    if (delete_enabled && kDeleteBox.contains(mx, my)) {
        mouse_state.clicked = 0;
        delete_pilot();
        play_ui_sound("mp_pp_click", true);
    } else if (new_enabled && kNewBox.contains(mx, my)) {
        mouse_state.clicked = 0;
        create_pilot();
        play_ui_sound("mp_pp_click", true);
    } else if (ok_enabled && kOkBox.contains(mx, my)) {
        mouse_state.clicked = 0;
        // The menu moves on only when a file path could be made; otherwise the player stays here.
        if (choose_typed_pilot()) menu_code = MENU_TO_COCKPIT;
        play_ui_sound("mp_pp_click", true);
    }
}
