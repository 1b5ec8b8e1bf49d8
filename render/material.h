// How the parts that use a material are drawn: blending, lighting colours and up to four
// texture stages with their transforms, sampling and frame animations. The renderer draws with
// the record and keeps the default one for parts without a material; the scene reads the
// records from ".MQZ" files (read and set_texture_name_table are the scene's, in
// scene/material.cpp) into its material registry, which turns the file's texture names into
// handles.
#pragma once

#include "platform/types.h"
#include "plugin_api/scene_records.h"

inline constexpr u32 MATERIAL_STAGES = 4;
inline constexpr u32 MATERIAL_MAX_FRAMES = 64;  // texture handles per stage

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
