/*
 * Saves the window's client area as a bitmap under the first free numbered name. take_screenshot
 * chooses the name, save_window_picture copies the front buffer and writes the file, and a failing
 * step is logged by number.
 */
#include "render/screenshots.h"

#include <cstdio>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/stream.h"
#include "render/device.h"

u32 screenshot_counter = 0;

namespace {

void log_step_failure(int step) {
    char line[32];
    std::snprintf(line, sizeof line, "Erro : %d", step);
    append_log_line(line);
}

// The surface stands for the whole desktop; returns the failed step or -1.
int save_window_picture(const char* name, IDirect3DSurface9** surface) {
    D3DDISPLAYMODE mode;
    if (!d3d || FAILED(d3d->GetAdapterDisplayMode(0, &mode))) return 0;
    // GetFrontBufferData needs a system-memory A8R8G8B8 surface as large as the display. The
    // caller releases it, even when a later step fails.
    if (!d3d_device || FAILED(d3d_device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8,
                                                                      D3DPOOL_SYSTEMMEM, surface, nullptr)) ||
        !*surface)
        return 1;
    if (FAILED(d3d_device->GetFrontBufferData(0, *surface))) return 2;

    RECT client = {0, 0, 0, 0};
    GetClientRect(main_window.hwnd, &client);
    POINT top_left = {client.left, client.top};
    POINT bottom_right = {client.right, client.bottom};
    // The copied picture covers the desktop, so the client corners become screen coordinates: an
    // 800 x 600 client at (100, 50) gives 100, 50, 900, 650.
    ClientToScreen(main_window.hwnd, &top_left);
    ClientToScreen(main_window.hwnd, &bottom_right);
    const RECT area = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    D3DXSaveSurfaceToFileA(name, D3DXIFF_BMP, *surface, nullptr, &area);  // a failed save is silent
    return -1;
}

}  // namespace

void format_screenshot_name(u32 number, char* out) { std::snprintf(out, 32, "Screen%04u.bmp", number); }

// A file that exists but cannot be opened counts as absent.
bool file_exists(const char* path) {
    if (!path) return false;
    FileStream file;
    return file.open(path, FILE_MODE_READ | FILE_MODE_SHARE_READ);
}

// With Screen0000 and Screen0001 on disk and the counter at 0, this saves Screen0002 and leaves
// the counter at 3.
void take_screenshot() {
    char name[32];
    // The counter moves past every number tried, so a failed shot's number is not used again.
    do format_screenshot_name(screenshot_counter++, name);
    while (file_exists(name));

    IDirect3DSurface9* surface = nullptr;
    const int failed_step = save_window_picture(name, &surface);
    if (failed_step >= 0) log_step_failure(failed_step);
    if (surface) surface->Release();
}
