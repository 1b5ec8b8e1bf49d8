// A window to take the input that the tests make with compat/dinput/input_testing.h, and virtual
// joysticks, for the tests of the input manager, the binding capture and the screens that read keys.
#pragma once

#include <gtest/gtest.h>

#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"
#include "compat/win32/windows.h"
#include "platform/main_window.h"

namespace input_test {

inline LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Takes every pending message, so that focus changes reach the window layer.
inline void drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

inline WindowInfo make_window() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.lpszClassName = "input_test";
    RegisterClassA(&window_class);
    WindowInfo info;
    info.hwnd = CreateWindowExA(0, "input_test", "input", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
    drain();
    return info;
}

// Virtual joysticks made through compat/dinput/input_testing.h (6 axes, 32 buttons, 1 hat),
// numbered from 0; detached when the holder goes.
struct VirtualJoysticks {
    explicit VirtualJoysticks(int n) {
        for (int i = 0; i < n; ++i) EXPECT_GE(input_testing::attach_joystick(), 0);
    }
    ~VirtualJoysticks() { input_testing::detach_joysticks(); }
    void axis(int stick, int axis, short value) { input_testing::set_joystick_axis(stick, axis, value); }
    void button(int stick, int button, bool down) { input_testing::set_joystick_button(stick, button, down); }
};

}  // namespace input_test
