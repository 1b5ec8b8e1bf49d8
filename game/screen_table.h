// The game's screens by id, as the screen loop runs them.
#pragma once

#include "platform/entry_point.h"

// Null for an id with no screen.
const ScreenFunctions* find_screen(ScreenId screen);
