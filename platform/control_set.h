// A crew member's controls: ten binding codes and the run-time state of the ship control.
// Saved whole in the pilot file (116 bytes); the ship control reads and writes the run-time
// fields during a game.
#pragma once

#include <cstddef>

#include "platform/types.h"

struct ControlSet {
    u32 reserved0;
    // Input kind of the sideways axis: 0 keys or buttons, 1 mouse axis, 2 joystick axis.
    u32 x_kind;
    u32 move_right;  // with an axis kind: the invert flag
    u32 move_left;   // with an axis kind: the axis index
    u32 z_kind;
    u32 move_forward;   // with an axis kind: the axis index
    u32 move_backward;  // with an axis kind: the invert flag
    u32 frontal_gun;
    u32 advanced_gun;
    u32 special_gun;
    u32 extreme_gun;
    u32 escape_right;
    u32 escape_left;
    u32 reserved1[4];
    float mouse_speed;  // 0..1
    float x_velocity;
    float x_mouse_speed;
    float z_velocity;
    float z_mouse_speed;
    // This frame's state of the bindings frontal, advanced, special, extreme, escape right, left.
    u8 button_states[6];
    u8 reserved2[2];
    float escape_direction;
    float escape_progress;
    float escape_start_x;
    float escape_progress_start;
    float escape_roll_start;
};
static_assert(sizeof(ControlSet) == 116);
static_assert(offsetof(ControlSet, move_right) == 8 && offsetof(ControlSet, escape_left) == 48);
static_assert(offsetof(ControlSet, mouse_speed) == 68 && offsetof(ControlSet, escape_direction) == 96);

constexpr int kBindingSlotCount = 10;

// Binding slots in the order of the cockpit's controls page: 0 move right, 1 move left,
// 2 move forward, 3 move backward, 4 fast escape right, 5 fast escape left, 6 frontal gun,
// 7 advanced gun, 8 special gun, 9 extreme gun. Null for a slot outside 0..9.
inline u32* binding_slot_code(ControlSet* set, int slot) {
    if (!set) return nullptr;
    switch (slot) {
    case 0: return &set->move_right;
    case 1: return &set->move_left;
    case 2: return &set->move_forward;
    case 3: return &set->move_backward;
    case 4: return &set->escape_right;
    case 5: return &set->escape_left;
    case 6: return &set->frontal_gun;
    case 7: return &set->advanced_gun;
    case 8: return &set->special_gun;
    case 9: return &set->extreme_gun;
    default: return nullptr;
    }
}
inline const u32* binding_slot_code(const ControlSet* set, int slot) {
    return binding_slot_code(const_cast<ControlSet*>(set), slot);
}

// The move slots pair up (0 with 1, 2 with 3); -1 for the slots without a partner.
constexpr int binding_partner(int slot) { return slot >= 0 && slot <= 3 ? slot ^ 1 : -1; }
