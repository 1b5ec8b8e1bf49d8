// The instance services that the host hands to the plug-ins and uses itself: binding by names,
// spawning a bound behaviour, removal, the nearest target and the move between pools.
#include <cstring>
#include <initializer_list>

#include "platform/id_object.h"
#include "scene/instance_pools.h"
#include "scene/level_services.h"
#include "scene/play_state.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"

BehaviourBinding bind_behaviour(const char* object_name, const char* behaviour_name) {
    SceneObject* tmpl = object_name ? object_registry.find(object_name) : nullptr;
    if (!tmpl) throw BINDING_FAILED;
    for (PluginModule* module : {&fc_module, &geral_module}) {
        BehaviourExecuteFn execute = module->find_execute(behaviour_name);
        BehaviourEventFn evento = module->find_event(behaviour_name);
        if (execute && evento) return {tmpl, evento, execute};
    }
    throw BINDING_FAILED;
}

SceneObject* create_instance(const BehaviourBinding* binding, u32 pool, f32 x, f32 y, f32 z, const f32 params[4]) {
    if (!binding || !binding->template_object || !binding->evento || !binding->execute) return nullptr;
    if (pool >= 7 || !pool_enabled[pool]) return nullptr;
    SpawnRecord record{};
    record.tick = 0;
    record.x = x;
    record.y = y;
    record.z = z;
    record.pool = pool;
    record.template_object = binding->template_object;
    record.execute = binding->execute;
    record.evento = binding->evento;
    if (params) std::memcpy(record.params, params, sizeof record.params);
    return spawn_instance(&record);
}

// Plug-ins hand these two any pointer, the player ships of get_player_ship included: only a live
// pool slot is removed or moved, so nothing that the game itself holds loses its parts.
void destroy_instance(SceneObject* object) {
    if (!is_pool_slot(object) || object->state == OBJECT_FREE) return;
    object->remove();
}

namespace {

constexpr f32 OFF_SCREEN = 9999999.0f;

// The point as the camera sees it at the height 3.5; false when it falls outside the view.
bool project_to_shot_height(f32& x, f32 y, f32& z) {
    if (y != 3.5f) {
        const f32 f = 2.5f / (6.0f - y);
        x = (x - view_centre_x) * f + view_centre_x;
        z = z * f;
    }
    // Written so that a non-finite projection (y at the eye's height) counts as off screen.
    return x >= -1.1f && x <= 1.1f && z >= -0.9f && z <= 0.9f;
}

}  // namespace

f32 screen_distance_squared(f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2) {
    if (!project_to_shot_height(x1, y1, z1) || !project_to_shot_height(x2, y2, z2)) return OFF_SCREEN;
    return (x1 - x2) * (x1 - x2) + (z1 - z2) * (z1 - z2);
}

SceneObject* find_nearest_target(f32 x, f32 y, f32 z) {
    f32 best = OFF_SCREEN;
    SceneObject* result = nullptr;
    for (u32 pool : {ENEMY_POOL, GROUND_TARGET_POOL}) {
        const InstancePool& p = instance_pools[pool];
        for (u32 i = 0; i < p.size; ++i) {
            SceneObject& object = p.slots[i];
            if (object.state == OBJECT_FREE) continue;
            const f32* at = object.transform.position;
            const f32 d = screen_distance_squared(x, y, z, at[0], at[1], at[2]);
            if (d < best) {
                best = d;
                result = &object;
            }
        }
    }
    return result;
}

void move_instance_to_pool(SceneObject* object, u32 pool) {
    if (!is_pool_slot(object) || object->state == OBJECT_FREE) return;
    SceneObject* slot = alloc_pool_slot(pool);
    // No free slot: the object stays where it is.
    if (!slot || slot == object) return;
    // A free slot holds no parts and empty meshes, so the record can be taken over bit for bit;
    // the old record is left zeroed, owning nothing.
    std::memcpy(static_cast<void*>(slot), object, sizeof(SceneObject));
    std::memset(static_cast<void*>(object), 0, sizeof(SceneObject));
    object->serial = generate_object_id();
    for (u32 i = 0; i < slot->part_count; ++i) slot->parts[i].owner = slot;
    // The parts' particle systems keep pointing at their parts, which did not move.
}
