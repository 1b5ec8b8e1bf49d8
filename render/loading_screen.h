// The loading screen: a picture with a progress bar, drawn and presented as whole frames while
// files load.
#pragma once

#include "platform/types.h"
#include "render/texture_slots.h"

struct LoadingScreen {
    TextureId image;  // 0: none, nothing is drawn
    f32 total_steps;
    f32 steps_done;
};

extern LoadingScreen loading_screen;

void start_loading_screen(TextureId image, u32 total_steps);
// When a picture is set: counts the steps and draws and presents one loading frame.
void advance_loading_screen(u32 steps);
// The right end of the bar in view units, and its texture coordinate, for a fraction 0..1.
f32 loading_bar_end_x(f32 fraction);
f32 loading_bar_end_u(f32 fraction);
