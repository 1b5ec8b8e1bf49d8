// What the other layers in compat/ need of the window layer. Never included above compat/.
#pragma once

#include <string>

#include <SDL.h>

#include "compat/win32/picture_fit.h"
#include "compat/win32/process.h"
#include "compat/win32/win_types.h"

namespace win32 {

// The SDL window behind a window handle; null for a handle that names no window.
SDL_Window* sdl_window(HWND hwnd);

// Where the window's client area is shown inside the SDL window, in the window's units (the
// whole window unless it is shown at another size: full screen keeps the desktop's mode).
PictureArea client_area_in_window(HWND hwnd);

// The window made last of those that still exist; null when none.
HWND newest_window();

// The handle of the window with this SDL window id; null when none.
HWND window_from_sdl_id(Uint32 id);

// Brings up SDL's video and event subsystems once for the process; false when SDL cannot start.
bool ensure_sdl_video();

// Every SDL event that the message pump takes from SDL is shown to the observers first, in the
// order they were added (the input layer reads keys, mouse and joysticks this way).
using EventObserver = void (*)(const SDL_Event& event, void* context);
void add_event_observer(EventObserver observer, void* context);
void remove_event_observer(EventObserver observer, void* context);

// Takes every pending SDL event and turns it into window messages. PeekMessageA, GetMessageA
// and WaitMessage call it; layers that read devices between messages may call it too.
void pump_events();

// Win32 path (backslashes, any letter case) to the POSIX path of an existing file, resolving each
// component without regard to case when the exact name is absent. A component that does not exist
// is kept as given, so the result also serves to create files.
std::string map_path(const char* path);

// The folder that holds the settings and the lock: $XDG_CONFIG_HOME/korvan or ~/.config/korvan.
std::string config_folder();

// The display mode last set with ChangeDisplaySettingsA and not given back yet: the size of the
// screen as the program sees it (its picture is shown scaled in the desktop's own mode). False
// while the desktop's own mode is in force.
bool set_display_mode(int* width, int* height);

// Whether the SDL video driver can show anything to a person (false for offscreen and dummy).
bool has_visible_display();

}  // namespace win32

namespace win32 {

// The Windows virtual-key code and scan code (0x100 marks an extended key) of an SDL key, as the
// keyboard reports them with Num Lock in the given state; false for keys Windows does not report.
struct KeyCodes {
    unsigned vk;
    unsigned scan;
};
bool key_codes_of(SDL_Scancode scancode, bool num_lock, KeyCodes* out);

}  // namespace win32
