// The capture that fills a binding slot from the next key, button or axis movement the player
// makes, stepped once per frame by the controls page, with the rules for collisions ("ALREADY
// USED") and for cancelling with Esc.
#pragma once

#include "platform/binding_codes.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "platform/types.h"

struct SavedBindingCodes {
    u32 slot_code;
    u32 partner_code;  // 0 for slots without a partner
};

extern u8 binding_capture_active;
extern SavedBindingCodes saved_binding_codes;
// The keyboard state when the capture began, refreshed whenever a later read differs from it:
// only a key that goes down after it was taken can bind.
extern u8 keyboard_snapshot[256];
extern f32 already_used_timer;

// One step of a capture with the given input manager; the first call starts the manager and
// saves the slot's codes, later calls look for new input. True when the slot (and perhaps its
// partner) received a new code; the manager is stopped then. A null set or a slot outside 0..9
// is refused with false.
bool capture_binding(InputManager& input, int slot, ControlSet* set);

// Starts the capture again after a collision, keeping the codes saved when it first began:
// the manager is started, and a fresh keyboard snapshot taken. False, with no capture and no
// device held, when the manager cannot start.
bool restart_binding_capture(InputManager& input);

void set_binding_already_used(int slot, ControlSet* set);
void restore_captured_binding(int slot, ControlSet* set);
// Slots 0 to 3 only: the partner gets its saved code back.
void restore_partner_binding(int slot, ControlSet* set);
// A slot that captured Esc (code 1) gets its own and its partner's saved codes back.
void cancel_capture_on_escape(int slot, ControlSet* set);
// While the slot shows "ALREADY USED", t accumulates; past 30 the slot gets its saved code back.
void update_already_used_timeout(int slot, ControlSet* set, f32 t);

// The program's capture: saves the cursor position when a capture begins (the exclusive mouse
// is released with the cursor where it was) and uses the program-wide input manager.
inline bool capture_binding(int slot, ControlSet* set) {
    if (!binding_capture_active && binding_slot_code(set, slot)) save_cursor_position();
    return capture_binding(input_manager, slot, set);
}
inline bool restart_binding_capture() { return restart_binding_capture(input_manager); }
