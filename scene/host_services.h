// The host side of the plug-in interface: the services of the host function table that are
// small wrappers over the sound manager, the particle systems, the water and the game state,
// and the filling of the table itself.
#pragma once

#include "platform/types.h"
#include "plugin_api/host_interface.h"
#include "plugin_api/scene_records.h"

class PluginModule;

// Zeroes the table and fills slots 0..38 in slot order; the slots of the game's services
// (scene/game_hooks.h) stay null where the game handed none over.
void fill_host_function_table(HostFunctionTable& table);
// Builds the table, hands it to "fc.dll" and then to Geral; the table lives during the calls only.
void link_host_functions(PluginModule& fc, PluginModule& geral);

// A binding by names that reports failure by result instead of the thrown integer: false and a
// zeroed binding when none can be made. For the host's own callers (a screen load fails then).
bool try_bind_behaviour(const char* object, const char* behaviour, BehaviourBinding* out);

// Slot 0: as bind_behaviour, with the thrown integer caught here: a failure leaves *result
// zeroed, so create_instance refuses it, and never unwinds through a plug-in's frames.
BehaviourBinding* host_bind_behaviour(BehaviourBinding* result, const char* object, const char* behaviour);
SoundId play_sound_at(const char* name, f32 x, f32 y, f32 z, f32 min_distance, int loop, f32 priority);
void stop_sound(SoundId id);
void move_sound(SoundId id, f32 x, f32 y, f32 z, f32 velocity_scale);
void recreate_particle_buffers(ParticleSystem* system);
void* allocate_memory(u32 size);
void free_memory(void* memory);
void set_part_particle_count(ObjectPart* part, u32 n);
void start_death_sequence();
void make_ships_untouchable();
SceneObject* get_player_ship(int which);
void add_water_drop_at(f32 x, f32 z, f32 radius, f32 strength);
void add_water_drop_quad_at(f32* corners, f32 strength);
void start_slow_motion(f32 strength, f32 duration);
void set_part_emitter_vector(ObjectPart* part, f32 x, f32 y, f32 z);
void move_part_emitter(ObjectPart* part, const Vec3* from, const Vec3* to);
void emit_kind1003_element(ObjectPart* part, const Vec3* position, f32 angle);
void emit_kind1001_element(ObjectPart* part, const Vec3* position, f32 angle);
u32 get_part_particle_capacity(ObjectPart* part);
void emit_kind1004_particle(ObjectPart* part, const Vec3* position, const Vec3* direction, const f32* size, f32 angle,
                            f32 lifetime, const u32* colours, u32 extra);
void add_water_drop_rect(f32 x, f32 z, f32 half_width, f32 half_length, f32 angle, f32 strength);
SoundId play_sound(const char* name, int loop);
void set_sound_volume(SoundId id, f32 volume);

// The four (x, z) world corners of the rectangle of add_water_drop_rect, in the order
// centre - u - v, centre + u - v, centre - u + v, centre + u + v.
void water_drop_rect_corners(f32 x, f32 z, f32 half_width, f32 half_length, f32 angle, f32 corners[8]);
