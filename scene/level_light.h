// The level's one directional light, whose colour and direction follow the level's light keys
// along its time, and the ambient light that follows the colour.
#pragma once

#include "platform/types.h"

struct LightColourKey {
    i32 time;  // ticks (tenths of a second)
    f32 r, g, b;  // 0..1
};

struct LightDirectionKey {
    i32 time;  // ticks
    f32 yaw, pitch;  // radians
};

// The tables belong to the level and are used in place; null and 0 empty them.
void set_light_direction_keys(const LightDirectionKey* keys, u32 count);
void set_light_colour_keys(const LightColourKey* keys, u32 count);
void set_light_brightness(f32 value);
// Sets light 0 and the ambient colour for `time` seconds of the game's light clock.
void update_level_light(f32 time);

extern const LightColourKey* light_colour_keys;
extern u32 light_colour_key_count;
extern const LightDirectionKey* light_direction_keys;
extern u32 light_direction_key_count;
extern f32 light_brightness;
extern const LightColourKey default_colour_key;
extern const LightDirectionKey default_direction_key;
