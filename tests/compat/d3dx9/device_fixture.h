// A windowed device on a small back buffer (Mesa llvmpipe when run headless), with read-back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "compat/d3d9/d3d9.h"
#include "compat/win32/windows.h"

// Gives each test its own window, Direct3D object and HAL device with a 256 x 128 back buffer, and
// copies that buffer into ordinary memory for checking. SetUp creates the three in order of
// dependence and TearDown gives them up in reverse. A test draws through device_ and calls
// read_back without presenting first, because D3DSWAPEFFECT_DISCARD leaves the back buffer's
// contents undefined after a Present. A derived fixture runs this SetUp before it touches device_,
// and this TearDown after releasing its own objects.
class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 256;
    static constexpr UINT kHeight = 128;

    void SetUp() override {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = DefWindowProcA;
        window_class.lpszClassName = "d3dx9_test";
        RegisterClassA(&window_class);
        hwnd_ = CreateWindowExA(0, "d3dx9_test", "d3dx9", WS_OVERLAPPED, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = hwnd_;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &params, &device_),
                  D3D_OK);
    }

    // Runs even when SetUp stopped at a failed ASSERT, so each handle is checked before it is
    // given up.
    void TearDown() override {
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (hwnd_) DestroyWindow(hwnd_);
    }

    // The back buffer as 0xAARRGGBB words, rows from the top.
    std::vector<std::uint32_t> read_back() {
        std::vector<std::uint32_t> pixels;
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(device_->GetRenderTarget(0, &target), D3D_OK);
        // GetRenderTargetData needs a system memory surface with the size and format of the
        // target, so these arguments have to change together with the back buffer's.
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                       nullptr),
                  D3D_OK);
        if (target && copy && device_->GetRenderTargetData(target, copy) == D3D_OK) {
            D3DLOCKED_RECT locked;
            if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                pixels.resize(std::size_t(kWidth) * kHeight);
                // Pitch can be larger than the 1024 bytes of a row, so rows are copied one at a
                // time: row 2 lands at pixels[512] but is read from pBits + 2 * Pitch.
                for (UINT y = 0; y < kHeight; ++y)
                    std::memcpy(&pixels[std::size_t(y) * kWidth],
                                static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch,
                                kWidth * 4);
                copy->UnlockRect();
            }
        }
        if (copy) copy->Release();
        if (target) target->Release();
        return pixels;
    }

    HWND hwnd_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};
