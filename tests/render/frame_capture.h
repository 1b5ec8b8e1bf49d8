// Reading render targets of the test device as 0xAARRGGBB words, and keeping a copy of them as
// BMP files under the test output folder.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9.h"
#include "render/device.h"

struct FrameCapture {
    u32 width = 0, height = 0;
    std::vector<u32> pixels;
    u32 at(u32 x, u32 y) const { return pixels[size_t(y) * width + x]; }
    u32 rgb(u32 x, u32 y) const { return at(x, y) & 0xFFFFFFu; }
};

// Copies a render-target surface (any size) and keeps it as a BMP when a name is given.
inline FrameCapture capture_surface(IDirect3DSurface9* source, const char* picture_name = nullptr) {
    FrameCapture frame;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC desc = {};
    source->GetDesc(&desc);
    d3d_device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (copy && SUCCEEDED(d3d_device->GetRenderTargetData(source, copy))) {
        D3DLOCKED_RECT r;
        if (SUCCEEDED(copy->LockRect(&r, nullptr, D3DLOCK_READONLY))) {
            frame.width = desc.Width;
            frame.height = desc.Height;
            frame.pixels.resize(size_t(desc.Width) * desc.Height);
            for (u32 y = 0; y < desc.Height; ++y)
                std::memcpy(&frame.pixels[size_t(y) * desc.Width], static_cast<const u8*>(r.pBits) + y * r.Pitch,
                            desc.Width * 4);
            copy->UnlockRect();
        }
        if (picture_name) {
            const std::string path = std::string(KORVAN_TEST_OUTPUT) + "/" + picture_name + ".bmp";
            D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, copy, nullptr, nullptr);
        }
    }
    if (copy) copy->Release();
    return frame;
}

// A 64 x 64 A8R8G8B8 render target bound as target 0 while it lives (the test window's back
// buffer is smaller than its outer size).
struct FrameTarget {
    FrameTarget() {
        d3d_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                  nullptr);
        texture->GetSurfaceLevel(0, &surface);
        d3d_device->GetRenderTarget(0, &previous);
        d3d_device->SetRenderTarget(0, surface);
        d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    ~FrameTarget() {
        d3d_device->SetRenderTarget(0, previous);
        if (previous) previous->Release();
        surface->Release();
        texture->Release();
    }
    FrameCapture capture(const char* picture_name = nullptr) { return capture_surface(surface, picture_name); }
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* previous = nullptr;
};

// Channels within a tolerance (rendering through linear filtering and 8-bit blending).
inline bool near_rgb(u32 actual, u32 expected, int tolerance = 3) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) return false;
    }
    return true;
}
