// Stand-in for the pilot panel while the program is built without it: the panel stays out of
// view (its slide position 2.1) and takes no input.
#include "game/main_menu.h"

MenuSwingState pilot_panel_state = [] {
    MenuSwingState state;
    state.click_locked = 1;
    state.target = 2.1f;
    state.swing = 2.1f;
    return state;
}();

bool init_pilot_panel() { return true; }
void update_pilot_panel(f32) {}
