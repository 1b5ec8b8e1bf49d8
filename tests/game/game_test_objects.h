// The program-wide objects that the game's topics reach, for a test program: include it in
// exactly one source of the program.
#pragma once

#include "game/pilot_profile.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "render/reflection.h"
#include "render/texture_registry.h"
#include "render/water_surface.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"

TextureRegistry texture_registry;
SoundManager sound_manager;
MaterialRegistry material_registry(&texture_registry);
ParticleSystemRegistry particle_registry(&texture_registry);
ObjectRegistry object_registry(&material_registry, &particle_registry);
InputManager input_manager(&main_window);
BackgroundLayers background_layers(&texture_registry);
SequenceRegistry sequence_registry;
PluginModule fc_module;
PluginModule geral_module;
Level level(&object_registry, &fc_module, &sound_manager, &background_layers, &sequence_registry);
PilotProfile pilot_profile;
WaterSurface water_surface;
RenderTarget reflection_target;
