/*
 * Builds one flat patch of 16 x 16 vertices and draws the scrolling ground with it, three rows of
 * a left and a right tile in each pass. create_background_grid fills the buffers, and grid_ready
 * stops the tile draws while either is missing. set_background_textures stores the sets that the
 * draws read from background_textures. The fixed draw needs only the a set, while the two shader
 * draws need both and choose their shaders by the number of lights. Depth writing is off while
 * tiles are drawn and on again afterwards.
 */
#include <cstring>
#include <vector>

#include "platform/interface_release.h"
#include "render/background_layers.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"

IDirect3DIndexBuffer9* background_index_buffer = nullptr;
IDirect3DVertexBuffer9* background_vertex_buffer = nullptr;
BackgroundTextureSets background_textures = {};
// Each colour word repeats one byte, so channel order does not matter here: 0x4C is 76 of 255,
// about 0.3, and 0xB2 is 178 of 255, about 0.7, the same levels draw_background_fixed puts in its
// own material.
BackgroundMaterial background_material = {{0, 0, 0, 0, 0, 0}, 0x4C4C4C4Cu, 0xB2B2B2B2u, 0xFFFFFFFFu, 16.0f, -0.75f};

namespace {

// Covers position, normal and one texture pair, 12 + 12 + 8 = 32 bytes. The stride is still 44, so
// the fixed pipeline steps over the 12 tangent bytes at the end of each vertex.
constexpr u32 GRID_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr u32 GRID_STRIDE = sizeof(BackgroundVertex);

bool fill_grid() {
    constexpr u32 cells = BACKGROUND_GRID_SIDE - 1;
    std::vector<f32> coords(3 * BACKGROUND_GRID_VERTICES, 0.0f);
    std::vector<u16> indices(BACKGROUND_GRID_INDICES);
    if (build_grid_strip(cells, cells, coords.data(), indices.data()) != BACKGROUND_GRID_INDICES) return false;

    void* index_memory = nullptr;
    if (FAILED(background_index_buffer->Lock(0, 0, &index_memory, 0)) || !index_memory) return false;
    std::memcpy(index_memory, indices.data(), indices.size() * sizeof(u16));
    background_index_buffer->Unlock();

    void* vertex_memory = nullptr;
    if (FAILED(background_vertex_buffer->Lock(0, 0, &vertex_memory, 0)) || !vertex_memory) return false;
    auto* v = static_cast<BackgroundVertex*>(vertex_memory);
    for (u32 i = 0; i < BACKGROUND_GRID_VERTICES; ++i) {
        const f32 u = coords[3 * i], w = coords[3 * i + 1];
        // Flat patch with the normal up and the tangent along x, the direction in which u grows.
        // The second texture coordinate is flipped: the grid point (0.25, 0.75) goes to x 0.5, z
        // 1.5 with texture (0.25, 0.25).
        v[i] = {2.0f * u, 0.0f, 2.0f * w, 0.0f, 1.0f, 0.0f, u, 1.0f - w, 1.0f, 0.0f, 0.0f};
    }
    background_vertex_buffer->Unlock();
    return true;
}

void draw_tile(f32 x, f32 z) {
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, x, 0.0f, z);
    set_world_matrix(&world);
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, BACKGROUND_GRID_VERTICES, 0,
                                     BACKGROUND_GRID_PRIMITIVES);
}

// The three rows from `row` on, left tiles at x -2 and right tiles at x 0: the first set on stage 0
// and, when given, the second set on stage 1.
void draw_rows(u32 row, f32 offset, const TextureId* left0, const TextureId* right0, u32 count0,
               const TextureId* left1, const TextureId* right1, u32 count1) {
    for (u32 k = 0; k < 3; ++k) {
        const u32 n = row + k;  // wraps for negative rows, as the texture numbers are taken unsigned
        // Back to signed before scaling, so row 0xFFFFFFFF counts as -1 and lies at z = -2 +
        // offset. Its texture number stays unsigned: with 4 textures, rows -1, 0 and 1 take 3, 0
        // and 1.
        const f32 z = 2.0f * static_cast<f32>(static_cast<i32>(n)) + offset;
        const u32 t0 = n % count0;
        bind_texture(0, left0[t0], true, true);
        // Each set wraps at its own count, so the two may differ in length. Without a second set,
        // stage 1 keeps its binding and count1 is not used.
        if (left1) bind_texture(1, left1[n % count1], true, true);
        draw_tile(-2.0f, z);
        bind_texture(0, right0[t0], true, true);
        if (right1) bind_texture(1, right1[n % count1], true, true);
        draw_tile(0.0f, z);
    }
}

void bind_grid_stream() {
    d3d_device->SetStreamSource(0, background_vertex_buffer, 0, GRID_STRIDE);
    d3d_device->SetIndices(background_index_buffer);
}

MaterialLighting background_lighting() {
    const BackgroundMaterial& m = background_material;
    return {m.ambient, m.diffuse, m.specular, m.specular_power};
}

bool grid_ready() { return d3d_device && background_index_buffer && background_vertex_buffer; }

// Finds the cache row for the state type so that the value goes through the state cache. A type
// without a case here is dropped before it reaches the device.
void set_stage(u32 stage, D3DTEXTURESTAGESTATETYPE type, u32 value) {
    u32* row = nullptr;
    switch (type) {
    case D3DTSS_COLOROP: row = cached_colour_op; break;
    case D3DTSS_COLORARG1: row = cached_colour_arg1; break;
    case D3DTSS_COLORARG2: row = cached_colour_arg2; break;
    case D3DTSS_ALPHAOP: row = cached_alpha_op; break;
    case D3DTSS_ALPHAARG1: row = cached_alpha_arg1; break;
    case D3DTSS_ALPHAARG2: row = cached_alpha_arg2; break;
    case D3DTSS_TEXTURETRANSFORMFLAGS: row = cached_texture_transform_flags; break;
    case D3DTSS_TEXCOORDINDEX: row = cached_texcoord_index; break;
    default: return;
    }
    set_texture_stage_state_cached(value, row, stage, type);
}

// Vertex constants the part shaders read that the background keeps at identity.
void upload_identity_constants() {
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &identity_matrix);
    set_vs_constants(VS_TEXTURE_TRANSFORMS, &t.m[0][0], 4);
    set_vs_constants(VS_TEXTURE_TRANSFORMS + 4, &t.m[0][0], 4);
    set_vs_constants(VS_PART_ROTATION_T, &t.m[0][0], 3);
}

// Set-up shared by both shader paths; returns the number of lights sent.
int begin_shader_path() {
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    for (u32 stage = 0; stage < 4; ++stage) set_stage(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    set_z_write_enable(false);
    return upload_light_positions(-1.0f);
}

// The shader is ensured before its table entry is read. A pixel slot past the table binds no pixel
// shader, which leaves the pixel work to the texture stages.
void bind_shader_pass(u32 method, u32 n, u32 pixel_slot) {
    ensure_texture_shader(method, n, VERTEX_PNTT);
    d3d_device->SetVertexShader(texture_shaders[method][n][layout_index(VERTEX_PNTT)]);
    d3d_device->SetPixelShader(pixel_slot < PIXEL_SHADER_SLOTS ? pixel_shaders[pixel_slot] : nullptr);
}

}  // namespace

bool create_background_grid() {
    release_background_grid();
    if (!d3d_device) return false;
    // Managed buffers survive a device reset, so the grid needs no rebuilding there. The chain of
    // && stops at the first failure, and a half-made pair is released below.
    bool ok = SUCCEEDED(d3d_device->CreateIndexBuffer(BACKGROUND_GRID_INDICES * sizeof(u16), D3DUSAGE_WRITEONLY,
                                                      D3DFMT_INDEX16, D3DPOOL_MANAGED, &background_index_buffer,
                                                      nullptr)) &&
              background_index_buffer;
    ok = ok && SUCCEEDED(d3d_device->CreateVertexBuffer(BACKGROUND_GRID_VERTICES * GRID_STRIDE, D3DUSAGE_WRITEONLY,
                                                        GRID_FVF, D3DPOOL_MANAGED, &background_vertex_buffer,
                                                        nullptr)) &&
         background_vertex_buffer;
    ok = ok && fill_grid();
    if (!ok) release_background_grid();
    return ok;
}

void release_background_grid() {
    release_interface(background_index_buffer);
    release_interface(background_vertex_buffer);
}

// Keeps the pointers and does not copy the ids, so the arrays must outlive the draws. An
// incomplete b set leaves the earlier b entry in place, although the a set has already been
// replaced.
void set_background_textures(u32 count_a, u32 count_b, const TextureId* a_left, const TextureId* a_right,
                             const TextureId* b_left, const TextureId* b_right) {
    if (count_a == 0 || !a_left || !a_right) return;
    background_textures.count_a = count_a;
    background_textures.a_left = a_left;
    background_textures.a_right = a_right;
    if (count_b == 0 || !b_left || !b_right) return;
    background_textures.count_b = count_b;
    background_textures.b_left = b_left;
    background_textures.b_right = b_right;
}

BackgroundMaterial* get_background_material() { return &background_material; }

void draw_background_fixed(u32 row, f32 offset, bool lit) {
    const BackgroundTextureSets& s = background_textures;
    if (s.count_a == 0 || !grid_ready()) return;

    set_render_state_bool_cached(lit ? TRUE : FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_stage(0, D3DTSS_COLOROP, lit ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    set_stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    set_stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    set_stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Disabling stage 1 ends the texture cascade, so a texture still bound there by a shader draw
    // has no effect.
    set_stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    set_stage(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (lit) {
        set_stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        D3DMATERIAL9 material = {};
        material.Diffuse = {0.7f, 0.7f, 0.7f, 0.7f};
        material.Ambient = {0.3f, 0.3f, 0.3f, 0.3f};
        d3d_device->SetMaterial(&material);
        apply_all_lights(-1.0f);
    }
    set_stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    set_z_write_enable(false);
    set_fvf_cached(GRID_FVF);
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    bind_grid_stream();

    draw_rows(row, offset, s.a_left, s.a_right, s.count_a, nullptr, nullptr, 1);

    set_z_write_enable(true);
    set_stage(0, D3DTSS_TEXCOORDINDEX, 0);
}

void draw_background_shader(u32 row, f32 offset) {
    const BackgroundTextureSets& s = background_textures;
    if (s.count_a == 0 || s.count_b == 0 || !grid_ready()) return;

    const int lights = begin_shader_path();
    // A negative count is treated as no lights. A count of SHADER_LIGHT_COUNTS or more matches
    // neither branch below: no tile is drawn, but the closing states are still set.
    const u32 n = lights < 0 ? 0 : static_cast<u32>(lights);
    const MaterialLighting lighting = background_lighting();
    upload_material_lighting(&lighting);
    set_render_state_bool_cached(FALSE, &cached_local_viewer, D3DRS_LOCALVIEWER);
    upload_identity_constants();
    bind_grid_stream();
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNTT)]);

    if (n < 3) {
        bind_shader_pass(4, n, 13 + n);
        draw_rows(row, offset, s.b_left, s.b_right, s.count_b, s.a_left, s.a_right, s.count_a);
    } else if (n < SHADER_LIGHT_COUNTS) {
        // Two point lights or more need more than one pass's worth of registers: the second pass
        // adds the rest of the light on top of the first.
        bind_shader_pass(3, n, 8 + n);
        draw_rows(row, offset, s.b_left, s.b_right, s.count_b, s.a_left, s.a_right, s.count_a);
        // Switched only once the first pass is down, so that the second adds to it. With depth
        // writing off, both passes are tested against the same depths. For n = 3 the pixel slots
        // are 11 and then 16.
        set_blend_mode(BLEND_ONE_ONE);
        bind_shader_pass(4, n, 13 + n);
        draw_rows(row, offset, s.b_left, s.b_right, s.count_b, nullptr, nullptr, 1);
    }

    set_z_write_enable(true);
    set_blend_mode(BLEND_OFF);
}

// One pass serves each light count it accepts, so the blend mode is left alone. The material goes
// up in packed form and the pixel slots start at 18, so n = 3 uses 21.
void draw_background_shader_hq(u32 row, f32 offset) {
    const BackgroundTextureSets& s = background_textures;
    if (s.count_a == 0 || s.count_b == 0 || !grid_ready()) return;

    const int lights = begin_shader_path();
    const u32 n = lights < 0 ? 0 : static_cast<u32>(lights);
    const MaterialLighting lighting = background_lighting();
    upload_material_lighting_packed(&lighting);
    set_render_state_bool_cached(FALSE, &cached_local_viewer, D3DRS_LOCALVIEWER);
    upload_identity_constants();
    bind_grid_stream();
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNTT)]);

    if (n < SHADER_LIGHT_COUNTS) {
        bind_shader_pass(5, n, 18 + n);
        draw_rows(row, offset, s.b_left, s.b_right, s.count_b, s.a_left, s.a_right, s.count_a);
    }
    set_z_write_enable(true);
}
