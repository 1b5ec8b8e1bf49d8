// The scene-file readers on any bytes, through the registries as the game loads them. The
// first byte picks the kind: 0 material, 1 particle system, otherwise scene object, which is
// then copied, taken through a device loss and reset, and killed.
#include <cstdint>
#include <vector>

#include "platform/stream.h"
#include "render/texture_registry.h"
#include "scene/mesh.h"
#include "scene/registries.h"

namespace {

bool create_no_buffers(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices, VertexFormat,
                       IDirect3DIndexBuffer9** index_buffer, IDirect3DVertexBuffer9** vertex_buffer) {
    if (!triangle_count || !vertex_count || !indices || !vertices) return false;
    *index_buffer = nullptr;
    *vertex_buffer = nullptr;
    return true;
}
void release_no_buffers(IDirect3DIndexBuffer9*, IDirect3DVertexBuffer9*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    mesh_buffer_functions = {create_no_buffers, release_no_buffers};
    std::vector<u8> bytes(data + 1, data + size);
    TextureRegistry textures;
    MaterialRegistry materials(&textures);
    ParticleSystemRegistry particles(&textures);
    ObjectRegistry objects(&materials, &particles);
    MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    if (data[0] == 0) {
        materials.parse(stream, "m");
    } else if (data[0] == 1) {
        if (ParticleSystem* system = particles.parse(stream, "p")) system->move_emitter({0, 0, 0}, {1, 0, 1});
    } else if (SceneObject* tmpl = objects.parse_object(stream, "o")) {
        SceneObject copy;
        copy.copy_from_template(*tmpl);
        objects.on_device_lost();
        copy.on_device_lost();
        objects.on_device_reset();
        copy.on_device_reset();
        copy.kill();
    }
    return 0;
}
