// Objects made by the content writers, drawn on llvmpipe at each quality and looked at pixel by
// pixel: a flat, a lit textured, a bump-mapped and a reflective part; and planar shadows where the
// projection from the light puts them. Every frame is saved under KORVAN_TEST_OUTPUT.
#include <cmath>
#include <string>

#include "content/wav_writer.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/object_passes.h"
#include "render/part_renderer.h"
#include "render/planar_shadows.h"
#include "render/state_cache.h"
#include "tests/scene/drawn_parts/part_scene.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr u32 WIDTH = 160, HEIGHT = 120;

struct Pixel {
    int r, g, b;
};

class PartPicturesTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        set_quality_level(4);
        ASSERT_TRUE(create_device(&test_window, WIDTH, HEIGHT, true));
        reset_lights();
    }
    void TearDown() override {
        scene.reset();
        if (target) {
            back_buffer->Release();
            target_surface->Release();
            target->Release();
        }
        set_shadows_enabled(false);
        RenderTest::TearDown();
    }

    void camera(D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up) {
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 3, static_cast<f32>(WIDTH) / HEIGHT, 0.5f, 100.0f);
        set_view_matrix(&view);
        set_projection_matrix(&projection);
        set_eye_vector(eye.x, eye.y, eye.z, 1.0f);
    }

    // Frames are drawn into a render-target texture of the back buffer's size, which reads back.
    void begin() {
        if (!target) {
            ASSERT_EQ(d3d_device->CreateTexture(WIDTH, HEIGHT, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                D3DPOOL_DEFAULT, &target, nullptr),
                      D3D_OK);
            target->GetSurfaceLevel(0, &target_surface);
            d3d_device->GetRenderTarget(0, &back_buffer);
        }
        d3d_device->SetRenderTarget(0, target_surface);
        d3d_device->BeginScene();
        d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    }

    // Ends the frame, reads the back buffer and saves it as a BMP file.
    void finish(const std::string& name) {
        d3d_device->EndScene();
        IDirect3DSurface9* copy = nullptr;
        d3d_device->CreateOffscreenPlainSurface(WIDTH, HEIGHT, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        ASSERT_EQ(d3d_device->GetRenderTargetData(target_surface, copy), D3D_OK);
        d3d_device->SetRenderTarget(0, back_buffer);
        D3DLOCKED_RECT r;
        copy->LockRect(&r, nullptr, D3DLOCK_READONLY);
        frame = content::Image{WIDTH, HEIGHT, std::vector<u32>(WIDTH * HEIGHT)};
        for (u32 y = 0; y < HEIGHT; ++y)
            std::memcpy(&frame.pixels[y * WIDTH], static_cast<const u8*>(r.pBits) + y * r.Pitch, WIDTH * 4);
        copy->UnlockRect();
        copy->Release();
        const std::string path = std::string(KORVAN_TEST_OUTPUT) + "/" + name + ".bmp";
        EXPECT_TRUE(save_bytes(path.c_str(), content::write_bmp(frame)));
    }

    // The pixel where a world point lands.
    Pixel at_world(f32 x, f32 y, f32 z) {
        D3DXMATRIX vp;
        D3DXMatrixMultiply(&vp, &view, &projection);
        D3DXVECTOR3 p(x, y, z), s;
        D3DXVec3TransformCoord(&s, &p, &vp);
        const int px = static_cast<int>((s.x + 1) * 0.5f * WIDTH);
        const int py = static_cast<int>((1 - s.y) * 0.5f * HEIGHT);
        return at(px, py);
    }
    Pixel at(int x, int y) {
        const u32 argb = frame.pixels[y * WIDTH + x];
        return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF)};
    }

    std::unique_ptr<PartScene> scene = std::make_unique<PartScene>();
    D3DXMATRIX view, projection;
    content::Image frame;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* target_surface = nullptr;
    IDirect3DSurface9* back_buffer = nullptr;
};

content::MaterialRecipe material_of(u32 flags) {
    content::MaterialRecipe m;
    m.render_flags = flags;
    m.stages[1].colour = 0xFFFFFFFF;
    return m;
}

TEST_F(PartPicturesTest, MaterialsAtEachQuality) {
    scene->texture("vermelho", 0xFFE02020);
    scene->texture("plano", 0xFF8080FF);  // the normal (0, 0, 1) everywhere
    scene->texture("laranja", 0xFFFF9020);
    scene->texture("ceu", 0xFF2040FF);

    content::MaterialRecipe flat = material_of(1 << 3);
    flat.stages[1].colour = 0xFF00C000;
    content::MaterialRecipe textured = material_of((3 << 3) | RENDER_LIT);
    textured.stages[1] = content::textured_stage({"vermelho"});
    textured.stages[1].colour = 0xFFFFFFFF;
    content::MaterialRecipe bump = material_of((3 << 3) | RENDER_LIT | RENDER_BUMP);
    bump.stages[0] = content::textured_stage({"plano"});
    bump.stages[1] = content::textured_stage({"laranja"});
    bump.stages[1].colour = 0xFFFFFFFF;
    content::MaterialRecipe mirror = material_of(4 << 3);
    mirror.stages[2] = content::textured_stage({"ceu"});
    ASSERT_NE(scene->material("tinta", flat), nullptr);
    ASSERT_NE(scene->material("textura", textured), nullptr);
    ASSERT_NE(scene->material("relevo", bump), nullptr);
    ASSERT_NE(scene->material("espelho", mirror), nullptr);

    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_box_mesh(1, 0.4f);
    const char* materials[4] = {"tinta", "textura", "relevo", "espelho"};
    for (int i = 0; i < 4; ++i) {
        content::PartRecipe part = content::whole_mesh_part("parte" + std::to_string(i), recipe.mesh_a);
        part.material = materials[i];
        part.position[0] = -1.5f + i;
        part.rotation[1] = 0.35f;  // a second face shows beside the front one
        recipe.parts.push_back(part);
    }
    SceneObject* object = scene->object("vitrine", recipe);
    ASSERT_NE(object, nullptr);

    set_light_params(0, 0.3f, -0.3f, 1.0f, 1, 1, 1, 1);
    set_light_params(1, 0, 1.5f, -2.5f, 0.4f, 0.4f, 0.4f, 1);
    camera({0, 0.6f, -4.5f}, {0, 0, 0}, {0, 1, 0});
    Pixel textured_at_q1{}, flat_at_q1{}, mirror_at_q1{};
    for (u32 q = 1; q <= 4; ++q) {
        SCOPED_TRACE(q);
        set_quality_level(q);
        begin();
        draw_object(object, 0.0f);
        finish("parts_quality" + std::to_string(q));

        const Pixel background = at(2, 2);
        EXPECT_EQ(background.r + background.g + background.b, 0);
        const Pixel f = at_world(-1.5f, 0, -0.4f);
        EXPECT_EQ(f.r, 0);
        EXPECT_EQ(f.g, 0xC0);
        EXPECT_EQ(f.b, 0);
        const Pixel t = at_world(-0.5f, 0, -0.4f);
        EXPECT_GT(t.r, 80);
        EXPECT_GT(t.r, 3 * t.g);
        EXPECT_GT(t.r, 3 * t.b);
        const Pixel b = at_world(0.5f, 0, -0.4f);
        EXPECT_GT(b.r, 80);
        EXPECT_GT(b.r, b.g);
        EXPECT_GT(b.g, b.b + 20);
        const Pixel m = at_world(1.5f, 0, -0.4f);
        EXPECT_GT(m.b, 150);
        EXPECT_GT(m.b, m.r + 60);
        if (q == 1) {
            textured_at_q1 = t, flat_at_q1 = f, mirror_at_q1 = m;
        } else {
            // Materials without the bump bit take the same path at every quality.
            EXPECT_EQ(t.r, textured_at_q1.r);
            EXPECT_EQ(f.g, flat_at_q1.g);
            EXPECT_EQ(m.b, mirror_at_q1.b);
        }
    }
}

// The writers' flat quad faces the way its normal points, up: seen from above it is drawn under
// the default culling, seen from below it is culled.
TEST_F(PartPicturesTest, AWrittenQuadFacesUpAsItsNormalSays) {
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_quad_mesh(0, 1.0f);
    recipe.parts.push_back(content::whole_mesh_part("quadro", recipe.mesh_a));
    SceneObject* quad = scene->object("quadro", recipe);
    ASSERT_NE(quad, nullptr);
    Material white;
    white.block.colour[1] = 0xFFFFFFFF;
    quad->parts[0].material = &white;
    quad->parts[0].block = white.block;
    const struct {
        const char* name;
        f32 eye_y;
        int red;
    } views[] = {{"quad_from_above", 5.0f, 255}, {"quad_from_below", -5.0f, 0}};
    for (const auto& v : views) {
        camera({0, v.eye_y, 0}, {0, 0, 0}, {0, 0, 1});
        begin();
        draw_object_opaque_parts(quad, 0.0f);
        finish(v.name);
        EXPECT_EQ(at_world(0.2f, 0, 0.3f).r, v.red) << v.name;
    }
    quad->parts[0].material = nullptr;
}

TEST_F(PartPicturesTest, ShadowsLandWhereTheLightProjectsThem) {
    content::ObjectRecipe ground_recipe;
    ground_recipe.mesh_a = content::make_quad_mesh(0, 8.0f);
    ground_recipe.parts.push_back(content::whole_mesh_part("chao", ground_recipe.mesh_a));
    SceneObject* ground = scene->object("chao", ground_recipe);
    ASSERT_NE(ground, nullptr);
    Material white;
    white.block.colour[1] = 0xFFFFFFFF;
    white.block.no_shadow = 1;  // the ground writes no depth, so the shadows below it show
    ground->parts[0].material = &white;
    ground->parts[0].block = white.block;

    // Two overlapping boxes: their common shadow is darkened once.
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_box_mesh(0, 0.25f);
    for (int i = 0; i < 2; ++i) {
        content::PartRecipe part = content::whole_mesh_part("caixa" + std::to_string(i), recipe.mesh_a);
        part.position[2] = 0.2f * i;
        recipe.parts.push_back(part);
    }
    SceneObject* boxes = scene->object("caixas", recipe);
    ASSERT_NE(boxes, nullptr);
    boxes->transform.position[1] = 1.0f;
    Material grey;
    grey.block.colour[1] = 0xFF606060;
    for (int i = 0; i < 2; ++i) {
        boxes->parts[i].material = &grey;
        boxes->parts[i].block = grey.block;
    }

    // Light 1 at (-0.75, 5, 0) is lifted to the shadow height 2: it casts from (-3, 2, 0). The box
    // spans y 0.75 .. 1.25, so its shadow covers x from about 1.4 to 5.7 on the ground.
    set_light_params(1, -0.75f, 5.0f, 0.0f, 1, 1, 1, 1);
    set_shadows_enabled(true);
    camera({1.5f, 10, 0}, {1.5f, 0, 0}, {0, 0, 1});
    begin();
    draw_object_opaque_parts(ground, 0.0f);
    draw_object(boxes, 0.0f);
    finish("planar_shadows");
    ground->parts[0].material = nullptr;
    for (int i = 0; i < 2; ++i) boxes->parts[i].material = nullptr;

    // White minus white x 89 / 255, once: the overlap of the two boxes' shadows included.
    const Pixel shadow = at_world(3.0f, 0, 0.1f);
    EXPECT_NEAR(shadow.r, 166, 2);
    EXPECT_EQ(shadow.r, shadow.b);
    const Pixel lit_ground = at_world(-1.5f, 0, 0);
    EXPECT_EQ(lit_ground.r, 255);
    const Pixel beside = at_world(3.0f, 0, 2.0f);
    EXPECT_EQ(beside.r, 255);
    const Pixel box_top = at_world(0, 1.25f, 0.1f);
    EXPECT_EQ(box_top.r, 0x60);
}

}  // namespace
