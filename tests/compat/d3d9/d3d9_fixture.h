// A hidden window with a device on it, and pixel read-back through the Direct3D interface.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "compat/d3d9/d3d9.h"
#include "compat/d3d9/d3d9_testing.h"
#include "compat/win32/windows.h"

// Field order and sizes follow the vertex format below: position, diffuse colour, one pair of
// texture coordinates. quad() passes sizeof(Vertex), 24 bytes, as the stride, so a field added or
// moved here needs the same change in kVertexFvf.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Channels run from 0 to 255. A wanted alpha of -1 is a marker that tells expect_near to leave
// alpha unchecked.
struct Rgba {
    int r, g, b, a;
};
inline Rgba unpack(DWORD c) { return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)}; }
inline int to_byte(float f) { return int(std::lround(std::fmin(std::fmax(f, 0.f), 1.f) * 255.f)); }

class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override {
        d3d9::reset_adapter_profile();
        // The class name stays registered for the life of the process, and registering it a second
        // time would fail, so the flag outlives the single test.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "d3d9 test";
            RegisterClassA(&wc);
            registered = true;
        }
        window = CreateWindowExA(0, "d3d9 test", "", 0, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params = {};
        params.BackBufferWidth = params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        // Depth and stencil start undefined, as in Direct3D.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.f, 0);
        // Zeroed after device creation and the first clear, so the error check in TearDown covers
        // what the test body did and not the set-up.
        d3d9::reset_call_counts();
    }
    // Runs even when an ASSERT stopped SetUp half way, hence the null tests. The device goes
    // before the interface that made it and the window it draws to.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(d3d9::call_counts().gl_errors, 0u);
        }
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
    }

    // The pixels of the current render target (or the given surface), row 0 first, as ARGB words.
    std::vector<DWORD> read(IDirect3DSurface9* surface = nullptr) {
        // GetRenderTarget hands back a new reference, so a surface passed in gets one as well. The
        // single Release at the end then balances both paths.
        IDirect3DSurface9* target = surface;
        if (!target) device->GetRenderTarget(0, &target);
        else target->AddRef();
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData needs a system-memory surface of the same size and format as its
        // source, so both are taken from the target's description.
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr),
                  D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<DWORD> pixels(desc.Width * desc.Height);
        // Rows are copied one by one because the pitch can be larger than the width. Four bytes
        // per pixel are assumed, so the target must have a 32-bit format.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
        copy->UnlockRect();
        copy->Release();
        target->Release();
        return pixels;
    }
    // Reads back the whole target for a single pixel and indexes it by kSize, so the current
    // target must be 64 pixels wide.
    DWORD pixel(UINT x, UINT y) { return read()[y * kSize + x]; }

    // Takes one DWORD per texel, row by row from the top, at least w x h of them. The caller owns
    // the returned reference and must release it.
    IDirect3DTexture9* texture(UINT w, UINT h, D3DFORMAT format, const std::vector<DWORD>& texels) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // A V8U8 texel is the low two bytes of its DWORD, with U in the lowest byte.
        UINT bytes = format == D3DFMT_V8U8 ? 2 : 4;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * bytes, &texels[y * w + x], bytes);
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }

    // A quad in clip space (identity transforms), clockwise on screen.
    void quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        // Strip order is top left, top right, bottom left, bottom right. Clip-space y points up,
        // so y1 is the top edge and takes v0.
        Vertex v[4] = {{x0, y1, z, colour, u0, v0}, {x1, y1, z, colour, u1, v0}, {x0, y0, z, colour, u0, v1},
                       {x1, y0, z, colour, u1, v1}};
        device->SetFVF(kVertexFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    }
    void unlit() {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

inline void expect_near(Rgba got, Rgba want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    if (want.a >= 0) {
        EXPECT_NEAR(got.a, want.a, tolerance) << what;
    }
}
