/*
 * Turns a LevelFile into the byte string of a level file by appending its fields to one ByteWriter
 * in a fixed order. Lists go out as a count followed by their records, and two blocks, music and
 * water, appear only when the word before them asks for them. Since nothing marks where a section
 * starts, a field added, dropped or moved here shifts everything after it, so a reader must follow
 * the same order. A second function builds the grouped name blob of a sequence list with the same
 * count-then-records scheme.
 */
#include "content/level_file_writer.h"

#include <initializer_list>

#include "content/byte_writer.h"

namespace content {

namespace {
// ~0u means "no override", so that one value can't itself be announced as a false count. With two
// markers and an override of 5 the file says 5 but still holds two records.
u32 count_of(size_t size, u32 override_count) { return override_count != ~0u ? override_count : u32(size); }
}  // namespace

std::vector<u8> write_level_file(const LevelFile& l) {
    ByteWriter w;
    w.put_text_field(l.magic, 8);
    w.put_f32(l.header_value);
    w.put_u32(count_of(l.markers.size(), l.marker_count_override));
    for (const auto& m : l.markers) {
        w.put_u32(m.tick);
        w.put_i32(m.speed_thousandths);
    }
    w.put_u32(count_of(l.instances.size(), l.instance_count_override));
    // Eleven words, 44 bytes: seven fixed ones, counting the reserved zero, then the four params.
    for (const auto& i : l.instances) {
        w.put_i32(i.tick);
        w.put_i32(i.object_index);
        w.put_i32(i.behaviour_index);
        w.put_f32(i.x);
        w.put_f32(i.z);
        w.put_u32(i.type);
        w.put_u32(0);  // reserved
        for (u32 p : i.params) w.put_u32(p);
    }
    // The two name tables have no override; their counts match the names written.
    w.put_u32(u32(l.object_names.size()));
    for (const auto& n : l.object_names) w.put_text_field(n, 32);
    w.put_u32(u32(l.behaviour_names.size()));
    for (const auto& n : l.behaviour_names) w.put_text_field(n, 32);
    w.put_u32(count_of(l.colour_keys.size(), l.colour_count_override));
    for (const auto& k : l.colour_keys) {
        w.put_u32(k.tick);
        w.put_u32(k.colour);
    }
    w.put_u32(count_of(l.direction_keys.size(), l.direction_count_override));
    for (const auto& k : l.direction_keys) {
        w.put_u32(k.tick);
        w.put_i32(k.yaw_degrees);
        w.put_i32(k.pitch_degrees);
    }
    // The length counts bytes, not names or groups, and an empty list is just a zero length.
    for (int i = 0; i < 2; ++i) {
        w.put_u32(count_of(l.sequence_lists[i].size(), l.sequence_length_override[i]));
        w.put_bytes(l.sequence_lists[i]);
    }
    for (f32 h : l.light_heights) w.put_f32(h);
    for (u32 f : l.lighting_flags) w.put_u32(f);
    w.put_f32(l.shadow_plane);
    w.put_f32(l.ambient_brightness);
    for (u32 c : l.background_colours) w.put_u32(c);
    for (f32 f : l.background_floats) w.put_f32(f);
    w.put_u32(l.music_tag);
    // For any other tag these 72 bytes are left out entirely, not zeroed, and the suspend count
    // follows the tag directly.
    if (l.music_tag == 4) {
        w.put_f32(l.music_fade_start);
        w.put_f32(l.music_switch_delay);
        w.put_text_field(l.music_names[0], 32);
        w.put_text_field(l.music_names[1], 32);
    }
    w.put_u32(count_of(l.suspend_ticks.size(), l.suspend_count_override));
    for (u32 t : l.suspend_ticks) w.put_u32(t);
    w.put_u32(l.takeoff_flag);
    w.put_u32(l.water_flag);
    if (l.water_flag) {
        const LevelFileWater& v = l.water;
        for (f32 f : {v.sim_a, v.sim_b, v.sim_c, v.drop_strength, v.distortion, v.reflection_strength}) w.put_f32(f);
        for (u32 c : {v.ambient, v.diffuse, v.specular_level, v.specular_power}) w.put_u32(c);
    }
    w.put_f32(l.background_alpha);
    w.put_u32(l.background_plain);
    return w.bytes;
}

// Two groups of one and two names take 4 + (4 + 32) + (4 + 64) = 108 bytes. No groups at all still
// give a four-byte zero count.
std::vector<u8> write_sequence_list(const std::vector<std::vector<std::string>>& groups) {
    ByteWriter w;
    w.put_u32(u32(groups.size()));
    for (const auto& group : groups) {
        w.put_u32(u32(group.size()));
        for (const auto& name : group) w.put_text_field(name, 32);
    }
    return w.bytes;
}

}  // namespace content
