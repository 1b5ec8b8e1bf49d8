#include <gtest/gtest.h>

#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"
#include "platform/main_window.h"

// The window procedure and the message layer under it, driven by the input a person would make:
// the test makes it with compat/dinput/input_testing.h and pumps the window's messages.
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
};

TEST_F(MainWindow, KeysFindTheirTableEntries) {
    struct Case {
        BYTE key;
        bool num_lock;
        u32 index;
    } cases[] = {
        {DIK_NUMPAD8, true, 24},  // the pad's 8 with Num Lock on ...
        {DIK_NUMPAD8, false, 24}, // ... and off
        {DIK_UP, false, 25},      {DIK_RETURN, false, 4},
        {DIK_NUMPADENTER, false, 5}, {DIK_ESCAPE, false, 12},
        {DIK_F12, false, 84},     {DIK_F10, false, 98},
        {DIK_DECIMAL, true, 32},  {DIK_DELETE, false, 33},
        {DIK_RCONTROL, false, 9}, {DIK_DIVIDE, false, 73},
    };
    for (const Case& c : cases) {
        input_testing::set_num_lock(c.num_lock);
        input_testing::press_dik(c.key);
        pump();
        EXPECT_EQ(main_window.last_key_index, c.index) << "DIK 0x" << std::hex << int(c.key);
    }
    input_testing::set_num_lock(false);
}

TEST_F(MainWindow, EachPressIsReportedOnce) {
    input_testing::press_dik(DIK_ESCAPE);
    pump();
    EXPECT_TRUE(was_key_pressed(KEY_ESC));
    EXPECT_FALSE(was_key_pressed(KEY_ESC));
    input_testing::press_dik(DIK_ESCAPE);
    input_testing::press_dik(DIK_F10);  // an unlisted key makes the earlier press forgotten
    pump();
    EXPECT_FALSE(was_key_pressed(KEY_ESC));
}

TEST_F(MainWindow, CharactersArriveInCodePage1252) {
    input_testing::text("\xC3\xA7");  // ç in UTF-8
    pump();
    EXPECT_EQ(main_window.last_char, 0xE7u);
    input_testing::press_dik(DIK_BACK);
    pump();
    EXPECT_EQ(main_window.last_char, 8u);
}

TEST_F(MainWindow, MousePositionsAreInViewUnits) {
    input_testing::move_mouse_in_window(0, 0);
    pump();
    EXPECT_FLOAT_EQ(mouse_state.x, -1.3333f);
    EXPECT_FLOAT_EQ(mouse_state.y, 1.0f);
    input_testing::mouse_down_at(0, 400, 300);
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
    input_testing::focus_gained();  // an activation without an earlier loss does nothing
    pump();
    EXPECT_EQ(regained_calls, 0);
    input_testing::focus_lost();
    pump();
    EXPECT_TRUE(is_focus_lost());
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    main_window.last_key_index = 12;
    input_testing::focus_gained();
    pump();
    EXPECT_FALSE(is_focus_lost());
    EXPECT_EQ(regained_calls, 1);
    EXPECT_EQ(main_window.last_key_index, 0u);
    EXPECT_EQ(GetForegroundWindow(), main_window.hwnd);
    set_focus_lost_handler(nullptr);
    set_focus_regained_handler(nullptr);
}

TEST_F(MainWindow, TheCloseBoxIsIgnored) {
    input_testing::close_window();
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
