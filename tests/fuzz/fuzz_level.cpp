// The level file's reader on any bytes. No plug-in is loaded, so instances fail to bind; every
// other table of the file (markers, keys, sequence lists, lighting, music, suspend points,
// water, backgrounds) is read.
#include <cstdint>

#include "platform/sound_manager.h"
#include "platform/stream.h"
#include "render/background_layers.h"
#include "render/reflection.h"
#include "render/texture_registry.h"
#include "render/water_surface.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"
#include "scene/sequence_registry.h"

TextureRegistry texture_registry;
BackgroundLayers background_layers(&texture_registry);
WaterSurface water_surface;
RenderTarget reflection_target;
SoundManager sound_manager;
MaterialRegistry material_registry(&texture_registry);
ParticleSystemRegistry particle_registry(&texture_registry);
ObjectRegistry object_registry(&material_registry, &particle_registry);
PluginModule fc_module;
PluginModule geral_module;
SequenceRegistry sequence_registry;
Level level(&object_registry, &fc_module, &sound_manager, &background_layers, &sequence_registry);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream;
    stream.attach(const_cast<std::uint8_t*>(data), static_cast<u32>(size));
    level.parse(&stream, "fase.qzf");
    level.clear();
    return 0;
}
