// The screens as the screen loop calls them. The screens are the game's, which lies above the
// platform, so the program hands this table over at start-up (app/subsystem_wiring.cpp).
#pragma once

#include "platform/entry_point.h"

struct ScreenServices {
    // A screen's load, run and unload by id; null for an id with no screen, which fails to load
    // like a screen whose files are missing. The functions live as long as the program.
    const ScreenFunctions* (*find_screen)(ScreenId screen);
};

// The table stays the caller's and must outlive the loop. Null (the start): every screen fails to load.
void set_screen_services(const ScreenServices* services);
