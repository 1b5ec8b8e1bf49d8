// The three movement models and the fast escape. Velocities are in the models'
// own units: keys and joystick -300..300 (x 0.002 per second in world units), mouse -12..12
// (x 0.05).
#include "game/ship_control.h"

#include <algorithm>
#include <cmath>

#include "compat/crt/rand.h"
#include "compat/dinput/dinput.h"
#include "game/game_camera.h"
#include "game/guns.h"
#include "game/pilot_profile.h"
#include "platform/input_manager.h"
#include "platform/sound_manager.h"

// Turns device input into the movement of the player ships. Each frame poll_ship_input gathers
// mouse and joystick state into a ShipInput, which control_player_ship then reads together with
// the key states and one ControlSet. Each axis runs through move_axis, which updates the
// velocities in the ControlSet and the ship's position. An escape takes over the whole ship until
// its curve ends. The bindings must have been decoded before the first control step, since the
// axis kind decides how the move slots are read.
ControlSet player_controls[2] = {};

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kTwoPi = 6.2831853f;
constexpr f32 kMaxVelocity = 300.0f;
constexpr f32 kMaxMouseSpeed = 12.0f;
constexpr f32 kArcadeStep = 0.6f;  // world units per second
constexpr f32 kEscapeCost = 20.0f;

// Braking of the key model: 5 x 200 per second towards 0, stopping exactly there.
f32 braking(f32 velocity, f32 dt) {
    // The caller multiplies the result by dt x 200. Close to zero the value is chosen to cancel
    // the velocity: 10 at dt 0.02 would lose 20, so -10 / 4 = -2.5 is returned, and -2.5 x 4 = -10
    // leaves 0. With dt 0 the division is never reached.
    if (velocity > 0.0f) return velocity - dt * 1000.0f < 0.0f ? -velocity / (dt * 200.0f) : -5.0f;
    if (velocity < 0.0f) return velocity + dt * 1000.0f > 0.0f ? -velocity / (dt * 200.0f) : 5.0f;
    return 0.0f;
}

// One axis of the ship: its velocity and mouse speed and the coordinate it moves. "Positive"
// is the binding that drives the velocity negative (right, forward).
struct Axis {
    // 0 is keys or buttons, 1 the mouse and 2 a joystick axis; move_axis leaves the ship alone for
    // other values.
    u32 kind;
    // The codes and the index with its invert flag come from the same two move slots of the
    // ControlSet; kind tells which reading is valid.
    u32 positive_code, negative_code;  // kind 0
    u32 axis_index, invert;            // kinds 1 and 2
    // These point into the ControlSet and the ship's transform, so move_axis changes the caller's
    // state directly.
    f32* velocity;
    f32* mouse_speed;
    f32* coordinate;
    bool negate_input;  // the forward axis reads the device values negated
};

// Returns the roll the model asks for (the forward axis does not use it).
f32 move_axis(const Axis& axis, ShipInput* in, bool arcade, f32 dt) {
    f32& velocity = *axis.velocity;
    f32& speed = *axis.mouse_speed;
    f32& c = *axis.coordinate;
    switch (axis.kind) {
    case 0: {
        const bool positive = is_control_down(axis.positive_code);
        const bool negative = is_control_down(axis.negative_code);
        f32 a = braking(velocity, dt);
        // Reversing pushes harder than speeding up: 20 x 200 = 4000 per second against 1800, so
        // full speed from rest takes 300 / 1800, about 0.17 s. With both keys down the positive
        // one wins.
        if (positive) a = velocity > 0.0f ? -20.0f : -9.0f;
        else if (negative) a = velocity < 0.0f ? 20.0f : 9.0f;
        velocity = std::clamp(velocity + a * dt * 200.0f, -kMaxVelocity, kMaxVelocity);
        // At full velocity the normal model covers 300 x 0.002 = 0.6 units per second, the same as
        // kArcadeStep. The arcade ship has that speed from the first frame and uses the velocity
        // only for its roll.
        if (!arcade) c -= dt * velocity * 0.002f;
        else if (positive) c += dt * kArcadeStep;
        else if (negative) c -= dt * kArcadeStep;
        // Full velocity gives a roll of about 0.92 rad. The mouse model reaches the same angle at
        // speed 12, with the sign turned because its speed runs opposite to velocity.
        return velocity * 0.0030664064f;
    }
    case 1: {
        const u32 index = axis.axis_index;
        f32 v = index < 3 ? in->mouse_delta[index] : 0.0f;
        if (axis.negate_input) v = -v;
        if (axis.invert) v = -v;
        // mouse_delta keeps its last value between polls, so the moved flag is what stops an old
        // movement from being added again.
        if (index < 3 && in->mouse_moved[index]) {
            in->mouse_active = 0.4f;
            const bool same_sign = speed == 0.0f || (speed > 0.0f) == (v > 0.0f);
            // Movement against the current speed counts over four times as much, for a quick turn:
            // a delta of 3 adds 0.1 in the same direction but about 0.43 against it.
            speed += v * (same_sign ? 1.0f / 30.0f : 1.0f / 7.0f);
        }
        // Once the mouse has rested, slow speeds fade by 7 per second, so 3.5 is gone after half a
        // second. A speed of 9 or more does not fade and the ship keeps gliding.
        if (in->mouse_active == 0.0f) {
            if (speed > 0.0f && speed < 9.0f) speed = std::max(0.0f, speed - 7.0f * dt);
            else if (speed < 0.0f && speed > -9.0f) speed = std::min(0.0f, speed + 7.0f * dt);
        }
        speed = std::clamp(speed, -kMaxMouseSpeed, kMaxMouseSpeed);
        const f32 step = dt * speed * 0.05f;
        // While the mouse is active the arcade ship follows it like the others; afterwards it
        // moves at the constant 12 x 0.05 = 0.6 units per second until the speed falls within
        // 0.0667 of zero.
        if (!arcade || in->mouse_active != 0.0f) c += step;
        else if (speed > 0.0667f) c += dt * kMaxMouseSpeed * 0.05f;
        else if (speed < -0.0667f) c -= dt * kMaxMouseSpeed * 0.05f;
        return speed * -0.07666015625f;
    }
    case 2: {
        const u32 index = axis.axis_index;
        f32 v = index < 6 ? in->joystick_axes[index] : 0.0f;
        if (axis.negate_input) v = -v;
        if (axis.invert) v = -v;
        f32 a = velocity < 0.0f ? -2.0f * v : -v;
        // Near the centre the stick brakes like released keys. With the 0.012 scale of the poll, a
        // raw 41 gives 0.492 and brakes, while 42 gives 0.504 and steers.
        if (v > -0.5f && v < 0.5f) a = braking(velocity, dt);
        velocity = std::clamp(velocity + a * dt * 200.0f, -kMaxVelocity, kMaxVelocity);
        if (!arcade) c -= dt * velocity * 0.002f;
        else if (v > 0.5f) c += dt * kArcadeStep;
        else if (v < -0.5f) c -= dt * kArcadeStep;
        return velocity * 0.0030664064f;
    }
    default:
        return 0.0f;
    }
}

void start_escape(ControlSet* controls, f32 direction) {
    // Exactly 20 is refused; there must be more than the cost. Only the direction is set here, and
    // the movement begins at the next control_player_ship call.
    if (extreme_ammo > kEscapeCost) {
        extreme_ammo -= kEscapeCost;
        const f32 r = static_cast<f32>(crt::rand()) * 0.00003051851f;
        sound_manager.play_sound(r <= 0.5f ? "fastescape02" : "fastescape01", false);
        controls->escape_direction = direction;
    } else {
        play_refusal_sound();
    }
}

}  // namespace

f32 mouse_speed_factor(f32 mouse_speed) {
    // The sensitivity comes from the pilot file: a NaN there counts as 0.
    const f32 s = mouse_speed >= 0.0f ? std::min(mouse_speed, 1.0f) : 0.0f;
    // The curve is not monotonic: between its equal values at 0 and 0.25 it dips to 0.1 at 0.125,
    // then climbs to 5 at 1.
    return 6.4f * s * s - 1.6f * s + 0.2f;
}

void poll_ship_input(f32 dt, ShipInput* in) {
    if (!in) return;
    input_manager.read_keyboard();
    const f32 k = mouse_speed_factor(pilot_profile.get_mouse_speed());
    // Only the moved flags start afresh each frame. Deltas and button states persist, since the
    // device reports changes rather than current values.
    in->mouse_moved[0] = in->mouse_moved[1] = in->mouse_moved[2] = 0;
    u32 offset = 0, data = 0;
    while (input_manager.read_mouse_event(&offset, &data)) {
        switch (offset) {
        case DIMOFS_X:
        case DIMOFS_Y:
        case DIMOFS_Z: {
            // The DirectInput offsets of X, Y and Z are 0, 4 and 8, which gives the indices 0, 1
            // and 2.
            const u32 axis = offset / 4;
            in->mouse_moved[axis] = 1;
            in->mouse_delta[axis] = static_cast<f32>(static_cast<i32>(data)) * k;
            break;
        }
        case DIMOFS_BUTTON0:
        case DIMOFS_BUTTON1:
        case DIMOFS_BUTTON2:
        case DIMOFS_BUTTON3:
            // The high bit is set on a press and clear on a release, so the entry holds the
            // button's state until its next event.
            in->mouse_buttons[offset - DIMOFS_BUTTON0] = static_cast<u8>(data & 0x80);
            break;
        default:
            break;
        }
    }
    // Counts down by 10 per second, so the 0.4 set by a movement lasts 0.04 s unless another
    // movement renews it.
    if (in->mouse_active > 0.0f) in->mouse_active = std::max(0.0f, in->mouse_active - dt * 10.0f);
    DIJOYSTATE joystick{};
    // When the read fails, the axes and buttons keep the values of the last successful one.
    if (input_manager.read_joystick(0, &joystick)) {
        const LONG axes[6] = {joystick.lX, joystick.lY, joystick.lZ, joystick.lRx, joystick.lRy, joystick.lRz};
        for (int i = 0; i < 6; ++i) in->joystick_axes[i] = static_cast<f32>(axes[i]) * 0.012f;
        for (int i = 0; i < 32; ++i) in->joystick_buttons[i] = joystick.rgbButtons[i] & 0x80;
    }
}

bool step_speed_curve(f32 d, f32 L, f32 dt, f32* t, f32* position, f32* velocity) {
    if (*t > L) return true;
    const f32 h = L / 2.0f;
    f32 p, v;
    // Constant acceleration up to the middle, then the mirrored slowing down. For distance 0.9 and
    // length 7 both formulas agree at t = 3.5: position 0.45 and velocity about 0.257, so the
    // halves join without a jump.
    if (*t >= h) {
        const f32 u = *t - h;
        p = d / 2.0f + 2.0f * u * d / L - 2.0f * u * u * d / (L * L);
        v = (h - u) * 4.0f * d / (L * L);
    } else {
        p = 2.0f * *t * *t * d / (L * L);
        v = 4.0f * d * *t / (L * L);
    }
    // The results belong to the time before this step's advance; a null pointer skips its output.
    if (position) *position = p;
    if (velocity) *velocity = v;
    *t += dt * 10.0f;
    return false;
}

ControlSet controls_for_game(const ControlSet& saved) {
    ControlSet c{};
    for (int slot = 0; slot < kBindingSlotCount; ++slot) *binding_slot_code(&c, slot) = *binding_slot_code(&saved, slot);
    c.mouse_speed = saved.mouse_speed;
    decode_axis_bindings(&c);
    return c;
}

void decode_axis_bindings(ControlSet* c) {
    if (!c) return;
    // Decode a set only once. The axis codes are overwritten by small indices, so a second call
    // would find them below 1024 and turn the axis into a key binding.
    c->x_kind = 0;
    c->z_kind = 0;
    // Codes from 2048 are joystick axes, six in each sense. Code 2055 has offset 7, so move_left
    // becomes axis 1 and move_right, now the invert flag, 0; code 2049 gives axis 1 with the flag
    // set.
    if (c->move_left >= 2048) {
        const u32 offset = c->move_left - 2048;
        c->x_kind = 2;
        c->move_left = offset % 6;
        c->move_right = offset < 6 ? 1 : 0;
    } else if (c->move_left >= 1024) {
        const u32 offset = c->move_left - 1024;
        c->x_kind = 1;
        c->move_left = offset % 3;
        c->move_right = offset < 3 ? 1 : 0;
    }
    // Here move_forward takes the index and move_backward the flag. For the joystick the flag is
    // set from offset 6 upwards, unlike the other branches, which set it for the lower offsets.
    if (c->move_forward >= 2048) {
        const u32 offset = c->move_forward - 2048;
        c->z_kind = 2;
        c->move_forward = offset % 6;
        c->move_backward = offset >= 6 ? 1 : 0;
    } else if (c->move_forward >= 1024) {
        const u32 offset = c->move_forward - 1024;
        c->z_kind = 1;
        c->move_forward = offset % 3;
        c->move_backward = offset < 3 ? 1 : 0;
    }
}

void control_player_ship(ControlSet* controls, ShipInput* in, SceneObject* ship, f32 dt) {
    if (!controls || !in || !ship) return;

    // Applied before the escape branch, so damping slows an escape as well as normal steering.
    dt *= step_control_damping(dt);

    // The ship cannot be hit while it escapes.
    if (ship->parts && ship->part_count > 0) ship->parts[0].collidable = controls->escape_direction == 0.0f ? 1 : 0;

    f32* position = ship->transform.position;
    f32& roll = ship->transform.rotation[2];
    if (controls->escape_direction != 0.0f) {
        const f32 direction = controls->escape_direction;
        // Zero progress marks the first frame of an escape, when its starting position and roll
        // are recorded. The roll is stored relative to the escape direction.
        if (controls->escape_progress == 0.0f) {
            controls->escape_start_x = position[0];
            controls->escape_roll_start = -(direction * roll);
            controls->escape_progress = std::fabs(roll * -0.0011377777f * 0.10888889f);
            controls->escape_progress_start = controls->escape_progress;
        }
        f32 p = 0.0f;
        if (!step_speed_curve(0.9f, 7.0f, dt, &controls->escape_progress, &p, nullptr)) {
            // The curve of length 7 at 10 per second lasts 0.7 s, and the rest of a full turn is
            // spread over it. Escaping to the right from a roll of -0.5 leaves 5.78 rad to turn,
            // ending near -6.28, which is level again.
            roll -= (kTwoPi - controls->escape_roll_start) / (0.7f - controls->escape_progress_start) * direction * dt;
            position[0] = controls->escape_start_x + p * direction;
        } else {
            // A zero direction gives control back on the next call, and zero progress lets the
            // next escape record a new start.
            controls->escape_direction = 0.0f;
            controls->escape_progress = 0.0f;
            controls->escape_progress_start = 0.0f;
            // The loops below would never end on an infinite roll, since subtracting a turn leaves
            // it infinite.
            if (std::isfinite(roll)) {
                while (roll > kPi) roll -= kTwoPi;
                while (roll < -kPi) roll += kTwoPi;
            } else {
                roll = 0.0f;
            }
            controls->x_velocity = controls->x_mouse_speed = 0.0f;
            controls->z_velocity = controls->z_mouse_speed = 0.0f;
        }
        // Bindings are not read during an escape, so a held escape key cannot pay the cost again
        // until it is over.
        return;
    }

    const bool arcade = pilot_profile.get_selected_ship(ship == main_ship) != 0;
    // The two move slots are passed twice, first as key codes and then as axis index and invert
    // flag. The result becomes the ship's roll directly, so it levels out as the velocity falls.
    const Axis sideways = {controls->x_kind,      controls->move_right,     controls->move_left,
                           controls->move_left,   controls->move_right,     &controls->x_velocity,
                           &controls->x_mouse_speed, &position[0],          false};
    roll = move_axis(sideways, in, arcade, dt);
    const Axis forward = {controls->z_kind,       controls->move_forward,   controls->move_backward,
                          controls->move_forward, controls->move_backward,  &controls->z_velocity,
                          &controls->z_mouse_speed, &position[2],           true};
    move_axis(forward, in, arcade, dt);

    const u32 codes[6] = {controls->frontal_gun, controls->advanced_gun, controls->special_gun,
                          controls->extreme_gun, controls->escape_right, controls->escape_left};
    for (int i = 0; i < 6; ++i) controls->button_states[i] = is_control_down(codes[i]) ? 1 : 0;

    if (is_control_down(controls->escape_right)) start_escape(controls, 1.0f);
    if (is_control_down(controls->escape_left)) start_escape(controls, -1.0f);
}
