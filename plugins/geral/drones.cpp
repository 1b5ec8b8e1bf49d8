// Drones of the special gun: each orbits its ship with a springy, jittering motion and darts at
// a target that comes close; all live drones share one light object at their centroid, which
// carries their light and looping sound and goes with the last drone.
#include <cmath>

#include "plugins/geral/geral.h"

using namespace geral;

namespace {

enum {
    D_SHIP = 0,  // param 0: below 0.5 = player 1
    D_EXPLOSION_TIME = 1,
    D_OWN_X = 2,
    D_OWN_Z = 3,
    D_VELOCITY_X = 4,
    D_VELOCITY_Z = 5,
    D_EXPLODING = 6,  // 0 or 1
};

enum { FLASH_AGE = 0 };

// A remembered object still stands for the same live object: the slot is in use and has not
// been refilled or left by a move (both give the slot a new serial).
bool alive(const ObjectHandle& h) {
    return h.object && h.object->state != OBJECT_FREE && h.object->serial == h.serial;
}

ObjectHandle handle_of(SceneObject* o) { return {o, o->serial}; }

void create_flash(Vec3 p) { create_effect("geral_tiro11_explod", "geral_tiro11_explod", p, nullptr); }

}  // namespace

namespace geral {

void register_drone(SceneObject* drone) {
    if (!drone) return;
    ObjectHandle* entry = nullptr;
    for (ObjectHandle& d : drones) {
        if (!alive(d)) {
            entry = &d;
            break;
        }
    }
    if (!entry) return;  // all 30 in use
    *entry = handle_of(drone);
    if (!alive(drone_light)) {
        drone_light = {};
        // The light's own EVENT_SPAWNED sets drone_light.
        create_effect("geral_tiro11_luz", "geral_tiro11_luz", position_of(drone), nullptr);
    }
}

void unregister_drone(SceneObject* drone) {
    bool any = false;
    for (ObjectHandle& d : drones) {
        if (d.object == drone) d = {};
        if (alive(d)) any = true;
    }
    if (any) return;
    if (alive(drone_light)) destroy_instance(drone_light.object);
    drone_light = {};
}

}  // namespace geral

// ---- the drone ------------------------------------------------------------------------------

PLUGIN_EXPORT void geral_tiro11_execute(SceneObject* self, float dt) {
    ObjectPart* trail = part_of(self, 1);
    Vec3 p = position_of(self);

    if (word(self, D_EXPLODING).f > 0.5f) {
        word(self, D_EXPLOSION_TIME).f += dt;
        if (word(self, D_EXPLOSION_TIME).f >= 0.6f)
            destroy_instance(self);
        else
            move_part_emitter(trail, p, p);  // the trail stops growing
        return;
    }

    // Pulled towards a target within reach, else towards its ship.
    float dx = 0.0f, dz = 0.0f;
    bool pulled = false;
    if (SceneObject* target = find_nearest_target(p)) {
        Vec3 t = position_of(target);
        project_to_height(&t, p.y);
        dx = t.x - p.x;
        dz = t.z - p.z;
        pulled = dx * dx + dz * dz < 0.6f;
    }
    if (!pulled) {
        const Vec3 ship = ship_position(word(self, D_SHIP).f);
        dx = ship.x - p.x;
        dz = ship.z - p.z;
    }

    float vx = word(self, D_VELOCITY_X).f + dx * dt * 40.5f;
    float vz = word(self, D_VELOCITY_Z).f + dz * dt * 40.5f;
    const float s = vx * vx + vz * vz;
    if (s != 0.0f) {
        float f = 1.0f;
        if (s > 0.0025f) f = std::sqrt(0.5f / s);
        if (s < 0.000625f) f = std::sqrt(0.025f / s);
        vx *= f;
        vz *= f;
    }
    const float jitter = 0.8f + static_cast<float>(next_random()) * 1.373333e-5f;  // 0.8..1.25
    vx *= jitter;
    vz *= jitter;
    word(self, D_VELOCITY_X).f = vx;
    word(self, D_VELOCITY_Z).f = vz;

    const float step_x = vx * dt * 1.5f;
    const float step_z = vz * dt * 1.5f;
    const float own_x = word(self, D_OWN_X).f + step_x;
    const float own_z = word(self, D_OWN_Z).f + step_z;
    word(self, D_OWN_X).f = own_x;
    word(self, D_OWN_Z).f = own_z;
    move_part_emitter(trail, {own_x, p.y, own_z}, {own_x + step_x, p.y, own_z + step_z});
    set_position(self, {own_x, p.y, own_z});
    self->transform.rotation[1] = heading_from_delta(vx, vz);
}

PLUGIN_EXPORT void geral_tiro11_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 0.075f);
        word(self, D_EXPLOSION_TIME).f = 0.0f;
        word(self, D_OWN_X).f = self->transform.position[0];
        word(self, D_OWN_Z).f = self->transform.position[2];
        word(self, D_VELOCITY_X).f = static_cast<float>(next_random()) * 3.0518509e-5f - 0.5f;
        word(self, D_VELOCITY_Z).f = 1.0f;
        word(self, D_EXPLODING).f = 0.0f;
        if (ObjectPart* body = part_of(self, 0)) body->block.no_shadow = 1;
        register_drone(self);
        play_sound("geral_tiro11", 0);
        create_flash(position_of(self));  // the launch flash
    } else if (code == EVENT_KILLED) {
        unregister_drone(self);
        play_sound_at("geral_tiro11_explod", position_of(self), 0.1f, 0, 1.0f);
        // The drone survives the kill as its own explosion; its step removes it after 0.6 s.
        self->state = OBJECT_ACTIVE;
        word(self, D_EXPLOSION_TIME).f = 0.0f;
        word(self, D_EXPLODING).f = 1.0f;
        if (ObjectPart* body = part_of(self, 0)) body->visible = 0;
        create_flash(position_of(self));
    } else if (code == EVENT_REMOVED) {
        // A drone may also be removed without a kill (the end of the game, a level plug-in):
        // its entry must not outlive the slot.
        unregister_drone(self);
    }
}

// ---- the drones' shared light ---------------------------------------------------------------

PLUGIN_EXPORT void geral_tiro11_luz_execute(SceneObject* self, float dt) {
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    int n = 0;
    for (const ObjectHandle& d : drones) {
        if (!alive(d)) continue;
        sum.x += d.object->transform.position[0];
        sum.y += d.object->transform.position[1];
        sum.z += d.object->transform.position[2];
        ++n;
    }
    if (n > 0) sum = {sum.x / n, sum.y / n, sum.z / n};
    set_position(self, sum);
    move_sound(drone_light_sound, sum, 1.0f);
}

PLUGIN_EXPORT void geral_tiro11_luz_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        for (std::uint32_t i = 0; i < self->part_count && self->parts; ++i) {
            self->parts[i].visible = 0;
            self->parts[i].collidable = 0;
        }
        drone_light = handle_of(self);
        add_dynamic_light(self, drone_light_keys, 26, 18, 8, 18, 1);
        drone_light_sound = play_sound_at("geral_tiro11_loop", position_of(self), 0.05f, 1, 1.0f);
    } else if (code == EVENT_KILLED) {
        if (drone_light.object == self) drone_light = {};
    } else if (code == EVENT_REMOVED) {
        // After a kill drone_light is already clear; another light's removal leaves the
        // current light and its sound alone.
        if (drone_light.object == self || !drone_light.object) {
            drone_light = {};
            stop_sound(drone_light_sound);
            drone_light_sound = 0;
        }
    }
}

// ---- launch and explosion flash -------------------------------------------------------------

PLUGIN_EXPORT void geral_tiro11_explod_execute(SceneObject* self, float dt) {
    word(self, FLASH_AGE).f += dt;
    if (word(self, FLASH_AGE).f >= 1.0f) destroy_instance(self);
}

PLUGIN_EXPORT void geral_tiro11_explod_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 0.25f);
        word(self, FLASH_AGE).f = 0.0f;
    }
}
