// What every device shares: acquisition and the cooperative level, the data format, the event
// buffer and the routing of SDL events to the live devices.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "compat/dinput/devices.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

namespace dinput {
namespace {

// Never destroyed: the program-wide input manager is destroyed at exit, after this file's own
// objects would be, and releases the devices it still holds into these.
std::vector<Device*>& live_devices = *new std::vector<Device*>;
// Maps exclusive_key() to the device that holds it exclusively. The pointers do not own; Unacquire
// removes the entry.
std::map<long long, Device*>& exclusive_owners = *new std::map<long long, Device*>;
// Indexed by DirectInput key code, 0x80 for down and 0 for up. Like observed_buttons, it is shared
// by all devices and follows events whether or not a device is acquired.
BYTE observed_keys[256];
unsigned observed_buttons = 0;
DWORD sequence_counter = 0;

const GUID kIUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Updates the shared key and button state before passing the event on, so a device that reads that
// state in on_event already sees this event.
void observe(const SDL_Event& event, void*) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (BYTE dik = dik_of(event.key.keysym.scancode)) observed_keys[dik] = event.type == SDL_KEYDOWN ? 0x80 : 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Stays -1 for buttons without a bit in the mask; the event still goes to the devices
        // below.
        int button = -1;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        default: break;
        }
        if (button >= 0) {
            if (event.type == SDL_MOUSEBUTTONDOWN) observed_buttons |= 1u << button;
            else observed_buttons &= ~(1u << button);
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            HWND hwnd = win32::window_from_sdl_id(event.window.windowID);
            // Loops over a copy, since a handler that creates or releases a device changes
            // live_devices and would invalidate the iterators.
            for (Device* device : std::vector(live_devices)) device->on_focus_lost(hwnd);
        }
        break;
    default: break;
    }
    for (Device* device : std::vector(live_devices)) device->on_event(event);
}

}  // namespace

// Later calls return at once, so the observer is registered a single time. If video cannot start,
// started stays false and the next call tries again.
bool start_sdl_input() {
    static bool started = false;
    if (started) return true;
    if (!win32::ensure_sdl_video()) return false;
    // Foreground rules are this layer's (Acquire); SDL must keep joystick state current even
    // when no window of its own holds the keyboard focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // without joysticks the keyboard and mouse still work
    win32::add_event_observer(observe, nullptr);
    started = true;
    return true;
}

void read_keyboard_state(BYTE out[256]) {
    std::memcpy(out, observed_keys, 256);
    // Keys already held before the first device existed are known only to SDL.
    int count = 0;
    // SDL's state can only add keys here: a key is down if either source says so.
    const Uint8* sdl_keys = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode)
        if (sdl_keys[scancode])
            if (BYTE dik = dik_of(static_cast<SDL_Scancode>(scancode))) out[dik] = 0x80;
}

// Combines both sources with the same bit numbers as observe: left and middle held give 1 | 4 = 5.
unsigned mouse_button_mask() {
    Uint32 sdl = SDL_GetMouseState(nullptr, nullptr);
    unsigned mask = observed_buttons;
    if (sdl & SDL_BUTTON_LMASK) mask |= 1;
    if (sdl & SDL_BUTTON_RMASK) mask |= 2;
    if (sdl & SDL_BUTTON_MMASK) mask |= 4;
    if (sdl & SDL_BUTTON_X1MASK) mask |= 8;
    return mask;
}

DWORD next_sequence() { return ++sequence_counter; }

// For a DIPROPDWORD the header size must be 16 and the record size 20. Callers cast the header to
// the full record on the strength of this check.
bool valid_property_header(LPCDIPROPHEADER header, DWORD record_size) {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER) || header->dwSize != record_size) return false;
    if (header->dwHow == DIPH_DEVICE) return header->dwObj == 0;
    return header->dwHow == DIPH_BYOFFSET || header->dwHow == DIPH_BYID;
}

// Registers the device for events. refs_ starts at 1, so the creator already owns a reference and
// must release it.
Device::Device(DeviceKind kind) : kind_(kind) { live_devices.push_back(this); }

Device::~Device() { std::erase(live_devices, this); }

HRESULT Device::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IDirectInputDeviceA || riid == IID_IDirectInputDevice2A || riid == kIUnknown) {
        *object = static_cast<IDirectInputDevice2A*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

// Unacquire has to run before the delete: it calls the virtual exclusive_key and acquired_changed,
// which would no longer reach the derived class from ~Device. The count is kept in a local because
// the object may be gone by the return.
ULONG Device::Release() {
    ULONG left = --refs_;
    if (left == 0) {
        Unacquire();
        delete this;
    }
    return left;
}

HRESULT Device::GetCapabilities(LPDIDEVCAPS caps) {
    if (!caps || (caps->dwSize != sizeof(DIDEVCAPS) && caps->dwSize != DIDEVCAPS_DX3_SIZE)) return DIERR_INVALIDPARAM;
    // Filled in full, then copied only up to the caller's dwSize, so a DirectInput 3 caller with a
    // 24-byte record is not overrun.
    DIDEVCAPS full{};
    full.dwSize = caps->dwSize;
    fill_caps(&full);
    if (attached()) full.dwFlags |= DIDC_ATTACHED;
    std::memcpy(caps, &full, caps->dwSize);
    return DI_OK;
}

HRESULT Device::GetDeviceInfo(LPDIDEVICEINSTANCEA instance) {
    if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
    fill_instance(instance);
    return DI_OK;
}

HRESULT Device::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
    if (property == DIPROP_BUFFERSIZE) {
        if (!valid_property_header(header, sizeof(DIPROPDWORD)) || header->dwHow != DIPH_DEVICE)
            return DIERR_INVALIDPARAM;
        // The buffer size is fixed while the device is acquired. Changing it discards the events
        // already stored.
        if (acquired_) return DIERR_ACQUIRED;
        buffer_size_ = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        buffer_.clear();
        return DI_OK;
    }
    return set_axis_property(property, header);
}

HRESULT Device::GetProperty(REFGUID property, LPDIPROPHEADER header) {
    if (property == DIPROP_BUFFERSIZE) {
        if (!valid_property_header(header, sizeof(DIPROPDWORD)) || header->dwHow != DIPH_DEVICE)
            return DIERR_INVALIDPARAM;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = buffer_size_;
        return DI_OK;
    }
    return get_axis_property(property, header);
}

HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format) {
    if (acquired_) return DIERR_ACQUIRED;
    // Compares addresses, not contents: a copy of a predefined format is refused.
    if (format != data_format()) return DIERR_INVALIDPARAM;
    format_ = format;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    if (acquired_) return DIERR_ACQUIRED;
    bool exclusive = flags & DISCL_EXCLUSIVE, nonexclusive = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    // Exactly one flag of each pair is needed; equal values mean both or neither were given.
    if (exclusive == nonexclusive || foreground == background) return DIERR_INVALIDPARAM;
    if (foreground && !IsWindow(hwnd)) return DIERR_INVALIDPARAM;
    // Windows keeps the keyboard for itself outside the foreground window.
    if (kind_ == DeviceKind::Keyboard && exclusive && background) return DIERR_UNSUPPORTED;
    window_ = hwnd;
    cooperative_ = flags;
    return DI_OK;
}

// Needs a data format first. Without a call to SetCooperativeLevel the flags are 0, and neither
// the foreground nor the exclusive check applies.
HRESULT Device::Acquire() {
    if (!format_) return DIERR_INVALIDPARAM;
    if (acquired_) return DI_NOEFFECT;
    if (!attached()) return DIERR_INPUTLOST;
    if ((cooperative_ & DISCL_FOREGROUND) && GetForegroundWindow() != window_) return DIERR_OTHERAPPHASPRIO;
    if (cooperative_ & DISCL_EXCLUSIVE) {
        auto owner = exclusive_owners.find(exclusive_key());
        // A second device object for the same hardware is turned away while the first holds it
        // exclusively.
        if (owner != exclusive_owners.end() && owner->second != this) return DIERR_OTHERAPPHASPRIO;
        exclusive_owners[exclusive_key()] = this;
    }
    acquired_ = true;
    lost_ = false;
    overflowed_ = false;
    // Events from an earlier acquisition are dropped, so the reader starts fresh.
    buffer_.clear();
    acquired_changed(true);
    return DI_OK;
}

HRESULT Device::Unacquire() {
    // Cleared even when the device is not acquired: after a loss this changes the answer from
    // DIERR_INPUTLOST to DIERR_NOTACQUIRED.
    lost_ = false;
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    auto owner = exclusive_owners.find(exclusive_key());
    // A nonexclusive device can share the key with an exclusive holder, so the entry is erased
    // only if it is this device's own.
    if (owner != exclusive_owners.end() && owner->second == this) exclusive_owners.erase(owner);
    acquired_changed(false);
    return DI_OK;
}

void Device::lose() {
    if (!acquired_) return;
    Unacquire();
    // Set after Unacquire, which would clear it.
    lost_ = true;
}

void Device::on_focus_lost(HWND hwnd) {
    if ((cooperative_ & DISCL_FOREGROUND) && hwnd == window_) lose();
}

void Device::on_event(const SDL_Event&) {}

// A lost device keeps answering DIERR_INPUTLOST until it is acquired or unacquired again, so
// that a reader which polls before reading still learns of the loss.
HRESULT Device::readable() {
    // An unplugged device is noticed here, on the next read or poll, and becomes a lost one.
    if (acquired_ && !attached()) lose();
    if (lost_) return DIERR_INPUTLOST;
    if (!acquired_) return DIERR_NOTACQUIRED;
    return DI_OK;
}

HRESULT Device::Poll() {
    // Pumping first lets a pending focus loss take effect before readable() decides.
    win32::pump_events();
    if (HRESULT hr = readable(); FAILED(hr)) return hr;
    if (kind_ == DeviceKind::Joystick) SDL_JoystickUpdate();
    return DI_OK;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data) {
    win32::pump_events();
    if (HRESULT hr = readable(); FAILED(hr)) return hr;
    // format_ cannot be null here, as readable() passes only acquired devices and Acquire demands
    // a format.
    if (!data || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
    read_state(data);
    return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD object_data_size, LPDIDEVICEOBJECTDATA data, LPDWORD count, DWORD flags) {
    win32::pump_events();
    if (!count || object_data_size != sizeof(DIDEVICEOBJECTDATA)) return DIERR_INVALIDPARAM;
    if (HRESULT hr = readable(); FAILED(hr)) return hr;
    if (buffer_size_ == 0) return DIERR_NOTBUFFERED;
    // With 10 events stored and room for 4, four are copied and removed, and six remain. A null
    // data without DIGDD_PEEK discards the taken events uncopied.
    DWORD taken = static_cast<DWORD>(std::min<std::size_t>(*count, buffer_.size()));
    if (data) std::copy_n(buffer_.begin(), taken, data);
    // The overflow is reported as a success code, once: a read without DIGDD_PEEK clears the mark.
    HRESULT result = overflowed_ ? DI_BUFFEROVERFLOW : DI_OK;
    if (!(flags & DIGDD_PEEK)) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + taken);
        overflowed_ = false;
    }
    *count = taken;
    return result;
}

// A full buffer keeps its oldest events and drops the new ones, as DirectInput does.
void Device::push_data(DWORD offset, DWORD data, DWORD time, DWORD sequence) {
    // Nothing is stored for an unacquired device or while the buffer size is 0, its initial value.
    if (!acquired_ || buffer_size_ == 0) return;
    if (buffer_.size() >= buffer_size_) {
        overflowed_ = true;
        return;
    }
    buffer_.push_back({offset, data, time, sequence});
}

}  // namespace dinput
