/*
 * Gives each renderer test a fresh device on one shared window, and makes the shaders, textures
 * and image files the tests feed it. SetUp prepares only the adapter profile and the window; the
 * test calls create itself, so it can alter the profile in between, and TearDown shuts the device
 * down. Most helpers work on the global d3d_device and therefore need create to have succeeded.
 * Objects they return belong to the caller.
 */
#include "tests/render/render_fixture.h"

#include <cstring>

#include "compat/win32/windows.h"
#include "render/device.h"
#include "render/state_cache.h"

WindowInfo test_window;

namespace {

LRESULT test_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The window is made by the first test that needs it and stays for the rest of the process; later
// calls return at once.
void ensure_window() {
    if (test_window.hwnd) return;
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = test_window_procedure;
    window_class.lpszClassName = "RenderTest";
    RegisterClassA(&window_class);
    test_window.hwnd = CreateWindowExA(0, "RenderTest", "render test", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                       nullptr);
}

// Low byte first: 0x1234 becomes 34 12. Bits above the low 16 are dropped.
void write_u16(std::vector<u8>& v, u32 x) {
    v.push_back(static_cast<u8>(x));
    v.push_back(static_cast<u8>(x >> 8));
}
void write_u32(std::vector<u8>& v, u32 x) {
    write_u16(v, x & 0xFFFF);
    write_u16(v, x >> 16);
}

// make_bmp takes a plain function pointer, which cannot carry a colour along, so make_bmp_solid
// passes it through this variable.
u32 solid_rgb = 0;
u32 solid(u32, u32) { return solid_rgb; }

}  // namespace

void RenderTest::SetUp() {
    d3d9::reset_adapter_profile();
    ensure_window();
    ASSERT_NE(test_window.hwnd, nullptr);
}

// The quality level is global and outlives the device, so it is put back here for the next test.
void RenderTest::TearDown() {
    shutdown_device();
    set_quality_level(4);
}

bool RenderTest::create() { return create_device(&test_window, 64, 64, true); }

TestTarget::TestTarget() {
    d3d_device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
    texture->GetSurfaceLevel(0, &surface);
    // Must come before SetRenderTarget, or previous would be the test surface itself. The
    // reference it adds is released in the destructor.
    d3d_device->GetRenderTarget(0, &previous);
    d3d_device->SetRenderTarget(0, surface);
    d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

TestTarget::~TestTarget() {
    d3d_device->SetRenderTarget(0, previous);
    if (previous) previous->Release();
    surface->Release();
    texture->Release();
}

// A default-pool render target cannot be locked, so its pixels are first copied to a system-memory
// surface of the same size and format.
Colour TestTarget::read(u32 x, u32 y) {
    IDirect3DSurface9* copy = nullptr;
    d3d_device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    d3d_device->GetRenderTargetData(surface, copy);
    D3DLOCKED_RECT r;
    copy->LockRect(&r, nullptr, D3DLOCK_READONLY);
    const u8* p = static_cast<const u8*>(r.pBits) + y * r.Pitch + x * 4;
    // A8R8G8B8 lies in memory as blue, green, red, alpha: 0xFF204080 is 80 40 20 FF, so red is
    // p[2] = 32 / 255, about 0.125.
    const Colour c = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    copy->UnlockRect();
    copy->Release();
    return c;
}

IDirect3DVertexShader9* make_vertex_shader(const std::string& glsl) {
    IDirect3DVertexShader9* s = nullptr;
    // The source text travels through the DWORD pointer of the Direct3D signature. No length goes
    // with it, so it has to end in a zero, which c_str() provides. The result stays null if
    // creation sets nothing.
    d3d_device->CreateVertexShader(reinterpret_cast<const DWORD*>(glsl.c_str()), &s);
    return s;
}

IDirect3DPixelShader9* make_pixel_shader(const std::string& glsl) {
    IDirect3DPixelShader9* s = nullptr;
    d3d_device->CreatePixelShader(reinterpret_cast<const DWORD*>(glsl.c_str()), &s);
    return s;
}

IDirect3DTexture9* make_colour_texture(u32 argb, u32 w, u32 h) {
    IDirect3DTexture9* t = nullptr;
    d3d_device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    // Rows are r.Pitch bytes apart, which may be more than w * 4.
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) std::memcpy(static_cast<u8*>(r.pBits) + y * r.Pitch + x * 4, &argb, 4);
    t->UnlockRect(0);
    return t;
}

IDirect3DTexture9* make_dudv_texture(i8 du, i8 dv, u32 w, u32 h) {
    IDirect3DTexture9* t = nullptr;
    d3d_device->CreateTexture(w, h, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            i8* p = reinterpret_cast<i8*>(static_cast<u8*>(r.pBits) + y * r.Pitch + x * 2);
            p[0] = du;
            p[1] = dv;
        }
    t->UnlockRect(0);
    return t;
}

u32 read_texel(IDirect3DTexture9* texture, u32 x, u32 y) {
    D3DLOCKED_RECT r;
    u32 v = 0;
    // A failed lock yields this marker, which a texel could also hold by chance.
    if (FAILED(texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
    std::memcpy(&v, static_cast<const u8*>(r.pBits) + y * r.Pitch + x * 4, 4);
    texture->UnlockRect(0);
    return v;
}

u16 read_texel16(IDirect3DTexture9* texture, u32 x, u32 y) {
    D3DLOCKED_RECT r;
    u16 v = 0;
    if (FAILED(texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY))) return 0xBEEF;
    std::memcpy(&v, static_cast<const u8*>(r.pBits) + y * r.Pitch + x * 2, 2);
    texture->UnlockRect(0);
    return v;
}

std::vector<u8> make_bmp(u32 w, u32 h, u32 (*pixel)(u32 x, u32 y)) {
    // Rows are padded to a multiple of 4 bytes: w = 5 gives 15, rounded up to 16.
    const u32 row = (w * 3 + 3) & ~3u;
    std::vector<u8> v;
    v.push_back('B');
    v.push_back('M');
    // The file size: 14 bytes of file header and 40 of info header make 54, where the pixels
    // begin.
    write_u32(v, 54 + row * h);
    write_u32(v, 0);
    write_u32(v, 54);
    write_u32(v, 40);
    write_u32(v, w);
    write_u32(v, h);
    write_u16(v, 1);
    write_u16(v, 24);
    write_u32(v, 0);
    write_u32(v, row * h);
    write_u32(v, 2835);
    write_u32(v, 2835);
    write_u32(v, 0);
    write_u32(v, 0);
    for (u32 yy = 0; yy < h; ++yy) {
        const u32 y = h - 1 - yy;  // bottom-up rows
        for (u32 x = 0; x < w; ++x) {
            const u32 rgb = pixel(x, y);
            v.push_back(static_cast<u8>(rgb));
            v.push_back(static_cast<u8>(rgb >> 8));
            v.push_back(static_cast<u8>(rgb >> 16));
        }
        for (u32 p = w * 3; p < row; ++p) v.push_back(0);
    }
    return v;
}

std::vector<u8> make_tga(u32 w, u32 h, u32 (*pixel)(u32 x, u32 y)) {
    // The first 12 of the 18 header bytes; the 2 marks uncompressed true colour.
    std::vector<u8> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    write_u16(v, w);
    write_u16(v, h);
    v.push_back(32);
    v.push_back(0x28);  // top-left origin, 8 alpha bits
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) write_u32(v, pixel(x, y));
    return v;
}

std::vector<u8> make_bmp_solid(u32 w, u32 h, u32 rgb) {
    solid_rgb = rgb;
    return make_bmp(w, h, solid);
}

void set_vs(u32 reg, f32 x, f32 y, f32 z, f32 w) {
    const f32 v[4] = {x, y, z, w};
    d3d_device->SetVertexShaderConstantF(reg, v, 1);
}

void set_ps(u32 reg, f32 x, f32 y, f32 z, f32 w) {
    const f32 v[4] = {x, y, z, w};
    d3d_device->SetPixelShaderConstantF(reg, v, 1);
}
