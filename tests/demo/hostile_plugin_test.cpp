// A hostile level plug-in cannot crash the host. The demo data set, with its "fc.dll" replaced by
// the hostile plug-in and its level file by one that brings the plug-in's behaviour into six of
// the pools, is played for some seconds through the game's own frame. On every event and every
// step the plug-in calls every slot of the host table with hostile arguments (hostile_cases.h,
// one row per slot and kind of argument). The game keeps running; after every frame nothing
// outside the pools has been freed or moved, and the host's own state holds no NaN; no row's check
// ever failed. In the sanitizer build the run is also free of findings, stack use after return
// included (a host that kept a pointer to the plug-in's stack record would read a dead frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "content/level_file_writer.h"
#include "content/scene_writers.h"
#include "content/wav_writer.h"
#include "demo/demo_data.h"
#include "game/game_camera.h"
#include "game/game_screen.h"
#include "game/score_table.h"
#include "game/scene_hooks.h"
#include "game/screen_common.h"
#include "game/ship_control.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/overlays.h"
#include "scene/instance_pools.h"
#include "tests/game/game_test_objects.h"
#include "tests/demo/hostile_cases.h"
#include "tests/render/device_owners.h"
#include "tests/render/device_window.h"

#if defined(__SANITIZE_ADDRESS__)
// A host that keeps a pointer to a record on the plug-in's stack reads a dead frame later: with
// this the sanitizer reports it. The ASAN_OPTIONS of a run still take precedence.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

ScoreTable score_tables[2];

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

void write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The plug-in's level: its object (the parts of hostile_cases.h), a sound, the level file.
void write_hostile_level(const fs::path& level) {
    fs::copy_file(HOSTILE_PLUGIN, level / "fc.dll", fs::copy_options::overwrite_existing);
    const std::pair<const char*, u32> systems[] = {
        {"hostil_tiros", PARTICLE_SHOTS}, {"hostil_fumaca", PARTICLE_PUFFS},
        {"hostil_projeteis", PARTICLE_PROJECTILES}, {"hostil_fita", PARTICLE_RIBBON}};
    content::ObjectRecipe object;
    object.mesh_a = content::make_quad_mesh(0);
    for (u32 i = 0; i < hostile::TEMPLATE_PARTS; ++i) {
        content::PartRecipe part = content::whole_mesh_part("p" + std::to_string(i), object.mesh_a);
        part.collidable = 0;
        if (i < std::size(systems)) {
            part.particle_system = systems[i].first;
            content::ParticleRecipe recipe;
            recipe.second = content::minimal_particle_record(systems[i].second);
            const std::string file = std::string(systems[i].first) + ".QZP";
            write(level / "particulas" / file, content::write_particle_file(recipe));
        }
        object.parts.push_back(part);
    }
    write(level / "Objetos/hostil.QZO", content::write_object_file(object));
    write(level / "sons/hostil_som.wav", write_wav(WavFormat{}, std::vector<i16>(4410, 1000)));

    content::LevelFile file;
    file.markers = {{0, 1000}};
    file.object_names = {"hostil"};
    file.behaviour_names = {"hostil"};
    // One in every pool but the extreme shots' (the plug-in's removed objects go there), and more
    // enemy shots later: slot 21 destroys them.
    for (u32 pool : {0u, 1u, 2u, 4u, 5u, 6u}) file.instances.push_back({1, 0, 0, 0.1f * pool, 0.5f, pool, {}});
    for (i32 tick = 10; tick <= 60; tick += 10) file.instances.push_back({tick, 0, 0, 0.0f, 0.8f, 4, {}});
    write(level / "fase.qzf", content::write_level_file(file));
}

// A record outside the pools as it stood at the start.
struct Outside {
    const char* what;
    SceneObject* object;
    ObjectPart* parts;
    u32 part_count;
};

bool is_pool_slot_or_ship(const SceneObject* o) {
    return !o || is_pool_slot(o) || o == main_ship || o == copilot_ship;
}

bool finite(f32 v) { return std::isfinite(v); }

// The first thing wrong with the host after a frame, or empty.
std::string host_fault(const std::vector<Outside>& outside, u32 records) {
    for (const Outside& o : outside)
        if (o.object->parts != o.parts || o.object->part_count != o.part_count)
            return std::string(o.what) + " lost or changed its parts";
    if (object_registry.records.count != records) return "the registry changed";
    for (const DynamicLight& d : dynamic_lights)
        if (!is_pool_slot_or_ship(d.owner)) return "a light follows an object outside the pools";
    for (const BossEntry& e : boss_entries)
        if (e.object && !is_pool_slot(e.object)) return "the boss bar tracks an object outside the pools";
    if (!finite(camera_shake)) return "the camera shake is not finite";
    for (const TimedShake& s : timed_shakes)
        if (!finite(s.strength) || !finite(s.duration)) return "a timed shake is not finite";
    for (f32 s : constant_shakes)
        if (!finite(s)) return "a constant shake is not finite";
    if (!finite(slow_motion_strength) || !finite(slow_motion_duration)) return "the slow motion is not finite";
    if (flash_state.intensity > 0.0f && !finite(flash_state.duration)) return "a flash runs without end";
    for (const ControlDamping& c : control_damping)
        if (!finite(c.strength) || !finite(c.duration)) return "a control damping is not finite";
    if (!finite(game_clock) || !finite(game_time)) return "the game's clocks are not finite";
    for (f32 p : main_ship->transform.position)
        if (!finite(p)) return "the ship's position is not finite";
    for (const InstancePool& pool : instance_pools)
        for (u32 i = 0; i < pool.size; ++i) {
            const SceneObject& o = pool.slots[i];
            if (o.state != OBJECT_FREE && (o.parts != nullptr) != (o.part_count != 0)) return "a pooled object's parts";
        }
    return {};
}

class HostilePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        hand_game_hooks_to_scene();
        folder = fs::path(KORVAN_TEST_OUTPUT) / "hostile_plugin_test";
        fs::remove_all(folder);
        std::ostringstream out, errors;
        ASSERT_TRUE(demo::write_demo_data(folder.string(), out, errors)) << errors.str();
        write_hostile_level(folder / "fases/Fase1");
        fs::current_path(folder);
        main_window.hwnd = device_test_window()->hwnd;  // the input manager opens its devices on it
        own_overlay_quad();
        own_sea();
        ASSERT_TRUE(create_device(device_test_window(), 64, 64, true));
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
    }
    void TearDown() override {
        unload_game_screen();
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
        shutdown_device();
        own_no_device_resources();
        fs::current_path(KORVAN_TEST_OUTPUT);
    }
    fs::path folder;
};

TEST_F(HostilePlugin, TheLevelPlaysOnWhileEverySlotIsCalledWithHostileArguments) {
    ASSERT_TRUE(load_game_screen()) << screen_load_failure();
    auto report_of = reinterpret_cast<hostile::Report* (*)()>(GetProcAddress(fc_module.module, "hostil_relatorio"));
    ASSERT_NE(report_of, nullptr);
    hostile::Report* report = report_of();
    ASSERT_NE(main_ship, nullptr);

    std::vector<Outside> outside = {{"the main ship", main_ship, main_ship->parts, main_ship->part_count},
                                    {"the HUD panel", hud_panel, hud_panel->parts, hud_panel->part_count}};
    object_registry.records.rewind();
    while (auto* record = static_cast<SceneObject*>(object_registry.records.get_next()))
        outside.push_back({"a registry record", record, record->parts, record->part_count});
    const u32 records = object_registry.records.count;

    // Six seconds of the level's timeline; slots 20 and 21 join for the last two.
    constexpr int kFrames = 120;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kFrames * 2 / 3) report->allow_ending = 1;
        level.advance(0.05f);
        step_game_frame();
        const std::string fault = host_fault(outside, records);
        ASSERT_TRUE(fault.empty()) << "after frame " << frame << ": " << fault;
    }
    EXPECT_GE(report->frames, u32{kFrames});
    for (int i = 0; i < hostile::kRowCount; ++i) {
        const hostile::Row& row = hostile::kRows[i];
        EXPECT_GT(report->calls[i], 0u) << "slot " << row.slot << ", " << row.argument << ": never called";
        EXPECT_EQ(report->failures[i], 0u) << "slot " << row.slot << ", " << row.argument << ": not " << row.effect;
    }

    // The removals of the level's end run the rows too, and spawn again.
    unload_game_screen();
    for (const InstancePool& pool : instance_pools)
        for (u32 i = 0; i < pool.size; ++i) EXPECT_EQ(pool.slots[i].state, u32{OBJECT_FREE});
    EXPECT_EQ(object_registry.records.count, 0u);
}

}  // namespace
