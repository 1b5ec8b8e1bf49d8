/*
 * Draws flat shapes straight from memory with DrawPrimitiveUP, with X and Z spanning the plane and
 * Y as the height. The four public rectangle calls feed one routine that builds six vertices, sets
 * the shared flat states, picks texture or plain colour for stage 0 and draws with Z writes off.
 * Discs, caller-made quads and the full-screen picture set up their own variations of those
 * states. Nothing is restored afterwards except that Z writes are turned on again, so later
 * drawing has to set the states it depends on.
 */
#include "render/drawing_2d.h"

#include <cmath>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"

namespace {

constexpr u32 FVF_2D = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr u32 DISC_RIM_POINTS = 37;
constexpr f32 DISC_STEP = 0.174444f;  // radians between rim points; 36 steps fall just short of 2 pi

// Gives colour and alpha the same operation and arguments. The early returns skip arguments the
// operation ignores: D3DTOP_DISABLE reads none and D3DTOP_SELECTARG1 only the first, so arg2 is
// sent for D3DTOP_MODULATE alone. Another two-argument operation would have to be added to the
// last test.
void set_stage_op(u32 stage, u32 op, u32 arg1, u32 arg2) {
    set_texture_stage_state_cached(op, cached_colour_op, stage, D3DTSS_COLOROP);
    set_texture_stage_state_cached(op, cached_alpha_op, stage, D3DTSS_ALPHAOP);
    if (op == D3DTOP_DISABLE) return;
    set_texture_stage_state_cached(arg1, cached_colour_arg1, stage, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(arg1, cached_alpha_arg1, stage, D3DTSS_ALPHAARG1);
    if (op != D3DTOP_MODULATE) return;
    set_texture_stage_state_cached(arg2, cached_colour_arg2, stage, D3DTSS_COLORARG2);
    set_texture_stage_state_cached(arg2, cached_alpha_arg2, stage, D3DTSS_ALPHAARG2);
}

void set_declaration(VertexFormat format) {
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(format)]);
    set_fvf_cached(get_vertex_fvf(format));
}

// States every rectangle and caller quad share: zero material, world identity, no lighting,
// the colour as texture factor, stage 1 off, the 2D vertex layout and no shaders.
void set_flat_states(u32 colour) {
    set_zero_material();
    // The vertices already hold world positions, so a translation left by draw_disc must not move
    // them.
    set_world_matrix(&identity_matrix);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_texture_factor(colour);
    set_stage_op(1, D3DTOP_DISABLE, 0, 0);
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    set_declaration(VERTEX_PNT);
}

// Multiplies the texture by the texture factor in colour and alpha; an opaque white factor leaves
// the texture unchanged.
void set_textured_stage(TextureId texture) {
    set_stage_op(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    bind_texture(0, texture, true, true);
}

// Two triangles share the diagonal from (x1, z1) to (x2, z2). U runs from 0 at x2 to 1 at x1, and
// V from 1 at z1 to 0 at z2. Swapping x1 and x2 therefore mirrors the texture, but it also
// reverses the winding.
void fill_rect(Vertex2D* v, f32 x1, f32 z1, f32 x2, f32 z2, f32 h) {
    v[0] = {x2, h, z1, 0, 1, 0, 0, 1};
    v[1] = {x1, h, z1, 0, 1, 0, 1, 1};
    v[2] = {x2, h, z2, 0, 1, 0, 0, 0};
    v[3] = {x2, h, z2, 0, 1, 0, 0, 0};
    v[4] = {x1, h, z1, 0, 1, 0, 1, 1};
    v[5] = {x1, h, z2, 0, 1, 0, 1, 0};
}

// A null texture selects the plain colour. The blend mode is not touched here, so the caller's
// stays in force.
void draw_rect(f32 x1, f32 z1, f32 x2, f32 z2, f32 h, const TextureId* texture, u32 colour) {
    if (!d3d_device) return;
    Vertex2D v[6];
    fill_rect(v, x1, z1, x2, z2, h);
    set_flat_states(colour);
    if (texture) set_textured_stage(*texture);
    else set_stage_op(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0);
    set_z_write_enable(false);
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex2D));
    // Z writes end up on whatever they were before; a caller that wants them off must turn them
    // off again.
    set_z_write_enable(true);
}

}  // namespace

void draw_disc(f32 x, f32 y, f32 z, f32 radius, u32 colour) {
    if (!d3d_device) return;
    // Zero filling makes point 0 the fan's centre and keeps every Y at 0; the loop writes just X
    // and Z of the rim.
    f32 points[3 * (DISC_RIM_POINTS + 1)] = {};
    for (u32 k = 0; k < DISC_RIM_POINTS; ++k) {
        const f32 a = static_cast<f32>(k) * DISC_STEP;
        points[3 * (k + 1)] = std::sin(a) * radius;
        points[3 * (k + 1) + 2] = std::cos(a) * radius;
    }
    set_blend_mode(BLEND_ALPHA);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_texture_factor(colour);
    set_stage_op(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0);
    set_stage_op(1, D3DTOP_DISABLE, 0, 0);
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    set_declaration(VERTEX_P);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, x, y, z);
    set_world_matrix(&world);
    // A fan has two triangles fewer than its points: 38 points, centre included, give 36. The last
    // rim point lies at 36 x 0.174444 = 6.27998 radians, about 0.0032 short of the first.
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, DISC_RIM_POINTS - 1, points, 3 * sizeof(f32));
}

// The array must hold at least six vertices, given in world positions.
void draw_quad_vertices(const Vertex2D* six, u32, TextureId texture, u32 colour) {
    if (!d3d_device || !six) return;
    set_flat_states(colour);
    set_textured_stage(texture);
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, six, sizeof(Vertex2D));
}

void draw_textured_rect(f32 x1, f32 z1, f32 x2, f32 z2, TextureId texture, u32 colour) {
    draw_rect(x1, z1, x2, z2, 0.0f, &texture, colour);
}

void draw_textured_rect_z(f32 x1, f32 z1, f32 x2, f32 z2, f32 y, TextureId texture, u32 colour) {
    draw_rect(x1, z1, x2, z2, y, &texture, colour);
}

void draw_colour_rect(f32 x1, f32 z1, f32 x2, f32 z2, u32 colour) {
    draw_rect(x1, z1, x2, z2, 0.0f, nullptr, colour);
}

void draw_colour_rect_z(f32 x1, f32 z1, f32 x2, f32 z2, f32 y, u32 colour) {
    draw_rect(x1, z1, x2, z2, y, nullptr, colour);
}

void fill_picture_rect(Vertex2D* v, f32 half_x, f32 half_z, f32 v_bottom) {
    // Only the left 0.625 of the texture's width holds the picture.
    v[0] = {-half_x, 0, -half_z, 0, 1, 0, 0, v_bottom};
    v[1] = {-half_x, 0, half_z, 0, 1, 0, 0, 0};
    v[2] = {half_x, 0, -half_z, 0, 1, 0, 0.625f, v_bottom};
    v[3] = {half_x, 0, -half_z, 0, 1, 0, 0.625f, v_bottom};
    v[4] = {-half_x, 0, half_z, 0, 1, 0, 0, 0};
    v[5] = {half_x, 0, half_z, 0, 1, 0, 0.625f, 0};
}

// Uses the device without testing it, so one must exist; draw_fullscreen_image checks before
// calling.
void set_loading_camera_and_states(TextureId texture) {
    set_zero_material();
    set_world_matrix(&identity_matrix);
    // Looking straight down from above: x to the right and z up on the screen.
    const D3DXVECTOR3 eye(0.0f, 6.0f, 0.0f), at(0.0f, 5.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    set_view_matrix(&view);
    // Height 0 lies 6 below the eye, so half the field of view covers 6 x tan(0.31416) = 1.9495 in
    // Z and, times 1.3333, about 2.599 in X.
    D3DXMatrixPerspectiveFovLH(&projection, 0.6283185f, 1.3333f, 0.09f, 10.0f);
    set_projection_matrix(&projection);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_stage_op(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
    set_stage_op(1, D3DTOP_DISABLE, 0, 0);
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    set_declaration(VERTEX_PNT);
    bind_texture(0, texture, true, true);
}

void draw_fullscreen_image(TextureId texture) {
    if (!d3d_device) return;
    set_loading_camera_and_states(texture);
    Vertex2D v[6];
    // The half sizes slightly exceed the visible 2.599 and 1.9495, so the picture reaches past the
    // screen edges. The bottom V of 0.9375 is 480 / 512.
    fill_picture_rect(v, 2.603882f, 1.95296f, 0.9375f);
    set_z_write_enable(false);
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex2D));
    set_z_write_enable(true);
}
