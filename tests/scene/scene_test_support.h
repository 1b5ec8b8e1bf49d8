// What the scene tests share: a stand-in for the device's mesh buffers that counts what is
// live and can refuse, and streams over bytes made by the writers.
#pragma once

#include <cstring>
#include <set>
#include <vector>

#include "platform/stream.h"
#include "scene/mesh.h"

// Installs itself as the mesh buffer functions for its lifetime. Buffers are tokens that are
// never dereferenced; each records the bytes it was made from.
class FakeMeshBuffers {
public:
    struct Buffer {
        std::vector<u8> bytes;
    };

    // Nested stand-ins take over until they end.
    FakeMeshBuffers() : saved(mesh_buffer_functions), previous(active) {
        active = this;
        mesh_buffer_functions = {create, release};
    }
    ~FakeMeshBuffers() {
        mesh_buffer_functions = saved;
        active = previous;
        for (Buffer* buffer : live) delete buffer;
    }

    // The next `n` creations fail.
    void refuse_next(int n) { refusals = n; }
    size_t live_count() const { return live.size(); }
    static Buffer* of(const void* token) { return static_cast<Buffer*>(const_cast<void*>(token)); }
    bool is_live(const void* token) const { return live.count(of(token)) != 0; }

private:
    static bool create(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices,
                       VertexFormat format, IDirect3DIndexBuffer9** out_index, IDirect3DVertexBuffer9** out_vertex) {
        if (!triangle_count || !vertex_count || !indices || !vertices || !out_index || !out_vertex) return false;
        if (active->refusals > 0) {
            --active->refusals;
            return false;
        }
        auto* index_buffer = new Buffer{std::vector<u8>(reinterpret_cast<const u8*>(indices),
                                                         reinterpret_cast<const u8*>(indices) + 6 * triangle_count)};
        const u8* v = static_cast<const u8*>(vertices);
        auto* vertex_buffer = new Buffer{std::vector<u8>(v, v + get_vertex_stride(format) * vertex_count)};
        active->live.insert(index_buffer);
        active->live.insert(vertex_buffer);
        *out_index = reinterpret_cast<IDirect3DIndexBuffer9*>(index_buffer);
        *out_vertex = reinterpret_cast<IDirect3DVertexBuffer9*>(vertex_buffer);
        return true;
    }
    static void release(IDirect3DIndexBuffer9* index_buffer, IDirect3DVertexBuffer9* vertex_buffer) {
        for (void* token : {static_cast<void*>(index_buffer), static_cast<void*>(vertex_buffer)}) {
            if (!token) continue;
            active->live.erase(of(token));
            delete of(token);
        }
    }

    static inline FakeMeshBuffers* active = nullptr;
    MeshBufferFunctions saved;
    FakeMeshBuffers* previous;
    std::set<Buffer*> live;
    int refusals = 0;
};

// A memory stream that refers to the caller's bytes.
class BytesStream : public MemoryStream {
public:
    explicit BytesStream(std::vector<u8>& bytes) { attach(bytes.data(), static_cast<u32>(bytes.size())); }
};

#include <string>

#include "content/scene_samples.h"
#include "platform/text.h"
#include "render/texture_registry.h"
#include "scene/read_failure.h"
#include "scene/registries.h"

// A texture registry and the three scene registries linked as the program links its own.
struct TestRegistries {
    TextureRegistry textures;
    MaterialRegistry materials{&textures};
    ParticleSystemRegistry particles{&textures};
    ObjectRegistry objects{&materials, &particles};

    ~TestRegistries() {
        objects.clear();
        particles.clear();
        materials.clear();
        forget_textures();
    }

    // Registers an alias without an image behind it (its slot id is only a number here).
    void add_texture_name(const char* alias, TextureId id) {
        auto* entry = new TextureEntry{};
        std::strncpy(entry->alias, alias, sizeof entry->alias - 1);
        entry->id = id;
        textures.entries.append(entry);
        fake_entries.push_back(entry);
    }
    void forget_textures() {
        for (TextureEntry* entry : fake_entries) delete entry;
        fake_entries.clear();
        textures.entries.clear();
    }

    // Parses a file by the registry of its extension, under its title without a quality suffix
    // (as load_file names it); true when registered.
    bool parse(const content::SampleFile& file) {
        std::vector<u8> bytes = file.bytes;
        BytesStream stream(bytes);
        std::string title = file.file_name.substr(0, file.file_name.rfind('.'));
        parse_quality_suffix(title.data());
        title.resize(std::strlen(title.c_str()));
        std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        clear_scene_read_failure();
        if (extension == "MQZ") return materials.parse(stream, title.c_str()) != nullptr;
        if (extension == "QZP") return particles.parse(stream, title.c_str()) != nullptr;
        return objects.parse_object(stream, title.c_str()) != nullptr;
    }

    std::vector<TextureEntry*> fake_entries;
};
