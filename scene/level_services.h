// The services of other subsystems that the level, the pools and the host function table call:
// sequences, sound, backgrounds, the object passes, the reflection, the sea, the flash, the
// planar shadows, the game camera, the game screen's state and the control damping.
#pragma once

#include "game/game_camera.h"
#include "game/game_state.h"
#include "game/ship_control.h"
#include "platform/sound_manager.h"
#include "render/background_layers.h"
#include "render/object_passes.h"
#include "render/overlays.h"
#include "render/planar_shadows.h"
#include "render/reflection.h"
#include "render/water_surface.h"
#include "scene/sequence_registry.h"
