/*
 * Sets key tables for the level's light, calls update_level_light with a time in seconds and reads
 * the outcome from light_table[0] and ambient_colour. Key times are in ticks, ten to the second.
 * The tables are global pointers, so tests set them back to null before their local keys go away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/lights.h"
#include "scene/level_light.h"

namespace {

struct ColourCase {
    const char* what;
    std::vector<LightColourKey> keys;
    f32 time;  // seconds
    f32 r, g, b;
};

TEST(LevelLight, ColourFollowsTheBracketingKeys) {
    // White counts as a key at tick 0 when the first key comes later: at 2 s, tick 20 of 50 on the
    // way to black, 1 - 0.4 = 0.6 is left. At -2.0e8 s the tick is -2.0e9, about 0.0343 of the
    // full i32 span.
    const ColourCase cases[] = {
        {"even mix at 5 s", {{0, 1, 0, 0}, {100, 0, 0, 1}}, 5.0f, 0.5f, 0.0f, 0.5f},
        {"past the last key", {{0, 1, 0, 0}, {100, 0, 0, 1}}, 12.0f, 0.0f, 0.0f, 1.0f},
        {"from white before the first key", {{50, 0, 0, 0}}, 2.0f, 0.6f, 0.6f, 0.6f},
        {"first of two equal keys", {{0, 1, 0, 0}, {0, 0, 1, 0}}, 0.0f, 1.0f, 0.0f, 0.0f},
        {"unsorted table", {{100, 0, 0, 1}, {0, 1, 0, 0}}, 5.0f, 0.5f, 0.0f, 0.5f},
        {"no table: white", {}, 3.0f, 1.0f, 1.0f, 1.0f},
        // Key times at the ends of their range: the span between them does not fit an i32.
        {"keys at both ends, midway", {{INT32_MIN, 0, 0, 0}, {INT32_MAX, 1, 1, 1}}, 0.0f, 0.5f, 0.5f, 0.5f},
        {"keys at both ends, near the first", {{INT32_MIN, 0, 0, 0}, {INT32_MAX, 1, 1, 1}}, -2.0e8f, 0.0343387f,
         0.0343387f, 0.0343387f},
        {"between the lowest key and tick 10", {{INT32_MIN, 0, 0, 0}, {10, 1, 1, 1}}, 0.5f, 1.0f, 1.0f, 1.0f},
    };
    set_light_direction_keys(nullptr, 0);
    set_light_brightness(1.0f);
    for (const ColourCase& c : cases) {
        set_light_colour_keys(c.keys.empty() ? nullptr : c.keys.data(), static_cast<u32>(c.keys.size()));
        update_level_light(c.time);
        EXPECT_NEAR(light_table[0].r, c.r, 1e-5) << c.what;
        EXPECT_NEAR(light_table[0].g, c.g, 1e-5) << c.what;
        EXPECT_NEAR(light_table[0].b, c.b, 1e-5) << c.what;
    }
    set_light_colour_keys(nullptr, 0);
}

TEST(LevelLight, YawTakesTheShortWayRound) {
    const LightDirectionKey keys[] = {{0, 6.0f, 0.0f}, {10, 0.2f, 0.0f}};
    set_light_direction_keys(keys, 2);
    update_level_light(0.5f);  // tick 5
    // From 6.0 down to 0.2 is more than half a turn, so 0.2 is taken one turn higher, as 6.4832. A
    // plain mix would give 3.1, nearly the opposite direction.
    const f32 yaw = 0.5f * 6.0f + 0.5f * (0.2f + 6.2831855f);  // about 6.2416
    EXPECT_NEAR(light_table[0].x, std::sin(yaw), 1e-5);
    EXPECT_NEAR(light_table[0].z, -std::cos(yaw), 1e-5);
    set_light_direction_keys(nullptr, 0);
    update_level_light(0.0f);  // default: yaw 3 pi / 2, pitch pi / 4
    EXPECT_NEAR(light_table[0].x, -0.70710678f, 1e-5);
    EXPECT_NEAR(light_table[0].y, -0.70710678f, 1e-5);
}

TEST(LevelLight, AmbientIsTheColourScaledByTheBrightness) {
    const LightColourKey key = {0, 1.0f, 0.5f, 0.0f};
    set_light_colour_keys(&key, 1);
    set_light_brightness(0.3f);
    // Tick 10 lies past the only key, so its colour holds and green becomes 0.5 * 0.3 = 0.15.
    update_level_light(1.0f);
    EXPECT_NEAR(ambient_colour[0], 0.3f, 1e-6);
    EXPECT_NEAR(ambient_colour[1], 0.15f, 1e-6);
    EXPECT_NEAR(ambient_colour[2], 0.0f, 1e-6);
    set_light_colour_keys(nullptr, 0);
}

}  // namespace
