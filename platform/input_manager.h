// DirectInput for the game screen and the control-binding capture: the keyboard read as a
// whole, the exclusive mouse as buffered events, up to four joysticks as full state records.
// The menus take their keys and the mouse from the window procedure instead.
#pragma once

#include "compat/dinput/dinput.h"
#include "platform/id_object.h"
#include "platform/types.h"

struct WindowInfo;

struct JoystickSlot {
    u32 axes = 0;
    u32 buttons = 0;
    u8 haptic = 0;       // the device reports force-feedback effects
    u8 haptic_used = 0;  // reported and asked for
    char name[30] = {};  // the instance name, cut to 29 characters
    GUID instance = {};
    IDirectInputDeviceA* device = nullptr;
    IDirectInputDevice2A* device2 = nullptr;  // the same device, for polling
};

inline constexpr u32 kMaxJoysticks = 4;

// No operation raises: failures are false, -1 or cleared states.
class InputManager : public IdObject {
public:
    explicit InputManager(WindowInfo* window);
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Starts DirectInput and the devices asked for; a second call first releases what the
    // first created.
    bool init(bool keyboard, bool mouse, bool joysticks);
    // Sets up one joystick in the next slot: the new joystick_count, or -1.
    int add_joystick(GUID instance, bool use_haptics);
    // The enumeration callback; context is the manager.
    static BOOL enum_joystick(LPCDIDEVICEINSTANCEA instance, LPVOID context);
    void shutdown();

    bool read_keyboard();
    // Bit 7 of the key's byte as the last read_keyboard left it.
    bool is_key_down(u8 key) const { return (keys[key] & 0x80) != 0; }
    // One buffered mouse event: offset is DIMOFS_X, _Y, _Z or a button's, data the signed
    // movement or the button state (bit 7: pressed).
    bool read_mouse_event(u32* offset, u32* data);
    // Joystick index's 80-byte state, axes X and Y in -1000..1000 with a dead zone of 950.
    bool read_joystick(u32 index, DIJOYSTATE* out);

    WindowInfo* window;
    JoystickSlot joysticks[kMaxJoysticks];
    u32 joystick_count = 0;
    IDirectInputA* direct_input = nullptr;
    IDirectInputDeviceA* keyboard_device = nullptr;
    IDirectInputDeviceA* mouse_device = nullptr;
    u8 keys[256] = {};
};

// The name of a DirectInput result ("DI_OK", "DIERR_INPUTLOST", ...), or
// "Erro desconhecido no directinput." for codes DirectInput does not define.
const char* get_direct_input_result_name(HRESULT result);

extern InputManager input_manager;
