// The ".uni" reader on any bytes: every entry's header, scramble and checksums, then the data of
// the readable kinds through their readers (sequences, materials, particle systems, objects),
// as the package reader hands them over; the first entry's data is skipped as a filtered entry
// would be.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/stream.h"
#include "render/texture_registry.h"
#include "scene/mesh.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/sequence_registry.h"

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
    if (size > 0xFFFFFFFFu) return 0;
    mesh_buffer_functions = {create_no_buffers, release_no_buffers};
    std::vector<u8> bytes(data, data + size);
    MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    TextureRegistry textures;
    MaterialRegistry materials(&textures);
    ParticleSystemRegistry particles(&textures);
    ObjectRegistry objects(&materials, &particles);
    SequenceRegistry sequences;
    PackageReader reader;
    if (!reader.open(&stream)) return 0;
    for (u32 i = 0; i < reader.entry_count; ++i) {
        PackageEntryHeader header;
        if (!reader.read_header(&header)) break;
        if (i == 0 && header.type != PACKAGE_SEQUENCE) {
            if (!reader.skip_data(header)) break;
            continue;
        }
        u8* entry = nullptr;
        if (!reader.read_data(header, &entry)) break;
        passes_quality_filter(header.name);
        MemoryStream entry_stream;
        entry_stream.attach(entry, header.size);
        switch (header.type) {
        case PACKAGE_MATERIAL: materials.parse(entry_stream, header.name); break;
        case PACKAGE_PARTICLE_SYSTEM: particles.parse(entry_stream, header.name); break;
        case PACKAGE_SCENE_OBJECT: objects.parse_object(entry_stream, header.name); break;
        case PACKAGE_SEQUENCE: sequences.parse(&entry_stream, header.name); break;
        default: break;
        }
        std::free(entry);
    }
    return 0;
}
