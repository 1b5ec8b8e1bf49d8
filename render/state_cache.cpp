/*
 * Keeps the CPU's copy of the transforms and device states beside the Direct3D 9 device, so that
 * repeated settings cost no device call. A cached setter compares a value with its global, sends
 * it if it differs and then stores it; the matrix setters store first and rebuild the
 * vertex-shader constants from the stored matrices. reset_device_states ignores the caches,
 * compares with the device itself and writes both, so it has to run once a device exists and
 * before the cached setters are relied on. A state changed on the device behind a cache leaves
 * that cache stale, and later sets may then be skipped.
 */
#include "render/state_cache.h"

#include <cstring>

#include "render/blend_modes.h"
#include "render/device.h"

namespace {

D3DXMATRIX make_identity() {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// The rows of transpose(m), i.e. its columns, as vec4 constants.
void transposed_rows(const D3DXMATRIX& m, f32 out[16]) {
    // Direct3D matrices multiply row vectors, so a translation sits in m[3][0..2]. After the
    // transpose, m[3][0] lands in out[3], the w of the first constant, and a shader gets the
    // transformed x from one four-component dot product of that constant with the position.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[c][r];
}

}  // namespace

// The combined constants are computed from these copies, so a direct write here reaches neither
// the device nor the shaders until a setter or upload_transform_constants runs.
D3DXMATRIX world_matrix = make_identity();
D3DXMATRIX view_matrix = make_identity();
D3DXMATRIX projection_matrix = make_identity();
const D3DXMATRIX identity_matrix = make_identity();
// Because set_eye_vector skips a vector equal to this one, a first call with four zeros sends
// nothing; reset_device_states uploads the starting value.
f32 eye_vector[4] = {0, 0, 0, 0};
f32 world_z_offset = 0.0f;
bool exact_light_positions = false;
bool shadows_enabled = false;
// With these starting values get_effective_quality gives 1, since shader_level holds the result
// down until it is raised.
u32 quality_level = 4;
u32 shader_level = 1;

// These starting values are the ones reset_device_states sets, not those of a fresh device, which
// for instance starts with lighting on. Until the reset has run, set_render_state_cached with
// FALSE for lighting would be skipped while the device still lights.
u32 cached_z_enable = TRUE;
u32 cached_z_write_enable = TRUE;
u32 cached_fill_mode = D3DFILL_SOLID;
u32 cached_colour_write_enable = 0xF;
u32 cached_cull_mode = D3DCULL_CCW;
u32 cached_stencil_enable = FALSE;
u32 cached_stencil_fail = D3DSTENCILOP_KEEP;
u32 cached_stencil_zfail = D3DSTENCILOP_KEEP;
u32 cached_stencil_pass = D3DSTENCILOP_KEEP;
u32 cached_stencil_func = D3DCMP_ALWAYS;
u32 cached_stencil_ref = 0;
u32 cached_stencil_mask = 0xFFFFFFFFu;
u32 cached_stencil_write_mask = 0xFFFFFFFFu;
u32 cached_local_viewer = FALSE;
u32 cached_specular_enable = FALSE;
u32 cached_lighting = FALSE;
u32 cached_ambient = 0;
u32 cached_texture_factor = 0xFFFFFFFFu;
u32 cached_alpha_blend_enable = FALSE;
u32 cached_blend_op = D3DBLENDOP_ADD;
u32 cached_src_blend = D3DBLEND_SRCALPHA;
u32 cached_dest_blend = D3DBLEND_ONE;
// No real FVF equals this marker, so the first set_fvf_cached gets through to the device.
u32 cached_fvf = FVF_NOT_SET;

// The sampler and stage rows start as zeros and gain meaningful contents in reset_device_states;
// before that, setting a value of 0 would be taken as already done.
u32 cached_mag_filter[CACHED_SAMPLERS];
u32 cached_min_filter[CACHED_SAMPLERS];
u32 cached_address_u[CACHED_SAMPLERS];
u32 cached_address_v[CACHED_SAMPLERS];
u32 cached_colour_op[CACHED_STAGES];
u32 cached_colour_arg0[CACHED_STAGES];
u32 cached_colour_arg1[CACHED_STAGES];
u32 cached_colour_arg2[CACHED_STAGES];
u32 cached_alpha_op[CACHED_STAGES];
u32 cached_alpha_arg0[CACHED_STAGES];
u32 cached_alpha_arg1[CACHED_STAGES];
u32 cached_alpha_arg2[CACHED_STAGES];
u32 cached_texture_transform_flags[CACHED_STAGES];
u32 cached_texcoord_index[CACHED_STAGES];
u32 cached_bump_env_mat00[CACHED_STAGES];
u32 cached_bump_env_mat01[CACHED_STAGES];
u32 cached_bump_env_mat10[CACHED_STAGES];
u32 cached_bump_env_mat11[CACHED_STAGES];
u32 cached_bump_env_lscale[CACHED_STAGES];
u32 cached_bump_env_loffset[CACHED_STAGES];

// ---- constants ------------------------------------------------------------

void set_vs_constants(u32 reg, const f32* values, u32 count) {
    // The count is in registers of four floats, so values must hold 4 * count floats. Nothing is
    // cached here, and each call with a device is sent.
    if (d3d_device) d3d_device->SetVertexShaderConstantF(reg, values, count);
}

void set_ps_constants(u32 reg, const f32* values, u32 count) {
    if (d3d_device) d3d_device->SetPixelShaderConstantF(reg, values, count);
}

void set_ps_constant(u32 reg, f32 x, f32 y, f32 z, f32 w) {
    const f32 c[4] = {x, y, z, w};
    set_ps_constants(reg, c, 1);
}

void set_zero_material() {
    const D3DMATERIAL9 material = {};
    if (d3d_device) d3d_device->SetMaterial(&material);
}

// Multiplies in the order world, view, projection, as row vectors require, then sends all four
// rows of the product but just the first two of world * view, which give the view-space x and y.
// Any change to one of the three matrices makes both results out of date, which is why each matrix
// setter ends up here.
void upload_transform_constants() {
    D3DXMATRIX wv, wvp;
    D3DXMatrixMultiply(&wv, &world_matrix, &view_matrix);
    D3DXMatrixMultiply(&wvp, &wv, &projection_matrix);
    f32 rows[16];
    transposed_rows(wvp, rows);
    set_vs_constants(VS_WORLD_VIEW_PROJECTION, rows, 4);
    transposed_rows(wv, rows);
    set_vs_constants(VS_WORLD_VIEW_XY, rows, 2);
}

// Called for a new world matrix and from the reset; view and projection changes leave these four
// registers alone.
static void upload_world_constants(const D3DXMATRIX& world) {
    f32 rows[16];
    transposed_rows(world, rows);
    set_vs_constants(VS_WORLD, rows, 4);
}

void set_world_matrix(const D3DXMATRIX* m) {
    // The copy has to come before the uploads, which read the global. It is made without a device
    // too, so that reset_device_states can send the matrix later.
    world_matrix = *m;
    if (d3d_device) d3d_device->SetTransform(D3DTS_WORLD, &world_matrix);
    upload_transform_constants();
    upload_world_constants(world_matrix);
}

void set_view_matrix(const D3DXMATRIX* m) {
    view_matrix = *m;
    if (d3d_device) d3d_device->SetTransform(D3DTS_VIEW, &view_matrix);
    upload_transform_constants();
}

void set_projection_matrix(const D3DXMATRIX* m) {
    projection_matrix = *m;
    if (d3d_device) d3d_device->SetTransform(D3DTS_PROJECTION, &projection_matrix);
    upload_transform_constants();
}

void set_eye_vector(f32 x, f32 y, f32 z, f32 w) {
    const f32 v[4] = {x, y, z, w};
    // Bit for bit, so that a repeated vector costs no device call (and -0 differs from 0).
    if (std::memcmp(v, eye_vector, sizeof v) == 0) return;
    // Stored even when there is no device, in which case the upload below does nothing and the
    // reset sends the vector later.
    std::memcpy(eye_vector, v, sizeof v);
    set_vs_constants(VS_EYE, eye_vector, 1);
}

// ---- caches ---------------------------------------------------------------

void set_render_state_cached(u32 value, u32* cache, D3DRENDERSTATETYPE state) {
    // The cache must be the one that belongs to this state, as nothing here checks the pairing. It
    // is updated even without a device, so values set that early reach the device only through a
    // later set that differs or through the reset.
    if (value == *cache) return;
    if (d3d_device) d3d_device->SetRenderState(state, value);
    *cache = value;
}

void set_render_state_bool_cached(u32 value, u32* cache, D3DRENDERSTATETYPE state) {
    // With 5 in the cache, a value of 1 returns early and the cache keeps its 5, while a value of
    // 0 sends 0 and stores 0.
    const u32 truth = value != 0 ? 1u : 0u;
    if (truth == (*cache != 0 ? 1u : 0u)) return;
    if (d3d_device) d3d_device->SetRenderState(state, truth);
    *cache = truth;
}

void set_z_enable(bool enable) { set_render_state_cached(enable ? TRUE : FALSE, &cached_z_enable, D3DRS_ZENABLE); }
void set_z_write_enable(bool enable) {
    set_render_state_cached(enable ? TRUE : FALSE, &cached_z_write_enable, D3DRS_ZWRITEENABLE);
}
void set_colour_write_mask(u32 mask) { set_render_state_cached(mask, &cached_colour_write_enable, D3DRS_COLORWRITEENABLE); }
void set_cull_mode(u32 mode) { set_render_state_cached(mode, &cached_cull_mode, D3DRS_CULLMODE); }
void set_texture_factor(u32 colour) { set_render_state_cached(colour, &cached_texture_factor, D3DRS_TEXTUREFACTOR); }

void set_texture_stage_state_cached(u32 value, u32* cache_row, u32 stage, D3DTEXTURESTAGESTATETYPE type) {
    // The rows have four elements, so a higher stage must not index them; it is sent each time
    // instead. For stages 0 to 3, cache_row has to be the row of the same state type.
    if (stage >= CACHED_STAGES) {
        if (d3d_device) d3d_device->SetTextureStageState(stage, type, value);
        return;
    }
    if (cache_row[stage] == value) return;
    if (d3d_device) d3d_device->SetTextureStageState(stage, type, value);
    cache_row[stage] = value;
}

void set_sampler_state_cached(u32 sampler, D3DSAMPLERSTATETYPE type, u32 value) {
    u32* row = nullptr;
    switch (type) {
    case D3DSAMP_MAGFILTER: row = cached_mag_filter; break;
    case D3DSAMP_MINFILTER: row = cached_min_filter; break;
    case D3DSAMP_ADDRESSU: row = cached_address_u; break;
    case D3DSAMP_ADDRESSV: row = cached_address_v; break;
    default: break;
    }
    // A state without a row, such as the mip filter, takes this path even for samplers 0 to 3, so
    // it is sent each time.
    if (!row || sampler >= CACHED_SAMPLERS) {
        if (d3d_device) d3d_device->SetSamplerState(sampler, type, value);
        return;
    }
    if (row[sampler] == value) return;
    if (d3d_device) d3d_device->SetSamplerState(sampler, type, value);
    row[sampler] = value;
}

// Costs between zero and four device calls, depending on how many of the values differ. The mip
// filter is not touched.
void set_sampler_filter_and_address(u32 sampler, u32 filter, u32 address) {
    set_sampler_state_cached(sampler, D3DSAMP_MAGFILTER, filter);
    set_sampler_state_cached(sampler, D3DSAMP_MINFILTER, filter);
    set_sampler_state_cached(sampler, D3DSAMP_ADDRESSU, address);
    set_sampler_state_cached(sampler, D3DSAMP_ADDRESSV, address);
}

void set_fvf_cached(u32 fvf) {
    if (fvf == cached_fvf) return;
    if (d3d_device) d3d_device->SetFVF(fvf);
    cached_fvf = fvf;
}

void set_vertex_declaration(IDirect3DVertexDeclaration9* declaration) {
    // SetFVF and SetVertexDeclaration replace each other's vertex layout on the device, so a
    // remembered FVF is no longer what is bound after this call. The declaration itself is not
    // cached.
    if (d3d_device) d3d_device->SetVertexDeclaration(declaration);
    cached_fvf = FVF_NOT_SET;
}

void set_render_state_if_changed(D3DRENDERSTATETYPE state, u32 value) {
    if (!d3d_device) return;
    DWORD current = 0;
    // A failed read, as on a pure device, which does not answer such queries, falls through to the
    // set. The caches are not touched here, so a caller changing a cached state must update its
    // cache as well.
    if (SUCCEEDED(d3d_device->GetRenderState(state, &current)) && current == value) return;
    d3d_device->SetRenderState(state, value);
}

void set_texture_stage_state_if_changed(u32 stage, D3DTEXTURESTAGESTATETYPE type, u32 value) {
    if (!d3d_device) return;
    DWORD current = 0;
    if (SUCCEEDED(d3d_device->GetTextureStageState(stage, type, &current)) && current == value) return;
    d3d_device->SetTextureStageState(stage, type, value);
}

void set_sampler_state_if_changed(u32 sampler, D3DSAMPLERSTATETYPE type, u32 value) {
    if (!d3d_device) return;
    DWORD current = 0;
    if (SUCCEEDED(d3d_device->GetSamplerState(sampler, type, &current)) && current == value) return;
    d3d_device->SetSamplerState(sampler, type, value);
}

// ---- defaults -------------------------------------------------------------

namespace {

// Writes the cache whether or not the device needed the change, which brings the two into step
// from any earlier state. A null cache marks a state that has none.
void reset_render_state(D3DRENDERSTATETYPE state, u32 value, u32* cache) {
    set_render_state_if_changed(state, value);
    if (cache) *cache = value;
}

void reset_stage_state(u32 stage, D3DTEXTURESTAGESTATETYPE type, u32 value, u32* row) {
    set_texture_stage_state_if_changed(stage, type, value);
    row[stage] = value;
}

}  // namespace

// Restores the defaults in device and caches alike. Without a device it still resets the caches,
// so it must be called again once there is one.
void reset_device_states() {
    for (u32 s = 0; s < CACHED_SAMPLERS; ++s) {
        set_sampler_state_if_changed(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        set_sampler_state_if_changed(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        set_sampler_state_if_changed(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        set_sampler_state_if_changed(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        cached_mag_filter[s] = cached_min_filter[s] = D3DTEXF_LINEAR;
        cached_address_u[s] = cached_address_v[s] = D3DTADDRESS_WRAP;
    }

    reset_render_state(D3DRS_ALPHABLENDENABLE, FALSE, &cached_alpha_blend_enable);
    reset_render_state(D3DRS_BLENDOP, D3DBLENDOP_ADD, &cached_blend_op);
    reset_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, &cached_src_blend);
    reset_render_state(D3DRS_DESTBLEND, D3DBLEND_ONE, &cached_dest_blend);
    // The blend mode is remembered apart from the four blend states, so it has to be put back
    // along with them.
    current_blend_mode = BLEND_OFF;

    reset_render_state(D3DRS_NORMALIZENORMALS, TRUE, nullptr);
    reset_render_state(D3DRS_FILLMODE, D3DFILL_SOLID, &cached_fill_mode);
    reset_render_state(D3DRS_COLORWRITEENABLE, 0xF, &cached_colour_write_enable);
    // Lit colours come from the device material and not from vertex colours, for all four material
    // sources.
    reset_render_state(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, nullptr);
    reset_render_state(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL, nullptr);
    reset_render_state(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL, nullptr);
    reset_render_state(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, nullptr);

    if (d3d_device) {
        d3d_device->SetTransform(D3DTS_VIEW, &view_matrix);
        d3d_device->SetTransform(D3DTS_PROJECTION, &projection_matrix);
        d3d_device->SetTransform(D3DTS_WORLD, &world_matrix);
    }
    upload_transform_constants();
    // c4-c7 get the identity, whatever world_matrix holds, until the next set_world_matrix; the
    // constants uploaded just above do use world_matrix.
    upload_world_constants(identity_matrix);
    const f32 numbers[4] = {2.0f, 1.0f, 0.5f, 0.0f};
    set_vs_constants(VS_NUMBERS, numbers, 1);
    // The sine and cosine rows leave out the leading terms x and 1. For x = 1 the sine row gives 1
    // - 0.1666667 + 0.0083333 - 0.0001984 + 0.0000028 = 0.841471.
    const f32 series[12] = {
        3.14159265f, 0.5f, 6.28318531f, 0.159154943f,                     // c57
        -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f, 1.0f / 362880.0f,  // c58
        -1.0f / 2.0f, 1.0f / 24.0f, -1.0f / 720.0f, 1.0f / 40320.0f,     // c59
    };
    // One call fills three registers, which relies on VS_PI, VS_SINE and VS_COSINE being
    // consecutive.
    set_vs_constants(VS_PI, series, 3);
    // Sent directly, because set_eye_vector would find the vector equal to its copy and skip it.
    set_vs_constants(VS_EYE, eye_vector, 1);

    if (d3d_device) {
        d3d_device->SetStreamSource(0, nullptr, 0, 0);
        if (shader_level >= 2) d3d_device->SetPixelShader(nullptr);
        d3d_device->SetVertexShader(nullptr);
        d3d_device->SetFVF(D3DFVF_XYZ);
        d3d_device->SetVertexDeclaration(nullptr);
    }
    // The null declaration binds after the FVF and wins, so the FVF cache must not claim XYZ.
    cached_fvf = FVF_NOT_SET;

    reset_render_state(D3DRS_STENCILENABLE, FALSE, &cached_stencil_enable);
    reset_render_state(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, &cached_stencil_fail);
    reset_render_state(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, &cached_stencil_zfail);
    reset_render_state(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, &cached_stencil_pass);
    reset_render_state(D3DRS_STENCILFUNC, D3DCMP_ALWAYS, &cached_stencil_func);
    reset_render_state(D3DRS_STENCILREF, 0, &cached_stencil_ref);
    reset_render_state(D3DRS_STENCILMASK, 0xFFFFFFFFu, &cached_stencil_mask);
    reset_render_state(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu, &cached_stencil_write_mask);
    reset_render_state(D3DRS_ZENABLE, TRUE, &cached_z_enable);
    reset_render_state(D3DRS_ZWRITEENABLE, TRUE, &cached_z_write_enable);
    // Equal depth passes, so a further pass over the same geometry at the same depth is still
    // drawn.
    reset_render_state(D3DRS_ZFUNC, D3DCMP_LESSEQUAL, nullptr);
    reset_render_state(D3DRS_ALPHATESTENABLE, FALSE, nullptr);
    reset_render_state(D3DRS_LOCALVIEWER, FALSE, &cached_local_viewer);
    reset_render_state(D3DRS_SPECULARENABLE, FALSE, &cached_specular_enable);
    reset_render_state(D3DRS_LIGHTING, FALSE, &cached_lighting);
    reset_render_state(D3DRS_AMBIENT, 0, &cached_ambient);
    reset_render_state(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu, &cached_texture_factor);
    reset_render_state(D3DRS_CULLMODE, D3DCULL_CCW, &cached_cull_mode);

    for (u32 s = 0; s < CACHED_STAGES; ++s) {
        // A disabled colour operation on stage 0 switches off texture blending altogether, so a
        // fixed-function draw that wants a texture has to set its operations first.
        reset_stage_state(s, D3DTSS_COLOROP, D3DTOP_DISABLE, cached_colour_op);
        reset_stage_state(s, D3DTSS_COLORARG0, D3DTA_TEXTURE, cached_colour_arg0);
        reset_stage_state(s, D3DTSS_COLORARG1, D3DTA_TEXTURE, cached_colour_arg1);
        reset_stage_state(s, D3DTSS_COLORARG2, D3DTA_TEXTURE, cached_colour_arg2);
        reset_stage_state(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE, cached_alpha_op);
        reset_stage_state(s, D3DTSS_ALPHAARG0, D3DTA_TEXTURE, cached_alpha_arg0);
        reset_stage_state(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, cached_alpha_arg1);
        reset_stage_state(s, D3DTSS_ALPHAARG2, D3DTA_TEXTURE, cached_alpha_arg2);
        reset_stage_state(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, cached_texture_transform_flags);
        // Stage s reads texture coordinate set s.
        reset_stage_state(s, D3DTSS_TEXCOORDINDEX, s, cached_texcoord_index);
        // The device takes these floats as raw bits in a DWORD: 1.0f goes in as 0x3F800000, where
        // a plain conversion would pass the integer 1. Together the four matrix entries form the
        // 2x2 identity.
        reset_stage_state(s, D3DTSS_BUMPENVMAT00, float_bits(1.0f), cached_bump_env_mat00);
        reset_stage_state(s, D3DTSS_BUMPENVMAT01, float_bits(0.0f), cached_bump_env_mat01);
        reset_stage_state(s, D3DTSS_BUMPENVMAT10, float_bits(0.0f), cached_bump_env_mat10);
        reset_stage_state(s, D3DTSS_BUMPENVMAT11, float_bits(1.0f), cached_bump_env_mat11);
        reset_stage_state(s, D3DTSS_BUMPENVLSCALE, float_bits(1.0f), cached_bump_env_lscale);
        reset_stage_state(s, D3DTSS_BUMPENVLOFFSET, float_bits(0.0f), cached_bump_env_loffset);
    }
}

// ---- quality and switches -------------------------------------------------

void set_world_z_offset(f32 offset) { world_z_offset = offset; }
// The switches here just store a value and send nothing to the device; they take effect where
// drawing code reads them.
void set_exact_light_positions(bool exact) { exact_light_positions = exact; }
void set_shadows_enabled(bool enabled) { shadows_enabled = enabled; }
bool get_shadows_enabled() { return shadows_enabled; }

void set_quality_level(u32 level) {
    if (level == 0) level = 1;
    if (level > 4) level = 4;
    quality_level = level;
}

u32 get_shader_level() { return shader_level; }
// The player's choice can lower the quality but not lift it above the shader level: 4 with a
// shader level of 2 gives 2, and 1 with a shader level of 4 gives 1.
u32 get_effective_quality() { return quality_level < shader_level ? quality_level : shader_level; }
