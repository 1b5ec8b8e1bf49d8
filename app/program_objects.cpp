// The program-wide objects, built here in one translation unit so that their order is the one
// written below; they are destroyed in the reverse order after the entry point returns.
// No constructor touches a device: they only set up empty state, and their order matters only
// for the pointers that they keep.
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/background_layers.h"
#include "render/reflection.h"
#include "render/texture_registry.h"
#include "render/water_surface.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"
#include "scene/sequence_registry.h"

// The screen loop's objects, in their order.
TextureRegistry texture_registry;
BackgroundLayers background_layers(&texture_registry);
SoundManager sound_manager;
MaterialRegistry material_registry(&texture_registry);
ParticleSystemRegistry particle_registry(&texture_registry);
ObjectRegistry object_registry(&material_registry, &particle_registry);
InputManager input_manager(&main_window);

// The renderer's sea and reflection.
WaterSurface water_surface;
RenderTarget reflection_target;

// The game screen's objects: the two plug-in modules, the sequences and the level. (The seven
// instance pools are static arrays of the scene: their slots need nothing of these objects.)
PluginModule fc_module;
PluginModule geral_module;
SequenceRegistry sequence_registry;
Level level(&object_registry, &fc_module, &sound_manager, &background_layers, &sequence_registry);

// Game: the pilot profile and the score tables for one and for two players.
PilotProfile pilot_profile;
ScoreTable score_tables[2];
