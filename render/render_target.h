// A texture that drawing can be redirected into, with an optional depth texture of its own, and
// what it replaced while it is bound.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"

struct RenderTarget {
    u32 width;
    u32 height;
    IDirect3DTexture9* colour;        // D3DUSAGE_RENDERTARGET, the desktop's format
    IDirect3DTexture9* depth;         // D3DFMT_D16, or null
    IDirect3DSurface9* saved_target;  // held between begin and end
    IDirect3DSurface9* saved_depth;   // held between begin and end, only with a depth texture
    D3DVIEWPORT9 saved_viewport;

    static void clear(RenderTarget* rt);
    // False, with nothing left created, when a texture cannot be made (or rt is null).
    static bool create(RenderTarget* rt, u32 width, u32 height, bool with_depth);
    static void release(RenderTarget* rt);
    static void begin(RenderTarget* rt);
    static void end(RenderTarget* rt);
    // Leaves the stage's entry of the bound-texture table empty, so the next bind_texture there binds.
    static void bind(RenderTarget* rt, u32 stage, bool clamp, bool linear);
};
