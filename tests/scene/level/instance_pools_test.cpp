/*
 * Fills, steps, moves and empties the instance pools, then checks what is left in the slots and in
 * the list of recorded events. The first fixture spawns from records built around one template;
 * the second binds a test plug-in whose removal handler spawns again. The pools, recorded_events,
 * view_centre_x and level are global, so a test empties the event list just before the call it
 * measures and puts back a global it has changed.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "level_test_support.h"
#include "scene/host_services.h"

namespace {

// Gives the tests a template with three parts; that number comes back as the part count of a
// spawned object and as the number of part event pairs a shot destroyer sends.
class InstancePoolsTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        tmpl = add_template("nave", 3);
        // A template scale of 1 differs from the 0.01 expected of a spawned enemy, so that test
        // cannot pass on a plain copy of the template's scale.
        tmpl->transform.scale[0] = tmpl->transform.scale[1] = tmpl->transform.scale[2] = 1.0f;
    }
    SceneObject* tmpl = nullptr;
};

TEST_F(InstancePoolsTest, PoolsRefuseWhenFullAndPastTheLastIndex) {
    struct Limit {
        u32 pool, size;
    };
    // The sizes are written out here, so a changed pool size fails the test: the scenery pool, for
    // one, must take 50 spawns and refuse the next.
    const Limit limits[] = {{SCENERY_POOL, 50}, {EXTREME_SHOT_POOL, 10}, {EFFECT_POOL, 100}};
    for (const Limit& l : limits) {
        SpawnRecord r = record_for(tmpl, l.pool);
        for (u32 i = 0; i < l.size; ++i) ASSERT_NE(spawn_instance(&r), nullptr) << l.pool << " " << i;
        // Spawning and bare slot allocation are asked separately, since both must answer a full
        // pool with null.
        EXPECT_EQ(spawn_instance(&r), nullptr) << "pool " << l.pool;
        EXPECT_EQ(alloc_pool_slot(l.pool), nullptr);
    }
    // Pool indices run from 0 to 6, so 7 is the first one past the end.
    EXPECT_EQ(alloc_pool_slot(7), nullptr);
    EXPECT_EQ(pool_enabled[7], 0);
    SpawnRecord r = record_for(tmpl, 7);
    EXPECT_EQ(spawn_instance(&r), nullptr);
    r = record_for(tmpl, ENEMY_POOL);
    // The enemy pool was not filled above, so the null handler is the only reason left for this
    // refusal.
    r.evento = nullptr;
    EXPECT_EQ(spawn_instance(&r), nullptr);
    destroy_all_instances();
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) EXPECT_EQ(live_count(pool), 0u);
}

// What the spawned-event handler sees and may change.
SceneObject* seen_object = nullptr;
// Writes player_owned from inside the spawn, so that the test can tell whether the spawn clears
// the field before or after calling the handler. Codes other than EVENT_SPAWNED leave seen_object
// alone.
void owning_handler(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    seen_object = self;
    self->player_owned = 1;
}

TEST_F(InstancePoolsTest, SpawnSetsScaleParamsAndEventBeforeBuffers) {
    SpawnRecord r = record_for(tmpl, ENEMY_POOL, 1.0f, 3.5f, 2.0f);
    r.evento = owning_handler;
    // Record params are raw 32-bit words. The float goes in as its bit pattern, and reading the
    // same word through .f gives 3.0 again with no conversion.
    r.params[2] = 0x40400000;  // 3.0f
    SceneObject* object = spawn_instance(&r);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(seen_object, object);
    EXPECT_EQ(object->player_owned, 0u);  // cleared after the handler
    EXPECT_EQ(object->state, u32(OBJECT_ACTIVE));
    for (f32 s : object->transform.scale) EXPECT_FLOAT_EQ(s, 0.01f);
    EXPECT_FLOAT_EQ(object->transform.position[1], 3.5f);
    EXPECT_FLOAT_EQ(object->params[2].f, 3.0f);
    EXPECT_EQ(object->part_count, 3u);
    // Parts must point back at the spawned object and not at the template they came from.
    EXPECT_EQ(object->parts[0].owner, object);
    EXPECT_NE(object->serial, tmpl->serial);
}

// Frees its own object in the middle of a pass, which the pass has to survive.
void freeing_step(SceneObject* self, float) { self->state = OBJECT_FREE; }

TEST_F(InstancePoolsTest, ShotDestroyersSendPartEventsThenKill) {
    SpawnRecord r = record_for(tmpl, ENEMY_SHOT_POOL);
    ASSERT_NE(spawn_instance(&r), nullptr);
    // Drops the events of the spawn, so that the list holds only what the destroyer sends.
    recorded_events.clear();
    destroy_enemy_shots();
    // Part i gets 10000 + i and then 20000 + i before the next part has its turn; with three parts
    // that makes six events, followed by the kill and the removal, in that order.
    const std::vector<int> expected = {10000, 20000, 10001, 20001, 10002, 20002, EVENT_KILLED, EVENT_REMOVED};
    EXPECT_EQ(recorded_events, expected);
    EXPECT_EQ(live_count(ENEMY_SHOT_POOL), 0u);
}

TEST_F(InstancePoolsTest, PassesStepEveryLiveObjectInPoolOrder) {
    SpawnRecord r = record_for(tmpl, ENEMY_POOL);
    SceneObject* a = spawn_instance(&r);
    r.execute = freeing_step;
    SceneObject* b = spawn_instance(&r);
    r = record_for(tmpl, GROUND_TARGET_POOL);
    SceneObject* g = spawn_instance(&r);
    // The counters are set to 0 by hand, so a value of 1 after a pass means exactly one step.
    a->behaviour_state[0].u = 0;
    g->behaviour_state[0].u = 0;
    run_air_pools(0.01f);
    EXPECT_EQ(a->behaviour_state[0].u, 1u);
    EXPECT_EQ(b->state, u32(OBJECT_FREE));
    EXPECT_EQ(g->behaviour_state[0].u, 0u);  // ground pools run in their own pass
    run_ground_pools(0.01f);
    EXPECT_EQ(g->behaviour_state[0].u, 1u);
    // The freed slot is the next one taken.
    r = record_for(tmpl, ENEMY_POOL);
    // Object a is still live in its own slot, so the search for a free one has to pass it and stop
    // at the slot b gave up.
    EXPECT_EQ(spawn_instance(&r), b);
}

TEST_F(InstancePoolsTest, CreateInstanceChecksBindingAndPool) {
    const BehaviourBinding binding = {tmpl, recording_handler, counting_step};
    const f32 params[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(create_instance(&binding, 7, 0, 0, 0, params), nullptr);
    EXPECT_EQ(create_instance(nullptr, 6, 0, 0, 0, params), nullptr);
    // A binding with null members is refused just like a null binding.
    const BehaviourBinding empty = {};
    EXPECT_EQ(create_instance(&empty, 6, 0, 0, 0, params), nullptr);
    // Null params are no error: the object is created with all its param words at 0.
    SceneObject* zeroed = create_instance(&binding, 6, 0, 0, 0, nullptr);
    ASSERT_NE(zeroed, nullptr);
    for (const StateWord& w : zeroed->params) EXPECT_EQ(w.u, 0u);
    SceneObject* with = create_instance(&binding, 6, 0, 0, 0, params);
    ASSERT_NE(with, nullptr);
    EXPECT_FLOAT_EQ(with->params[3].f, 4.0f);
    destroy_instance(with);
    // The pointer can still be read after the destroy because objects live in the pool's own
    // slots; destroying one only marks its slot free.
    EXPECT_EQ(with->state, u32(OBJECT_FREE));
    destroy_instance(with);  // a free object is ignored
    destroy_instance(nullptr);
}

TEST_F(InstancePoolsTest, MoveToPoolHandsOverTheRecord) {
    SpawnRecord r = record_for(tmpl, EFFECT_POOL);
    SceneObject* object = spawn_instance(&r);
    // Changed after the spawn, so finding 77 in the new slot shows that the live object was moved
    // and not spawned afresh from the record.
    object->params[1].u = 77;
    const u32 serial = object->serial;
    move_instance_to_pool(object, ENEMY_POOL);
    SceneObject* moved = &enemy_pool[0];
    EXPECT_EQ(object->state, u32(OBJECT_FREE));
    // The serial travels with the object and the old slot gets another, so a serial noted before
    // the move no longer matches the old slot.
    EXPECT_NE(object->serial, serial);
    // The parts have one owner at a time: the old slot lets go of them, and their owner pointers
    // must then name the new slot.
    EXPECT_EQ(object->parts, nullptr);
    EXPECT_EQ(moved->serial, serial);
    EXPECT_EQ(moved->params[1].u, 77u);
    for (u32 i = 0; i < moved->part_count; ++i) EXPECT_EQ(moved->parts[i].owner, moved);
    // Into a full pool nothing moves.
    SpawnRecord x = record_for(tmpl, EXTREME_SHOT_POOL);
    for (int i = 0; i < 10; ++i) spawn_instance(&x);
    move_instance_to_pool(moved, EXTREME_SHOT_POOL);
    EXPECT_EQ(moved->state, u32(OBJECT_ACTIVE));
    EXPECT_EQ(moved->serial, serial);
}

TEST_F(InstancePoolsTest, ScreenDistanceProjectsToTheShotHeight) {
    struct Case {
        const char* what;
        f32 centre, x1, y1, z1, x2, y2, z2, expected;
    };
    // Points are projected from an eye at height 6 onto height 3.5, a factor of 2.5 / (6 - y)
    // about the view centre. For y = 1 that is 0.5: x goes from 1.0 to 0.2 + 0.8 * 0.5 = 0.6 and z
    // from 0.8 to 0.4, so both differences are 0.4. Points off screen or at eye height give
    // 9999999, which stands for no distance.
    const Case cases[] = {
        {"both at 3.5", 0, 0, 3.5f, 0, 0.3f, 3.5f, 0.4f, 0.25f},
        {"y 1 halves about the centre", 0.2f, 1.0f, 1.0f, 0.8f, 0.2f, 3.5f, 0.0f, 0.16f + 0.16f},
        {"off screen on x", 0, 1.2f, 3.5f, 0, 0, 3.5f, 0, 9999999.0f},
        {"off screen on z", 0, 0, 3.5f, 0.95f, 0, 3.5f, 0, 9999999.0f},
        {"at the eye", 0, 0, 6.0f, 0, 0, 3.5f, 0, 9999999.0f},
    };
    for (const Case& c : cases) {
        view_centre_x = c.centre;
        EXPECT_NEAR(screen_distance_squared(c.x1, c.y1, c.z1, c.x2, c.y2, c.z2), c.expected, 1e-5) << c.what;
    }
    // The centre is global and would shift the projection in later tests. The checks in the loop
    // do not stop the test, so this line is reached even after a mismatch.
    view_centre_x = 0.0f;
}

TEST_F(InstancePoolsTest, NearestTargetPrefersEnemiesOnATie) {
    SpawnRecord g = record_for(tmpl, GROUND_TARGET_POOL, 0.0f, 3.5f, 0.5f);
    SceneObject* ground = spawn_instance(&g);
    EXPECT_EQ(find_nearest_target(0, 3.5f, 0), ground);
    // Both targets lie 0.5 from the origin, one along x and one along z, so their squared
    // distances tie at 0.25.
    SpawnRecord e = record_for(tmpl, ENEMY_POOL, 0.5f, 3.5f, 0.0f);
    SceneObject* enemy = spawn_instance(&e);
    EXPECT_EQ(find_nearest_target(0, 3.5f, 0), enemy);
    enemy->state = OBJECT_DYING;  // dying objects still count
    EXPECT_EQ(find_nearest_target(0, 3.5f, 0), enemy);
    enemy->transform.position[0] = 5.0f;  // off screen
    EXPECT_EQ(find_nearest_target(0, 3.5f, 0), ground);
    // The enemy now stands exactly at this point, yet nothing is found, because the point itself
    // is off screen.
    EXPECT_EQ(find_nearest_target(5.0f, 3.5f, 0), nullptr);
}

TEST_F(InstancePoolsTest, LevelClearRemovesEveryInstance) {
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) {
        SpawnRecord r = record_for(tmpl, pool);
        ASSERT_NE(spawn_instance(&r), nullptr);
    }
    recorded_events.clear();
    level.clear();
    // One event for each of the seven pools: a cleared level sends no kill and no part events,
    // unlike the shot destroyer.
    EXPECT_EQ(recorded_events, std::vector<int>(7, EVENT_REMOVED));
}

// The test plug-in's "renasce" spawns a copy of itself from its EVENT_REMOVED handler.
class RemovalSpawnTest : public LevelTest {
protected:
    // The order matters: the plug-in needs the host functions before its handler can spawn, and
    // the binding looks up both the template and the plug-in's functions by name.
    void SetUp() override {
        LevelTest::SetUp();
        load_plugins();
        link_host_functions(fc_module, geral_module);
        add_template("nave", 2);
        ASSERT_TRUE(try_bind_behaviour("nave", "renasce", &binding));
    }
    // The plug-in reads the pool for the copy from param 0 and the number of further generations
    // from param 1. A count of 3 leads to four removals in all, and -1 never runs out.
    SceneObject* spawn(u32 pool, u32 into, f32 generations) {
        const f32 params[4] = {static_cast<f32>(into), generations, 0.0f, 0.0f};
        return create_instance(&binding, pool, 0.0f, 0.0f, 0.0f, params);
    }
    // The counter lives in the plug-in and keeps rising from one case to the next, so a loop over
    // cases has to compare differences.
    static int removals() {
        return reinterpret_cast<int (*)()>(GetProcAddress(fc_module.module, "remocoes"))();
    }
    static u32 live_total() {
        u32 n = 0;
        for (u32 pool = 0; pool < POOL_COUNT; ++pool) n += live_count(pool);
        return n;
    }
    BehaviourBinding binding{};
};

TEST_F(RemovalSpawnTest, ASpawnFromTheRemovalGetsASlotOfItsOwn) {
    SceneObject* object = spawn(EFFECT_POOL, EFFECT_POOL, 1.0f);
    ASSERT_EQ(object, &effect_pool[0]);
    // The handler runs while slot 0 is still taken. Were the slot freed first, the copy would land
    // in it and the rest of the removal would wipe the copy.
    destroy_instance(object);
    EXPECT_EQ(removals(), 1);
    EXPECT_EQ(effect_pool[0].state, u32(OBJECT_FREE));
    EXPECT_EQ(effect_pool[0].parts, nullptr);
    // The copy took the next slot, and the removal that spawned it left it whole.
    EXPECT_EQ(effect_pool[1].state, u32(OBJECT_ACTIVE));
    EXPECT_EQ(effect_pool[1].part_count, 2u);
    ASSERT_NE(effect_pool[1].parts, nullptr);
    EXPECT_EQ(effect_pool[1].parts[0].owner, &effect_pool[1]);
}

TEST_F(RemovalSpawnTest, LevelClearRemovesWhatRemovalsSpawnWhereverItGoes) {
    struct Case {
        const char* what;
        u32 from, into;
    };
    // A single sweep in index order would miss a copy born in a pool it has already passed, so
    // both directions are tried as well as the same pool.
    const Case cases[] = {
        {"same pool", EFFECT_POOL, EFFECT_POOL},
        {"earlier pool", EFFECT_POOL, SCENERY_POOL},
        {"later pool", SCENERY_POOL, EFFECT_POOL},
    };
    for (const Case& c : cases) {
        const int before = removals();
        ASSERT_NE(spawn(c.from, c.into, 3.0f), nullptr) << c.what;
        level.clear();
        EXPECT_EQ(live_total(), 0u) << c.what;
        // Every generation got its own EVENT_REMOVED: none was wiped in the slot it was born in.
        EXPECT_EQ(removals() - before, 4) << c.what;
    }
}

TEST_F(RemovalSpawnTest, ClearEndsAPlugInThatRespawnsForEver) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVAN_TEST_OUTPUT) / "instance_pools_test" / "respawns_for_ever";
    std::filesystem::create_directories(folder);
    const std::filesystem::path start = std::filesystem::current_path();
    // The log is opened by a relative name, so the test works in a folder of its own; an old log
    // is removed first, or its text could satisfy the check below.
    std::filesystem::current_path(folder);
    std::filesystem::remove("teste.log");
    for (u32 into : {EFFECT_POOL, SCENERY_POOL}) {
        // With -1 generations each removal spawns another object, so the clear can end only by
        // giving up on the handler.
        ASSERT_NE(spawn(EFFECT_POOL, into, -1.0f), nullptr);
        level.clear();
        EXPECT_EQ(live_total(), 0u) << into;
        // Free slots are looked at too, since parts left behind in one would not show up in the
        // live count.
        for (u32 pool = 0; pool < POOL_COUNT; ++pool)
            for (u32 i = 0; i < instance_pools[pool].size; ++i)
                if (instance_pools[pool].slots[i].parts) ADD_FAILURE() << "parts left in pool " << pool;
    }
    std::ifstream log("teste.log");
    std::string line;
    std::getline(log, line);
    EXPECT_NE(line.find("recria objetos"), std::string::npos) << line;
    // Nothing refers to the plug-in any more: unloading it and running a frame is safe.
    fc_module.unload();
    // A live object still holding a step function from the unloaded plug-in would make these
    // passes call into unmapped code.
    run_air_pools(0.01f);
    run_ground_pools(0.01f);
    std::filesystem::current_path(start);
}

}  // namespace
