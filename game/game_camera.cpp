// The camera's lagging follow, tilt and sway, its two views (the plain one and the shaken one
// the level uses for its ground side), the screen axes derived from it, the shakes, the boss
// bar and the slow-motion state.
#include "game/game_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compat/crt/rand.h"
#include "compat/d3dx9/d3dx9.h"
#include "game/game_state.h"
#include "game/screen_common.h"
#include "render/state_cache.h"
#include "scene/level.h"

f32 camera_fov = 0.3768f;
// is_on_screen and the collisions' flattening use the number 6 directly, so a different height
// here would not reach them.
f32 camera_height = 6.0f;
// Added to a level z to get a drawing z; the eye therefore sits at level z 0.
f32 view_z = 1.7f;
// The place view_centre_x eases towards, not the camera's present position.
f32 camera_x = 0.0f;
f32 camera_tilt = -0.19f;
f32 camera_sway_target = 0.0f;
f32 camera_sway = 0.0f;
f32 previous_ship_x[2] = {};
f32 camera_direction[3] = {0.0f, 0.0f, 1.0f};
f32 camera_up[3] = {0.0f, 0.0f, 1.0f};
f32 shake_offset[3] = {};
f32 eye_direction[3] = {0.0f, -1.0f, 0.0f};
f32 screen_up_offset = 0.0f;
f32 screen_right[3] = {};
f32 screen_right_offset = 0.0f;

// A strength of 0 marks a free slot, here and in constant_shakes.
TimedShake timed_shakes[kShakeSlots] = {};
f32 constant_shakes[kShakeSlots] = {};
f32 camera_shake = 0.0f;

BossEntry boss_entries[kBossSlots] = {};
f32 boss_bar_visibility = 0.0f;
f32 boss_bar_target = 0.0f;
f32 boss_percent = 0.0f;

namespace {

constexpr f32 kMaxTilt = 0.1178333f;
constexpr f32 kMaxSway = 0.07f;
constexpr f32 kRandUnit = 0.00003051851f;  // 0..32767 onto 0..1

f32 dot(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Screen coordinates of a point; z is in level space, the axes in drawing space.
f32 screen_v(f32 x, f32 y, f32 z) {
    const f32 p[3] = {x, y, z + view_z};
    return dot(camera_up, p) + screen_up_offset;
}
f32 screen_u(f32 x, f32 y, f32 z) {
    const f32 p[3] = {x, y, z + view_z};
    return dot(screen_right, p) + screen_right_offset;
}

// Takes its up vector from camera_up, which must be set for the frame before this is called.
void look_at(D3DXMATRIX* out, const f32 eye[3], const f32 target[3]) {
    const D3DXVECTOR3 e(eye[0], eye[1], eye[2]), t(target[0], target[1], target[2]);
    const D3DXVECTOR3 up(camera_up[0], camera_up[1], camera_up[2]);
    D3DXMatrixLookAtLH(out, &e, &t, &up);
}

ParticleSystem* hud_panel_system() {
    if (!hud_panel || hud_panel->part_count == 0 || !hud_panel->parts) return nullptr;
    return hud_panel->parts[0].particle_system;
}

}  // namespace

// Moves by a fraction of the gap but never by more than max_step, which must not be negative. With
// fraction 0.12 and limit 0.2, a gap of 1 moves 0.12 and a gap of 5 moves 0.2 rather than 0.6.
void ease_towards(f32* value, f32 target, f32 fraction, f32 max_step) {
    *value += std::clamp((target - *value) * fraction, -max_step, max_step);
}

// Order matters: the eased values set the direction and roll, these set both views, and the screen
// axes come last. Until this has run, is_on_screen and project_to_view answer for the previous
// frame's camera.
void update_game_camera(f32 dt) {
    camera_direction[0] = 0.0f, camera_direction[1] = -1.0f, camera_direction[2] = 0.0f;

    // Without a ship the target is the present tilt, so the camera holds still.
    f32 tilt_target = camera_tilt;
    if (main_ship) {
        const f32 main_x = main_ship->transform.position[0];
        f32 moved_left = previous_ship_x[0] - main_x;  // positive: the ships went to -x
        if (copilot_ship) moved_left += previous_ship_x[1] - copilot_ship->transform.position[0];
        // Only the sign of the ships' combined movement counts, so equal and opposite moves
        // cancel. At 1/15 per second the target goes from centre to its limit of 0.07 in about a
        // second.
        if (moved_left > 0.0f) camera_sway_target -= dt / 15.0f;
        if (moved_left < 0.0f) camera_sway_target += dt / 15.0f;
        previous_ship_x[0] = main_x;
        if (copilot_ship) previous_ship_x[1] = copilot_ship->transform.position[0];
        camera_sway_target = std::clamp(camera_sway_target, -kMaxSway, kMaxSway);
        // With two ships this is their average z divided by 6, the same scale as for one.
        tilt_target = copilot_ship
                          ? (main_ship->transform.position[2] + copilot_ship->transform.position[2]) / 12.0f
                          : main_ship->transform.position[2] / 6.0f;
    }

    // Per frame, not per second.
    if (!game_paused) {
        ease_towards(&camera_tilt, tilt_target, 0.12f, 0.2f);
        ease_towards(&view_centre_x, camera_x, 0.12f, 0.2f);
        ease_towards(&camera_sway, camera_sway_target, 0.2f, 0.2f);
    }
    // The limit applies to the direction alone; camera_tilt itself may run past it and must ease
    // back before the view moves again.
    camera_direction[2] = std::min(camera_tilt, kMaxTilt);
    set_world_z_offset(view_z);

    // The roll is a product, so a level tilt shows no roll whatever the sway. At both upper limits
    // it is 0.1178 * 0.07 * 10, about 0.082 radians.
    const f32 a = camera_direction[2] * camera_sway * 10.0f;
    camera_up[0] = std::sin(a), camera_up[1] = 0.0f, camera_up[2] = std::cos(a);
    D3DXVECTOR3 direction(camera_direction[0], camera_direction[1], camera_direction[2]);
    D3DXVec3Normalize(&direction, &direction);
    camera_direction[0] = direction.x, camera_direction[1] = direction.y, camera_direction[2] = direction.z;

    if (!game_paused) {
        // Each axis gets a random offset within plus or minus 0.01 times the shake, so at most
        // 0.01. While paused the last offset is kept and the picture stands still.
        const f32 range = 0.01f * camera_shake;
        shake_offset[0] = -range + static_cast<f32>(crt::rand()) * kRandUnit * 2.0f * range;
        shake_offset[2] = -range + static_cast<f32>(crt::rand()) * kRandUnit * 2.0f * range;
        shake_offset[1] = 0.0f;
    }

    f32 eye[3] = {view_centre_x, camera_height, view_z};
    f32 target[3];
    for (int i = 0; i < 3; ++i) target[i] = eye[i] + camera_direction[i];
    D3DXMATRIX view;
    look_at(&view, eye, target);
    level.set_view_matrix(&view.m[0][0]);
    // Eye and target move by the same offset, so the shaken view shifts without turning.
    for (int i = 0; i < 3; ++i) eye[i] += shake_offset[i], target[i] += shake_offset[i];
    look_at(&view, eye, target);
    level.set_projector_view_matrix(&view.m[0][0]);

    // Far off to the side the sum passes 1; the square root then takes 0 rather than a NaN.
    eye_direction[0] = view_centre_x * -1.2f;
    eye_direction[2] = camera_direction[2] * -3.6f;
    // The y part fills the vector up to unit length: a view centre at 0.5 gives x = -0.6, and with
    // a level tilt y = -0.8.
    eye_direction[1] = -std::sqrt(std::max(
        0.0f, 1.0f - eye_direction[0] * eye_direction[0] - eye_direction[2] * eye_direction[2]));
    set_eye_vector(eye_direction[0], eye_direction[1], eye_direction[2], 0.0f);

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, camera_fov, 1.33333f, 0.09f, 10.0f);
    set_projection_matrix(&projection);

    f32 p[3];
    // This point, 2.5 along the view direction, becomes the origin of the screen axes; looking
    // straight down from height 6 it lies at 3.5. The eye still carries the shake here, so the
    // axes move with the shaken view.
    for (int i = 0; i < 3; ++i) p[i] = eye[i] + 2.5f * camera_direction[i];
    const f32* up = camera_up;
    const f32* dir = camera_direction;
    // Cross product of direction and up. Looking straight down without roll it is (-1, 0, 0), so u
    // grows towards -x.
    screen_right[0] = up[2] * dir[1] - up[1] * dir[2];
    screen_right[1] = up[0] * dir[2] - up[2] * dir[0];
    screen_right[2] = up[1] * dir[0] - up[0] * dir[1];
    screen_up_offset = -dot(camera_up, p);
    screen_right_offset = -dot(screen_right, p);
}

bool is_on_screen(f32 x, f32 y, f32 z, f32 margin_x, f32 margin_z) {
    // A circle has no half size z, so its radius serves for both directions.
    if (margin_z == 0.0f) margin_z = margin_x;
    const f32 k = 0.4f * (6.0f - y);  // 1 at the ships' height 3.5
    const f32 v = screen_v(x, y, z), u = screen_u(x, y, z);
    // The visible area widens with distance below the eye: at y = 3.5 the half extents are 0.69 by
    // 0.55, at y = 1 twice that, each plus the margin.
    const f32 half_v = 0.55f * k + margin_z, half_u = 0.69f * k + margin_x;
    return -half_v <= v && v <= half_v && -half_u <= u && u <= half_u;
}

// Either output may be null when only the other is wanted.
void project_to_view(const f32 position[3], f32* out_x, f32* out_y) {
    if (out_x) *out_x = screen_u(position[0], position[1], position[2]);
    if (out_y) *out_y = screen_v(position[0], position[1], position[2]);
}

// Pass the ship's own position array rather than a copy: the sway correction at the end recognises
// the ship by that address.
void clamp_ship_to_screen(f32 position[3]) {
    constexpr f32 kEdgeV = 0.41f, kEdgeU = 0.57f;
    const f32 v = screen_v(position[0], position[1], position[2]);
    if ((v > kEdgeV || v < -kEdgeV) && camera_up[2] != 0.0f) {
        const f32 edge = v > 0.0f ? kEdgeV : -kEdgeV;
        // Solves the equation of screen_v for z with v set to the edge, then takes view_z off to
        // return to level space. The sideways clamp below uses this corrected z.
        position[2] = (edge - screen_up_offset - camera_up[0] * position[0] - camera_up[1] * position[1]) / camera_up[2] -
                      view_z;
    }
    const f32 u = screen_u(position[0], position[1], position[2]);
    if ((u > kEdgeU || u < -kEdgeU) && screen_right[0] != 0.0f) {
        const f32 edge = u > 0.0f ? kEdgeU : -kEdgeU;
        position[0] = (edge - screen_right_offset - screen_right[1] * position[1] -
                       screen_right[2] * (position[2] + view_z)) /
                      screen_right[0];
        // Not sideways movement for the sway.
        if (main_ship && position == main_ship->transform.position) previous_ship_x[0] = position[0];
        else if (copilot_ship && position == copilot_ship->transform.position) previous_ship_x[1] = position[0];
    }
}

// ---- camera shake ---------------------------------------------------------------------------

f32 shake_envelope(f32 t) { return t <= 0.25f ? (8.8f - 19.2f * t) * t : (3.3333f - 3.7333f * t) * t + 0.4f; }

// A duration of zero or less counts as already over; the envelope at 1 is 0, so such an effect
// does nothing.
f32 envelope_time(f32 elapsed, f32 duration) { return duration > 0.0f ? elapsed / duration : 1.0f; }

// A shake lives on in the camera of every later frame: a strength or duration that is not finite
// (from a plug-in) would leave the view NaN for good, and is refused.
int add_camera_shake(f32 strength, f32 duration) {
    // The result is a slot index, or -1 when refused or full. Timed and constant shakes number
    // their slots separately, and set_camera_shake takes only the index of a constant one.
    if (!std::isfinite(strength) || !std::isfinite(duration) || strength <= 0.0f) return -1;
    if (duration > 0.0f) {
        for (int i = 0; i < kShakeSlots; ++i)
            if (timed_shakes[i].strength == 0.0f) {
                timed_shakes[i] = {0.0f, duration, strength};
                return i;
            }
        return -1;
    }
    for (int i = 0; i < kShakeSlots; ++i)
        if (constant_shakes[i] == 0.0f) {
            constant_shakes[i] = strength;
            return i;
        }
    return -1;
}

void set_camera_shake(int slot, f32 strength) {
    if (slot < 0 || slot >= kShakeSlots || !std::isfinite(strength)) return;
    // Setting 0 also frees the slot, so the next constant shake may be given the same index.
    constant_shakes[slot] = strength < 0.0f ? 0.0f : strength;
}

void reset_camera_shakes() {
    camera_shake = 0.0f;
    for (TimedShake& s : timed_shakes) s = {};
    for (f32& s : constant_shakes) s = 0.0f;
}

void update_camera_shake(f32 dt) {
    camera_shake = 0.0f;
    for (TimedShake& s : timed_shakes) {
        if (s.strength == 0.0f) continue;
        s.elapsed += dt;
        // Dividing is possible because add_camera_shake puts only positive durations in this
        // table.
        if (s.elapsed <= s.duration) camera_shake += s.strength * shake_envelope(s.elapsed / s.duration);
        else s = {};
    }
    for (f32 s : constant_shakes)
        if (s != 0.0f) camera_shake += s;
    // Shakes add up but stop at 1: two of 0.7 give 1, not 1.4.
    camera_shake = std::min(camera_shake, 1.0f);
}

// ---- boss bar -------------------------------------------------------------------------------

namespace {
// What the parts have left: a destroyed part counts 0, however far below 0 its last hit took it,
// so that it neither eats into the other parts' share nor keeps the bar up when all are gone.
f32 part_hit_point_sum(const SceneObject* object) {
    f32 sum = 0.0f;
    if (object->parts)
        for (u32 i = 0; i < object->part_count; ++i) sum += std::max(object->parts[i].hit_points, 0.0f);
    return sum;
}
}  // namespace

void track_boss(SceneObject* object) {
    if (!object) return;
    for (BossEntry& e : boss_entries)
        if (!e.object) {
            // The total is fixed at this moment, so an object should have its full hit points when
            // it is tracked. The serial tells it from a later object that reuses the same record.
            e = {object, object->serial, part_hit_point_sum(object)};
            return;
        }
}

void untrack_boss(SceneObject* object) {
    for (BossEntry& e : boss_entries)
        if (e.object && e.object == object) {
            e = {};
            return;
        }
}

void update_boss_bar(f32 dt) {
    f32 remaining = 0.0f, total = 0.0f;
    for (const BossEntry& e : boss_entries) {
        if (!e.object) continue;
        total += e.total_hit_points;
        // A boss that is gone adds nothing here but stays in the total. With bosses of 600 and
        // 400, the first destroyed and the second at 200, the bar shows 20 percent.
        if (e.object->state == OBJECT_ACTIVE && e.object->serial == e.serial) remaining += part_hit_point_sum(e.object);
    }
    // The entries go only when every boss is finished. The local total still holds for this frame,
    // so the bar shows 0 percent once before its target turns to hidden on the next.
    if (remaining == 0.0f && total != 0.0f)
        for (BossEntry& e : boss_entries) e = {};
    boss_bar_target = total != 0.0f ? 1.0f : 0.0f;
    move_toward(&boss_bar_visibility, boss_bar_target, dt * 0.5f);
    boss_percent = total != 0.0f ? remaining * 100.0f / total : 0.0f;
    if (ParticleSystem* panel = hud_panel_system()) {
        // The HUD panel's block: 24 boss percent, 28 boss bar visibility.
        std::memcpy(panel->params + 24, &boss_percent, sizeof(f32));
        std::memcpy(panel->params + 28, &boss_bar_visibility, sizeof(f32));
    }
}

// ---- slow motion ----------------------------------------------------------------------------

f32 apply_slow_motion(f32 dt) {
    // Written as a negation so that a NaN strength also leaves dt alone.
    if (!(slow_motion_strength > 0.0f)) return dt;
    // Counts the unslowed dt, so the effect does not stretch its own duration.
    slow_motion_elapsed += dt;
    if (slow_motion_elapsed <= slow_motion_duration) {
        const f32 t = envelope_time(slow_motion_elapsed, slow_motion_duration);
        // The envelope peaks near 1.144, and 0.87 brings that to about 0.995. Strength 0.5 then
        // roughly halves dt at the peak, and strength 1 nearly stops it.
        const f32 e = std::clamp(shake_envelope(t) * 0.87f, 0.0f, 1.0f);
        return dt * (1.0f - e * slow_motion_strength);
    }
    slow_motion_strength = 0.0f;
    slow_motion_elapsed = 0.0f;
    return dt;
}
