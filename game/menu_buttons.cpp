// The swinging-button machinery: the spring, the hit shape of a button and the blink curve.
#include <cmath>

#include "game/main_menu.h"
#include "game/screen_common.h"
#include "platform/main_window.h"
#include "plugin_api/scene_records.h"

namespace {

// Moves each button on two springs, tilt and swing, and turns the result into the pose of its
// parts. update_button_spring runs once per frame per button: it steps both springs, lets a hit by
// hit_test_menu_button kick them and raise the menu code, then poses parts 1 to 3. The click in
// mouse_state is shared, so the first button that takes it clears it. The blink runs apart from
// this, on a timer in the same state.
struct Box {
    f32 x0, x1, z0, z1;  // offsets from the button's x and from its z + 0.085
};
constexpr Box kButtonShape[] = {
    {-0.10f, 0.27f, -0.18f, 0.05f}, {0.27f, 0.48f, -0.13f, -0.03f}, {0.27f, 0.34f, -0.03f, 0.05f},
    {0.34f, 0.40f, -0.03f, 0.01f},  {0.27f, 0.30f, -0.16f, -0.13f}, {-0.20f, -0.10f, -0.13f, 0.03f},
    {-0.15f, -0.10f, -0.18f, 0.05f},
};

}  // namespace

// With x 512, goal 0, stiffness 0.7, damping 0.4 and k 0.1, a is -35.84, x becomes 510.208 and v
// becomes -34.4064.
void spring_step(f32* x, f32* v, f32 goal, f32 stiffness, f32 damping, f32 k) {
    const f32 a = (*x - goal) * -stiffness * k;
    *x += (0.5f * a + *v) * k;
    *v = (*v + a) * (1.0f - damping * k);
}

void update_button_spring(SceneObject* object, MenuSwingState* state, f32 dt) {
    const f32 k = 10.0f * dt;
    // Both goals are overshot before the button settles; the weaker damping of the open state lets
    // it swing longer.
    if (!state->open) {
        spring_step(&state->tilt, &state->tilt_velocity, 0.0f, 0.8f, 0.725f, k);
        spring_step(&state->swing, &state->swing_velocity, 512.0f, 0.8f, 0.8f, k);
    } else {
        spring_step(&state->tilt, &state->tilt_velocity, 0.0f, 0.7f, 0.32f, k);
        spring_step(&state->swing, &state->swing_velocity, 0.0f, 0.7f, 0.4f, k);
    }
    const f32 s = state->mirrored ? -1.0f : 1.0f;
    if (!object) return;
    if (state->open && mouse_state.clicked && !state->click_locked &&
        hit_test_menu_button(mouse_state.click_x, mouse_state.click_y, object, state)) {
        // The kick grows with the distance from the button's x: 0.1 to the right gives -28, or +28
        // when mirrored.
        state->swing_velocity += -(mouse_state.click_x - object->transform.position[0]) * s * 280.0f;
        state->tilt_velocity += (mouse_state.click_y - object->transform.position[1]) * 300.0f;
        mouse_state.clicked = 0;
        menu_code = state->menu_code;
    }
    if (object->part_count < 4 || !object->parts) return;
    ObjectPart* parts = object->parts;
    parts[1].transform.rotation[0] = state->tilt * 0.0030664064f;
    parts[1].transform.rotation[2] = s * state->swing * 0.0026984375f;
    for (int i = 2; i <= 3; ++i)
        for (int axis = 0; axis < 3; ++axis) parts[i].transform.rotation[axis] = parts[1].transform.rotation[axis];
    // Swing 0 gives f of about 0.098, and the folded 512 gives 1.098, cut to 1.
    f32 f = (state->swing + 50.0f) * 0.001953125f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    parts[1].morph_weights[0] = 1.0f - f;
    parts[1].morph_weights[1] = f;
}

bool hit_test_menu_button(f32 click_x, f32 click_y, SceneObject* object, MenuSwingState* state) {
    if (!object) return false;
    const f32 cx = 1.15f * click_x, cy = 1.15f * click_y;
    const f32 x = object->transform.position[0], z = object->transform.position[2] + 0.085f;
    for (const Box& box : kButtonShape) {
        const f32 a = state->mirrored ? -box.x1 : box.x0;
        // Mirroring negates and swaps the ends, so 0.27 to 0.48 becomes -0.48 to -0.27.
        const f32 b = state->mirrored ? -box.x0 : box.x1;
        if (cx > x + a && cx < x + b && cy > z + box.z0 && cy < z + box.z1) return true;
    }
    return false;
}

int blink_alpha_value(f32* blink_timer) {
    const f32 t = *blink_timer;
    f32 v;
    if (t < 0.0f) return -1;
    if (t < 2.0f) v = 0.0f;
    else if (t < 2.8f) v = (t - 2.0f) * 318.75f;
    else if (t < 3.3f) v = (t - 2.8f) * 510.0f;
    else if (t < 4.0f) v = (t - 3.3f) * 364.2857f;
    else if (t < 4.4f) v = (t - 4.0f) * 637.5f;
    else if (t < 5.6f) v = (t - 4.4f) * 212.49998f;
    else if (t < 10.0f) {
        while (*blink_timer > 5.8f) *blink_timer -= 0.2f;
        // The wound-back timer stays at or below 5.8, so the shimmer runs between about 204 and
        // 255: 5.9 goes back to 5.7 and gives 229.
        v = (*blink_timer - 4.8f) * 255.0f;
    } else {
        v = 255.0f - (t - 10.0f);
        if (v < 0.0f) v = 0.0f;
    }
    // The negated test also turns a NaN into 0.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    return static_cast<int>(v);
}

void blink_frame_alpha(SceneObject* object, u32 part, MenuSwingState* state, f32 dt) {
    state->blink_timer += dt * 10.0f * state->blink_speed;
    const int v = blink_alpha_value(&state->blink_timer);
    if (v < 0 || !object || part >= object->part_count || !object->parts) return;
    set_part_alpha(object->parts[part], static_cast<u32>(v));
}
