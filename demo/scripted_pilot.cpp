/*
 * Flies the ship by writing button states into `ship_input`. `ScriptedControls` points the pilot's
 * bindings at those buttons, so it has to be alive while `ScriptedPilot::step` runs. Each step
 * picks a target from the instance pools for steering and works the guns from the running clock.
 * `count_live` walks the same pools, with the lights and voices, and changes none of them.
 */
#include "demo/scripted_pilot.h"

#include <cmath>
#include <initializer_list>

#include "compat/win32/windows.h"
#include "game/game_camera.h"
#include "game/game_state.h"
#include "game/pilot_profile.h"
#include "game/ship_control.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/device.h"
#include "render/lights.h"
#include "scene/instance_pools.h"

namespace demo {

namespace {

// Joystick button n is the binding code 512 + n.
enum Button : u32 { RIGHT = 0, LEFT, FORWARD, BACKWARD, FRONTAL, ADVANCED, SPECIAL, EXTREME };

LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void press(Button b, bool down) { ship_input.joystick_buttons[b] = down ? 0x80 : 0; }

// The x at the ships' height above which a ground object is seen.
f32 seen_x(const SceneObject& o) {
    // With the view centre at 1.0, a ground object at x 3.4 is seen at (3.4 - 1.0) / 2.4 + 1.0 =
    // 2.0.
    const f32 x = o.transform.position[0];
    return o.transform.position[1] < 1.0f ? (x - view_centre_x) / 2.4f + view_centre_x : x;
}

// The x of the nearest enemy ahead of the ship, else of the nearest ground target ahead.
bool target_x(const SceneObject& ship, f32* x) {
    // The pool order is the priority: an enemy far to the side still wins over a ground target
    // straight ahead. Nearness is measured along x alone, and equal distances keep the earlier
    // slot. `*x` stays unwritten when nothing is ahead.
    for (u32 pool : {ENEMY_POOL, GROUND_TARGET_POOL}) {
        const InstancePool& p = instance_pools[pool];
        f32 best = 1e9f;
        for (u32 i = 0; i < p.size; ++i) {
            const SceneObject& o = p.slots[i];
            if (o.state != OBJECT_ACTIVE || o.transform.position[2] < ship.transform.position[2]) continue;
            const f32 d = std::fabs(seen_x(o) - ship.transform.position[0]);
            if (d < best) best = d, *x = seen_x(o);
        }
        if (best < 1e9f) return true;
    }
    return false;
}

}  // namespace

bool open_play_window(int width, int height) {
    static WindowInfo window;
    // One window at a time: the one an earlier call made goes (its device went before).
    if (window.hwnd) DestroyWindow(window.hwnd);
    window.hwnd = nullptr;
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.lpszClassName = "DemoPlay";
    // The result goes unchecked because a repeated call finds the class already registered, and
    // the window can be created from it all the same.
    RegisterClassA(&window_class);
    window.hwnd = CreateWindowExA(0, "DemoPlay", "demo play", WS_OVERLAPPED | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    main_window.hwnd = window.hwnd;
    return window.hwnd && create_device(&window, width, height, true);
}

// `saved` is copied in the initializer, before the loop overwrites the profile's bindings.
ScriptedControls::ScriptedControls() : saved(pilot_profile.pilot_controls) {
    for (ControlSet* c : {&pilot_profile.pilot_controls, &player_controls[0]}) {
        c->x_kind = c->z_kind = 0;
        c->move_right = 512 + RIGHT;
        c->move_left = 512 + LEFT;
        c->move_forward = 512 + FORWARD;
        c->move_backward = 512 + BACKWARD;
        c->frontal_gun = 512 + FRONTAL;
        c->advanced_gun = 512 + ADVANCED;
        c->special_gun = 512 + SPECIAL;
        c->extreme_gun = 512 + EXTREME;
        c->escape_right = c->escape_left = 0;
    }
    for (u8& b : ship_input.joystick_buttons) b = 0;
}

ScriptedControls::~ScriptedControls() {
    pilot_profile.pilot_controls = saved;
    // Lets go of whatever the last step held down, so no press outlives the script.
    for (u8& b : ship_input.joystick_buttons) b = 0;
}

void ScriptedPilot::step(f32 dt) {
    clock += dt;
    f32 x = 0.0f;
    // `main_ship` is tested before it is dereferenced. Without a ship or target both steering
    // buttons are released.
    const bool chase = steer && main_ship && target_x(*main_ship, &x);
    const f32 dx = chase ? x - main_ship->transform.position[0] : 0.0f;
    // Within 0.03 of the target neither button is down, which keeps the ship from swinging left
    // and right around it. A target 0.05 to the right presses RIGHT.
    press(RIGHT, chase && dx > 0.03f);
    press(LEFT, chase && dx < -0.03f);
    // Frontal fire all the time; missiles now and then; the advanced gun held for two seconds
    // and the extreme beam every twelve.
    const f32 t = std::fmod(clock, 12.0f);
    press(FRONTAL, fire);
    press(SPECIAL, fire && std::fmod(clock, 3.0f) < 0.2f);
    press(ADVANCED, fire && t > 4.0f && t < 6.0f);
    press(EXTREME, fire && t > 8.0f && t < 8.2f);
}

LiveCounts count_live() {
    LiveCounts n{};
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) {
        const InstancePool& p = instance_pools[pool];
        for (u32 i = 0; i < p.size; ++i) {
            const SceneObject& o = p.slots[i];
            if (o.state == OBJECT_FREE) continue;
            ++n.pooled[pool];
            for (u32 k = 0; k < o.part_count && o.parts; ++k)
                if (const ParticleSystem* s = o.parts[k].particle_system) {
                    ++n.particle_systems;
                    // Clamped to the capacity: 60 active in a system of 48 counts as 48.
                    n.particles += s->active_count < s->capacity ? s->active_count : s->capacity;
                }
        }
    }
    for (const DynamicLight& l : dynamic_lights) n.lights += l.owner != nullptr;
    for (const Voice& v : sound_manager.voices) {
        if (!v.buffer) continue;
        ++n.voices;
        DWORD status = 0;
        // A voice whose status query fails still counts as holding a buffer, but not as playing.
        if (SUCCEEDED(v.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING)) ++n.voices_playing;
    }
    return n;
}

}  // namespace demo
