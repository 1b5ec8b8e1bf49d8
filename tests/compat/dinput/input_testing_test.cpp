/*
 * Makes keyboard, mouse, focus and joystick input through the input_testing calls and checks what
 * a window procedure and DirectInput receive from it. The window's procedure, record, appends its
 * messages to the shared vector received, and messages picks one kind out of it. Input has to be
 * followed by pump before received is looked at, since pump dispatches what is queued. The
 * fixture's open makes the window and then empties received, so a test counts from there; the
 * mouse device and joystick tests ask DirectInput instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"
#include "compat/win32/windows.h"

// The input that tests make arrives as a person's would: as the window's messages and as the
// DirectInput devices' data, through a windowed and a full-screen window alike.
namespace {

std::vector<MSG> received;

// Stores the message before the default handling, so messages sent from within DefWindowProcA are
// listed after the one that caused them. The time and point fields stay zero. Passing everything
// on matters: the default handling of WM_CLOSE destroys the window.
LRESULT record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    received.push_back({hwnd, message, wparam, lparam, 0, {0, 0}});
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Returns once the queue is empty instead of waiting for more. TranslateMessage is the step that
// makes characters from key-down messages.
void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<MSG> messages(UINT kind) {
    std::vector<MSG> found;
    for (const MSG& m : received)
        if (m.message == kind) found.push_back(m);
    return found;
}

class InputTesting : public ::testing::Test {
protected:
    // SetUp runs before each test while a window class lasts for the process, so the static flag
    // keeps the name from being registered twice.
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA window_class{};
            window_class.lpfnWndProc = record;
            window_class.lpszClassName = "input testing";
            RegisterClassA(&window_class);
            registered = true;
        }
    }
    // A test that has destroyed its window must set window back to null, or it would be destroyed
    // a second time here. Num Lock is state that outlives the window, hence the reset.
    void TearDown() override {
        if (window) DestroyWindow(window);
        input_testing::set_num_lock(false);
    }
    void open(DWORD style, int width, int height) {
        window = CreateWindowExA(0, "input testing", "input", style | WS_VISIBLE, 0, 0, width,
                                 height + ((style & WS_POPUP) ? 0 : 26), nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        pump();
        received.clear();
    }
    HWND window = nullptr;
};

TEST_F(InputTesting, KeysArriveWithTheirVirtualKeyAndScanCode) {
    open(0, 320, 240);
    struct Case {
        bool by_dik;
        UINT code;
        bool num_lock;
        UINT vk;
        UINT scan;  // 0x100: extended
    } cases[] = {
        {false, VK_RETURN, false, VK_RETURN, 0x1C},      {false, VK_UP, false, VK_UP, 0x148},
        {false, VK_CONTROL, false, VK_CONTROL, 0x1D},    {false, 'Z', false, 'Z', 0x2C},
        {false, VK_NUMPAD8, false, VK_NUMPAD8, 0x48},    // Num Lock goes on for the pad's digit
        {false, VK_F12, false, VK_F12, 0x58},            {true, DIK_NUMPADENTER, false, VK_RETURN, 0x11C},
        {true, DIK_RCONTROL, false, VK_CONTROL, 0x11D},  {true, DIK_NUMPAD8, false, VK_UP, 0x48},
        {true, DIK_NUMPAD8, true, VK_NUMPAD8, 0x48},     {true, DIK_ESCAPE, false, VK_ESCAPE, 0x01},
    };
    for (const Case& c : cases) {
        received.clear();
        // Set in each round, since the pad's keys depend on it: DIK_NUMPAD8 is expected as VK_UP
        // without Num Lock and as VK_NUMPAD8 with it, with scan code 0x48 both times.
        input_testing::set_num_lock(c.num_lock);
        if (c.by_dik) input_testing::press_dik(BYTE(c.code));
        else input_testing::press_key(c.code);
        pump();
        std::vector<MSG> down = messages(WM_KEYDOWN), up = messages(WM_KEYUP);
        ASSERT_EQ(down.size(), 1u) << c.code;
        ASSERT_EQ(up.size(), 1u) << c.code;
        EXPECT_EQ(down[0].wParam, c.vk) << c.code;
        // Bits 16 to 23 of lParam hold the scan code and bit 24 the extended flag, so nine bits
        // are kept. The arrow key gives 0x148 and the pad's 8 gives 0x48, though both can arrive
        // as VK_UP.
        EXPECT_EQ((down[0].lParam >> 16) & 0x1FF, LPARAM(c.scan)) << c.code;
    }
}

TEST_F(InputTesting, TypedTextGivesKeysAndCharacters) {
    open(0, 320, 240);
    input_testing::type("Ab 9\xC3\xA7");  // the last is ç in UTF-8
    pump();
    std::vector<MSG> chars = messages(WM_CHAR);
    const WPARAM expected[] = {'A', 'b', ' ', '9', 0xE7};
    ASSERT_EQ(chars.size(), std::size(expected));
    for (size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(chars[i].wParam, expected[i]) << i;
    std::vector<MSG> keys = messages(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 4u);  // ç comes as a character alone
    // A letter's virtual key is its capital, so the typed b shows as 'B' here and its case
    // survives in WM_CHAR alone. Four key-downs for A, b, space and 9 also mean that no Shift
    // key-down comes with the A.
    EXPECT_EQ(keys[1].wParam, WPARAM('B'));
    EXPECT_EQ(keys[2].wParam, WPARAM(VK_SPACE));
    // A key's character comes between its down and its up, as from a keyboard.
    UINT order[3] = {};
    for (size_t i = 0, n = 0; i < received.size() && n < 3; ++i)
        if (received[i].message == WM_KEYDOWN || received[i].message == WM_CHAR || received[i].message == WM_KEYUP)
            order[n++] = received[i].message;
    EXPECT_EQ(order[0], UINT(WM_KEYDOWN));
    EXPECT_EQ(order[1], UINT(WM_CHAR));
    EXPECT_EQ(order[2], UINT(WM_KEYUP));
}

// A full-screen window covers the display, showing its 400 x 100 picture scaled with bars above
// and below: a pointer put on a client pixel is read back as that pixel, one on a bar as the
// nearest edge.
TEST_F(InputTesting, TheMouseLandsOnTheClientPixelItWasPutOn) {
    for (DWORD style : {DWORD(0), DWORD(WS_POPUP)}) {
        open(style, 400, 100);
        const struct {
            int x, y;
        } points[] = {{0, 0}, {399, 99}, {200, 50}, {13, 87}};
        for (auto p : points) {
            received.clear();
            input_testing::move_mouse_to(p.x, p.y);
            input_testing::click(0);
            pump();
            std::vector<MSG> moves = messages(WM_MOUSEMOVE), presses = messages(WM_LBUTTONDOWN);
            ASSERT_EQ(moves.size(), 1u);
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(short(LOWORD(moves[0].lParam)), p.x) << style;
            EXPECT_EQ(short(HIWORD(moves[0].lParam)), p.y) << style;
            EXPECT_EQ(presses[0].lParam, moves[0].lParam) << style;
            EXPECT_EQ(messages(WM_LBUTTONUP).size(), 1u);
        }
        if (style & WS_POPUP) {
            received.clear();
            input_testing::move_mouse_in_window(0, 0);  // the top bar's corner
            pump();
            ASSERT_EQ(messages(WM_MOUSEMOVE).size(), 1u);
            EXPECT_EQ(messages(WM_MOUSEMOVE)[0].lParam, MAKELPARAM(0, 0));
        }
        DestroyWindow(window);
        window = nullptr;
    }
}

// A press where no movement went first comes alone, at its own point, and the next relative
// movement starts from there.
TEST_F(InputTesting, APressAtAPointTheMouseWasNotSeenToReach) {
    open(0, 320, 240);
    input_testing::move_mouse_in_window(10, 10);
    input_testing::mouse_down_at(0, 30, 20);
    input_testing::move_mouse_by(5, -2);
    input_testing::mouse_up(0);
    pump();
    std::vector<MSG> moves = messages(WM_MOUSEMOVE), presses = messages(WM_LBUTTONDOWN);
    // Two moves and not three: the press adds none. The relative move counts from the press, 30 +
    // 5 = 35 and 20 - 2 = 18, not from the earlier 10, 10.
    ASSERT_EQ(moves.size(), 2u);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(10, 10));
    EXPECT_EQ(presses[0].lParam, MAKELPARAM(30, 20));
    EXPECT_EQ(moves[1].lParam, MAKELPARAM(35, 18));
    ASSERT_EQ(messages(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(messages(WM_LBUTTONUP)[0].lParam, MAKELPARAM(35, 18));
}

TEST_F(InputTesting, RelativeMovesReachTheDirectInputMouse) {
    open(0, 320, 240);
    IDirectInputA* di = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, 0x0500, &di, nullptr), DI_OK);
    IDirectInputDeviceA* mouse = nullptr;
    ASSERT_EQ(di->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    mouse->SetDataFormat(&c_dfDIMouse);
    mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    // Without a buffer size a device keeps no events for GetDeviceData, and the size has to be set
    // before Acquire. Room for 16 is more than the four events made below.
    DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 16};
    mouse->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    input_testing::move_mouse_by(5, -4);
    input_testing::wheel(1);
    input_testing::mouse_down(1);
    const DIDEVICEOBJECTDATA expected[] = {
        {DIMOFS_X, 5}, {DIMOFS_Y, DWORD(-4)}, {DIMOFS_Z, 120}, {DIMOFS_BUTTON1, 0x80}};
    for (const DIDEVICEOBJECTDATA& want : expected) {
        // count goes in as the room in got and comes out as the number of events read. Reading one
        // at a time checks their order too. The y movement of -4 comes as its two's complement in
        // a DWORD, and one wheel step as 120.
        DIDEVICEOBJECTDATA got{};
        DWORD count = 1;
        ASSERT_EQ(mouse->GetDeviceData(sizeof got, &got, &count, 0), DI_OK);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(got.dwOfs, want.dwOfs);
        EXPECT_EQ(got.dwData, want.dwData);
    }
    input_testing::mouse_up(1);
    mouse->Release();
    di->Release();
}

TEST_F(InputTesting, FocusAndTheCloseBoxAreTheWindowsOwnMessages) {
    open(0, 320, 240);
    input_testing::focus_lost();
    pump();
    EXPECT_EQ(messages(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    input_testing::focus_gained();  // goes to the window made last, which has no focus now
    pump();
    EXPECT_EQ(messages(WM_SETFOCUS).size(), 1u);
    EXPECT_EQ(GetForegroundWindow(), window);
    input_testing::close_window();
    pump();
    EXPECT_EQ(messages(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    window = nullptr;  // the default procedure destroyed it on WM_CLOSE
}

TEST_F(InputTesting, JoysticksAreSeenByDirectInput) {
    open(0, 320, 240);
    ASSERT_EQ(input_testing::attach_joystick(), 0);
    IDirectInputA* di = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, 0x0500, &di, nullptr), DI_OK);
    int found = 0;
    // The lambda must not capture, as it is passed as a plain function pointer, so the counter
    // travels through the LPVOID argument.
    di->EnumDevices(DIDEVTYPE_JOYSTICK, [](LPCDIDEVICEINSTANCEA, LPVOID count) -> BOOL {
        ++*static_cast<int*>(count);
        return DIENUM_CONTINUE;
    }, &found, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(found, 1);
    input_testing::detach_joysticks();
    found = 0;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, [](LPCDIDEVICEINSTANCEA, LPVOID count) -> BOOL {
        ++*static_cast<int*>(count);
        return DIENUM_CONTINUE;
    }, &found, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(found, 0);
    di->Release();
}

}  // namespace
