// The game screen's state that the guns, the camera, the collisions and the ship control read
// and write: the player objects, energy, hull and ammunition, the pause and death flags, the
// shared input record and the knock-back slots. The game screen and its frame own these
// values (they reset them per game); they live here so that every topic of the game links
// against one definition.
#pragma once

#include "platform/types.h"
#include "plugin_api/scene_records.h"
#include "scene/play_state.h"  // game_time and ships_dying

// ---- objects of the game --------------------------------------------------------------------
extern SceneObject* main_ship;     // "nave_principal", the pilot's ship
extern SceneObject* copilot_ship;  // "nave_copiloto"; null in single play
extern SceneObject* hud_panel;     // "painel"; part 0 holds the HUD panel's particle system
extern u8 two_player;
extern u8 impact_areas_enabled;  // the setting "Area de impacto": draw the hit areas
extern u8 game_paused;

// ---- energy, hull and ammunition ----------------------------------------------------------
extern f32 max_energy;  // 500
extern f32 max_hull;    // 500
extern f32 ship_energy;    // may fall below 0: the next frame charges the rest to the hull
extern f32 hull_strength;  // at or below 0 the death starts
extern f32 extreme_ammo;   // 35 at the start of a game, refills up to 60
// Seconds until the refusal sound may play again; falls by the raw frame time, also while
// paused, and is never reset between games.
extern f32 refusal_sound_cooldown;

// ---- input ----------------------------------------------------------------------------------
// The devices as read once per gameplay frame, shared by both ships.
struct ShipInput {
    f32 mouse_active;    // 0.4 after a mouse movement, then falls by 10 per second to 0
    f32 mouse_delta[3];  // x, y, z of the last movement event of the frame, times the speed factor
    u8 mouse_moved[3];
    u8 mouse_buttons[4];  // bit 7: pressed
    f32 joystick_axes[6];  // X, Y, Z, RX, RY, RZ, times 0.012
    u8 joystick_buttons[32];
};
extern ShipInput ship_input;

// ---- knock-back -----------------------------------------------------------------------------
// One push of a ship away from what it hit; idle while dx and dz are both 0.
struct PushbackSlot {
    f32 dx;
    f32 phase;  // 0..1 over half a second
    f32 dz;
};
inline constexpr u32 kPushbackSlots = 4;
extern PushbackSlot ship_pushback[2][kPushbackSlots];  // by player: 0 main ship, 1 co-pilot

// Player index of a ship: 0 for the main ship, 1 for any other.
inline u32 player_index(const SceneObject* ship) { return ship == main_ship ? 0 : 1; }
