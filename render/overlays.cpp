/*
 * Covers the whole view with one quad whose colour and opacity come from the texture factor alone.
 * draw_fade and draw_flash each set the factor and the blend mode and then share
 * draw_overlay_quad, so both must be set before that call. flash_state holds the quad's buffers
 * and the running flash; a positive intensity there is what marks a flash as running. Without a
 * device or either buffer, both overlays return without drawing, and a flash's time stands still.
 */
#include "render/overlays.h"

#include <cmath>

#include "platform/interface_release.h"
#include "render/background_layers.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"

FlashState flash_state = {0.0f, 0.0f, 0.0f, 0xFFFFFFu, nullptr, nullptr};

namespace {

constexpr u32 QUAD_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// At depth 10 these half sizes fill the game camera's view when the view is the identity.
constexpr f32 QUAD_HALF_WIDTH = 2.5464f;
// 2.5464 / 1.91 is about 1.333, a 4:3 view. The sizes belong to depth 10: a quad at depth 20 would
// need both doubled.
constexpr f32 QUAD_HALF_HEIGHT = 1.91f;
constexpr f32 QUAD_DEPTH = 10.0f;

bool fill_quad() {
    f32 coords[3 * 4] = {};
    u16 indices[4] = {};
    // One grid cell has four corners, each with three coordinates of which two are read here. The
    // draw call counts on exactly four strip indices, so another count fails the creation.
    if (build_grid_strip(1, 1, coords, indices) != 4) return false;
    void* memory = nullptr;
    if (FAILED(flash_state.vertex_buffer->Lock(0, 0, &memory, 0)) || !memory) return false;
    auto* v = static_cast<Vertex2D*>(memory);
    for (u32 i = 0; i < 4; ++i) {
        // Grid coordinates 0..1 are spread about the centre: u = 0 gives x = -2.5464 and u = 1
        // gives x = 2.5464. The texture's v runs downwards, hence 1 - w.
        const f32 u = coords[3 * i], w = coords[3 * i + 1];
        v[i] = {(2.0f * u - 1.0f) * QUAD_HALF_WIDTH, (2.0f * w - 1.0f) * QUAD_HALF_HEIGHT, QUAD_DEPTH, 0, 1, 0, u,
                1.0f - w};
    }
    flash_state.vertex_buffer->Unlock();
    memory = nullptr;
    if (FAILED(flash_state.index_buffer->Lock(0, 0, &memory, 0)) || !memory) return false;
    auto* index = static_cast<u16*>(memory);
    for (u32 i = 0; i < 4; ++i) index[i] = indices[i];
    flash_state.index_buffer->Unlock();
    return true;
}

void draw_overlay_quad() {
    // A copy is needed because set_view_matrix is about to replace the current view. The view is
    // put back at the end; the world stays at the identity, so the next drawer has to set its own.
    const D3DXMATRIX saved_view = view_matrix;
    set_world_matrix(&identity_matrix);
    set_view_matrix(&identity_matrix);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    // Stage 0 passes the texture factor through for colour and alpha, and stage 1 ends the chain,
    // so no bound texture or vertex colour reaches the result.
    set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_colour_op, 0, D3DTSS_COLOROP);
    set_texture_stage_state_cached(D3DTA_TFACTOR, cached_colour_arg1, 0, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_alpha_op, 0, D3DTSS_ALPHAOP);
    set_texture_stage_state_cached(D3DTA_TFACTOR, cached_alpha_arg1, 0, D3DTSS_ALPHAARG1);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_colour_op, 1, D3DTSS_COLOROP);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_alpha_op, 1, D3DTSS_ALPHAOP);
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNT)]);
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    set_fvf_cached(QUAD_FVF);
    d3d_device->SetStreamSource(0, flash_state.vertex_buffer, 0, sizeof(Vertex2D));
    d3d_device->SetIndices(flash_state.index_buffer);
    // Without the depth test the quad covers the scene whatever lies nearer than depth 10. Both
    // switches are turned on afterwards, not returned to earlier values.
    set_z_enable(false);
    set_z_write_enable(false);
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2);
    set_z_write_enable(true);
    set_z_enable(true);
    set_view_matrix(&saved_view);
}

bool quad_ready() { return d3d_device && flash_state.vertex_buffer && flash_state.index_buffer; }

}  // namespace

void create_overlay_quad() {
    flash_state.intensity = 0.0f;
    flash_state.elapsed = 0.0f;
    // Buffers from an earlier call are let go first, so that creating twice does not leak them.
    release_overlay_quad();
    if (!d3d_device) return;
    // The chain stops at the first failure, so fill_quad runs only with both buffers present. A
    // half-made pair is released below.
    const bool ok =
        SUCCEEDED(d3d_device->CreateVertexBuffer(4 * sizeof(Vertex2D), D3DUSAGE_WRITEONLY, QUAD_FVF, D3DPOOL_DEFAULT,
                                                 &flash_state.vertex_buffer, nullptr)) &&
        flash_state.vertex_buffer &&
        SUCCEEDED(d3d_device->CreateIndexBuffer(4 * sizeof(u16), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                &flash_state.index_buffer, nullptr)) &&
        flash_state.index_buffer && fill_quad();
    if (!ok) release_overlay_quad();
}

void release_overlay_quad() {
    release_interface(flash_state.vertex_buffer);
    release_interface(flash_state.index_buffer);
}

void draw_fade(f32 alpha) {
    // The negated comparison also turns away a NaN, which a plain `alpha < 0.01f` would let
    // through.
    if (!quad_ready() || !(alpha >= 0.01f)) return;
    if (alpha > 1.0f) alpha = 1.0f;  // a byte's worth, never into the colour bits
    // Half opacity gives 127 in the top byte, 0x7F000000: the colour bits stay zero, which is
    // black.
    set_texture_factor(static_cast<u32>(alpha * 255.0f) << 24);
    set_blend_mode(BLEND_ALPHA);
    draw_overlay_quad();
}

void start_flash(f32 intensity, f32 duration, u32 colour) {
    if (flash_state.intensity > 0.0f) return;
    // A flash without end would hold off every later one.
    if (std::isinf(duration)) return;
    flash_state.intensity = intensity;
    flash_state.duration = duration;
    flash_state.elapsed = 0.0f;
    // The mask clears the top byte, where draw_flash puts the opacity.
    flash_state.colour = colour & 0xFFFFFFu;
}

f32 flash_level(f32 t, f32 intensity) {
    // A quick rise to 1 at t = 0.25, then a slower fall to 0 at t = 1.
    f32 level = t <= 0.25f ? t * (8.8f - 19.2f * t) : t * (3.3333f - 3.7333f * t) + 0.4f;
    level *= intensity * 0.87f;
    // Written as a negation so that a NaN also ends as 0 and the conversion to a byte stays in
    // range.
    if (!(level >= 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    return level;
}

void draw_flash(f32 dt) {
    FlashState& f = flash_state;
    if (!quad_ready() || !(f.intensity > 0.0f)) return;
    // Time is added before the level is taken, so the first frame already shows the flash dt
    // seconds in.
    f.elapsed += dt;
    // A flash without a positive duration has nothing to show and ends at once.
    if (f.duration > 0.0f && f.elapsed <= f.duration) {
        const f32 level = flash_level(f.elapsed / f.duration, f.intensity);
        set_texture_factor((static_cast<u32>(level * 255.0f) << 24) | f.colour);
    } else {
        // Zero intensity lets start_flash accept the next flash. The quad is still drawn this
        // once, with a factor of 0 and so without colour or alpha.
        f.intensity = 0.0f;
        f.elapsed = 0.0f;
        set_texture_factor(0);
    }
    set_blend_mode(BLEND_ADD);
    draw_overlay_quad();
}
