#include <cmath>

#include "render/blend_modes.h"
#include "render/overlays.h"
#include "render/state_cache.h"
#include "tests/render/device_owners.h"
#include "tests/render/frame_capture.h"
#include "tests/render/render_fixture.h"

namespace {

class OverlayTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        own_overlay_quad();
        ASSERT_TRUE(create());
        // The game camera: at depth 10 the overlay quad's half sizes fill the view.
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, 2.0f * std::atan(0.191f), 2.5464f / 1.91f, 0.1f, 100.0f);
        set_projection_matrix(&projection);
    }
    void TearDown() override {
        flash_state.intensity = 0;
        flash_state.elapsed = 0;
        RenderTest::TearDown();
        own_no_device_resources();
    }
    // One overlay drawn over a target cleared to `background`.
    FrameCapture draw_over(u32 background, void (*draw)(f32), f32 value, const char* picture = nullptr) {
        FrameTarget target;
        d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
        d3d_device->BeginScene();
        draw(value);
        d3d_device->EndScene();
        return target.capture(picture);
    }
};

TEST_F(OverlayTest, DeviceMakesTheQuadAndAResetMakesItAgain) {
    EXPECT_NE(flash_state.vertex_buffer, nullptr);
    EXPECT_NE(flash_state.index_buffer, nullptr);
    start_flash(1, 1, 0xFFFFFF);
    reset_device();
    EXPECT_NE(flash_state.vertex_buffer, nullptr);
    EXPECT_EQ(flash_state.intensity, 0.0f);  // the reset ended the flash
}

TEST_F(OverlayTest, FadeCoversTheViewWithBlackOfItsOpacity) {
    struct Case {
        f32 alpha;
        u32 factor;  // 0x12345678: left as it was, nothing drawn
        u32 pixel;   // over white
    };
    const Case cases[] = {
        {0.005f, 0x12345678, 0xFFFFFF},
        {0.5f, 0x7F000000, 0x808080},
        {1.0f, 0xFF000000, 0x000000},
        {3.0f, 0xFF000000, 0x000000},  // opacity beyond 1 stays black, never reaching the colour bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        set_texture_factor(0x12345678);
        const D3DXMATRIX view = view_matrix;
        const FrameCapture frame = draw_over(0xFFFFFFFF, draw_fade, c.alpha, c.alpha == 0.5f ? "fade_half" : nullptr);
        EXPECT_EQ(cached_texture_factor, c.factor);
        for (u32 p : {0u, 63u})
            EXPECT_TRUE(near_rgb(frame.rgb(p, p), c.pixel, 2)) << std::hex << frame.rgb(p, p);
        EXPECT_TRUE(near_rgb(frame.rgb(32, 20), c.pixel, 2));
        EXPECT_EQ(std::memcmp(&view, &view_matrix, sizeof view), 0);  // the view comes back
    }
    release_overlay_quad();
    set_texture_factor(0x12345678);
    const FrameCapture frame = draw_over(0xFFFFFFFF, draw_fade, 1.0f);
    EXPECT_EQ(frame.rgb(32, 32), 0xFFFFFFu);  // without the quad nothing is drawn
}

TEST_F(OverlayTest, FlashRisesPeaksAndEnds) {
    EXPECT_NEAR(flash_level(0.25f, 1), 0.87f, 1e-4f);
    EXPECT_NEAR(flash_level(1.0f, 1), 0.0f, 1e-4f);
    EXPECT_EQ(flash_level(0.25f, 2), 1.0f);
    // The rise tops out near t = 0.23; the fall's curve bulges to about 0.995 near t = 0.45
    // before it reaches 0 at t = 1.
    f32 peak = 0, peak_t = 0;
    for (f32 t = 0; t <= 0.25f; t += 0.001f)
        if (flash_level(t, 1) > peak) peak = flash_level(t, 1), peak_t = t;
    EXPECT_NEAR(peak, 0.88f, 0.005f);
    EXPECT_NEAR(peak_t, 0.23f, 0.005f);
    EXPECT_NEAR(flash_level(0.446f, 1), 0.995f, 0.001f);

    struct Step {
        f32 dt;
        u32 alpha;  // of the texture factor after the step
        bool running;
    };
    // Intensity 1, duration 1, red over black: ADD blending leaves red = alpha.
    const Step steps[] = {{0.25f, 221, true}, {0.25f, 251, true}, {0.5f, 0, true}, {0.1f, 0, false}};
    start_flash(1, 1, 0xABFF0000);
    EXPECT_EQ(flash_state.colour, 0xFF0000u);
    for (const Step& s : steps) {
        SCOPED_TRACE(flash_state.elapsed + s.dt);
        const FrameCapture frame = draw_over(0, draw_flash, s.dt, s.alpha == 251 ? "flash_peak" : nullptr);
        EXPECT_EQ(cached_texture_factor >> 24, s.alpha);
        EXPECT_EQ(flash_state.intensity > 0, s.running);
        EXPECT_TRUE(near_rgb(frame.rgb(32, 32), s.alpha << 16, 2)) << std::hex << frame.rgb(32, 32);
    }
    EXPECT_EQ(cached_texture_factor, 0u);
    EXPECT_EQ(flash_state.elapsed, 0.0f);

    start_flash(2, 1, 0x00FF00);
    draw_over(0, draw_flash, 0.25f);
    EXPECT_EQ(cached_texture_factor, 0xFF00FF00u);  // clamped to full opacity at the peak
}

TEST_F(OverlayTest, FlashAskedForWhileOneRunsIsIgnored) {
    start_flash(1, 1, 0xFF0000);
    draw_over(0, draw_flash, 0.1f);
    start_flash(0.5f, 5, 0x00FF00);
    EXPECT_EQ(flash_state.intensity, 1.0f);
    EXPECT_EQ(flash_state.duration, 1.0f);
    EXPECT_EQ(flash_state.colour, 0xFF0000u);
    draw_over(0, draw_flash, 2.0f);  // ends it
    start_flash(0.5f, 5, 0x00FF00);
    EXPECT_EQ(flash_state.duration, 5.0f);
    EXPECT_EQ(flash_state.colour, 0x00FF00u);
    create_overlay_quad();  // making the quad again ends the flash
    EXPECT_EQ(flash_state.intensity, 0.0f);
}

TEST_F(OverlayTest, FlashWithoutPositiveDurationEndsAtOnce) {
    for (f32 duration : {0.0f, -1.0f, NAN})
        for (f32 dt : {0.0f, 0.016f}) {
            SCOPED_TRACE(testing::Message() << duration << " " << dt);
            start_flash(1, duration, 0xFFFFFF);
            ASSERT_GT(flash_state.intensity, 0.0f);
            const FrameCapture frame = draw_over(0, draw_flash, dt);
            EXPECT_EQ(flash_state.intensity, 0.0f);
            EXPECT_EQ(cached_texture_factor, 0u);
            EXPECT_EQ(frame.rgb(32, 32), 0u);
        }
}

}  // namespace
