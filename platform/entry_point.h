// The program's start and its outermost loop: one screen after another until a screen quits.
#pragma once

#include "compat/win32/windows.h"
#include "platform/types.h"

class RegistryKey;

enum ScreenId : u32 {
    SCREEN_QUIT = 0,
    SCREEN_END = 1,
    SCREEN_START = 2,
    SCREEN_MAIN_MENU = 3,
    SCREEN_COCKPIT = 4,
    SCREEN_GAME = 5,
    SCREEN_SCORES = 6,
    SCREEN_CREDITS = 7,
};

// A screen's three steps. `load` returns false when the screen cannot be set up (it has
// released what it loaded); `run` returns after storing the next screen.
struct ScreenFunctions {
    bool (*load)();
    void (*run)();
    void (*unload)();
};

extern ScreenId current_screen;
extern u32 desktop_width;

void set_current_screen(ScreenId screen);
ScreenId get_current_screen();
void apply_video_settings();
void report_load_failure();
// The screen loop, from the first screen to the end: the window is open. Returns WinMain's result:
// 0 after SCREEN_QUIT, -1 after a failed load.
int run_screen_loop();

// The display settings as the entry point reads them from the settings key.
struct VideoSettings {
    u32 width = 640;
    u32 height = 480;
    bool fullscreen = false;
    u32 quality = 4;
};
VideoSettings read_video_settings(RegistryKey* key);

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
