/*
 * Creates the sea's device resources and runs a height-field simulation on the graphics card.
 * create builds the grid and, from quality 3 up, the simulation textures, drop buffers and
 * shaders; update turns elapsed time into fixed steps and passes them to run_update. Each step
 * draws a screen quad twice, reading one height map while writing the other, and then blends the
 * queued drops into the result. After the last step a normal map and a du/dv map are derived from
 * the newest heights for drawing. Resources are released when the device is lost and rebuilt from
 * remembered settings on reset.
 */
#include "render/water_surface.h"

#include <cmath>
#include <cstring>
#include <string>

#include "compat/crt/rand.h"
#include "compat/d3dx9/d3dx9.h"
#include "platform/interface_release.h"
#include "render/background_layers.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/shaders/water_shaders.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"

namespace {

// Carries an error out of the nested helpers to the handler in create or run_update, where the
// clean-up is done.
struct WaterFailure {
    std::string text;
};

constexpr u32 DROP_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
constexpr u32 GRID_FVF = 0x40212;                                     // XYZ | NORMAL | TEX2 with a float3 second set
// The simulation's quad is stored behind the grid in the same two buffers, so sizes and offsets
// below count both.
constexpr u32 QUAD_VERTICES = 4;

// Must match the VERTEX_PNTT declaration used for drawing: position at 0, normal at 12, texture
// coordinates at 24, tangent at 32. The draw code also gives the stride as a plain 44.
struct GridVertex {
    f32 x, y, z;
    f32 nx, ny, nz;
    f32 u, v;
    f32 tx, ty, tz;
};
static_assert(sizeof(GridVertex) == 44);

// The offsets add up to 24 bytes: 12 for the position, 4 for the colour and 8 for the texture
// coordinates. WaterDropVertex has to keep this layout.
const D3DVERTEXELEMENT9 drop_elements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Fills vertex constants 4 to 7, right behind the four identity rows that run_update puts in 0 to
// 3.
void set_offsets(const f32 (&offsets)[4][2]) {
    for (u32 k = 0; k < 4; ++k) {
        const f32 c[4] = {offsets[k][0], offsets[k][1], 1.0f, 1.0f};
        set_vs_constants(4 + k, c, 1);
    }
}

void set_samplers(u32 filter, u32 address) {
    for (u32 s = 0; s < 4; ++s) set_sampler_filter_and_address(s, filter, address);
}

// *out receives a reference the caller must release. It is already set when SetRenderTarget fails,
// so the caller's handler has to release it then too.
void set_target(IDirect3DTexture9* texture, IDirect3DSurface9** out) {
    if (!texture || FAILED(texture->GetSurfaceLevel(0, out)) || !*out) throw WaterFailure{"Impossivel obter superficie."};
    if (FAILED(d3d_device->SetRenderTarget(0, *out))) throw WaterFailure{"Impossivel alterar render target."};
}

void begin_scene() {
    if (FAILED(d3d_device->BeginScene())) throw WaterFailure{"!begin scene"};
}
void end_scene() {
    if (FAILED(d3d_device->EndScene())) throw WaterFailure{"!end scene"};
}

template <typename Shader>
void load_shader(const char* name, Shader** out, const char* reported_name = nullptr) {
    // Kept in a local so that the shader's bytes stay alive until the create call returns. An
    // empty text counts as a failed load.
    const std::string text = water_shader_text(name);
    HRESULT hr;
    if constexpr (std::is_same_v<Shader, IDirect3DVertexShader9>)
        hr = text.empty() ? E_FAIL : d3d_device->CreateVertexShader(reinterpret_cast<const DWORD*>(text.c_str()), out);
    else
        hr = text.empty() ? E_FAIL : d3d_device->CreatePixelShader(reinterpret_cast<const DWORD*>(text.c_str()), out);
    if (FAILED(hr) || !*out) {
        const char* prefix =
            std::is_same_v<Shader, IDirect3DVertexShader9> ? "Impossivel carregar vshader " : "Impossivel carregar pshader ";
        throw WaterFailure{std::string(prefix) + (reported_name ? reported_name : name)};
    }
}

// The drop's four vertices, in the order 2r + c (row r, column c).
void fill_quad(WaterDropQuad& quad, const f32 (&xy)[4][2], u8 a) {
    // Repeats the strength in all four channels: 0x33 becomes 0x33333333.
    const u32 colour = 0x01010101u * a;
    // Bit 0 of k is the column and bit 1 the row. v is flipped, so corner 0 gets (0, 1) and corner
    // 3 gets (1, 0).
    for (u32 k = 0; k < 4; ++k)
        quad.v[k] = {xy[k][0], xy[k][1], 0.0f, colour, static_cast<f32>(k & 1), 1.0f - static_cast<f32>(k >> 1)};
}

u8 strength_byte(f32 strength) {
    f32 s = std::fabs(strength);
    if (!(s >= 0.0f)) s = 0.0f;  // NaN
    if (s > 1.0f) s = 1.0f;
    return static_cast<u8>(s * 255.0f);
}

}  // namespace

WaterSurface::WaterSurface() = default;
WaterSurface::~WaterSurface() = default;

// Releases whatever exists and builds everything anew. Any failure throws to the handler at the
// end, which releases the partial result and returns false, so the sea is either complete or
// absent.
bool WaterSurface::create(bool with_effects, TextureId floor, TextureId reflection,
                          const TextureId frame_ids[WATER_FRAME_COUNT]) {
    // The reset passes our own frame table back in.
    TextureId kept[WATER_FRAME_COUNT] = {};
    if (frame_ids) std::memcpy(kept, frame_ids, sizeof kept);
    release();
    u16* indices = nullptr;
    try {
        if (!d3d_device) throw WaterFailure{"D3D device invalido"};
        // Without effects the quality is 1, the animated-texture sea, whatever the effective
        // setting is.
        quality = with_effects ? get_effective_quality() : 1;
        // Unlike quality, this survives release, also after a failed creation, so that a device
        // reset knows there is a sea to rebuild.
        created_quality = quality;
        floor_texture = floor;
        reflection_texture = reflection;
        std::memcpy(frames, kept, sizeof frames);
        anim_clock = 0.0f;

        grid_index_count = WATER_GRID_INDEX_COUNT;
        grid_vertex_count = WATER_GRID_VERTEX_COUNT;
        const u32 index_total = grid_index_count + QUAD_VERTICES, vertex_total = grid_vertex_count + QUAD_VERTICES;
        if (FAILED(d3d_device->CreateIndexBuffer(index_total * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                 &grid_ib, nullptr)) ||
            !grid_ib)
            throw WaterFailure{"Impossivel criar indices"};
        if (FAILED(d3d_device->CreateVertexBuffer(vertex_total * sizeof(GridVertex), D3DUSAGE_WRITEONLY, GRID_FVF,
                                                  D3DPOOL_DEFAULT, &grid_vb, nullptr)) ||
            !grid_vb)
            throw WaterFailure{"Impossivel criar vertices"};

        f32 coords[WATER_GRID_VERTEX_COUNT * 3] = {};
        indices = new u16[index_total];
        build_grid_strip(20, 20, coords, indices);
        // The quad's indices simply continue after the grid's vertices. Its four corners are
        // written in the order 2r + c, which works as a two-triangle strip.
        for (u32 k = 0; k < QUAD_VERTICES; ++k) indices[grid_index_count + k] = static_cast<u16>(grid_vertex_count + k);
        void* p = nullptr;
        if (FAILED(grid_vb->Lock(0, 0, &p, 0)) || !p) throw WaterFailure{"Impossivel criar vertices"};
        GridVertex* v = static_cast<GridVertex*>(p);
        for (u32 i = 0; i < grid_vertex_count; ++i) {
            const f32 u = coords[3 * i], w = coords[3 * i + 1];
            // Stretches the 0 to 1 coordinates to -2 to 2 on a flat plane at y = 0: u = 0.25 lands
            // at x = -1. The normal points up and the tangent along x.
            v[i] = {4.0f * u - 2.0f, 0.0f, 4.0f * w - 2.0f, 0, 1, 0, u, w, 1, 0, 0};
        }
        // The screen quad of the simulation passes.
        for (u32 r = 0; r < 2; ++r)
            for (u32 c = 0; c < 2; ++c)
                v[grid_vertex_count + 2 * r + c] = {c ? 1.0f : -1.0f, r ? 1.0f : -1.0f, 0, 0, 0, 1,
                                                    static_cast<f32>(c), 1.0f - static_cast<f32>(r), 1, 0, 0};
        grid_vb->Unlock();
        p = nullptr;
        if (FAILED(grid_ib->Lock(0, 0, &p, 0)) || !p) throw WaterFailure{"Impossivel criar indices"};
        std::memcpy(p, indices, index_total * 2);
        grid_ib->Unlock();
        delete[] indices;
        // Cleared because the handler deletes this pointer as well; a later failure would
        // otherwise free the array twice.
        indices = nullptr;

        // The animated-texture sea needs nothing but the grid.
        if (quality < 3) return true;

        D3DVIEWPORT9 viewport;
        if (FAILED(d3d_device->GetViewport(&viewport))) throw WaterFailure{"Impossivel obter viewport"};
        // Square whatever the window's shape: a width of 1280 gives 1024 and a width of 800 gives
        // 512.
        sim_width = sim_height = floor_pow2(viewport.Width < 1024 ? viewport.Width : 1024);
        const u32 n = sim_width;
        struct Target {
            IDirect3DTexture9** texture;
            const char* text;
        };
        const Target targets[] = {{&height_maps[0], "Impossivel criar _swap[0]"},
                                  {&height_maps[1], "Impossivel criar _swap[1]"},
                                  {&normal_map, "Impossivel criar _normalmap"},
                                  {&dudv_map, "Impossivel criar _dudvmap"}};
        // Each texture is created through a pointer to its member, so release finds it even when a
        // later one fails.
        for (const Target& t : targets)
            if (n == 0 || FAILED(d3d_device->CreateTexture(n, n, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                           D3DPOOL_DEFAULT, t.texture, nullptr)) ||
                !*t.texture)
                throw WaterFailure{t.text};

        // In the managed pool, unlike the render targets, so it can be locked and filled from
        // here.
        if (FAILED(d3d_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &drop_texture, nullptr)) ||
            !drop_texture)
            throw WaterFailure{"Impossivel criar _gota"};
        D3DLOCKED_RECT locked;
        if (FAILED(drop_texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits)
            throw WaterFailure{"Impossivel travar _gota"};
        for (u32 r = 0; r < 16; ++r)
            for (u32 c = 0; c < 16; ++c) {
                // Maps texel centres to -1 to 1: column 0 gives -0.9375 and column 8 gives 0.0625.
                const f32 x = (static_cast<f32>(c) + 0.5f) * 0.125f - 1.0f;
                const f32 y = (static_cast<f32>(r) + 0.5f) * 0.125f - 1.0f;
                const f32 h = 1.0f - x * x - y * y;
                u8* texel = static_cast<u8*>(locked.pBits) + r * locked.Pitch + c * 4;
                texel[0] = texel[1] = texel[2] = 255;
                // A hemisphere of height about 51 (0.2 in the velocity channel).
                texel[3] = static_cast<u8>(std::sqrt(h > 0.0f ? h : 0.0f) * 51.1998f);
            }
        if (FAILED(drop_texture->UnlockRect(0))) throw WaterFailure{"Impossivel travar _gota"};

        if (FAILED(d3d_device->CreateVertexDeclaration(drop_elements, &drop_declaration)) || !drop_declaration)
            throw WaterFailure{"Impossivel registrar tipo de vertice"};
        if (FAILED(d3d_device->CreateIndexBuffer(WATER_DROP_LIMIT * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                 D3DPOOL_DEFAULT, &drop_ib, nullptr)) ||
            !drop_ib)
            throw WaterFailure{"Impossivel criar indices"};
        p = nullptr;
        if (FAILED(drop_ib->Lock(0, 0, &p, 0)) || !p) throw WaterFailure{"Impossivel criar indices"};
        u16* di = static_cast<u16*>(p);
        for (u32 q = 0; q < WATER_DROP_LIMIT; ++q) {
            // Indices are 16 bits wide, so 4 * WATER_DROP_LIMIT must not exceed 65536.
            const u16 b = static_cast<u16>(4 * q);
            // Two triangles over corners in the order 2r + c: quad 1 gets 4, 5, 7 and 4, 7, 6.
            const u16 quad[6] = {b, u16(b + 1), u16(b + 3), b, u16(b + 3), u16(b + 2)};
            std::memcpy(di + 6 * q, quad, sizeof quad);
        }
        drop_ib->Unlock();
        // Dynamic use is what allows draw_drops to lock the buffer with D3DLOCK_DISCARD at each
        // step.
        if (FAILED(d3d_device->CreateVertexBuffer(WATER_DROP_LIMIT * 4 * sizeof(WaterDropVertex),
                                                  D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, DROP_FVF, D3DPOOL_DEFAULT,
                                                  &drop_vb, nullptr)) ||
            !drop_vb)
            throw WaterFailure{"Impossivel criar vertices"};

        // Needed by the simulation from quality 3 up, whichever drawing shaders are loaded next.
        load_shader("_deslpos", &position_vs);
        load_shader("_passo1", &step1_ps);
        load_shader("_passo2", &step2_ps);
        load_shader("_normal", &normal_ps);
        load_shader("_dudv", &dudv_ps);
        // Quality 3 draws in several passes and gets the refraction, mirror, diffuse and specular
        // sets; higher qualities load only the per-pixel set. draw recognises the available set by
        // its non-null pointers.
        if (quality == 3) {
            static const char* const refraction[3][2] = {{"_refracao_l1_vs", "_refracao_l1_ps"},
                                                         {"_refracao_l2_vs", "_refracao_l2_ps"},
                                                         {"_refracao_l3_vs", "_refracao_l3_ps"}};
            static const char* const mirror[3][2] = {{"_espelho_l1_vs", "_espelho_l1_ps"},
                                                     {"_espelho_l2_vs", "_espelho_l2_ps"},
                                                     {"_espelho_l3_vs", "_espelho_l3_ps"}};
            for (u32 k = 0; k < 3; ++k) {
                load_shader(refraction[k][0], &refraction_vs[k]);
                load_shader(refraction[k][1], &refraction_ps[k]);
            }
            for (u32 k = 0; k < 3; ++k) {
                load_shader(mirror[k][0], &mirror_vs[k], refraction[k][0]);
                load_shader(mirror[k][1], &mirror_ps[k], refraction[k][1]);
            }
            // Index 0 is for three lights and index 1 for four, matching the n - 3 in draw.
            load_shader("_diffuse_l3_vs", &diffuse_vs[0]);
            load_shader("_diffuse_l3_ps", &diffuse_ps[0]);
            load_shader("_diffuse_l4_vs", &diffuse_vs[1]);
            load_shader("_diffuse_l4_ps", &diffuse_ps[1]);
            load_shader("_especular_l3_vs", &specular_vs[0]);
            load_shader("_especular_l3_ps", &specular_ps[0]);
            load_shader("_especular_l4_vs", &specular_vs[1]);
            load_shader("_especular_l4_ps", &specular_ps[1]);
        } else {
            static const char* const per_pixel[4][2] = {{"_ql8_l1_vs", "_ql8_l1_ps"},
                                                        {"_ql8_l2_vs", "_ql8_l2_ps"},
                                                        {"_ql8_l3_vs", "_ql8_l3_ps"},
                                                        {"_ql8_l4_vs", "_ql8_l4_ps"}};
            // Entry k serves k + 1 lights.
            for (u32 k = 0; k < 4; ++k) {
                load_shader(per_pixel[k][0], &per_pixel_vs[k]);
                load_shader(per_pixel[k][1], &per_pixel_ps[k]);
            }
        }

        // The current state starts at rest: every channel 0.5. The previous one is written
        // before it is read.
        IDirect3DSurface9* saved = nullptr;
        if (FAILED(d3d_device->GetRenderTarget(0, &saved)) || !saved)
            throw WaterFailure{"Impossivel obter render target antigo"};
        IDirect3DSurface9* surface = nullptr;
        D3DVIEWPORT9 saved_viewport;
        // SetRenderTarget resets the viewport to the size of the new target, so it has to be saved
        // here and put back after the old target returns.
        d3d_device->GetViewport(&saved_viewport);
        // Errors are noted in ok and failure rather than thrown at once, because the old render
        // target must be restored and its reference released first.
        bool ok = SUCCEEDED(height_maps[0]->GetSurfaceLevel(0, &surface)) && surface;
        const char* failure = "Impossivel obter superficie.";
        if (ok) {
            ok = SUCCEEDED(d3d_device->SetRenderTarget(0, surface));
            failure = "Impossivel alterar render target.";
        }
        // 0x80 is 128 / 255, about 0.502, the nearest byte to the rest value.
        if (ok) d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80808080, 1.0f, 0);
        release_interface(surface);
        const bool restored = SUCCEEDED(d3d_device->SetRenderTarget(0, saved));
        d3d_device->SetViewport(&saved_viewport);
        saved->Release();
        if (!ok) throw WaterFailure{failure};
        if (!restored) throw WaterFailure{"Impossivel reativar render target anterior"};

        // From quality 3 up this clock holds unspent simulation seconds, so the first update
        // starts with one second in hand.
        anim_clock = 1.0f;
        return true;
    } catch (const WaterFailure&) {
        // Null when the array was already freed or never allocated, and deleting null does
        // nothing.
        delete[] indices;
        release();
        return false;
    }
}

// Leaves created_quality, the texture ids and the frame table alone, because on_device_reset needs
// them to build the sea again.
void WaterSurface::release() {
    for (IDirect3DTexture9*& t : height_maps) release_interface(t);
    release_interface(normal_map);
    release_interface(dudv_map);
    release_interface(drop_texture);
    release_interface(position_vs);
    release_interface(step1_ps);
    release_interface(step2_ps);
    release_interface(normal_ps);
    release_interface(dudv_ps);
    for (u32 k = 0; k < 3; ++k) {
        release_interface(refraction_vs[k]);
        release_interface(refraction_ps[k]);
        release_interface(mirror_vs[k]);
        release_interface(mirror_ps[k]);
    }
    for (u32 k = 0; k < 2; ++k) {
        release_interface(diffuse_vs[k]);
        release_interface(diffuse_ps[k]);
        release_interface(specular_vs[k]);
        release_interface(specular_ps[k]);
    }
    for (u32 k = 0; k < 4; ++k) {
        release_interface(per_pixel_vs[k]);
        release_interface(per_pixel_ps[k]);
    }
    release_interface(grid_vb);
    release_interface(grid_ib);
    release_interface(drop_vb);
    release_interface(drop_ib);
    release_interface(drop_declaration);
    grid_index_count = grid_vertex_count = 0;
    // Drops queued but not yet drawn are discarded with the buffers.
    positive_count = negative_count = 0;
    // Zero makes draw return at once and is_water_surface_created answer false.
    quality = 0;
}

// The buffers and render targets are in the default pool, and Direct3D 9 refuses a reset while
// such resources exist.
void WaterSurface::on_device_lost() { release(); }

void WaterSurface::on_device_reset() {
    // A created_quality of zero means there is nothing to rebuild. Otherwise 3 or more asks for
    // effects again, and create reads the current effective quality anew.
    if (created_quality != 0) create(created_quality >= 3, floor_texture, reflection_texture, frames);
}

// Queues a square of side 2 * radius for the next simulation step. Positions are in the target's
// own space, -1 to 1 on both axes. Once its list is full, further drops of that sign are ignored.
void WaterSurface::add_drop(f32 x, f32 y, f32 radius, f32 strength) {
    // A strength of exactly zero goes to the negative list with byte 0, where it has no effect.
    const bool positive = strength > 0.0f;
    u32& count = positive ? positive_count : negative_count;
    if (count >= WATER_DROP_LIMIT) return;
    const f32 xy[4][2] = {{x - radius, y - radius}, {x + radius, y - radius}, {x - radius, y + radius},
                          {x + radius, y + radius}};
    fill_quad((positive ? positive_drops : negative_drops)[count], xy, strength_byte(strength));
    ++count;
}

// The corners are x, y pairs row by row (two of the first row, then two of the second), not in
// order around the outline, which would fold the quad over itself.
void WaterSurface::add_drop_quad(const f32 corners[8], f32 strength) {
    if (!corners) return;
    const bool positive = strength > 0.0f;
    u32& count = positive ? positive_count : negative_count;
    if (count >= WATER_DROP_LIMIT) return;
    const f32 xy[4][2] = {{corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]},
                          {corners[6], corners[7]}};
    fill_quad((positive ? positive_drops : negative_drops)[count], xy, strength_byte(strength));
    ++count;
}

void WaterSurface::add_rain_drops() {
    // Spreads the random range over 0 to 2, so that subtracting 1 gives positions from -1 to 1.
    constexpr f32 scale = 2.0f / static_cast<f32>(crt::RAND_MAX_VALUE);
    // With a drop_strength of 1 the strengths run from -0.2 to 0.2, so the colour byte is at most
    // 51.
    const f32 hi = 0.2f * drop_strength, lo = -0.2f * drop_strength;
    // Ten drops for every simulation step, so the amount of rain follows simulated time and not
    // the frame rate. They share the lists and their limit with drops queued by callers.
    for (int k = 0; k < 10; ++k) {
        const f32 x = static_cast<f32>(crt::rand()) * scale - 1.0f;
        const f32 y = static_cast<f32>(crt::rand()) * scale - 1.0f;
        const f32 strength = lo + static_cast<f32>(crt::rand()) * (hi - lo) / static_cast<f32>(crt::RAND_MAX_VALUE);
        add_drop(x, y, 0.2f, strength);
    }
}

// Afterwards height_maps[0] is the render target and height_maps[1], the map written last, is on
// all four stages. The caller must release the surface in *out.
void WaterSurface::swap_height_maps(IDirect3DSurface9** out) {
    IDirect3DTexture9* t = height_maps[0];
    height_maps[0] = height_maps[1];
    height_maps[1] = t;
    for (u32 s = 0; s < 4; ++s) {
        // The new target was being sampled a moment ago, and a texture must not be read and
        // rendered to at once, so the stages are cleared before set_target.
        d3d_device->SetTexture(s, nullptr);
        forget_stage_texture(s);
    }
    set_target(height_maps[0], out);
    // All four stages get the same map because each samples it at its own offset from set_offsets.
    // A stage that needs another texture must be bound after this call.
    for (u32 s = 0; s < 4; ++s) d3d_device->SetTexture(s, height_maps[1]);
}

// Covers the whole target, using the vertex and pixel shaders set by the caller. It ends with
// fixed values, culling CCW and depth test and writing on, rather than the ones it found.
void WaterSurface::draw_screen_quad() {
    set_z_enable(false);
    set_z_write_enable(false);
    set_cull_mode(D3DCULL_NONE);
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNTT)]);
    d3d_device->SetStreamSource(0, grid_vb, 0, sizeof(GridVertex));
    d3d_device->SetIndices(grid_ib);
    // Starts at the first index behind the grid; those four indices form a strip of two triangles.
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, grid_vertex_count + QUAD_VERTICES, grid_index_count, 2);
    set_cull_mode(D3DCULL_CCW);
    set_z_enable(true);
    set_z_write_enable(true);
}

// Blends the two drop lists into the current target with the fixed-function pipeline, then empties
// them. It must run inside a scene, and it leaves the shaders off and the last blend mode set,
// which run_update corrects afterwards.
void WaterSurface::draw_drops() {
    set_sampler_state_cached(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    set_sampler_state_cached(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    set_sampler_state_cached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    set_sampler_state_cached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    set_z_enable(false);
    set_z_write_enable(false);
    set_cull_mode(D3DCULL_NONE);
    // The drop's colour is its strength, unlit.
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    // The texture is white, so the colour that comes out is the vertex strength, while the alpha
    // from the texture gives the drop its round shape.
    set_texture_stage_state_cached(D3DTOP_MODULATE, cached_colour_op, 0, D3DTSS_COLOROP);
    set_texture_stage_state_cached(D3DTA_TEXTURE, cached_colour_arg1, 0, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(D3DTA_DIFFUSE, cached_colour_arg2, 0, D3DTSS_COLORARG2);
    set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_alpha_op, 0, D3DTSS_ALPHAOP);
    set_texture_stage_state_cached(D3DTA_TEXTURE, cached_alpha_arg1, 0, D3DTSS_ALPHAARG1);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_colour_op, 1, D3DTSS_COLOROP);
    d3d_device->SetTexture(0, drop_texture);
    forget_stage_texture(0);
    // Only green, the velocity channel, may change; without this mask the drops would also
    // overwrite the other channels of the state.
    set_colour_write_mask(D3DCOLORWRITEENABLE_GREEN);
    d3d_device->SetTransform(D3DTS_WORLD, &identity_matrix);
    set_vertex_declaration(drop_declaration);
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    set_fvf_cached(DROP_FVF);
    d3d_device->SetStreamSource(0, drop_vb, 0, sizeof(WaterDropVertex));
    d3d_device->SetIndices(drop_ib);

    struct List {
        const WaterDropQuad* quads;
        u32 count;
        BlendMode mode;
    };
    // A positive strength lowers the velocity, a negative one raises it.
    const List lists[2] = {{positive_drops, positive_count, BLEND_SUBTRACT}, {negative_drops, negative_count, BLEND_ADD}};
    // Both lists go through the same buffer. Locking with discard gives fresh memory each time, so
    // the second copy cannot disturb the first draw still waiting on the card.
    for (const List& list : lists) {
        void* p = nullptr;
        // A failed lock skips this list; its drops are still cleared below and not tried again.
        if (FAILED(drop_vb->Lock(0, 0, &p, D3DLOCK_DISCARD)) || !p) continue;
        std::memcpy(p, list.quads, list.count * sizeof(WaterDropQuad));
        drop_vb->Unlock();
        set_blend_mode(list.mode);
        // Four vertices and two triangles per drop: 10 drops use 40 vertices and 20 triangles.
        if (list.count) d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4 * list.count, 0, 2 * list.count);
    }
    set_cull_mode(D3DCULL_CCW);
    set_colour_write_mask(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                          D3DCOLORWRITEENABLE_ALPHA);
    set_z_enable(true);
    set_z_write_enable(true);
    // Each drop acts in one step only. When an update runs several steps, drops queued by callers
    // go into the first.
    positive_count = negative_count = 0;
}

// anim_clock has two meanings: below quality 3 it is a position in the 64-frame animation,
// otherwise the seconds not yet simulated.
void WaterSurface::update(f32 dt) {
    if (quality < 3) {
        // As below: a delta that is not a number of seconds changes nothing, and a huge one wraps
        // at once (subtracting 64 from it would never bring it under 64).
        if (!std::isfinite(dt)) return;
        // Sixty frames a second: half a second advances 30 frames, and the loop of 64 takes about
        // 1.07 seconds.
        anim_clock += 60.0f * dt;
        // A finite but enormous dt can still overflow the product to infinity, which then starts
        // again at frame 0.
        if (!std::isfinite(anim_clock)) anim_clock = 0.0f;
        if (anim_clock >= 64.0f * 64.0f) anim_clock = std::fmod(anim_clock, 64.0f);
        while (anim_clock >= 64.0f) anim_clock -= 64.0f;
        return;
    }
    if (dt == 0.0f || !std::isfinite(dt)) return;
    anim_clock += dt;
    // Too little time for a step; it stays in the clock and counts towards the next update.
    if (anim_clock < WATER_STEP) return;
    u32 steps = 0;
    // A long stall only loses time: beyond the most steps an update runs nothing is run (and
    // subtracting one step at a time from a huge clock would never end).
    if (anim_clock >= WATER_STEP * 64.0f) {
        // Keeps only the part below one step, so the loop that follows has nothing left to
        // subtract.
        anim_clock = std::fmod(anim_clock, WATER_STEP);
        steps = WATER_SIMULATION_STEPS_MAX;
    }
    while (anim_clock >= WATER_STEP) {
        anim_clock -= WATER_STEP;
        ++steps;
    }
    // Steps beyond the limit are lost, not carried over; only the remainder under one step stays
    // in anim_clock.
    if (steps > WATER_SIMULATION_STEPS_MAX) steps = WATER_SIMULATION_STEPS_MAX;
    run_update(steps);
}

namespace {

// What the update replaces, put back on every way out of it.
struct SavedFrame {
    // Owns a reference to the old target, given back by restore.
    IDirect3DSurface9* target = nullptr;
    D3DVIEWPORT9 viewport = {};
    // Each flag is raised only after its part has been saved, so leaving early restores no values
    // that were never read.
    bool have_viewport = false;
    bool have_transforms = false;
    D3DMATRIX transforms[3] = {};
    // Eight registers, because the simulation overwrites 0 to 3 with identity rows and 4 to 7 with
    // sampling offsets.
    f32 constants[8 * 4] = {};

    static constexpr D3DTRANSFORMSTATETYPE kinds[3] = {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD};

    // Restores what was saved; false (with the first message) when the device refuses.
    const char* restore() {
        // Null means the device accepted everything; otherwise the first message is kept and the
        // remaining parts are still restored.
        const char* failure = nullptr;
        // The target has to come before the viewport, because setting a render target resets the
        // viewport to the target's full size.
        if (target) {
            if (FAILED(d3d_device->SetRenderTarget(0, target))) failure = "Impossivel reativar render target anterior";
            target->Release();
            target = nullptr;
        }
        if (have_viewport) {
            if (FAILED(d3d_device->SetViewport(&viewport)) && !failure) failure = "Impossivel reativar viewport anterior";
            have_viewport = false;
        }
        if (have_transforms) {
            for (int k = 0; k < 3; ++k) d3d_device->SetTransform(kinds[k], &transforms[k]);
            set_vs_constants(0, constants, 8);
            have_transforms = false;
        }
        d3d_device->SetVertexShader(nullptr);
        d3d_device->SetPixelShader(nullptr);
        // The update sets textures directly on the device, so the ids remembered for these stages
        // are no longer true.
        for (u32 s = 0; s < 4; ++s) forget_stage_texture(s);
        return failure;
    }
    // Covers the ways out by exception. After a successful explicit restore the flags are down,
    // and just the shaders and stage ids are cleared once more.
    ~SavedFrame() {
        if (d3d_device) restore();
    }
};

}  // namespace

// Saves the frame's state, runs the given steps, derives the two drawing maps and restores the
// state. A failure ends the update early and is not reported to the caller.
void WaterSurface::run_update(u32 steps) {
    IDirect3DSurface9* surface = nullptr;
    SavedFrame saved;
    try {
        if (!height_maps[0]) throw WaterFailure{"_swap[0] invalido"};
        if (FAILED(d3d_device->GetViewport(&saved.viewport))) throw WaterFailure{"Impossivel obter viewport"};
        saved.have_viewport = true;
        if (FAILED(d3d_device->GetRenderTarget(0, &saved.target)) || !saved.target)
            throw WaterFailure{"Impossivel obter render target antigo"};
        const u32 n = sim_width;
        const D3DVIEWPORT9 viewport = {0, 0, n, n, 0.0f, 1.0f};
        d3d_device->SetViewport(&viewport);
        for (int k = 0; k < 3; ++k) d3d_device->GetTransform(SavedFrame::kinds[k], &saved.transforms[k]);
        d3d_device->GetVertexShaderConstantF(0, saved.constants, 8);
        saved.have_transforms = true;
        // With identity transforms the drops' -1 to 1 positions reach the target unchanged.
        for (int k = 0; k < 3; ++k) d3d_device->SetTransform(SavedFrame::kinds[k], &identity_matrix);
        for (u32 s = 0; s < 4; ++s)
            set_texture_stage_state_cached(D3DTTFF_DISABLE, cached_texture_transform_flags, s,
                                           D3DTSS_TEXTURETRANSFORMFLAGS);
        set_blend_mode(BLEND_OFF);
        set_samplers(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
        const f32 identity_rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        set_vs_constants(0, identity_rows, 4);
        d3d_device->SetVertexShader(position_vs);

        // Texel centres: D3D samples a full-target quad at the texel corners.
        const f32 h = 0.5f / static_cast<f32>(n), d = 1.0f / static_cast<f32>(n);
        // Two swaps per step return the maps to their places. With A in height_maps[0], pass 1
        // reads A and writes B, then pass 2 reads B and writes A, so height_maps[0] holds the
        // newest state after each step. In a map of 1024 texels, h is 1/2048 and moves the sample
        // to the texel's centre, and d is 1/1024, one texel further.
        for (u32 step = 0; step < steps; ++step) {
            // Pass 1: the neighbour sum of right, left and below into red.
            set_offsets({{h, h}, {h + d, h}, {h - d, h}, {h, h + d}});
            swap_height_maps(&surface);
            begin_scene();
            set_ps_constant(2, sim_c, sim_c, sim_c, sim_c);
            set_ps_constant(3, 0.5f, 0, 0, 0);
            set_ps_constant(4, 1, 0, 0, 0);
            set_ps_constant(5, 0, 1, 1, 1);
            set_ps_constant(6, 0, 0, 1, 0);
            set_ps_constant(7, 0.5f, 0.5f, 0.5f, 0.5f);
            d3d_device->SetPixelShader(step1_ps);
            draw_screen_quad();
            end_scene();
            // swap_height_maps stores the next surface in the same variable, so this one has to be
            // released first.
            release_interface(surface);

            // Pass 2: the texel above completes the sum; velocity and height advance.
            swap_height_maps(&surface);
            // The last two entries only fill registers 6 and 7; register 6 gets its real value
            // below.
            const f32 pass2_offsets[4][2] = {{h, h}, {h, h - d}, {0, 0}, {0, 0}};
            set_offsets(pass2_offsets);
            // Must follow swap_height_maps, which has just put the height map on stage 2 as well.
            bind_texture(2, floor_texture, true, true);
            // The mask scrolls with the level: a twelfth of the floor texture spans the sea.
            const f32 floor_offset[4] = {0.0f, (world_z_offset - 2.0f) * 0.020833334f, 1.0f, 0.083333336f};
            // Replaces the third offset, register 4 + 2, so it has to come after set_offsets.
            set_vs_constants(6, floor_offset, 1);
            begin_scene();
            set_ps_constant(0, 0, sim_b, 0, 0);
            set_ps_constant(1, 0, 0, sim_a, sim_a);
            set_ps_constant(4, 0, 0, 0.98f, 0.98f);
            set_ps_constant(5, 0, 0.5f, 0, 0);
            set_ps_constant(6, 0, 1, 0, 0);
            set_ps_constant(7, 1, 0, 0, 1);
            d3d_device->SetPixelShader(step2_ps);
            draw_screen_quad();

            // The rain is queued here and drawn straight away into the state pass 2 has just
            // written, within the same scene.
            add_rain_drops();
            draw_drops();
            set_blend_mode(BLEND_OFF);
            // draw_drops switched the vertex shader off, and pass 1 of the next step does not set
            // it again.
            d3d_device->SetVertexShader(position_vs);
            end_scene();
            release_interface(surface);
        }

        // The normal map and the du/dv map from the new heights.
        set_samplers(D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
        // The two maps share one procedure and differ only in target, pixel shader and these
        // constants.
        struct Derived {
            IDirect3DTexture9* target;
            IDirect3DPixelShader9* shader;
            f32 c2[4], c3[4], c4x, c5y;
        };
        const Derived derived[2] = {{normal_map, normal_ps, {0.5f, 0.5f, 0, 0}, {0, 0, 1, 1}, -1.15f, -1.15f},
                                    {dudv_map, dudv_ps, {0.5f, 0.5f, 1, 0}, {0, 0, 1, 0}, -0.23f, -0.23f}};
        // Each map is computed from height_maps[0], the state left by the last step.
        for (const Derived& map : derived) {
            set_target(map.target, &surface);
            begin_scene();
            // Has to wait for set_target: until then height_maps[0] may still be the render
            // target.
            for (u32 s = 0; s < 4; ++s) d3d_device->SetTexture(s, height_maps[0]);
            // The four neighbours, one texel right, left, below and above, from which the shader
            // can take the slope.
            set_offsets({{h + d, h}, {h - d, h}, {h, h + d}, {h, h - d}});
            set_ps_constant(1, 1, 1, 0, 0);
            set_ps_constants(2, map.c2, 1);
            set_ps_constants(3, map.c3, 1);
            set_ps_constant(4, map.c4x, 0, 0, 0);
            set_ps_constant(5, 0, map.c5y, 0, 0);
            d3d_device->SetVertexShader(position_vs);
            d3d_device->SetPixelShader(map.shader);
            draw_screen_quad();
            end_scene();
            release_interface(surface);
        }
        // Takes the height map off the stages, so it is not still bound for reading when the next
        // update renders to it.
        for (u32 s = 0; s < 4; ++s) d3d_device->SetTexture(s, nullptr);
        // Called here, and not left to the destructor, because only this call can see the failure
        // message.
        if (const char* failure = saved.restore()) throw WaterFailure{failure};
    } catch (const WaterFailure&) {
        // The surfaces held are given back; what was replaced is restored by `saved` as it goes.
        release_interface(surface);
    }
}

// ---- the program-wide sea ---------------------------------------------------------------------

void update_water_surface(f32 dt) { water_surface.update(dt); }
bool create_water_surface(bool with_effects, TextureId floor, TextureId reflection, const TextureId* frame_ids) {
    return water_surface.create(with_effects, floor, reflection, frame_ids);
}
// True for the animated-texture sea as well. False after a failed creation, and between a lost
// device and its reset.
bool is_water_surface_created() { return water_surface.quality > 0; }
// Drops are used up only by simulation steps, so below quality 3 they wait in the lists until
// release clears them.
void add_water_drop(f32 x, f32 y, f32 radius, f32 strength) { water_surface.add_drop(x, y, radius, strength); }
void add_water_drop_quad(const f32* corners, f32 strength) { water_surface.add_drop_quad(corners, strength); }
void water_device_lost() { water_surface.on_device_lost(); }
void water_device_reset() { water_surface.on_device_reset(); }
void release_water() {
    water_surface.release();
    // Gone for good, not only until the next reset: the reset after a game would otherwise build
    // it again in the menus, with that game's texture ids and effects setting, and the next level
    // would find it made and never pass its own.
    water_surface.created_quality = 0;
    water_surface.floor_texture = water_surface.reflection_texture = 0;
    for (TextureId& frame : water_surface.frames) frame = 0;
}
