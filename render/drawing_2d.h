// Flat rectangles, discs and quads for the menus, the hangar, the HUD and the hit-area display,
// and the full-screen picture behind the menus.
#pragma once

#include "platform/types.h"
#include "render/texture_slots.h"

// The 2D vertex: the VERTEX_PNT layout; the normal is not used (lighting is off).
struct Vertex2D {
    f32 x, y, z;
    f32 nx, ny, nz;
    f32 u, v;
};
static_assert(sizeof(Vertex2D) == 32);

// A filled circle lying flat around (x, y, z), alpha-blended in the ARGB colour.
void draw_disc(f32 x, f32 y, f32 z, f32 radius, u32 colour);
// Six caller-made vertices as a triangle list, textured and modulated by the colour; Z writes
// are left as they are. The second argument is not used.
void draw_quad_vertices(const Vertex2D* six, u32 spare, TextureId texture, u32 colour);
void draw_textured_rect(f32 x1, f32 z1, f32 x2, f32 z2, TextureId texture, u32 colour);
void draw_textured_rect_z(f32 x1, f32 z1, f32 x2, f32 z2, f32 y, TextureId texture, u32 colour);
void draw_colour_rect(f32 x1, f32 z1, f32 x2, f32 z2, u32 colour);
void draw_colour_rect_z(f32 x1, f32 z1, f32 x2, f32 z2, f32 y, u32 colour);

// Inside the caller's frame and blend mode: a 640 x 480 picture in the top-left corner of a
// 1024 x 512 texture fills the view. The loading camera stays set afterwards.
void draw_fullscreen_image(TextureId texture);

// The camera and stage states that the loading frame and the full-screen picture share.
void set_loading_camera_and_states(TextureId texture);
// The picture rectangle of half sizes X and Z and bottom texture coordinate V, at height 0.
void fill_picture_rect(Vertex2D* six, f32 half_x, f32 half_z, f32 v_bottom);
