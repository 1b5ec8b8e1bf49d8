// Player-ship control: the devices read once per gameplay frame into ship_input, then each
// ship moved from its crew member's bindings through one of three models per axis (keys and
// buttons, mouse, joystick axis), the arcade ship's constant speed, the fast escape, and the
// plug-ins' control damping.
#pragma once

#include "game/game_state.h"
#include "platform/control_set.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"

// Copies of the pilot profile's two control sets made at every game's set-up: 0 the pilot,
// 1 the co-pilot. Their run-time fields live here during the game.
extern ControlSet player_controls[2];

struct ControlDamping {
    f32 strength;  // <= 0: free
    f32 duration;
    f32 elapsed;
};
inline constexpr int kDampingSlots = 8;
extern ControlDamping control_damping[kDampingSlots];  // program-wide

// The mouse's movement factor for a sensitivity (clamped to 0..1): 0.2 at 0 and at 0.25, 5 at 1.
f32 mouse_speed_factor(f32 mouse_speed);
void poll_ship_input(f32 dt, ShipInput* in);
void control_player_ship(ControlSet* controls, ShipInput* in, SceneObject* ship, f32 dt);
// Time t (10 per second) along a curve that covers distance over length with zero speed at
// both ends; true once t has passed length, when nothing is written.
bool step_speed_curve(f32 distance, f32 length, f32 dt, f32* t, f32* position, f32* velocity);
// Host slot 34: the first free slot gets it; nothing when all eight run.
void add_control_damping(f32 duration, f32 strength);
// Advances every running damping by dt and returns the factor of the ship's time step (1 with
// none); slots whose time is over are freed.
f32 step_control_damping(f32 dt);
// Axis codes of the move slots into kinds, axis indices and invert flags (at set-up).
void decode_axis_bindings(ControlSet* controls);
// The control set a game starts from: the saved set's ten bindings and mouse speed, with its axis
// bindings decoded and every run-time field 0. A pilot file stores the run-time fields as they
// stood at its save; they mean nothing there and are never taken into a game.
ControlSet controls_for_game(const ControlSet& saved);
