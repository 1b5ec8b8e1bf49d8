#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "compat/dinput/input_testing.h"
#include "platform/main_window.h"

// The window procedure and the message layer under it, driven by SDL events as a person would
// make them: the test pushes SDL events and pumps the window's messages.
namespace {

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(create_main_window(nullptr, 800, 600, 32, false)); }
    static void TearDownTestSuite() { destroy_main_window(); }
    void SetUp() override {
        pump();
        clear_key_states();
    }

    static void push_key(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = 1;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    }
    static void push_mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = 1;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = 1;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    static void push_window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 1;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
};

TEST_F(MainWindow, KeysFindTheirTableEntries) {
    struct Case {
        SDL_Scancode key;
        Uint16 mod;
        u32 index;
    } cases[] = {
        {SDL_SCANCODE_KP_8, KMOD_NUM, 24},  // the pad's 8 with Num Lock on ...
        {SDL_SCANCODE_KP_8, KMOD_NONE, 24}, // ... and off
        {SDL_SCANCODE_UP, KMOD_NONE, 25},   {SDL_SCANCODE_RETURN, KMOD_NONE, 4},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 5}, {SDL_SCANCODE_ESCAPE, KMOD_NONE, 12},
        {SDL_SCANCODE_F12, KMOD_NONE, 84},  {SDL_SCANCODE_F10, KMOD_NONE, 98},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 32}, {SDL_SCANCODE_DELETE, KMOD_NONE, 33},
        {SDL_SCANCODE_RCTRL, KMOD_NONE, 9}, {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 73},
    };
    for (const Case& c : cases) {
        push_key(c.key, c.mod);
        pump();
        EXPECT_EQ(main_window.last_key_index, c.index) << SDL_GetScancodeName(c.key);
    }
}

TEST_F(MainWindow, EachPressIsReportedOnce) {
    push_key(SDL_SCANCODE_ESCAPE);
    pump();
    EXPECT_TRUE(was_key_pressed(KEY_ESC));
    EXPECT_FALSE(was_key_pressed(KEY_ESC));
    push_key(SDL_SCANCODE_ESCAPE);
    push_key(SDL_SCANCODE_F10);  // an unlisted key makes the earlier press forgotten
    pump();
    EXPECT_FALSE(was_key_pressed(KEY_ESC));
}

TEST_F(MainWindow, CharactersArriveInCodePage1252) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 1;
    std::strcpy(e.text.text, "\xC3\xA7");  // ç in UTF-8
    SDL_PushEvent(&e);
    pump();
    EXPECT_EQ(main_window.last_char, 0xE7u);
    push_key(SDL_SCANCODE_BACKSPACE);
    pump();
    EXPECT_EQ(main_window.last_char, 8u);
}

TEST_F(MainWindow, MousePositionsAreInViewUnits) {
    push_mouse(SDL_MOUSEMOTION, 0, 0);
    pump();
    EXPECT_FLOAT_EQ(mouse_state.x, -1.3333f);
    EXPECT_FLOAT_EQ(mouse_state.y, 1.0f);
    push_mouse(SDL_MOUSEBUTTONDOWN, 400, 300);
    pump();
    EXPECT_FLOAT_EQ(mouse_state.click_x, 0.0f);
    EXPECT_FLOAT_EQ(mouse_state.click_y, 0.0f);
    EXPECT_EQ(mouse_state.clicked, 1);
    EXPECT_FLOAT_EQ(mouse_state.x, -1.3333f);  // a press does not move the cursor position
    // Positions left of the window are negative, not 65535.
    handle_window_message(main_window.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-40, 300));
    EXPECT_LT(mouse_state.x, -1.3333f);
}

int lost_calls = 0, regained_calls = 0;

TEST_F(MainWindow, FocusLossAndRegainCallTheirHandlers) {
    set_focus_lost_handler([] { ++lost_calls; });
    set_focus_regained_handler([] { ++regained_calls; });
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);  // an activation without an earlier loss does nothing
    pump();
    EXPECT_EQ(regained_calls, 0);
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    EXPECT_TRUE(is_focus_lost());
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    main_window.last_key_index = 12;
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump();
    EXPECT_FALSE(is_focus_lost());
    EXPECT_EQ(regained_calls, 1);
    EXPECT_EQ(main_window.last_key_index, 0u);
    EXPECT_EQ(GetForegroundWindow(), main_window.hwnd);
    set_focus_lost_handler(nullptr);
    set_focus_regained_handler(nullptr);
}

TEST_F(MainWindow, TheCloseBoxIsIgnored) {
    push_window(SDL_WINDOWEVENT_CLOSE);
    pump();
    EXPECT_TRUE(IsWindow(main_window.hwnd));
}

TEST_F(MainWindow, VideoModesResizeTheClientArea) {
    ASSERT_TRUE(set_video_mode(640, 480, 32, false));
    RECT client;
    ASSERT_TRUE(GetClientRect(main_window.hwnd, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(window_size.width, 640u);
    ASSERT_TRUE(set_video_mode(800, 600, 32, false));
}

// Full screen keeps the desktop's mode and shows the picture scaled (5:4 here, with bars on a
// display of another shape); the client area stays the game's size, and the pointer is read in
// it through the same scaling.
TEST_F(MainWindow, FullScreenKeepsTheClientSizeAndMapsThePointer) {
    for (bool fullscreen : {true, false}) {
        ASSERT_TRUE(set_video_mode(1280, 1024, 32, fullscreen));
        EXPECT_EQ(main_window.fullscreen, fullscreen ? 1 : 0);
        RECT client;
        ASSERT_TRUE(GetClientRect(main_window.hwnd, &client));
        EXPECT_EQ(client.right, 1280);
        EXPECT_EQ(client.bottom, 1024);
        input_testing::move_mouse_to(640, 512);
        pump();
        EXPECT_FLOAT_EQ(mouse_state.x, 0.0f) << fullscreen;
        EXPECT_FLOAT_EQ(mouse_state.y, 0.0f) << fullscreen;
        input_testing::move_mouse_to(0, 0);
        input_testing::click(0);
        pump();
        EXPECT_FLOAT_EQ(mouse_state.click_x, -1.3333f) << fullscreen;
        EXPECT_FLOAT_EQ(mouse_state.click_y, 1.0f) << fullscreen;
    }
    ASSERT_TRUE(set_video_mode(800, 600, 32, false));
}

}  // namespace
