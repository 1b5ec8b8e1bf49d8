// What the game screen calls in topics that are still being built: the shared game state, the
// guns, the camera, the collisions and the ship control, the water, the reflection, the scores
// screen and the pilot photos. Each group takes its real header when that exists; until then it
// is declared here and game/pending/game_services_pending.cpp stands in for it (doing nothing,
// or keeping the value it is given), so that the game screen links and runs meanwhile.
#pragma once

#include "platform/control_set.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"
#include "scene/pending_services.h"

// ---- shared game state ---------------------------------------------------------------------
#if __has_include("game/game_state.h")
#include "game/game_state.h"
#else
#define KORVAN_PENDING_GAME_STATE_HEADER 1
extern SceneObject* main_ship;
extern SceneObject* copilot_ship;
extern SceneObject* hud_panel;
extern u8 two_player;
extern u8 impact_areas_enabled;
extern u8 game_paused;
extern f32 max_energy;
extern f32 max_hull;
extern f32 ship_energy;
extern f32 hull_strength;
extern f32 extreme_ammo;
extern f32 refusal_sound_cooldown;
extern f32 game_time;
extern u8 ships_dying;
struct ShipInput {
    f32 mouse_active;
    f32 mouse_delta[3];
    u8 mouse_moved[3];
    u8 mouse_buttons[4];
    f32 joystick_axes[6];
    u8 joystick_buttons[32];
};
extern ShipInput ship_input;
struct PushbackSlot {
    f32 dx;
    f32 phase;
    f32 dz;
};
inline constexpr u32 kPushbackSlots = 4;
extern PushbackSlot ship_pushback[2][kPushbackSlots];
#endif

// ---- guns ----------------------------------------------------------------------------------
#if __has_include("game/guns.h")
#include "game/guns.h"
#else
#define KORVAN_PENDING_GUNS 1
void bind_player_guns();
void fire_ship_guns(SceneObject* ship, f32 dt);
#endif

// ---- camera, shakes and boss bar -----------------------------------------------------------
#if __has_include("game/game_camera.h")
#include "game/game_camera.h"
#else
#define KORVAN_PENDING_GAME_CAMERA 1
extern f32 camera_fov;
extern f32 view_z;
extern f32 camera_x;
extern f32 camera_tilt;
extern f32 camera_sway_target;
extern f32 camera_sway;
extern f32 eye_direction[3];
void update_game_camera(f32 dt);
void clamp_ship_to_screen(f32 position[3]);
void reset_camera_shakes();
void update_camera_shake(f32 dt);
void update_boss_bar(f32 dt);
#endif

// ---- collisions ----------------------------------------------------------------------------
#if __has_include("game/collisions.h")
#include "game/collisions.h"
#else
#define KORVAN_PENDING_COLLISIONS 1
inline constexpr f32 kShipSensorHitPoints = 9999999.0f;
void collide_game_objects(f32 dt);
void apply_collision_pushback(PushbackSlot slots[kPushbackSlots], SceneObject* ship, f32 dt);
// The damage the ship's sensor (part 0) took since the last call; the sensor is put back.
f32 take_ship_damage(SceneObject* ship);
void draw_impact_areas(f32 dt);
#endif

// ---- ship control --------------------------------------------------------------------------
#if __has_include("game/ship_control.h")
#include "game/ship_control.h"
#else
#define KORVAN_PENDING_SHIP_CONTROL 1
extern ControlSet player_controls[2];
void poll_ship_input(f32 dt, ShipInput* in);
void control_player_ship(ControlSet* controls, ShipInput* in, SceneObject* ship, f32 dt);
void decode_axis_bindings(ControlSet* controls);
#endif

// ---- water and reflection ------------------------------------------------------------------
#if __has_include("render/water_surface.h")
#include "render/water_surface.h"
#else
#define KORVAN_PENDING_WATER_UPDATE 1
void update_water_surface(f32 dt);
void release_water_surface();
#endif
#if __has_include("render/reflection.h")
#include "render/reflection.h"
#else
#define KORVAN_PENDING_REFLECTION_SETUP 1
bool create_reflection(u32 sky_texture, u32 ripple_texture);
void release_reflection();
#endif

// ---- scores screen and pilot photos --------------------------------------------------------
#if __has_include("game/scores_screen.h")
#include "game/scores_screen.h"
#else
#define KORVAN_PENDING_SCORES_SCREEN 1
void set_scores_from_game(bool from_game);
void set_highlighted_score(i32 row);  // -1: no row
void set_scores_single_mode(bool single);
#endif
#if __has_include("game/pilot_panel.h")
#include "game/pilot_panel.h"
#else
#define KORVAN_PENDING_PILOT_PHOTO 1
// The photo ".\Pilotos\Fotos\" + name as texture "ft_" + name; 0 when none could be loaded.
u32 load_pilot_photo(const char* name);
#endif
