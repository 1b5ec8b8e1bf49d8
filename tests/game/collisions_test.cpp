/*
 * Drives the collision code with hand-placed objects at three levels: the overlap test on bare
 * numbers, collide_objects on one pair, and collide_game_objects on the instance pools. Objects
 * report to record in place of a real behaviour, and the tests count what gathers in the shared
 * events list. Overlap between objects is measured on screen, so the fixture sets the camera
 * straight first. Damage and pushes on the ship are left in state that take_ship_damage and
 * apply_collision_pushback use up afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/collisions.h"
#include "game/game_camera.h"
#include "game/game_state.h"
#include "scene/instance_pools.h"
#include "tests/game/game_test_objects.h"

namespace {

// Holds the events in the order they were sent. The pointers are only compared, never followed, so
// they may outlive their objects.
std::vector<std::pair<SceneObject*, int>> events;
void record(SceneObject* self, int code) { events.push_back({self, code}); }
void no_step(SceneObject*, float) {}
// A shot that removes itself as soon as it hits, as the plug-ins' shots do.
void vanish_on_hit(SceneObject* self, int code) {
    // Recorded before the removal, so the hit can still be counted. The part index is added to the
    // base code, hence the range check and not a test for one value.
    record(self, code);
    if (code >= EVENT_PART_HIT_BASE && code < EVENT_PART_DESTROYED_BASE) self->remove();
}

int count(SceneObject* o, int code) {
    int n = 0;
    for (auto& e : events) n += e.first == o && e.second == code;
    return n;
}

// An active object with one collidable rectangle part at (x, 3.5, z).
void make_object(SceneObject& o, f32 x, f32 z, f32 hit_points = 100.0f, f32 damage = 100.0f, u32 parts = 1) {
    // The half sizes below are both above zero, which makes each part a rectangle; a half_size_z
    // of 0 would make it a circle.
    o.alloc_parts(parts);
    o.transform.position[0] = x, o.transform.position[1] = 3.5f, o.transform.position[2] = z;
    o.state = OBJECT_ACTIVE;
    o.evento = record;
    o.points = 0.0f;
    o.player_owned = 0;
    for (u32 i = 0; i < parts; ++i) {
        ObjectPart& p = o.parts[i];
        p.collidable = 1;
        p.hit_points = p.max_hit_points = hit_points;
        p.damage = damage;
        p.points = 10.0f;
        p.half_size_x = p.half_size_z = 0.1f;
    }
}

class CollisionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroy_all_instances();
        events.clear();
        main_ship = copilot_ship = nullptr;
        game_paused = 0;
        camera_tilt = 0.0f, camera_x = view_centre_x = 0.0f, camera_sway = camera_sway_target = 0.0f;
        view_z = 1.7f;
        // Called with no time passing, so that the view follows the values just set before
        // anything is projected.
        update_game_camera(0.0f);
        // A zeroed slot is idle; a push left over from another test would take up one of the
        // ship's slots.
        for (auto& slots : ship_pushback)
            for (PushbackSlot& s : slots) s = {};
    }
    void TearDown() override {
        destroy_all_instances();
        // The tests point these at their own local objects, which are gone by now.
        main_ship = copilot_ship = nullptr;
    }
};

TEST(PartsOverlap, CirclesRectanglesAndTheirMixes) {
    struct Case {
        f32 xa, za, hxa, hza, xb, zb, hxb, hzb;
        bool hit;
    };
    // A half_size_z of 0 means a circle with half_size_x as its radius. For the corner rows, a
    // rectangle centred at 0.15 has its near corner at (0.05, 0.05), 0.071 away and within the
    // radius 0.1. Centred at 0.18 the corner lies at (0.08, 0.08), 0.113 away, and misses.
    const Case cases[] = {
        {0, 0, 0.1f, 0, 0.19f, 0, 0.1f, 0, true},        // circles, 0.19 < 0.2
        {0, 0, 0.1f, 0, 0.2f, 0, 0.1f, 0, false},        // touching circles do not
        {0, 0, 0.1f, 0.1f, 0.2f, 0, 0.1f, 0.1f, true},   // touching rectangles do
        {0, 0, 0.1f, 0.1f, 0.21f, 0, 0.1f, 0.1f, false},
        {0, 0, 0.1f, 0.1f, 0.15f, 0.15f, 0.1f, 0.1f, true},
        {0, 0, 0.1f, 0, 0.15f, 0.15f, 0.1f, 0.1f, true},   // circle reaches a corner
        {0, 0, 0.1f, 0, 0.18f, 0.18f, 0.1f, 0.1f, false},  // corner just out of reach
        {0, 0, 0.1f, 0, 0, 0.2f, 0.05f, 0.1f, true},       // top point on the bottom edge
        {0.2f, 0, 0.1f, 0.1f, 0.05f, 0, 0.05f, 0, true},   // rectangle first, circle's right point
        {0, 0, 0.1f, 0, 0, 0.25f, 0.05f, 0.1f, false},
        {0, 0, 0, 0.1f, 0, 0, 0.1f, 0.1f, false},  // half_size_x 0: never
        {0, 0, 0.1f, 0.1f, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test_parts_overlap(c.xa, c.za, c.hxa, c.hza, c.xb, c.zb, c.hxb, c.hzb), c.hit)
            << c.xa << "," << c.za << " " << c.xb << "," << c.zb;
}

TEST_F(CollisionsTest, DamageByModes) {
    struct Case {
        const char* what;
        u32 mode_a, mode_b;
        f32 offset_x, dt;
        f32 hit_points_a, hit_points_b;
    };
    // Flattened at the ships' height a world offset of 0.02 is 0.048 on screen.
    const Case cases[] = {
        {"per second", 0, 0, 0.0f, 0.5f, 50.0f, 50.0f},
        {"a killed by any hit, and its damage dealt at once", 2, 0, 0.0f, 0.5f, -1.0f, 0.0f},
        {"b deals its damage at once", 0, 2, 0.0f, 0.5f, 0.0f, -1.0f},
        {"a by distance", 1, 0, 0.02f, 0.5f, 100.0f - 50.0f * (1.0f - 0.048f / 0.1f), 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject a, b;
        make_object(a, 0.0f, 0.0f);
        make_object(b, c.offset_x, 0.0f);
        a.parts[0].damage_mode = c.mode_a;
        b.parts[0].damage_mode = c.mode_b;
        a.parts[0].indestructible = b.parts[0].indestructible = 1;  // keep the parts to look at
        collide_objects(&a, &b, c.dt);
        EXPECT_NEAR(a.parts[0].hit_points, c.hit_points_a, 1e-3f);
        EXPECT_NEAR(b.parts[0].hit_points, c.hit_points_b, 1e-3f);
        EXPECT_EQ(a.parts[0].hit_count, 1u);
        EXPECT_EQ(count(&a, EVENT_PART_HIT_BASE), 1);
        EXPECT_EQ(count(&b, EVENT_PART_HIT_BASE), 1);
        EXPECT_EQ(a.parts[0].collidable, 1u);  // indestructible at any hit points
        // The next round's a and b may lie at the same addresses, and old events would then be
        // counted as theirs.
        events.clear();
    }
}

// Each obstacle is lifted before the next is set, so every call tests one reason alone.
TEST_F(CollisionsTest, PartsThatNeverCollide) {
    SceneObject a, b;
    make_object(a, 0.0f, 0.0f);
    make_object(b, 0.0f, 0.0f);
    a.parts[0].half_size_x = a.parts[0].half_size_z = 0.0f;  // a beam shape without a system
    collide_objects(&a, &b, 1.0f);
    // Only the x half size comes back: with z still 0 the part is a circle of radius 0.1, which
    // would hit b if b were collidable.
    a.parts[0].half_size_x = 0.1f;
    b.parts[0].collidable = 0;
    collide_objects(&a, &b, 1.0f);
    b.parts[0].collidable = 1;
    b.transform.position[0] = 2.0f;  // off screen
    collide_objects(&a, &b, 1.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(a.parts[0].hit_points, 100.0f);
}

TEST_F(CollisionsTest, DestroyedPartsPayTheirPointsAndTheLastOneKills) {
    SceneObject ship, enemy, shot;
    make_object(ship, 0.0f, 0.0f, 9999999.0f);
    main_ship = &ship;
    make_object(enemy, 0.0f, 0.0f, 50.0f, 1.0f, 2);
    make_object(shot, 0.0f, 0.0f, 1.0f, 100.0f);
    shot.player_owned = 1;
    // A part that cannot be hit does not keep the enemy alive: once part 0 is destroyed no
    // collidable part is left, and the enemy is killed.
    enemy.parts[1].collidable = 0;  // only part 0 can be hit
    enemy.parts[0].points = 30.0f;
    // The shot deals 100 to a part with 50 hit points, and the enemy's 1 damage uses up the shot's
    // single hit point. The ship takes no part in this call, so its points can come only from the
    // credit for the player's shot.
    collide_objects(&shot, &enemy, 1.0f);
    EXPECT_EQ(shot.points, 30.0f);
    EXPECT_EQ(ship.points, 30.0f);  // a player's shot credits the main ship
    EXPECT_EQ(count(&enemy, EVENT_PART_DESTROYED_BASE + 0), 1);
    EXPECT_EQ(count(&enemy, EVENT_KILLED), 1);
    EXPECT_EQ(enemy.state, static_cast<u32>(OBJECT_FREE));
    EXPECT_EQ(shot.state, static_cast<u32>(OBJECT_FREE));  // its 1 hit point went too

    // Destroyed by the ship itself: only the ship's points.
    ship.points = 0.0f;
    SceneObject other;
    make_object(other, 0.0f, 0.0f, 0.5f, 1.0f);
    other.parts[0].points = 7.0f;
    // The attacker and the main ship are one object here, so the 7 points must be paid once, not
    // as 14.
    collide_objects(&ship, &other, 1.0f);
    EXPECT_EQ(ship.points, 7.0f);
}

TEST_F(CollisionsTest, AShotThatRemovesItselfOnTheHitStillEarnsThePoints) {
    SceneObject ship, enemy, shot;
    make_object(ship, 0.0f, 0.0f, 9999999.0f);
    main_ship = &ship;
    make_object(enemy, 0.0f, 0.0f, 50.0f, 1.0f, 3);
    make_object(shot, 0.0f, 0.0f, 1.0f, 100.0f);
    shot.player_owned = 1;
    shot.evento = vanish_on_hit;
    // The shot is removed during its own hit event, before the call is over. Part 0 must still
    // take its 100 damage, going from 50 to -50, and its 10 points must still reach the ship. Two
    // other parts remain, so the enemy stays active.
    collide_objects(&shot, &enemy, 1.0f);
    EXPECT_EQ(shot.state, static_cast<u32>(OBJECT_FREE));
    EXPECT_EQ(enemy.parts[0].hit_points, -50.0f);
    EXPECT_EQ(ship.points, 10.0f);
    EXPECT_EQ(count(&enemy, EVENT_PART_HIT_BASE + 0), 1);
    EXPECT_EQ(count(&enemy, EVENT_PART_HIT_BASE + 1), 0);  // the call stopped with the shot
    EXPECT_EQ(enemy.state, static_cast<u32>(OBJECT_ACTIVE));
}

TEST_F(CollisionsTest, TheShipSensorLosesNoSmallDamage) {
    SceneObject ship, enemy;
    make_object(ship, 0.0f, 0.0f, kShipSensorHitPoints, 0.0f);
    main_ship = &ship;
    make_object(enemy, 0.0f, 0.0f, 1e9f, 1.0f);
    // A hundred hits of 1 * 0.01 add up to 1 damage. Each is too small to change a float as large
    // as the sensor's hit points, so the sum has to be kept apart from them.
    for (int i = 0; i < 100; ++i) collide_objects(&ship, &enemy, 0.01f);
    EXPECT_EQ(ship.parts[0].hit_points, kShipSensorHitPoints);  // the float alone lost it all
    EXPECT_NEAR(take_ship_damage(&ship), 1.0f, 1e-4f);
    // Taking the damage also resets it, so the same damage is not handed out twice.
    EXPECT_EQ(take_ship_damage(&ship), 0.0f);
    // Damage subtracted straight from the hit points is found as the gap to the full value, and
    // taking it fills them up again.
    ship.parts[0].hit_points -= 100.0f;  // a plug-in's own damage still counts
    EXPECT_EQ(take_ship_damage(&ship), 100.0f);
    EXPECT_EQ(ship.parts[0].hit_points, kShipSensorHitPoints);
}

TEST_F(CollisionsTest, KnockBackAwayFromTheHitWhileASlotIsIdle) {
    SceneObject ship, enemy;
    make_object(ship, 0.0f, 0.0f, kShipSensorHitPoints, 0.0f);
    main_ship = &ship;
    // The enemy deals no damage, so the push comes from the contact alone. It points from the
    // enemy to the ship, here dx = -1.
    make_object(enemy, 0.04f, 0.0f, 1e9f, 0.0f);  // to the ship's right
    collide_objects(&ship, &enemy, 0.01f);
    EXPECT_FLOAT_EQ(ship_pushback[0][0].dx, -1.0f);
    EXPECT_FLOAT_EQ(ship_pushback[0][0].dz, 0.0f);
    // The first hit took slot 0 and these three fill the other slots.
    for (int i = 0; i < 3; ++i) collide_objects(&ship, &enemy, 0.01f);
    collide_objects(&ship, &enemy, 0.01f);  // all four busy: no fifth push
    for (const PushbackSlot& s : ship_pushback[0]) EXPECT_FLOAT_EQ(s.dx, -1.0f);

    // Leaves a single push running, so that the distance measured below is that of one slot.
    for (int i = 1; i < 4; ++i) ship_pushback[0][i] = {};
    const f32 start = ship.transform.position[0];
    // Sixty steps of 0.01 s run past the half second a push lasts. The whole push moves the ship
    // by pi/2 * 0.02, about 0.031, and the steps after its end must add nothing.
    for (int i = 0; i < 60; ++i) apply_collision_pushback(ship_pushback[0], &ship, 0.01f);
    EXPECT_NEAR(ship.transform.position[0] - start, -1.5707963f * 0.02f, 1e-5f);
    EXPECT_EQ(ship_pushback[0][0].dx, 0.0f);  // idle again after half a second
    EXPECT_EQ(ship_pushback[0][0].phase, 0.0f);
}

TEST_F(CollisionsTest, EnemiesMeetEachOtherOncePerFrame) {
    SceneObject tmpl;
    make_object(tmpl, 0.0f, 0.0f, 1e6f, 1.0f);
    tmpl.state = OBJECT_FREE;
    const BehaviourBinding binding = {&tmpl, record, no_step};
    SceneObject* first = create_instance(&binding, ENEMY_POOL, 0.0f, 3.5f, 0.0f, nullptr);
    SceneObject* second = create_instance(&binding, ENEMY_POOL, 0.01f, 3.5f, 0.0f, nullptr);
    ASSERT_TRUE(first && second);
    // Drops whatever the creation may have recorded, so the counts cover the collision pass only.
    events.clear();
    collide_game_objects(0.01f);
    // Visiting the pair both as (first, second) and as (second, first) would give two hits each.
    // With 1e6 hit points against 1 damage neither is destroyed on the way.
    EXPECT_EQ(count(first, EVENT_PART_HIT_BASE), 1);
    EXPECT_EQ(count(second, EVENT_PART_HIT_BASE), 1);
}

TEST_F(CollisionsTest, PlayerShotsMeetEnemiesButNeverEnemyShots) {
    SceneObject tmpl;
    make_object(tmpl, 0.0f, 0.0f, 1e6f, 1.0f);
    tmpl.state = OBJECT_FREE;
    const BehaviourBinding binding = {&tmpl, record, no_step};
    // All three stand on the same spot, so only the choice of pools to compare can keep them
    // apart.
    SceneObject* shot = create_instance(&binding, PLAYER_SHOT_POOL, 0.0f, 3.5f, 0.0f, nullptr);
    SceneObject* enemy_shot = create_instance(&binding, ENEMY_SHOT_POOL, 0.0f, 3.5f, 0.0f, nullptr);
    SceneObject* enemy = create_instance(&binding, ENEMY_POOL, 0.0f, 3.5f, 0.0f, nullptr);
    ASSERT_TRUE(shot && enemy_shot && enemy);
    events.clear();
    collide_game_objects(0.01f);
    EXPECT_EQ(count(shot, EVENT_PART_HIT_BASE), 1);
    // One hit, from the player's shot: the enemy shot at the same place must not add a second.
    EXPECT_EQ(count(enemy, EVENT_PART_HIT_BASE), 1);
    EXPECT_EQ(count(enemy_shot, EVENT_PART_HIT_BASE), 0);
}

}  // namespace
