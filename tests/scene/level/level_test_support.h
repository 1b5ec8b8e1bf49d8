// What the level tests share: templates registered by name, the test plug-ins, and a clean
// program state between tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/stream.h"
#include "scene/instance_pools.h"
#include "scene/level.h"
#include "scene/play_state.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"

// A template without mesh, with `parts` plain parts, registered under name.
inline SceneObject* add_template(const char* name, u32 parts = 0) {
    auto* object = new SceneObject;
    object->name.set(name);
    if (parts) object->alloc_parts(parts);
    object_registry.records.append(object);
    return object;
}

// Host-side behaviour functions: the step counts, the handler records every code.
inline std::vector<int> recorded_events;
inline void counting_step(SceneObject* self, float) { self->behaviour_state[0].u += 1; }
inline void recording_handler(SceneObject*, int code) { recorded_events.push_back(code); }

inline SpawnRecord record_for(SceneObject* tmpl, u32 pool, f32 x = 0, f32 y = 0, f32 z = 0) {
    SpawnRecord r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.pool = pool;
    r.template_object = tmpl;
    r.execute = counting_step;
    r.evento = recording_handler;
    return r;
}

inline u32 live_count(u32 pool) {
    u32 n = 0;
    for (u32 i = 0; i < instance_pools[pool].size; ++i) n += instance_pools[pool].slots[i].state != OBJECT_FREE;
    return n;
}

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        level.clear();
        level.set_level_object(nullptr);
        level.set_main_ship(nullptr);
        level.set_copilot_ship(nullptr);
        level.set_hud_panel(nullptr);
        level.level_plugin = &fc_module;
        object_registry.clear();
        fc_module.unload();
        geral_module.unload();
        recorded_events.clear();
        view_centre_x = 0.0f;
    }
    static void load_plugins() {
        ASSERT_TRUE(fc_module.load(TEST_FC_PLUGIN));
        ASSERT_TRUE(geral_module.load(TEST_GERAL_PLUGIN));
    }
};

// Parses bytes as the level file; the stream refers to them.
inline bool parse_level(std::vector<u8> bytes) {
    MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    return level.parse(&stream, "fase");
}
