/*
 * Wraps DirectInput devices so that the game can ask for key, mouse and joystick data without
 * handling lost devices itself. init creates the interface, then configures and acquires each
 * requested device; joysticks arrive through the enum_joystick callback, which hands each one to
 * add_joystick. The readers work only on devices that were set up, and re-acquire a lost one as
 * part of the read. joystick_count ties it together: slots below it hold both device pointers, and
 * the slot at that index is scratch space for the next candidate. shutdown undoes everything and
 * may be called repeatedly.
 */
#include "platform/input_manager.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/interface_release.h"
#include "platform/main_window.h"

namespace {

// Events the driver keeps between reads, so read_mouse_event has to be called often enough to
// drain them.
constexpr DWORD kMouseBufferEvents = 16;
constexpr LONG kJoystickRange = 1000;
// Measured in DirectInput's ten-thousandths of the travel from the centre, not in kJoystickRange
// units: 950 / 10000 is 9.5 %, so a deflection below that reads as 0.
constexpr DWORD kJoystickDeadZone = 950;  // 9.5 % of the travel
constexpr DWORD kCapsForceFeedback = 0x100;

// Failures are told to this hook with the step that failed and the result's name; it keeps
// nothing, so input failures never reach the user or the log.
void report_input_failure(const char* text, HRESULT result) {
    const char* name = get_direct_input_result_name(result);
    (void)text;
    (void)name;
}

// DIPH_BYOFFSET makes axis an offset into the device's data format, so SetDataFormat has to come
// first. Both header sizes must be filled in, or DirectInput rejects the property.
HRESULT set_axis_range(IDirectInputDeviceA* device, DWORD axis) {
    DIPROPRANGE range{};
    range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET};
    range.lMin = -kJoystickRange;
    range.lMax = kJoystickRange;
    return device->SetProperty(DIPROP_RANGE, &range.diph);
}

// Addresses the axis by offset as set_axis_range does, so it has the same need for a data format.
// One value covers both sides of the centre.
HRESULT set_axis_dead_zone(IDirectInputDeviceA* device, DWORD axis) {
    DIPROPDWORD dead_zone{};
    dead_zone.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET};
    dead_zone.dwData = kJoystickDeadZone;
    return device->SetProperty(DIPROP_DEADZONE, &dead_zone.diph);
}

}  // namespace

// Several DirectInput names share one numeric value and a switch cannot repeat a label, so the
// aliases appear only as remarks beside the name that is returned. The results are string
// literals, so a caller may keep the pointer.
const char* get_direct_input_result_name(HRESULT result) {
    switch (result) {
    case DI_OK: return "DI_OK";
    case DI_NOTATTACHED: return "DI_NOTATTACHED";  // also DI_BUFFEROVERFLOW, DI_PROPNOEFFECT
    case DI_POLLEDDEVICE: return "DI_POLLEDDEVICE";
    case DIERR_OLDDIRECTINPUTVERSION: return "DIERR_OLDDIRECTINPUTVERSION";
    case DIERR_BETADIRECTINPUTVERSION: return "DIERR_BETADIRECTINPUTVERSION";
    case DIERR_BADDRIVERVER: return "DIERR_BADDRIVERVER";
    case DIERR_DEVICENOTREG: return "DIERR_DEVICENOTREG";
    case DIERR_NOTFOUND: return "DIERR_NOTFOUND";
    case DIERR_INVALIDPARAM: return "DIERR_INVALIDPARAM";
    case DIERR_NOINTERFACE: return "DIERR_NOINTERFACE";
    case DIERR_GENERIC: return "DIERR_GENERIC";
    case DIERR_OUTOFMEMORY: return "DIERR_OUTOFMEMORY";
    case DIERR_UNSUPPORTED: return "DIERR_UNSUPPORTED";
    case DIERR_NOTINITIALIZED: return "DIERR_NOTINITIALIZED";
    case DIERR_ALREADYINITIALIZED: return "DIERR_ALREADYINITIALIZED";
    case DIERR_NOAGGREGATION: return "DIERR_NOAGGREGATION";
    case DIERR_OTHERAPPHASPRIO: return "DIERR_OTHERAPPHASPRIO";  // also DIERR_READONLY, DIERR_HANDLEEXISTS
    case DIERR_INPUTLOST: return "DIERR_INPUTLOST";
    case DIERR_ACQUIRED: return "DIERR_ACQUIRED";
    case DIERR_NOTACQUIRED: return "DIERR_NOTACQUIRED";
    case DIERR_PENDING: return "DIERR_PENDING";
    case DIERR_INSUFFICIENTPRIVS: return "DIERR_INSUFFICIENTPRIVS";
    case DIERR_DEVICEFULL: return "DIERR_DEVICEFULL";
    case DIERR_MOREDATA: return "DIERR_MOREDATA";
    case DIERR_NOTDOWNLOADED: return "DIERR_NOTDOWNLOADED";
    case DIERR_HASEFFECTS: return "DIERR_HASEFFECTS";
    case DIERR_NOTEXCLUSIVEACQUIRED: return "DIERR_NOTEXCLUSIVEACQUIRED";
    case DIERR_INCOMPLETEEFFECT: return "DIERR_INCOMPLETEEFFECT";
    case DIERR_NOTBUFFERED: return "DIERR_NOTBUFFERED";
    case DIERR_EFFECTPLAYING: return "DIERR_EFFECTPLAYING";
    default: return "Erro desconhecido no directinput.";
    }
}

InputManager::InputManager(WindowInfo* window) : window(window) {}

// Releases the devices through shutdown, which does nothing if init never ran or shutdown was
// already called.
InputManager::~InputManager() { shutdown(); }

// The steps for each device follow a fixed order: create, data format, cooperative level,
// properties, acquire. When a step fails, what was created before it stays in the members, where
// shutdown or the next init finds and releases it.
bool InputManager::init(bool keyboard, bool mouse, bool joysticks) {
    // A second start would otherwise leave the first one's devices acquired, and the exclusive
    // mouse held by them.
    shutdown();
    // Read now and not in the constructor, which keeps only the pointer, so the window can be
    // created after the manager but must exist before this call.
    HWND hwnd = window ? window->hwnd : nullptr;
    // The instance handle is not used by this DirectInput.
    HRESULT hr = DirectInputCreateA(nullptr, 0x0500, &direct_input, nullptr);
    if (FAILED(hr)) {
        // shutdown takes a null direct_input to mean that there is nothing to release.
        direct_input = nullptr;
        report_input_failure("Falha ao iniciar o DirectInput.", hr);
        return false;
    }
    if (keyboard) {
        if (FAILED(hr = direct_input->CreateDevice(GUID_SysKeyboard, &keyboard_device, nullptr))) {
            keyboard_device = nullptr;
            report_input_failure("Falha ao criar o teclado.", hr);
            return false;
        }
        // This format reports 256 key bytes, which is the size of the keys array that
        // read_keyboard passes.
        if (FAILED(hr = keyboard_device->SetDataFormat(&c_dfDIKeyboard))) {
            report_input_failure("Falha no formato de dados do teclado.", hr);
            return false;
        }
        // Foreground access ends when the window loses focus, which is why read_keyboard must be
        // ready to acquire again. Non-exclusive access lets the window procedure go on receiving
        // key messages.
        if (FAILED(hr = keyboard_device->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
            report_input_failure("Falha no n\xEDvel de coopera\xE7\xE3o do teclado.", hr);
            return false;
        }
        keyboard_device->Acquire();  // a keyboard not acquired now is acquired by the first read
    }
    if (mouse) {
        if (FAILED(hr = direct_input->CreateDevice(GUID_SysMouse, &mouse_device, nullptr))) {
            mouse_device = nullptr;
            report_input_failure("Falha ao criar o mouse.", hr);
            return false;
        }
        // Fixes the DIMOFS_ offsets that read_mouse_event later passes on to its caller.
        if (FAILED(hr = mouse_device->SetDataFormat(&c_dfDIMouse))) {
            report_input_failure("Falha no formato de dados do mouse.", hr);
            return false;
        }
        if (FAILED(hr = mouse_device->SetCooperativeLevel(hwnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
            report_input_failure("Falha no n\xEDvel de coopera\xE7\xE3o do mouse.", hr);
            return false;
        }
        // The default buffer size is 0, with which GetDeviceData would fail as not buffered. The
        // size has to be set before Acquire, because an acquired device refuses the change.
        DIPROPDWORD buffer{};
        buffer.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
        buffer.dwData = kMouseBufferEvents;
        if (FAILED(hr = mouse_device->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph))) {
            report_input_failure("Falha no buffer do mouse.", hr);
            return false;
        }
        // Unlike the keyboard, a mouse that cannot be acquired here makes the whole start fail.
        if (FAILED(hr = mouse_device->Acquire())) {
            report_input_failure("Falha ao adquirir o mouse.", hr);
            return false;
        }
    }
    // Finding no joystick is not a failure: the count stays 0 and init still succeeds.
    joystick_count = 0;
    if (joysticks) direct_input->EnumDevices(DIDEVTYPE_JOYSTICK, enum_joystick, this, DIEDFL_ATTACHEDONLY);
    return true;
}

// Fills the slot at joystick_count and counts it only after the last step succeeds. The result is
// the new count, not the index: the first joystick returns 1 and is read with index 0. The slot's
// name and instance are written by enum_joystick, not here.
int InputManager::add_joystick(GUID instance, bool use_haptics) {
    if (joystick_count >= kMaxJoysticks || !direct_input) return -1;
    JoystickSlot& slot = joysticks[joystick_count];
    HWND hwnd = window ? window->hwnd : nullptr;
    IDirectInputDeviceA* device = nullptr;
    IDirectInputDevice2A* device2 = nullptr;
    // A device that fails set-up is released here: the slot is not counted, so shutdown would
    // never see it.
    auto fail = [&](const char* text, HRESULT hr) {
        report_input_failure(text, hr);
        release_interface(device2);
        release_interface(device);
        return -1;
    };
    HRESULT hr = direct_input->CreateDevice(instance, &device, nullptr);
    if (FAILED(hr)) {
        device = nullptr;
        return fail("Falha ao criar o joystick.", hr);
    }
    // Must precede the axis properties below, which name their axes by offset in this format.
    if (FAILED(hr = device->SetDataFormat(&c_dfDIJoystick))) return fail("Falha no formato de dados do joystick.", hr);
    if (FAILED(hr = device->SetCooperativeLevel(hwnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
        return fail("Falha no n\xEDvel de coopera\xE7\xE3o do joystick.", hr);

    DIDEVCAPS caps{};
    // GetCapabilities checks the size to learn which version of the structure it was given.
    caps.dwSize = sizeof caps;
    if (SUCCEEDED(hr = device->GetCapabilities(&caps))) {
        slot.axes = caps.dwAxes;
        slot.buttons = caps.dwButtons;
        slot.haptic = (caps.dwFlags & kCapsForceFeedback) ? 1 : 0;
        // Needs both the hardware flag and the caller's wish, so a plain joystick stays at 0 even
        // when haptics are requested.
        slot.haptic_used = slot.haptic && use_haptics ? 1 : 0;
    } else {
        // Not fatal: the joystick is still set up, only with no axes or buttons on record.
        report_input_failure("Falha ao ler as capacidades do joystick.", hr);
        slot.axes = slot.buttons = 0;
        slot.haptic = slot.haptic_used = 0;
    }

    // Only X and Y are scaled; the other axes keep the range the device gives them.
    for (DWORD axis : {DWORD{DIJOFS_X}, DWORD{DIJOFS_Y}})
        if (FAILED(hr = set_axis_range(device, axis))) return fail("Falha na escala do joystick.", hr);
    for (DWORD axis : {DWORD{DIJOFS_X}, DWORD{DIJOFS_Y}})
        if (FAILED(hr = set_axis_dead_zone(device, axis))) return fail("Falha na zona morta do joystick.", hr);
    // Like the ranges, this must be set while the device is not yet acquired. Enumerated joysticks
    // ask for haptics and skip it.
    if (!use_haptics) {
        DIPROPDWORD centre{};
        centre.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
        centre.dwData = DIPROPAUTOCENTER_OFF;
        if (FAILED(hr = device->SetProperty(DIPROP_AUTOCENTER, &centre.diph)))
            return fail("Falha ao desligar a centragem do joystick.", hr);
    }
    // Yields a second counted reference to the same device, so shutdown and the failure path
    // release both pointers.
    if (FAILED(hr = device->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device2)))) {
        device2 = nullptr;
        return fail("Falha ao obter a interface do joystick.", hr);
    }
    if (FAILED(hr = device->Acquire())) return fail("Falha ao adquirir o joystick.", hr);
    // Stored only now, so a slot never holds pointers that the failure path has released.
    slot.device = device;
    slot.device2 = device2;
    return static_cast<int>(++joystick_count);
}

// DirectInput calls this once per attached joystick during EnumDevices, before init returns. A
// joystick that fails set-up does not end the enumeration.
BOOL InputManager::enum_joystick(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
    auto* manager = static_cast<InputManager*>(context);
    if (manager->joystick_count < kMaxJoysticks) {
        // If add_joystick fails the count does not move, and the next device overwrites this same
        // slot.
        JoystickSlot& slot = manager->joysticks[manager->joystick_count];
        slot.instance = instance->guidInstance;
        // 29 characters and the terminator exactly fill the 30 bytes of name.
        std::snprintf(slot.name, sizeof slot.name, "%.29s", instance->tszInstanceName);
        manager->add_joystick(instance->guidInstance, true);
    }
    // Tested again after the addition, so filling the fourth slot stops the enumeration at once.
    return manager->joystick_count < kMaxJoysticks ? DIENUM_CONTINUE : DIENUM_STOP;
}

// Devices go before the interface that created them, each unacquired before its release. The early
// return is enough because devices exist only while direct_input does.
void InputManager::shutdown() {
    if (!direct_input) return;
    for (IDirectInputDeviceA** device : {&keyboard_device, &mouse_device}) {
        if (*device) (*device)->Unacquire();
        release_interface(*device);
    }
    for (u32 i = 0; i < joystick_count; ++i) {
        JoystickSlot& slot = joysticks[i];
        if (slot.device2) slot.device2->Unacquire();
        release_interface(slot.device2);
        if (slot.device) slot.device->Unacquire();
        release_interface(slot.device);
        // Clears name, capabilities and instance too, so a later init starts from an empty slot.
        slot = JoystickSlot{};
    }
    joystick_count = 0;
    release_interface(direct_input);
}

// A lost keyboard is acquired and read again within the same call, so regaining focus costs no
// extra frame. An error of another kind returns false without clearing keys.
bool InputManager::read_keyboard() {
    if (!keyboard_device) return false;
    HRESULT hr = keyboard_device->GetDeviceState(sizeof keys, keys);
    if (SUCCEEDED(hr)) return true;
    if (hr != DIERR_INPUTLOST && hr != DIERR_NOTACQUIRED) {
        report_input_failure("Falha ao ler o teclado.", hr);
        return false;
    }
    // Each step stores its result in hr, so the report below names the step that really failed.
    if (SUCCEEDED(hr = keyboard_device->Acquire()) && SUCCEEDED(hr = keyboard_device->GetDeviceState(sizeof keys, keys)))
        return true;
    report_input_failure("Falha ao readquirir o teclado.", hr);
    // Otherwise a key held when the device was lost would go on reading as down.
    std::memset(keys, 0, sizeof keys);
    return false;
}

// Takes one event per call, so a caller repeats it until it returns false. False covers an empty
// buffer, a lost device and an error alike, and leaves both outputs unwritten.
bool InputManager::read_mouse_event(u32* offset, u32* data) {
    if (!mouse_device || !offset || !data) return false;
    DIDEVICEOBJECTDATA event{};
    // Goes in as the room available and comes back as the number of events read. The flags value 0
    // removes the event from the buffer instead of peeking.
    DWORD count = 1;
    HRESULT hr = mouse_device->GetDeviceData(sizeof event, &event, &count, 0);
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
        // Nothing is read in this call; events gathered from here on reach a later one.
        mouse_device->Acquire();
        return false;
    }
    if (FAILED(hr)) {
        report_input_failure("Falha ao ler o mouse.", hr);
        return false;
    }
    // An empty buffer is a success with no events, so the result code alone cannot tell.
    if (count == 0) return false;
    *offset = event.dwOfs;
    *data = event.dwData;
    return true;
}

bool InputManager::read_joystick(u32 index, DIJOYSTATE* out) {
    // A counted slot has both device pointers set, so this check also covers the dereferences
    // below.
    if (index >= joystick_count || !out) return false;
    JoystickSlot& slot = joysticks[index];
    // Some joysticks refresh their state only when polled. The result can be ignored because
    // GetDeviceState reports a lost device itself.
    slot.device2->Poll();
    HRESULT hr = slot.device->GetDeviceState(sizeof(DIJOYSTATE), out);
    if (SUCCEEDED(hr)) return true;
    // A lost joystick is re-acquired and read again at once, as the keyboard is, so that a
    // successful read always carries a fresh state.
    if (hr == DIERR_INPUTLOST && SUCCEEDED(hr = slot.device->Acquire())) {
        slot.device2->Poll();
        if (SUCCEEDED(hr = slot.device->GetDeviceState(sizeof(DIJOYSTATE), out))) return true;
    }
    report_input_failure("Falha ao ler o joystick.", hr);
    // A failed read looks like a stick at rest: X and Y centred at 0 and no button pressed.
    std::memset(out, 0, sizeof(DIJOYSTATE));
    return false;
}
