// The device objects behind IDirectInputDevice2A. Internal to compat/dinput.
#pragma once

#include <deque>

#include <SDL.h>

#include "compat/dinput/dinput.h"

namespace dinput {

// The DirectInput key code of an SDL key; 0 for keys DirectInput has no code for.
BYTE dik_of(SDL_Scancode scancode);

// Starts what the devices need of SDL once (events, joysticks) and the event observer.
bool start_sdl_input();

// The DirectInput state of every key as the events seen so far leave it (bit 7: down).
void read_keyboard_state(BYTE out[256]);
// Bit n: mouse button n (0 left, 1 right, 2 middle, 3 first side button) is held.
unsigned mouse_button_mask();

// Joysticks are named by an instance GUID that carries SDL's instance id.
GUID joystick_instance_guid(SDL_JoystickID id);
bool joystick_id_of(REFGUID guid, SDL_JoystickID* id);
bool fill_joystick_instance(int device_index, DIDEVICEINSTANCEA* out);
void fill_system_instance(bool keyboard, DIDEVICEINSTANCEA* out);

enum class DeviceKind { Keyboard, Mouse, Joystick };

class Device : public IDirectInputDevice2A {
public:
    explicit Device(DeviceKind kind);
    virtual ~Device();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) override;
    HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD object_data_size, LPDIDEVICEOBJECTDATA data, LPDWORD count, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
    HRESULT Poll() override;

    // Every SDL event the message pump takes, while the device lives.
    virtual void on_event(const SDL_Event& event);
    // The window lost the foreground: a foreground device loses its acquisition.
    void on_focus_lost(HWND hwnd);

protected:
    void push_data(DWORD offset, DWORD data, DWORD time, DWORD sequence);
    bool acquired() const { return acquired_; }

    // What each kind adds.
    virtual const DIDATAFORMAT* data_format() const = 0;
    virtual void fill_caps(DIDEVCAPS* caps) const = 0;
    virtual void fill_instance(DIDEVICEINSTANCEA* out) const = 0;
    virtual void read_state(void* out) = 0;
    virtual bool attached() const { return true; }
    // The key of the exclusive hold: one exclusive owner per physical device.
    virtual long long exclusive_key() const = 0;
    virtual void acquired_changed(bool acquired) {}
    // Axis properties; the keyboard and the mouse have none.
    virtual HRESULT set_axis_property(REFGUID property, LPCDIPROPHEADER header) { return DIERR_UNSUPPORTED; }
    virtual HRESULT get_axis_property(REFGUID property, LPDIPROPHEADER header) { return DIERR_UNSUPPORTED; }

    DWORD cooperative_flags() const { return cooperative_; }

private:
    void lose();
    HRESULT readable();

    DeviceKind kind_;
    ULONG refs_ = 1;
    const DIDATAFORMAT* format_ = nullptr;
    HWND window_ = nullptr;
    DWORD cooperative_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    DWORD buffer_size_ = 0;
    bool overflowed_ = false;
    std::deque<DIDEVICEOBJECTDATA> buffer_;
};

Device* create_keyboard();
Device* create_mouse();
// Null when no attached joystick has this instance id.
Device* create_joystick(SDL_JoystickID id);

// Checks the size fields of a property call: the header's own size, the record size and the
// object addressing (DIPH_DEVICE names no object).
bool valid_property_header(LPCDIPROPHEADER header, DWORD record_size);

DWORD next_sequence();

}  // namespace dinput
