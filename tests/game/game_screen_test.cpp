// The game screen's rules without a device: the time step, damage, energy and hull, the bars,
// the ship spacing, the pause menu's choices, the takeoff and death timing, the restart
// warm-up and the score that a finished game stores in its table; and the load's failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "content/level_file_writer.h"
#include "content/scene_writers.h"
#include "game/game_screen.h"
#include "game/score_table.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "tests/game/game_test_objects.h"

ScoreTable score_tables[2];

namespace {

// Each test that writes files works in a folder of its own: ctest runs the tests side by side.
void enter_own_folder() {
    static const std::filesystem::path start = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::path(KORVAN_TEST_OUTPUT) / "game_screen_test" /
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    (void)start;
}

SceneObject* make_ship(const char* name, f32 x, f32 z) {
    auto* ship = new SceneObject;
    ship->name.set(name);
    ship->alloc_parts(3);
    ship->transform.position[0] = x;
    ship->transform.position[1] = 3.5f;
    ship->transform.position[2] = z;
    ship->parts[0].hit_points = kShipSensorHitPoints;
    ship->state = OBJECT_ACTIVE;
    object_registry.records.append(ship);
    return ship;
}

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        object_registry.clear();
        level.clear();
        reset_game_state();
        slow_motion_strength = 0.0f;
        skip_takeoff_intro = 0;
        main_window.last_key_index = 0;
        main_ship = make_ship("nave_principal", 0.36f, -0.5f);
    }
    void TearDown() override {
        reset_game_state();
        object_registry.clear();
        level.clear();
    }
    static void press(u8 key) {
        main_window.last_key_index = key;
        update_pause_menu(0.0f);
    }
};

TEST_F(GameScreenTest, TimeStepIsCappedAndStandsStillWhilePaused) {
    struct Case {
        f32 raw;
        u8 paused;
        f32 dt;
    } cases[] = {{0.05f, 0, 0.05f}, {0.2f, 0, 0.09f}, {0.09f, 0, 0.09f}, {0.05f, 1, 0.0f}};
    for (const Case& c : cases) {
        game_clock = 1.0f;
        game_paused = c.paused;
        EXPECT_FLOAT_EQ(compute_game_step(c.raw), c.dt) << c.raw;
        EXPECT_FLOAT_EQ(game_clock, 1.0f + c.dt);
    }
    // The overlay fades at 5 per second, also while the step is 0.
    game_paused = 1;
    pause_fade = 0.0f;
    compute_game_step(0.1f);
    EXPECT_FLOAT_EQ(pause_fade, 0.5f);
}

TEST_F(GameScreenTest, SlowMotionStartValueIsClearedByTheFirstPositiveStep) {
    reset_game_state();
    EXPECT_FLOAT_EQ(compute_game_step(0.05f), 0.05f);
    EXPECT_EQ(slow_motion_strength, 0.0f);
}

// The game's step is the one the slow motion shapes: a paused first frame neither makes it NaN
// nor ends the start value, the envelope slows it, and the end gives the whole step back.
TEST_F(GameScreenTest, TheGameStepRunsTheSlowMotion) {
    reset_game_state();
    game_paused = 1;
    EXPECT_EQ(compute_game_step(0.05f), 0.0f);
    EXPECT_EQ(slow_motion_strength, 1.0f);
    game_paused = 0;
    pause_fade = 0.0f;
    slow_motion_strength = 0.5f, slow_motion_duration = 1.0f, slow_motion_elapsed = 0.24f;
    // At a quarter of the duration the envelope is (8.8 - 19.2 x 0.25) x 0.25 = 1.
    EXPECT_NEAR(compute_game_step(0.01f), 0.01f * (1.0f - 0.87f * 0.5f), 1e-6f);
    EXPECT_EQ(slow_motion_strength, 0.5f);
    slow_motion_elapsed = 0.995f;
    EXPECT_FLOAT_EQ(compute_game_step(0.01f), 0.01f);
    EXPECT_EQ(slow_motion_strength, 0.0f);
    EXPECT_EQ(slow_motion_elapsed, 0.0f);
}

TEST_F(GameScreenTest, DamageAndHull) {
    struct Case {
        f32 energy, hull, damage;
        f32 energy_after, hull_after;
        u8 dying;
    } cases[] = {
        {100, 500, 50, 50, 500, 0},   // energy takes it
        {100, 500, 150, 0, 450, 0},   // the rest goes to the hull in the same frame
        {0, 100, 100, 0, 0, 1},       // a hull of exactly 0 starts the death
        {10, 20, 100, 0, 0, 1},       // below 0: the death, and the hull shows 0
    };
    for (const Case& c : cases) {
        reset_game_state();
        main_ship = object_registry.find("nave_principal");
        main_ship->state = OBJECT_ACTIVE;
        for (u32 i = 0; i < 3; ++i) main_ship->parts[i].visible = 1;
        ship_energy = c.energy;
        hull_strength = c.hull;
        main_ship->parts[0].hit_points = kShipSensorHitPoints - c.damage;
        settle_damage(0.0f);
        EXPECT_FLOAT_EQ(ship_energy, c.energy_after) << c.damage;
        EXPECT_FLOAT_EQ(hull_strength, c.hull_after) << c.damage;
        EXPECT_EQ(ships_dying, c.dying);
        EXPECT_EQ(main_ship->parts[0].hit_points, kShipSensorHitPoints);
        if (c.dying) {
            EXPECT_EQ(main_ship->state, OBJECT_FREE);
            EXPECT_EQ(main_ship->parts[2].visible, 0u);
            EXPECT_EQ(game_time, 0.0f);
        }
    }
    // Refills while alive: 70 energy and 0.53 ammunition per second, up to 500 and 60.
    reset_game_state();
    main_ship = object_registry.find("nave_principal");
    ship_energy = 100.0f;
    extreme_ammo = 59.9f;
    settle_damage(1.0f);
    EXPECT_FLOAT_EQ(ship_energy, 170.0f);
    EXPECT_FLOAT_EQ(extreme_ammo, 60.0f);
}

TEST_F(GameScreenTest, FallingEnergyBarMovesBeforeTheHullBar) {
    ship_energy = 100.0f;
    hull_strength = 400.0f;
    update_shown_bars(0.1f);  // 50 per frame
    EXPECT_FLOAT_EQ(shown_energy, 450.0f);
    EXPECT_FLOAT_EQ(shown_hull, 500.0f);
    shown_energy = 100.0f;
    update_shown_bars(0.1f);
    EXPECT_FLOAT_EQ(shown_hull, 450.0f);
}

TEST_F(GameScreenTest, ShipsTooCloseArePutApart) {
    copilot_ship = make_ship("nave_copiloto", 0.0f, 0.0f);
    main_ship->transform.position[0] = 0.1f;
    main_ship->transform.position[2] = 0.0f;
    space_player_ships();
    EXPECT_NEAR(main_ship->transform.position[0] - copilot_ship->transform.position[0], 0.2f, 1e-6f);
    // At exactly the same place they are left alone.
    copilot_ship->transform.position[0] = main_ship->transform.position[0];
    space_player_ships();
    EXPECT_EQ(copilot_ship->transform.position[0], main_ship->transform.position[0]);
}

TEST_F(GameScreenTest, PauseMenuChoices) {
    struct Case {
        u8 moves[2];  // keys before Enter (0: none)
        u8 leaves;
        ScreenId next;
        u8 paused_after;
    } cases[] = {
        {{0, 0}, 0, SCREEN_QUIT, 0},                  // CONTINUE
        {{KEY_DOWN, 0}, 1, SCREEN_GAME, 1},           // RESTART
        {{KEY_UP, 0}, 1, SCREEN_COCKPIT, 1},          // Up on CONTINUE wraps to EXIT
        {{KEY_DOWN, KEY_DOWN}, 1, SCREEN_COCKPIT, 1}, // EXIT
    };
    for (const Case& c : cases) {
        reset_game_state();
        set_current_screen(SCREEN_QUIT);
        press(KEY_ESC);
        ASSERT_EQ(game_paused, 1);
        EXPECT_EQ(pause_selection, 0u);
        for (u8 key : c.moves)
            if (key) press(key);
        press(KEY_ENTER);
        EXPECT_EQ(leave_game_loop, c.leaves);
        EXPECT_EQ(get_current_screen(), c.next);
        EXPECT_EQ(game_paused, c.paused_after);
    }
    // Esc toggles back.
    reset_game_state();
    press(KEY_ESC);
    press(KEY_ESC);
    EXPECT_EQ(game_paused, 0);
}

TEST_F(GameScreenTest, FocusLossPausesAtOnce) {
    pause_selection = 2;
    auto_pause_game();
    EXPECT_EQ(game_paused, 1);
    EXPECT_EQ(pause_fade, 1.0f);
    EXPECT_EQ(pause_selection, 0u);
}

TEST_F(GameScreenTest, TakeoffAndDeathTiming) {
    struct Pose {
        f32 t, s;
    } poses[] = {{0, 0}, {8, 0}, {10, 0.5f}, {12, 1}, {15, 1}};
    for (const Pose& p : poses) EXPECT_NEAR(takeoff_pose_factor(p.t), p.s, 1e-6f) << p.t;

    struct Fade {
        u8 later_game;
        f32 t, fade;
    } fades[] = {{0, 0, 1}, {0, 1.5f, 0.5f}, {0, 3, 0}, {1, 20, 1}, {1, 21.5f, 0.5f}, {1, 23, 0}};
    for (const Fade& f : fades) {
        skip_takeoff_intro = f.later_game;
        game_time = f.t;
        update_game_fade();
        EXPECT_NEAR(fade_level, f.fade, 1e-6f) << f.t;
    }

    // The level ended with the ships intact: they fly off from 4 s on, stopping at z 1.2.
    struct Death {
        f32 t, fade, z;
        u8 leaves;
    } deaths[] = {{4, 0, -0.5f, 0}, {5, 0, 0.0f, 0}, {6.5f, 0.5f, 2.625f - 0.5f, 0}, {8.1f, 1, 1.2f, 1}};
    death_start_z[0] = -0.5f;
    ships_dying = 1;
    for (const Death& d : deaths) {
        game_time = d.t;
        leave_game_loop = 0;
        run_death_phase(0.01f);
        EXPECT_NEAR(fade_level, d.fade, 1e-5f) << d.t;
        EXPECT_NEAR(main_ship->transform.position[2], d.z > 1.2f ? 1.2f : d.z, 1e-5f) << d.t;
        EXPECT_EQ(leave_game_loop, d.leaves) << d.t;
    }
    // The first frame of the sequence remembers where the ships were.
    main_ship->transform.position[2] = 0.3f;
    game_time = 0.02f;
    run_death_phase(0.02f);
    EXPECT_EQ(death_start_z[0], 0.3f);
}

TEST_F(GameScreenTest, TakeoffRaisesTheShipAndStartsTheLightOnce) {
    level.takeoff_flag = 1;
    game_time = 7.0f;
    run_takeoff_phase(0.01f);
    EXPECT_EQ(takeoff_light_started, 0);
    EXPECT_NEAR(main_ship->transform.position[1], 0.025f, 1e-6f);
    EXPECT_EQ(main_ship->parts[2].block.colour[1] >> 24, 0u);
    game_time = 7.9f;
    run_takeoff_phase(0.01f);
    EXPECT_EQ(takeoff_light_started, 1);
    EXPECT_GE(main_ship->parts[2].block.colour[1] >> 24, 127u);
    game_time = 13.0f;
    run_takeoff_phase(0.01f);
    EXPECT_NEAR(main_ship->transform.position[1], 3.5f, 1e-6f);
    EXPECT_NEAR(main_ship->transform.position[2], -0.4f, 1e-6f);
    EXPECT_NEAR(camera_fov, 0.3768f, 1e-6f);
    EXPECT_EQ(main_ship->parts[2].visible, 0u);
}

class GameRunTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        enter_own_folder();
        std::filesystem::remove_all("pilotos");
        std::filesystem::create_directories("pilotos");
        score_tables[0].reset();
        score_tables[1].reset();
        std::snprintf(pilot_profile.pilot_name.text, sizeof pilot_profile.pilot_name.text, "ANA");
    }
};

TEST_F(GameRunTest, LaterGameWarmsTheLevelUpAndStoresTheScoreInItsTable) {
    struct Case {
        u8 two;
        const char* file;
        u32 table;
    } cases[] = {{0, "pilotos/single.pqz", 0}, {1, "pilotos/multi.pqz", 1}};
    for (const Case& c : cases) {
        level.clear();
        reset_game_state();
        main_ship = object_registry.find("nave_principal");
        two_player = c.two;
        pilot_profile.copilot_enabled = c.two;
        player_scores[0] = 120.7f;
        player_scores[1] = c.two ? 30.2f : 0.0f;
        game_clock = 42.0f;
        skip_takeoff_intro = 1;
        leave_game_loop = 1;  // the loop itself does not run
        run_game_screen();
        EXPECT_EQ(game_time, 20.0f);
        EXPECT_NEAR(level.clock, 200 * 0.099999f, 1e-3f);
        EXPECT_LT(level.clock, 20.0f);
        EXPECT_FLOAT_EQ(camera_x, 0.134328f);
        EXPECT_EQ(get_current_screen(), SCREEN_SCORES);

        ScoreTable stored;
        ASSERT_TRUE(stored.load(c.file)) << c.file;
        EXPECT_EQ(stored.entries[0].score_1, 120u);
        EXPECT_EQ(stored.entries[0].total_score, c.two ? 150u : 120u);
        EXPECT_EQ(stored.entries[0].game_time_1, 42.0f);
        EXPECT_STREQ(stored.entries[0].pilot_name, "ANA");
        if (!c.two) EXPECT_STREQ(stored.entries[0].copilot_name, "Nobody");
        EXPECT_EQ(score_tables[c.table].entries[0].score_1, 120u);
    }
    pilot_profile.copilot_enabled = 0;
}

// Points reach integers in two places: the HUD's counter each frame and the score table at the
// end. Values a plug-in can make (NaN, infinities, far past the u32 range) are clamped first.
TEST_F(GameRunTest, ExtremePointsAreClampedBeforeTheyBecomeIntegers) {
    struct Case {
        f32 points;
        u32 whole;
    };
    const f32 inf = std::numeric_limits<f32>::infinity();
    const Case cases[] = {
        {std::numeric_limits<f32>::quiet_NaN(), 0}, {-inf, 0}, {-5.0f, 0}, {0.0f, 0}, {0.99f, 0}, {120.7f, 120},
        {4294967040.0f, 4294967040u},  // the largest float below 2^32
        {4294967296.0f, UINT32_MAX},   {1.0e30f, UINT32_MAX},  {inf, UINT32_MAX},
    };
    SceneObject panel;
    ASSERT_TRUE(panel.alloc_parts(1));
    ParticleSystem counter;
    panel.parts[0].particle_system = &counter;
    hud_panel = &panel;
    two_player = 1;
    pilot_profile.copilot_enabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(whole_points(c.points), c.whole);

        std::memset(counter.params, 0, sizeof counter.params);
        player_scores[0] = 0.0f;
        main_ship->points = c.points;
        collect_points(main_ship, 0);
        u32 shown;
        std::memcpy(&shown, counter.params + 12, sizeof shown);
        EXPECT_EQ(shown, c.whole);
        collect_points(main_ship, 0);  // nothing more: the points were moved
        main_ship->points = c.points;
        collect_points(main_ship, 0);
        std::memcpy(&shown, counter.params + 12, sizeof shown);
        EXPECT_EQ(shown, c.whole > UINT32_MAX / 2 ? UINT32_MAX : 2 * c.whole);  // stops at the top

        player_scores[0] = player_scores[1] = c.points;
        std::filesystem::remove("pilotos/multi.pqz");
        score_tables[1].reset();
        record_game_score();
        const ScoreEntry& stored = score_tables[1].entries[0];
        EXPECT_EQ(stored.score_1, c.whole);
        EXPECT_EQ(stored.score_2, c.whole);
        EXPECT_EQ(stored.total_score, c.whole > UINT32_MAX / 2 ? UINT32_MAX : 2 * c.whole);
    }
    panel.parts[0].particle_system = nullptr;  // the counter is not the part's own
    hud_panel = nullptr;
    pilot_profile.copilot_enabled = 0;
}

TEST(GameLevelPath, BuildsTheFoldersAndTheirFiles) {
    EXPECT_STREQ(build_level_path("Fase1", ""), ".\\fases\\Fase1");
    EXPECT_STREQ(build_level_path("geral", "geral.dll"), ".\\fases\\geral\\geral.dll");
}

// The load's failures that need no device: each missing piece fails the load, and everything is
// released again. (The named-object failures need objects with meshes, which need the device.)
class GameLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        enter_own_folder();
        std::filesystem::remove_all("fases");
        std::filesystem::create_directories("fases/Fase1/Objetos");
        std::filesystem::create_directories("fases/geral");
    }
    void TearDown() override { std::filesystem::remove_all("fases"); }
    static void write(const std::string& path, const std::vector<u8>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<u8> object(u32 parts) {
        content::ObjectRecipe recipe;
        for (u32 i = 0; i < parts; ++i) recipe.parts.push_back(content::PartRecipe{"p" + std::to_string(i)});
        return content::write_object_file(recipe);
    }
    static std::string last_log_line() {
        std::ifstream log("teste.log");
        std::string line, last;
        while (std::getline(log, line))
            if (!line.empty()) last = line;
        return last;
    }
};

TEST_F(GameLoadTest, EachMissingPieceFailsTheLoadAndReleasesEverything) {
    struct Case {
        const char* name;
        std::vector<const char*> objects;  // in "Objetos", with their part counts below
        std::vector<u32> parts;
        bool level_object, level_file;
        const char* message;
    } cases[] = {
        {"no level object", {}, {}, false, true, "Impossivel carregar objeto fase."},
        {"damaged geral.uni", {}, {}, false, true, "Impossivel carregar geral.uni"},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.message[0] == 'I' && std::strstr(c.message, "geral.uni"))
            write("fases/geral/geral.uni", {1, 0, 0, 0, 9, 9, 9, 9});
        if (c.level_object) write("fases/Fase1/fase.qzo", object(1));
        if (c.level_file) write("fases/Fase1/fase.qzf", content::write_level_file(content::LevelFile{}));
        for (size_t i = 0; i < c.objects.size(); ++i)
            write(std::string("fases/Fase1/Objetos/") + c.objects[i] + ".QZO", object(c.parts[i]));
        EXPECT_FALSE(load_game_screen()) << c.name;
        EXPECT_EQ(last_log_line().find(c.message), 0u) << c.name << ": " << last_log_line();
        EXPECT_EQ(object_registry.records.count, 0u) << c.name;
        EXPECT_EQ(main_ship, nullptr);
        EXPECT_EQ(level.main_ship, nullptr);
        EXPECT_FALSE(fc_module.is_loaded());
    }
}

}  // namespace
