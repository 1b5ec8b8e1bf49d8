/*
 * Gives every material a complete set of starting values, so that a record is usable before
 * anything is read into it. Construction clears the name, makes a random one and calls reset,
 * which copies the shared default block and then sets the sampling and animation fields; reset
 * leaves the name alone.
 */
#include "render/material.h"

#include <cstring>

namespace {

MaterialBlock make_default_block() {
    MaterialBlock block;
    block.blend_mode = 0;
    block.depth_prepass = 0;
    for (u32& colour : block.colour) colour = 0x00FFFFFF;
    block.ambient = 0x004C4C4C;
    block.diffuse = 0x00B2B2B2;
    block.specular = 0x00FFFFFF;
    block.specular_power = 10.0f;
    block.lighting_term = -0.75f;
    for (auto& stage : block.uv_transform) {
        // Scale 1 and offset 0 in both directions leave texture coordinates as they are.
        stage[0] = 1.0f;
        stage[1] = 1.0f;
        stage[2] = 0.0f;
        stage[3] = 0.0f;
    }
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        block.anim_position[s] = 0.0f;
        block.anim_speed[s] = 0.0f;
        block.anim_loop[s] = 1;
    }
    block.no_shadow = 0;
    return block;
}

}  // namespace

// Made at first use: program-wide materials (the renderer's default one) are built during
// static construction, in any order.
const MaterialBlock& default_material_block() {
    static const MaterialBlock block = make_default_block();
    return block;
}

Material::Material() {
    std::memset(name.text, 0, sizeof name.text);
    name.make_random();
    reset();
}

void Material::reset() {
    render_flags = 8;  // shading model 1
    block = default_material_block();
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        linear_filter[s] = 1;
        clamp[s] = 0;
        // With no frames the renderer falls back to handle 0 of the stage, which the memset below
        // sets to 0.
        frame_count[s] = 0;
        frame_rate[s] = 30.0f;
    }
    std::memset(textures, 0, sizeof textures);
}
