/*
 * Fills a Material from the fixed-size body of its file and, if a caller has registered a table
 * beforehand, copies the texture names there. One size check covers the whole body; the words,
 * stage records and names are then taken in file order. Fields are stored as they are read, so a
 * refusal after that check leaves the record overwritten. The table pointer is shared: a later
 * read overwrites the names of the one before.
 */
#include "scene/material.h"

#include <cstring>

#include "scene/file_fields.h"
#include "scene/read_failure.h"

namespace {

char* texture_name_table = nullptr;

}  // namespace

void Material::set_texture_name_table(char* table) { texture_name_table = table; }

bool Material::read(Stream& stream) {
    if (!stream.has_bytes(MATERIAL_FILE_BODY_SIZE)) {
        set_scene_read_failure("material file truncated (%u bytes after the header, %u expected)",
                               stream.get_size() > stream.tell() ? stream.get_size() - stream.tell() : 0,
                               MATERIAL_FILE_BODY_SIZE);
        return false;
    }
    render_flags = stream.read_u32();
    block.blend_mode = stream.read_u32();
    block.ambient = stream.read_u32();
    block.diffuse = stream.read_u32();
    block.specular = stream.read_u32();
    block.specular_power = stream.read_f32();
    block.depth_prepass = stream.read_u32();
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        block.colour[s] = stream.read_u32();
        block.anim_speed[s] = stream.read_f32();
        for (float& value : block.uv_transform[s]) value = stream.read_f32();  // u, v scale; u, v offset
        frame_count[s] = stream.read_u32();
        frame_rate[s] = stream.read_f32();
        clamp[s] = stream.read_u32();
        linear_filter[s] = stream.read_u32();
    }
    // The file has no word for this, so a reused Material is put back to 0 here.
    block.no_shadow = 0;

    bool names_ok = true;
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        for (u32 i = 0; i < MATERIAL_MAX_FRAMES; ++i) {
            char name_field[32];
            bool terminated = read_name_field(stream, name_field);
            // Names past the stage's frame count are never looked up: they may hold anything.
            if (!terminated && i < frame_count[s] && names_ok) {
                set_scene_read_failure("material stage %u: texture name %u has no terminator", s, i);
                names_ok = false;
            }
            if (!terminated) name_field[31] = 0;
            // Slots are 32 bytes, stage-major: name 5 of stage 2 goes to offset 32 * (64 * 2 + 5)
            // = 4256.
            if (texture_name_table) std::memcpy(texture_name_table + 32 * (MATERIAL_MAX_FRAMES * s + i), name_field, 32);
        }
    }
    // The names have a fixed number of slots, so reading them does not depend on these counts. A
    // count of 64 passes, 65 is refused.
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        if (frame_count[s] > MATERIAL_MAX_FRAMES) {
            set_scene_read_failure("material stage %u: frame count %u above 64", s, frame_count[s]);
            return false;
        }
    }
    return names_ok;
}
