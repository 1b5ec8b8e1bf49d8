// What the game screen calls in other topics: the game's mechanics (the shared game state, the
// guns, the camera, the collisions and the ship control), the water and the reflection, and,
// while they are being built, the scores screen and the pilot photos. Each of those two takes
// its real header when that exists; until then it is declared here and
// game/pending/game_services_pending.cpp stands in for it (keeping the values it is given, or
// loading nothing), so that the game screen links and runs meanwhile.
#pragma once

#include "platform/types.h"
#include "plugin_api/scene_records.h"
#include "scene/level_services.h"

// ---- the game's mechanics -------------------------------------------------------------
#include "game/collisions.h"
#include "game/game_camera.h"
#include "game/game_state.h"
#include "game/guns.h"
#include "game/ship_control.h"

// ---- water and reflection ------------------------------------------------------------------
#include "render/reflection.h"
#include "render/water_surface.h"

// ---- scores screen and pilot photos --------------------------------------------------------
#include "game/pilot_panel.h"
#include "game/scores_screen.h"
