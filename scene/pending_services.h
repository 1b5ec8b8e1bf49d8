// Services of other subsystems that the level, the pools and the host table call. Each group
// takes the real header when it exists; until then it is declared here and stood in for by
// scene/pending/pending_services.cpp, which does nothing (or keeps the value it is given), so
// that the program links and runs while those subsystems are being built.
#pragma once

#include "platform/id_object.h"
#include "platform/types.h"
#include "plugin_api/host_interface.h"
#include "plugin_api/scene_records.h"

// ---- sequences and sequence lists ------------------------------------------------------
// The callback through which a list's expansion adds level instances (add_level_instance).
using SequenceInstanceCallback = u32 (*)(u32 tick, const char* object, const char* behaviour, f32 x, f32 z,
                                         u32 type, const u32 params[4]);
#if __has_include("scene/sequences.h")
#include "scene/sequences.h"
#else
#define KORVAN_PENDING_SEQUENCES 1
class SequenceRegistry : public IdObject {
public:
    // Expands a level file's sequence list of `length` bytes through callback; false when a
    // group is too large or names a sequence that is not loaded.
    bool expand_list(const u32* blob, u32 length, SequenceInstanceCallback callback);
};
#endif

// ---- sound manager and music -------------------------------------------------------------
#if __has_include("platform/sound_manager.h")
#include "platform/sound_manager.h"
#else
#define KORVAN_PENDING_SOUND 1
class SoundManager : public IdObject {
public:
    SoundId play_sound(const char* name, bool loop);
    SoundId play_sound_3d(const char* name, f32 x, f32 y, f32 z, f32 min_distance, bool loop, f32 priority);
    void stop_sound(SoundId id);
    void move_sound(SoundId id, f32 x, f32 y, f32 z, f32 velocity_scale);
    void set_sound_volume(SoundId id, f32 volume);
    void set_effects_volume(f32 v);  // clamped to 0..1
    void start_music(const void* ogg_data, u32 size);
    void play_music();
    void stop_music();
    void set_music_fade(f32 v);  // clamped to 0..1

    f32 effects_volume = 0.0f;
    f32 music_fade = 0.0f;
};
extern SoundManager sound_manager;
#endif

// ---- background layers --------------------------------------------------------------------
#include "render/background_layers.h"

// ---- object draw passes --------------------------------------------------------------------
#include "render/object_passes.h"

// ---- planar reflection ---------------------------------------------------------------------
#if !__has_include("render/reflection.h")
#define KORVAN_PENDING_REFLECTION 1
#endif
void begin_reflection();
void end_reflection();
void draw_reflection(f32 dt);

// ---- water surface and its parameters ------------------------------------------------------
#if !__has_include("render/water_surface.h")
#define KORVAN_PENDING_WATER 1
#endif
bool is_water_surface_created();
bool create_water_surface(bool effects, u32 floor_texture, u32 reflection_texture, const u32* frame_textures);
void draw_water_surface();
void add_water_drop(f32 x, f32 z, f32 radius, f32 strength);  // sea coordinates
void add_water_drop_quad(const f32* corners, f32 strength);   // four (x, z) in sea coordinates
void set_water_sim_a(f32 value);
void set_water_sim_b(f32 value);
void set_water_sim_c(f32 value);
void set_water_drop_strength(f32 value);
void set_water_distortion(f32 value);
void set_water_reflection_strength(f32 value);
void set_water_specular_power(f32 value);
void set_water_ambient_colour(u32 colour);
void set_water_diffuse_colour(u32 colour);
void set_water_specular_level(u32 colour);

// ---- flash overlay and flat shadows --------------------------------------------------------
#if !__has_include("render/overlays.h")
#define KORVAN_PENDING_FLASH 1
#endif
void start_flash(f32 intensity, f32 duration, u32 colour);
#if !__has_include("render/planar_shadows.h")
#define KORVAN_PENDING_SHADOWS 1
#endif
void set_flat_shadows(u8 on);

// ---- game camera, boss bar and slow motion -------------------------------------------------
#if !__has_include("game/game_camera.h")
#define KORVAN_PENDING_CAMERA 1
#endif
extern f32 view_centre_x;  // the x about which screen projections scale
extern f32 slow_motion_strength;  // running while > 0
extern f32 slow_motion_duration;
extern f32 slow_motion_elapsed;
int add_camera_shake(f32 strength, f32 duration);
void set_camera_shake(int slot, f32 strength);
void track_boss(SceneObject* object);
void untrack_boss(SceneObject* object);
void project_to_view(const f32 position[3], f32* out_x, f32* out_y);
bool is_on_screen(f32 x, f32 y, f32 z, f32 margin_x, f32 margin_z);

// ---- game screen state of the death sequence, and the control damping ----------------------
#if !__has_include("game/game_screen.h")
#define KORVAN_PENDING_GAME_STATE 1
#endif
extern f32 game_time;
extern u8 ships_dying;
#if !__has_include("game/ship_control.h")
#define KORVAN_PENDING_CONTROL 1
#endif
void add_control_damping(f32 duration, f32 strength);
