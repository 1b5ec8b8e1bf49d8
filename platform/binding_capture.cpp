#include "platform/binding_capture.h"

#include <cstring>

u8 binding_capture_active = 0;
SavedBindingCodes saved_binding_codes = {0, 0};
u8 keyboard_snapshot[256] = {};
f32 already_used_timer = 0;

namespace {

// An axis must be pushed at least halfway (500 of 1000) to bind: value x 0.012000048 beyond 6.
constexpr f32 kJoystickAxisScale = 0.012000048f;
constexpr f32 kJoystickAxisThreshold = 6.0f;
// Mouse movement, in mickeys within one buffered event, that binds an axis.
constexpr i32 kMouseAxisThreshold = 6;
constexpr f32 kAlreadyUsedDuration = 30.0f;

u32* partner_of(ControlSet* set, int slot) { return binding_slot_code(set, binding_partner(slot)); }

bool is_move_slot(int slot) { return binding_partner(slot) >= 0; }

// A key or button that takes a move slot breaks an axis pair: the partner that held the other
// direction of the axis is left unbound.
void bind_button(ControlSet* set, int slot, u32 code) {
    if (u32* partner = partner_of(set, slot); partner && *partner >= BINDING_FIRST_AXIS_CODE) *partner = 0;
    *binding_slot_code(set, slot) = code;
}

void bind_axis(ControlSet* set, int slot, u32 code, u32 partner_code) {
    *binding_slot_code(set, slot) = code;
    *partner_of(set, slot) = partner_code;
}

// Joystick X and Y: slots 0 and 1 take the direction as it is, slots 2 and 3 the opposite
// one (pushing the stick forward gives a negative Y).
void bind_joystick_axis(ControlSet* set, int slot, int axis, bool positive) {
    bool direct = slot <= 1 ? positive : !positive;
    u32 plus = BINDING_JOYSTICK_AXIS_POSITIVE + axis, minus = BINDING_JOYSTICK_AXIS_NEGATIVE + axis;
    bind_axis(set, slot, direct ? plus : minus, direct ? minus : plus);
}

void start(InputManager& input) {
    input.read_keyboard();
    binding_capture_active = 1;
    std::memcpy(keyboard_snapshot, input.keys, sizeof keyboard_snapshot);
}

}  // namespace

bool capture_binding(InputManager& input, int slot, ControlSet* set) {
    u32* code = binding_slot_code(set, slot);
    if (!code) return false;
    if (!binding_capture_active) {
        if (!input.init(true, true, true)) return false;
        start(input);
        u32* partner = partner_of(set, slot);
        saved_binding_codes = {*code, partner ? *partner : 0};
        return false;
    }

    bool found = false;
    for (u32 j = 0; j < input.joystick_count; ++j) {
        DIJOYSTATE state;
        if (!input.read_joystick(j, &state)) continue;
        const LONG axes[2] = {state.lX, state.lY};
        for (int axis = 0; axis < 2; ++axis) {
            f32 scaled = static_cast<f32>(axes[axis]) * kJoystickAxisScale;
            if (scaled <= kJoystickAxisThreshold && scaled >= -kJoystickAxisThreshold) continue;
            // An axis cannot drive a single action: it binds nothing, and what was found
            // before in this call waits for a later call.
            if (!is_move_slot(slot)) {
                found = false;
                continue;
            }
            bind_joystick_axis(set, slot, axis, scaled > 0);
            found = true;
        }
        for (u32 button = 0; button < 32; ++button) {
            if (!(state.rgbButtons[button] & 0x80)) continue;
            bind_button(set, slot, BINDING_JOYSTICK_BUTTON_FIRST + button);
            found = true;
        }
    }

    u32 offset, data;
    while (input.read_mouse_event(&offset, &data)) {
        if (offset <= DIMOFS_Z && offset % 4 == 0) {
            i32 movement = static_cast<i32>(data);
            if (movement < kMouseAxisThreshold && movement > -kMouseAxisThreshold) continue;
            if (!is_move_slot(slot)) {
                found = false;
                continue;
            }
            u32 axis = offset / 4;
            u32 plus = BINDING_MOUSE_AXIS_POSITIVE + axis, minus = BINDING_MOUSE_AXIS_NEGATIVE + axis;
            bind_axis(set, slot, movement > 0 ? plus : minus, movement > 0 ? minus : plus);
            found = true;
        } else if (offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON3 && (data & 0x80)) {
            bind_button(set, slot, BINDING_MOUSE_BUTTON_FIRST + (offset - DIMOFS_BUTTON0));
            found = true;
        }
    }

    if (input.read_keyboard() && std::memcmp(input.keys, keyboard_snapshot, sizeof keyboard_snapshot) != 0) {
        int pressed = 0;
        for (int key = 1; key < 256 && !pressed; ++key)
            if ((input.keys[key] & 0x80) && !(keyboard_snapshot[key] & 0x80)) pressed = key;
        std::memcpy(keyboard_snapshot, input.keys, sizeof keyboard_snapshot);
        if (pressed) {
            bind_button(set, slot, static_cast<u32>(pressed));
            found = true;
        }
    }

    if (!found) return false;
    input.shutdown();
    binding_capture_active = 0;
    return true;
}

bool restart_binding_capture(InputManager& input) {
    binding_capture_active = 0;
    if (!input.init(true, true, true)) {
        input.shutdown();  // what the failed start made before it stopped (the keyboard) is let go
        return false;
    }
    start(input);
    return true;
}

void set_binding_already_used(int slot, ControlSet* set) {
    if (u32* code = binding_slot_code(set, slot)) *code = BINDING_ALREADY_USED;
}

void restore_captured_binding(int slot, ControlSet* set) {
    if (u32* code = binding_slot_code(set, slot)) *code = saved_binding_codes.slot_code;
}

void restore_partner_binding(int slot, ControlSet* set) {
    if (u32* partner = partner_of(set, slot)) *partner = saved_binding_codes.partner_code;
}

void cancel_capture_on_escape(int slot, ControlSet* set) {
    u32* code = binding_slot_code(set, slot);
    if (!code || *code != DIK_ESCAPE) return;
    restore_captured_binding(slot, set);
    restore_partner_binding(slot, set);
}

void update_already_used_timeout(int slot, ControlSet* set, f32 t) {
    u32* code = binding_slot_code(set, slot);
    if (!code || *code != BINDING_ALREADY_USED) return;
    already_used_timer += t;
    if (already_used_timer > kAlreadyUsedDuration) {
        already_used_timer = 0;
        *code = saved_binding_codes.slot_code;
    }
}
