/*
 * Checks the path from a material file's bytes to the material in memory. A recipe is written to
 * bytes and wrapped in a stream, then either read straight into a Material or parsed by the
 * registry, which also turns the stages' frame names into texture ids. A direct read needs the
 * stream moved past the first 8 bytes; the registry takes it from the start.
 */
#include <gtest/gtest.h>

#include "content/scene_writers.h"
#include "scene/material.h"
#include "tests/scene/scene_test_support.h"

namespace {

// Values change from stage to stage, so data landing in the wrong stage shows up.
content::MaterialRecipe distinct_material() {
    content::MaterialRecipe recipe;
    for (u8& byte : recipe.header) byte = 0xEE;  // skipped whatever it holds
    recipe.render_flags = 0x15;
    recipe.blend_mode = 3;
    recipe.ambient = 0x44332211;  // file bytes 11 22 33 44: red 0x11
    recipe.diffuse = 0x88776655;
    recipe.specular = 0xCCBBAA99;
    recipe.specular_power = 24.5f;
    recipe.depth_prepass = 1;
    for (u32 s = 0; s < 4; ++s) {
        content::MaterialStageRecipe& stage = recipe.stages[s];
        stage.colour = 0x80FF8040 + s;  // ARGB: blue 0x40 in the low byte
        stage.anim_speed = 0.5f + s;
        stage.uv_transform[0] = 2.0f + s;
        stage.uv_transform[1] = 3.0f + s;
        stage.uv_transform[2] = 0.25f * s;
        stage.uv_transform[3] = -0.5f * s;
        stage.frame_rate = 10.0f + s;
        // Clamp runs 0, 1, 0, 1 and the filter 0, 0, 1, 1, so no two stages share the same pair.
        stage.clamp = s & 1;
        stage.linear_filter = s < 2 ? 0 : 1;
    }
    return recipe;
}

TEST(Material, MapsTheFileOrderToTheBlockWords) {
    std::vector<u8> bytes = content::write_material_file(distinct_material());
    ASSERT_EQ(bytes.size(), 8388u);
    BytesStream stream(bytes);
    stream.seek(8, 0);
    Material material;
    ASSERT_TRUE(material.read(stream));
    EXPECT_EQ(stream.tell(), 8388u);
    EXPECT_EQ(material.render_flags, 0x15u);

    // Going by word index instead of field name pins the block's layout: moving a field fails here
    // even if reading by name still works. The checks below cover words 0 to 39 without a gap.
    const u32* words = reinterpret_cast<const u32*>(&material.block);
    auto float_word = [&](int k) {
        f32 value;
        std::memcpy(&value, &words[k], 4);
        return value;
    };
    EXPECT_EQ(words[0], 3u);  // blend mode
    EXPECT_EQ(words[1], 1u);  // depth prepass
    // Each stage's UV transform takes four words in a row from 11 on. Stage 2 has words 19 to 22,
    // holding 4, 5, 0.5 and -1, and stage 3 ends at word 26.
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(words[2 + s], 0x80FF8040 + s);
        EXPECT_EQ(float_word(11 + 4 * s), 2.0f + s);
        EXPECT_EQ(float_word(12 + 4 * s), 3.0f + s);
        EXPECT_EQ(float_word(13 + 4 * s), 0.25f * s);
        EXPECT_EQ(float_word(14 + 4 * s), -0.5f * s);
        EXPECT_EQ(float_word(31 + s), 0.5f + s);  // anim speed
        EXPECT_EQ(material.frame_rate[s], 10.0f + s);
        EXPECT_EQ(material.clamp[s], s & 1);
        EXPECT_EQ(material.linear_filter[s], s < 2 ? 0u : 1u);
    }
    // Lighting colours keep the file's byte order: red in the lowest byte.
    EXPECT_EQ(words[6], 0x44332211u);
    EXPECT_EQ(words[7], 0x88776655u);
    EXPECT_EQ(words[8], 0xCCBBAA99u);
    EXPECT_EQ(float_word(9), 24.5f);
    // The file carries none of these: the defaults stay.
    EXPECT_EQ(float_word(10), -0.75f);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(float_word(27 + s), 0.0f);
        EXPECT_EQ(words[35 + s], 1u);
    }
    EXPECT_EQ(words[39], 0u);
}

TEST(Material, ReadingClearsNoShadowAndLeavesTheTextures) {
    std::vector<u8> bytes = content::write_material_file(content::MaterialRecipe{});
    BytesStream stream(bytes);
    stream.seek(8, 0);
    Material material;
    material.block.no_shadow = 1;
    // Texture ids come from the registry's name lookup, so a plain read must keep what is there.
    material.textures[0][0] = 77;
    ASSERT_TRUE(material.read(stream));
    EXPECT_EQ(material.block.no_shadow, 0u);
    EXPECT_EQ(material.textures[0][0], 77u);
}

TEST(MaterialRegistry, ResolvesOnlyTheFramesBelowTheCount) {
    TestRegistries registries;
    registries.add_texture_name("rocha", 5);
    registries.add_texture_name("rocha_c", 7);
    registries.add_texture_name("nunca", 9);
    content::MaterialRecipe recipe;
    recipe.stages[0] = content::textured_stage({"Rocha", "falta", "ROCHA_C", "nunca"});
    // Set after the stage is assigned, since the assignment replaces the whole stage. The fourth
    // name is registered as 9, so the 0 expected for it proves that the count stopped the lookup.
    recipe.stages[0].frame_count = 3;  // the fourth name is read but not looked up
    recipe.stages[2] = content::textured_stage({"nunca"});
    recipe.stages[2].frame_count = 0;
    std::vector<u8> bytes = content::write_material_file(recipe);
    BytesStream stream(bytes);
    Material* material = registries.materials.parse(stream, "casco");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->textures[0][0], 5u);
    // An unknown name leaves 0 in its own place and does not shift the later frames: the third
    // still gets 7, found despite its different case.
    EXPECT_EQ(material->textures[0][1], 0u);  // not registered
    EXPECT_EQ(material->textures[0][2], 7u);
    EXPECT_EQ(material->textures[0][3], 0u);
    EXPECT_EQ(material->textures[2][0], 0u);
    EXPECT_TRUE(material->name.equals("CASCO"));
}

}  // namespace
