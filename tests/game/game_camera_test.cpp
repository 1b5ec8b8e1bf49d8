#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/game_camera.h"
#include "game/game_state.h"
#include "tests/game/game_test_objects.h"

namespace {

// A level camera: no tilt, centred at 0, the level scrolled to 1.7. Then up = (0, 0, 1), the
// direction (0, -1, 0), and the screen axes reduce to v = z and u = -x (the horizontal axis is
// the cross product direction x up, so it points to -x).
void level_camera(f32 tilt = 0.0f, f32 centre = 0.0f) {
    main_ship = copilot_ship = nullptr;
    game_paused = 0;
    camera_tilt = tilt;
    camera_x = view_centre_x = centre;
    camera_sway = camera_sway_target = 0.0f;
    camera_height = 6.0f;
    view_z = 1.7f;
    reset_camera_shakes();
    update_game_camera(0.016f);
}

TEST(GameCamera, ScreenTestsAgainstTheViewBox) {
    level_camera();
    struct Case {
        f32 x, y, z, margin_x, margin_z;
        bool on;
    };
    // At the ships' height 3.5 the half box is 0.69 x 0.55; at height 1 it doubles.
    const Case cases[] = {
        {0.68f, 3.5f, 0.0f, 0, 0, true},      {0.70f, 3.5f, 0.0f, 0, 0, false},
        {-0.70f, 3.5f, 0.0f, 0.02f, 0, true}, {0.0f, 3.5f, 0.54f, 0, 0, true},
        {0.0f, 3.5f, -0.56f, 0, 0, false},    {0.0f, 3.5f, 0.56f, 0.02f, 0, true},  // margin_z takes margin_x
        {0.0f, 3.5f, 0.56f, 0.0f, 0.02f, true}, {0.8f, 3.5f, 0.56f, 0.0f, 0.02f, false},
        {1.37f, 1.0f, 1.09f, 0, 0, true},     {1.39f, 1.0f, 0.0f, 0, 0, false},
        {0.0f, 6.0f, 0.0f, 0, 0, true},       {0.0f, 6.0f, 0.01f, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_on_screen(c.x, c.y, c.z, c.margin_x, c.margin_z), c.on) << c.x << " " << c.y << " " << c.z;
}

TEST(GameCamera, ProjectionsFollowTheCentreAndTheTilt) {
    struct Case {
        f32 tilt, centre;
        f32 point[3];
        f32 u, v;
    };
    const f32 ahead = 2.5f * 0.1f / std::sqrt(1.01f);  // where a tilt of 0.1 looks, 2.5 ahead
    const Case cases[] = {
        {0.0f, 0.0f, {0.3f, 3.5f, 0.2f}, -0.3f, 0.2f},
        {0.0f, 0.5f, {0.8f, 3.5f, 0.0f}, -0.3f, 0.0f},
        {0.1f, 0.0f, {0.0f, 3.5f, ahead}, 0.0f, 0.0f},
        {0.5f, 0.0f, {0.0f, 3.5f, 2.5f * 0.1178333f / std::sqrt(1.0f + 0.1178333f * 0.1178333f)}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        level_camera(c.tilt, c.centre);
        f32 u = 9, v = 9;
        project_to_view(c.point, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-4f) << c.tilt << " " << c.centre;
        EXPECT_NEAR(v, c.v, 1e-4f) << c.tilt << " " << c.centre;
    }
    // The eye vector is a unit vector even far off to the side.
    level_camera(0.1f, 2.0f);
    EXPECT_FALSE(std::isnan(eye_direction[1]));
}

TEST(GameCamera, AShipBeyondTheEdgesIsPutBackExactlyOnThem) {
    level_camera(0.08f, 0.2f);
    SceneObject ship;
    main_ship = &ship;
    f32* p = ship.transform.position;
    p[0] = -1.5f, p[1] = 3.5f, p[2] = 2.0f;
    clamp_ship_to_screen(p);
    f32 u, v;
    project_to_view(p, &u, &v);
    EXPECT_NEAR(u, 0.57f, 1e-5f);
    EXPECT_NEAR(v, 0.41f, 1e-5f);
    EXPECT_EQ(previous_ship_x[0], p[0]);  // no sway from the clamp
    p[0] = 1.5f, p[2] = -2.0f;
    clamp_ship_to_screen(p);
    project_to_view(p, &u, &v);
    EXPECT_NEAR(u, -0.57f, 1e-5f);
    EXPECT_NEAR(v, -0.41f, 1e-5f);
    main_ship = nullptr;
}

TEST(GameCamera, FollowsWithALagAndStandsStillWhilePaused) {
    level_camera();
    camera_x = 1.0f;
    add_camera_shake(1.0f, 0.0f);
    update_camera_shake(0.0f);
    update_game_camera(0.016f);
    EXPECT_NEAR(view_centre_x, 0.12f, 1e-6f);  // 12 % a frame
    const f32 shaken[3] = {shake_offset[0], shake_offset[1], shake_offset[2]};
    EXPECT_LE(std::fabs(shaken[0]), 0.01f);
    EXPECT_EQ(shaken[1], 0.0f);
    game_paused = 1;
    update_game_camera(0.016f);
    EXPECT_NEAR(view_centre_x, 0.12f, 1e-6f);
    EXPECT_EQ(shake_offset[0], shaken[0]);
    EXPECT_EQ(shake_offset[2], shaken[2]);
    game_paused = 0;
    reset_camera_shakes();
}

TEST(CameraShake, TimedShakesRiseAndEndAndConstantOnesStay) {
    reset_camera_shakes();
    // The envelope has a first crest of 1.008 at t = 0.229, dips to 1 at 0.25 and crests again
    // at 1.144 near t = 0.446 before it falls to 0 at the end.
    ASSERT_EQ(add_camera_shake(0.5f, 1.0f), 0);
    f32 samples[101] = {};
    for (int i = 1; i <= 100; ++i) {
        update_camera_shake(0.01f);
        samples[i] = camera_shake;
    }
    EXPECT_NEAR(samples[23], 0.5f * 1.008f, 2e-3f);
    EXPECT_GT(samples[23], samples[25]);
    EXPECT_NEAR(samples[45], 0.5f * 1.144f, 2e-3f);
    EXPECT_NEAR(samples[99], 0.5f * 0.041f, 1e-3f);
    update_camera_shake(0.02f);
    EXPECT_EQ(camera_shake, 0.0f);
    EXPECT_EQ(timed_shakes[0].strength, 0.0f);

    const int slot = add_camera_shake(0.3f, 0.0f);
    ASSERT_GE(slot, 0);
    for (int i = 0; i < 50; ++i) update_camera_shake(0.1f);
    EXPECT_FLOAT_EQ(camera_shake, 0.3f);
    EXPECT_EQ(add_camera_shake(0.7f, 0.0f), slot + 1);
    set_camera_shake(slot, 0.7f);
    update_camera_shake(0.1f);
    EXPECT_EQ(camera_shake, 1.0f);
    set_camera_shake(slot, -2.0f);  // frees it
    set_camera_shake(slot + 1, 0.0f);
    set_camera_shake(8, 1.0f);  // not a slot
    update_camera_shake(0.1f);
    EXPECT_EQ(camera_shake, 0.0f);
}

TEST(CameraShake, SlotsRunOutAndWeakShakesAreRefused) {
    reset_camera_shakes();
    for (int i = 0; i < kShakeSlots; ++i) EXPECT_EQ(add_camera_shake(0.1f, 5.0f), i);
    EXPECT_EQ(add_camera_shake(0.1f, 5.0f), -1);
    EXPECT_EQ(add_camera_shake(0.0f, 0.0f), -1);
    EXPECT_EQ(add_camera_shake(-1.0f, 1.0f), -1);
    reset_camera_shakes();
    EXPECT_EQ(add_camera_shake(0.1f, 5.0f), 0);
    reset_camera_shakes();
}

TEST(BossBar, ShowsWhatRemainsThenFadesOut) {
    for (BossEntry& e : boss_entries) e = {};
    boss_bar_visibility = 0.0f;
    SceneObject boss;
    boss.alloc_parts(2);
    boss.parts[0].hit_points = 600.0f, boss.parts[1].hit_points = 400.0f;
    boss.state = OBJECT_ACTIVE;
    track_boss(&boss);
    boss.parts[0].hit_points = 150.0f, boss.parts[1].hit_points = 100.0f;
    SceneObject panel;
    panel.alloc_parts(1);
    panel.parts[0].particle_system = new ParticleSystem;
    hud_panel = &panel;
    update_boss_bar(0.1f);
    hud_panel = nullptr;
    EXPECT_FLOAT_EQ(boss_percent, 25.0f);
    EXPECT_FLOAT_EQ(boss_bar_visibility, 0.05f);
    f32 shown[2];
    std::memcpy(shown, panel.parts[0].particle_system->params + 24, sizeof shown);
    EXPECT_FLOAT_EQ(shown[0], 25.0f);
    EXPECT_FLOAT_EQ(shown[1], 0.05f);
    for (int i = 0; i < 30; ++i) update_boss_bar(0.1f);
    EXPECT_EQ(boss_bar_visibility, 1.0f);

    boss.state = OBJECT_FREE;  // it died
    update_boss_bar(0.1f);
    EXPECT_EQ(boss_percent, 0.0f);
    EXPECT_EQ(boss_bar_visibility, 1.0f);
    EXPECT_EQ(boss_entries[0].object, nullptr);
    f32 seconds = 0.0f;
    while (boss_bar_visibility > 0.0f && seconds < 5.0f) update_boss_bar(0.1f), seconds += 0.1f;
    EXPECT_NEAR(seconds, 2.0f, 0.05f);

    // A reused record counts nothing; untracking frees the entry.
    boss.state = OBJECT_ACTIVE;
    track_boss(&boss);
    boss.serial += 1;
    SceneObject other;
    other.alloc_parts(1);
    other.parts[0].hit_points = 10.0f;
    other.state = OBJECT_ACTIVE;
    track_boss(&other);
    update_boss_bar(0.1f);
    EXPECT_NEAR(boss_percent, 10.0f * 100.0f / 260.0f, 1e-3f);
    untrack_boss(&boss);
    untrack_boss(&other);
    for (const BossEntry& e : boss_entries) EXPECT_EQ(e.object, nullptr);
}

// A destroyed part has nothing left however far below 0 its last hit took it: it neither eats
// into what the other parts have left nor keeps a boss whose parts are all destroyed on the bar.
TEST(BossBar, ADestroyedPartCountsNothing) {
    for (BossEntry& e : boss_entries) e = {};
    SceneObject boss;
    boss.alloc_parts(2);
    boss.parts[0].hit_points = 600.0f, boss.parts[1].hit_points = 400.0f;
    boss.state = OBJECT_ACTIVE;
    track_boss(&boss);
    boss.parts[0].hit_points = -20.0f, boss.parts[1].hit_points = 100.0f;
    update_boss_bar(0.1f);
    EXPECT_FLOAT_EQ(boss_percent, 10.0f);
    // Its plug-in keeps it a moment longer to blow up.
    boss.parts[1].hit_points = -1.0f;
    update_boss_bar(0.1f);
    EXPECT_EQ(boss_percent, 0.0f);
    EXPECT_EQ(boss_entries[0].object, nullptr);
}

TEST(SlowMotion, SlowsTheStepAlongTheEnvelopeAndEnds) {
    slow_motion_strength = 1.0f, slow_motion_duration = 0.0f, slow_motion_elapsed = 0.0f;
    EXPECT_EQ(apply_slow_motion(0.0f), 0.0f);  // a paused first frame stays 0, not NaN
    EXPECT_EQ(apply_slow_motion(0.02f), 0.02f);  // the first real step clears the start value
    EXPECT_EQ(slow_motion_strength, 0.0f);

    slow_motion_strength = 0.5f, slow_motion_duration = 1.0f, slow_motion_elapsed = 0.0f;
    f32 game = 0.0f, slowest = 1.0f;
    for (int i = 0; i < 120; ++i) {
        const f32 dt = apply_slow_motion(0.01f);
        slowest = std::min(slowest, dt / 0.01f);
        game += dt;
    }
    EXPECT_NEAR(slowest, 1.0f - 0.87f * 1.144f * 0.5f, 0.01f);  // at the envelope's crest
    EXPECT_LT(game, 1.2f);
    EXPECT_GT(game, 0.8f);
    EXPECT_EQ(slow_motion_strength, 0.0f);
    EXPECT_EQ(apply_slow_motion(0.01f), 0.01f);
}

}  // namespace
