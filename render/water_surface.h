// The sea under the level: at graphic quality 3 and 4 a height field in two render-target
// textures advanced on the graphics card 60 steps a second, with rain and the drops behaviours
// throw into it, and a normal map and a du/dv map derived from it for the drawing; at quality 1
// and 2 an animated sequence of 64 textures. Its ten parameters are set by the level file.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"
#include "render/texture_slots.h"

constexpr u32 WATER_FRAME_COUNT = 64;
constexpr u32 WATER_DROP_LIMIT = 100;  // per list
constexpr u32 WATER_GRID_INDEX_COUNT = 821;
constexpr u32 WATER_GRID_VERTEX_COUNT = 441;
// Steps run by one update; the time beyond them is dropped. Two keep the full 60 steps a second
// down to 30 frames a second. More would let a slow frame buy steps that cost more than their
// time on a slow renderer (a step is render-target passes over the simulation's texture), so
// that each frame came out slower than the one before until the game stood at a few frames a
// second.
constexpr u32 WATER_SIMULATION_STEPS_MAX = 2;
constexpr f32 WATER_STEP = 0.016666669f;  // a hair above 1/60 s

// XYZ | DIFFUSE | TEX1: (x, y) in the simulation's clip space (-1..1 covers the texture, y up).
struct WaterDropVertex {
    f32 x, y, z;
    u32 colour;  // the strength byte in all four bytes
    f32 u, v;
};
static_assert(sizeof(WaterDropVertex) == 24);

struct WaterDropQuad {
    WaterDropVertex v[4];
};

class WaterSurface {
public:
    WaterSurface();
    ~WaterSurface();  // the device objects are gone by then: shutdown_device releases them
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    // False (nothing escapes) when anything cannot be made; everything made is released then.
    bool create(bool with_effects, TextureId floor, TextureId reflection, const TextureId frames[WATER_FRAME_COUNT]);
    void release();  // every device object; quality 0, created_quality kept
    void on_device_lost();
    void on_device_reset();
    void update(f32 dt);
    void add_drop(f32 x, f32 y, f32 radius, f32 strength);
    void add_drop_quad(const f32 corners[8], f32 strength);
    // The ten rain drops of one simulation step, drawn from the program's generator.
    void add_rain_drops();
    void draw();
    void draw_per_pixel(u32 light_count);

    u32 quality = 0;  // 0 not created, else 1..4
    u32 created_quality = 0;
    u32 sim_width = 0, sim_height = 0;
    TextureId floor_texture = 0;       // alpha: the water mask
    TextureId reflection_texture = 0;  // the sky mirrored in the sea
    TextureId frames[WATER_FRAME_COUNT] = {};
    f32 sim_a = 0.25f;  // share of the new velocity added to the height in a step
    f32 sim_b = 0.5f;   // share of the neighbour acceleration added to the velocity
    f32 sim_c = 0.17f;  // pull of each height towards the rest level 0.5
    f32 drop_strength = 0.5f;
    f32 distortion = 0.5f;
    f32 reflection_strength = 0.3f;
    f32 specular_power = 96.0f;
    u32 ambient_reflectance = 0x4C4C4C4C;  // bytes r, g, b, a
    u32 diffuse_colour = 0xB2B2B2B2;
    u32 specular_level = 0xFFFFFFFF;
    f32 anim_clock = 0.0f;  // quality 1-2: frame position in 0..64; 3-4: seconds not yet simulated
    // Texels: red scratch, green velocity + 0.5, blue height (rest 0.5), alpha the water mask.
    IDirect3DTexture9* height_maps[2] = {};  // [0] current, [1] previous
    IDirect3DTexture9* normal_map = nullptr;
    IDirect3DTexture9* dudv_map = nullptr;
    IDirect3DTexture9* drop_texture = nullptr;  // 16 x 16 drop profile
    // The 33 shaders: the simulation, and the drawing of quality 3 (refraction, mirror, diffuse,
    // specular, each indexed by light count) and of quality 4 (one pass for 1..4 lights).
    IDirect3DVertexShader9* position_vs = nullptr;  // "_deslpos"
    IDirect3DPixelShader9* step1_ps = nullptr;      // "_passo1"
    IDirect3DPixelShader9* step2_ps = nullptr;      // "_passo2"
    IDirect3DPixelShader9* normal_ps = nullptr;     // "_normal"
    IDirect3DPixelShader9* dudv_ps = nullptr;       // "_dudv"
    IDirect3DVertexShader9* refraction_vs[3] = {};  // 1, 2, 3-4 lights
    IDirect3DPixelShader9* refraction_ps[3] = {};
    IDirect3DVertexShader9* mirror_vs[3] = {};  // 1, 2, 3-4 lights
    IDirect3DPixelShader9* mirror_ps[3] = {};
    IDirect3DVertexShader9* diffuse_vs[2] = {};  // 3, 4 lights
    IDirect3DPixelShader9* diffuse_ps[2] = {};
    IDirect3DVertexShader9* specular_vs[2] = {};  // 3, 4 lights
    IDirect3DPixelShader9* specular_ps[2] = {};
    IDirect3DVertexShader9* per_pixel_vs[4] = {};  // 1..4 lights
    IDirect3DPixelShader9* per_pixel_ps[4] = {};
    IDirect3DVertexBuffer9* grid_vb = nullptr;  // the sea grid, then the screen quad
    IDirect3DIndexBuffer9* grid_ib = nullptr;
    u32 grid_index_count = 0;
    u32 grid_vertex_count = 0;
    IDirect3DVertexBuffer9* drop_vb = nullptr;
    IDirect3DIndexBuffer9* drop_ib = nullptr;
    IDirect3DVertexDeclaration9* drop_declaration = nullptr;
    u32 positive_count = 0, negative_count = 0;
    WaterDropQuad positive_drops[WATER_DROP_LIMIT] = {};
    WaterDropQuad negative_drops[WATER_DROP_LIMIT] = {};

private:
    void run_update(u32 steps);
    void swap_height_maps(IDirect3DSurface9** out);
    void draw_screen_quad();
    void draw_drops();
    void draw_grid();
};

// The program-wide sea (app/program_objects.cpp).
extern WaterSurface water_surface;

void update_water_surface(f32 dt);
bool create_water_surface(bool with_effects, TextureId floor, TextureId reflection, const TextureId* frames);
bool is_water_surface_created();
void draw_water_surface();
void add_water_drop(f32 x, f32 y, f32 radius, f32 strength);
void add_water_drop_quad(const f32* corners, f32 strength);
// The device's hooks for the program-wide sea: around a reset, and at shutdown.
void water_device_lost();
void water_device_reset();
// At shutdown and at the game's unload: no reset brings the sea back until a level creates it.
void release_water();

void set_water_sim_a(f32 value);
void set_water_sim_b(f32 value);
void set_water_sim_c(f32 value);
void set_water_drop_strength(f32 value);
void set_water_distortion(f32 value);
void set_water_reflection_strength(f32 value);
void set_water_specular_power(f32 value);
void set_water_ambient_colour(u32 colour);
void set_water_diffuse_colour(u32 colour);
void set_water_specular_level(u32 colour);
