/*
 * Drives the game's screens for scripted tests: clicks go through coordinate conversions, and
 * predicates read the current screen, registries and game globals to tell when a screen is ready.
 * Key and text builders only append steps, whose input is sent when each act runs; for_frames
 * wraps a predicate so that it must hold over successive polls.
 */
#include "tests/app/game_screens.h"

#include <cstring>

#include "compat/dinput/input_testing.h"
#include "game/cockpit_screen.h"
#include "game/game_screen.h"
#include "game/game_state.h"
#include "game/main_menu.h"
#include "platform/entry_point.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/level.h"
#include "scene/registries.h"

namespace play {

// Undoes a scale of 1.15 and a shift: panel x 0.6046 gives 0.63153 / 1.15, about 0.549.
f32 panel_x(f32 px) { return (px + 0.02693f) / 1.15f; }
f32 panel_y(f32 py) { return (py - 0.03491f) / 1.15f; }
// The cockpit scale comes off before the panel's shift and scale: -0.33846 becomes -0.19987, then
// about -0.150.
f32 cockpit_x(f32 cx) { return panel_x(cx / 1.69342f); }
f32 cockpit_y(f32 cy) { return panel_y(cy / 1.69342f); }
void click_cockpit(f32 cx, f32 cy) { click_at(cockpit_x(cx), cockpit_y(cy)); }

// button counts from 1 to 5 and indexes z directly, unchecked. Button 1 is clicked at about
// (-0.829, 0.354).
void click_menu_button(int button) {
    const f32 z[5] = {0.38764f, 0.05675f, -0.27414f, -0.60503f, -0.93592f};
    click_at((-1.03814f + 0.085f) / 1.15f, (z[button - 1] + 0.02f) / 1.15f);
}

void click_pilot_new() { click_at(panel_x(0.6046f), panel_y(-0.2877f)); }
void click_pilot_ok() { click_at(panel_x(0.4656f), panel_y(-0.4658f)); }

void point_at_top_panel() { point_at(cockpit_x(0.0638f), cockpit_y(1.7438f)); }
void click_start() { click_cockpit(-0.33846f, 1.56248f); }

bool has_object(const char* name) { return object_registry.find(name) != nullptr; }

bool has_texture(const char* name) {
    char alias[32] = {};
    std::strncpy(alias, name, sizeof alias - 1);
    return texture_registry.find(alias) != nullptr;
}

bool main_menu_idle() {
    return get_current_screen() == SCREEN_MAIN_MENU && has_object("frame_botao1") && menu_code == MENU_IDLE &&
           menu_button_states[4].open;
}

bool cockpit_shown() {
    return get_current_screen() == SCREEN_COCKPIT && has_object("vidro_cockpit") && cockpit_text_alpha > 0.5f;
}

// The game screen sets the scores as the next screen when its loop starts.
bool game_running() { return get_current_screen() == SCREEN_SCORES && main_ship && !leave_game_loop; }

// With takeoff_flag set, play counts only once game_time passes 20.
bool in_gameplay() { return game_running() && !ships_dying && (!level.takeoff_flag || game_time > 20.0f); }

// The menu screens' message loop holds exact light positions on while it runs: a screen whose
// resources are in but whose loop has not begun is still loading.
bool scores_running() {
    // The running game also reports SCREEN_SCORES, so the absent objects help tell the two apart.
    return get_current_screen() == SCREEN_SCORES && exact_light_positions && has_object("mouse") &&
           !has_object("fase") && !has_object("frame_botao1") && !has_object("vidro_cockpit");
}

bool credits_running() {
    return get_current_screen() == SCREEN_CREDITS && exact_light_positions && has_texture("tela_credito");
}

bool end_screen_running() {
    return get_current_screen() == SCREEN_END && exact_light_positions && has_texture("fundo") &&
           !has_object("frame_botao1");
}

// Each act holds its own copy of the key, so keys may be gone when the step runs.
void press_each(std::vector<Step>& steps, const std::string& name, const std::vector<UINT>& keys) {
    for (size_t i = 0; i < keys.size(); ++i)
        steps.push_back({.name = name + " (key " + std::to_string(i + 1) + ")",
                         .act = [key = keys[i]] { input_testing::press_key(key); }});
}

void type_each(std::vector<Step>& steps, const std::string& name, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        steps.push_back({.name = name + " ('" + text.substr(i, 1) + "')",
                         .act = [c = text.substr(i, 1)] { input_testing::type(c.c_str()); }});
}

// Counts successive true polls, and one false starts over: with n = 3, true, true, false, true,
// true, true succeeds at the sixth call. The count lives in the returned function, so a copy
// counts separately.
std::function<bool()> for_frames(std::function<bool()> condition, int n) {
    return [condition = std::move(condition), n, count = 0]() mutable {
        count = condition() ? count + 1 : 0;
        return count >= n;
    };
}

}  // namespace play
