// Stand-ins for the services of game/game_services.h whose topics are not built yet. Each group
// drops out by itself once its real header exists.
#include "game/game_services.h"

#ifdef KORVAN_PENDING_GAME_STATE_HEADER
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
f32 game_time = 0.0f;
u8 ships_dying = 0;
ShipInput ship_input = {};
PushbackSlot ship_pushback[2][kPushbackSlots] = {};
#endif

#ifdef KORVAN_PENDING_GUNS
void bind_player_guns() {}
void fire_ship_guns(SceneObject*, f32) {}
#endif

#ifdef KORVAN_PENDING_GAME_CAMERA
f32 camera_fov = 0.3768f;
f32 view_z = 1.7f;
f32 camera_x = 0.0f;
f32 camera_tilt = -0.19f;
f32 camera_sway_target = 0.0f;
f32 camera_sway = 0.0f;
f32 eye_direction[3] = {0.0f, -1.0f, 0.0f};
void update_game_camera(f32) {}
void clamp_ship_to_screen(f32*) {}
void reset_camera_shakes() {}
void update_camera_shake(f32) {}
void update_boss_bar(f32) {}
#endif

#ifdef KORVAN_PENDING_COLLISIONS
void collide_game_objects(f32) {}
void apply_collision_pushback(PushbackSlot*, SceneObject*, f32) {}
f32 take_ship_damage(SceneObject* ship) {
    if (!ship || ship->part_count == 0 || !ship->parts) return 0.0f;
    const f32 damage = kShipSensorHitPoints - ship->parts[0].hit_points;
    ship->parts[0].hit_points = kShipSensorHitPoints;
    return damage;
}
void draw_impact_areas(f32) {}
#endif

#ifdef KORVAN_PENDING_SHIP_CONTROL
ControlSet player_controls[2] = {};
void poll_ship_input(f32, ShipInput*) {}
void control_player_ship(ControlSet*, ShipInput*, SceneObject*, f32) {}
void decode_axis_bindings(ControlSet*) {}
#endif

#ifdef KORVAN_PENDING_WATER_UPDATE
void update_water_surface(f32) {}
void release_water_surface() {}
#endif
#ifdef KORVAN_PENDING_REFLECTION_SETUP
bool create_reflection(u32, u32) { return false; }
void release_reflection() {}
#endif

#ifdef KORVAN_PENDING_SCORES_SCREEN
namespace {
bool scores_from_game = false;
i32 highlighted_score = -1;
bool scores_single_mode = true;
}  // namespace
void set_scores_from_game(bool from_game) { scores_from_game = from_game; }
void set_highlighted_score(i32 row) { highlighted_score = row; }
void set_scores_single_mode(bool single) { scores_single_mode = single; }
#endif
#ifdef KORVAN_PENDING_PILOT_PHOTO
u32 load_pilot_photo(const char*) { return 0; }
#endif
