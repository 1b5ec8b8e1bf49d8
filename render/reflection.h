// The planar reflection of the sea: the ground side of the scene drawn a second time through a
// view mirrored about y = 0 into a 256 x 256 texture, then laid over the screen behind the scene,
// rippled by a du/dv map that turns slowly.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9.h"
#include "platform/types.h"
#include "render/render_target.h"
#include "render/texture_slots.h"

// The program-wide target (app/program_objects.cpp); zeroed by its static initialiser.
extern RenderTarget reflection_target;

extern bool reflection_created;
extern TextureId reflection_sky_texture;
extern TextureId reflection_ripple_texture;
extern IDirect3DVertexBuffer9* reflection_quad_vb;
extern IDirect3DIndexBuffer9* reflection_quad_ib;
extern u32 reflection_quad_vertex_count;
extern u32 reflection_quad_index_count;
extern f32 ripple_angle;  // seconds of draw_reflection, never reset
extern D3DXMATRIX reflection_saved_view;

// False, with everything released, when the target or the quad cannot be made.
bool create_reflection(TextureId sky, TextureId ripple);
void release_reflection();
// Bracket the mirrored drawing pass; nothing happens while the reflection does not exist.
void begin_reflection();
void end_reflection();
void draw_reflection(f32 dt);
void draw_reflection_quad();
