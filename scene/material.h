// How the parts that use a material are drawn: blending, lighting colours and up to four
// texture stages with their transforms, sampling and frame animations. Loaded from ".MQZ"
// files into the material registry, which turns the file's texture names into handles.
#pragma once

#include "platform/stream.h"
#include "plugin_api/scene_records.h"

inline constexpr u32 MATERIAL_STAGES = 4;
inline constexpr u32 MATERIAL_MAX_FRAMES = 64;  // texture handles per stage
inline constexpr u32 MATERIAL_TEXTURE_NAMES = MATERIAL_STAGES * MATERIAL_MAX_FRAMES;
// A caller-owned table of MATERIAL_TEXTURE_NAMES names of 32 bytes, stage-major.
inline constexpr u32 MATERIAL_NAME_TABLE_SIZE = MATERIAL_TEXTURE_NAMES * 32;
// The file after its 8-byte header: seven words, four stage records of 40 bytes, the names.
inline constexpr u32 MATERIAL_FILE_BODY_SIZE = 7 * 4 + MATERIAL_STAGES * 40 + MATERIAL_NAME_TABLE_SIZE;

struct Material {
    ResourceName name;
    // Bits 0-2 are switches (bit 1 specular, bit 2 bump mapping); the value >> 3 selects the
    // shading model.
    u32 render_flags;
    // The 40 words a part copies into its own block.
    MaterialBlock block;
    u32 linear_filter[MATERIAL_STAGES];  // nonzero: linear, 0: point
    u32 clamp[MATERIAL_STAGES];          // nonzero: clamp, 0: wrap
    u32 frame_count[MATERIAL_STAGES];    // 0: the stage has no texture; at most 64
    f32 frame_rate[MATERIAL_STAGES];     // frames per second
    u32 textures[MATERIAL_STAGES][MATERIAL_MAX_FRAMES];  // TextureId per frame; 0 none

    Material();
    void reset();
    static void set_texture_name_table(char* table);
    // Fields 2-10 of the file (the caller skips the header). False for a body shorter than the
    // format, a frame count above 64 or a used texture name without its terminator.
    bool read(Stream& stream);
};

// The block of a default-constructed material: what a part gets when nothing else sets it.
const MaterialBlock& default_material_block();
