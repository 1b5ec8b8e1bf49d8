// What the resource loaders call in the screens' subsystems: the loading screen's step (the menu
// music comes through scene/game_hooks.h).
#pragma once

#include "render/loading_screen.h"
