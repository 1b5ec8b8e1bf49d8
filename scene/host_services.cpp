#include "scene/host_services.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "render/lights.h"
#include "scene/game_hooks.h"
#include "scene/instance_pools.h"
#include "scene/level.h"
#include "scene/level_services.h"
#include "scene/play_state.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"

namespace {

// The part's particle system when it has one of the given kind (0: any kind).
ParticleSystem* system_of(ObjectPart* part, u32 kind = 0) {
    if (!part || !part->particle_system) return nullptr;
    if (kind && part->particle_system->kind != kind) return nullptr;
    return part->particle_system;
}

void host_project_to_view(const Vec3* position, f32* out_x, f32* out_y) {
    if (!position || !game_hooks().project_to_view) return;
    const f32 p[3] = {position->x, position->y, position->z};
    game_hooks().project_to_view(p, out_x, out_y);
}

// The services that keep an object and read it in later frames take only objects that outlive
// the call: a live pool slot (or, for a light, a player ship), never a record on a plug-in's
// stack or in its heap, a template or a pointer into a slot.
bool is_live_pool_object(const SceneObject* object) { return is_pool_slot(object) && object->state != OBJECT_FREE; }

void host_add_dynamic_light(SceneObject* owner, const LightKey* keys, const Vec3* offset, u32 key_count,
                            i32 jump_frame, i32 loop_start, i32 loop_end, u32 reserved) {
    const bool ship = owner && (owner == level.main_ship || owner == level.copilot_ship);
    if (!ship && !is_live_pool_object(owner)) return;
    add_dynamic_light(owner, keys, offset, key_count, jump_frame, loop_start, loop_end, reserved);
}

void host_track_boss(SceneObject* object) {
    if (game_hooks().track_boss && is_live_pool_object(object)) game_hooks().track_boss(object);
}

// A plug-in may write a binding by hand: only a template of the registry is copied, never a
// record that merely looks like one (a pool slot, a pointer into one, the plug-in's stack).
SceneObject* host_create_instance(const BehaviourBinding* binding, u32 pool, f32 x, f32 y, f32 z, const f32* params) {
    if (binding && !object_registry.contains(binding->template_object)) return nullptr;
    return create_instance(binding, pool, x, y, z, params);
}

void make_ship_untouchable(SceneObject* ship) {
    if (!ship) return;
    for (u32 i = 0; i < ship->part_count; ++i) ship->parts[i].collidable = 0;
}

}  // namespace

bool try_bind_behaviour(const char* object, const char* behaviour, BehaviourBinding* out) {
    BehaviourBinding binding{};
    bool bound = true;
    try {
        binding = bind_behaviour(object, behaviour);
    } catch (int) {
        binding = {};
        bound = false;
    }
    if (out) *out = binding;
    return bound;
}

BehaviourBinding* host_bind_behaviour(BehaviourBinding* result, const char* object, const char* behaviour) {
    BehaviourBinding binding{};
    try_bind_behaviour(object, behaviour, &binding);
    if (result) *result = binding;
    return result;
}

SoundId play_sound_at(const char* name, f32 x, f32 y, f32 z, f32 min_distance, int loop, f32 priority) {
    return sound_manager.play_sound_3d(name, x, y, z, min_distance, loop != 0, priority);
}

void stop_sound(SoundId id) { sound_manager.stop_sound(id); }

void move_sound(SoundId id, f32 x, f32 y, f32 z, f32 velocity_scale) {
    sound_manager.move_sound(id, x, y, z, velocity_scale);
}

void recreate_particle_buffers(ParticleSystem* system) {
    if (system) system->recreate_buffers();
}

namespace {
// The blocks of slot 11 not yet returned: slot 12 frees only these, so a pointer that is no such
// block (the plug-in's stack, the middle of a block, a block already returned) frees nothing.
std::unordered_set<void*> live_blocks;
}  // namespace

void* allocate_memory(u32 size) {
    void* memory = std::malloc(size ? size : 1);
    if (memory) live_blocks.insert(memory);
    return memory;
}

void free_memory(void* memory) {
    if (!memory || live_blocks.erase(memory) == 0) return;
    std::free(memory);
}

void set_part_particle_count(ObjectPart* part, u32 n) {
    if (ParticleSystem* system = system_of(part)) system->set_active_count(n);
}

void start_death_sequence() {
    make_ships_untouchable();
    game_time = 0.0f;
    ships_dying = 1;
}

void make_ships_untouchable() {
    make_ship_untouchable(level.main_ship);
    make_ship_untouchable(level.copilot_ship);
    destroy_enemy_shots();
}

SceneObject* get_player_ship(int which) {
    SceneObject* ship = which == 0 ? level.main_ship : level.copilot_ship;
    return ship && ship->state != OBJECT_FREE ? ship : nullptr;
}

void add_water_drop_at(f32 x, f32 z, f32 radius, f32 strength) {
    add_water_drop(x * 0.5f, z * -0.5f, radius * 0.5f, strength);
}

void add_water_drop_quad_at(f32* corners, f32 strength) {
    if (!corners) return;
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] *= 0.5f;
        corners[2 * i + 1] *= -0.5f;
    }
    add_water_drop_quad(corners, strength);
}

void start_slow_motion(f32 strength, f32 duration) {
    if (slow_motion_strength > 0.0f) return;  // one at a time
    // The slow motion scales every frame's step while it runs: a NaN would stop the game's clocks.
    if (!std::isfinite(strength) || !std::isfinite(duration)) return;
    slow_motion_elapsed = 0.0f;
    slow_motion_strength = strength;
    slow_motion_duration = duration;
}

void set_part_emitter_vector(ObjectPart* part, f32 x, f32 y, f32 z) {
    if (ParticleSystem* system = system_of(part)) system->set_emitter_vector(x, y, z);
}

void move_part_emitter(ObjectPart* part, const Vec3* from, const Vec3* to) {
    ParticleSystem* system = system_of(part);
    if (system && from && to) system->move_emitter(*from, *to);
}

// The emitters write their kind's element layout: a system of another kind is left alone.
void emit_kind1003_element(ObjectPart* part, const Vec3* position, f32 angle) {
    ParticleSystem* system = system_of(part, PARTICLE_SHOTS);
    if (system && position) system->emit_shot(position->x, position->y, position->z, angle);
}

void emit_kind1001_element(ObjectPart* part, const Vec3* position, f32 angle) {
    ParticleSystem* system = system_of(part, PARTICLE_PROJECTILES);
    if (system && position) system->emit_projectile(position->x, position->y, position->z, angle);
}

u32 get_part_particle_capacity(ObjectPart* part) {
    ParticleSystem* system = system_of(part);
    return system ? system->get_capacity() : 0;
}

void emit_kind1004_particle(ObjectPart* part, const Vec3* position, const Vec3* direction, const f32* size, f32 angle,
                            f32 lifetime, const u32* colours, u32 extra) {
    ParticleSystem* system = system_of(part, PARTICLE_PUFFS);
    if (system && position && direction && size) system->emit_puff(position, direction, size, angle, lifetime, colours, extra);
}

void water_drop_rect_corners(f32 x, f32 z, f32 half_width, f32 half_length, f32 angle, f32 corners[8]) {
    const f32 s = std::sin(angle), c = std::cos(angle);
    const f32 ux = c * half_width, uz = -s * half_width;   // across
    const f32 vx = s * half_length, vz = c * half_length;  // along
    const f32 out[8] = {x - ux - vx, z - uz - vz, x + ux - vx, z + uz - vz,
                        x - ux + vx, z - uz + vz, x + ux + vx, z + uz + vz};
    std::memcpy(corners, out, sizeof out);
}

void add_water_drop_rect(f32 x, f32 z, f32 half_width, f32 half_length, f32 angle, f32 strength) {
    f32 corners[8];
    water_drop_rect_corners(x, z, half_width, half_length, angle, corners);
    add_water_drop_quad_at(corners, strength);
}

SoundId play_sound(const char* name, int loop) { return sound_manager.play_sound(name, loop != 0); }

void set_sound_volume(SoundId id, f32 volume) { sound_manager.set_sound_volume(id, volume); }

void fill_host_function_table(HostFunctionTable& t) {
    std::memset(&t, 0, sizeof t);
    // The game's services: a slot stays null where the game handed none over.
    const GameHooks& game = game_hooks();
    t.bind_behaviour = host_bind_behaviour;
    t.create_instance = host_create_instance;
    t.destroy_instance = destroy_instance;
    t.add_dynamic_light = host_add_dynamic_light;
    t.find_nearest_target = find_nearest_target;
    t.play_sound_at = play_sound_at;
    t.stop_sound = stop_sound;
    t.move_sound = move_sound;
    t.add_camera_shake = game.add_camera_shake;
    t.set_camera_shake = game.set_camera_shake;
    t.recreate_particle_buffers = recreate_particle_buffers;
    t.allocate_memory = allocate_memory;
    t.free_memory = free_memory;
    t.track_boss = game.track_boss ? host_track_boss : nullptr;
    t.project_to_view = game.project_to_view ? host_project_to_view : nullptr;
    t.set_part_particle_count = set_part_particle_count;
    t.move_instance_to_pool = move_instance_to_pool;
    t.is_on_screen = game.is_on_screen;
    t.detach_dynamic_lights = detach_dynamic_lights;
    t.untrack_boss = game.untrack_boss;
    t.start_death_sequence = start_death_sequence;
    t.make_ships_untouchable = make_ships_untouchable;
    t.get_player_ship = get_player_ship;
    t.add_water_drop_at = add_water_drop_at;
    t.set_flat_shadows = set_flat_shadows;
    t.add_water_drop_quad_at = add_water_drop_quad_at;
    t.start_slow_motion = start_slow_motion;
    t.set_part_emitter_vector = set_part_emitter_vector;
    t.move_part_emitter = move_part_emitter;
    t.emit_kind1003_element = emit_kind1003_element;
    t.emit_kind1001_element = emit_kind1001_element;
    t.get_part_particle_capacity = get_part_particle_capacity;
    t.start_flash = start_flash;
    t.emit_kind1004_particle = emit_kind1004_particle;
    t.add_control_damping = game.add_control_damping;
    t.add_water_drop_rect = add_water_drop_rect;
    t.play_sound = play_sound;
    t.set_dynamic_light_offset = set_dynamic_light_offset;
    t.set_sound_volume = set_sound_volume;
}

void link_host_functions(PluginModule& fc, PluginModule& geral) {
    HostFunctionTable table;
    fill_host_function_table(table);
    fc.call_link_functions(reinterpret_cast<void**>(&table));
    geral.call_link_functions(reinterpret_cast<void**>(&table));
}
