// Drawing one ordinary part of a scene object: the seven shading models on the fixed-function
// pipeline, on vertex shaders with fixed-function pixel stages, and (bump_mapping) on vertex and
// pixel shaders; the depth pre-pass, texture animation, stage and reflection transforms; and
// the small colour and matrix routines that the drawing files share.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9.h"
#include "platform/types.h"
#include "render/material.h"
#include "render/texture_slots.h"

// Bits of Material::render_flags.
constexpr u32 RENDER_LIT = 1;
constexpr u32 RENDER_SPECULAR = 2;
constexpr u32 RENDER_BUMP = 4;
constexpr u32 RENDER_MODEL_SHIFT = 3;

// The material of parts that have none (shading model 1); lives for the whole program.
extern Material default_material;

void draw_part(ObjectPart* part, f32 dt);
// Draws the part's range_a of its owner's mesh_a with the entry of `shaders` (one row of a
// family) for the mesh's layout. tangents_only: layouts without tangents draw nothing.
// True when a draw reached the device.
bool draw_mesh_buffers(ObjectPart* part, IDirect3DVertexShader9* const shaders[6], IDirect3DPixelShader9* pixel_shader,
                       bool tangents_only);
void set_stage_texture_transform(const u32* block, u32 device_stage, u32 material_stage, bool for_shader);
// The camera-space reflection mapped into a texture's 0..1 square, for device stage d.
void set_reflection_transform(u32 device_stage, bool for_shader);
// Advances the four stages' animation positions of the part's block (words 27..30).
void advance_texture_animation(MaterialBlock* block, const Material* material, f32 dt);
// The frame of a material stage at the block's current animation position.
TextureId current_stage_frame(const MaterialBlock* block, const Material* material, u32 stage);
void bind_material_stage(const MaterialBlock* block, const Material* material, u32 material_stage, u32 device_stage);

// The bump paths of shading models 3 to 6 (bump_mapping at effective quality 2 and up).
void draw_part_bump(ObjectPart* part, const Material* material, u32 model, u32 quality);

// Small routines.
D3DXMATRIX* multiply_matrices(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* set_identity_matrix(D3DXMATRIX* out);
u32 swap_red_blue(u32 colour);
void colour_to_floats(u32 colour, f32 out[4]);
void multiply_colours(f32 out[4], const f32 a[4], const f32 b[4]);
// An ARGB word (blue lowest) as (red, green, blue, alpha) floats, x 0.0039064027.
void argb_to_floats(u32 argb, f32 out[4]);
// The fixed-function material all zero, specular and lighting off.
void clear_fixed_function_lighting();

// Particle systems of special parts (their own renderers).
void draw_special_part(ObjectPart* part, f32 dt);
