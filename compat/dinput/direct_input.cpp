// The DirectInput object: creation, device enumeration and device creation.
#include <cstdio>
#include <cstring>

#include "compat/dinput/devices.h"

// QueryInterface, CreateDevice, GetDeviceStatus and fill_system_instance compare or copy these
// GUIDs by value, so each must keep the value that callers hold.
const GUID GUID_SysMouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Joystick{0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInputA{0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput2A{0x5944E662, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInputDeviceA{0x5944E680, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInputDevice2A{0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The devices recognise these formats by address; their object lists are not consulted.
const DIDATAFORMAT c_dfDIKeyboard{sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse{sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS,
                               sizeof(DIMOUSESTATE), 0, nullptr};
// The data size given here has to equal sizeof(DIJOYSTATE), because the joystick's read_state
// copies out exactly one such record.
const DIDATAFORMAT c_dfDIJoystick{sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS,
                                  sizeof(DIJOYSTATE), 0, nullptr};

namespace dinput {

// Fills the record for the keyboard or the mouse. The caller sets dwSize first and supplies a full
// DIDEVICEINSTANCEA, since the whole structure is cleared whatever dwSize says; the size is saved
// beforehand and put back.
void fill_system_instance(bool keyboard, DIDEVICEINSTANCEA* out) {
    DWORD size = out->dwSize;
    std::memset(out, 0, sizeof *out);
    out->dwSize = size;
    out->guidInstance = keyboard ? GUID_SysKeyboard : GUID_SysMouse;
    out->guidProduct = out->guidInstance;
    // The low byte holds the device type and the next byte the subtype: an enhanced keyboard gives
    // 3 | (4 << 8) = 0x0403, a traditional mouse 2 | (2 << 8) = 0x0202.
    out->dwDevType = keyboard ? DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8)
                              : DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
    std::snprintf(out->tszInstanceName, sizeof out->tszInstanceName, "%s", keyboard ? "Keyboard" : "Mouse");
    std::snprintf(out->tszProductName, sizeof out->tszProductName, "%s", keyboard ? "Keyboard" : "Mouse");
}

namespace {

const GUID kIUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class DirectInput final : public IDirectInputA {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IDirectInputA || riid == kIUnknown) {
            *object = static_cast<IDirectInputA*>(this);
            // The pointer handed out carries its own reference, which the caller gives back
            // through Release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because refs_ no longer exists once the object has deleted
        // itself.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateDevice(REFGUID instance, IDirectInputDeviceA** device, LPUNKNOWN outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer) return DIERR_NOAGGREGATION;
        // The two system GUIDs are tried first, then the joystick pattern. joystick_id_of only
        // decodes the id, so a stick that has since been unplugged gets this far and is refused
        // when create_joystick returns null.
        Device* created = nullptr;
        SDL_JoystickID id;
        if (instance == GUID_SysKeyboard) created = create_keyboard();
        else if (instance == GUID_SysMouse) created = create_mouse();
        else if (joystick_id_of(instance, &id)) created = create_joystick(id);
        if (!created) return DIERR_DEVICENOTREG;
        *device = created;
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD device_type, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags) override {
        // Type 0 asks for every class. A type within the limit that is neither keyboard, mouse nor
        // joystick passes this check, matches no branch below and ends in DI_OK without a
        // callback.
        if (!callback || device_type > DIDEVTYPE_JOYSTICK) return DIERR_INVALIDPARAM;
        // Force-feedback devices are joysticks with rumble here; the keyboard and mouse have none.
        bool force_feedback = flags & DIEDFL_FORCEFEEDBACK;
        DIDEVICEINSTANCEA instance;
        instance.dwSize = sizeof instance;
        if (!force_feedback && (device_type == 0 || device_type == DIDEVTYPE_KEYBOARD)) {
            fill_system_instance(true, &instance);
            // A callback that stops the enumeration is a normal ending, so the result is still
            // DI_OK.
            if (callback(&instance, context) == DIENUM_STOP) return DI_OK;
        }
        if (!force_feedback && (device_type == 0 || device_type == DIDEVTYPE_MOUSE)) {
            fill_system_instance(false, &instance);
            if (callback(&instance, context) == DIENUM_STOP) return DI_OK;
        }
        if (device_type != 0 && device_type != DIDEVTYPE_JOYSTICK) return DI_OK;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (force_feedback) {
                // Rumble can only be asked of an open joystick. SDL counts opens of the same
                // device, so this open and close pair leaves a handle held by an existing device
                // object usable.
                SDL_Joystick* joystick = SDL_JoystickOpen(i);
                bool rumble = joystick && SDL_JoystickHasRumble(joystick);
                if (joystick) SDL_JoystickClose(joystick);
                if (!rumble) continue;
            }
            instance.dwSize = sizeof instance;
            // A false result means the index no longer names a device; that entry is skipped and
            // the enumeration goes on.
            if (!fill_joystick_instance(i, &instance)) continue;
            if (callback(&instance, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT GetDeviceStatus(REFGUID instance) override {
        if (instance == GUID_SysKeyboard || instance == GUID_SysMouse) return DI_OK;
        SDL_JoystickID id;
        // A GUID that does not fit the joystick pattern is an error, while a well-formed one whose
        // id is not in SDL's current list gives DI_NOTATTACHED, which is a success code. Callers
        // must compare with DI_OK instead of testing for failure.
        if (!joystick_id_of(instance, &id)) return DIERR_DEVICENOTREG;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return DI_OK;
        return DI_NOTATTACHED;
    }

private:
    // Starts at 1 for the reference that DirectInputCreateA hands to its caller.
    ULONG refs_ = 1;
};

}  // namespace
}  // namespace dinput

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, LPDIRECTINPUTA* direct_input, LPUNKNOWN outer) {
    if (!direct_input) return DIERR_INVALIDPARAM;
    *direct_input = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    // Accepted versions run from 0x0300 to DIRECTINPUT_VERSION inclusive; 0x0200, for example, is
    // answered with the beta error. Arguments are checked before SDL is started, so a refused call
    // starts nothing.
    if (version > DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (version < 0x0300) return DIERR_BETADIRECTINPUTVERSION;
    if (!dinput::start_sdl_input()) return DIERR_GENERIC;
    *direct_input = new dinput::DirectInput;
    return DI_OK;
}
