// A window, and SDL events and virtual joysticks made in the test, for the tests of the input
// manager and the binding capture.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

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

inline void push_key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

inline void push_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

inline void push_wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    SDL_PushEvent(&e);
}

inline void push_button(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    SDL_PushEvent(&e);
}

inline void push_focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 1;  // the first window SDL made in this process
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

// Virtual joysticks: 6 axes, 32 buttons, 1 hat; detached when the holder goes.
struct VirtualJoysticks {
    SDL_Joystick* sticks[8] = {};
    int count = 0;

    explicit VirtualJoysticks(int n) {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        for (int i = 0; i < n; ++i) {
            int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 1);
            EXPECT_GE(index, 0);
            sticks[count++] = SDL_JoystickOpen(index);
        }
    }
    ~VirtualJoysticks() {
        for (int i = 0; i < count; ++i) SDL_JoystickClose(sticks[i]);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    }
    void axis(int stick, int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(sticks[stick], axis, value); }
    void button(int stick, int button, bool down) { SDL_JoystickSetVirtualButton(sticks[stick], button, down); }
};

}  // namespace input_test
