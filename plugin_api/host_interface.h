// The boundary between Korvan and its behaviour plug-ins (Geral and a level's "fc.dll"): what a
// plug-in exports, the table of host services it is handed once per game, the per-frame
// information block, and the binding of a behaviour. Nothing else crosses the boundary; both
// sides are built from this header and scene_records.h. Every slot is fixed: a plug-in from
// elsewhere depends on the numbers.
//
// A plug-in tests every slot for null before calling it and skips the action when it is null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin_api/scene_records.h"

struct LightKey;

// The handle of one play of a sound; 0 means nothing is playing (refused or never started).
using SoundId = std::uint32_t;

// A template object and the two entry points of one behaviour, always from the same library.
// Passed by value and by pointer: the field order is part of the interface.
struct BehaviourBinding {
    SceneObject* template_object;  // from the object registry
    BehaviourEventFn evento;
    BehaviourExecuteFn execute;
};

// ---- plug-in exports (extern "C", looked up by name) --------------------------------------
// "defina_link_funcoes": once per game after both plug-ins are loaded; a null table means the
// plug-in forgets its copy. The table lives only during the call: copy what you need.
using DefinaLinkFuncoesFn = void (*)(void* const* table);
// "atualiza_informacoes": every game frame before the behaviours run; the block lives only
// during the call.
struct InfoBlock;
using AtualizaInformacoesFn = void (*)(const InfoBlock* info);
// "lista_comportamentos": never called by the game; names the plug-in's behaviours.
using ListaComportamentosFn = const char* (*)();
// "<behaviour>_execute" is a BehaviourExecuteFn, "<behaviour>_evento" a BehaviourEventFn.

inline constexpr std::uint32_t HOST_FUNCTION_COUNT = 39;  // slots 0..38 filled
inline constexpr std::uint32_t HOST_TABLE_SLOTS = 64;     // 39..63 always null

// Host services, one per slot in slot order. "pos" arguments point at three floats x, y, z.
// Pool indices: 0 scenery, 1 ground targets, 2 enemies, 3 extreme shots, 4 enemy shots,
// 5 player shots, 6 effects.
struct HostFunctionTable {
    // 0: binding by names, "fc.dll" first, then Geral. Fills *result and returns result. When no
    // binding is possible the result is all null (create_instance then returns null).
    BehaviourBinding* (*bind_behaviour)(BehaviourBinding* result, const char* object, const char* behaviour);
    // 1: spawns into a pool; params null gives four zero words; null when refused or full.
    SceneObject* (*create_instance)(const BehaviourBinding* binding, std::uint32_t pool, float x, float y, float z,
                                    const float* params);
    // 2: removes at once (EVENT_REMOVED); null and free objects are ignored; may be the caller.
    void (*destroy_instance)(SceneObject* object);
    // 3: one of three animated point lights follows owner; 30 keys a second; -1 loop ends mean
    // no loop; offset may be null. When the owner goes the light jumps to jump_frame.
    void (*add_dynamic_light)(SceneObject* owner, const LightKey* keys, const Vec3* offset, std::uint32_t key_count,
                              std::uint32_t jump_frame, std::uint32_t loop_start, std::uint32_t loop_end,
                              std::uint32_t reserved);
    // 4: nearest on-screen enemy or ground target (enemies win ties); null when none.
    SceneObject* (*find_nearest_target)(float x, float y, float z);
    // 5: a positional play (maximum distance 10 x min_distance); 0 when refused.
    SoundId (*play_sound_at)(const char* name, float x, float y, float z, float min_distance, int loop,
                             float priority);
    // 6: stops a current play; other ids are ignored.
    void (*stop_sound)(SoundId id);
    // 7: new position; velocity = (new - old position) x velocity_scale.
    void (*move_sound)(SoundId id, float x, float y, float z, float velocity_scale);
    // 8: timed shake when duration > 0, else a constant one; the slot, or -1 when all are taken.
    int (*add_camera_shake)(float strength, float duration);
    // 9: changes a constant shake; 0 ends it.
    void (*set_camera_shake)(int slot, float strength);
    // 10: null ignored; else the system's device buffers are made again (empty).
    void (*recreate_particle_buffers)(ParticleSystem* system);
    // 11: the game's allocator, so that memory can change hands; null when none is left.
    void* (*allocate_memory)(std::uint32_t size);
    // 12: null ignored; only memory from slot 11.
    void (*free_memory)(void* memory);
    // 13: shows the object's remaining hit points in the boss bar.
    void (*track_boss)(SceneObject* object);
    // 14: screen position of a point.
    void (*project_to_view)(const Vec3* position, float* out_x, float* out_y);
    // 15: active count := min(n, capacity); nothing when the part has no particle system.
    void (*set_part_particle_count)(ObjectPart* part, std::uint32_t n);
    // 16: moves the object to another pool (a new slot; the old one is freed with a new serial).
    // Nothing happens when the target pool is full.
    void (*move_instance_to_pool)(SceneObject* object, std::uint32_t pool);
    // 17: whether the point lies on screen within the margins.
    bool (*is_on_screen)(float x, float y, float z, float margin_x, float margin_z);
    // 18: the owner's lights behave as if the owner were gone.
    void (*detach_dynamic_lights)(SceneObject* owner);
    // 19: removes the object from the boss bar.
    void (*untrack_boss)(SceneObject* object);
    // 20: ships untouchable, then the closing sequence starts.
    void (*start_death_sequence)();
    // 21: no part of either player ship collides any more; every enemy shot is destroyed.
    void (*make_ships_untouchable)();
    // 22: which 0 the main ship, any other value the co-pilot ship; null when absent or free.
    SceneObject* (*get_player_ship)(int which);
    // 23: a ripple at a world point.
    void (*add_water_drop_at)(float x, float z, float radius, float strength);
    // 24: planar shadows drawn flat (non-zero) or not.
    void (*set_flat_shadows)(std::uint8_t on);
    // 25: a ripple over a quad of four (x, z) world corners; the caller's array is converted to
    // sea coordinates in place.
    void (*add_water_drop_quad_at)(float* corners, float strength);
    // 26: only when no slow motion runs.
    void (*start_slow_motion)(float strength, float duration);
    // 27: the emitter vector of the part's particle system; nothing without one.
    void (*set_part_emitter_vector)(ObjectPart* part, float x, float y, float z);
    // 28: moves the emitter of the part's particle system; trail kinds add a segment.
    void (*move_part_emitter)(ObjectPart* part, const Vec3* from, const Vec3* to);
    // 29: one element of a kind-1003 system; nothing for another kind or without a system.
    void (*emit_kind1003_element)(ObjectPart* part, const Vec3* position, float angle);
    // 30: one element of a kind-1001 system; likewise.
    void (*emit_kind1001_element)(ObjectPart* part, const Vec3* position, float angle);
    // 31: capacity of the part's particle system; 0 without one.
    std::uint32_t (*get_part_particle_capacity)(ObjectPart* part);
    // 32: full-screen flash unless one runs; colour 0x00RRGGBB.
    void (*start_flash)(float intensity, float duration, std::uint32_t colour);
    // 33: one particle of a kind-1004 system below its capacity; colours (two words) may be null.
    void (*emit_kind1004_particle)(ObjectPart* part, const Vec3* position, const Vec3* direction, const float* size,
                                   float angle, float lifetime, const std::uint32_t* colours, std::uint32_t extra);
    // 34: damps the player's controls for a while.
    void (*add_control_damping)(float duration, float strength);
    // 35: a ripple over a rectangle turned by angle (radians) about its centre.
    void (*add_water_drop_rect)(float x, float z, float half_width, float half_length, float angle, float strength);
    // 36: a play without position; 0 when refused.
    SoundId (*play_sound)(const char* name, int loop);
    // 37: moves the owner's lights relative to it.
    void (*set_dynamic_light_offset)(SceneObject* owner, const Vec3* offset);
    // 38: the volume of a current play, 0..1 of the effects volume.
    void (*set_sound_volume)(SoundId id, float volume);

    void* unused[HOST_TABLE_SLOTS - HOST_FUNCTION_COUNT];  // null
};

// Filled by the game frame before each "atualiza_informacoes" call.
struct InfoBlock {
    float main_ship[3];     // a z above 1.15 is reported as 3.0
    float copilot_ship[3];  // the main ship's when there is no co-pilot; same rule for z
    float view_centre_x;    // the x about which screen projections scale
    float camera_height;    // 6.0
    float zero;             // 0.0
    float eye_direction[3];  // unit vector of the camera, y negative
    float scroll_step;       // how far the ground scrolled this frame
    std::uint32_t window;    // id of the main window (plug-ins do not read it)
    std::uint8_t unused[8];  // zero
};

static_assert(sizeof(BehaviourBinding) == 24);
static_assert(offsetof(BehaviourBinding, template_object) == 0);
static_assert(offsetof(BehaviourBinding, evento) == 8);
static_assert(offsetof(BehaviourBinding, execute) == 16);

static_assert(sizeof(HostFunctionTable) == HOST_TABLE_SLOTS * sizeof(void*));
static_assert(offsetof(HostFunctionTable, bind_behaviour) == 0 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, add_dynamic_light) == 3 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, play_sound_at) == 5 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, recreate_particle_buffers) == 10 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, set_part_particle_count) == 15 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, start_death_sequence) == 20 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, add_water_drop_quad_at) == 25 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, emit_kind1003_element) == 29 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, emit_kind1004_particle) == 33 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, set_sound_volume) == 38 * sizeof(void*));
static_assert(offsetof(HostFunctionTable, unused) == HOST_FUNCTION_COUNT * sizeof(void*));

static_assert(sizeof(InfoBlock) == 64);
static_assert(offsetof(InfoBlock, copilot_ship) == 12);
static_assert(offsetof(InfoBlock, view_centre_x) == 24);
static_assert(offsetof(InfoBlock, camera_height) == 28);
static_assert(offsetof(InfoBlock, zero) == 32);
static_assert(offsetof(InfoBlock, eye_direction) == 36);
static_assert(offsetof(InfoBlock, scroll_step) == 48);
static_assert(offsetof(InfoBlock, window) == 52);
static_assert(offsetof(InfoBlock, unused) == 56);
