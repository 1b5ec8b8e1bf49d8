// The program-wide objects that the level code reaches, built in the program's order.
#include "render/reflection.h"
#include "render/texture_registry.h"
#include "render/water_surface.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"

TextureRegistry texture_registry;
MaterialRegistry material_registry(&texture_registry);
ParticleSystemRegistry particle_registry(&texture_registry);
ObjectRegistry object_registry(&material_registry, &particle_registry);
SoundManager sound_manager;
BackgroundLayers background_layers(&texture_registry);
// The level file hands its sea parameters to the program-wide sea.
WaterSurface water_surface;
RenderTarget reflection_target;
SequenceRegistry sequence_registry;
PluginModule fc_module;
PluginModule geral_module;
Level level(&object_registry, &fc_module, &sound_manager, &background_layers, &sequence_registry);
