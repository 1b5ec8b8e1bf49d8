/*
 * Blends the level's light at a given time from two key tables and passes the result on as light 0
 * and the ambient colour. The setters keep the caller's pointers, so the arrays must stay alive
 * while update_level_light can run. Each update picks the two keys around the current tick, then
 * weights them by the fractional time.
 */
#include "scene/level_light.h"

#include <cmath>

#include "render/lights.h"

const LightColourKey* light_colour_keys = nullptr;
u32 light_colour_key_count = 0;
const LightDirectionKey* light_direction_keys = nullptr;
u32 light_direction_key_count = 0;
f32 light_brightness = 0.3f;
const LightColourKey default_colour_key = {0, 1.0f, 1.0f, 1.0f};
// Yaw 270 and pitch 45 degrees: update_level_light turns them into the direction (-0.707, -0.707,
// 0).
const LightDirectionKey default_direction_key = {0, 4.712389f, 0.7853982f};

void set_light_direction_keys(const LightDirectionKey* keys, u32 count) {
    light_direction_keys = keys;
    light_direction_key_count = keys ? count : 0;
}

void set_light_colour_keys(const LightColourKey* keys, u32 count) {
    light_colour_keys = keys;
    light_colour_key_count = keys ? count : 0;
}

void set_light_brightness(f32 value) { light_brightness = value; }

namespace {

// The keys around tick t, in a table that need not be sorted; equal times go to the first.
template <typename Key>
void bracket(const Key* keys, u32 count, i32 t, const Key& fallback, const Key*& previous, const Key*& next) {
    previous = nullptr;
    next = nullptr;
    if (!keys || count < 1) {
        previous = next = &fallback;
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        const Key& key = keys[i];
        if (key.time <= t && (!previous || key.time > previous->time)) previous = &key;
        if (key.time >= t && (!next || key.time < next->time)) next = &key;
    }
    // Before the first key the blend starts from the fallback at time 0; past the last key the
    // pair collapses to one key and its value holds.
    if (!previous) previous = &fallback;
    if (!next) next = previous;
}

template <typename Key>
f32 blend_factor(f32 kt, const Key* previous, const Key* next) {
    // Also avoids a division by zero when the tick falls exactly on a key. With keys at 10 and 30,
    // kt 15 gives 0.25.
    if (next->time == previous->time) return 0.0f;
    // Key times come from the level file: their difference can pass the range of an i32.
    const i64 span = static_cast<i64>(next->time) - previous->time;
    return (kt - static_cast<f32>(previous->time)) / static_cast<f32>(span);
}

// Ticks as an int, saturated: a light clock far outside the range must not be undefined.
i32 whole_ticks(f32 kt) {
    if (!std::isfinite(kt)) return 0;
    // The largest float below 2^31; casting anything above it to i32 is undefined.
    if (kt >= 2147483520.0f) return 2147483520;
    if (kt <= -2147483520.0f) return -2147483520;
    return static_cast<i32>(kt);
}

}  // namespace

void update_level_light(f32 time) {
    const f32 kt = time * 10.0f;
    const i32 t = whole_ticks(kt);

    const LightColourKey *c0, *c1;
    bracket(light_colour_keys, light_colour_key_count, t, default_colour_key, c0, c1);
    const f32 fc = blend_factor(kt, c0, c1);
    const f32 r = (1.0f - fc) * c0->r + fc * c1->r;
    const f32 g = (1.0f - fc) * c0->g + fc * c1->g;
    const f32 b = (1.0f - fc) * c0->b + fc * c1->b;

    const LightDirectionKey *d0, *d1;
    bracket(light_direction_keys, light_direction_key_count, t, default_direction_key, d0, d1);
    const f32 fd = blend_factor(kt, d0, d1);
    const f32 a = d0->yaw;
    f32 bb = d1->yaw;
    // For yaws within one turn: 0.2 to 6.0 differs by 5.8, so the target becomes -0.283 and the
    // light turns back 0.483 instead.
    if (bb < a) bb += 6.2831855f;
    if (bb - a > 3.1415927f) bb -= 6.2831855f;  // the short way round
    const f32 yaw = (1.0f - fd) * a + fd * bb;
    const f32 pitch = (1.0f - fd) * d0->pitch + fd * d1->pitch;

    // A unit vector; positive pitch points it downwards.
    set_light_params(0, std::cos(pitch) * std::sin(yaw), -std::sin(pitch), -std::cos(yaw) * std::cos(pitch), r, g, b,
                     1.0f);
    set_ambient_colour(light_brightness * r, light_brightness * g, light_brightness * b, 1.0f);
}
