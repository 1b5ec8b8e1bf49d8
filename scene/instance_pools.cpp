#include "scene/instance_pools.h"

#include <cstdint>
#include <initializer_list>

#include "platform/log.h"
#include "scene/level_services.h"

// Static arrays as the pools are: every slot exists for the whole run. Their states start as 0
// before any constructor runs, so a pass that reaches them early finds them all free.
SceneObject scenery_pool[50];
SceneObject ground_target_pool[100];
SceneObject enemy_pool[200];
SceneObject extreme_shot_pool[10];
SceneObject enemy_shot_pool[200];
SceneObject player_shot_pool[200];
SceneObject effect_pool[100];

const InstancePool instance_pools[POOL_COUNT] = {
    {scenery_pool, 50},     {ground_target_pool, 100}, {enemy_pool, 200},  {extreme_shot_pool, 10},
    {enemy_shot_pool, 200}, {player_shot_pool, 200},   {effect_pool, 100},
};

const u8 pool_enabled[8] = {1, 1, 1, 1, 1, 1, 1, 0};

namespace {

template <typename Fn>
void for_live_objects(u32 pool, Fn fn) {
    const InstancePool& p = instance_pools[pool];
    for (u32 i = 0; i < p.size; ++i)
        if (p.slots[i].state != OBJECT_FREE) fn(p.slots[i]);
}

void run_pool(u32 pool, f32 dt) {
    for_live_objects(pool, [dt](SceneObject& object) {
        // Every spawn sets the step, but plug-ins write `state` directly: a slot they revive by
        // hand has none, and is skipped rather than called.
        if (!object.execute) return;
        object.execute(&object, dt);
        if (object.state != OBJECT_FREE) draw_object_opaque_parts(&object, dt);
    });
}

void draw_blended(u32 pool, f32 t) {
    for_live_objects(pool, [t](SceneObject& object) { draw_object_blended_parts(&object, t); });
}

void destroy_shots(u32 pool) {
    for_live_objects(pool, [](SceneObject& object) {
        // part_count is read each time: a handler may free the parts.
        for (u32 i = 0; i < object.part_count; ++i) {
            object.send_event(EVENT_PART_HIT_BASE + static_cast<int>(i));
            object.send_event(EVENT_PART_DESTROYED_BASE + static_cast<int>(i));
        }
        if (object.state != OBJECT_FREE) object.kill();
    });
}

}  // namespace

SceneObject* alloc_pool_slot(u32 pool) {
    if (pool >= POOL_COUNT) return nullptr;
    const InstancePool& p = instance_pools[pool];
    for (u32 i = 0; i < p.size; ++i)
        if (p.slots[i].state == OBJECT_FREE && !removal_running(&p.slots[i])) return &p.slots[i];
    return nullptr;
}

bool is_pool_slot(const SceneObject* object) {
    // Compared as addresses: the pointer may come from a plug-in and lie anywhere.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(object);
    for (const InstancePool& p : instance_pools) {
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p.slots);
        if (at >= first && at - first < u64(p.size) * sizeof(SceneObject) && (at - first) % sizeof(SceneObject) == 0)
            return true;
    }
    return false;
}

SceneObject* spawn_instance(const SpawnRecord* record) {
    if (!record || !record->template_object || !record->execute || !record->evento) return nullptr;
    SceneObject* object = alloc_pool_slot(record->pool);
    if (!object) return nullptr;
    if (!object->copy_from_template(*record->template_object)) {
        object->free_parts();  // the slot stays free
        return nullptr;
    }
    object->execute = record->execute;
    object->evento = record->evento;
    for (f32& s : object->transform.scale) s = 0.01f;
    object->state = OBJECT_ACTIVE;
    object->transform.position[0] = record->x;
    object->transform.position[1] = record->y;
    object->transform.position[2] = record->z;
    for (int i = 0; i < 4; ++i) object->params[i].u = record->params[i];
    object->send_event(EVENT_SPAWNED);
    // The handler may have removed the object again: its parts are then gone.
    for (u32 i = 0; i < object->part_count; ++i)
        if (object->parts[i].particle_system) object->parts[i].particle_system->recreate_buffers();
    object->player_owned = 0;
    return object;
}

void destroy_all_instances() {
    // An EVENT_REMOVED handler may spawn again, also into a pool already walked: the walk
    // repeats until it finds the pools empty. Effects spawned by removals settle in a pass or two.
    constexpr u32 passes = 16;
    for (u32 pass = 0; pass < passes; ++pass) {
        bool removed = false;
        for (u32 pool = 0; pool < POOL_COUNT; ++pool) {
            const InstancePool& p = instance_pools[pool];
            for (u32 i = 0; i < p.size; ++i) {
                if (p.slots[i].state == OBJECT_FREE) continue;
                removed = true;
                p.slots[i].remove();
            }
        }
        if (!removed) return;
    }
    // Still respawning: what is left goes without its handler, which could only spawn again. The
    // plug-ins are unloaded after a clear, so no slot may keep their functions.
    bool forced = false;
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) {
        const InstancePool& p = instance_pools[pool];
        for (u32 i = 0; i < p.size; ++i) {
            SceneObject& object = p.slots[i];
            if (object.state == OBJECT_FREE) continue;
            forced = true;
            object.evento = nullptr;
            object.execute = nullptr;
            object.remove();
        }
    }
    if (forced) append_log_line("Objetos removidos sem evento: um comportamento recria objetos a cada remocao.");
}

void pools_on_device_lost() {
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) for_live_objects(pool, [](SceneObject& o) { o.on_device_lost(); });
}

void pools_on_device_reset() {
    for (u32 pool = 0; pool < POOL_COUNT; ++pool) for_live_objects(pool, [](SceneObject& o) { o.on_device_reset(); });
}

void run_air_pools(f32 dt) {
    for (u32 pool : {6u, 5u, 4u, 3u, 2u}) run_pool(pool, dt);
}

void run_ground_pools(f32 dt) {
    for (u32 pool : {1u, 0u}) run_pool(pool, dt);
}

void draw_pools_opaque(f32 t) {
    for (u32 pool = 0; pool < POOL_COUNT; ++pool)
        for_live_objects(pool, [t](SceneObject& object) { draw_object_opaque_parts(&object, t); });
}

void draw_pools_rest(f32 t) {
    for (u32 pool : {6u, 5u, 4u, 3u, 2u, 1u, 0u}) draw_blended(pool, t);
}

void draw_ground_pools_rest(f32 t) {
    for (u32 pool : {0u, 1u}) draw_blended(pool, t);
}

void draw_air_pools_rest(f32 t) {
    for (u32 pool : {2u, 3u, 4u, 5u, 6u}) draw_blended(pool, t);
}

void draw_pool_shadows() {
    for (u32 pool : {2u, 1u, 0u}) for_live_objects(pool, [](SceneObject& object) { draw_object_shadows(&object); });
}

void destroy_player_shots() { destroy_shots(PLAYER_SHOT_POOL); }
void destroy_enemy_shots() { destroy_shots(ENEMY_SHOT_POOL); }
