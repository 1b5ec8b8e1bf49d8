// The package reader and the loading picture: entries to the program-wide owners.
#include <cstdlib>
#include <memory>

#include "platform/sound_manager.h"
#include "platform/text.h"
#include "render/texture_registry.h"
#include "scene/game_hooks.h"
#include "scene/level.h"
#include "scene/read_failure.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/resource_services.h"
#include "scene/sequence_registry.h"


namespace {

// Package data is released with free, not delete, so a Buffer may only hold memory from the malloc
// family.
struct FreeBuffer {
    void operator()(u8* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<u8, FreeBuffer>;

// Types 3 to 8: the consumer reads a stream over the buffer, which stays the reader's.
bool hand_to_reader(u32 type, u8* data, u32 size, const char* name) {
    // The stream lives only for this call, and the caller frees the bytes afterwards, so an owner
    // must not keep a pointer to either.
    MemoryStream stream;
    stream.attach(data, size);
    switch (type) {
    case PACKAGE_MATERIAL: return material_registry.parse(stream, name) != nullptr;
    case PACKAGE_PARTICLE_SYSTEM: return particle_registry.parse(stream, name) != nullptr;
    // Without a started sound manager (a machine without sound) the game runs silent.
    case PACKAGE_SOUND: return !sound_manager.direct_sound || sound_manager.load_sound(&stream, name);
    case PACKAGE_SCENE_OBJECT: return object_registry.parse_object(stream, name) != nullptr;
    case PACKAGE_SEQUENCE: return sequence_registry.parse(&stream, name);
    case PACKAGE_LEVEL: return level.parse(&stream, name);
    default: return true;
    }
}

// Hands one verified entry to its owner; the buffer's ownership moves only with the music.
bool hand_entry(u32 type, Buffer data, u32 size, const char* name) {
    switch (type) {
    case PACKAGE_TEXTURE_1:
    case PACKAGE_TEXTURE_2: return texture_registry.add_texture(data.get(), size, name) != nullptr;
    case PACKAGE_MATERIAL:
    case PACKAGE_PARTICLE_SYSTEM:
    case PACKAGE_SOUND:
    case PACKAGE_SCENE_OBJECT:
    case PACKAGE_SEQUENCE:
    case PACKAGE_LEVEL: return hand_to_reader(type, data.get(), size, name);
    case PACKAGE_LEVEL_MUSIC_1:
    case PACKAGE_LEVEL_MUSIC_2: {
        // The first music type gives slot 0, and the second its distance from the first.
        const u32 slot = type - PACKAGE_LEVEL_MUSIC_1;
        std::free(level.level_music_blobs[slot]);  // a second entry of the slot replaces the first
        // From here the level holds the memory, which has to come from malloc because the line
        // above frees it on replacement.
        level.level_music_blobs[slot] = data.release();
        level.level_music_sizes[slot] = size;
        return true;
    }
    case PACKAGE_MENU_MUSIC:
        // The hook receives the buffer for good. Without a hook nothing is released, and the
        // buffer is freed when this function returns.
        if (game_hooks().start_music_from_memory) game_hooks().start_music_from_memory(data.release(), size);
        return true;
    default: return true;  // verified, then dropped
    }
}

}  // namespace

// Handles the entries in file order, so a package must place textures before the materials that
// name them, and materials and particle systems before the objects. A failure stops the loop, but
// entries already handed over stay registered.
bool load_resource_package(const char* path) {
    PackageReader reader;
    if (!reader.open(path)) return false;
    for (u32 i = 0; i < reader.entry_count; ++i) {
        PackageEntryHeader header;
        if (!reader.read_header(&header)) return false;
        advance_loading_screen(1);
        pump_messages();
        if (!passes_quality_filter(header.name) || header.type == PACKAGE_LOADING_PICTURE) {
            // A passed-over entry's data must still be skipped, or the next read_header would
            // start inside it.
            if (!reader.skip_data(header)) return false;
            continue;
        }
        u8* data = nullptr;
        if (!reader.read_data(header, &data)) return false;
        // The temporary Buffer takes the data at once, so it is freed whether the owner accepts or
        // refuses it.
        if (!hand_entry(header.type, Buffer(data), header.size, header.name)) {
            set_scene_read_failure("entry %u \"%s\" (type %u) was refused by its owner", i, header.name, header.type);
            return false;
        }
    }
    return true;
}

// Looks at the first entry only: a picture placed further back is not found, and the result is
// null.
TextureEntry* load_package_loading_picture(const char* path) {
    PackageReader reader;
    PackageEntryHeader header;
    if (!reader.open(path) || !reader.read_header(&header)) return nullptr;
    u8* data = nullptr;
    if (!reader.read_data(header, &data)) return nullptr;
    // Owns the data before the type is checked, so every return below frees it.
    Buffer buffer(data);
    if (header.type != PACKAGE_LOADING_PICTURE) return nullptr;
    return texture_registry.add_texture(buffer.get(), header.size, header.name);
}

// Reads just the leading 32-bit count, without going through the entries; 0 also stands for a null
// path or a file that does not open.
u32 read_package_entry_count(const char* path) {
    FileStream file;
    if (!path || !file.open(path, FILE_MODE_READ | FILE_MODE_SEQUENTIAL)) return 0;
    return file.read_u32();
}
