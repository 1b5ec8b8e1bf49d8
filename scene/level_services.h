// The services of the subsystems below the scene that the level, the pools and the host function
// table call: sequences, sound, backgrounds, the object passes, the reflection, the sea, the
// flash and the planar shadows. What they call in the game comes through scene/game_hooks.h.
#pragma once

#include "platform/sound_manager.h"
#include "render/background_layers.h"
#include "render/object_passes.h"
#include "render/overlays.h"
#include "render/planar_shadows.h"
#include "render/reflection.h"
#include "render/water_surface.h"
#include "scene/sequence_registry.h"
