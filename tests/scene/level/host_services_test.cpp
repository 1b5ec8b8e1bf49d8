/*
 * Exercises the host functions that plug-ins reach through HostFunctionTable, partly through its
 * slots and partly by direct calls. The fixture installs game hooks that log their names and
 * arguments in the shared game_calls, and the slot test compares that log with what it passed in.
 * A table keeps what the last fill put there, so it is filled again after the hooks change. Level,
 * pools and clock are program-wide, so a test that hands a local ship to the level takes it back
 * before returning.
 */
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "level_test_support.h"
#include "scene/game_hooks.h"
#include "scene/host_services.h"

namespace {

// What the game's services were last called with.
struct GameCalls {
    std::vector<std::string> names;
    // The arguments of successive calls run on in one flat list without separators:
    // add_camera_shake(0.6, 3) and then set_camera_shake(2, 0.4) leave 0.6, 3, 2, 0.4.
    std::vector<f32> values;
    // Set by track_boss and untrack_boss alone; a borrowed pointer that is only compared.
    SceneObject* object = nullptr;
};
// The hook lambdas capture nothing, so they reach their log through this global. SetUp empties it
// before each test.
GameCalls game_calls;

// A braced list refuses narrowing, which is why callers cast integers with f32(...) first.
void note(const char* name, std::initializer_list<f32> values) {
    game_calls.names.push_back(name);
    game_calls.values.insert(game_calls.values.end(), values);
}

// A game whose services record their calls.
GameHooks recording_game() {
    GameHooks hooks{};
    hooks.add_camera_shake = [](f32 strength, f32 duration) {
        note("add_camera_shake", {strength, duration});
        // An arbitrary value, there to show that the hook's result comes back through the slot.
        return 3;
    };
    hooks.set_camera_shake = [](int slot, f32 strength) { note("set_camera_shake", {f32(slot), strength}); };
    hooks.track_boss = [](SceneObject* object) {
        note("track_boss", {});
        game_calls.object = object;
    };
    hooks.untrack_boss = [](SceneObject* object) {
        note("untrack_boss", {});
        game_calls.object = object;
    };
    hooks.project_to_view = [](const f32 p[3], f32* out_x, f32* out_y) {
        // Only the point is logged. The outputs are fixed numbers unrelated to it, so the caller
        // can tell that they came from here.
        note("project_to_view", {p[0], p[1], p[2]});
        *out_x = 0.25f, *out_y = -0.5f;
    };
    hooks.is_on_screen = [](f32 x, f32 y, f32 z, f32 margin_x, f32 margin_z) {
        note("is_on_screen", {x, y, z, margin_x, margin_z});
        return true;
    };
    hooks.add_control_damping = [](f32 duration, f32 strength) { note("add_control_damping", {duration, strength}); };
    hooks.start_music_from_memory = [](const void* data, u32 size) {
        note("start_music_from_memory", {f32(size)});
        // The hook takes over the buffer and frees it, so data must come from malloc and must not
        // be used after the call.
        std::free(const_cast<void*>(data));
    };
    return hooks;
}

class HostServicesTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Hooks may log from the next line on, so the record of the previous test is dropped
        // first.
        game_calls = {};
        set_game_hooks(recording_game());
    }
    void TearDown() override {
        // The hooks go before the base class clears the level, so nothing in that reset can reach
        // the recording lambdas.
        set_game_hooks({});
        LevelTest::TearDown();
    }
};

TEST_F(HostServicesTest, TableFillsSlotsUpToThirtyEightOnly) {
    HostFunctionTable table;
    // Every slot starts non-null, so the slots from HOST_FUNCTION_COUNT on pass only if the fill
    // really writes null there.
    std::memset(&table, 0xFF, sizeof table);
    fill_host_function_table(table);
    // Reads the table as a plain array of pointers, which holds only while its members are
    // function pointers laid out without gaps.
    void* const* slots = reinterpret_cast<void* const*>(&table);
    for (u32 i = 0; i < HOST_FUNCTION_SLOTS; ++i) {
        if (i < HOST_FUNCTION_COUNT) EXPECT_NE(slots[i], nullptr) << "slot " << i;
        else EXPECT_EQ(slots[i], nullptr) << "slot " << i;
    }
    EXPECT_EQ(reinterpret_cast<void*>(table.add_water_drop_rect), reinterpret_cast<void*>(&add_water_drop_rect));
    EXPECT_EQ(reinterpret_cast<void*>(table.get_player_ship), reinterpret_cast<void*>(&get_player_ship));
}

// The slots that reach the game pass the plug-in's values on unchanged; a game that handed over
// none of its services (a program without the game) leaves those slots null, which every
// plug-in tests before a call, and nothing else.
TEST_F(HostServicesTest, GameSlotsReachTheGamesServicesOrStayNull) {
    HostFunctionTable table;
    fill_host_function_table(table);
    SceneObject* tmpl = add_template("chefe", 1);
    SpawnRecord r = record_for(tmpl, ENEMY_POOL);
    SceneObject* boss = spawn_instance(&r);
    ASSERT_NE(boss, nullptr);
    SceneObject on_stack;
    const Vec3 p = {1.5f, 3.5f, -2.0f};
    // Start values that the hook never writes, so the 0.25 and -0.5 checked below must have come
    // through the slot.
    f32 x = 9, y = 9;

    EXPECT_EQ(table.add_camera_shake(0.6f, 3.0f), 3);
    table.set_camera_shake(2, 0.4f);
    table.project_to_view(&p, &x, &y);
    EXPECT_TRUE(table.is_on_screen(1, 2, 3, 0.1f, 0.2f));
    table.add_control_damping(1.5f, 0.7f);
    table.track_boss(&on_stack);  // no live pool object: the game never sees it
    table.track_boss(boss);
    EXPECT_EQ(game_calls.object, boss);
    table.untrack_boss(boss);
    // track_boss stands here once although the slot was called twice: the call with on_stack was
    // dropped before it reached the hook.
    EXPECT_EQ(game_calls.names, (std::vector<std::string>{"add_camera_shake", "set_camera_shake", "project_to_view",
                                                          "is_on_screen", "add_control_damping", "track_boss",
                                                          "untrack_boss"}));
    // Fourteen values from five calls, 2 + 2 + 3 + 5 + 2; the two boss hooks log a name but no
    // numbers.
    EXPECT_EQ(game_calls.values,
              (std::vector<f32>{0.6f, 3.0f, 2.0f, 0.4f, 1.5f, 3.5f, -2.0f, 1, 2, 3, 0.1f, 0.2f, 1.5f, 0.7f}));
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, -0.5f);

    set_game_hooks({});
    fill_host_function_table(table);
    void* const game_slots[] = {
        reinterpret_cast<void*>(table.add_camera_shake), reinterpret_cast<void*>(table.set_camera_shake),
        reinterpret_cast<void*>(table.track_boss),       reinterpret_cast<void*>(table.project_to_view),
        reinterpret_cast<void*>(table.is_on_screen),     reinterpret_cast<void*>(table.untrack_boss),
        reinterpret_cast<void*>(table.add_control_damping)};
    for (void* slot : game_slots) EXPECT_EQ(slot, nullptr);
    // The seven slots above are null, so a total exactly seven short of HOST_FUNCTION_COUNT proves
    // that no other slot was lost with the hooks.
    u32 filled = 0;
    void* const* slots = reinterpret_cast<void* const*>(&table);
    for (u32 i = 0; i < HOST_FUNCTION_COUNT; ++i) filled += slots[i] != nullptr;
    EXPECT_EQ(filled, HOST_FUNCTION_COUNT - std::size(game_slots));
}

TEST_F(HostServicesTest, PartWrappersDoNothingWithoutAParticleSystem) {
    ObjectPart part;
    const Vec3 p = {1, 2, 3};
    const f32 size[2] = {1, 1};
    // A fresh part has no particle system, and a null part is the second way to have none. Each
    // wrapper must return quietly for the case it is given here, and the capacity query answers 0
    // for both.
    set_part_particle_count(&part, 5);
    set_part_particle_count(nullptr, 5);
    set_part_emitter_vector(&part, 1, 2, 3);
    move_part_emitter(&part, &p, &p);
    emit_kind1003_element(&part, &p, 0);
    emit_kind1001_element(nullptr, &p, 0);
    emit_kind1004_particle(&part, &p, &p, size, 0, 1, nullptr, 0);
    recreate_particle_buffers(nullptr);
    EXPECT_EQ(get_part_particle_capacity(&part), 0u);
    EXPECT_EQ(get_part_particle_capacity(nullptr), 0u);
    free_memory(nullptr);
    void* memory = allocate_memory(16);
    EXPECT_NE(memory, nullptr);
    free_memory(memory);
}

TEST_F(HostServicesTest, PartWrappersReachTheSystem) {
    ObjectPart part;
    ParticleSystem system;
    system.capacity = 8;
    part.particle_system = &system;
    // The count is clamped to the capacity: 20 becomes 8, while 3 fits and is taken as it is.
    set_part_particle_count(&part, 20);
    EXPECT_EQ(system.active_count, 8u);
    set_part_particle_count(&part, 3);
    EXPECT_EQ(system.active_count, 3u);
    EXPECT_EQ(get_part_particle_capacity(&part), 8u);
    set_part_emitter_vector(&part, 1, 2, 3);
    EXPECT_FLOAT_EQ(system.emitter_vector.y, 2.0f);
    // Locals are destroyed in reverse order, system before part, so the part lets go first and is
    // not left pointing at a dead object.
    part.particle_system = nullptr;
}

TEST_F(HostServicesTest, WaterDropCornersAndTheirConversion) {
    struct Case {
        f32 x, z, half_width, half_length, angle;
        f32 corners[8];
    };
    // Corners are x, z pairs in the order (-width, -length), (+width, -length), (-width, +length),
    // (+width, +length). In the turned case length runs along +x and width along -z, so the first
    // corner is 10 - 2, 4 + 1 = 8, 5.
    const Case cases[] = {
        {0, 0, 1, 2, 0.0f, {-1, -2, 1, -2, -1, 2, 1, 2}},
        {10, 4, 1, 2, 1.5707964f, {8, 5, 8, 3, 12, 5, 12, 3}},  // turned a quarter: along is +x
    };
    for (const Case& c : cases) {
        f32 corners[8];
        water_drop_rect_corners(c.x, c.z, c.half_width, c.half_length, c.angle, corners);
        // The tolerance absorbs the rounding of the quarter turn, whose cosine is not exactly 0 in
        // f32.
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], c.corners[i], 1e-5) << "corner word " << i;
    }
    f32 quad[8] = {-1, -2, 1, -2, -1, 2, 1, 2};
    add_water_drop_quad_at(quad, 0.5f);
    const f32 converted[8] = {-0.5f, 1, 0.5f, 1, -0.5f, -1, 0.5f, -1};  // x x 0.5, z x -0.5, in place
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(quad[i], converted[i]);
    add_water_drop_quad_at(nullptr, 0.5f);
}

TEST_F(HostServicesTest, PlayerShipsAndTheDeathSequence) {
    SceneObject ship, copilot;
    ASSERT_TRUE(ship.alloc_parts(2));
    ship.parts[0].collidable = ship.parts[1].collidable = 1;
    ship.state = OBJECT_ACTIVE;
    level.set_main_ship(&ship);
    EXPECT_EQ(get_player_ship(0), &ship);
    EXPECT_EQ(get_player_ship(1), nullptr);  // single play
    level.set_copilot_ship(&copilot);
    EXPECT_EQ(get_player_ship(1), nullptr);  // present but free
    copilot.state = OBJECT_ACTIVE;
    // The index need not be exactly 1 for the second ship: -3 selects it too.
    EXPECT_EQ(get_player_ship(-3), &copilot);

    // A live enemy shot is needed, or the count of 0 after the sequence would prove nothing.
    SceneObject* shot_template = add_template("tiro", 1);
    SpawnRecord r = record_for(shot_template, ENEMY_SHOT_POOL);
    ASSERT_NE(spawn_instance(&r), nullptr);
    // Both values are set by hand because the fixture's reset does not touch them; 5 makes the
    // return of the clock to 0 visible.
    game_time = 5.0f;
    ships_dying = 0;
    start_death_sequence();
    EXPECT_EQ(ship.parts[0].collidable, 0u);
    EXPECT_EQ(ship.parts[1].collidable, 0u);
    EXPECT_EQ(live_count(ENEMY_SHOT_POOL), 0u);
    EXPECT_FLOAT_EQ(game_time, 0.0f);
    EXPECT_EQ(ships_dying, 1);
    ship.state = OBJECT_FREE;  // exploded
    EXPECT_EQ(get_player_ship(0), nullptr);
    // The ships live on this test's stack, so the level must forget them before they are
    // destroyed.
    level.set_main_ship(nullptr);
    level.set_copilot_ship(nullptr);
}

// A plug-in may hand slots 2 and 16 any pointer, the ship of slot 22 first of all: only a live
// pool slot is removed or moved, everything else is left as it was.
TEST_F(HostServicesTest, DestroyAndMoveTakeOnlyLivePoolSlots) {
    HostFunctionTable table;
    fill_host_function_table(table);
    SceneObject* tmpl = add_template("inimigo", 2);
    SceneObject ship, on_stack;
    for (SceneObject* object : {&ship, &on_stack}) {
        ASSERT_TRUE(object->alloc_parts(2));
        object->state = OBJECT_ACTIVE;
    }
    level.set_main_ship(&ship);
    ASSERT_EQ(table.get_player_ship(0), &ship);
    SpawnRecord r = record_for(tmpl, ENEMY_POOL);
    SceneObject* enemy = spawn_instance(&r);
    // The enemy sits in slot 0, which the refused calls below must leave active.
    ASSERT_EQ(enemy, &enemy_pool[0]);
    // Inside a pool's array but not at the start of a slot.
    auto* inside = reinterpret_cast<SceneObject*>(reinterpret_cast<char*>(&enemy_pool[1]) + 8);
    struct Case {
        const char* what;
        SceneObject* object;
    };
    const Case refused[] = {
        {"the main ship", table.get_player_ship(0)}, {"a stack object", &on_stack},
        {"null", nullptr},                           {"inside a slot", inside},
    };
    for (const Case& c : refused) {
        // Cleared for each case, so an event is blamed on the pointer that caused it.
        recorded_events.clear();
        table.destroy_instance(c.object);
        table.move_instance_to_pool(c.object, EFFECT_POOL);
        EXPECT_EQ(live_count(EFFECT_POOL), 0u) << c.what;
        EXPECT_TRUE(recorded_events.empty()) << c.what;
    }
    // The parts are checked as well as the state, since a removal that went through could have
    // released them.
    for (SceneObject* object : {&ship, &on_stack}) {
        EXPECT_EQ(object->state, u32(OBJECT_ACTIVE));
        EXPECT_EQ(object->part_count, 2u);
        EXPECT_NE(object->parts, nullptr);
    }
    EXPECT_EQ(enemy->state, u32(OBJECT_ACTIVE));
    // A live slot is still moved and removed.
    table.move_instance_to_pool(enemy, EFFECT_POOL);
    // The move carries the instance into the first effect slot and frees the old one. From here
    // enemy points at a free slot, so the removal below has to name effect_pool[0].
    EXPECT_EQ(effect_pool[0].state, u32(OBJECT_ACTIVE));
    EXPECT_EQ(enemy->state, u32(OBJECT_FREE));
    table.destroy_instance(&effect_pool[0]);
    EXPECT_EQ(effect_pool[0].state, u32(OBJECT_FREE));
    level.set_main_ship(nullptr);
}

TEST_F(HostServicesTest, SlowMotionStartsOnlyWhenNoneRuns) {
    // A strength of 0 means that none runs. The leftover elapsed time of 0.7 shows that a start
    // also rewinds the clock.
    slow_motion_strength = 0.0f;
    slow_motion_elapsed = 0.7f;
    start_slow_motion(0.8f, 2.0f);
    EXPECT_FLOAT_EQ(slow_motion_strength, 0.8f);
    EXPECT_FLOAT_EQ(slow_motion_duration, 2.0f);
    EXPECT_FLOAT_EQ(slow_motion_elapsed, 0.0f);
    // Ignored as a whole while the first one runs: neither 0.3 nor 9 replaces the running values.
    start_slow_motion(0.3f, 9.0f);
    EXPECT_FLOAT_EQ(slow_motion_strength, 0.8f);
    EXPECT_FLOAT_EQ(slow_motion_duration, 2.0f);
    // The fixture's reset leaves this variable alone, so a running slow motion would carry over
    // into later tests.
    slow_motion_strength = 0.0f;
}

TEST_F(HostServicesTest, SoundSlotsAcceptTheNoSoundId) {
    // A name with no registered sound yields id 0, and the calls below must accept that id without
    // a check by the caller.
    EXPECT_EQ(play_sound("ausente", 0), 0u);
    EXPECT_EQ(play_sound_at("ausente", 0, 0, 0, 1, 1, 1), 0u);
    stop_sound(0);
    move_sound(0, 1, 2, 3, 1);
    set_sound_volume(0, 0.5f);
}

}  // namespace
