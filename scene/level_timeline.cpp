// The level's frame: the timeline step (clock, suspend points, scroll-speed markers, scroll,
// spawning on the exact tick), the music of its two tracks, and the scene in a fixed order
// in which the pooled behaviours run. The ground side is drawn with the shaken projector view,
// the air side with the steady main view.
#include <cmath>
#include <cstdio>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/level.h"

namespace {

// The clock in whole ticks, truncated toward zero; saturated instead of undefined far out.
i32 tick_of(f32 clock) {
    const f32 t = clock * 10.0f;
    if (!std::isfinite(t)) return 0;
    if (t >= 2147483520.0f) return 2147483520;
    if (t <= -2147483520.0f) return -2147483520;
    return static_cast<i32>(t);
}

u32 count_active(const SceneObject* pool, u32 size) {
    u32 n = 0;
    for (u32 i = 0; i < size; ++i) n += pool[i].state == OBJECT_ACTIVE;
    return n;
}

// Reinterprets the 16 consecutive floats in place without copying, so the array must outlive the
// returned pointer's use.
const D3DXMATRIX* as_matrix(const f32* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }

}  // namespace

void Level::advance(f32 dt) {
    bool waiting = false;
    // A suspend point that has been reached holds the clock while either pool has an active
    // object. Once both are empty the cursor moves on and the clock runs again in the same call.
    // Only the clock stops: markers and scroll below go on.
    if (suspend_cursor < suspend_count &&
        suspend_ticks[suspend_cursor] <= static_cast<u32>(tick_of(clock))) {
        if (count_active(enemy_pool, 200) + count_active(ground_target_pool, 100) > 0) waiting = true;
        else ++suspend_cursor;
    }
    if (!waiting) clock += dt;
    const i32 tick = tick_of(clock);
    // At most one marker is taken per call, so two that are due together take two frames and the
    // later one wins.
    if (marker_cursor < marker_count && static_cast<i32>(markers[marker_cursor].tick) <= tick) {
        speed = markers[marker_cursor].speed;
        ++marker_cursor;
    }
    // Speed is distance per tick, hence the 10: a file value of 500 is read as 0.5 and scrolls 5
    // units per second.
    scroll_step = dt * speed * 10.0f;
    scroll += scroll_step;
    // Relies on the instances being sorted by tick. The match is exact: if the clock went from
    // tick 49 to 51, an instance at 50 would never match and would block every one after it.
    while (next_instance < instance_count && static_cast<i32>(instances[next_instance].tick) == tick) {
        spawn_instance(&instances[next_instance]);  // a refused spawn is dropped
        ++next_instance;
    }
}

void Level::update_music(f32 dt) {
    // Without a first track the state stays 0, and the second track never starts either, as the
    // later steps need state 1 or 2.
    if (music_state == 0 && sound && level_music_blobs[0] && level_music_sizes[0]) {
        // The game set the player's "Volume som" before the first frame: the ramp scales it.
        user_effects_volume = sound->effects_volume;
        sound->start_music(level_music_blobs[0], level_music_sizes[0]);
        sound->play_music();
        sound->set_music_fade(0.0f);
        music_state = 1;
    }
    if (sound && music_state == 1 && music_time < 3.0f) {
        f32 v = music_time * 0.33333334f;
        v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        sound->set_music_fade(v);
        sound->set_effects_volume(v * user_effects_volume);
    }
    // Runs after the opening ramp, so its value wins if the two overlap. With a fade start of 60 s
    // the volume is half at 61 s and zero at 62 s, when the track is stopped.
    if (sound && music_state == 1 && music_time >= music_fade_start)
        sound->set_music_fade(1.0f - (music_time - music_fade_start) * 0.5f);
    if (music_state == 1 && music_time >= music_fade_start + 2.0f) {
        if (sound) sound->stop_music();
        music_state = 2;
    }
    // The delay counts from the start of the fade, not from the stop: 60 and 5 start the second
    // track at 65 s. A delay under 2 s switches as soon as the first track has stopped.
    if (music_state == 2 && music_time >= music_fade_start + music_switch_delay) {
        if (sound && level_music_blobs[1] && level_music_sizes[1]) {
            sound->start_music(level_music_blobs[1], level_music_sizes[1]);
            sound->play_music();
            sound->set_music_fade(1.0f);
        }
        // Set even when there is no second track, so the switch is tried only once.
        music_state = 3;
    }
    // Advanced last, so the first call sees time 0.
    music_time += dt;
}

void Level::update_and_draw(f32 dt) {
    advance(dt);
    update_music(dt);
    ::set_view_matrix(as_matrix(projector_view));

    if (level_object && main_ship) {
        const f32 ship_z = main_ship->transform.position[2];
        for (u32 i = 0; i < level_object->part_count; ++i) {
            ObjectPart& part = level_object->parts[i];
            const f32 z = part.transform.position[2] + level_object->transform.position[2];
            const f32 e = part.extra_value;  // the part's half length along z
            // Keeps the parts whose z extent overlaps 1.4 units either side of the ship. With the
            // ship at 0 and a half length of 1, a centre at 2 is visible and one at 2.5 is not.
            // The level's position is still the previous frame's here.
            part.visible = (z - e < ship_z + 1.4f && z + e > ship_z - 1.4f) ? 1 : 0;
        }
    }
    if (level_object) level_object->transform.position[2] = -scroll;

    const bool reflection = draw_reflection && effects_enabled;
    if (reflection) {
        begin_reflection();
        ::set_shadows_enabled(false);
        // The mirrored scene is drawn with a step of 0, so that time advances only in the main
        // pass below.
        if (level_object) draw_object_opaque_parts(level_object, 0.0f);
        draw_pools_opaque(0.0f);
        if (main_ship) draw_object(main_ship, 0.0f);
        if (copilot_ship) draw_object(copilot_ship, 0.0f);
        draw_pools_rest(0.0f);
        if (level_object) draw_object_blended_parts(level_object, 0.0f);
        end_reflection();
        if (d3d_device)
            d3d_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | (stencil_available ? D3DCLEAR_STENCIL : 0), 0, 1.0f, 0);
    }
    if (shadows_enabled) ::set_shadows_enabled(true);

    ::set_view_matrix(as_matrix(main_view));
    // Each draw uses the view set last, so moving one across a view switch changes whether it
    // shakes with the ground.
    if (main_ship) draw_object_opaque_parts(main_ship, dt);
    if (copilot_ship) draw_object_opaque_parts(copilot_ship, dt);
    run_air_pools(dt);

    ::set_view_matrix(as_matrix(projector_view));
    run_ground_pools(dt);
    if (level_object) draw_object_opaque_parts(level_object, dt);

    if (reflection) {
        ::draw_reflection(dt);
        set_blend_mode(BLEND_INVERSE_ALPHA);
    } else {
        set_blend_mode(BLEND_OFF);
    }
    if (draw_background && backgrounds) backgrounds->draw(0.0f, 0.0f, scroll);
    if (draw_water) {
        // Created on the first frame that draws water. The effects setting is passed only at that
        // moment; later changes do not reach the surface from here.
        if (!is_water_surface_created()) {
            u32 frames[64];
            for (int i = 0; i < 64; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "Mar%d", i);
                frames[i] = texture_registry.find_id(name);
            }
            create_water_surface(effects_enabled != 0, texture_registry.find_id("mar_fundo"),
                                 texture_registry.find_id("mar_reflexo"), frames);
        }
        draw_water_surface();
    }
    const bool level_has_parts = level_object && level_object->part_count > 0;
    // Shadows come after the opaque ground and the water they fall on, and before the blended
    // parts, which are drawn over them.
    if (level_has_parts) draw_object_shadows(level_object);
    draw_pool_shadows();
    if (level_has_parts) draw_object_blended_parts(level_object, dt);
    draw_ground_pools_rest(dt);

    ::set_view_matrix(as_matrix(main_view));
    draw_air_pools_rest(dt);
    if (main_ship) draw_object_blended_parts(main_ship, dt);
    if (copilot_ship) draw_object_blended_parts(copilot_ship, dt);
    // Last, after all the blended parts, and under the steady view so that the camera shake does
    // not move it.
    if (hud_panel) draw_object(hud_panel, dt);
}
