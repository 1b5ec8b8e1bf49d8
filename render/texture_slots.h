// The 8192-slot texture table, the built-in default texture in slot 0, loading an image held in
// memory into a free slot, releasing a slot and binding a slot to a texture stage.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"

using TextureId = u32;
constexpr u32 TEXTURE_SLOT_COUNT = 8192;
constexpr TextureId TEXTURE_NONE = 8192;

extern IDirect3DTexture9* texture_slots[TEXTURE_SLOT_COUNT];
extern TextureId stage_texture_ids[8];

// What the loader found and made, for its caller.
struct ImageInfo {
    u32 source_width;
    u32 source_height;
    u32 source_mip_levels;
    u32 source_format;  // format codes: 1 R8G8B8, 2 A8R8G8B8, 3 X8R8G8B8, 4-8 DXT1-5, 9 V8U8, 0 other
    char file_format[4];  // "BMP", "JPG", "TGA", "PNG", "DDS", "PPM", "DIB" or "---"
    u32 texture_width;
    u32 texture_height;
    u32 texture_format;
    char error_text[64];
};

bool load_texture_from_memory(const void* data, u32 size, bool dudv, bool halve, u32 max_size, ImageInfo* info,
                              TextureId* out);
void create_default_texture();
void release_texture_slot(TextureId id);
void bind_texture(u32 stage, TextureId id, bool clamp, bool linear);
void bind_texture_stage0(TextureId id, bool clamp, bool linear);
void forget_stage_texture(u32 stage);
void get_max_texture_size(u32* width, u32* height);
u32 floor_pow2(u32 n);

// Empties every slot without releasing (device creation) or releasing each texture (shutdown).
void empty_texture_slots();
void release_all_texture_slots();
