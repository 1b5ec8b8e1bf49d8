// Start values at program start; the game screen's set-up puts them back for every game.
#include "scene/play_state.h"

f32 view_centre_x = 0.0f;

f32 game_time = 0.0f;
u8 ships_dying = 0;

f32 slow_motion_strength = 1.0f;
f32 slow_motion_duration = 0.0f;
f32 slow_motion_elapsed = 0.0f;
