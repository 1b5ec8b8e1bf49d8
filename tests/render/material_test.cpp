// The material record as the renderer keeps it for parts without one: the defaults of a
// constructed material, which reset restores everywhere but in the name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/material.h"

namespace {

// Both tests end up here, the first with a freshly constructed material and the second with one
// that was reset, so the two are held to the same defaults.
void expect_defaults(const Material& m) {
    EXPECT_EQ(m.render_flags, 8u);  // shading model 1, no switches
    // The block is compared byte for byte: a change in a single field fails here, though without
    // saying which one, and -0.0f would count as different from 0.0f.
    EXPECT_EQ(std::memcmp(&m.block, &default_material_block(), sizeof m.block), 0);
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        EXPECT_EQ(m.linear_filter[s], 1u) << s;
        EXPECT_EQ(m.clamp[s], 0u) << s;
        EXPECT_EQ(m.frame_count[s], 0u) << s;
        EXPECT_EQ(m.frame_rate[s], 30.0f) << s;
        for (u32 f = 0; f < MATERIAL_MAX_FRAMES; ++f) EXPECT_EQ(m.textures[s][f], 0u) << s << " " << f;
    }
}

TEST(Material, ConstructedWithTheDefaultsAndARandomName) {
    const MaterialBlock& b = default_material_block();
    EXPECT_EQ(b.blend_mode, 0u);
    EXPECT_EQ(b.ambient, 0x004C4C4Cu);
    EXPECT_EQ(b.diffuse, 0x00B2B2B2u);
    EXPECT_EQ(b.specular, 0x00FFFFFFu);
    EXPECT_EQ(b.specular_power, 10.0f);
    EXPECT_EQ(b.lighting_term, -0.75f);
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        EXPECT_EQ(b.colour[s], 0x00FFFFFFu);
        EXPECT_EQ(b.uv_transform[s][0], 1.0f);
        EXPECT_EQ(b.uv_transform[s][1], 1.0f);
        EXPECT_EQ(b.uv_transform[s][2], 0.0f);
        EXPECT_EQ(b.uv_transform[s][3], 0.0f);
        EXPECT_EQ(b.anim_loop[s], 1u);
    }
    EXPECT_EQ(b.no_shadow, 0u);

    // Two materials are needed because a fixed default name would pass the check for an empty one.
    const Material a, c;
    expect_defaults(a);
    EXPECT_FALSE(std::string(a.name.text).empty());
    EXPECT_STRNE(a.name.text, c.name.text);
}

TEST(Material, ResetRestoresEverythingButTheName) {
    Material m;
    // The text is copied before the reset; a pointer into m would later be compared with itself.
    const std::string name = m.name.text;
    // The changes are spread over different stages, so a reset that handled stage 0 alone would
    // fail.
    m.render_flags = 0x33;
    m.block.blend_mode = 4;
    m.block.anim_position[2] = 7.5f;
    m.linear_filter[1] = 0;
    m.clamp[3] = 1;
    m.frame_count[0] = 12;
    m.frame_rate[2] = 5.0f;
    m.textures[3][63] = 99;
    m.reset();
    expect_defaults(m);
    EXPECT_EQ(std::string(m.name.text), name);
}

}  // namespace
