// Textures by alias: one entry per lower-case alias with the slot id of its texture.
#pragma once

#include "platform/pointer_list.h"
#include "platform/stream.h"
#include "platform/types.h"
#include "render/texture_slots.h"

struct TextureEntry {
    char alias[32];  // lower case, at most 31 characters
    TextureId id;
};

class TextureRegistry : public IdObject {
public:
    TextureRegistry();
    ~TextureRegistry();

    // Lower-cases alias in place (it must be writable), then finds it without regard to case.
    TextureEntry* find(char* alias);
    // The id of the texture of alias in any case (cut to the 31 characters an alias keeps), or
    // `missing` when there is none: the default texture's slot 0 unless the caller must tell the
    // two apart.
    TextureId find_id(const char* alias, TextureId missing = 0);
    TextureEntry* add_texture(const void* data, u32 size, const char* alias);
    TextureEntry* add_texture_limited(const void* data, u32 size, u32 max_size, const char* alias);
    TextureEntry* load_file(const char* path);
    bool remove(const char* alias);
    void clear();
    void set_reduced_textures(bool reduced);

    u8 reduced_textures = 0;
    PointerList entries;
};

extern TextureRegistry texture_registry;
