// Stand-ins for the services of scene/pending_services.h whose subsystems are not built yet.
// Each group drops out by itself once its real header exists.
#include "scene/pending_services.h"

#include <cstring>

namespace {
// Compiles an inert body for each service group whose pending macro is defined, so callers link
// and get a fixed, harmless answer. Most calls ignore their arguments, queries report failure or
// absence, and the two sound levels are stored after this clamp. The camera and game state groups
// also define the shared variables that other code reads.
[[maybe_unused]] f32 clamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
}  // namespace

#ifdef KORVAN_PENDING_SEQUENCES
// Only an empty list can be expanded without the sequences.
bool SequenceRegistry::expand_list(const u32* blob, u32 length, SequenceInstanceCallback callback) {
    // A missing callback fails even for an empty list.
    if (!callback) return false;
    // Too short to hold the group count, so it passes as empty and blob is not read.
    if (length < 4) return true;
    u32 groups;
    std::memcpy(&groups, blob, 4);
    // Any group at all makes the call fail, without one call to callback.
    return groups == 0;
}
#endif

#ifdef KORVAN_PENDING_SOUND
// Both play calls return 0 for every name.
SoundId SoundManager::play_sound(const char*, bool) { return 0; }
SoundId SoundManager::play_sound_3d(const char*, f32, f32, f32, f32, bool, f32) { return 0; }
void SoundManager::stop_sound(SoundId) {}
void SoundManager::move_sound(SoundId, f32, f32, f32, f32) {}
void SoundManager::set_sound_volume(SoundId, f32) {}
// The level is kept although nothing plays, so it reads back clamped: 1.5 becomes 1.
void SoundManager::set_effects_volume(f32 v) { effects_volume = clamp01(v); }
void SoundManager::start_music(const void*, u32) {}
void SoundManager::play_music() {}
void SoundManager::stop_music() {}
void SoundManager::set_music_fade(f32 v) { music_fade = clamp01(v); }
#endif


#ifdef KORVAN_PENDING_REFLECTION
void begin_reflection() {}
void end_reflection() {}
void draw_reflection(f32) {}
#endif

#ifdef KORVAN_PENDING_WATER
bool is_water_surface_created() { return false; }
// Creation fails and is_water_surface_created stays false, so the two answers agree.
bool create_water_surface(bool, u32, u32, const u32*) { return false; }
void draw_water_surface() {}
void add_water_drop(f32, f32, f32, f32) {}
void add_water_drop_quad(const f32*, f32) {}
void set_water_sim_a(f32) {}
void set_water_sim_b(f32) {}
void set_water_sim_c(f32) {}
void set_water_drop_strength(f32) {}
void set_water_distortion(f32) {}
void set_water_reflection_strength(f32) {}
void set_water_specular_power(f32) {}
void set_water_ambient_colour(u32) {}
void set_water_diffuse_colour(u32) {}
void set_water_specular_level(u32) {}
#endif

#ifdef KORVAN_PENDING_FLASH
void start_flash(f32, f32, u32) {}
#endif
#ifdef KORVAN_PENDING_SHADOWS
void set_flat_shadows(u8) {}
#endif

#ifdef KORVAN_PENDING_CAMERA
// With the centre at 0, scaling about it is a plain multiplication.
f32 view_centre_x = 0.0f;
f32 slow_motion_strength = 1.0f;
f32 slow_motion_duration = 0.0f;
f32 slow_motion_elapsed = 0.0f;
// No slot is handed out; set_camera_shake ignores whatever slot it is given.
int add_camera_shake(f32, f32) { return -1; }
void set_camera_shake(int, f32) {}
void track_boss(SceneObject*) {}
void untrack_boss(SceneObject*) {}
void project_to_view(const f32*, f32* out_x, f32* out_y) {
    // Each output is optional, and one that is supplied is set to 0, so the caller does not read
    // an uninitialised value.
    if (out_x) *out_x = 0.0f;
    if (out_y) *out_y = 0.0f;
}
bool is_on_screen(f32, f32, f32, f32, f32) { return false; }
#endif

#ifdef KORVAN_PENDING_GAME_STATE
f32 game_time = 0.0f;
u8 ships_dying = 0;
#endif
#ifdef KORVAN_PENDING_CONTROL
void add_control_damping(f32, f32) {}
#endif
