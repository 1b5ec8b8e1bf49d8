// One frame of the game screen: the time step, damage, energy and hull, the HUD values and the
// plug-ins' information block, the camera, the level's frame, one of the three phases, the
// overlays and the listener. Other topics rely on the order of the steps.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/game_camera.h"
#include "game/game_screen.h"
#include "game/pilot_profile.h"
#include "game/screen_common.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/overlays.h"
#include "render/screenshots.h"
#include "scene/level.h"
#include "scene/level_light.h"
#include "scene/host_services.h"
#include "scene/plugin_module.h"

namespace {

// Part 0's particle system carries the params block that the two writers below fill. The result is
// null while the panel or that system is absent, and both then write nothing.
ParticleSystem* hud_system() {
    if (!hud_panel || hud_panel->part_count == 0 || !hud_panel->parts) return nullptr;
    return hud_panel->parts[0].particle_system;
}

// The HUD panel's block: 0 hull percent, 4 energy percent, 8 extreme ammunition, 12 the u32
// score, 32 the panel alpha (the low-camera factor).
void write_hud_f32(u32 offset, f32 value) {
    if (ParticleSystem* hud = hud_system()) std::memcpy(hud->params + offset, &value, sizeof value);
}

void add_hud_score(u32 points) {
    ParticleSystem* hud = hud_system();
    if (!hud) return;
    u32 score;
    std::memcpy(&score, hud->params + 12, sizeof score);
    // The limit is found by subtraction because the sum itself could wrap round: at a score of
    // 4294967290, 10 more points pass the limit of 4294967285 and the score becomes 4294967295.
    score = score > UINT32_MAX - points ? UINT32_MAX : score + points;
    std::memcpy(hud->params + 12, &score, sizeof score);
}

// A ship leaving the top of the screen at the end of the level is far ahead for the plug-ins.
void write_reported_position(const SceneObject* ship, f32* out) {
    out[0] = ship->transform.position[0];
    out[1] = ship->transform.position[1];
    out[2] = ship->transform.position[2] > 1.15f ? 3.0f : ship->transform.position[2];
}

// Both modules get the same block, rebuilt from zeros in each frame. Without a co-pilot the second
// position repeats the main ship's; without a main ship both stay at zero. The call comes before
// the phase of the frame, so the positions are those from before this frame's movement.
void publish_info_block() {
    InfoBlock info;
    std::memset(&info, 0, sizeof info);
    if (main_ship) {
        write_reported_position(main_ship, info.player1_position);
        write_reported_position(copilot_ship ? copilot_ship : main_ship, info.player2_position);
    }
    info.view_centre_x = view_centre_x;
    info.camera_height = 6.0f;
    info.zero = 0.0f;
    std::memcpy(info.camera_direction, eye_direction, sizeof info.camera_direction);
    info.scroll_step = level.scroll_step;
    // The plug-ins never read the window; it is reported as a small number, not a pointer.
    info.window_id = main_window.hwnd ? 1u : 0u;
    fc_module.call_update_info(&info);
    geral_module.call_update_info(&info);
}

void spawn_boost_trails(f32 dt) {
    struct Trail {
        SceneObject* ship;
        u32 player;
        const char* object;
    };
    const Trail trails[2] = {{main_ship, 0, "nave_principal_fe"}, {copilot_ship, 1, "nave_copiloto_fe"}};
    for (const Trail& trail : trails) {
        if (!trail.ship || player_controls[trail.player].escape_direction == 0.0f) continue;
        // Both ships share one timer, which falls once for each boosting ship. At 0.01 left and a
        // step of 0.016 it reaches -0.006, a ghost appears and the timer restarts at 0.01, so a
        // long step makes one ghost per ship and not a burst.
        boost_trail_timer -= dt;
        if (boost_trail_timer > 0.0f) continue;
        boost_trail_timer = 0.0f;
        BehaviourBinding ghost;
        if (try_bind_behaviour(trail.object, "geral_navep_blur", &ghost)) {
            const f32 params[4] = {trail.ship->transform.rotation[2], 0.0f, 0.0f, 0.0f};
            const f32* p = trail.ship->transform.position;
            create_instance(&ghost, EFFECT_POOL, p[0], p[1], p[2], params);
        }
        boost_trail_timer = 0.01f;
    }
}

bool ship_stands_low(const SceneObject* ship) {
    return ship && ship->transform.position[0] > 0.25f && ship->transform.position[2] < -0.4f;
}

void update_low_camera(f32 dt) {
    // place_ship starts the main ship at x 0.36 and z -0.5, which already counts as standing low.
    // Without this exception the panel would begin to fade as the takeoff starts.
    const bool intro_running = level.takeoff_flag && game_time <= 20.0f;
    const bool low = !intro_running && (ship_stands_low(main_ship) || ship_stands_low(copilot_ship));
    move_toward(&low_camera_factor, low ? 0.4f : 1.0f, dt * 1.5f);
    write_hud_f32(32, low_camera_factor);
}

void set_ship_tints() {
    if (main_ship && main_ship->part_count > 0)
        main_ship->parts[0].block.diffuse = pilot_profile.get_selected_ship(true) == 0 ? 0xFFA3A3A3u : 0xFFCDA35Eu;
    if (copilot_ship && copilot_ship->part_count > 0)
        copilot_ship->parts[0].block.diffuse =
            pilot_profile.get_selected_ship(false) == 0 ? 0xFFA3A3A3u : 0xFF5EA3CDu;
}

void update_listener() {
    if (!main_ship) return;
    const f32* p = main_ship->transform.position;
    // The movement of one frame, not divided by the time.
    sound_manager.set_listener_position(p[0], p[1], p[2], p[0] - previous_listener_position[0],
                                        p[1] - previous_listener_position[1], p[2] - previous_listener_position[2]);
    std::memcpy(previous_listener_position, p, sizeof previous_listener_position);
    sound_manager.commit_3d_settings();
    sound_manager.update_music();
}

}  // namespace

// The points move out of the ship: setting them to 0 keeps them from being counted again in the
// next frame. player_scores keeps fractions, while the panel adds up the whole points of both
// players: 1.5 points raise the one by 1.5 and the other by 1.
void collect_points(SceneObject* ship, u32 player) {
    if (!ship) return;
    player_scores[player] += ship->points;
    add_hud_score(whole_points(ship->points));
    ship->points = 0.0f;
}

f32 compute_game_step(f32 raw) {
    // The raw time drives the fade, since the game step is 0 in a pause: the menu needs 1 / 5 =
    // 0.2 seconds to appear or vanish.
    move_toward(&pause_fade, game_paused ? 1.0f : 0.0f, raw * 5.0f);
    f32 dt = game_paused ? 0.0f : raw > 0.09f ? 0.09f : raw;
    dt = apply_slow_motion(dt);
    game_clock += dt;
    return dt;
}

void settle_damage(f32 dt) {
    if (hull_strength <= 0.0f) return;
    f32 damage = take_ship_damage(main_ship);
    if (copilot_ship) damage += take_ship_damage(copilot_ship);
    ship_energy -= damage;
    if (ship_energy < 0.0f) {
        // The energy is negative here and the excess comes off the hull: with energy 30, hull 200
        // and damage 50 it is -20, so the hull falls to 180 and the energy restarts from 0.
        hull_strength += ship_energy;
        ship_energy = 0.0f;
        // A hull of exactly 0 is used up as well.
        if (hull_strength <= 0.0f) {
            game_time = 0.0f;
            ships_dying = 1;
            explode_player_ships();
            return;  // from now on nothing refills
        }
    }
    ship_energy += dt * 70.0f;
    if (ship_energy > max_energy) ship_energy = max_energy;
    extreme_ammo += dt * 0.53f;
    if (extreme_ammo > 60.0f) extreme_ammo = 60.0f;
}

void update_shown_bars(f32 dt) {
    const f32 step = dt * 500.0f;
    // One bar moves at a time: falling energy first, then the hull, and rising energy only once
    // the shown hull has caught up. The exact comparison counts on move_toward landing on its
    // target.
    if (shown_hull == hull_strength || ship_energy < shown_energy) move_toward(&shown_energy, ship_energy, step);
    else move_toward(&shown_hull, hull_strength, step);
}

void set_phase_camera(f32 pose) {
    view_z = level.scroll;
    if (!main_ship) return;
    // 0.18656716 is half of 0.37313432, so two ships steer the view by their mean x. A single ship
    // at 0.36 gives 0.134328, the start value in start_later_game; ships at 0.36 and -0.36 give 0.
    const f32 x = copilot_ship ? (main_ship->transform.position[0] + copilot_ship->transform.position[0]) * 0.18656716f
                               : main_ship->transform.position[0] * 0.37313432f;
    camera_x = pose * x;
}

void space_player_ships() {
    if (!main_ship || !copilot_ship) return;
    f32* a = main_ship->transform.position;
    f32* b = copilot_ship->transform.position;
    const f32 dx = a[0] - b[0], dz = a[2] - b[2];
    const f32 d2 = dx * dx + dz * dz;
    // 0.0225 is 0.15 squared. Two ships on the very same spot give no direction to push in, and
    // dividing by a distance of 0 would yield NaN.
    if (d2 >= 0.0225f || d2 == 0.0f) return;
    const f32 d = std::sqrt(d2);
    const f32 ux = dx / d, uz = dz / d;
    const f32 old_ax = a[0], old_az = a[2];
    // Each ship moves away by 0.15 - d: at x 0.1 and 0 they end at 0.15 and -0.05. The second must
    // use the old position of the first, or it would not move at all.
    a[0] = b[0] + ux * 0.15f;
    a[2] = b[2] + uz * 0.15f;
    b[0] = old_ax - ux * 0.15f;
    b[2] = old_az - uz * 0.15f;
}

void run_gameplay_phase(f32 dt) {
    poll_ship_input(dt, &ship_input);
    SceneObject* ships[2] = {main_ship, copilot_ship};
    for (u32 p = 0; p < 2; ++p) {
        SceneObject* ship = ships[p];
        if (!ship) continue;
        control_player_ship(&player_controls[p], &ship_input, ship, dt);
        apply_collision_pushback(ship_pushback[p], ship, dt);
        // The clamp follows both movements, so that neither the controls nor a pushback leaves the
        // ship outside the view when its guns fire.
        clamp_ship_to_screen(ship->transform.position);
        fire_ship_guns(ship, dt);
    }
    space_player_ships();
    set_phase_camera(1.0f);
    collide_game_objects(dt);
}

void step_game_frame() {
    const f32 raw = screen_frame_delta();
    refusal_sound_cooldown -= raw;
    const f32 dt = compute_game_step(raw);

    settle_damage(dt);
    update_shown_bars(dt);
    write_hud_f32(0, shown_hull * 100.0f / max_hull);
    write_hud_f32(4, shown_energy * 100.0f / max_energy);
    write_hud_f32(8, extreme_ammo);
    collect_points(main_ship, 0);
    collect_points(copilot_ship, 1);
    update_boss_bar(dt);
    publish_info_block();
    if (!ships_dying) spawn_boost_trails(dt);
    if (level.draw_water) update_water_surface(dt);
    update_game_camera(dt);
    update_low_camera(dt);

    begin_frame(false);
    level.update_and_draw(dt);
    set_ship_tints();
    if (impact_areas_enabled) draw_impact_areas(dt);
    update_dynamic_lights(dt);
    if (was_key_pressed(KEY_F12)) take_screenshot();

    if (!game_paused) {
        game_time += dt;
        if (!ships_dying) update_game_fade();
        if (ships_dying) run_death_phase(dt);
        else if (!level.takeoff_flag || game_time > 20.0f) run_gameplay_phase(dt);
        else run_takeoff_phase(dt);
    }

    // Drawn over the level but before the photos and the menu, which therefore stay visible
    // through the fade.
    if (fade_level > 0.01f) draw_fade(fade_level);
    draw_flash(dt);
    draw_game_hud(dt);
    update_pause_menu(dt);
    end_frame();

    level_light_clock += dt;
    update_level_light(level_light_clock);
    update_listener();
    update_camera_shake(dt);
}
