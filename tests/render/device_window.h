// The small window of a test program that a device is created on: registered and opened at the
// first call, kept for the program's life, so that each test can create and shut down its device.
// It is shown, as the game's is: the input manager opens its devices only on a shown window.
#pragma once

#include "compat/win32/windows.h"
#include "platform/main_window.h"

inline WindowInfo* device_test_window() {
    static WindowInfo window;
    if (!window.hwnd) {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            return DefWindowProcA(hwnd, message, wparam, lparam);
        };
        window_class.lpszClassName = "DeviceTest";
        RegisterClassA(&window_class);
        window.hwnd = CreateWindowExA(0, "DeviceTest", "device test", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 64, 64,
                                      nullptr, nullptr, nullptr, nullptr);
    }
    return &window;
}
