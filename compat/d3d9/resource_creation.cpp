// The device's Create* methods for textures, buffers and surfaces.
#include "compat/d3d9/device_shared.h"

namespace d3d9 {

// ---- resource creation -----------------------------------------------------------------------------------------------
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE*) {
    D3D_CALL();
    // A null out fails before anything is written; past this check, each failure leaves *out null.
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    FormatInfo f = format_info(format);
    if (!f.valid || width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    bool target = usage & D3DUSAGE_RENDERTARGET, depth = usage & D3DUSAGE_DEPTHSTENCIL;
    if ((target || depth) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // Usage and format have to agree both ways: D24S8 without the depth-stencil usage fails, and
    // so does A8R8G8B8 with it. A render target also needs an uncompressed colour format.
    if (depth != f.depth || (target && (f.compressed || f.depth))) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    // Counts the levels down to 1x1. For 256x64 the loop stops at a shift of 9, where both sides
    // have become zero, so levels 0 to 8 make nine; a 1x1 texture keeps 1.
    UINT full = 1;
    while ((width >> full) || (height >> full)) ++full;
    // Zero asks for the full chain, except that targets get a single level.
    if (levels == 0) levels = target || depth ? 1 : full;
    if (levels > full) return D3DERR_INVALIDCALL;
    make_current();
    auto* texture = new Texture(this, width, height, levels, usage, format, pool);
    // The constructor sets up CPU-side state; the GL object comes from create_gl, which needs the
    // context made current above. On failure the new object is dropped and *out stays null.
    if (!texture->create_gl()) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // create_gl passes length to GL as the storage size, so an empty buffer is refused here.
    if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    make_current();
    auto* buffer = new VertexBuffer(this, length, usage, fvf, D3DFMT_VERTEXDATA, pool);
    if (!buffer->create_gl("vertex buffer")) {
        buffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    make_current();
    // An index buffer has no vertex format, so fvf is 0; the index format is kept for GetDesc.
    auto* buffer = new IndexBuffer(this, length, usage, 0, format, pool);
    if (!buffer->create_gl(format == D3DFMT_INDEX16 ? "index buffer 16-bit" : "index buffer 32-bit")) {
        buffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                   IDirect3DSurface9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    FormatInfo f = format_info(format);
    if (!f.valid || f.depth || f.compressed || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    // The Surface constructor creates the GL texture itself, so the context has to be current
    // before new.
    make_current();
    *out = new Surface(this, Surface::Kind::RenderTarget, width, height, format, D3DUSAGE_RENDERTARGET,
                       D3DPOOL_DEFAULT);
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                          IDirect3DSurface9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!format_info(format).depth || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    // The constructor allocates the renderbuffer through ensure_depth_covers, hence the current
    // context.
    make_current();
    *out = new Surface(this, Surface::Kind::DepthStencil, width, height, format, D3DUSAGE_DEPTHSTENCIL,
                       D3DPOOL_DEFAULT);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    FormatInfo f = format_info(format);
    // The 16384 bound keeps the zeroed block that the constructor allocates to at most 1 GiB at 4
    // bytes per pixel. An offscreen surface creates no GL object, so there is no make_current
    // here.
    if (!f.valid || f.depth || width == 0 || height == 0 || width > 16384 || height > 16384 || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *out = new Surface(this, Surface::Kind::Offscreen, width, height, format, 0, pool);
    return D3D_OK;
}

}  // namespace d3d9
