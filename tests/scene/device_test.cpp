// The scene files on a real device: textures registered from the image writers' files, meshes in
// device buffers, and the lost and reset passes of the registry's templates and their copies.
#include <gtest/gtest.h>

#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "content/scene_writers.h"
#include "platform/main_window.h"
#include "render/device.h"
#include "render/texture_slots.h"
#include "tests/scene/scene_test_support.h"
#include "tests/render/device_window.h"

namespace {

// Each test runs on its own device, made in SetUp and shut down in TearDown, over the window that
// device_test_window() supplies. A failed ASSERT in SetUp makes gtest skip the test body, but
// TearDown still runs.
class SceneDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(device_test_window()->hwnd, nullptr);
        ASSERT_TRUE(create_device(device_test_window(), 64, 64, true));
    }
    void TearDown() override { shutdown_device(); }
};

// The texel as an ARGB word (24-bit textures read as opaque).
u32 texel(TextureId id, u32 x, u32 y) {
    IDirect3DTexture9* texture = texture_slots[id];
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT rect;
    // Failure returns 0, which can't pass for a colour expected here, since those all have alpha
    // FF.
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
        FAILED(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY)))
        return 0;
    u32 size = desc.Format == D3DFMT_R8G8B8 ? 3 : 4;
    // A 24-bit texel fills only the low three bytes (blue, green, red) of the little-endian word,
    // so the FF set here stays as its alpha.
    u32 value = size == 3 ? 0xFF000000u : 0;
    // Rows are Pitch bytes apart, which may be more than width times size: texel (5, 1) at 4 bytes
    // starts at Pitch + 20.
    std::memcpy(&value, static_cast<const u8*>(rect.pBits) + y * rect.Pitch + size * x, size);
    texture->UnlockRect(0);
    return value;
}

TEST_F(SceneDeviceTest, MaterialsResolveTexturesLoadedFromTheImageWriters) {
    TestRegistries registries;
    content::Image image = content::checker_image(8, 8, 0xFF2040C0, 0xFFE0C020, 4);
    std::vector<u8> tga = content::write_tga(image);
    std::vector<u8> bmp = content::write_bmp(image);
    TextureEntry* rock = registries.textures.add_texture(tga.data(), static_cast<u32>(tga.size()), "rocha");
    TextureEntry* sand = registries.textures.add_texture(bmp.data(), static_cast<u32>(bmp.size()), "areia");
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(sand, nullptr);
    // With 4-texel cells, (1, 1) lies in cell (0, 0) and (5, 6) in cell (1, 1), both the first
    // colour; (5, 1) lies in cell (1, 0), the second. An image loaded upside down would swap the
    // colours.
    EXPECT_EQ(texel(rock->id, 1, 1), 0xFF2040C0u);
    EXPECT_EQ(texel(rock->id, 5, 1), 0xFFE0C020u);
    EXPECT_EQ(texel(sand->id, 5, 6), 0xFF2040C0u);

    content::MaterialRecipe recipe;
    // The upper-case name must still find "rocha", and "cascalho", which was not registered, must
    // resolve to id 0.
    recipe.stages[0] = content::textured_stage({"ROCHA", "areia", "cascalho"});
    ASSERT_TRUE(registries.parse({"chao.MQZ", content::write_material_file(recipe), ""}));
    Material* material = registries.materials.find("chao");
    EXPECT_EQ(material->textures[0][0], rock->id);
    EXPECT_EQ(material->textures[0][1], sand->id);
    EXPECT_EQ(material->textures[0][2], 0u);
    registries.textures.clear();
}

TEST_F(SceneDeviceTest, TemplatesAndTheirCopiesComeBackAfterAReset) {
    TestRegistries registries;
    for (const content::SampleFile& file : content::valid_scene_samples())
        ASSERT_TRUE(registries.parse(file)) << file.file_name << ": " << scene_read_failure();
    SceneObject* tmpl = registries.objects.find("objeto_0");
    ASSERT_NE(tmpl, nullptr);
    ASSERT_NE(tmpl->mesh_a.vertex_buffer, nullptr);
    ASSERT_NE(tmpl->mesh_b.index_buffer, nullptr);
    SceneObject copy;
    ASSERT_TRUE(copy.copy_from_template(*tmpl));

    // The passes are called directly, with no reset of the device itself. The template goes before
    // the copy, which must end up holding the template's new buffers.
    registries.objects.on_device_lost();
    registries.particles.on_device_lost();
    copy.on_device_lost();
    // The null here shows that the non-null buffer checked below was made again.
    EXPECT_EQ(tmpl->mesh_a.vertex_buffer, nullptr);
    registries.objects.on_device_reset();
    registries.particles.on_device_reset();
    copy.on_device_reset();
    ASSERT_NE(tmpl->mesh_a.vertex_buffer, nullptr);
    EXPECT_EQ(copy.mesh_a.vertex_buffer, tmpl->mesh_a.vertex_buffer);
    EXPECT_EQ(copy.mesh_b.index_buffer, tmpl->mesh_b.index_buffer);
    // The part's particle copy makes its buffers again, with its kind kept.
    ASSERT_NE(copy.parts[1].particle_system, nullptr);
    EXPECT_EQ(copy.parts[1].particle_system->kind, 1u);
    EXPECT_NE(copy.parts[1].particle_system->vertex_buffer, nullptr);
    // The copy belongs to no registry, so its parts are freed here while the device still exists.
    copy.free_parts();
}

}  // namespace
