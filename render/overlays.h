// The two full-screen overlays of the game frame, a black fade and a coloured flash, drawn on a
// quad of their own through an identity view.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"

struct FlashState {
    f32 intensity;  // 0: no flash
    f32 duration;   // seconds
    f32 elapsed;    // seconds
    u32 colour;     // RGB in the low 24 bits
    IDirect3DVertexBuffer9* vertex_buffer;
    IDirect3DIndexBuffer9* index_buffer;
};

extern FlashState flash_state;

// In the default pool: released before a device reset and made again after it. Creation ends
// any running flash; a failure leaves the quad absent and the overlays draw nothing.
void create_overlay_quad();
void release_overlay_quad();

void draw_fade(f32 alpha);  // nothing below 0.01
// Ignored while a flash runs.
void start_flash(f32 intensity, f32 duration, u32 colour);
void draw_flash(f32 dt);

// The flash's opacity at t = elapsed / duration for an intensity, clamped to 0..1.
f32 flash_level(f32 t, f32 intensity);
