// The shots of the player's guns: the frontal shot, the advanced gun's held charge, the homing
// missile and the extreme gun's held beam. Positions are world units, z runs up the screen.
#include <algorithm>
#include <cstring>

#include "plugins/geral/geral.h"

using namespace geral;

namespace {

// ---- "geral_tiro1" ----
enum { T1_AGE = 0, T1_PREVIOUS_Z = 1 };

// ---- "geral_tiro2" ----
enum {
    T2_HELD = 0,  // param 0: 1 while the fire control is held, written by the gun every frame
    T2_SHIP = 1,  // param 1: below 0.5 = player 1
    T2_AGE = 2,
    // Three words, 3 to 5: the first is the last param and the other two are behaviour words, so
    // the next field has to start at 6.
    T2_PREVIOUS = 3,  // 3 words
    T2_START_SOUND = 6,
    T2_LOOP_SOUND = 7,
    T2_RELEASE_SOUND = 8,
};

// ---- "geral_tiro3" ----
enum {
    // Read as the launch direction for the first 0.4 s only; after that the word holds the
    // missile's current heading.
    T3_HEADING = 0,  // param 0: the launch direction
    T3_SPEED = 1,
    T3_AGE = 2,
    T3_BASE = 3,  // 3 words: the launch base, later the previous position
    // The particle count, kept as a float so that parts of a particle add up: at 80 per second a
    // step of 1/60 s adds 1.33.
    T3_TRAIL = 6,
    T3_FADE = 7,
    T3_SOUND = 8,
    T3_LAUNCHED = 9,  // 1 once the first step after the launch has run
};

// ---- "geral_tiro4" ----
enum { T4_HELD = 0, T4_SHIP = 1, T4_AGE = 2, T4_SOUND = 4 };

// Goes through word() for each component, because three words in a row may straddle the params and
// the behaviour's own state, which are separate arrays.
Vec3 vec_words(SceneObject* o, unsigned first) {
    return {word(o, first).f, word(o, first + 1).f, word(o, first + 2).f};
}

void set_vec_words(SceneObject* o, unsigned first, Vec3 v) {
    word(o, first).f = v.x;
    word(o, first + 1).f = v.y;
    word(o, first + 2).f = v.z;
}

}  // namespace

// ---- frontal shot --------------------------------------------------------------------------

PLUGIN_EXPORT void geral_tiro1_execute(SceneObject* self, float dt) {
    // Must be saved before the move: the kill event puts the shot back at this z.
    word(self, T1_PREVIOUS_Z).f = self->transform.position[2];
    // 2.6 units per second for 0.35 s gives the shot a reach of about 0.91 units.
    self->transform.position[2] += dt * 2.6f;
    word(self, T1_AGE).f += dt;
    if (word(self, T1_AGE).f >= 0.35f) destroy_instance(self);
}

PLUGIN_EXPORT void geral_tiro1_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 0.075f);
        ObjectPart* shot = part_of(self, 0);
        if (shot) shot->damage_mode = 2;  // kills what it hits
        word(self, T1_AGE).f = 0.0f;
        // Gives a shot killed before its first step a valid place to explode.
        word(self, T1_PREVIOUS_Z).f = self->transform.position[2];
        play_sound("geral_tiro1", 0);
        if (shot) shot->block.no_shadow = 1;
        // Last, so that a binding that throws leaves a complete shot (and a zeroed binding).
        bind(tiro1_explosion_binding, "geral_tiro1_explod", "geral_tiro1_explod");
    } else if (code == EVENT_KILLED) {
        // Explodes where it was in the previous frame, before it passed into the target.
        self->transform.position[2] = word(self, T1_PREVIOUS_Z).f;
        // Does nothing when the binding made at spawn is incomplete, so the shot then ends without
        // an explosion.
        create_instance(tiro1_explosion_binding, EFFECT_POOL, position_of(self), nullptr);
    }
}

// ---- advanced gun: a charge held at the ship, flying off on release -----------------------------

PLUGIN_EXPORT void geral_tiro2_execute(SceneObject* self, float dt) {
    const float ship = word(self, T2_SHIP).f;
    if (word(self, T2_HELD).f > 0.0f) {
        Vec3 p = ship_position(ship);
        p.z += 0.06f;
        p.y -= 0.1f;
        set_position(self, p);
        // Without its ship the charge counts as released. It has already been placed for this
        // step, so it starts to fly off in the next one.
        if (!get_player_ship(ship_index(ship))) word(self, T2_HELD).f = 0.0f;
        // An id of 0 means that the loop has not started, so it starts once, after 1.826 s of
        // holding, and is not started again while it has an id.
        if (word(self, T2_AGE).f > 1.826f && word(self, T2_LOOP_SOUND).u == 0)
            word(self, T2_LOOP_SOUND).u = play_sound("geral_tiro2_loop", 1);
    } else {
        self->transform.position[2] += dt * 0.33f;
        // The release sound's id doubles as the mark that the release has been handled; while it
        // is 0 this block runs again.
        if (word(self, T2_RELEASE_SOUND).u == 0) {
            word(self, T2_RELEASE_SOUND).u = play_sound("geral_tiro2_sair", 0);
            stop_sound(word(self, T2_LOOP_SOUND).u);
        }
    }
    const Vec3 p = position_of(self);
    // The age is exactly 0 in the first step because it is advanced further down. The spawn event
    // left the previous position at the origin, and without this the trail would be drawn from
    // there to the ship.
    if (word(self, T2_AGE).f == 0.0f) set_vec_words(self, T2_PREVIOUS, p);
    move_part_emitter(part_of(self, 0), vec_words(self, T2_PREVIOUS), p);  // the charge's trail
    set_vec_words(self, T2_PREVIOUS, p);
    move_sound(word(self, T2_START_SOUND).u, p, 1.0f);
    move_sound(word(self, T2_LOOP_SOUND).u, p, 1.0f);
    if (word(self, T2_RELEASE_SOUND).u != 0) move_sound(word(self, T2_RELEASE_SOUND).u, p, 1.0f);
    word(self, T2_AGE).f += dt;
    if (p.z >= 0.95f) detach_dynamic_lights(self);  // the light fades out from key 32 on
    // At 0.33 units per second the way from 0.95 to 2.4 takes about 4.4 s, which is the time the
    // light has to fade.
    if (p.z >= 2.4f) destroy_instance(self);
}

PLUGIN_EXPORT void geral_tiro2_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 1.0f);
        word(self, T2_AGE).f = 0.0f;
        set_vec_words(self, T2_PREVIOUS, {0.0f, 0.0f, 0.0f});
        // Zero stands for "no sound" in these words; the step tests the loop and release words
        // against it to decide whether to start them.
        word(self, T2_LOOP_SOUND).u = 0;
        word(self, T2_RELEASE_SOUND).u = 0;
        word(self, T2_START_SOUND).u = 0;
        // Of the 53 keys, 7 to 31 are the loop range and 32 is the jump key, used once the step
        // detaches the light.
        add_dynamic_light(self, advanced_gun_light_keys, 53, 32, 7, 31, 1);
        word(self, T2_START_SOUND).u = play_sound("geral_tiro2", 0);
    } else if (code == EVENT_KILLED) {
        const Vec3 p = position_of(self);
        const float params[4] = {0.25f, 2.0f, 0.0f, 0.0f};  // scale 0.25, 2 s
        create_effect("geral_tiro2_explod", "explosao_geral", p, params);
        play_sound_at("geral_tiro2_explod", p, 0.4f, 0, 1.0f);
    } else if (code == EVENT_REMOVED) {
        stop_sound(word(self, T2_START_SOUND).u);
        stop_sound(word(self, T2_LOOP_SOUND).u);
        stop_sound(word(self, T2_RELEASE_SOUND).u);
    }
}

// ---- special gun: homing missile ---------------------------------------------------------

PLUGIN_EXPORT void geral_tiro3_execute(SceneObject* self, float dt) {
    const MissileSteering& steer = missile_steering;
    ObjectPart* trail = part_of(self, 0);
    ObjectPart* flare = part_of(self, 2);

    word(self, T3_AGE).f += dt;
    move_sound(word(self, T3_SOUND).u, position_of(self), 1.0f);

    // Launch: slides 0.15 out along its launch heading, easing to a stop at 0.4 s.
    const float age = word(self, T3_AGE).f;
    if (age < 0.4f) {
        const float b = age * 2.5f;
        // The flare brightens with the square of the launch progress: at 0.2 s b is 0.5 and the
        // alpha is 63.
        set_part_alpha(flare, to_int(b * b * 255.0f, 0, 255));
        if (flare) flare->transform.rotation[1] -= dt * 5.0f;
        // At 0.2 s b is 0.5 and d is 0.125, five sixths of the way; d peaks near 0.153 at b =
        // 0.875 and is 0.15 at b = 1.
        const float d = b * (2.3333f - 1.3333f * b) * 0.15f;
        const float heading = word(self, T3_HEADING).f;
        // Worked out afresh from the base rather than added up, so the path does not depend on the
        // frame rate. The base must stay untouched until the launch ends.
        self->transform.position[0] = word(self, T3_BASE).f + std::sin(heading) * d;
        self->transform.position[2] = word(self, T3_BASE + 2).f + std::cos(heading) * d;
        return;
    }

    // Runs once, when the launch ends. The base changes its meaning here to the previous position,
    // so the first stretch of trail starts at this point, and homing starts from heading 0,
    // straight up the screen, whatever the launch direction was.
    if (word(self, T3_LAUNCHED).u == 0) {
        word(self, T3_LAUNCHED).u = 1;
        if (trail) trail->visible = 1;
        set_vec_words(self, T3_BASE, position_of(self));
        word(self, T3_HEADING).f = 0.0f;
        word(self, T3_SPEED).f = steer.min_speed;
        word(self, T3_FADE).f = 255.0f;
    }

    float& fade = word(self, T3_FADE).f;
    // From 255 at 500 per second the flare passes 10 after about 0.49 s and is then hidden.
    fade -= dt * 500.0f;
    if (fade > 10.0f) {
        set_part_alpha(flare, to_int(fade, 0, 255));
        if (flare) flare->transform.rotation[1] -= dt * 5.0f;
    } else if (flare) {
        flare->visible = 0;
    }

    Vec3 p = position_of(self);
    float heading = word(self, T3_HEADING).f;
    // With no target the wanted heading equals the current one, so the missile flies straight on
    // and gains speed.
    float desired = heading;
    if (SceneObject* target = find_nearest_target(p)) {
        Vec3 t = position_of(target);
        // Moves the target's position along the line of sight to the missile's own height, so that
        // the two meet as seen by the camera.
        project_to_height(&t, p.y);
        desired = heading_from_delta(t.x - p.x, t.z - p.z);
    }
    desired = wrap_angle(desired);
    // The second wrap picks the shorter way round: a wanted heading of 6.0 becomes -0.28, and from
    // heading 0.2 the difference is -0.48 instead of 5.8.
    const float diff = wrap_angle(desired - heading);

    float& speed = word(self, T3_SPEED).f;
    if (std::fabs(diff) > steer.slow_angle)
        speed = std::max(speed - steer.speed_change * dt, steer.min_speed);
    else
        speed = std::min(speed + steer.speed_change * dt, steer.max_speed);

    // At 2.6 rad/s a step of 1/60 s may turn 0.043 rad; a smaller difference is taken whole, so
    // the heading does not swing past the target.
    const float max_turn = steer.max_turn * dt;
    if (std::fabs(diff) <= max_turn)
        heading += diff;
    else
        heading += diff > 0.0f ? max_turn : -max_turn;
    word(self, T3_HEADING).f = heading;

    Vec3 step;
    vector_from_heading(&step, speed * dt, heading, 0.0f);
    p.x += step.x;
    p.z += step.z;
    self->transform.position[0] = p.x;
    self->transform.position[2] = p.z;
    // Compares the squared distance from the world origin, so the missile goes when it is more
    // than about 1.73 units away.
    if (p.x * p.x + p.z * p.z > 3.0f) {
        destroy_instance(self);
        return;
    }
    self->transform.rotation[1] = heading;

    if (trail && trail->particle_system) {
        float& count = word(self, T3_TRAIL).f;
        if (static_cast<std::uint32_t>(to_int(count, 0, 0x7FFFFFFF)) < get_part_particle_capacity(trail)) {
            count += dt * 80.0f;
            set_part_particle_count(trail, static_cast<std::uint32_t>(to_int(count, 0, 0x7FFFFFFF)));
        }
        // Needs the position of the step before, so it must come ahead of the update of the base
        // below.
        move_part_emitter(trail, vec_words(self, T3_BASE), p);
    }
    // Kept outside the trail test, so the previous position stays current even when the part has
    // no particle system.
    set_vec_words(self, T3_BASE, p);
}

PLUGIN_EXPORT void geral_tiro3_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        const Vec3 p = position_of(self);
        set_scale(self, 0.03f, 0.03f, 0.04f);
        if (ObjectPart* head = part_of(self, 1)) head->damage_mode = 2;
        word(self, T3_SPEED).f = missile_steering.min_speed;
        word(self, T3_AGE).f = 0.0f;
        ObjectPart* trail = part_of(self, 0);
        set_part_particle_count(trail, 0);
        // Starts and ends at the same point, giving the emitter a stretch of no length at the
        // launch place.
        move_part_emitter(trail, p, p);
        word(self, T3_TRAIL).f = 0.0f;
        word(self, T3_LAUNCHED).u = 0;
        set_vec_words(self, T3_BASE, p);
        if (trail) trail->visible = 0;
        if (ObjectPart* flare = part_of(self, 2)) {
            set_part_alpha(flare, 0);
            flare->block.no_shadow = 1;
        }
        word(self, T3_SOUND).u = 0;
        word(self, T3_SOUND).u = play_sound_at("geral_tiro3", p, 0.06f, 0, 1.0f);
    } else if (code == EVENT_KILLED) {
        const Vec3 p = position_of(self);
        // Read by explosao_geral as scale 0.25 and a life of 1 s.
        const float params[4] = {0.25f, 1.0f, 0.0f, 0.0f};
        create_effect("explosao_fogo01_pqna", "explosao_geral", p, params);
        play_sound_at("geral_tiro3_explod", p, 0.3f, 0, 1.0f);
    } else if (code == EVENT_REMOVED) {
        stop_sound(word(self, T3_SOUND).u);
    }
}

// ---- extreme gun: a beam held above the ship ------------------------------------------------

namespace {

// Copies the bytes instead of casting the pointer, so alignment and the element type of params do
// not matter; the offset counts elements of params.
void write_beam_float(ParticleSystem* beam, std::size_t offset, float v) {
    std::memcpy(beam->params + offset, &v, sizeof v);
}

}  // namespace

PLUGIN_EXPORT void geral_tiro4_execute(SceneObject* self, float dt) {
    if (word(self, T4_HELD).f <= 0.0f) {
        destroy_instance(self);
        return;
    }
    const float ship = word(self, T4_SHIP).f;
    Vec3 p = ship_position(ship);
    p.y -= 0.01f;
    p.z += 0.06f;
    set_position(self, p);
    // Takes effect in the next step, which destroys the beam through the test at the top.
    if (!get_player_ship(ship_index(ship))) word(self, T4_HELD).f = 0.0f;

    const float age = word(self, T4_AGE).f;
    // At 4.75 s the clamped term is 0.5, so k is 0.5; before 4.5 s it is 1 and from 5 s on it is
    // 0.
    const float k = 1.0f - clampf((age - 4.5f) * 2.0f, 0.0f, 1.0f);  // dies down from 4.5 to 5 s
    ObjectPart* beam_part = part_of(self, 0);
    // The intensity flickers between 0.6 and 1.0, about 14 times a second, before k scales it
    // down.
    if (ParticleSystem* beam = particle_system_of(beam_part, PARTICLE_BEAM))
        write_beam_float(beam, BEAM_INTENSITY_WORD, (std::sin(age * 87.0f) * 0.2f + 0.8f) * k);
    const std::uint32_t hurting = age > 1.0f ? 1 : 0;  // the beam hurts only after one second
    if (beam_part) beam_part->visible = hurting;
    // Hits are switched on this separate part; the spawn event makes the beam part itself not
    // collidable.
    if (ObjectPart* hit_area = part_of(self, 2)) hit_area->collidable = hurting;
    // The glow rises over the first second and falls with k: at 0.5 s the alpha is 127.
    set_part_alpha(part_of(self, 1), to_int(k * clampf(age, 0.0f, 1.0f) * 255.99f, 0, 255));
    word(self, T4_AGE).f += dt;
}

PLUGIN_EXPORT void geral_tiro4_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 1.0f);
        // Holds only until the first step with the fire control held, which moves the beam to the
        // ship.
        set_position(self, {0.0f, 3.4f, 0.0f});
        word(self, T4_AGE).f = 0.0f;
        ObjectPart* beam_part = part_of(self, 0);
        if (beam_part) {
            beam_part->visible = 0;
            beam_part->collidable = 0;
        }
        if (ObjectPart* glow = part_of(self, 1)) glow->block.no_shadow = 1;
        add_dynamic_light(self, advanced_gun_light_keys, 53, 32, 7, 31, 1);
        word(self, T4_SOUND).u = 0;
        word(self, T4_SOUND).u = play_sound("geral_tiro4", 0);
        // Null when part 0 has no particle system or one of another kind, so the path is written
        // only into a beam's parameters.
        if (ParticleSystem* beam = particle_system_of(beam_part, PARTICLE_BEAM)) {
            // A straight strand 2.3 units long up the screen: x(t) = 0, z(t) = 2.3 t.
            const BeamStrandPath path = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.3f, 0.0f}};
            std::memcpy(beam->params + BEAM_STRAND_PATHS, &path, sizeof path);
        }
    } else if (code == EVENT_REMOVED) {
        stop_sound(word(self, T4_SOUND).u);
    }
}
