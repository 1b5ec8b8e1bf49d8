// Render targets and the planar reflection: creation and its failures, what begin and end
// replace and put back, the mirrored view with its reversed winding, and the rippled overlay.
#include <cmath>
#include <cstring>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/reflection.h"
#include "render/state_cache.h"
#include "render/water_surface.h"
#include "tests/render/frame_capture.h"
#include "tests/render/render_fixture.h"

// Both globals stand outside the unnamed namespace, so they have external linkage and other code
// can refer to them by name. The tests read reflection_target directly after create_reflection has
// filled it.
WaterSurface water_surface;
RenderTarget reflection_target;

namespace {

// Green rises by 8 a row, from 0x30 at the top to 0x68 in row 7, while red stays 0 and blue 0xC0.
// The mirrored-pass test relies on this: it knows sky by its blue and the triangle by its red.
u32 sky_pixel(u32, u32 y) { return 0xFF000000u | (0x30 + y * 8) << 8 | 0xC0; }
// Changes from texel to texel in red and green, each wrapped to a byte; texel (1, 1) gives 37 + 11
// = 0x30 and 5 + 29 = 0x22, so 0xFF302200.
u32 ripple_pixel(u32 x, u32 y) { return 0xFF000000u | ((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + y * 29) & 0xFF) << 8; }

// A failed load is reported with the loader's error text but does not stop the test, which goes on
// with the id as it stands.
TextureId load(const std::vector<u8>& file) {
    ImageInfo info{};
    TextureId id = 0;
    EXPECT_TRUE(load_texture_from_memory(file.data(), static_cast<u32>(file.size()), false, false, 0, &info, &id))
        << info.error_text;
    return id;
}

// Must match D3DFVF_XYZ | D3DFVF_DIFFUSE byte for byte: 12 bytes of position, then 4 of colour, a
// stride of 16.
struct Vertex {
    f32 x, y, z;
    u32 colour;
};

class ReflectionTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(create());
        // At distance 1 the view reaches 0.191 up and down, and 0.191 * 2.5464 / 1.91 = 0.25464 to
        // each side.
        D3DXMatrixPerspectiveFovLH(&projection, 2.0f * std::atan(0.191f), 2.5464f / 1.91f, 0.1f, 100.0f);
        set_projection_matrix(&projection);
    }
    // The reflection goes first, while the device still exists. This also runs after tests that
    // never created one, so release_reflection has to accept that.
    void TearDown() override {
        release_reflection();
        RenderTest::TearDown();
    }
    D3DXMATRIX projection;
};

TEST_F(ReflectionTest, RenderTargetRecord) {
    // With a null record create reports false, and the other calls have to return without touching
    // anything.
    EXPECT_FALSE(RenderTarget::create(nullptr, 16, 16, false));
    RenderTarget::release(nullptr);
    RenderTarget::begin(nullptr);
    RenderTarget::end(nullptr);
    RenderTarget::bind(nullptr, 0, true, true);

    RenderTarget rt;
    RenderTarget::clear(&rt);
    ASSERT_TRUE(RenderTarget::create(&rt, 32, 16, true));
    EXPECT_NE(rt.colour, nullptr);
    EXPECT_NE(rt.depth, nullptr);

    IDirect3DSurface9* screen = nullptr;
    // Adds a reference, kept to the end of the test so that the pointer stays valid for the
    // comparisons.
    d3d_device->GetRenderTarget(0, &screen);
    IDirect3DSurface9* screen_depth = nullptr;
    d3d_device->GetDepthStencilSurface(&screen_depth);
    // Deliberately not the full 64 x 64 screen: SetRenderTarget resets the viewport to the whole
    // target, so putting back only the surface would leave 0, 0, 64, 64 and fail the comparison
    // after end.
    const D3DVIEWPORT9 before = {2, 3, 30, 20, 0.0f, 1.0f};
    d3d_device->SetViewport(&before);

    RenderTarget::begin(&rt);
    D3DVIEWPORT9 v;
    d3d_device->GetViewport(&v);
    EXPECT_EQ(v.Width, 32u);
    EXPECT_EQ(v.Height, 16u);
    EXPECT_EQ(v.X, 0u);
    IDirect3DSurface9* bound = nullptr;
    d3d_device->GetRenderTarget(0, &bound);
    EXPECT_NE(bound, screen);
    if (bound) bound->Release();
    d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 1.0f, 0);
    RenderTarget::end(&rt);

    d3d_device->GetViewport(&v);
    EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
    d3d_device->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, screen);
    if (bound) bound->Release();
    IDirect3DSurface9* depth = nullptr;
    d3d_device->GetDepthStencilSurface(&depth);
    EXPECT_EQ(depth, screen_depth);
    if (depth) depth->Release();
    EXPECT_EQ(rt.saved_target, nullptr);
    EXPECT_EQ(rt.saved_depth, nullptr);

    IDirect3DSurface9* level = nullptr;
    rt.colour->GetSurfaceLevel(0, &level);
    // The last pixel of the 32 x 16 target: the clear between begin and end landed in the texture
    // and reached its far corner.
    EXPECT_EQ(capture_surface(level).rgb(31, 15), 0x123456u);
    level->Release();

    // Any id other than TEXTURE_NONE would do; it shows that bind overwrites the entry, as the
    // stage now holds a texture without an id.
    stage_texture_ids[1] = 5;
    RenderTarget::bind(&rt, 1, true, false);
    EXPECT_EQ(stage_texture_ids[1], TEXTURE_NONE);
    EXPECT_EQ(cached_mag_filter[1], u32(D3DTEXF_POINT));
    EXPECT_EQ(cached_address_u[1], u32(D3DTADDRESS_CLAMP));

    RenderTarget::release(&rt);
    EXPECT_EQ(rt.colour, nullptr);
    EXPECT_EQ(rt.depth, nullptr);
    EXPECT_EQ(rt.width, 0u);
    if (screen) screen->Release();
    if (screen_depth) screen_depth->Release();
}

// Without create_reflection, begin, draw and end must leave the view, the ripple angle and the
// cull mode alone, even though draw is given a time step of 0.5.
TEST_F(ReflectionTest, NothingHappensWithoutTheReflection) {
    const f32 angle = ripple_angle;
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 0, -1, 5);
    set_view_matrix(&view);
    begin_reflection();
    EXPECT_EQ(std::memcmp(&view_matrix, &view, sizeof view), 0);
    draw_reflection(0.5f);
    end_reflection();
    EXPECT_EQ(ripple_angle, angle);
    EXPECT_EQ(cached_cull_mode, u32(D3DCULL_CCW));
}

TEST_F(ReflectionTest, MirroredPassAndRippledOverlay) {
    const TextureId sky = load(make_tga(8, 8, sky_pixel));
    const TextureId ripple = load(make_tga(8, 8, ripple_pixel));
    ASSERT_TRUE(create_reflection(sky, ripple));
    EXPECT_EQ(reflection_target.width, 256u);
    EXPECT_EQ(reflection_target.depth, nullptr);

    // The camera above the sea, looking ahead and down.
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0.0f, 3.0f, -6.0f), at(0.0f, 0.0f, 4.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    set_view_matrix(&view);

    IDirect3DSurface9* screen = nullptr;
    d3d_device->GetRenderTarget(0, &screen);
    begin_reflection();
    // The view is mirrored about y = 0: a point seen through it is the point mirrored, seen
    // through the saved view.
    const D3DXVECTOR3 p(1.5f, 2.0f, 3.0f), mirrored(1.5f, -2.0f, 3.0f);
    D3DXVECTOR3 a, b;
    D3DXVec3TransformCoord(&a, &p, &view_matrix);
    D3DXVec3TransformCoord(&b, &mirrored, &view);
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
    EXPECT_EQ(cached_cull_mode, u32(D3DCULL_CW));
    D3DVIEWPORT9 v;
    d3d_device->GetViewport(&v);
    EXPECT_EQ(v.Width, 256u);

    // A red triangle standing above the sea, wound as the game winds what faces the camera:
    // through the mirror its winding turns, and the reversed cull keeps it.
    const Vertex triangle[3] = {{-1.5f, 0.5f, 4.0f, 0xFFFF0000}, {0.0f, 2.5f, 4.0f, 0xFFFF0000},
                                {1.5f, 0.5f, 4.0f, 0xFFFF0000}};
    // The cached setters keep the cache in step with the device. Unlit and coloured by the diffuse
    // value alone, the triangle comes out as exactly 0xFF0000, which the count below tests for.
    set_world_matrix(&identity_matrix);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_colour_op, 0, D3DTSS_COLOROP);
    set_texture_stage_state_cached(D3DTA_DIFFUSE, cached_colour_arg1, 0, D3DTSS_COLORARG1);
    set_fvf_cached(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
    end_reflection();

    EXPECT_EQ(cached_cull_mode, u32(D3DCULL_CCW));
    // A bitwise comparison: the saved matrix itself must return, since mirroring back by
    // arithmetic could leave rounding errors.
    EXPECT_EQ(std::memcmp(&view_matrix, &view, sizeof view), 0);
    IDirect3DSurface9* bound = nullptr;
    d3d_device->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, screen);
    if (bound) bound->Release();
    if (screen) screen->Release();

    IDirect3DSurface9* level = nullptr;
    reflection_target.colour->GetSurfaceLevel(0, &level);
    const FrameCapture mirror = capture_surface(level, "reflection_target");
    level->Release();
    // The mirrored triangle points down, below the horizon; the sky fills the rest.
    u32 red = 0, sky_texels = 0;
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; ++x) {
            const u32 c = mirror.rgb(x, y);
            if (c == 0xFF0000) {
                ++red;
                // Rows count downwards. The mirrored triangle spans y = -0.5 to -2.5 at z = 4,
                // where the camera aims at y = 0, so all of it falls below the middle row.
                EXPECT_GT(y, 128u);
            } else if ((c & 0xFF) >= 0xB0) {
                ++sky_texels;
            }
        }
    EXPECT_GT(red, 200u);
    // More than half of the 65536 texels.
    EXPECT_GT(sky_texels, 256u * 128u);

    // The overlay: the reflection rippled over the screen where the scene left the depth clear.
    FrameTarget target;
    d3d_device->BeginScene();
    draw_reflection(0.1f);
    d3d_device->EndScene();
    EXPECT_FLOAT_EQ(ripple_angle, 0.1f);
    EXPECT_EQ(cached_texture_transform_flags[0], u32(D3DTTFF_COUNT2));
    const FrameCapture frame = target.capture("reflection_overlay");
    EXPECT_NE(frame.rgb(32, 10), 0u);
    EXPECT_NE(frame.rgb(32, 60), 0u);
    // Ripple and filtering blend the triangle's edges, so this accepts any red above 0xC0 instead
    // of the exact colour. The sky has no red and cannot be counted by mistake.
    u32 reddish = 0;
    for (u32 y = 32; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x)
            if (((frame.rgb(x, y) >> 16) & 0xFF) > 0xC0) ++reddish;
    EXPECT_GT(reddish, 10u) << "the mirrored triangle shows in the lower half";
}

}  // namespace
