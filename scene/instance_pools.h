// The seven fixed-size pools that hold every live object of a level, the one way a spawn
// record becomes a live object, and the passes that run and draw the pools in fixed orders.
#pragma once

#include "platform/types.h"
#include "plugin_api/host_interface.h"
#include "plugin_api/scene_records.h"

// POOL_COUNT and EFFECT_POOL come with the plug-in interface.
inline constexpr u32 SCENERY_POOL = 0, GROUND_TARGET_POOL = 1, ENEMY_POOL = 2, EXTREME_SHOT_POOL = 3,
                     ENEMY_SHOT_POOL = 4, PLAYER_SHOT_POOL = 5;

// An instance waiting for its tick in the level's table, or a spawn asked for by a service.
struct SpawnRecord {
    u32 tick;  // 0 when built by create_instance
    f32 x, y, z;
    u32 pool;  // 0..6; any other value is refused
    SceneObject* template_object;
    BehaviourExecuteFn execute;
    BehaviourEventFn evento;
    u32 params[4];  // copied unchanged into the object's params
};

struct InstancePool {
    SceneObject* slots;
    u32 size;
};

extern SceneObject scenery_pool[50];
extern SceneObject ground_target_pool[100];
extern SceneObject enemy_pool[200];
extern SceneObject extreme_shot_pool[10];
extern SceneObject enemy_shot_pool[200];
extern SceneObject player_shot_pool[200];
extern SceneObject effect_pool[100];
// The pools by index.
extern const InstancePool instance_pools[POOL_COUNT];
// create_instance refuses a pool whose byte is 0; byte 7 is 0.
extern const u8 pool_enabled[8];

// The first free slot of the pool; null when it is full or the index is above 6. A slot whose
// removal is still running (its EVENT_REMOVED handler) is not free yet.
SceneObject* alloc_pool_slot(u32 pool);
// Whether SceneObject::remove of the object is between its state change and the freeing of its
// parts.
bool removal_running(const SceneObject* object);
// Whether the pointer is a slot of one of the seven pools (free or not).
bool is_pool_slot(const SceneObject* object);
// The live object, or null when the record lacks its template or functions, or its pool is full.
SceneObject* spawn_instance(const SpawnRecord* record);
// Removes every instance, repeating while EVENT_REMOVED handlers spawn new ones; a plug-in that
// keeps spawning has what is left freed without its handler, so no object outlives a clear.
void destroy_all_instances();
void pools_on_device_lost();
void pools_on_device_reset();
// Behaviour passes: each object's step, then its opaque parts unless it freed itself.
void run_air_pools(f32 dt);     // pools 6, 5, 4, 3, 2
void run_ground_pools(f32 dt);  // pools 1, 0
void draw_pools_opaque(f32 t);
void draw_pools_rest(f32 t);
void draw_ground_pools_rest(f32 t);
void draw_air_pools_rest(f32 t);
void draw_pool_shadows();
void destroy_player_shots();
void destroy_enemy_shots();
