#include <cmath>
#include <cstdlib>

#include "level_test_support.h"
#include "render/blend_modes.h"

namespace {

class LevelTimelineTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        tmpl = add_template("caixa");
    }
    void add_instance(u32 tick, u32 pool, u32 tag) {
        SpawnRecord r = record_for(tmpl, pool);
        r.tick = tick;
        r.params[0] = tag;
        level.instances[level.instance_count++] = r;
    }
    // Steps of 0.09 s until the clock's tick reaches `tick`.
    void run_to_tick(int tick) {
        while (static_cast<int>(level.clock * 10.0f) < tick) level.advance(0.09f);
    }
    SceneObject* tmpl = nullptr;
};

TEST_F(LevelTimelineTest, MarkersSetTheScrollSpeedOnePerFrame) {
    level.markers[0] = {0, 1.0f};
    level.markers[1] = {50, 2.0f};
    level.markers[2] = {50, 3.0f};
    level.marker_count = 3;
    level.advance(0.05f);
    EXPECT_FLOAT_EQ(level.scroll_step, 0.5f);  // dt x 1.0 x 10
    run_to_tick(50);
    EXPECT_FLOAT_EQ(level.speed, 2.0f);  // two markers at one tick: one per call
    EXPECT_EQ(level.marker_cursor, 2u);
    level.advance(0.05f);
    EXPECT_FLOAT_EQ(level.speed, 3.0f);
    EXPECT_FLOAT_EQ(level.scroll_step, 1.5f);
}

TEST_F(LevelTimelineTest, InstancesSpawnOnTheirExactTick) {
    add_instance(5, ENEMY_POOL, 1);
    add_instance(5, ENEMY_POOL, 2);
    add_instance(6, ENEMY_POOL, 3);
    struct Step {
        f32 dt;
        u32 spawned;  // live enemies after the step
    };
    // Ticks after each step: 4, 4, 5, 5, 6, 7.
    const Step steps[] = {{0.45f, 0}, {0.04f, 0}, {0.02f, 2}, {0.05f, 2}, {0.05f, 3}, {0.09f, 3}};
    for (const Step& s : steps) {
        level.advance(s.dt);
        EXPECT_EQ(live_count(ENEMY_POOL), s.spawned) << "clock " << level.clock;
    }
    EXPECT_EQ(enemy_pool[0].params[0].u, 1u);
    EXPECT_EQ(enemy_pool[1].params[0].u, 2u);
    EXPECT_EQ(enemy_pool[2].params[0].u, 3u);
}

TEST_F(LevelTimelineTest, SuspendPointWaitsForActiveEnemiesWhileTheScrollGoesOn) {
    level.markers[0] = {0, 1.0f};
    level.marker_count = 1;
    level.suspend_ticks[0] = 100;
    level.suspend_count = 1;
    SpawnRecord r = record_for(tmpl, ENEMY_POOL);
    SceneObject* enemy = spawn_instance(&r);
    ASSERT_NE(enemy, nullptr);
    run_to_tick(100);
    const f32 held = level.clock;
    const f32 scroll = level.scroll;
    level.advance(0.05f);
    level.advance(0.05f);
    EXPECT_EQ(level.clock, held);
    EXPECT_GT(level.scroll, scroll);
    enemy->state = OBJECT_DYING;  // only active objects hold the clock
    level.advance(0.05f);
    EXPECT_GT(level.clock, held);
    EXPECT_EQ(level.suspend_cursor, 1u);
}

TEST_F(LevelTimelineTest, RestartWarmUpPassesOverNoTick) {
    for (u32 t = 0; t < 200; ++t) add_instance(t, EFFECT_POOL, t);
    for (int i = 0; i < 200; ++i) level.advance(0.099999f);
    EXPECT_EQ(level.next_instance, 200u);
    EXPECT_EQ(live_count(EFFECT_POOL), 100u);  // the rest found the pool full and were dropped
}

// Music: fade in over 0..3 s, fade out from music_fade_start for 2 s, the second track after the
// switch delay. Values after the frame that starts at each time.
TEST_F(LevelTimelineTest, MusicFadesAndSwitchesAtItsTimes) {
    level.level_music_blobs[0] = std::malloc(8);
    level.level_music_sizes[0] = 8;
    level.level_music_blobs[1] = std::malloc(8);
    level.level_music_sizes[1] = 8;
    level.music_fade_start = 60.0f;
    level.music_switch_delay = 5.0f;
    sound_manager.set_effects_volume(0.5f);  // the player's "Volume som"
    struct Point {
        f32 time;
        u32 state;
        f32 fade;
        f32 effects;
    };
    const Point points[] = {
        {0.0f, 1, 0.0f, 0.0f},    {1.5f, 1, 0.5f, 0.25f}, {2.999f, 1, 0.9997f, 0.49985f}, {30.0f, 1, 0.9997f, 0.49985f},
        {61.0f, 1, 0.5f, 0.5f},   {62.0f, 2, 0.0f, 0.5f},  {64.9f, 2, 0.0f, 0.5f},          {65.0f, 3, 1.0f, 0.5f},
        {90.0f, 3, 1.0f, 0.5f},
    };
    f32 t = 0.0f;
    for (const Point& p : points) {
        // Frames of at most 0.09 s up to the point, the last one landing on it.
        while (p.time - t > 0.0005f) {
            const f32 dt = std::fmin(0.09f, p.time - t);
            level.update_music(dt);
            t += dt;
            level.music_time = t;  // no drift from the f32 sums
        }
        level.update_music(0.0f);
        EXPECT_EQ(level.music_state, p.state) << "at " << p.time;
        EXPECT_NEAR(sound_manager.music_fade, p.fade, 1e-3) << "at " << p.time;
        EXPECT_NEAR(sound_manager.effects_volume, p.effects, 1e-3) << "at " << p.time;
    }
}

TEST_F(LevelTimelineTest, NoFirstTrackMeansNoMusicAndNoRamp) {
    sound_manager.set_effects_volume(0.8f);
    for (int i = 0; i < 10; ++i) level.update_music(0.09f);
    EXPECT_EQ(level.music_state, 0u);
    EXPECT_FLOAT_EQ(sound_manager.effects_volume, 0.8f);
}

TEST_F(LevelTimelineTest, FrameCullsLevelPartsAndChoosesTheBlendWithoutEffects) {
    SceneObject fase, ship;
    ASSERT_TRUE(fase.alloc_parts(3));
    const f32 part_z[3] = {0.0f, 3.0f, -3.0f};
    for (u32 i = 0; i < 3; ++i) {
        fase.parts[i].transform.position[2] = part_z[i];
        fase.parts[i].extra_value = 1.0f;  // half length
        fase.parts[i].visible = 1;
    }
    ship.transform.position[2] = 0.5f;
    level.set_level_object(&fase);
    level.set_main_ship(&ship);
    level.draw_reflection = 1;
    level.set_effects_enabled(false);
    level.scroll = 0.0f;
    set_blend_mode(BLEND_ADD);
    level.update_and_draw(0.01f);
    // Part 1 spans 2..4: 1.4 or more ahead of the ship (0.5 + 1.4 = 1.9 < 2). Part 2 spans -4..-2.
    EXPECT_EQ(fase.parts[0].visible, 1u);
    EXPECT_EQ(fase.parts[1].visible, 0u);
    EXPECT_EQ(fase.parts[2].visible, 0u);
    EXPECT_FLOAT_EQ(fase.transform.position[2], -level.scroll);
    EXPECT_EQ(current_blend_mode, BLEND_OFF);
    level.set_level_object(nullptr);
    level.set_main_ship(nullptr);
}

}  // namespace
