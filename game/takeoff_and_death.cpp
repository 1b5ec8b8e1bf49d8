// The two phases that replace the gameplay: the takeoff intro of the first game of a program run,
// and the death sequence that ends every game, with the fade that opens and closes a game.
#include <cmath>

#include "game/game_screen.h"
#include "game/screen_common.h"
#include "platform/sound_manager.h"
#include "render/lights.h"
#include "render/state_cache.h"
#include "scene/instance_pools.h"
#include "scene/level.h"
#include "scene/host_services.h"
#include "scene/plugin_module.h"

// Drives two phases from game_time. During takeoff one pose factor rises from 0 to 1 and sets the
// camera, height, depth and scale, while a one-time flag starts the engine light and sound; the
// copilot ship then copies the main ship's result. During death, ships with hull left level out
// and fly forward while the screen fades, and explode_player_ships zeroes the hull, which switches
// that flight off. Both fades write the same fade_level: update_game_fade lowers it to 0 and
// run_death_phase raises it to 1.
const LightKey takeoff_light_keys[16] = {
    {0, 0, 249, 41},   {5, 11, 249, 23},  {5, 23, 255, 11},   {0, 0, 255, 177},
    {0, 41, 255, 219}, {0, 35, 249, 243}, {5, 0, 255, 249},   {0, 35, 249, 219},
    {5, 17, 249, 249}, {0, 35, 255, 225}, {5, 29, 255, 255},  {5, 23, 249, 255},
    {5, 35, 249, 200}, {5, 29, 249, 100}, {5, 11, 249, 50},   {5, 35, 249, 0},
};

namespace {

// Part 2 of a ship is its engine flame.
void set_flame_alpha(SceneObject* ship, u32 alpha) {
    // Index 2 needs at least three parts; a null ship is ignored too, so callers can pass
    // copilot_ship unchecked.
    if (ship && ship->part_count >= 3) set_part_alpha(ship->parts[2], alpha);
}

void set_flame_visible(SceneObject* ship, bool visible) {
    if (ship && ship->part_count >= 3) ship->parts[2].visible = visible ? 1 : 0;
}

u32 flame_alpha(const SceneObject* ship) {
    return ship && ship->part_count >= 3 ? part_alpha(ship->parts[2]) : 0;
}

// Only the object is released here: main_ship and copilot_ship still point at it, and
// run_death_phase leaves it alone because the hull is zero.
void explode_ship(SceneObject* ship, const BehaviourBinding& explosion) {
    for (u32 i = 0; i < ship->part_count; ++i) {
        ship->parts[i].visible = 0;
        ship->parts[i].collidable = 0;
    }
    ship->state = OBJECT_FREE;
    const f32 params[4] = {0.6f, 1.0f, 0.0f, 0.0f};
    const f32* p = ship->transform.position;
    create_instance(&explosion, EFFECT_POOL, p[0], p[1], p[2], params);
}

}  // namespace

void update_game_fade() {
    const f32 end = skip_takeoff_intro ? 23.0f : 3.0f;
    // Without the skip flag the level falls from 1 at 0 s to 0 at 3 s; with it, the level stays 1
    // until 20 s and reaches 0 at 23 s.
    fade_level = clamp01((end - game_time) / 3.0f);
}

f32 takeoff_pose_factor(f32 t) {
    if (t <= 8.0f) return 0.0f;
    // Half a sine wave, 0.785 being about a quarter of pi: 8 s gives 0, 10 s gives 0.5 and 12 s
    // gives 1, with no jump in speed at either end.
    if (t <= 12.0f) return (std::sin((t - 10.0f) * 0.785f) + 1.0f) * 0.5f;
    return 1.0f;
}

void run_takeoff_phase(f32) {
    const f32 t = game_time;
    const f32 s = takeoff_pose_factor(t);
    set_phase_camera(s);
    camera_fov = 0.2f + s * 0.1768f;
    if (!main_ship) return;

    Transform& ship = main_ship->transform;
    // From s = 0 to 1 the height goes from 0.025 to 3.5, the depth from -1.05 to -0.4 and the
    // scale from 0.12 to 0.08.
    ship.position[1] = 0.025f + s * 3.475f;
    ship.position[2] = s * 0.65f - 1.05f;
    ship.scale[0] = ship.scale[2] = 0.12f - s * 0.04f;

    if (!takeoff_light_started) {
        if (t >= 7.8f) {
            const Vec3 offset = {copilot_ship ? -0.36f : 0.0f, -0.1f, 0.0f};
            add_dynamic_light(main_ship, takeoff_light_keys, &offset, 16, 11, 7, 10, 0);
            takeoff_light_started = 1;
            set_flame_visible(main_ship, true);
            set_flame_visible(copilot_ship, true);
            sound_manager.play_sound("nave_principal_decolagem", false);
        } else {
            set_flame_alpha(main_ship, 0);
        }
    }
    if (takeoff_light_started) {
        // A 30-Hz flicker between 127 and 255.
        set_flame_alpha(main_ship, static_cast<u32>((std::sin(t * 188.49556f) * 0.25f + 0.75f) * 255.0f));
    }
    set_exact_light_positions(t <= 13.0f);
    // Must come after the flicker, which sets a visible alpha on every frame once the light has
    // started.
    if (t >= 12.0f) {
        detach_dynamic_lights(main_ship);
        set_flame_alpha(main_ship, 0);
        set_flame_visible(main_ship, false);
    }

    if (copilot_ship) {
        Transform& copilot = copilot_ship->transform;
        copilot.position[1] = ship.position[1];
        copilot.position[2] = ship.position[2];
        copilot.scale[0] = ship.scale[0];
        copilot.scale[2] = ship.scale[2];
        // Read after the main ship's flame is final for this frame, so both flames flicker alike
        // and go out together.
        const u32 alpha = flame_alpha(main_ship);
        set_flame_alpha(copilot_ship, alpha);
        if (alpha < 5) set_flame_visible(copilot_ship, false);
    }
}

void explode_player_ships() {
    BehaviourBinding explosion{};
    // Without the explosion behaviour the ships still vanish; nothing is spawned.
    try_bind_behaviour("nave_principal_explod", "nave_principal_explod", &explosion);
    if (main_ship) explode_ship(main_ship, explosion);
    if (copilot_ship) explode_ship(copilot_ship, explosion);
    hull_strength = 0.0f;
    ship_energy = 0.0f;
    destroy_player_shots();
}

void run_death_phase(f32 dt) {
    const f32 t = game_time;
    // The fade begins at 5 s, is half done at 6.5 s and is complete at 8 s, just before the loop
    // is left.
    fade_level = clamp01((t - 5.0f) / 3.0f);
    if (t > 8.0f) leave_game_loop = 1;
    SceneObject* ships[2] = {main_ship, copilot_ship};
    // Equal on the first step of a clock that restarted at 0, since 0 + dt is exactly dt; the
    // flight below starts from these depths.
    if (t == dt) {
        for (u32 i = 0; i < 2; ++i)
            if (ships[i]) death_start_z[i] = ships[i]->transform.position[2];
    }
    if (hull_strength > 0.0f) {
        const f32 s = t - 4.0f > 0.0f ? t - 4.0f : 0.0f;
        for (u32 i = 0; i < 2; ++i) {
            if (!ships[i]) continue;
            f32& roll = ships[i]->transform.rotation[2];
            roll -= dt * roll * 3.0f;
            // With a start of -0.4, 5.5 s gives s = 1.5 and a depth of 0.725; at 6 s the sum is
            // 1.6 and is held at 1.2.
            const f32 z = death_start_z[i] + s * s * 0.5f;
            ships[i]->transform.position[2] = z > 1.2f ? 1.2f : z;
        }
    }
    set_phase_camera(1.0f);
}
