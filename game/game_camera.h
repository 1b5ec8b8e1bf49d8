// The game camera over the sea: it follows the ships with a lag, tilts with their forward
// position and sways to the side they move to. From it come the two screen axes that test
// what is on screen, keep the ships inside the view and project points for the plug-ins.
// Also the camera shakes, the boss bar and the slow-motion state that the plug-ins drive.
#pragma once

#include "platform/types.h"
#include "plugin_api/scene_records.h"
#include "scene/play_state.h"  // view_centre_x and the slow motion

// ---- camera ---------------------------------------------------------------------------------
extern f32 camera_fov;     // vertical field of view, radians
extern f32 camera_height;  // the eye's y
extern f32 view_z;         // the eye's z: the level's scroll
extern f32 camera_x;       // where the view should be centred
extern f32 camera_tilt;
extern f32 camera_sway_target;
extern f32 camera_sway;  // -0.07..0.07
extern f32 previous_ship_x[2];
extern f32 camera_direction[3];
extern f32 camera_up[3];
extern f32 shake_offset[3];   // jitter of the projector view
extern f32 eye_direction[3];  // unit vector for the shaders and the plug-ins
// The screen axes: v = up . p + up_offset, u = right . p + right_offset (p in drawing space, z
// moved by view_z), both zero 2.5 ahead of the shaken eye.
extern f32 screen_up_offset;
extern f32 screen_right[3];
extern f32 screen_right_offset;

// value += clamp((target - value) x fraction, -max_step, max_step).
void ease_towards(f32* value, f32 target, f32 fraction, f32 max_step);
void update_game_camera(f32 dt);
// margin_z 0 takes margin_x.
bool is_on_screen(f32 x, f32 y, f32 z, f32 margin_x, f32 margin_z);
// out_x the horizontal screen coordinate, out_y the vertical one.
void project_to_view(const f32 position[3], f32* out_x, f32* out_y);
// Puts the ship back onto the edge it crossed (v within +-0.41, then u within +-0.57).
void clamp_ship_to_screen(f32 position[3]);

// ---- camera shake ---------------------------------------------------------------------------
inline constexpr int kShakeSlots = 8;
struct TimedShake {
    f32 elapsed, duration, strength;  // free when strength is 0
};
extern TimedShake timed_shakes[kShakeSlots];
extern f32 constant_shakes[kShakeSlots];  // free when 0
extern f32 camera_shake;  // 0..1, this frame's sum

// The slot, or -1 when strength <= 0 or no slot is free; a duration <= 0 makes a constant shake.
int add_camera_shake(f32 strength, f32 duration);
// Constant slots only; a negative strength is 0, which frees the slot.
void set_camera_shake(int slot, f32 strength);
void reset_camera_shakes();
void update_camera_shake(f32 dt);
// The envelope of a timed shake at t = elapsed / duration (also the control damping's and the
// slow motion's).
f32 shake_envelope(f32 t);
// elapsed / duration, or 1 (where the envelope is 0) for a duration of 0: a slow motion or a
// damping that has not run yet, seen in a paused frame, must not make the step NaN.
f32 envelope_time(f32 elapsed, f32 duration);

// ---- boss bar -------------------------------------------------------------------------------
inline constexpr int kBossSlots = 16;
struct BossEntry {
    SceneObject* object;  // null: free
    u32 serial;
    f32 total_hit_points;
};
extern BossEntry boss_entries[kBossSlots];
extern f32 boss_bar_visibility;
extern f32 boss_bar_target;
extern f32 boss_percent;  // the last value handed to the HUD panel

void track_boss(SceneObject* object);
void untrack_boss(SceneObject* object);
void update_boss_bar(f32 dt);

// ---- slow motion ----------------------------------------------------------------------------
// The game's time step under the slow motion (play_state.h holds its values), after the pause
// and the cap: the step shrinks by the shake envelope x 0.87 x strength, and the slow motion ends
// when its duration is over. A duration of 0 ends with the first positive step; a step of 0
// before it stays 0.
f32 apply_slow_motion(f32 dt);
