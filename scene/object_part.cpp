/*
 * Reads one part record of a scene object and manages the particle system the part owns. The
 * numeric fields go into the part itself, while its three names go to a shared entry that the
 * caller must set before the read. A particle system is attached separately, as the part's own
 * copy of a template, and is deleted with the part.
 */
#include <cstring>
#include <new>

#include "platform/stream.h"
#include "plugin_api/scene_records.h"
#include "scene/file_fields.h"
#include "scene/material.h"
#include "scene/read_failure.h"
#include "scene/scene_files.h"

namespace {

// Points at 96 bytes owned by the caller: part name at 0, particle-system name at 32, material
// name at 64. While it is null the names are checked but not kept.
char* part_name_entry = nullptr;

}  // namespace

ObjectPart::ObjectPart()
    : owner(nullptr), extra_value(0.0f), indestructible(0), collidable(0), visible(1), hit_points(100.0f),
      damage(100.0f), points(100.0f), half_size_x(0.1f), half_size_z(0.1f), damage_mode(0),
      max_hit_points(100.0f), hit_count(0), block(default_material_block()), range_a{0, 0, 0, 0},
      range_b{0, 0, 0, 0}, morph_weights{1.0f, 0.0f, 0.0f, 0.0f}, particle_system(nullptr), material(nullptr) {}

ObjectPart::~ObjectPart() { free_particle_system(); }

void ObjectPart::set_name_entry(char* entry) { part_name_entry = entry; }

bool ObjectPart::read(Stream& stream) {
    // The length is checked before the first field is touched, so a truncated record leaves the
    // part as it was. An unterminated name is refused only at the end, when the fields have
    // already changed.
    if (!stream.has_bytes(PART_RECORD_SIZE)) {
        set_scene_read_failure("part record truncated (%u bytes expected)", PART_RECORD_SIZE);
        return false;
    }
    char part_name[32];
    bool part_name_ok = read_name_field(stream, part_name);
    // A nonzero byte becomes 1, so these flags hold only 0 or 1.
    indestructible = stream.read_u8() ? 1 : 0;
    collidable = stream.read_u8() ? 1 : 0;
    visible = stream.read_u8() ? 1 : 0;
    hit_points = stream.read_f32();
    // The record stores one hit point value, which serves as both the current value and the
    // maximum.
    max_hit_points = hit_points;
    damage = stream.read_f32();
    points = stream.read_f32();
    half_size_x = stream.read_f32();
    half_size_z = stream.read_f32();
    extra_value = stream.read_f32();
    for (u32& word : range_a) word = stream.read_u32();
    for (u32& word : range_b) word = stream.read_u32();
    transform.read(stream);
    char particle_name[32];
    char material_name[32];
    bool particle_name_ok = read_name_field(stream, particle_name);
    bool material_name_ok = read_name_field(stream, material_name);

    if (part_name_entry) {
        std::memcpy(part_name_entry, part_name, 32);
        std::memcpy(part_name_entry + 32, particle_name, 32);
        std::memcpy(part_name_entry + 64, material_name, 32);
        // A refused record must not leave a name that runs past its field.
        part_name_entry[31] = part_name_entry[63] = part_name_entry[95] = 0;
    }
    if (!part_name_ok || !particle_name_ok || !material_name_ok) {
        set_scene_read_failure("unterminated %s name in a part record",
                               !part_name_ok ? "part" : !particle_name_ok ? "particle-system" : "material");
        return false;
    }
    return true;
}

bool ObjectPart::attach_particle_copy(const ParticleSystem* tmpl) {
    if (!tmpl) {
        particle_system = nullptr;
        return false;
    }
    // The old system goes first, so a failed allocation leaves the part with none.
    free_particle_system();
    ParticleSystem* copy = new (std::nothrow) ParticleSystem();
    if (!copy) return false;
    copy->copy_from(*tmpl);
    // The copy must point back to this part, not to whatever the template belonged to.
    copy->owner_part = this;
    particle_system = copy;
    return true;
}

void ObjectPart::free_particle_system() {
    delete particle_system;
    particle_system = nullptr;
}
