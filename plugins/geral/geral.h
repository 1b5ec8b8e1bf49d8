// Geral's shared state and the helpers that every behaviour uses. Everything here is private to
// the library (hidden visibility); only the PLUGIN_EXPORT functions are seen by the game.
#pragma once

#include <cmath>
#include <cstdint>

#include "plugin_api/host_interface.h"
#include "plugins/geral/geometry.h"

namespace geral {

// ---- state of one game (the library is loaded per game) --------------------------------------

inline constexpr std::uint32_t DRONE_LIMIT = 30;

// A pooled object as Geral remembers it: the slot and the serial it had, so that a freed or
// reused slot (or one whose object moved to another pool) no longer counts as the same object.
struct ObjectHandle {
    SceneObject* object;
    std::uint32_t serial;
};

extern HostFunctionTable host_functions;  // slots 0..38 of the game's table, the rest null
extern InfoBlock info_block;
extern std::int32_t behaviour_list_cursor;
extern BehaviourBinding tiro1_explosion_binding;
extern ObjectHandle drones[DRONE_LIMIT];
extern ObjectHandle drone_light;
extern SoundId drone_light_sound;
extern std::uint32_t random_seed;

struct MissileSteering {
    float max_turn;        // rad/s
    float slow_angle;      // rad: above it the missile slows down
    float speed_change;    // per second
    float max_speed;
    float min_speed;       // also the starting speed
};
extern const MissileSteering missile_steering;

// Key tables of the dynamic lights (4 bytes each: red, green, blue, intensity).
using LightKeyBytes = std::uint8_t[4];
extern const LightKeyBytes advanced_gun_light_keys[53];
extern const LightKeyBytes fire_explosion_light_keys[35];
extern const LightKeyBytes drone_light_keys[26];

inline const LightKey* as_light_keys(const LightKeyBytes* keys) {
    return reinterpret_cast<const LightKey*>(keys);
}

// The library's own generator, seed 1 at load: the C runtime's rule, 0..32767.
inline int next_random() {
    random_seed = random_seed * 214013u + 2531011u;
    return static_cast<int>((random_seed >> 16) & 0x7FFF);
}

// ---- geometry over the info block ---------------------------------------------------------

inline Vec3* project_to_height(Vec3* p, float new_y) {
    return project_to_height(p, new_y, info_block.view_centre_x);
}

inline Vec3 ship_position(float ship_param) {
    const float* p = ship_param < 0.5f ? info_block.player1_position : info_block.player2_position;
    return {p[0], p[1], p[2]};
}

inline int ship_index(float ship_param) { return ship_param < 0.5f ? 0 : 1; }

// ---- objects and parts --------------------------------------------------------------------

inline Vec3 position_of(const SceneObject* o) {
    return {o->transform.position[0], o->transform.position[1], o->transform.position[2]};
}

inline void set_position(SceneObject* o, Vec3 p) {
    o->transform.position[0] = p.x;
    o->transform.position[1] = p.y;
    o->transform.position[2] = p.z;
}

inline void set_scale(SceneObject* o, float x, float y, float z) {
    o->transform.scale[0] = x;
    o->transform.scale[1] = y;
    o->transform.scale[2] = z;
}

inline void set_scale(SceneObject* o, float s) { set_scale(o, s, s, s); }

// Part i, or null when the object has fewer parts: templates come from data files, so a
// behaviour never assumes its part count.
inline ObjectPart* part_of(SceneObject* o, std::uint32_t i) {
    if (!o->parts || i >= o->part_count) return nullptr;
    return &o->parts[i];
}

// The part's particle system when it is of that kind, else null.
inline ParticleSystem* particle_system_of(ObjectPart* part, std::uint32_t kind) {
    if (!part || !part->particle_system || part->particle_system->kind != kind) return nullptr;
    return part->particle_system;
}

// A float as an int, 0 when not finite, clamped to [lo, hi] (out-of-range conversion is
// undefined).
inline int to_int(float v, int lo, int hi) {
    if (!std::isfinite(v)) return 0;
    if (v <= static_cast<float>(lo)) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

// The part's alpha: the top byte of its texture-factor colour.
inline void set_part_alpha(ObjectPart* part, int alpha) {
    if (!part) return;
    const std::uint32_t a = static_cast<std::uint32_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    part->block.colour[1] = (part->block.colour[1] & 0x00FFFFFFu) | (a << 24);
}

// Behaviour state words: the four params, then the behaviour's own words, in one sequence.
inline StateWord& word(SceneObject* o, unsigned i) {
    return i < 4 ? o->params[i] : o->behaviour_state[i - 4];
}

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- host calls: every slot is tested, a missing result is null or 0 --------------------------

// Binds by names into `out` (zeroed first, so a binding that fails or throws leaves nothing
// behind); true when all three fields were made.
inline bool bind(BehaviourBinding& out, const char* object_name, const char* behaviour_name) {
    out = {};
    if (host_functions.bind_behaviour) host_functions.bind_behaviour(&out, object_name, behaviour_name);
    return out.template_object && out.evento && out.execute;
}

inline SceneObject* create_instance(const BehaviourBinding& binding, std::uint32_t pool, Vec3 p,
                                    const float* params) {
    if (!binding.template_object || !binding.evento || !binding.execute) return nullptr;
    if (!host_functions.create_instance) return nullptr;
    return host_functions.create_instance(&binding, pool, p.x, p.y, p.z, params);
}

// Binds and creates an effect in the effect pool.
inline SceneObject* create_effect(const char* object_name, const char* behaviour_name, Vec3 p,
                                  const float* params) {
    BehaviourBinding binding;
    if (!bind(binding, object_name, behaviour_name)) return nullptr;
    return create_instance(binding, EFFECT_POOL, p, params);
}

inline void destroy_instance(SceneObject* o) {
    if (o && host_functions.destroy_instance) host_functions.destroy_instance(o);
}

inline void add_dynamic_light(SceneObject* owner, const LightKeyBytes* keys, std::uint32_t key_count,
                              std::int32_t jump_frame, std::int32_t loop_start, std::int32_t loop_end,
                              std::uint32_t reserved) {
    if (host_functions.add_dynamic_light)
        host_functions.add_dynamic_light(owner, as_light_keys(keys), nullptr, key_count, jump_frame,
                                         loop_start, loop_end, reserved);
}

inline void detach_dynamic_lights(SceneObject* owner) {
    if (host_functions.detach_dynamic_lights) host_functions.detach_dynamic_lights(owner);
}

inline SceneObject* find_nearest_target(Vec3 p) {
    return host_functions.find_nearest_target ? host_functions.find_nearest_target(p.x, p.y, p.z) : nullptr;
}

inline SceneObject* get_player_ship(int which) {
    return host_functions.get_player_ship ? host_functions.get_player_ship(which) : nullptr;
}

inline SoundId play_sound(const char* name, int loop) {
    return host_functions.play_sound ? host_functions.play_sound(name, loop) : 0;
}

inline SoundId play_sound_at(const char* name, Vec3 p, float min_distance, int loop, float priority) {
    return host_functions.play_sound_at
               ? host_functions.play_sound_at(name, p.x, p.y, p.z, min_distance, loop, priority)
               : 0;
}

inline void stop_sound(SoundId id) {
    if (host_functions.stop_sound) host_functions.stop_sound(id);
}

inline void move_sound(SoundId id, Vec3 p, float velocity_scale) {
    if (host_functions.move_sound) host_functions.move_sound(id, p.x, p.y, p.z, velocity_scale);
}

inline void add_camera_shake(float strength, float duration) {
    if (host_functions.add_camera_shake) host_functions.add_camera_shake(strength, duration);
}

inline void move_part_emitter(ObjectPart* part, Vec3 from, Vec3 to) {
    if (part && host_functions.move_part_emitter) host_functions.move_part_emitter(part, &from, &to);
}

inline void set_part_particle_count(ObjectPart* part, std::uint32_t n) {
    if (part && host_functions.set_part_particle_count) host_functions.set_part_particle_count(part, n);
}

inline std::uint32_t get_part_particle_capacity(ObjectPart* part) {
    return part && host_functions.get_part_particle_capacity
               ? host_functions.get_part_particle_capacity(part)
               : 0;
}

// ---- the drone register (drones.cpp) -----------------------------------------------------------

void register_drone(SceneObject* drone);
void unregister_drone(SceneObject* drone);

}  // namespace geral
