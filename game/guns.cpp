// The gun economy: what each shot costs, how long each gun rests, and how the two beams are
// held and let go.
#include "game/guns.h"

#include "compat/crt/rand.h"
#include "game/game_state.h"
#include "game/pilot_profile.h"
#include "platform/input_manager.h"
#include "platform/sound_manager.h"
#include "scene/instance_pools.h"
#include "scene/plugin_module.h"

BehaviourBinding gun_bindings[kGunCategoryCount][2] = {};
f32 gun_cooldowns[kGunCategoryCount][2] = {};
SceneObject* held_advanced_shot[2] = {};
SceneObject* held_extreme_shot[2] = {};
u32 held_advanced_serial[2] = {};
u32 held_extreme_serial[2] = {};

namespace {

constexpr f32 kFrontalCost = 3.6f;
constexpr f32 kAdvancedCost = 350.0f;
constexpr f32 kAdvancedHoldCost = 25.0f;  // per second once the first 1.5 s are over
constexpr f32 kMissileCost = 45.0f;
constexpr f32 kDroneCost = 158.0f;
constexpr f32 kExtremeCost = 20.0f;  // ammunition

// The held object is still the beam that was fired: same slot, same occupant, still active.
bool beam_alive(const SceneObject* shot, u32 serial) {
    return shot && shot->serial == serial && shot->state == OBJECT_ACTIVE;
}

// Lets go of a held beam; a slot that now holds another object is left alone.
void release_beam(SceneObject*& shot, u32 serial) {
    if (shot && shot->serial == serial && shot->state != OBJECT_FREE) shot->params[0].f = 0.0f;
    shot = nullptr;
}

SceneObject* fire(const BehaviourBinding& binding, u32 pool, f32 x, f32 y, f32 z, const f32* params) {
    SceneObject* shot = create_instance(&binding, pool, x, y, z, params);
    if (shot) shot->player_owned = 1;
    return shot;
}

}  // namespace

bool is_control_down(u32 code) {
    if (code < 256) return input_manager.is_key_down(static_cast<u8>(code));
    if (code >= 256 && code <= 259) return (ship_input.mouse_buttons[code - 256] & 0x80) != 0;
    if (code >= 512 && code <= 543) return (ship_input.joystick_buttons[code - 512] & 0x80) != 0;
    return false;
}

void play_refusal_sound() {
    if (refusal_sound_cooldown >= 0.0f) return;
    sound_manager.play_sound("geral_recusa", false);
    refusal_sound_cooldown = 0.25f;
}

void bind_player_guns() {
    for (auto& row : gun_cooldowns)
        for (f32& c : row) c = 0.0f;
    // A beam held when the last game ended went with its level: let go of it here, or the first
    // frame would let go of it and rest the extreme gun for 4.5 s.
    for (u32 p = 0; p < 2; ++p) {
        held_advanced_shot[p] = held_extreme_shot[p] = nullptr;
        held_advanced_serial[p] = held_extreme_serial[p] = 0;
    }
    for (u32 p = 0; p < 2; ++p) {
        gun_bindings[GUN_FRONTAL][p] = bind_behaviour("geral_tiro1", "geral_tiro1");
        gun_bindings[GUN_ADVANCED][p] = bind_behaviour("geral_tiro2", "geral_tiro2");
        const char* special = pilot_profile.selected_gun[GUN_SPECIAL][p] != 0 ? "geral_tiro11" : "geral_tiro3";
        gun_bindings[GUN_SPECIAL][p] = bind_behaviour(special, special);
        gun_bindings[GUN_EXTREME][p] = bind_behaviour("geral_tiro4", "geral_tiro4");
    }
}

void fire_ship_guns(SceneObject* ship, f32 dt) {
    if (!ship) return;
    const u32 p = player_index(ship);
    const ControlSet& controls = p == 0 ? pilot_profile.pilot_controls : pilot_profile.copilot_controls;
    const f32 x = ship->transform.position[0], y = ship->transform.position[1], z = ship->transform.position[2];

    // Frontal: always fires, even into negative energy.
    f32& frontal = gun_cooldowns[GUN_FRONTAL][p];
    frontal -= dt;
    if (is_control_down(controls.frontal_gun) && frontal <= 0.0f) {
        ship_energy -= kFrontalCost;
        frontal = 0.12f;
        fire(gun_bindings[GUN_FRONTAL][p], PLAYER_SHOT_POOL, x, y, z, nullptr);
    }

    // Advanced: a beam held while the control is down, at least 1.5 s, then paid by the second.
    f32& advanced = gun_cooldowns[GUN_ADVANCED][p];
    advanced -= dt;
    const bool advanced_down = is_control_down(controls.advanced_gun);
    SceneObject*& beam = held_advanced_shot[p];
    if (beam) {
        if (!beam_alive(beam, held_advanced_serial[p]) || (!advanced_down && advanced <= 0.0f)) {
            release_beam(beam, held_advanced_serial[p]);
        } else {
            beam->params[0].f = 1.0f;
            if (advanced < 0.0f) {
                const f32 overtime = -advanced * kAdvancedHoldCost;
                if (ship_energy <= overtime) {
                    release_beam(beam, held_advanced_serial[p]);
                } else {
                    ship_energy -= overtime;
                    advanced = 0.0f;
                }
            }
        }
    }
    if (!beam && advanced_down) {
        if (advanced > 0.0f || ship_energy <= kAdvancedCost) {
            play_refusal_sound();
        } else {
            ship_energy -= kAdvancedCost;
            advanced = 1.5f;
            const f32 params[4] = {1.0f, static_cast<f32>(p), 0.0f, 0.0f};
            beam = fire(gun_bindings[GUN_ADVANCED][p], PLAYER_SHOT_POOL, x, y - 0.1f, z + 0.06f, params);
            if (beam) {
                held_advanced_serial[p] = beam->serial;
                beam->params[0].f = 1.0f;
            }
        }
    }

    // Special: missiles in pairs or one drone.
    f32& special = gun_cooldowns[GUN_SPECIAL][p];
    special -= dt;
    if (is_control_down(controls.special_gun)) {
        if (pilot_profile.selected_gun[GUN_SPECIAL][p] == 0) {
            if (special <= 0.0f && ship_energy > kMissileCost) {
                ship_energy -= kMissileCost;
                special = 0.15f;
                const BehaviourBinding& missile = gun_bindings[GUN_SPECIAL][p];
                // Headings in radians: left 3.46..4.20, right 2.09..2.82.
                if (SceneObject* left = fire(missile, PLAYER_SHOT_POOL, x - 0.025f, y - 0.1f, z - 0.05f, nullptr))
                    left->params[0].f = 3.46f + static_cast<f32>(crt::rand()) * 0.000022583690f;
                if (SceneObject* right = fire(missile, PLAYER_SHOT_POOL, x + 0.025f, y - 0.1f, z - 0.05f, nullptr))
                    right->params[0].f = 2.09f + static_cast<f32>(crt::rand()) * 0.000022278513f;
            } else {
                play_refusal_sound();
            }
        } else {
            if (special <= 0.0f && ship_energy > kDroneCost) {
                ship_energy -= kDroneCost;
                special = 0.2f;
                const f32 params[4] = {static_cast<f32>(p), 0.0f, 0.0f, 0.0f};
                fire(gun_bindings[GUN_SPECIAL][p], PLAYER_SHOT_POOL, x, y - 0.1f, z + 0.1f, params);
            } else {
                play_refusal_sound();
            }
        }
    }

    // Extreme: a 5-s beam that no longer depends on the control, then 4.5 s of rest.
    f32& extreme = gun_cooldowns[GUN_EXTREME][p];
    extreme -= dt;
    SceneObject*& blaster = held_extreme_shot[p];
    if (blaster) {
        if (!beam_alive(blaster, held_extreme_serial[p]) || extreme <= -5.0f) {
            release_beam(blaster, held_extreme_serial[p]);
            extreme = 4.5f;
        } else {
            blaster->params[0].f = 1.0f;
        }
    }
    if (!blaster && is_control_down(controls.extreme_gun)) {
        if (extreme > 0.0f || extreme_ammo <= kExtremeCost) {
            play_refusal_sound();
        } else {
            extreme_ammo -= kExtremeCost;
            extreme = 0.0f;
            const f32 params[4] = {1.0f, static_cast<f32>(p), 0.0f, 0.0f};
            blaster = fire(gun_bindings[GUN_EXTREME][p], EXTREME_SHOT_POOL, x, y - 0.1f, z + 0.06f, params);
            if (blaster) {
                held_extreme_serial[p] = blaster->serial;
                blaster->params[0].f = 1.0f;
            }
        }
    }
}
