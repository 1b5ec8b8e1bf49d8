#include <cmath>

#include "render/blend_modes.h"
#include "render/drawing_2d.h"
#include "render/loading_screen.h"
#include "render/state_cache.h"
#include "tests/render/frame_capture.h"
#include "tests/render/render_fixture.h"

namespace {

// Under the loading camera a point at height 0 lands on the 64 x 64 target at these pixels.
constexpr f32 VIEW_HALF_X = 6.0f * 0.3249197f * 1.3333f;
constexpr f32 VIEW_HALF_Z = 6.0f * 0.3249197f;
// Height h brings a point nearer the camera at y = 6.
u32 px(f32 x, f32 h = 0) { return u32((x / (VIEW_HALF_X * (6.0f - h) / 6.0f) + 1.0f) * 32.0f); }
u32 py(f32 z, f32 h = 0) { return u32((1.0f - z / (VIEW_HALF_Z * (6.0f - h) / 6.0f)) * 32.0f); }

u32 quadrants(u32 x, u32 y) {
    const bool right = x >= 2, bottom = y >= 2;
    return bottom ? (right ? 0xFFFFFF : 0x0000FF) : (right ? 0x00FF00 : 0xFF0000);
}
u32 image_columns(u32 x, u32) { return x < 19 ? 0x0000FF : 0xFF0000; }  // the bar's strip is red
// A 640 x 480 picture in the top-left of a 1024 x 512 texture, at a 16th of the size.
u32 menu_picture(u32 x, u32 y) {
    if (x >= 40 || y >= 30) return 0xFF00FF;
    return quadrants(x / 20 * 2, y / 15 * 2);
}

class Drawing2DTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(create());
        create_default_texture();  // slot 0, so that a loaded picture's id is never "none"
        set_cull_mode(D3DCULL_NONE);
    }
    TextureId load(const std::vector<u8>& bmp) {
        TextureId id = TEXTURE_NONE;
        ImageInfo info;
        EXPECT_TRUE(load_texture_from_memory(bmp.data(), u32(bmp.size()), false, false, 0, &info, &id));
        return id;
    }
};

TEST_F(Drawing2DTest, RectanglesAndDiscsLandOnTheirPixels) {
    const TextureId texture = load(make_bmp(4, 4, quadrants));
    FrameTarget target;
    d3d_device->BeginScene();
    set_loading_camera_and_states(0);
    set_blend_mode(BLEND_OFF);
    draw_colour_rect(-1, -1, 0, 0, 0xFF00FF00);
    draw_colour_rect_z(-2, 0.5f, -1.5f, 1.5f, 1.0f, 0xFF0000FF);  // nearer the camera: larger
    // x1 > x2: u runs from 0 at x2 to 1 at x1, v from 1 at z1 to 0 at z2; blue halved.
    draw_textured_rect(2, -1, 0, 1, texture, 0xFFFFFF80);
    draw_disc(-1.5f, 0, -1.2f, 0.4f, 0x80FF0000);
    draw_disc(-2.2f, 0, 0, 0, 0xFFFFFFFF);
    const Vertex2D six[6] = {
        {-2.4f, 0, 1.9f, 0, 1, 0, 0, 0}, {-2.0f, 0, 1.9f, 0, 1, 0, 1, 0}, {-2.4f, 0, 1.5f, 0, 1, 0, 0, 1},
        {-2.4f, 0, 1.5f, 0, 1, 0, 0, 1}, {-2.0f, 0, 1.9f, 0, 1, 0, 1, 0}, {-2.0f, 0, 1.5f, 0, 1, 0, 1, 1},
    };
    set_z_write_enable(false);
    draw_quad_vertices(six, 0, texture, 0xFF00FFFF);  // red and blue quadrants cancel to cyan's parts
    d3d_device->EndScene();
    EXPECT_EQ(cached_z_write_enable, 0u);  // a caller quad leaves Z writes as they were
    const FrameCapture f = target.capture("drawing_2d");

    struct Probe {
        f32 x, z;
        u32 rgb;
        const char* what;
        f32 h = 0;
    };
    const Probe probes[] = {
        {-0.5f, -0.5f, 0x00FF00, "colour rect"},
        {-1.1f, -0.5f, 0x000000, "left of the colour rect"},
        {-0.5f, 0.2f, 0x000000, "above the colour rect"},
        {-1.75f, 1.0f, 0x0000FF, "raised rect", 1.0f},
        {-1.75f, 0.45f, 0x000000, "below the raised rect", 1.0f},
        {-1.45f, 1.0f, 0x000000, "right of the raised rect", 1.0f},
        {0.5f, 0.5f, 0xFF0000, "texture u 0.25 v 0.25"},
        {1.5f, 0.5f, 0x00FF00, "texture u 0.75 v 0.25"},
        {0.5f, -0.5f, 0x000080, "texture u 0.25 v 0.75, modulated"},
        {1.5f, -0.5f, 0xFFFF80, "texture u 0.75 v 0.75, modulated"},
        {-1.5f, -1.2f, 0x800000, "disc centre, half opacity"},
        {-1.5f, -0.95f, 0x800000, "disc near its rim"},
        {-1.15f, -1.2f, 0x800000, "disc near its side"},
        {-1.5f, -0.7f, 0x000000, "outside the disc"},
        {-2.2f, 0.0f, 0x000000, "disc of radius 0"},
        {-2.3f, 1.8f, 0x000000, "caller quad, red x cyan"},
        {-2.1f, 1.8f, 0x00FF00, "caller quad, green x cyan"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near_rgb(f.rgb(px(p.x, p.h), py(p.z, p.h)), p.rgb, 6))
            << p.what << ": " << std::hex << f.rgb(px(p.x, p.h), py(p.z, p.h));
    EXPECT_EQ(cached_z_write_enable, 0u);
    draw_colour_rect(0, 0, 1, 1, 0);
    EXPECT_NE(cached_z_write_enable, 0u);  // rectangles put Z writes back on
}

TEST_F(Drawing2DTest, LoadingFrameDrawsThePictureAndTheBar) {
    const TextureId image = load(make_bmp(32, 32, image_columns));
    struct Case {
        u32 total, steps;
        u32 red_from, red_to;  // pixel columns of the bar in row 55
    };
    // 5 of 10 ends the bar at x = 0.015; steps beyond the total and a total of 0 give a full bar.
    const Case cases[] = {{10, 5, 22, 31}, {10, 25, 22, 41}, {0, 0, 22, 41}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " of " << c.total);
        FrameTarget target;
        start_loading_screen(image, c.total);
        advance_loading_screen(c.steps);
        const FrameCapture f = target.capture(c.steps == 5 ? "loading_half" : nullptr);
        EXPECT_EQ(f.rgb(10, 30), 0x0000FFu);  // the picture
        EXPECT_EQ(f.rgb(50, 10), 0x0000FFu);
        for (u32 row : {54u, 56u}) {
            EXPECT_EQ(f.rgb(c.red_from - 1, row), 0x0000FFu);
            EXPECT_EQ(f.rgb(c.red_from, row), 0xFF0000u);
            EXPECT_EQ(f.rgb(c.red_to, row), 0xFF0000u);
            EXPECT_EQ(f.rgb(c.red_to + 2, row), 0x0000FFu);
        }
        EXPECT_EQ(f.rgb(30, 52), 0x0000FFu);  // above the bar
        EXPECT_EQ(f.rgb(30, 58), 0x0000FFu);  // below it
    }
    EXPECT_NEAR(loading_bar_end_x(0.5f), 0.015f, 1e-5f);

    FrameTarget target;
    start_loading_screen(0, 10);  // no picture: nothing is drawn
    advance_loading_screen(5);
    EXPECT_EQ(target.capture().rgb(30, 55), 0u);
    EXPECT_EQ(loading_screen.steps_done, 0.0f);
}

TEST_F(Drawing2DTest, FullScreenPictureFillsTheViewAndKeepsTheLoadingCamera) {
    const TextureId picture = load(make_bmp(64, 32, menu_picture));
    FrameTarget target;
    d3d_device->BeginScene();
    set_blend_mode(BLEND_OFF);
    draw_fullscreen_image(picture);
    d3d_device->EndScene();
    const FrameCapture f = target.capture("fullscreen_picture");
    // Corners and quadrant centres; the edge pixels may take a little of the texture's margin.
    const u32 points[][3] = {{0, 0, 0xFF0000},   {63, 0, 0x00FF00}, {0, 63, 0x0000FF},  {63, 63, 0xFFFFFF},
                             {16, 16, 0xFF0000}, {48, 16, 0x00FF00}, {16, 48, 0x0000FF}, {48, 48, 0xFFFFFF}};
    for (const auto& p : points)
        EXPECT_TRUE(near_rgb(f.rgb(p[0], p[1]), p[2], 64))
            << p[0] << "," << p[1] << ": " << std::hex << f.rgb(p[0], p[1]);

    const D3DXVECTOR3 eye(0, 6, 0), at(0, 5, 0), up(0, 0, 1);
    D3DXMATRIX loading_view;
    D3DXMatrixLookAtLH(&loading_view, &eye, &at, &up);
    EXPECT_EQ(std::memcmp(&loading_view, &view_matrix, sizeof loading_view), 0);
}

}  // namespace
