// The program-wide objects that the screens use, for a test program of the game: include it in
// exactly one source of the program.
#pragma once

#include "game/pilot_profile.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/background_layers.h"
#include "render/texture_registry.h"
#include "scene/registries.h"

TextureRegistry texture_registry;
BackgroundLayers background_layers(&texture_registry);
SoundManager sound_manager;
MaterialRegistry material_registry(&texture_registry);
ParticleSystemRegistry particle_registry(&texture_registry);
ObjectRegistry object_registry(&material_registry, &particle_registry);
InputManager input_manager(&main_window);
PilotProfile pilot_profile;
