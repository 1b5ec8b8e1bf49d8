// The boundary between Korvan and its behaviour plug-ins ("geral.dll", a level's "fc.dll").
//
// Nothing else crosses it: a plug-in exports the entry points named below, the game hands it
// one table of host functions per game and one information block per frame, and behaviours
// read and write the pooled scene records of plugin_api/scene_records.h in place. A plug-in
// may come from elsewhere, so every slot number, signature, size and offset here is fixed and
// pinned by static_assert (64-bit, natural layout).
//
// Calling rules for plug-ins:
//   - Every slot may be null (a table handed over as null, or a host that lacks the service):
//     test the slot before each call and skip the action when it is null; a missing result
//     counts as null or 0.
//   - "pos" arguments are pointers to three f32 (x, y, z), given here as const Vec3*.
//   - Nothing a plug-in passes in is kept by the host beyond the call unless the slot says so.
//   - Slot 0 reports an impossible binding by throwing the integer 1; the host's own table
//     catches it at the slot and returns a zeroed binding instead, but a plug-in must still
//     leave its state consistent should the exception pass through its frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "plugin_api/scene_records.h"

// The plug-in side's export attribute: plug-ins are built with hidden visibility, so only the
// names marked with it are visible to the host's export lookup.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// ---- plug-in exports ----------------------------------------------------------------------

// void defina_link_funcoes(void* const* table): once per game, after both plug-ins are loaded.
// The table is valid during the call only: copy what is needed. Null: forget the copy.
inline constexpr const char EXPORT_LINK_FUNCTIONS[] = "defina_link_funcoes";
// void atualiza_informacoes(const InfoBlock* info): every game frame, before the behaviours
// run. The block is valid during the call only. Null: ignore.
inline constexpr const char EXPORT_UPDATE_INFO[] = "atualiza_informacoes";
// const char* lista_comportamentos(): the next behaviour name, or null after the last one (the
// following call starts over). The game never calls it; tools do.
inline constexpr const char EXPORT_LIST_BEHAVIOURS[] = "lista_comportamentos";
// "<behaviour>" + suffix: a behaviour's BehaviourExecuteFn and BehaviourEventFn. A behaviour
// binds only when its library exports both.
inline constexpr const char EXPORT_EXECUTE_SUFFIX[] = "_execute";
inline constexpr const char EXPORT_EVENT_SUFFIX[] = "_evento";

struct InfoBlock;
using LinkFunctionsFn = void (*)(void* const* table);
using UpdateInfoFn = void (*)(const InfoBlock* info);
using ListBehavioursFn = const char* (*)();

// BehaviourExecuteFn: void(SceneObject* self, float dt), the per-frame step (dt in seconds).
// BehaviourEventFn: void(SceneObject* self, int code), one of the BehaviourEvent codes:
//   EVENT_SPAWNED   once, when the object is complete (position, scale 0.01, params set).
//   EVENT_KILLED    state is OBJECT_DYING; setting it back to OBJECT_ACTIVE keeps the object.
//   EVENT_REMOVED   the slot is being freed (state already OBJECT_FREE); the parts are freed
//                   right after the handler returns, and the slot is not handed out before.
//                   Every instance gets it before unload, unless its behaviour spawns again
//                   at every removal: the level's clear then frees what is left without it.
//   EVENT_PART_HIT_BASE + i, EVENT_PART_DESTROYED_BASE + i: part i was hit or destroyed.
// Both types and the codes live in scene_records.h beside SceneObject.
static_assert(std::is_same_v<BehaviourExecuteFn, void (*)(SceneObject*, float)>);
static_assert(std::is_same_v<BehaviourEventFn, void (*)(SceneObject*, int)>);
static_assert(EVENT_SPAWNED == 1000 && EVENT_KILLED == 1001 && EVENT_REMOVED == 1002);
static_assert(EVENT_PART_HIT_BASE == 10000 && EVENT_PART_DESTROYED_BASE == 20000);

// ---- shared small types -----------------------------------------------------------------

// A play of a sound: nonzero while it may be current; 0 means nothing was played. Every sound
// slot accepts 0 and expired ids and does nothing with them.
using SoundId = std::uint32_t;

// One key of an animated dynamic light: four bytes red, green, blue, intensity, played at 30
// keys per second. Its definition is the renderer's; a plug-in may pass any array of 4-byte
// keys in that order.
struct LightKey;
inline constexpr std::size_t LIGHT_KEY_SIZE = 4;
inline constexpr std::int32_t LIGHT_NO_FRAME = -1;  // jump_frame, loop_start, loop_end: none

// A behaviour bound by name: the registry's template object and the behaviour's two entry
// points, always from the same library. All null: not bound.
struct BehaviourBinding {
    SceneObject* template_object;
    BehaviourEventFn evento;
    BehaviourExecuteFn execute;
};

// The pools of the host; effects are created in EFFECT_POOL.
inline constexpr std::uint32_t POOL_COUNT = 7;
inline constexpr std::uint32_t EFFECT_POOL = 6;

// ---- host function table ------------------------------------------------------------------

inline constexpr std::uint32_t HOST_FUNCTION_SLOTS = 64;
inline constexpr std::uint32_t HOST_FUNCTION_COUNT = 39;  // slots 0..38 filled, 39..63 null

// Handed to defina_link_funcoes as an array of 64 pointers; valid during that call only.
struct HostFunctionTable {
    // 0: fills *result with the binding of object_name's template (case-insensitive) and the
    // behaviour, "fc.dll" first, and returns result. Impossible: throws the integer 1 (the
    // host's table catches it and leaves *result zeroed).
    BehaviourBinding* (*bind_behaviour)(BehaviourBinding* result, const char* object_name,
                                        const char* behaviour_name);
    // 1: spawns a copy of the binding's template into pool; params null: four zero words.
    // Null binding or field, a template that is no registry record, pool >= 7, pool disabled or
    // full: null. The host owns the object.
    SceneObject* (*create_instance)(const BehaviourBinding* binding, std::uint32_t pool, float x,
                                    float y, float z, const float* params);
    // 2: removes the object at once (EVENT_REMOVED, parts freed); null, free or not a pool
    // slot (a player ship): nothing. A behaviour may destroy itself in its own step and must
    // not touch it afterwards.
    void (*destroy_instance)(SceneObject* object);
    // 3: attaches one of three dynamic lights to owner; keys are kept (static data), offset
    // is copied (null: none). loop_start/loop_end -1: no loop. No free light, or an owner that
    // is neither a live pool object nor a player ship: ignored.
    void (*add_dynamic_light)(SceneObject* owner, const LightKey* keys, const Vec3* offset,
                              std::uint32_t key_count, std::int32_t jump_frame,
                              std::int32_t loop_start, std::int32_t loop_end,
                              std::uint32_t reserved);
    // 4: the nearest on-screen enemy or ground target (enemies win ties); none: null.
    SceneObject* (*find_nearest_target)(float x, float y, float z);
    // 5: a positional play (maximum distance 10 x min_distance); loop nonzero loops; 0 when
    // the sound is unknown or refused.
    SoundId (*play_sound_at)(const char* name, float x, float y, float z, float min_distance,
                             int loop, float priority);
    // 6: stops a play; 0 or expired: nothing.
    void (*stop_sound)(SoundId id);
    // 7: new position of a positional play, velocity (new - old) x velocity_scale; 0, expired
    // or not positional: nothing.
    void (*move_sound)(SoundId id, float x, float y, float z, float velocity_scale);
    // 8: a timed shake when duration > 0, else a constant one; the shake's slot, or -1 when
    // strength <= 0, strength or duration is not finite, or no slot is free.
    int (*add_camera_shake)(float strength, float duration);
    // 9: a constant shake (slot 0..7) := strength, negative as 0 (0 ends it); other slots, a
    // strength that is not finite and timed shakes: nothing.
    void (*set_camera_shake)(int slot, float strength);
    // 10: remakes the particle system's device buffers; null: nothing.
    void (*recreate_particle_buffers)(ParticleSystem* system);
    // 11: memory from the game's allocator, so that it may change hands; null on failure.
    void* (*allocate_memory)(std::uint32_t size);
    // 12: returns a block of slot 11; null or any other pointer (a block already returned too):
    // nothing.
    void (*free_memory)(void* memory);
    // 13: shows the object's remaining hit points in the boss bar; all 16 entries in use, or
    // an object that is no live pool object: ignored.
    void (*track_boss)(SceneObject* object);
    // 14: screen coordinates of a point: horizontal into *out_x, vertical into *out_y.
    void (*project_to_view)(const Vec3* position, float* out_x, float* out_y);
    // 15: a part's particle system active count := min(n, capacity); no system: nothing.
    void (*set_part_particle_count)(ObjectPart* part, std::uint32_t n);
    // 16: moves the record into another pool (the old slot is freed with a new serial, the
    // parts' owner updated); no free slot there: the object stays where it is. Null, free or
    // not a pool slot: nothing.
    void (*move_instance_to_pool)(SceneObject* object, std::uint32_t pool);
    // 17: whether the point lies in the visible area widened by the margins (margin_z 0:
    // margin_x on both axes).
    bool (*is_on_screen)(float x, float y, float z, float margin_x, float margin_z);
    // 18: the owner's lights play out as if the owner were gone.
    void (*detach_dynamic_lights)(SceneObject* owner);
    // 19: takes the first entry holding the object out of the boss bar; none: nothing.
    void (*untrack_boss)(SceneObject* object);
    // 20: slot 21, then the game's closing sequence starts (game time 0, ships dying).
    void (*start_death_sequence)();
    // 21: every part of the player ships loses collidable; enemy shots are destroyed.
    void (*make_ships_untouchable)();
    // 22: which 0: the main ship, else the co-pilot ship; absent or free: null.
    SceneObject* (*get_player_ship)(int which);
    // 23: a drop on the sea at a world point (converted to sea coordinates by the host).
    void (*add_water_drop_at)(float x, float z, float radius, float strength);
    // 24: nonzero draws the planar shadows flat.
    void (*set_flat_shadows)(std::uint8_t on);
    // 25: a quad drop from four (x, z) world corners; the host converts the caller's eight
    // floats in place (the array is changed).
    void (*add_water_drop_quad_at)(float* corners, float strength);
    // 26: starts a slow motion unless one runs (then nothing); a strength or duration that is
    // not finite: nothing.
    void (*start_slow_motion)(float strength, float duration);
    // 27: a part's particle emitter vector := (x, y, z); no system: nothing.
    void (*set_part_emitter_vector)(ObjectPart* part, float x, float y, float z);
    // 28: moves a part's particle emitter from -> to (trail kinds lay a segment); no system:
    // nothing.
    void (*move_part_emitter)(ObjectPart* part, const Vec3* from, const Vec3* to);
    // 29: one element of a part's kind-1003 system; another kind or none: nothing.
    void (*emit_kind1003_element)(ObjectPart* part, const Vec3* position, float angle);
    // 30: one element of a part's kind-1001 system; another kind or none: nothing.
    void (*emit_kind1001_element)(ObjectPart* part, const Vec3* position, float angle);
    // 31: capacity of the part's particle system; 0 without one.
    std::uint32_t (*get_part_particle_capacity)(ObjectPart* part);
    // 32: a full-screen flash of colour (0xRRGGBB) unless one runs; an infinite duration:
    // nothing.
    void (*start_flash)(float intensity, float duration, std::uint32_t colour);
    // 33: one particle of a part's kind-1004 system below its capacity; size is two floats,
    // colours two ARGB words or null; extra is not read. Full, another kind or none: nothing.
    void (*emit_kind1004_particle)(ObjectPart* part, const Vec3* position, const Vec3* direction,
                                   const float* size, float angle, float lifetime,
                                   const std::uint32_t* colours, std::uint32_t extra);
    // 34: damps the player's controls for duration seconds; no free slot, or a duration or
    // strength that is not finite: nothing.
    void (*add_control_damping)(float duration, float strength);
    // 35: a rectangle drop centred at (x, z), turned by angle, through slot 25.
    void (*add_water_drop_rect)(float x, float z, float half_width, float half_length,
                                float angle, float strength);
    // 36: a play without position; loop nonzero loops; 0 when unknown or refused.
    SoundId (*play_sound)(const char* name, int loop);
    // 37: offset := *offset for every light of the owner; the offset is copied.
    void (*set_dynamic_light_offset)(SceneObject* owner, const Vec3* offset);
    // 38: a playing sound's volume (0..1 of the effects volume); a finished play is released;
    // 0 or expired: nothing.
    void (*set_sound_volume)(SoundId id, float volume);
    // 39..63: null.
    void* reserved[HOST_FUNCTION_SLOTS - HOST_FUNCTION_COUNT];
};

// ---- information block ----------------------------------------------------------------------

// Filled by the game frame on its stack; valid during the atualiza_informacoes calls only.
struct InfoBlock {
    float player1_position[3];  // a z above 1.15 is reported as 3.0
    float player2_position[3];  // player 1's when there is no co-pilot; same rule for z
    float view_centre_x;        // the x about which screen projections scale
    float camera_height;        // 6.0
    float zero;                 // 0.0
    float camera_direction[3];  // unit vector of the frame, y negative
    float scroll_step;          // how far the ground scrolled this frame
    std::uint32_t window_id;    // the main window; plug-ins have no use for it
    std::uint8_t unused[8];     // zeros
};

// ---- the beam block words that behaviours write ---------------------------------------------

// Byte offsets in ParticleSystem::params of a PARTICLE_BEAM system.
inline constexpr std::size_t BEAM_INTENSITY_WORD = 160;  // f32, read by the draw
inline constexpr std::size_t BEAM_STRAND_PATHS = 164;    // BeamStrandPath[20]
inline constexpr std::size_t BEAM_STRAND_COUNT_LIMIT = 20;

// A strand's path: x(t) and z(t), each ((k3 t + k2) t + k1) t + k0, coefficients k3..k0.
struct BeamStrandPath {
    float x_cubic[4];
    float z_cubic[4];
};

// ---- the binary interface ---------------------------------------------------------------

static_assert(sizeof(BehaviourBinding) == 24);
static_assert(offsetof(BehaviourBinding, template_object) == 0);
static_assert(offsetof(BehaviourBinding, evento) == 8);
static_assert(offsetof(BehaviourBinding, execute) == 16);

static_assert(sizeof(void*) == 8 && sizeof(BehaviourExecuteFn) == 8);
static_assert(sizeof(HostFunctionTable) == HOST_FUNCTION_SLOTS * sizeof(void*));
#define KORVAN_HOST_SLOT(name, slot) \
    static_assert(offsetof(HostFunctionTable, name) == (slot) * sizeof(void*), #name)
KORVAN_HOST_SLOT(bind_behaviour, 0);
KORVAN_HOST_SLOT(create_instance, 1);
KORVAN_HOST_SLOT(destroy_instance, 2);
KORVAN_HOST_SLOT(add_dynamic_light, 3);
KORVAN_HOST_SLOT(find_nearest_target, 4);
KORVAN_HOST_SLOT(play_sound_at, 5);
KORVAN_HOST_SLOT(stop_sound, 6);
KORVAN_HOST_SLOT(move_sound, 7);
KORVAN_HOST_SLOT(add_camera_shake, 8);
KORVAN_HOST_SLOT(set_camera_shake, 9);
KORVAN_HOST_SLOT(recreate_particle_buffers, 10);
KORVAN_HOST_SLOT(allocate_memory, 11);
KORVAN_HOST_SLOT(free_memory, 12);
KORVAN_HOST_SLOT(track_boss, 13);
KORVAN_HOST_SLOT(project_to_view, 14);
KORVAN_HOST_SLOT(set_part_particle_count, 15);
KORVAN_HOST_SLOT(move_instance_to_pool, 16);
KORVAN_HOST_SLOT(is_on_screen, 17);
KORVAN_HOST_SLOT(detach_dynamic_lights, 18);
KORVAN_HOST_SLOT(untrack_boss, 19);
KORVAN_HOST_SLOT(start_death_sequence, 20);
KORVAN_HOST_SLOT(make_ships_untouchable, 21);
KORVAN_HOST_SLOT(get_player_ship, 22);
KORVAN_HOST_SLOT(add_water_drop_at, 23);
KORVAN_HOST_SLOT(set_flat_shadows, 24);
KORVAN_HOST_SLOT(add_water_drop_quad_at, 25);
KORVAN_HOST_SLOT(start_slow_motion, 26);
KORVAN_HOST_SLOT(set_part_emitter_vector, 27);
KORVAN_HOST_SLOT(move_part_emitter, 28);
KORVAN_HOST_SLOT(emit_kind1003_element, 29);
KORVAN_HOST_SLOT(emit_kind1001_element, 30);
KORVAN_HOST_SLOT(get_part_particle_capacity, 31);
KORVAN_HOST_SLOT(start_flash, 32);
KORVAN_HOST_SLOT(emit_kind1004_particle, 33);
KORVAN_HOST_SLOT(add_control_damping, 34);
KORVAN_HOST_SLOT(add_water_drop_rect, 35);
KORVAN_HOST_SLOT(play_sound, 36);
KORVAN_HOST_SLOT(set_dynamic_light_offset, 37);
KORVAN_HOST_SLOT(set_sound_volume, 38);
KORVAN_HOST_SLOT(reserved, HOST_FUNCTION_COUNT);
#undef KORVAN_HOST_SLOT

static_assert(sizeof(InfoBlock) == 64);
static_assert(offsetof(InfoBlock, player1_position) == 0);
static_assert(offsetof(InfoBlock, player2_position) == 12);
static_assert(offsetof(InfoBlock, view_centre_x) == 24);
static_assert(offsetof(InfoBlock, camera_height) == 28);
static_assert(offsetof(InfoBlock, zero) == 32);
static_assert(offsetof(InfoBlock, camera_direction) == 36);
static_assert(offsetof(InfoBlock, scroll_step) == 48);
static_assert(offsetof(InfoBlock, window_id) == 52);
static_assert(offsetof(InfoBlock, unused) == 56);

static_assert(sizeof(SoundId) == 4);
static_assert(sizeof(BeamStrandPath) == 32);
static_assert(BEAM_STRAND_PATHS + BEAM_STRAND_COUNT_LIMIT * sizeof(BeamStrandPath) <= 812,
              "the paths lie inside the 812-byte beam block");
static_assert(BEAM_STRAND_PATHS + BEAM_STRAND_COUNT_LIMIT * sizeof(BeamStrandPath) <=
              PARTICLE_PARAMS_SIZE);
