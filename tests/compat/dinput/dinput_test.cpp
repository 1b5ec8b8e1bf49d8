/*
 * Feeds SDL events and virtual joystick values into the DirectInput layer and checks what its
 * devices report as state or as buffered data. One window serves the whole suite, while each test
 * has its own DirectInput object and a list of devices that are released at the end. A device gets
 * its data format and cooperative level first, then its properties, and must be acquired before it
 * can be read. Tests push input and read the device directly, without running the message loop in
 * between unless focus changes are being settled.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "compat/dinput/dinput.h"
#include "compat/win32/windows.h"

// The DirectInput layer driven by SDL events and virtual joysticks, as a person at the keyboard,
// the mouse and a joystick would drive it.
namespace {

// Nothing needs handling here; the window exists to be passed to SetCooperativeLevel and to hold
// or lose the focus.
LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Owns the objects a test needs. Tests get devices through create or buffered_mouse and do not
// release them, because TearDown does.
class DirectInputTest : public ::testing::Test {
protected:
    // Runs once before the first test, so the window is shared and a test that takes the focus
    // away has to give it back.
    static void SetUpTestSuite() {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = window_proc;
        window_class.lpszClassName = "dinput_test";
        RegisterClassA(&window_class);
        hwnd = CreateWindowExA(0, "dinput_test", "dinput", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    static void TearDownTestSuite() { DestroyWindow(hwnd); }

    void SetUp() override {
        ASSERT_EQ(DirectInputCreateA(nullptr, 0x0500, &di, nullptr), DI_OK);
        // Clears messages left by window creation or an earlier test, so that a test sees just the
        // input it pushes.
        drain();
    }
    void TearDown() override {
        // Devices go before the object that created them. Joysticks are then detached at index 0
        // until none is left, since the remaining ones move down after each removal; the last
        // drain clears the events this causes.
        for (IDirectInputDeviceA* device : devices) device->Release();
        di->Release();
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        drain();
    }

    static void drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    // Returns a device that is configured but not yet acquired, so a caller can still set
    // properties. It is put on the list before the later checks, so it is released even if one of
    // them fails. The result is null if creation fails.
    IDirectInputDeviceA* create(REFGUID guid, const DIDATAFORMAT* format, DWORD level) {
        IDirectInputDeviceA* device = nullptr;
        EXPECT_EQ(di->CreateDevice(guid, &device, nullptr), DI_OK);
        if (!device) return nullptr;
        devices.push_back(device);
        EXPECT_EQ(device->SetDataFormat(format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(hwnd, level), DI_OK);
        return device;
    }
    IDirectInputDeviceA* buffered_mouse(DWORD size) {
        IDirectInputDeviceA* mouse = create(GUID_SysMouse, &c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
        // The buffer size has to be set before Acquire, as DirectInput does not let it change on
        // an acquired device. DIPH_DEVICE with object 0 addresses the device as a whole.
        DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, size};
        EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DI_OK);
        EXPECT_EQ(mouse->Acquire(), DI_OK);
        return mouse;
    }

    // Fills in just the type and the scan code; the key symbol and window stay zero, so the layer
    // has to work from the scan code.
    static void push_key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    // Carries relative movement alone; the absolute position stays 0.
    static void push_motion(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    static void push_focus(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        // The event is addressed to the SDL window with ID 1, so the fixture's window must be the
        // one that has it. SDL_GetWindowID gives 0 for a window that does not exist.
        e.window.windowID = SDL_GetWindowID(SDL_GetWindowFromID(1));
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    static HWND hwnd;
    IDirectInputA* di = nullptr;
    std::vector<IDirectInputDeviceA*> devices;
};
HWND DirectInputTest::hwnd = nullptr;

TEST_F(DirectInputTest, KeysReportTheirScanCodes) {
    IDirectInputDeviceA* keyboard = create(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    BYTE keys[256];
    // Reading before Acquire must fail, even though format and level are already set.
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    const struct {
        // The offsets are DIK codes. Extended keys have 0x80 added to the code of their keypad
        // twin: keypad 2 is 0x50 and the down arrow 0xD0, so mixing the two up would show here.
        SDL_Scancode sdl;
        int dik;
    } cases[] = {{SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_LEFT, 0xCB},  {SDL_SCANCODE_UP, 0xC8},
                 {SDL_SCANCODE_DOWN, 0xD0},  {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_LSHIFT, 0x2A},
                 {SDL_SCANCODE_Z, 0x2C},     {SDL_SCANCODE_X, 0x2D},     {SDL_SCANCODE_S, 0x1F},
                 {SDL_SCANCODE_A, 0x1E},     {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_KP_3, 0x51},
                 {SDL_SCANCODE_KP_2, 0x50},  {SDL_SCANCODE_KP_1, 0x4F},  {SDL_SCANCODE_ESCAPE, 0x01}};
    for (const auto& c : cases) {
        push_key(c.sdl, true);
        ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
        // Looks at the whole array, so a press that also sets a second byte fails. A held key is
        // the high bit, 0x80.
        for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], k == c.dik ? 0x80 : 0) << "key " << c.dik << " byte " << k;
        // The key must be up again before the next case, whose scan of the array expects a single
        // key down.
        push_key(c.sdl, false);
        ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
        EXPECT_EQ(keys[c.dik], 0);
    }
    // The size must match the 256-byte keyboard format.
    EXPECT_EQ(keyboard->GetDeviceState(16, keys), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, MouseBuffersSignedMotionWheelAndButtons) {
    IDirectInputDeviceA* mouse = buffered_mouse(16);
    push_motion(7, -3);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // One notch towards the user; DirectInput counts a notch as 120, hence -120 below.
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    // The first extra button comes after left, right and middle, so it is reported as button 3,
    // counting from 0.
    e.button.button = SDL_BUTTON_X1;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);

    // Four SDL events give five entries, because the motion is split into X and Y. Negative values
    // travel in an unsigned field as two's complement, so -3 arrives as 0xFFFFFFFD.
    const DIDEVICEOBJECTDATA expected[] = {{DIMOFS_X, 7}, {DIMOFS_Y, static_cast<DWORD>(-3)},
                                           {DIMOFS_Z, static_cast<DWORD>(-120)}, {DIMOFS_BUTTON3, 0x80},
                                           {DIMOFS_BUTTON3, 0}};
    DWORD previous_sequence = 0;
    for (const DIDEVICEOBJECTDATA& want : expected) {
        DIDEVICEOBJECTDATA got{};
        // On input the count is the room in the array, on return the number of entries delivered.
        // Asking for one at a time shows that each read removes the oldest entry.
        DWORD count = 1;
        ASSERT_EQ(mouse->GetDeviceData(sizeof got, &got, &count, 0), DI_OK);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(got.dwOfs, want.dwOfs);
        EXPECT_EQ(got.dwData, want.dwData);
        EXPECT_GE(got.dwSequence, previous_sequence);  // X and Y of one motion share a number
        previous_sequence = got.dwSequence;
    }
    DWORD count = 1;
    DIDEVICEOBJECTDATA got;
    // An empty buffer is not an error: the call succeeds and sets the count to 0.
    EXPECT_EQ(mouse->GetDeviceData(sizeof got, &got, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);

    // The state reports the movement since the previous state read (here, since the mouse was
    // acquired); taking buffered events does not consume it.
    push_motion(-5, 2);
    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    // Adds up both motions of the test, 7 - 5 = 2 and -3 + 2 = -1, although the first was already
    // taken from the buffer.
    EXPECT_EQ(state.lX, 2);
    EXPECT_EQ(state.lY, -1);
    // Nothing moved since the last state read, so the relative axes start again from 0.
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
}

TEST_F(DirectInputTest, FullMouseBufferKeepsTheOldestEvents) {
    IDirectInputDeviceA* mouse = buffered_mouse(16);
    // Y does not change, so each motion makes one entry, and its value tells which motion it was.
    // Entries 17 to 20 find the buffer of 16 full and are lost.
    for (int i = 1; i <= 20; ++i) push_motion(i, 0);
    DIDEVICEOBJECTDATA data[32];
    DWORD count = 32;
    // The overflow code comes with data: the 16 stored entries are still delivered. The next read
    // reports DI_OK, so the overflow is signalled once and does not stick.
    EXPECT_EQ(mouse->GetDeviceData(sizeof data[0], data, &count, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 16u);
    EXPECT_EQ(data[0].dwData, 1u);
    EXPECT_EQ(data[15].dwData, 16u);
    count = 32;
    EXPECT_EQ(mouse->GetDeviceData(sizeof data[0], data, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(DirectInputTest, ExclusiveMouseHasOneOwner) {
    IDirectInputDeviceA* first = buffered_mouse(16);
    IDirectInputDeviceA* second = create(GUID_SysMouse, &c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(second->Acquire(), DIERR_OTHERAPPHASPRIO);
    // The device is not acquired, so the refusal is about the format: a mouse does not accept the
    // keyboard layout.
    EXPECT_EQ(second->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
    first->Unacquire();
    EXPECT_EQ(second->Acquire(), DI_OK);
    // The first mouse was released above, so this fails on the flags alone: exclusive and
    // non-exclusive contradict each other.
    EXPECT_EQ(first->SetCooperativeLevel(hwnd, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, ForegroundDevicesAreLostWithTheFocus) {
    IDirectInputDeviceA* keyboard = create(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    IDirectInputDeviceA* mouse = buffered_mouse(16);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // No message is dispatched before the reads below, so the devices have to notice the loss by
    // themselves.
    push_focus(SDL_WINDOWEVENT_FOCUS_LOST);
    BYTE keys[256];
    // The loss is reported until the device is acquired again, not only once.
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    DIDEVICEOBJECTDATA data;
    DWORD count = 1;
    // The loss reaches buffered reads as well as state reads.
    EXPECT_EQ(mouse->GetDeviceData(sizeof data, &data, &count, 0), DIERR_INPUTLOST);
    drain();
    // Acquiring again is refused while the window is in the background; it works once the focus
    // event below has been handled.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);  // not the foreground window
    push_focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    drain();
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    // Each device has to be acquired again separately; regaining the focus does not do it.
    EXPECT_EQ(mouse->Acquire(), DI_OK);
}

TEST_F(DirectInputTest, JoysticksReportRangeDeadZoneAndButtons) {
    // The virtual stick has 6 axes, 32 buttons and one hat, the numbers the capabilities must
    // report.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 1);
    ASSERT_GE(index, 0);
    // SDL sets virtual axes, buttons and hats through an open joystick, so this handle stays open
    // for the whole test.
    SDL_Joystick* virtual_stick = SDL_JoystickOpen(index);
    ASSERT_NE(virtual_stick, nullptr);

    std::vector<DIDEVICEINSTANCEA> found;
    // Captures nothing, so that it converts to the plain callback pointer; the vector travels in
    // the context argument. The instance is copied because its pointer is meant for use during the
    // callback.
    auto collect = [](LPCDIDEVICEINSTANCEA instance, LPVOID context) -> BOOL {
        static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*instance);
        return DIENUM_CONTINUE;
    };
    ASSERT_EQ(di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(GET_DIDEVICE_TYPE(found[0].dwDevType), DIDEVTYPE_JOYSTICK);

    IDirectInputDeviceA* stick = create(found[0].guidInstance, &c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(stick, nullptr);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(stick->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 6u);
    EXPECT_EQ(caps.dwButtons, 32u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);

    for (DWORD axis : {DIJOFS_X, DIJOFS_Y}) {
        DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET}, -1000, 1000};
        EXPECT_EQ(stick->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    }
    // DirectInput gives the dead zone in ten-thousandths of the travel from the centre, so 950 is
    // 9.5 %.
    DIPROPDWORD dead_zone{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, 950};
    EXPECT_EQ(stick->SetProperty(DIPROP_DEADZONE, &dead_zone.diph), DI_OK);
    // Uses the same structure again with another object, so the missing slider is the one reason
    // for the refusal.
    dead_zone.diph.dwObj = DIJOFS_SLIDER(0);  // the stick has no sliders
    EXPECT_EQ(stick->SetProperty(DIPROP_DEADZONE, &dead_zone.diph), DIERR_OBJECTNOTFOUND);

    IDirectInputDevice2A* polled = nullptr;
    // Poll belongs to the second interface. The query adds a reference of its own, released at the
    // end of the test apart from the one the fixture holds.
    ASSERT_EQ(stick->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&polled)), S_OK);
    ASSERT_EQ(stick->Acquire(), DI_OK);

    // X has the dead zone of 9.5 % and is stretched beyond it; Y has none; Z keeps 0..65535.
    const struct {
        Sint16 raw;
        // For raw 16384, half travel, Y is 500 and X is (0.5 - 0.095) / (1 - 0.095) x 1000, about
        // 448; Z is 16384 + 32768 = 49152. Raw 3000 is about 9.2 % of the travel, inside the dead
        // zone, so X stays 0 while Y is 92.
        LONG x, y, z;
    } cases[] = {{0, 0, 0, 32768},         {3000, 0, 92, 35768},    {-3000, 0, -92, 29768},
                 {16384, 448, 500, 49152}, {-16384, -448, -500, 16384}, {32767, 1000, 1000, 65535},
                 {-32768, -1000, -1000, 0}};
    for (const auto& c : cases) {
        SDL_JoystickSetVirtualAxis(virtual_stick, 0, c.raw);
        SDL_JoystickSetVirtualAxis(virtual_stick, 1, c.raw);
        SDL_JoystickSetVirtualAxis(virtual_stick, 2, c.raw);
        DIJOYSTATE state{};
        // Poll comes before the read, so the state reflects the axis values just set.
        ASSERT_EQ(polled->Poll(), DI_OK);
        ASSERT_EQ(stick->GetDeviceState(sizeof state, &state), DI_OK);
        EXPECT_EQ(state.lX, c.x) << c.raw;
        EXPECT_EQ(state.lY, c.y) << c.raw;
        EXPECT_EQ(state.lZ, c.z) << c.raw;
    }
    SDL_JoystickSetVirtualButton(virtual_stick, 5, 1);
    SDL_JoystickSetVirtualHat(virtual_stick, 0, SDL_HAT_RIGHT);
    DIJOYSTATE state{};
    polled->Poll();
    ASSERT_EQ(stick->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[5], 0x80);
    EXPECT_EQ(state.rgbButtons[4], 0);
    // Hats report hundredths of a degree clockwise from up, so right is 9000. Hats the stick lacks
    // read as centred, 0xFFFFFFFF.
    EXPECT_EQ(state.rgdwPOV[0], 9000u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    polled->Release();
    SDL_JoystickClose(virtual_stick);
}

TEST_F(DirectInputTest, CreationRefusesWhatItCannotServe) {
    IDirectInputA* other = nullptr;
    // The version is checked at creation: 0x0800 is refused here, while SetUp uses 0x0500.
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x0800, &other, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(other, nullptr);
    IDirectInputDeviceA* device = nullptr;
    // No joystick is attached in this test, so the default joystick has nothing to stand for, and
    // the output must stay null.
    EXPECT_EQ(di->CreateDevice(GUID_Joystick, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
}

}  // namespace
