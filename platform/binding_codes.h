// Binding codes: one u32 naming a key, a mouse or joystick button, or one direction of a mouse
// or joystick axis; their texts on the controls page; the uniqueness rule across both crews.
#pragma once

#include "platform/types.h"

#include "platform/control_set.h"

using BindingCode = u32;

// Code ranges.
constexpr BindingCode BINDING_NONE = 0;
constexpr BindingCode BINDING_KEY_FIRST = 1;            // 1..255: a DirectInput key code
constexpr BindingCode BINDING_MOUSE_BUTTON_FIRST = 256;  // + button, 256..511
constexpr BindingCode BINDING_JOYSTICK_BUTTON_FIRST = 512;  // + button, 512..1023
// Mouse axis directions: + axis (0 X, 1 Y, 2 wheel) for a positive DirectInput movement,
// BINDING_MOUSE_AXIS_NEGATIVE + axis for a negative one.
constexpr BindingCode BINDING_MOUSE_AXIS_POSITIVE = 1024;
constexpr BindingCode BINDING_MOUSE_AXIS_NEGATIVE = 1027;
// Joystick axis directions: + axis (0 X, 1 Y, 2 Z, 3 RX, 4 RY, 5 RZ).
constexpr BindingCode BINDING_JOYSTICK_AXIS_POSITIVE = 2048;
constexpr BindingCode BINDING_JOYSTICK_AXIS_NEGATIVE = 2054;
constexpr BindingCode BINDING_ALREADY_USED = 8192;

// Codes from here on name an axis direction (the partner of a move slot that holds one is
// cleared when a key or button takes the slot).
constexpr BindingCode BINDING_FIRST_AXIS_CODE = 1024;

struct BindingKeyName {
    u32 code;
    char name[28];
};
constexpr int kBindingKeyNameCount = 120;
extern const BindingKeyName binding_key_names[kBindingKeyNameCount];

// The action labels of the ten slots on the cockpit's controls page.
extern const char* const binding_slot_labels[kBindingSlotCount];

// The text of a code into out (room for at least 32 bytes). Codes from 4096 that mean nothing
// leave out unchanged.
void get_binding_code_name(u32 code, char* out);

// The text of a slot's code in a buffer that the next call overwrites; the empty text for a
// slot outside 0..9.
const char* get_binding_slot_name(const ControlSet* set, int slot);

// The slot's code occurs exactly once among the ten slots of set and, when other is not null,
// the ten of other as well.
bool is_binding_unique(int slot, const ControlSet* set, const ControlSet* other);
