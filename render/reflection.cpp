/*
 * Renders a mirror image of the scene into a small texture and composites it on screen with
 * fixed-function Direct3D 9 bump mapping. begin_reflection redirects drawing to the target, paints
 * the sky quad and leaves the mirrored view and reversed culling in force. The caller then draws,
 * and end_reflection puts the target, culling and view back. draw_reflection covers the screen
 * with the same quad, sampling that texture with offsets from the ripple map. It finishes by
 * restoring the view saved in begin_reflection, so begin and end must have run first for the
 * current camera.
 */
#include "render/reflection.h"

#include <cmath>
#include <cstring>

#include "render/background_layers.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"

bool reflection_created = false;
TextureId reflection_sky_texture = 0;
TextureId reflection_ripple_texture = 0;
IDirect3DVertexBuffer9* reflection_quad_vb = nullptr;
IDirect3DIndexBuffer9* reflection_quad_ib = nullptr;
u32 reflection_quad_vertex_count = 0;
u32 reflection_quad_index_count = 0;
f32 ripple_angle = 0.0f;
D3DXMATRIX reflection_saved_view = {};

namespace {

constexpr u32 QUAD_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

// Must match QUAD_FVF field for field: position 12 bytes, normal 12, one uv pair 8, which is the
// 32 asserted below and the stride given to SetStreamSource.
struct QuadVertex {
    f32 x, y, z;
    f32 nx, ny, nz;
    f32 u, v;
};
static_assert(sizeof(QuadVertex) == 32);

// Fills the quad that covers the screen at z 10 in view space for the game's 4 : 3 projection.
bool fill_quad() {
    f32 coords[4 * 3] = {};
    u16 indices[4] = {};
    build_grid_strip(1, 1, coords, indices);
    void* p = nullptr;
    if (FAILED(reflection_quad_vb->Lock(0, 0, &p, 0)) || !p) return false;
    QuadVertex* v = static_cast<QuadVertex*>(p);
    for (u32 i = 0; i < 4; ++i) {
        const f32 u = coords[3 * i], w = coords[3 * i + 1];
        // Maps 0..1 to -1..1 and scales to the half extents at depth 10: u 0 gives x -2.5464, u 1
        // gives 2.5464, and 2.5464 / 1.91 is 4 : 3. Texture v runs downwards, so the top edge (w
        // 1) gets v 0.
        v[i] = {(2.0f * u - 1.0f) * 2.5464f, (2.0f * w - 1.0f) * 1.91f, 10.0f, 0.0f, 1.0f, 0.0f, u, 1.0f - w};
    }
    if (FAILED(reflection_quad_vb->Unlock())) return false;
    p = nullptr;
    if (FAILED(reflection_quad_ib->Lock(0, 0, &p, 0)) || !p) return false;
    std::memcpy(p, indices, sizeof indices);
    return SUCCEEDED(reflection_quad_ib->Unlock());
}

void set_stage(u32 stage, u32 colour_op, u32 colour_arg1, u32 colour_arg2) {
    set_texture_stage_state_cached(colour_op, cached_colour_op, stage, D3DTSS_COLOROP);
    // A disabled stage ends the texture cascade and its arguments are not read, so they are left
    // as they are.
    if (colour_op == D3DTOP_DISABLE) return;
    set_texture_stage_state_cached(colour_arg1, cached_colour_arg1, stage, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(colour_arg2, cached_colour_arg2, stage, D3DTSS_COLORARG2);
}

void use_quad_format() {
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNT)]);
    set_fvf_cached(QUAD_FVF);
    // Null shaders select the fixed-function pipeline; the texture stage operations set up in this
    // code have no effect under a pixel shader.
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
}

}  // namespace

bool create_reflection(TextureId sky, TextureId ripple) {
    reflection_sky_texture = sky;
    reflection_ripple_texture = ripple;
    // No depth texture of its own: the mirrored pass uses the depth buffer already bound, which
    // must be at least 256 x 256.
    reflection_created = RenderTarget::create(&reflection_target, 256, 256, false);
    if (!reflection_created) return false;
    reflection_quad_vertex_count = 4;
    reflection_quad_index_count = 4;
    // The buffers live in the default pool, so release_reflection has to run before a device Reset
    // can succeed. The chain stops at the first failure, and fill_quad runs only when both buffers
    // exist.
    const bool ok = SUCCEEDED(d3d_device->CreateIndexBuffer(4 * sizeof(u16), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                            D3DPOOL_DEFAULT, &reflection_quad_ib, nullptr)) &&
                    reflection_quad_ib &&
                    SUCCEEDED(d3d_device->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, QUAD_FVF,
                                                             D3DPOOL_DEFAULT, &reflection_quad_vb, nullptr)) &&
                    reflection_quad_vb && fill_quad();
    if (!ok) {
        release_reflection();
        return false;
    }
    return true;
}

// Also cleans up after a create that stopped half way, since each buffer is tested before its
// release. The two texture ids are kept; their textures are not released here.
void release_reflection() {
    RenderTarget::release(&reflection_target);
    if (reflection_quad_vb) reflection_quad_vb->Release();
    if (reflection_quad_ib) reflection_quad_ib->Release();
    reflection_quad_vb = nullptr;
    reflection_quad_ib = nullptr;
    reflection_created = false;
}

// The caller sets the vertex format, matrices and stages first. A strip of n indices makes n - 2
// triangles, here 4 - 2 = 2. Depth writes are off so the quad never hides what is drawn later, and
// they are left on afterwards whatever they were before.
void draw_reflection_quad() {
    if (!d3d_device) return;
    d3d_device->SetStreamSource(0, reflection_quad_vb, 0, sizeof(QuadVertex));
    set_z_write_enable(false);
    d3d_device->SetIndices(reflection_quad_ib);
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, reflection_quad_vertex_count, 0,
                                     reflection_quad_index_count - 2);
    set_z_write_enable(true);
}

void begin_reflection() {
    if (!reflection_created || !d3d_device) return;
    RenderTarget::begin(&reflection_target);
    // The sky quad covers the colour; only depth (and stencil) need clearing.
    DWORD flags = D3DCLEAR_ZBUFFER;
    // Clear fails as a whole when asked for a stencil the depth buffer does not have.
    if (stencil_available) flags |= D3DCLEAR_STENCIL;
    d3d_device->Clear(0, nullptr, flags, 0, 1.0f, 0);

    // Saved before the identity view replaces it; the mirrored view below, end_reflection and
    // draw_reflection all use this copy.
    reflection_saved_view = view_matrix;
    // The quad's corners are already in view space, so neither matrix may move them.
    set_world_matrix(&identity_matrix);
    set_view_matrix(&identity_matrix);

    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_alpha_op, 0, D3DTSS_ALPHAOP);
    set_stage(1, D3DTOP_DISABLE, 0, 0);
    use_quad_format();
    set_blend_mode(BLEND_OFF);

    bind_texture_stage0(reflection_sky_texture, true, true);
    // The quad carries a single uv set, so stage 1 is pointed at set 0 for the draw and then
    // returned to its own set 1.
    set_texture_stage_state_cached(0, cached_texcoord_index, 1, D3DTSS_TEXCOORDINDEX);
    draw_reflection_quad();
    set_texture_stage_state_cached(1, cached_texcoord_index, 1, D3DTSS_TEXCOORDINDEX);

    const D3DXPLANE mirror = {0.0f, 1.0f, 0.0f, 0.0f};
    D3DXMATRIX reflect, view;
    D3DXMatrixReflect(&reflect, &mirror);
    // With row vectors the left matrix applies first: a world point (3, 5, 2) becomes (3, -5, 2)
    // and is then seen by the ordinary camera.
    D3DXMatrixMultiply(&view, &reflect, &reflection_saved_view);
    set_view_matrix(&view);
    // The mirror reverses the winding of everything drawn through it.
    set_cull_mode(D3DCULL_CW);
}

void end_reflection() {
    if (!reflection_created || !d3d_device) return;
    set_cull_mode(D3DCULL_CCW);
    RenderTarget::end(&reflection_target);
    set_view_matrix(&reflection_saved_view);
}

void draw_reflection(f32 dt) {
    if (!reflection_created || !d3d_device) return;
    set_world_matrix(&identity_matrix);
    set_view_matrix(&identity_matrix);

    // The order of stages matters: a bump stage shifts the coordinates of the stage after it, so
    // the ripple map sits in stage 0 and the reflection in stage 1.
    RenderTarget::bind(&reflection_target, 1, false, true);
    bind_texture(0, reflection_ripple_texture, false, true);

    const D3DMATERIAL9 material = {};
    d3d_device->SetMaterial(&material);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    use_quad_format();

    ripple_angle += dt;
    const f32 a = 9.0f * ripple_angle;
    // The bump matrix is a rotation scaled by 0.026, so a full-strength du/dv value moves the
    // lookup by about 6.7 of the 256 texels. After 0.1 s the angle is 0.9 radians, c is about
    // 0.016 and s about 0.020. Stage states take DWORDs, hence float_bits.
    const f32 c = 0.026f * std::cos(a), s = 0.026f * std::sin(a);
    set_texture_stage_state_cached(float_bits(c), cached_bump_env_mat00, 0, D3DTSS_BUMPENVMAT00);
    set_texture_stage_state_cached(float_bits(-s), cached_bump_env_mat01, 0, D3DTSS_BUMPENVMAT01);
    set_texture_stage_state_cached(float_bits(s), cached_bump_env_mat10, 0, D3DTSS_BUMPENVMAT10);
    set_texture_stage_state_cached(float_bits(c), cached_bump_env_mat11, 0, D3DTSS_BUMPENVMAT11);
    set_texture_stage_state_cached(float_bits(1.0f), cached_bump_env_lscale, 0, D3DTSS_BUMPENVLSCALE);
    set_texture_stage_state_cached(float_bits(0.0f), cached_bump_env_loffset, 0, D3DTSS_BUMPENVLOFFSET);

    set_stage(0, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT);
    set_stage(1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    set_stage(2, D3DTOP_DISABLE, 0, 0);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_alpha_op, 0, D3DTSS_ALPHAOP);

    // Only stage 0 may scale its coordinates; a transform left on stage 1 would tile or shift the
    // reflection itself.
    for (u32 stage = 1; stage < 4; ++stage)
        set_texture_stage_state_cached(D3DTTFF_DISABLE, cached_texture_transform_flags, stage,
                                       D3DTSS_TEXTURETRANSFORMFLAGS);
    set_texture_stage_state_cached(D3DTTFF_COUNT2, cached_texture_transform_flags, 0, D3DTSS_TEXTURETRANSFORMFLAGS);
    // The ripple map repeats 4 times across and 3 times down the screen.
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, 4.0f, 3.0f, 1.0f);
    d3d_device->SetTransform(D3DTS_TEXTURE0, &scaling);

    set_blend_mode(BLEND_OFF);
    // The reflection is looked up with the quad's own unscaled 0..1 coordinates, so it spans the
    // screen once.
    set_texture_stage_state_cached(0, cached_texcoord_index, 1, D3DTSS_TEXCOORDINDEX);
    // The depth test stays on: the quad at depth 10 fills only what the scene left empty.
    draw_reflection_quad();
    set_texture_stage_state_cached(1, cached_texcoord_index, 1, D3DTSS_TEXCOORDINDEX);

    set_view_matrix(&reflection_saved_view);
}
