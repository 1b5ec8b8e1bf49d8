// Geral against the real host: the built geral.dll loaded by the game's plug-in module and linked
// to the game's own host table, its behaviours spawned into the real pools through that table and
// stepped as the game frame steps them (the level's pools, the dynamic lights, the collisions) on
// a real device. After each step the pools, the lights and the particle systems are looked at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "content/scene_writers.h"
#include "game/collisions.h"
#include "game/game_camera.h"
#include "game/game_state.h"
#include "game/scene_hooks.h"
#include "platform/stream.h"
#include "render/device.h"
#include "render/lights.h"
#include "scene/host_services.h"
#include "scene/instance_pools.h"
#include "tests/game/game_test_objects.h"
#include "tests/render/device_window.h"

namespace {

// ---- the shared level's pieces, made in code and read by the game's own readers ----

void add_particle_system(const char* name, u32 kind) {
    content::ParticleRecipe recipe;
    recipe.second = content::minimal_particle_record(kind);
    std::vector<u8> bytes = content::write_particle_file(recipe);
    MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    ASSERT_NE(particle_registry.parse(stream, name), nullptr) << name;
}

struct PartShape {
    const char* particle_system = "";
    u8 collidable = 0;
    f32 hit_points = 100.0f;
    f32 half_size = 0.05f;
};

void add_object(const char* name, const std::vector<PartShape>& shapes) {
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_quad_mesh(0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        content::PartRecipe part = content::whole_mesh_part("p" + std::to_string(i), recipe.mesh_a);
        part.particle_system = shapes[i].particle_system;
        part.collidable = shapes[i].collidable;
        part.hit_points = shapes[i].hit_points;
        part.half_size_x = part.half_size_z = shapes[i].half_size;
        recipe.parts.push_back(part);
    }
    std::vector<u8> bytes = content::write_object_file(recipe);
    MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    ASSERT_NE(object_registry.parse_object(stream, name), nullptr) << name;
}

void add_shared_level() {
    add_particle_system("rastro_missil", PARTICLE_SPRITES);
    add_particle_system("rastro_drone", PARTICLE_RIBBON);
    add_particle_system("raio", PARTICLE_BEAM);
    add_object("geral_tiro1", {{"", 1}});
    add_object("geral_tiro1_explod", {{}});
    // The missile's trail, head and flare; the drone's body and trail; the beam, its glow and its
    // hit area.
    add_object("geral_tiro3", {{"rastro_missil"}, {"", 1}, {}});
    add_object("explosao_fogo01_pqna", {{}});
    add_object("geral_tiro11", {{"", 1}, {"rastro_drone"}});
    add_object("geral_tiro11_luz", {{}});
    add_object("geral_tiro11_explod", {{}});
    add_object("geral_tiro4", {{"raio"}, {}, {"", 0, 100.0f, 0.2f}});
    // A target that one hit destroys.
    add_object("alvo", {{"", 1, 1.0f, 0.1f}});
}

// ---- looking at the pools and the lights ----

u32 live_count(u32 pool, const char* name = nullptr) {
    u32 n = 0;
    const InstancePool& p = instance_pools[pool];
    for (u32 i = 0; i < p.size; ++i)
        if (p.slots[i].state != OBJECT_FREE && (!name || p.slots[i].name.equals(name))) ++n;
    return n;
}

SceneObject* live_object(u32 pool, const char* name) {
    const InstancePool& p = instance_pools[pool];
    for (u32 i = 0; i < p.size; ++i)
        if (p.slots[i].state != OBJECT_FREE && p.slots[i].name.equals(name)) return &p.slots[i];
    return nullptr;
}

u32 pools_in_use() {
    u32 n = 0;
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) n += live_count(pool);
    return n;
}

// The dynamic light that follows the object as it is now, or null.
const DynamicLight* light_of(const SceneObject* owner) {
    for (const DynamicLight& d : dynamic_lights)
        if (d.owner == owner && d.owner_serial == owner->serial) return &d;
    return nullptr;
}

int lights_in_use() {
    int n = 0;
    for (const DynamicLight& d : dynamic_lights) n += d.owner != nullptr;
    return n;
}

f32 beam_word(const ParticleSystem* beam, size_t offset) {
    f32 v;
    std::memcpy(&v, beam->params + offset, sizeof v);
    return v;
}

class GeralRealHost : public ::testing::Test {
protected:
    void SetUp() override {
        hand_game_hooks_to_scene();
        ASSERT_NE(device_test_window()->hwnd, nullptr);
        ASSERT_TRUE(create_device(device_test_window(), 64, 64, true));
        enable_dynamic_lights(true);
        clear_dynamic_lights();
        main_ship = copilot_ship = nullptr;  // the collisions leave the player ships out
        camera_tilt = 0.0f, camera_x = view_centre_x = 0.0f, camera_sway = camera_sway_target = 0.0f;
        view_z = 1.7f;
        update_game_camera(0.0f);

        add_shared_level();
        // The game's own load and link: the export filter, then the table of slots 0..38.
        ASSERT_TRUE(geral_module.load(GERAL_LIBRARY));
        link_host_functions(fc_module, geral_module);
        fill_host_function_table(host);

        ASSERT_TRUE(ship.alloc_parts(1));
        ship.state = OBJECT_ACTIVE;
        ship.transform.position[0] = 0.0f, ship.transform.position[1] = 3.5f, ship.transform.position[2] = -0.5f;
        level.set_main_ship(&ship);
    }
    void TearDown() override {
        destroy_all_instances();
        EXPECT_EQ(pools_in_use(), 0u);
        level.set_main_ship(nullptr);
        clear_dynamic_lights();
        geral_module.unload();
        object_registry.clear();
        particle_registry.clear();
        shutdown_device();
    }

    SceneObject* spawn(const char* object, const char* behaviour, u32 pool, Vec3 at, std::array<f32, 4> params = {}) {
        BehaviourBinding binding;
        host.bind_behaviour(&binding, object, behaviour);
        EXPECT_NE(binding.execute, nullptr) << behaviour;
        return host.create_instance(&binding, pool, at.x, at.y, at.z, params.data());
    }

    // One game frame's steps in the game's order, with a fixed time step.
    void frame(f32 dt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            InfoBlock info = {};
            for (int k = 0; k < 3; ++k)
                info.player1_position[k] = info.player2_position[k] = ship.transform.position[k];
            info.view_centre_x = view_centre_x;
            info.camera_height = 6.0f;
            geral_module.call_update_info(&info);
            begin_frame(false);
            level.update_and_draw(dt);
            update_dynamic_lights(dt);
            collide_game_objects(dt);
            end_frame();
        }
    }

    HostFunctionTable host;
    SceneObject ship;
};

TEST_F(GeralRealHost, DroneIsSpawnedLitKilledAndRemoved) {
    SceneObject* drone = spawn("geral_tiro11", "geral_tiro11", PLAYER_SHOT_POOL, {0.0f, 3.5f, -0.5f}, {0.0f});
    ASSERT_NE(drone, nullptr);
    EXPECT_FLOAT_EQ(drone->transform.scale[0], 0.075f);
    // Its shared light object and the launch flash are effects of their own.
    SceneObject* light_object = live_object(EFFECT_POOL, "geral_tiro11_luz");
    ASSERT_NE(light_object, nullptr);
    EXPECT_EQ(live_count(EFFECT_POOL, "geral_tiro11_explod"), 1u);
    const DynamicLight* light = light_of(light_object);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->key_count, 26u);
    EXPECT_EQ(lights_in_use(), 1);
    ParticleSystem* trail = drone->parts[1].particle_system;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->kind, u32{PARTICLE_RIBBON});
    EXPECT_NE(trail->vertex_buffer, nullptr);

    frame(0.02f, 10);
    const Vec3 start = {0.0f, 3.5f, -0.5f};
    EXPECT_GT(std::hypot(drone->transform.position[0] - start.x, drone->transform.position[2] - start.z), 0.01f);
    EXPECT_EQ(trail->path_started, 1u);
    // The light stands on the light object, which stands on its one drone (a frame behind: the
    // effects run before the player's shots).
    EXPECT_FLOAT_EQ(light->position[0], light_object->transform.position[0]);
    EXPECT_LT(std::hypot(light_object->transform.position[0] - drone->transform.position[0],
                         light_object->transform.position[2] - drone->transform.position[2]),
              0.1f);
    EXPECT_GT(light->frame, 0.0f);

    drone->kill();  // as a hit kills it
    EXPECT_EQ(drone->state, u32{OBJECT_ACTIVE});  // it lives on as its own explosion
    EXPECT_EQ(drone->parts[0].visible, 0u);
    // The last drone took its light object; the explosion's flash may take over its slot.
    EXPECT_EQ(live_count(EFFECT_POOL, "geral_tiro11_luz"), 0u);
    EXPECT_EQ(live_count(EFFECT_POOL, "geral_tiro11_explod"), 2u);
    EXPECT_EQ(lights_in_use(), 1);  // the light plays out its last keys
    EXPECT_EQ(light_of(light_object), nullptr);

    frame(0.02f, 35);  // 0.7 s: the explosion is over
    EXPECT_EQ(live_count(PLAYER_SHOT_POOL), 0u);
    EXPECT_EQ(drone->parts, nullptr);
    EXPECT_EQ(drone->part_count, 0u);
    EXPECT_EQ(lights_in_use(), 0);
    frame(0.02f, 20);  // the flashes last a second
    EXPECT_EQ(pools_in_use(), 0u);
}

TEST_F(GeralRealHost, FrontalShotHitsATargetAndLeavesItsExplosion) {
    SceneObject* target = spawn("alvo", "parado", ENEMY_POOL, {0.0f, 3.5f, 0.4f});
    ASSERT_NE(target, nullptr);
    SceneObject* shot = spawn("geral_tiro1", "geral_tiro1", PLAYER_SHOT_POOL, {0.0f, 3.5f, 0.0f});
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->parts[0].damage_mode, 2u);

    f32 shot_z = 0.0f;
    for (int i = 0; i < 20 && shot->state == OBJECT_ACTIVE; ++i) {
        shot_z = shot->transform.position[2];
        frame(0.02f);
    }
    EXPECT_EQ(shot->state, u32{OBJECT_FREE});
    EXPECT_EQ(target->state, u32{OBJECT_FREE});
    EXPECT_EQ(live_count(ENEMY_POOL) + live_count(PLAYER_SHOT_POOL), 0u);
    // The explosion stands where the shot was in the frame before the hit, below the target.
    SceneObject* explosion = live_object(EFFECT_POOL, "geral_tiro1_explod");
    ASSERT_NE(explosion, nullptr);
    EXPECT_FLOAT_EQ(explosion->transform.position[2], shot_z);
    EXPECT_LT(shot_z, 0.4f);
    EXPECT_FLOAT_EQ(explosion->transform.scale[0], 0.3f);

    frame(0.02f, 16);
    EXPECT_EQ(pools_in_use(), 0u);
}

TEST_F(GeralRealHost, MissileLaysItsTrailAndHomesOnATarget) {
    SceneObject* target = spawn("alvo", "parado", ENEMY_POOL, {0.5f, 3.5f, 0.4f});
    SceneObject* missile = spawn("geral_tiro3", "geral_tiro3", PLAYER_SHOT_POOL, {0.0f, 3.5f, -0.5f}, {0.0f});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(missile, nullptr);
    ParticleSystem* trail = missile->parts[0].particle_system;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->kind, u32{PARTICLE_SPRITES});
    EXPECT_NE(trail->vertex_buffer, nullptr);
    // The trail's buffers are remade after EVENT_SPAWNED, so its part hides it until the launch.
    EXPECT_EQ(missile->parts[0].visible, 0u);

    frame(0.02f, 19);  // the launch: 0.15 straight ahead, easing to a stop
    EXPECT_NEAR(missile->transform.position[2], -0.35f, 0.005f);
    EXPECT_EQ(missile->parts[0].visible, 0u);

    frame(0.02f, 5);
    EXPECT_EQ(missile->parts[0].visible, 1u);
    EXPECT_GT(trail->active_count, 0u);
    EXPECT_LE(trail->active_count, trail->capacity);
    // The trail's path ends at the missile, which turns towards the target on its right.
    EXPECT_NEAR(trail->path_next.x, missile->transform.position[0], 1e-5f);
    EXPECT_NEAR(trail->path_next.z, missile->transform.position[2], 1e-5f);
    EXPECT_GT(missile->transform.rotation[1], 0.0f);

    for (int i = 0; i < 100 && missile->state == OBJECT_ACTIVE; ++i) frame(0.02f);
    EXPECT_EQ(missile->state, u32{OBJECT_FREE});
    EXPECT_EQ(target->state, u32{OBJECT_FREE});
    EXPECT_EQ(missile->parts, nullptr);  // the trail went with its part
    EXPECT_EQ(live_count(EFFECT_POOL, "explosao_fogo01_pqna"), 1u);
    frame(0.02f, 55);
    EXPECT_EQ(pools_in_use(), 0u);
}

TEST_F(GeralRealHost, ExtremeBeamIsHeldAndReleased) {
    SceneObject* beam = spawn("geral_tiro4", "geral_tiro4", EXTREME_SHOT_POOL, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f});
    ASSERT_NE(beam, nullptr);
    ParticleSystem* system = beam->parts[0].particle_system;
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->kind, u32{PARTICLE_BEAM});
    // The straight strand up the screen: z(t) = 2.3 t.
    EXPECT_FLOAT_EQ(beam_word(system, BEAM_STRAND_PATHS + 16 + 8), 2.3f);
    EXPECT_EQ(beam->parts[0].visible, 0u);
    EXPECT_EQ(beam->parts[0].collidable, 0u);
    const DynamicLight* light = light_of(beam);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->key_count, 53u);

    ship.transform.position[0] = 0.3f;
    frame(0.02f, 25);  // held half a second: it follows the ship and does not hurt yet
    EXPECT_FLOAT_EQ(beam->transform.position[0], 0.3f);
    EXPECT_FLOAT_EQ(beam->transform.position[2], -0.44f);
    EXPECT_EQ(beam->parts[0].visible, 0u);
    EXPECT_EQ(beam->parts[2].collidable, 0u);
    const f32 intensity = beam_word(system, BEAM_INTENSITY_WORD);
    EXPECT_GE(intensity, 0.6f - 1e-5f);
    EXPECT_LE(intensity, 1.0f + 1e-5f);

    frame(0.02f, 40);  // 1.3 s: it hurts, and its light holds in its loop
    EXPECT_EQ(beam->parts[0].visible, 1u);
    EXPECT_EQ(beam->parts[2].collidable, 1u);
    ASSERT_EQ(light_of(beam), light);
    EXPECT_GE(light->frame, 7.0f);
    EXPECT_LE(light->frame, 32.0f);

    beam->params[0].f = 0.0f;  // released
    frame(0.02f);
    EXPECT_EQ(beam->state, u32{OBJECT_FREE});
    EXPECT_EQ(beam->parts, nullptr);
    EXPECT_EQ(live_count(EXTREME_SHOT_POOL), 0u);
    EXPECT_EQ(lights_in_use(), 1);  // its light fades out from key 32 on
    frame(0.02f, 40);
    EXPECT_EQ(lights_in_use(), 0);
    EXPECT_EQ(pools_in_use(), 0u);
}

}  // namespace
