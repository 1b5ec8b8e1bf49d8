// Collisions in the flattened screen space: each part is one point at the ships' height with a
// circle, a rectangle or its particle system's shape around it.
#include "game/collisions.h"

#include <algorithm>
#include <cmath>

#include "compat/d3dx9/d3dx9.h"
#include "game/game_camera.h"
#include "render/blend_modes.h"
#include "render/state_cache.h"
#include "scene/instance_pools.h"
#include "render/drawing_2d.h"
#include "render/object_passes.h"

namespace {

// Exact damage to each ship's sensor this frame, and what the f32 sensor itself lost by it.
f64 sensor_damage[2] = {};
// Floats near 1e7 step by whole units, so a sensor at 9999999 that takes 0.3 keeps its value:
// sensor_damage gains 0.3 while this gains 0. take_ship_damage needs both to tell collision losses
// from other writes to the sensor.
f32 sensor_drop[2] = {};


// Null counts as not active here, whereas in_use reads its argument directly and needs a real
// object.
bool is_active(const SceneObject* o) { return o && o->state == OBJECT_ACTIVE; }
bool in_use(const SceneObject* o) { return o->state != OBJECT_FREE; }

bool is_player_ship(const SceneObject* o) { return o && (o == main_ship || o == copilot_ship); }

// The part's point on screen at the ships' height; false when it is off screen.
bool flat_position(ObjectPart& part, f32* X, f32* Z) {
    // The height is divided out as seen from an eye at height 6: points are spread away from the
    // view centre onto the plane y = 0. At y = 3 the factor is 6 / 3 = 2, so a part 0.5 to the
    // side of view_centre_x lands 1.0 to the side. Parts at different heights that cover each
    // other on screen therefore meet in the tests.
    Vec3 w;
    transform_part_point(&w, &part, 0.0f, 0.0f, 0.0f);
    if (!is_on_screen(w.x, w.y, w.z, part.half_size_x, part.half_size_z)) return false;
    if (!(w.y < 6.0f)) return false;  // at the eye's height the projection has no scale
    const f32 f = 6.0f / (6.0f - w.y);
    *X = (w.x - view_centre_x) * f + view_centre_x;
    *Z = w.z * f;
    return true;
}

// The part's object still has it (a handler may have freed the parts).
ObjectPart* part_of(SceneObject* o, u32 index) {
    if (!in_use(o) || !o->parts || index >= o->part_count) return nullptr;
    return &o->parts[index];
}

// Damage is n times the other part's damage, scaled by t unless the other part's mode is 2. With
// damage 50 and t = 0.02 a plain part loses 1. A part whose own mode is 2 ignores all of this and
// drops straight to -1, so any hit finishes it.
void damage_part(SceneObject* owner, u32 index, ObjectPart& part, const ObjectPart& other, i32 n, f32 t,
                 f32 distance) {
    const f32 before = part.hit_points;
    if (part.damage_mode == 2) {
        part.hit_points = -1.0f;
    } else {
        f32 d = static_cast<f32>(n) * other.damage;
        if (other.damage_mode != 2) d *= t;
        if (part.damage_mode == 1) {
            // Mode 1 weakens the damage with the distance across X: 0.1 away on a half size of 0.4
            // leaves 1 - 0.25 = 0.75 of it. A part without a half size, on either side, gives no
            // scale to measure by, so the full damage stands.
            const f32 k = part.half_size_x == 0.0f || other.half_size_x == 0.0f
                              ? 1.0f
                              : 1.0f - std::min(distance / part.half_size_x, 1.0f);
            d *= k;
        }
        part.hit_points -= d;
        if (index == 0 && is_player_ship(owner)) {
            const u32 p = player_index(owner);
            // The exact loss and the loss that survived float rounding are booked side by side;
            // updating one without the other would make take_ship_damage count the difference
            // twice or not at all.
            sensor_damage[p] += d;
            sensor_drop[p] += before - part.hit_points;
        }
        return;
    }
    if (index == 0 && is_player_ship(owner)) {
        const u32 p = player_index(owner);
        // The part went from its old value to -1, so the loss is that value plus 1.
        sensor_damage[p] += static_cast<f64>(before) + 1.0;
        sensor_drop[p] += before - part.hit_points;
    }
}

// A part that cannot collide does not keep its object alive, even with hit points left.
bool has_living_part(const SceneObject* o) {
    if (!o->parts) return false;
    for (u32 i = 0; i < o->part_count; ++i)
        if (o->parts[i].collidable && o->parts[i].hit_points > 0.0f) return true;
    return false;
}

// Part `index` of `loser` was destroyed by `winner`.
void destroy_part(SceneObject* loser, u32 index, SceneObject* winner) {
    // The part is looked up again by index because the hit events sent just before may have freed
    // it.
    ObjectPart* part = part_of(loser, index);
    if (!part || part->hit_points > 0.0f || part->indestructible) return;
    // Clearing this first makes the reward a single one: collide_objects skips the part from now
    // on, so it cannot be destroyed and paid for again.
    part->collidable = 0;
    const f32 points = part->points;
    winner->points += points;
    if (winner->player_owned && main_ship) main_ship->points += points;
    loser->send_event(EVENT_PART_DESTROYED_BASE + static_cast<int>(index));
    // The destroyed event may itself free the loser, hence the second state check before the parts
    // are read. The object dies with its last living part.
    if (in_use(loser) && !has_living_part(loser)) loser->kill();
}

// Stores a unit direction pointing from the other part to the ship. With the ship at (0, 0) and
// the other at (0.3, 0.4) the slot gets (-0.6, -0.8). A zero direction marks a free slot, so two
// coinciding points push nothing, and with every slot busy the push is dropped.
void push_ship(SceneObject* ship, f32 xa, f32 za, f32 xb, f32 zb) {
    f32 ux = xb - xa, uz = zb - za;
    const f32 length = std::sqrt(ux * ux + uz * uz);
    if (length != 0.0f) ux /= length, uz /= length;
    for (PushbackSlot& s : ship_pushback[player_index(ship)])
        if (s.dx == 0.0f && s.dz == 0.0f) {
            s.dx -= ux, s.dz -= uz, s.phase = 0.0f;
            return;
        }
}

// Each slot's state is read just before its call, so an object that an earlier call took out of
// play is skipped. An outer object can still go inactive during an inner loop, which is why the
// callers test it again.
template <typename Fn>
void for_active(u32 pool, Fn fn) {
    const InstancePool& p = instance_pools[pool];
    for (u32 i = 0; i < p.size; ++i)
        if (is_active(&p.slots[i])) fn(&p.slots[i]);
}

}  // namespace

// Half size z of 0 means a circle of radius half size x; both set means a rectangle. Without a
// half size x there is no shape and no overlap.
bool test_parts_overlap(f32 xa, f32 za, f32 hxa, f32 hza, f32 xb, f32 zb, f32 hxb, f32 hzb) {
    if (hxa == 0.0f || hxb == 0.0f) return false;
    const bool circle_a = hza == 0.0f, circle_b = hzb == 0.0f;
    if (circle_a && circle_b) {
        const f32 dx = xa - xb, dz = za - zb, r = hxa + hxb;
        // Squared lengths avoid the root. The comparison is strict, so circles that just touch do
        // not hit, while rectangles sharing an edge do.
        return dx * dx + dz * dz < r * r;
    }
    if (!circle_a && !circle_b) {
        const f32 left = std::max(xa - hxa, xb - hxb), right = std::min(xa + hxa, xb + hxb);
        const f32 bottom = std::max(za - hza, zb - hzb), top = std::min(za + hza, zb + hzb);
        return left <= right && bottom <= top;
    }
    // One circle (cx, cz, r) and one rectangle [L, R] x [B, T].
    const f32 cx = circle_a ? xa : xb, cz = circle_a ? za : zb, r = circle_a ? hxa : hxb;
    const f32 rx = circle_a ? xb : xa, rz = circle_a ? zb : za;
    const f32 hx = circle_a ? hxb : hxa, hz = circle_a ? hzb : hza;
    const f32 L = rx - hx, R = rx + hx, B = rz - hz, T = rz + hz;
    // A corner inside the circle settles it, which includes a rectangle lying wholly within the
    // circle.
    const f32 corners[4][2] = {{L, B}, {R, B}, {L, T}, {R, T}};
    for (const auto& c : corners) {
        const f32 dx = c[0] - cx, dz = c[1] - cz;
        if (dx * dx + dz * dz < r * r) return true;
    }
    auto within = [](f32 v, f32 lo, f32 hi) { return lo <= v && v <= hi; };
    // The circle's four outermost points are tried against the rectangle. A small circle in the
    // middle of a large rectangle reaches no corner and is found here.
    if (within(cx, L, R) && (within(cz + r, B, T) || within(cz - r, B, T))) return true;
    if (within(cz, B, T) && (within(cx + r, L, R) || within(cx - r, L, R))) return true;
    return false;
}

i32 test_part_particle_hit(ObjectPart* part, f32 x, f32 y, f32 z, f32 radius, f32 depth) {
    if (radius == 0.0f || !part || !part->particle_system) return 0;
    return part->particle_system->hit_test(Vec3{x, y, z}, radius, depth);
}

void collide_objects(SceneObject* a, SceneObject* b, f32 dt) {
    if (!a || !b) return;
    for (u32 i = 0; i < a->part_count; ++i) {
        for (u32 j = 0; j < b->part_count; ++j) {
            // Repeated for every pair, because the events of the previous pair may have freed an
            // object or changed its part list.
            if (!in_use(a) || !in_use(b)) return;
            if (!a->parts || i >= a->part_count || !b->parts || j >= b->part_count) return;
            ObjectPart& pi = a->parts[i];
            ObjectPart& pj = b->parts[j];
            if (!pi.collidable || !pj.collidable) continue;
            f32 xa, za, xb, zb;
            if (!flat_position(pi, &xa, &za) || !flat_position(pj, &xb, &zb)) continue;

            i32 n;
            f32 t;
            // No half size at all means the particle system is the shape. Two such parts never hit
            // each other, since the one passed as the point has radius 0.
            if (pi.half_size_x == 0.0f && pi.half_size_z == 0.0f) {
                n = test_part_particle_hit(&pi, xb, 0.0f, zb, pj.half_size_x, pj.half_size_z);
                // Particle hits are counted events, so their damage is not scaled by time: 3 hits
                // of 10 cost 30. An overlap lasts over frames and takes dt instead, so 10 is a
                // loss per second.
                t = 1.0f;
            } else if (pj.half_size_x == 0.0f && pj.half_size_z == 0.0f) {
                n = test_part_particle_hit(&pj, xa, 0.0f, za, pi.half_size_x, pi.half_size_z);
                t = 1.0f;
            } else {
                n = test_parts_overlap(xa, za, pi.half_size_x, pi.half_size_z, xb, zb, pj.half_size_x, pj.half_size_z)
                        ? 1
                        : 0;
                t = dt;
            }
            if (n <= 0) continue;

            // Only the first object is knocked back, so a player ship has to be passed as a.
            if (is_player_ship(a)) push_ship(a, xa, za, xb, zb);
            pi.hit_count += static_cast<u32>(n);
            pj.hit_count += static_cast<u32>(n);
            const f32 distance = std::fabs(xa - xb);
            // Both sides take their damage before any event goes out: the handlers see the final
            // hit points, and the part references are not used after a handler could have freed
            // them.
            damage_part(a, i, pi, pj, n, t, distance);
            damage_part(b, j, pj, pi, n, t, distance);

            // The handlers may free either object (and its parts); the destruction of a part
            // is still credited to the other object, whose record stays in its pool.
            a->send_event(EVENT_PART_HIT_BASE + static_cast<int>(i));
            b->send_event(EVENT_PART_HIT_BASE + static_cast<int>(j));
            destroy_part(a, i, b);
            destroy_part(b, j, a);
        }
    }
}

// The order decides who gets a target: extreme shots go first, and whatever they take out of play
// is no longer active for the ships and ordinary shots that follow.
void collide_game_objects(f32 dt) {
    for_active(EXTREME_SHOT_POOL, [&](SceneObject* shot) {
        for_active(ENEMY_POOL, [&](SceneObject* enemy) {
            if (is_active(shot)) collide_objects(shot, enemy, dt);
        });
    });
    for_active(EXTREME_SHOT_POOL, [&](SceneObject* shot) {
        for_active(ENEMY_SHOT_POOL, [&](SceneObject* enemy_shot) {
            if (is_active(shot)) collide_objects(shot, enemy_shot, dt);
        });
    });
    for_active(EXTREME_SHOT_POOL, [&](SceneObject* shot) {
        for_active(GROUND_TARGET_POOL, [&](SceneObject* target) {
            if (is_active(shot)) collide_objects(shot, target, dt);
        });
    });
    for_active(ENEMY_POOL, [&](SceneObject* enemy) {
        if (main_ship) collide_objects(main_ship, enemy, dt);
        // The first ship's collision may have finished the enemy, so it is tested again before the
        // second ship can touch it.
        if (copilot_ship && is_active(enemy)) collide_objects(copilot_ship, enemy, dt);
    });
    for_active(ENEMY_POOL, [&](SceneObject* enemy) {
        for_active(PLAYER_SHOT_POOL, [&](SceneObject* shot) {
            if (is_active(enemy)) collide_objects(shot, enemy, dt);
        });
    });
    for_active(GROUND_TARGET_POOL, [&](SceneObject* target) {
        for_active(PLAYER_SHOT_POOL, [&](SceneObject* shot) {
            if (is_active(target)) collide_objects(shot, target, dt);
        });
    });
    for_active(ENEMY_SHOT_POOL, [&](SceneObject* enemy_shot) {
        if (main_ship) collide_objects(main_ship, enemy_shot, dt);
        if (copilot_ship && is_active(enemy_shot)) collide_objects(copilot_ship, enemy_shot, dt);
    });
    const InstancePool& enemies = instance_pools[ENEMY_POOL];
    // Each pair of enemies meets once and none meets itself: 4 slots give 6 pairs.
    for (u32 later = 0; later < enemies.size; ++later)
        for (u32 earlier = 0; earlier < later; ++earlier)
            if (is_active(&enemies.slots[later]) && is_active(&enemies.slots[earlier]))
                collide_objects(&enemies.slots[later], &enemies.slots[earlier], dt);
}

// The push follows a smooth curve whose speed, proportional to 1 + sin(theta), is zero at both
// ends and greatest halfway. Phase grows by 2 per second, so it lasts half a second. Adding
// differences of the curve makes the total independent of the frame rate: 0.25 * 2 pi * 0.02,
// about 0.031 for a unit direction.
void apply_collision_pushback(PushbackSlot slots[kPushbackSlots], SceneObject* ship, f32 dt) {
    constexpr f32 kTwoPi = 6.2831853f, kHalfPi = 1.5707963f;
    if (!slots || !ship) return;
    for (u32 k = 0; k < kPushbackSlots; ++k) {
        PushbackSlot& s = slots[k];
        if (s.dx == 0.0f && s.dz == 0.0f) continue;
        const f32 theta0 = kTwoPi * s.phase - kHalfPi;
        s.phase = std::min(s.phase + 2.0f * dt, 1.0f);
        const f32 theta1 = kTwoPi * s.phase - kHalfPi;
        const f32 step = 0.25f * (theta1 - std::cos(theta1)) - 0.25f * (theta0 - std::cos(theta0));
        ship->transform.position[0] += step * s.dx * 0.02f;
        ship->transform.position[2] += step * s.dz * 0.02f;
        // Clearing the direction hands the slot back to push_ship.
        if (s.phase >= 1.0f) s = {};
    }
}

f32 take_ship_damage(SceneObject* ship) {
    if (!ship || !ship->parts || ship->part_count == 0) return 0.0f;
    const u32 p = player_index(ship);
    ObjectPart& sensor = ship->parts[0];
    // Whatever the sensor lost beyond the collisions' rounded share came from elsewhere. If a
    // collision took 2.4, the sensor fell by 2; with a further 50 written off by a plug-in it is
    // down 52, so other is 50 and the damage 52.4.
    const f64 other = (static_cast<f64>(kShipSensorHitPoints) - sensor.hit_points) - sensor_drop[p];
    const f64 damage = sensor_damage[p] + other;
    // All three values restart together, or the next call would report old losses again.
    sensor.hit_points = kShipSensorHitPoints;
    sensor_damage[p] = 0.0;
    sensor_drop[p] = 0.0f;
    return static_cast<f32>(damage);
}

// ---- hit areas ------------------------------------------------------------------------------

void draw_part_hit_area(f32 x, f32 y, f32 z, ObjectPart* part) {
    if (!part) return;
    set_z_enable(false);
    set_blend_mode(BLEND_ALPHA);
    f32 ratio = part->max_hit_points != 0.0f ? part->hit_points / part->max_hit_points : 0.0f;
    if (!(ratio >= 0.0f)) ratio = 0.0f;  // also NaN
    // Blue shows the remaining share: half the hit points give 127.
    const u32 blue = static_cast<u32>(std::min(ratio, 1.0f) * 255.0f);
    u32 colour = 0x77000000u | blue;
    // Red marks a part hit since it was last drawn; drawing uses up the count.
    if (part->hit_count != 0) {
        colour |= 0x00FF0000u;
        part->hit_count = 0;
    }
    const f32 zd = z + world_z_offset;
    // Parts shaped by their particle system have no half sizes and draw nothing.
    if (part->half_size_x != 0.0f && part->half_size_z == 0.0f) {
        draw_disc(x, y, zd, part->half_size_x, colour);
    } else if (part->half_size_x != 0.0f && part->half_size_z != 0.0f) {
        draw_colour_rect(x - part->half_size_x, zd - part->half_size_z, x + part->half_size_x, zd + part->half_size_z,
                         colour);
    }
    set_z_enable(true);
}

void draw_object_hit_areas(SceneObject* object) {
    if (!object) return;
    for (u32 i = 0; i < object->part_count; ++i) {
        if (!in_use(object) || !object->parts || i >= object->part_count) return;
        ObjectPart& part = object->parts[i];
        if (!part.collidable) continue;
        f32 X, Z;
        if (!flat_position(part, &X, &Z)) continue;
        // The flattened point is drawn at height 0, so the display shows the positions the
        // collision tests compare.
        draw_part_hit_area(X, 0.0f, Z, &part);
    }
}

void draw_impact_areas(f32) {
    if (main_ship) draw_object_hit_areas(main_ship);
    if (copilot_ship) draw_object_hit_areas(copilot_ship);
    for (u32 pool : {GROUND_TARGET_POOL, ENEMY_POOL, EXTREME_SHOT_POOL, ENEMY_SHOT_POOL, PLAYER_SHOT_POOL})
        for_active(pool, [](SceneObject* o) { draw_object_hit_areas(o); });
}
