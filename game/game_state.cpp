// Start values at program start; the game screen's set-up puts them back for every game.
#include "game/game_state.h"

SceneObject* main_ship = nullptr;
SceneObject* copilot_ship = nullptr;
SceneObject* hud_panel = nullptr;
u8 two_player = 0;
u8 impact_areas_enabled = 0;
u8 game_paused = 0;

f32 max_energy = 500.0f;
f32 max_hull = 500.0f;
f32 ship_energy = 500.0f;
f32 hull_strength = 500.0f;
f32 extreme_ammo = 35.0f;
f32 refusal_sound_cooldown = 0.0f;

ShipInput ship_input = {};
PushbackSlot ship_pushback[2][kPushbackSlots] = {};
