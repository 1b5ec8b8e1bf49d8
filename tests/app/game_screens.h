// Where a person clicks on the game's screens, and which screen runs, for the scripts that play
// the game (the play-through tests and the soak bench). Places are in the screens' own click
// units, as their hit boxes are given, and turned back into the view units of the pointer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/app/play_harness.h"

namespace play {

// The main menu's buttons take 1.15 x view units; the panels (1.15 x - 0.02693, 1.15 y + 0.03491);
// the cockpit those times 1.69342.
f32 panel_x(f32 px);
f32 panel_y(f32 py);
f32 cockpit_x(f32 cx);
f32 cockpit_y(f32 cy);
void click_cockpit(f32 cx, f32 cy);

// The middle of the face of main-menu button 1 (pilots) to 5 (exit).
void click_menu_button(int button);
// The pilot panel's NEW and OK.
void click_pilot_new();
void click_pilot_ok();
// The cockpit's top panel, which unfolds under the pointer, and START on it.
void point_at_top_panel();
void click_start();

// `current_screen` names the next screen while one runs; what a screen has loaded tells which
// one it is.
bool has_object(const char* name);
bool has_texture(const char* name);
bool main_menu_idle();  // the bar of buttons open, no panel moving
bool cockpit_shown();   // the cockpit's texts faded in
bool game_running();
bool in_gameplay();  // the take-off is over and the ships are not dying
bool scores_running();
bool credits_running();
bool end_screen_running();

// Steps that press keys (virtual keys) or type text one key a frame: the menus take one key or
// character per frame.
void press_each(std::vector<Step>& steps, const std::string& name, const std::vector<UINT>& keys);
void type_each(std::vector<Step>& steps, const std::string& name, const std::string& text);

// Holds once `condition` has held on `n` frames in a row (a screen is looked at once it has
// drawn a few frames).
std::function<bool()> for_frames(std::function<bool()> condition, int n);

}  // namespace play
