// The player ships' four guns: their bindings, cooldowns and held beams, the gun economy of a
// gameplay frame, and the refusal sound that answers a gun or an escape that cannot fire.
#pragma once

#include "game/catalogues.h"
#include "platform/types.h"
#include "plugin_api/host_interface.h"
#include "plugin_api/scene_records.h"

// By category, then player (0 the pilot, 1 the co-pilot).
extern BehaviourBinding gun_bindings[kGunCategoryCount][2];
// Seconds until the gun may fire again; they keep counting below 0.
extern f32 gun_cooldowns[kGunCategoryCount][2];
// The beam each player holds, or null. The serial tells the beam from whatever later reuses
// its pool slot.
extern SceneObject* held_advanced_shot[2];
extern SceneObject* held_extreme_shot[2];
extern u32 held_advanced_serial[2];
extern u32 held_extreme_serial[2];

// Keys below 256, mouse buttons 256-259 and joystick buttons 512-543 from ship_input; any
// other code (axes included) is never down.
bool is_control_down(u32 binding_code);
// Binds both players' guns (also in single play) and clears the cooldowns; a missing behaviour
// throws from bind_behaviour.
void bind_player_guns();
// One gameplay frame of the ship's four guns, after its movement.
void fire_ship_guns(SceneObject* ship, f32 dt);
// "geral_recusa", at most every 0.25 s.
void play_refusal_sound();
