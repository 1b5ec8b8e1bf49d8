// Transforms and their images in the vertex-shader constants, the fixed constants, the render,
// sampler and texture-stage state caches, the device defaults and the graphic quality levels.
#pragma once

#include <bit>

#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9.h"
#include "platform/types.h"

struct Transform;

// ---- transforms -----------------------------------------------------------
extern D3DXMATRIX world_matrix;
extern D3DXMATRIX view_matrix;
extern D3DXMATRIX projection_matrix;
extern const D3DXMATRIX identity_matrix;
extern f32 eye_vector[4];  // the last value sent to c26
extern f32 world_z_offset;
extern bool exact_light_positions;
extern bool shadows_enabled;
extern u32 quality_level;  // 1..4, the player's "Qualidade"
extern u32 shader_level;   // 1 none, 2 ps 1.1, 3 ps 1.2-1.4, 4 ps 2.0

// Vertex-shader constant registers that more than one drawing routine relies on.
constexpr u32 VS_WORLD_VIEW_PROJECTION = 0;  // c0-c3, transposed
constexpr u32 VS_WORLD = 4;                  // c4-c7, transposed
constexpr u32 VS_TEXTURE_TRANSFORMS = 8;     // c8-c23, four per device stage
constexpr u32 VS_MORPH_WEIGHTS = 24;
constexpr u32 VS_EYE = 26;
constexpr u32 VS_AMBIENT = 27;
constexpr u32 VS_LIGHT_POSITIONS = 28;  // c28 the directional light, c29.. packed point lights
constexpr u32 VS_LIGHT_COLOURS = 36;
constexpr u32 VS_SPECULAR_COLOURS = 44;
constexpr u32 VS_SPECULAR_POWER = 52;
constexpr u32 VS_NUMBERS = 53;  // (2, 1, 0.5, 0)
constexpr u32 VS_HALF_VECTOR = 54;
constexpr u32 VS_PI = 57;      // (pi, 0.5, 2 pi, 1 / (2 pi))
constexpr u32 VS_SINE = 58;    // sine series coefficients
constexpr u32 VS_COSINE = 59;  // cosine series coefficients
constexpr u32 VS_WORLD_VIEW_XY = 88;       // c88-c89
constexpr u32 VS_PART_ROTATION_T = 90;     // c90-c92, transposed
constexpr u32 VS_PART_ROTATION = 93;       // c93-c95
constexpr u32 VS_REGISTER_COUNT = 96;

void set_world_matrix(const D3DXMATRIX* m);
void set_view_matrix(const D3DXMATRIX* m);
void set_projection_matrix(const D3DXMATRIX* m);
void set_part_world(const Transform* parent, const Transform* part);
void upload_transform_constants();
void set_eye_vector(f32 x, f32 y, f32 z, f32 w);

// ---- state caches ---------------------------------------------------------
// Each holds the value last sent to the device; the cached setters compare against it.
extern u32 cached_z_enable;
extern u32 cached_z_write_enable;
extern u32 cached_fill_mode;
extern u32 cached_colour_write_enable;
extern u32 cached_cull_mode;
extern u32 cached_stencil_enable;
extern u32 cached_stencil_fail;
extern u32 cached_stencil_zfail;
extern u32 cached_stencil_pass;
extern u32 cached_stencil_func;
extern u32 cached_stencil_ref;
extern u32 cached_stencil_mask;
extern u32 cached_stencil_write_mask;
extern u32 cached_local_viewer;
extern u32 cached_specular_enable;
extern u32 cached_lighting;
extern u32 cached_ambient;
extern u32 cached_texture_factor;
extern u32 cached_alpha_blend_enable;
extern u32 cached_blend_op;
extern u32 cached_src_blend;
extern u32 cached_dest_blend;
extern u32 cached_fvf;  // FVF_NOT_SET while a vertex declaration is bound

constexpr u32 CACHED_SAMPLERS = 4;
constexpr u32 CACHED_STAGES = 4;
constexpr u32 FVF_NOT_SET = 0xFFFFFFFFu;
extern u32 cached_mag_filter[CACHED_SAMPLERS];
extern u32 cached_min_filter[CACHED_SAMPLERS];
extern u32 cached_address_u[CACHED_SAMPLERS];
extern u32 cached_address_v[CACHED_SAMPLERS];

// Texture-stage caches, one row of four stages per state (the rows set_texture_stage_state_cached takes).
extern u32 cached_colour_op[CACHED_STAGES];
extern u32 cached_colour_arg0[CACHED_STAGES];
extern u32 cached_colour_arg1[CACHED_STAGES];
extern u32 cached_colour_arg2[CACHED_STAGES];
extern u32 cached_alpha_op[CACHED_STAGES];
extern u32 cached_alpha_arg0[CACHED_STAGES];
extern u32 cached_alpha_arg1[CACHED_STAGES];
extern u32 cached_alpha_arg2[CACHED_STAGES];
extern u32 cached_texture_transform_flags[CACHED_STAGES];
extern u32 cached_texcoord_index[CACHED_STAGES];
extern u32 cached_bump_env_mat00[CACHED_STAGES];  // float bits, as the device takes them
extern u32 cached_bump_env_mat01[CACHED_STAGES];
extern u32 cached_bump_env_mat10[CACHED_STAGES];
extern u32 cached_bump_env_mat11[CACHED_STAGES];
extern u32 cached_bump_env_lscale[CACHED_STAGES];
extern u32 cached_bump_env_loffset[CACHED_STAGES];

void set_z_enable(bool enable);
void set_z_write_enable(bool enable);
void set_colour_write_mask(u32 mask);
void set_cull_mode(u32 mode);
void set_texture_factor(u32 colour);
void set_render_state_cached(u32 value, u32* cache, D3DRENDERSTATETYPE state);
// Compares truth only: a cache holding any non-zero value counts as TRUE.
void set_render_state_bool_cached(u32 value, u32* cache, D3DRENDERSTATETYPE state);
void set_texture_stage_state_cached(u32 value, u32* cache_row, u32 stage, D3DTEXTURESTAGESTATETYPE type);
// Samplers 0..3 go through their caches; other samplers and states reach the device directly.
void set_sampler_state_cached(u32 sampler, D3DSAMPLERSTATETYPE type, u32 value);
// A sampler's magnification and minification filter, then its u and v addressing, cached.
void set_sampler_filter_and_address(u32 sampler, u32 filter, u32 address);
void set_fvf_cached(u32 fvf);
// Binding a declaration forgets the cached FVF, so the next set_fvf_cached reaches the device.
void set_vertex_declaration(IDirect3DVertexDeclaration9* declaration);

// Read the device's value and set only when it differs (used when restoring the defaults).
void set_render_state_if_changed(D3DRENDERSTATETYPE state, u32 value);
void set_texture_stage_state_if_changed(u32 stage, D3DTEXTURESTAGESTATETYPE type, u32 value);
void set_sampler_state_if_changed(u32 sampler, D3DSAMPLERSTATETYPE type, u32 value);

void reset_device_states();

// ---- quality and misc -----------------------------------------------------
void set_world_z_offset(f32 offset);
void set_exact_light_positions(bool exact);
void set_shadows_enabled(bool enabled);
bool get_shadows_enabled();
void set_quality_level(u32 level);  // 0 is taken as 1, above 4 as 4
u32 get_shader_level();
u32 get_effective_quality();  // min(quality_level, shader_level)

// Vertex and pixel constant uploads in the shared register layout (no-ops without a device).
void set_vs_constants(u32 reg, const f32* values, u32 count);
void set_ps_constants(u32 reg, const f32* values, u32 count);
// One pixel constant of four floats.
void set_ps_constant(u32 reg, f32 x, f32 y, f32 z, f32 w);
// The device material all zero (uncached), as the flat and the unlit draws want it.
void set_zero_material();
// A float's bits, for comparing states and constants exactly.
inline u32 float_bits(f32 f) { return std::bit_cast<u32>(f); }
