// The game's state that the scene reads and writes on the game's behalf: the x about which the
// view's screen projections scale (the hit tests and the target search project with it), the
// death sequence's clock and flag and the slow motion that the host functions start. The scene
// owns the values, so that it never names the game's; the game's camera and frame drive them.
#pragma once

#include "platform/types.h"

// The eye's x; the game camera moves it after camera_x. 0 until a camera runs.
extern f32 view_centre_x;

// Seconds of the takeoff intro and of the death sequence.
extern f32 game_time;
// Nonzero while the death sequence runs.
extern u8 ships_dying;

// Started by the plug-ins (host slot 26), applied to the game's time step by the game's frame.
extern f32 slow_motion_strength;  // running while > 0
extern f32 slow_motion_duration;
extern f32 slow_motion_elapsed;
