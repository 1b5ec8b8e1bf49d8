/*
 * Redirects drawing into a texture and back again. begin stores the device's viewport and surfaces
 * in the RenderTarget itself and binds its own; end puts the stored ones back, after which bind
 * can offer the colour texture for sampling. Because there is one set of saved fields per target,
 * begin and end must come in pairs and one target cannot be nested inside itself.
 */
#include "render/render_target.h"

#include <cstring>

#include "platform/interface_release.h"
#include "render/device.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"

namespace {

// Thrown and caught inside create only, so that every failing step reaches the one handler that
// releases what was made so far.
struct TargetFailure {
    const char* text;
};

}  // namespace

// Forgets the pointers without releasing them, so it suits only a target that holds nothing.
void RenderTarget::clear(RenderTarget* rt) {
    if (rt) std::memset(rt, 0, sizeof *rt);
}

bool RenderTarget::create(RenderTarget* rt, u32 width, u32 height, bool with_depth) {
    if (!rt) return false;
    rt->width = width;
    rt->height = height;
    // The old pointers are overwritten, not released, so the struct may arrive uninitialised but a
    // live target must be released first. Nulling them also means the failure handler sees only
    // what this call made.
    rt->colour = nullptr;
    rt->depth = nullptr;
    rt->saved_target = nullptr;
    rt->saved_depth = nullptr;
    try {
        if (!d3d_device || !d3d) throw TargetFailure{"Impossivel criar textura."};
        D3DDISPLAYMODE mode = {};
        d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
        if (FAILED(d3d_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, mode.Format, D3DPOOL_DEFAULT,
                                             &rt->colour, nullptr)) ||
            !rt->colour)
            throw TargetFailure{"Impossivel criar textura."};
        // Same size as the colour texture, since Direct3D needs a depth surface at least as large
        // as the target.
        if (with_depth &&
            (FAILED(d3d_device->CreateTexture(width, height, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT,
                                              &rt->depth, nullptr)) ||
             !rt->depth))
            throw TargetFailure{"Impossivel criar plano depthstencil."};
    } catch (const TargetFailure&) {
        release(rt);
        return false;
    }
    return true;
}

void RenderTarget::release(RenderTarget* rt) {
    if (!rt) return;
    release_interface(rt->colour);
    release_interface(rt->depth);
    release_interface(rt->saved_target);
    release_interface(rt->saved_depth);
    rt->width = 0;
    rt->height = 0;
}

void RenderTarget::begin(RenderTarget* rt) {
    if (!rt || !d3d_device) return;
    // Read before the target changes, because SetRenderTarget would already have replaced it.
    d3d_device->GetViewport(&rt->saved_viewport);
    const D3DVIEWPORT9 viewport = {0, 0, rt->width, rt->height, 0.0f, 1.0f};
    d3d_device->SetViewport(&viewport);
    // A begin without its end must not leak the reference it already holds.
    release_interface(rt->saved_target);
    d3d_device->GetRenderTarget(0, &rt->saved_target);
    if (rt->colour) {
        IDirect3DSurface9* surface = nullptr;
        // On failure the old target stays bound with the new viewport; end still restores both
        // from the saved fields.
        if (FAILED(rt->colour->GetSurfaceLevel(0, &surface)) || !surface) return;
        d3d_device->SetRenderTarget(0, surface);
        // The device keeps its own reference to a bound surface, so the one from GetSurfaceLevel
        // is given back.
        surface->Release();
        // Binding a target resets the viewport to its size, which is the one asked for anyway.
        d3d_device->SetViewport(&viewport);
    }
    // Without a depth texture the current depth surface stays bound and saved_depth is not filled.
    if (rt->depth) {
        release_interface(rt->saved_depth);
        d3d_device->GetDepthStencilSurface(&rt->saved_depth);
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(rt->depth->GetSurfaceLevel(0, &surface)) || !surface) return;
        d3d_device->SetDepthStencilSurface(surface);
        surface->Release();
    }
}

// Puts back only what begin managed to save, so it also undoes a begin that returned early.
void RenderTarget::end(RenderTarget* rt) {
    if (!rt || !d3d_device) return;
    if (rt->saved_target) {
        d3d_device->SetRenderTarget(0, rt->saved_target);
        release_interface(rt->saved_target);
    }
    if (rt->saved_depth) {
        d3d_device->SetDepthStencilSurface(rt->saved_depth);
        release_interface(rt->saved_depth);
    }
    // After the target: binding a render target resets the viewport.
    d3d_device->SetViewport(&rt->saved_viewport);
}

void RenderTarget::bind(RenderTarget* rt, u32 stage, bool clamp, bool linear) {
    if (!rt || !d3d_device || stage >= CACHED_SAMPLERS) return;
    // Goes straight to the device, as the colour texture has no TextureId for bind_texture to use.
    d3d_device->SetTexture(stage, rt->colour);
    const u32 filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    const u32 address = clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    set_sampler_filter_and_address(stage, filter, address);
    forget_stage_texture(stage);
}
