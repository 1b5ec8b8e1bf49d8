// The shaders of scene-object parts and particle kinds: their tables, lazy creation of vertex
// shaders, creation of the pixel shaders with the device, the particle declarations, and the
// release of everything before a reset and at shutdown.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"
#include "render/vertex_formats.h"

constexpr u32 SHADER_METHODS = 6;
constexpr u32 SHADER_LIGHT_COUNTS = 5;  // n = 0..4
constexpr u32 SHADER_LAYOUTS = 6;
constexpr u32 PIXEL_SHADER_SLOTS = 38;

using PartShaderTable = IDirect3DVertexShader9* [SHADER_METHODS][SHADER_LIGHT_COUNTS][SHADER_LAYOUTS];
using LightShaderTable = IDirect3DVertexShader9* [SHADER_LIGHT_COUNTS][SHADER_LAYOUTS];

extern PartShaderTable reflection_shaders;
extern PartShaderTable texture_reflection_shaders;
extern PartShaderTable texture_shaders;
extern LightShaderTable reflection_ps2_shaders;
extern LightShaderTable layer_ps2_shaders;
extern IDirect3DVertexShader9* layer_bump_shaders[SHADER_LIGHT_COUNTS];
extern IDirect3DVertexShader9* position_shaders[SHADER_LAYOUTS];

extern IDirect3DPixelShader9* pixel_shaders[PIXEL_SHADER_SLOTS];

// Particle kinds.
extern IDirect3DVertexShader9* kind1_shaders[128];
extern IDirect3DVertexShader9* kind2_shaders[128];
extern IDirect3DVertexShader9* kind3_shaders[128];
extern IDirect3DVertexDeclaration9* kind1_declarations[32];
extern IDirect3DVertexDeclaration9* kind2_declarations[64];
extern IDirect3DVertexDeclaration9* kind3_declarations[64];
// Kinds 4, 5, 6, 1000..1005 in this order.
constexpr u32 SINGLE_PARTICLE_KINDS = 9;
extern const u32 single_particle_kind_codes[SINGLE_PARTICLE_KINDS];
extern IDirect3DVertexShader9* single_particle_shaders[SINGLE_PARTICLE_KINDS];
extern IDirect3DVertexDeclaration9* single_particle_declarations[SINGLE_PARTICLE_KINDS];

void ensure_reflection_shader(u32 method, u32 n, VertexFormat format);
void ensure_texture_reflection_shader(u32 method, u32 n, VertexFormat format);
void ensure_texture_shader(u32 method, u32 n, VertexFormat format);
void ensure_reflection_ps2_shader(u32 n, VertexFormat format);
void ensure_layer_ps2_shader(u32 n, VertexFormat format);
void ensure_layer_bump_shader(u32 n);
void ensure_position_shader(VertexFormat format);
void ensure_kind1_shader(u32 features);
void ensure_kind2_shader(u32 features);
void ensure_kind3_shader(u32 features);
void ensure_kind4_shader();
void ensure_kind5_shader();
void ensure_kind6_shader();
void ensure_kind1000_shader();
void ensure_kind1001_shader();
void ensure_kind1002_shader();
void ensure_kind1003_shader();
void ensure_kind1004_shader();
void ensure_kind1005_shader();

bool create_shader_resources();
void release_shader_resources();

// Writes the elements for the feature bits followed by D3DDECL_END; returns the element count
// without the closing element. out must hold at least 10 elements.
u32 build_kind1_declaration(u32 bits, D3DVERTEXELEMENT9* out);
u32 build_kind2_declaration(u32 bits, D3DVERTEXELEMENT9* out);
u32 build_kind3_declaration(u32 bits, D3DVERTEXELEMENT9* out);
