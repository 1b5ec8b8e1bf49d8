// Display modes and device contexts. The display's own mode is never switched: a full-screen
// window keeps the desktop's mode and shows its picture scaled to fit (the window layer), so any
// size can be shown, at 32 bits or at the desktop's own depth. A mode that was "set" is what the
// device caps report as the screen's, as after a real switch, until the desktop's is restored.
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

struct HDC__ {
    int map_mode = MM_TEXT;
};

namespace {

// The mode the game asked for; width 0 means the desktop's.
struct Mode {
    int width = 0;
    int height = 0;
    int bpp = 0;
} current_mode;

HDC__ screen_dc;

int bits_of(Uint32 format) {
    int bits = SDL_BITSPERPIXEL(format);
    return bits == 24 ? 32 : bits;  // an XRGB8888 display counts as 32-bit, as Windows reports it
}

bool desktop_mode(SDL_DisplayMode* mode) {
    return win32::ensure_sdl_video() && SDL_GetDesktopDisplayMode(0, mode) == 0;
}

bool showable(int width, int height, int bpp) {
    if (width <= 0 || height <= 0) return false;
    if (bpp == 0 || bpp == 32) return true;
    SDL_DisplayMode desktop;
    return desktop_mode(&desktop) && bits_of(desktop.format) == bpp;
}

}  // namespace

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (!mode) {
        current_mode = {};
        return DISP_CHANGE_SUCCESSFUL;
    }
    int width = mode->dmFields & DM_PELSWIDTH ? static_cast<int>(mode->dmPelsWidth) : 0;
    int height = mode->dmFields & DM_PELSHEIGHT ? static_cast<int>(mode->dmPelsHeight) : 0;
    int bpp = mode->dmFields & DM_BITSPERPEL ? static_cast<int>(mode->dmBitsPerPel) : 0;
    if (!showable(width, height, bpp)) return DISP_CHANGE_BADMODE;
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    current_mode = {width, height, bpp};
    return DISP_CHANGE_SUCCESSFUL;
}

bool win32::set_display_mode(int* width, int* height) {
    if (!current_mode.width) return false;
    *width = current_mode.width;
    *height = current_mode.height;
    return true;
}

HDC GetDC(HWND) { return &screen_dc; }
int ReleaseDC(HWND, HDC) { return 1; }

int GetDeviceCaps(HDC, int index) {
    SDL_DisplayMode desktop{};
    bool known = desktop_mode(&desktop);
    switch (index) {
    case HORZRES: return current_mode.width ? current_mode.width : known ? desktop.w : 640;
    case VERTRES: return current_mode.height ? current_mode.height : known ? desktop.h : 480;
    case BITSPIXEL: return current_mode.bpp ? current_mode.bpp : known ? bits_of(desktop.format) : 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

HDC CreateCompatibleDC(HDC) { return new HDC__; }

BOOL DeleteDC(HDC dc) {
    if (!dc || dc == &screen_dc) return FALSE;
    delete dc;
    return TRUE;
}

int SetMapMode(HDC dc, int mode) {
    if (!dc) return 0;
    int previous = dc->map_mode;
    dc->map_mode = mode;
    return previous;
}
