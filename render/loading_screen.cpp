/*
 * Keeps one global record of the load in progress and turns each progress report into a complete
 * frame. start_loading_screen fills the record and has to come first, since an image of 0 makes
 * advance_loading_screen return at once. Each advance adds its steps, turns the total into a
 * fraction, and draws the picture opaque with the bar blended over it.
 */
#include "render/loading_screen.h"

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/state_cache.h"

LoadingScreen loading_screen = {0, 0.0f, 0.0f};

namespace {

// The bar's box in view units, and the strip of the image that holds the bar's picture.
constexpr f32 BAR_LEFT = -0.82339f;
constexpr f32 BAR_LENGTH = 1.67678f;
constexpr f32 BAR_BOTTOM = -1.51575f;
constexpr f32 BAR_TOP = -1.28425f;
constexpr f32 BAR_U = 0.636424f;
constexpr f32 BAR_U_LENGTH = 0.198352f;
constexpr f32 BAR_V_BOTTOM = 0.0626f;
constexpr f32 BAR_V_TOP = 0.0078f;

}  // namespace

// At fraction 0.5 the end lies at 0.5 * 1.67678 - 0.82339 = 0.015. The u coordinate below grows by
// the same fraction, so the bar's picture is uncovered from the left instead of being squeezed.
f32 loading_bar_end_x(f32 fraction) { return fraction * BAR_LENGTH + BAR_LEFT; }
f32 loading_bar_end_u(f32 fraction) { return BAR_U + fraction * BAR_U_LENGTH; }

void start_loading_screen(TextureId image, u32 total_steps) {
    loading_screen.image = image;
    loading_screen.steps_done = 0.0f;
    loading_screen.total_steps = static_cast<f32>(total_steps);
}

void advance_loading_screen(u32 steps) {
    LoadingScreen& s = loading_screen;
    if (s.image == 0 || !d3d_device) return;
    // The sum itself may pass the total; only the fraction is capped. With 8 steps expected, 2
    // done give 0.25 and 10 done give 1.
    s.steps_done += static_cast<f32>(steps);
    // A screen that expects no steps shows a full bar rather than dividing by zero.
    f32 f = s.total_steps > 0.0f ? s.steps_done / s.total_steps : 1.0f;
    if (f > 1.0f) f = 1.0f;

    set_loading_camera_and_states(s.image);
    begin_frame(false);
    set_z_write_enable(false);

    Vertex2D picture[6];
    fill_picture_rect(picture, 2.6666f, 2.0f, 1.0f);
    set_blend_mode(BLEND_OFF);
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, picture, sizeof(Vertex2D));

    const f32 x_end = loading_bar_end_x(f), u_end = loading_bar_end_u(f);
    const Vertex2D bar[6] = {
        {BAR_LEFT, 0, BAR_BOTTOM, 0, 1, 0, BAR_U, BAR_V_BOTTOM}, {BAR_LEFT, 0, BAR_TOP, 0, 1, 0, BAR_U, BAR_V_TOP},
        {x_end, 0, BAR_BOTTOM, 0, 1, 0, u_end, BAR_V_BOTTOM},    {x_end, 0, BAR_BOTTOM, 0, 1, 0, u_end, BAR_V_BOTTOM},
        {BAR_LEFT, 0, BAR_TOP, 0, 1, 0, BAR_U, BAR_V_TOP},       {x_end, 0, BAR_TOP, 0, 1, 0, u_end, BAR_V_TOP},
    };
    set_blend_mode(BLEND_ALPHA);
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, bar, sizeof(Vertex2D));

    set_z_write_enable(true);
    end_frame();
}
