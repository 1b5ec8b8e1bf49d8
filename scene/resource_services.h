// What the resource loaders call in the screens' subsystems: the loading screen's step and the
// menu music.
#pragma once

#include "game/main_menu.h"
#include "render/loading_screen.h"
