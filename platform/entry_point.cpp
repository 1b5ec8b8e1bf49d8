/*
 * Starts the program and runs its screens in turn. WinMain allows one instance, reads the
 * settings, opens the window and enters run_screen_loop, which loads, runs and unloads whatever
 * current_screen names. A screen chooses its successor by changing current_screen while it runs;
 * if it does not, it is run again. The screen functions come from set_screen_services, which must
 * be called before the loop, or the first load fails.
 */
#include "platform/entry_point.h"

#include <ctime>

#include "compat/crt/rand.h"
#include "compat/win32/process.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/renderer_services.h"
#include "platform/screen_services.h"
#include "platform/text.h"

ScreenId current_screen = SCREEN_START;
u32 desktop_width = 640;

namespace {

const ScreenServices* screen_services = nullptr;

struct Resolution {
    const char* text;
    u32 width, height;
};
constexpr Resolution kResolutions[] = {
    {"320x240", 320, 240},    {"512x384", 512, 384},     {"640x480", 640, 480},     {"800x600", 800, 600},
    {"1024x768", 1024, 768},  {"1280x1024", 1280, 1024}, {"1600x1200", 1600, 1200}, {"1920x1440", 1920, 1440},
};

// Without a registered renderer the level is dropped silently.
void set_quality(u32 level) {
    if (const RendererServices* renderer = renderer_services()) renderer->set_quality_level(level);
}

// Opens the settings key, writing the defaults when it cannot be opened.
void open_settings(RegistryKey* key) {
    if (!key->open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) write_default_settings(key);
}

// Runs one screen through its three steps; false when its load failed.
bool run_screen(ScreenId screen) {
    const ScreenFunctions* functions = screen_services ? screen_services->find_screen(screen) : nullptr;
    // A screen that the game does not have fails to load like any other.
    if (!functions || !functions->load || !functions->load()) return false;
    // Only load is required; a screen may leave out the other two steps.
    if (functions->run) functions->run();
    if (functions->unload) functions->unload();
    return true;
}

}  // namespace

void set_screen_services(const ScreenServices* services) { screen_services = services; }

void set_current_screen(ScreenId screen) { current_screen = screen; }
ScreenId get_current_screen() { return current_screen; }

VideoSettings read_video_settings(RegistryKey* key) {
    VideoSettings settings;
    char resolution[256] = "";
    u8 fullscreen = 0;
    key->get_string(SETTING_RESOLUTION, resolution, sizeof resolution);
    key->get_byte(SETTING_FULL_SCREEN, &fullscreen);
    settings.fullscreen = fullscreen != 0;
    // A text that matches no entry leaves the 640 by 480 that VideoSettings starts with.
    for (const Resolution& r : kResolutions) {
        if (equals_ignore_case(resolution, r.text)) {
            settings.width = r.width;
            settings.height = r.height;
            break;
        }
    }
    // A key without "Qualidade" keeps the default that write_default_settings would write.
    u32 quality = 4;
    key->get_dword(SETTING_QUALITY, &quality);
    // The level is kept within 1 to 4: a stored 9 becomes 4 and a stored 0 becomes 1.
    if (quality > 4) quality = 4;
    if (quality == 0) quality = 1;
    settings.quality = quality;
    return settings;
}

void apply_video_settings() {
    RegistryKey key;
    open_settings(&key);
    VideoSettings settings = read_video_settings(&key);
    set_quality(settings.quality);
    key.close();
    set_video_mode(settings.width, settings.height, 32, settings.fullscreen);
    // The device is reset last, once the new quality and window mode are in place.
    if (const RendererServices* renderer = renderer_services()) renderer->reset_device();
}

void report_load_failure() {
    // The window goes first so that it cannot cover the message. The cursor, hidden since startup,
    // is shown for the message box and then hidden again, which keeps ShowCursor's counter
    // balanced.
    destroy_main_window();
    ShowCursor(TRUE);
    MessageBoxA(nullptr, "It was not possible to load a necessary file.", "Korvan", MB_OK | MB_ICONEXCLAMATION);
    ShowCursor(FALSE);
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HDC desktop = GetDC(GetDesktopWindow());
    desktop_width = static_cast<u32>(GetDeviceCaps(desktop, HORZRES));
    ReleaseDC(GetDesktopWindow(), desktop);

    // The lock lives until the process ends.
    CreateMutexA(nullptr, TRUE, "QZ BETA");
    // Must directly follow CreateMutexA, because another system call could overwrite the error
    // code that shows the mutex already existed.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;

    RegistryKey key;
    open_settings(&key);
    VideoSettings settings = read_video_settings(&key);
    set_quality(settings.quality);
    key.close();

    // Seeded once per run, with the time in whole seconds.
    crt::srand(static_cast<unsigned>(std::time(nullptr)));

    if (!create_main_window(instance, settings.width, settings.height, 32, settings.fullscreen)) {
        MessageBoxA(nullptr, "It was not possible to create the main window.", "Korvan", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    ShowCursor(FALSE);
    return run_screen_loop();
}

int run_screen_loop() {
    while (current_screen != SCREEN_QUIT) {
        if (!run_screen(current_screen)) {
            report_load_failure();
            // The window is already destroyed by report_load_failure, so the cleanup after the
            // loop is skipped.
            return -1;
        }
        // A quit request overrides the screen that run has just chosen, and is checked first so
        // that no video mode is set for a program about to end.
        if (win32::quit_requested()) current_screen = SCREEN_QUIT;
        if (current_screen != SCREEN_QUIT) apply_video_settings();
    }
    // Undoes the ShowCursor(FALSE) in WinMain.
    ShowCursor(TRUE);
    destroy_main_window();
    return 0;
}
