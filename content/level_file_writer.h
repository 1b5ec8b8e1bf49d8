// The level file "fase.qzf" laid out record by record, for the tests and the demo data.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace content {

struct LevelFileInstance {
    i32 tick;
    i32 object_index;     // into object_names; -1 invalid
    i32 behaviour_index;  // into behaviour_names; -1 invalid
    f32 x, z;             // file units: placement happens when read
    u32 type;             // the pool
    u32 params[4];
};

struct LevelFileMarker {
    u32 tick;
    i32 speed_thousandths;
};

struct LevelFileColourKey {
    u32 tick;
    u32 colour;  // 0x00BBGGRR
};

struct LevelFileDirectionKey {
    u32 tick;
    i32 yaw_degrees, pitch_degrees;
};

struct LevelFileWater {
    f32 sim_a = 0.25f, sim_b = 0.5f, sim_c = 0.17f, drop_strength = 0.5f, distortion = 0.5f,
        reflection_strength = 0.3f;
    u32 ambient = 0x4C4C4C4C, diffuse = 0xB2B2B2B2, specular_level = 0xFFFFFFFF;
    u32 specular_power = 1000;  // read back as value x 0.086 + 10
};

struct LevelFile {
    std::string magic = "QZF01   ";  // eight bytes; another text makes a damaged file
    f32 header_value = 1.0f;
    std::vector<LevelFileMarker> markers;
    std::vector<LevelFileInstance> instances;
    std::vector<std::string> object_names;
    std::vector<std::string> behaviour_names;
    std::vector<LevelFileColourKey> colour_keys;
    std::vector<LevelFileDirectionKey> direction_keys;
    std::vector<u8> sequence_lists[2];  // the bytes after each list's length; empty: length 0
    f32 light_heights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    u32 lighting_flags[4] = {0, 1, 0, 0};  // reflection, background, two shadow options
    f32 shadow_plane = 0.0f;
    f32 ambient_brightness = 0.3f;
    u32 background_colours[3] = {0x4C4C4C4C, 0xB2B2B2B2, 0xFFFFFFFF};
    f32 background_floats[2] = {16.0f, -0.75f};
    u32 music_tag = 0;  // 4: the times and names follow
    f32 music_fade_start = 0.0f, music_switch_delay = 0.0f;
    std::string music_names[2];
    std::vector<u32> suspend_ticks;
    u32 takeoff_flag = 0;
    u32 water_flag = 0;
    LevelFileWater water;
    f32 background_alpha = 1.0f;
    u32 background_plain = 0;
    // Counts written in place of the lists' sizes when set (for damaged files); ~0u: the size.
    u32 marker_count_override = ~0u, instance_count_override = ~0u, colour_count_override = ~0u,
        direction_count_override = ~0u, suspend_count_override = ~0u;
    u32 sequence_length_override[2] = {~0u, ~0u};
};

std::vector<u8> write_level_file(const LevelFile& level);

// A sequence list blob: groups of sequence names.
std::vector<u8> write_sequence_list(const std::vector<std::vector<std::string>>& groups);

}  // namespace content
