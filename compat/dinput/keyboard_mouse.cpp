// The system keyboard (a 256-byte state by DIK code) and the system mouse (relative movement
// in mickeys, four buttons, buffered events).
#include <cstring>

#include "compat/dinput/devices.h"

namespace dinput {
namespace {

class Keyboard final : public Device {
public:
    Keyboard() : Device(DeviceKind::Keyboard) {}

    void on_event(const SDL_Event& event) override {
        if ((event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) || event.key.repeat) return;
        if (BYTE dik = dik_of(event.key.keysym.scancode))
            push_data(dik, event.type == SDL_KEYDOWN ? 0x80 : 0, event.key.timestamp, next_sequence());
    }

protected:
    const DIDATAFORMAT* data_format() const override { return &c_dfDIKeyboard; }
    void fill_caps(DIDEVCAPS* caps) const override {
        caps->dwDevType = DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8);
        caps->dwButtons = 128;
    }
    void fill_instance(DIDEVICEINSTANCEA* out) const override { fill_system_instance(true, out); }
    void read_state(void* out) override { read_keyboard_state(static_cast<BYTE*>(out)); }
    long long exclusive_key() const override { return -1; }
};

class Mouse final : public Device {
public:
    Mouse() : Device(DeviceKind::Mouse) {}

    void on_event(const SDL_Event& event) override {
        if (!acquired()) return;
        switch (event.type) {
        case SDL_MOUSEMOTION: {
            DWORD sequence = next_sequence();
            moved_x_ += event.motion.xrel;
            moved_y_ += event.motion.yrel;
            // Movements are signed values carried in the DWORD data field.
            if (event.motion.xrel)
                push_data(DIMOFS_X, static_cast<DWORD>(event.motion.xrel), event.motion.timestamp, sequence);
            if (event.motion.yrel)
                push_data(DIMOFS_Y, static_cast<DWORD>(event.motion.yrel), event.motion.timestamp, sequence);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // One notch is WHEEL_DELTA (120) units, away from the user positive.
            LONG z = event.wheel.y * 120;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) z = -z;
            if (!z) break;
            moved_z_ += z;
            push_data(DIMOFS_Z, static_cast<DWORD>(z), event.wheel.timestamp, next_sequence());
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            DWORD offset;
            switch (event.button.button) {
            case SDL_BUTTON_LEFT: offset = DIMOFS_BUTTON0; break;
            case SDL_BUTTON_RIGHT: offset = DIMOFS_BUTTON1; break;
            case SDL_BUTTON_MIDDLE: offset = DIMOFS_BUTTON2; break;
            case SDL_BUTTON_X1: offset = DIMOFS_BUTTON3; break;
            default: return;
            }
            push_data(offset, event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0, event.button.timestamp, next_sequence());
            break;
        }
        default: break;
        }
    }

protected:
    const DIDATAFORMAT* data_format() const override { return &c_dfDIMouse; }
    void fill_caps(DIDEVCAPS* caps) const override {
        caps->dwDevType = DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
        caps->dwAxes = 3;
        caps->dwButtons = 4;
    }
    void fill_instance(DIDEVICEINSTANCEA* out) const override { fill_system_instance(false, out); }
    // The state's axes are the movement since the previous state read.
    void read_state(void* out) override {
        DIMOUSESTATE state{moved_x_, moved_y_, moved_z_, {}};
        unsigned buttons = mouse_button_mask();
        for (int i = 0; i < 4; ++i) state.rgbButtons[i] = buttons & (1u << i) ? 0x80 : 0;
        moved_x_ = moved_y_ = moved_z_ = 0;
        std::memcpy(out, &state, sizeof state);
    }
    long long exclusive_key() const override { return -2; }
    // An exclusive mouse belongs to the game alone: the pointer is hidden and held in the
    // window, and only relative movement is reported.
    void acquired_changed(bool now) override {
        moved_x_ = moved_y_ = moved_z_ = 0;
        if (cooperative_flags() & DISCL_EXCLUSIVE) SDL_SetRelativeMouseMode(now ? SDL_TRUE : SDL_FALSE);
    }

private:
    LONG moved_x_ = 0;
    LONG moved_y_ = 0;
    LONG moved_z_ = 0;
};

}  // namespace

Device* create_keyboard() { return new Keyboard; }
Device* create_mouse() { return new Mouse; }

}  // namespace dinput
