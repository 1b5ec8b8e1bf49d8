/*
 * Keeps three lists of named records and owns what is in them. Loose files and package entries
 * meet in the same parse functions: each refuses a taken name, reads into a record held by a
 * unique_ptr, and releases it only once the list has accepted it, so an early return frees the
 * record and leaves the list as it was. Names inside the data are resolved during the parse,
 * against what is registered at that moment; a texture, material or particle system that arrives
 * later is not linked afterwards.
 */
#include "scene/registries.h"

#include <memory>
#include <new>
#include <utility>

#include "platform/text.h"
#include "render/texture_registry.h"
#include "scene/read_failure.h"
#include "scene/scene_files.h"

namespace {

// The first record whose name equals `name` without regard to case.
template <typename Record>
Record* find_record(PointerList& records, const char* name) {
    // The search moves the list's own cursor, so a find in the middle of a get_next walk over the
    // same list makes that walk lose its place.
    records.rewind();
    while (void* value = records.get_next()) {
        Record* record = static_cast<Record*>(value);
        if (record->name.equals(name)) return record;
    }
    return nullptr;
}

// The list stores untyped pointers, so Record must be the type that was appended: the cast decides
// which destructor runs.
template <typename Record>
void delete_records(PointerList& records) {
    records.rewind();
    while (void* value = records.get_next()) delete static_cast<Record*>(value);
    // After the loop the nodes still hold the deleted addresses; they are dropped at once so that
    // no later find reads them.
    records.clear();
}

// The registered name of a file: its title without a quality suffix (whatever the level: the
// folder loaders have already applied the quality filter).
void record_name_of(const char* path, char (&title)[40]) {
    split_path(path, title, sizeof title, nullptr, 0, nullptr, 0);
    parse_quality_suffix(title);
}

// The whole file, handed to the registry's parse under the file's name.
template <typename Parse>
auto load_record_file(const char* path, Parse parse) -> decltype(parse(std::declval<Stream&>(), path)) {
    // Cleared first, so that the text left by an earlier file is not taken for this one's reason.
    clear_scene_read_failure();
    char title[40];
    record_name_of(path, title);
    MemoryFile file;
    if (!file.load(path)) {
        set_scene_read_failure("cannot read the file");
        return nullptr;
    }
    return parse(file, title);
}

// The texture handle of a name, or 0; the registry lower-cases the text it is given.
TextureId resolve_texture(TextureRegistry& textures, const char* name) {
    // The lookup gets a local copy, so the name in the caller's table keeps its case.
    char alias[32];
    copy_text_bounded(alias, name, sizeof alias);
    TextureEntry* entry = textures.find(alias);
    return entry ? entry->id : 0;
}

}  // namespace

// ---- materials -----------------------------------------------------------------------------

MaterialRegistry::MaterialRegistry(TextureRegistry* texture_registry) : textures(texture_registry) {}

MaterialRegistry::~MaterialRegistry() { clear(); }

void MaterialRegistry::clear() { delete_records<Material>(records); }

Material* MaterialRegistry::find(const char* name) { return find_record<Material>(records, name); }

Material* MaterialRegistry::load_file(const char* path) {
    return load_record_file(path, [this](Stream& stream, const char* name) { return parse(stream, name); });
}

Material* MaterialRegistry::parse(Stream& stream, const char* name) {
    if (!textures) {
        set_scene_read_failure("no texture registry");
        return nullptr;
    }
    // The first record of a name stays: with "Stone" loaded, "STONE" is refused before anything is
    // read from its stream.
    if (find(name)) {
        set_scene_read_failure("a material named \"%s\" is already loaded", name);
        return nullptr;
    }
    // The nothrow form turns exhausted memory into a null result with a text, like every other
    // refusal here.
    std::unique_ptr<Material> material(new (std::nothrow) Material());
    std::unique_ptr<char[]> names(new (std::nothrow) char[MATERIAL_NAME_TABLE_SIZE]);
    if (!material || !names) {
        set_scene_read_failure("out of memory");
        return nullptr;
    }
    material->name.set(name);
    // The table pointer is static, shared by all materials, so two reads must not overlap. It is
    // reset right after the read, before any return, because the table itself is freed when this
    // function ends.
    Material::set_texture_name_table(names.get());
    stream.seek(SCENE_FILE_HEADER_SIZE, 0);
    bool read_ok = material->read(stream);
    Material::set_texture_name_table(nullptr);
    if (!read_ok) return nullptr;

    // The table is a grid of 32-byte names, MATERIAL_MAX_FRAMES to a stage: stage 1, frame 2
    // starts at byte 32 * (MATERIAL_MAX_FRAMES + 2). Only the frames counted in frame_count are
    // looked up. A name without a texture stores 0 and does not refuse the material.
    for (u32 s = 0; s < MATERIAL_STAGES; ++s)
        for (u32 i = 0; i < material->frame_count[s]; ++i)
            material->textures[s][i] = resolve_texture(*textures, names.get() + 32 * (MATERIAL_MAX_FRAMES * s + i));
    // The list gets the bare pointer while the unique_ptr still owns the record; if the append
    // fails, the record is freed on return.
    if (!records.append(material.get())) {
        set_scene_read_failure("out of memory");
        return nullptr;
    }
    return material.release();
}

// ---- particle systems -----------------------------------------------------------------------

ParticleSystemRegistry::ParticleSystemRegistry(TextureRegistry* texture_registry) : textures(texture_registry) {}

ParticleSystemRegistry::~ParticleSystemRegistry() { clear(); }

void ParticleSystemRegistry::clear() { delete_records<ParticleSystem>(records); }

ParticleSystem* ParticleSystemRegistry::find(const char* name) {
    return find_record<ParticleSystem>(records, name);
}

ParticleSystem* ParticleSystemRegistry::load_file(const char* path) {
    return load_record_file(path, [this](Stream& stream, const char* name) { return parse(stream, name); });
}

ParticleSystem* ParticleSystemRegistry::parse(Stream& stream, const char* name) {
    if (!textures) {
        set_scene_read_failure("no texture registry");
        return nullptr;
    }
    if (find(name)) {
        set_scene_read_failure("a particle system named \"%s\" is already loaded", name);
        return nullptr;
    }
    std::unique_ptr<ParticleSystem> system(new (std::nothrow) ParticleSystem());
    if (!system) {
        set_scene_read_failure("out of memory");
        return nullptr;
    }
    system->name.set(name);
    char texture_name[32] = {};

    // The file holds two records; the first is read and superseded by the second.
    stream.seek(SCENE_FILE_HEADER_SIZE + 4, 0);
    // The local name buffer is not offered to the first record, so texture_name stays empty until
    // the second one is read.
    ParticleSystem::set_texture_name_buffer(nullptr);
    if (!system->read(stream)) {
        prefix_scene_read_failure("first record");
        return nullptr;
    }
    // Checks for the four bytes that the seek below passes over before the second record.
    if (!stream.has_bytes(4)) {
        set_scene_read_failure("particle file ends after its first record");
        return nullptr;
    }
    stream.seek(4, 0);
    ParticleSystem::set_texture_name_buffer(texture_name);
    bool read_ok = system->read(stream);
    // texture_name lives on this stack frame, so the static pointer to it is dropped before either
    // return.
    ParticleSystem::set_texture_name_buffer(nullptr);
    if (!read_ok) {
        prefix_scene_read_failure("second record");
        return nullptr;
    }
    // An unknown texture name gives handle 0; the system is registered all the same.
    system->texture = resolve_texture(*textures, texture_name);
    if (!records.append(system.get())) {
        set_scene_read_failure("out of memory");
        return nullptr;
    }
    return system.release();
}

void ParticleSystemRegistry::on_device_lost() {
    records.rewind();
    while (void* value = records.get_next()) static_cast<ParticleSystem*>(value)->release_buffers();
}

void ParticleSystemRegistry::on_device_reset() {
    // Templates never have buffers, and making them would turn their kind to 0 (they have no
    // owner part), so that an object loaded after the reset would copy a kind-0 system: the
    // templates are passed over.
}

// ---- scene objects -----------------------------------------------------------------------------

ObjectRegistry::ObjectRegistry(MaterialRegistry* material_registry, ParticleSystemRegistry* particle_registry)
    : materials(material_registry), particles(particle_registry) {}

ObjectRegistry::~ObjectRegistry() { clear(); }

void ObjectRegistry::clear() { delete_records<SceneObject>(records); }

SceneObject* ObjectRegistry::find(const char* name) { return find_record<SceneObject>(records, name); }

bool ObjectRegistry::contains(const SceneObject* object) const {
    // The nodes are walked without the list's cursor, which a caller may be using.
    for (const PointerList::Node* node = records.head; node; node = node->next)
        if (node->value == object) return true;
    return false;
}

SceneObject* ObjectRegistry::load_file(const char* path) {
    return load_record_file(path, [this](Stream& stream, const char* name) { return parse_object(stream, name); });
}

// Reads the template, registers it, then links its parts by name, so the materials and particle
// systems it names have to be registered already.
SceneObject* ObjectRegistry::parse_object(Stream& stream, const char* name) {
    if (find(name)) {
        set_scene_read_failure("an object named \"%s\" is already loaded", name);
        return nullptr;
    }
    std::unique_ptr<SceneObject> object(new (std::nothrow) SceneObject());
    std::unique_ptr<char[]> names(new (std::nothrow) char[PART_NAME_TABLE_ENTRIES * PART_NAME_ENTRY_SIZE]);
    if (!object || !names) {
        set_scene_read_failure("out of memory");
        return nullptr;
    }
    object->name.set(name);
    stream.seek(SCENE_FILE_HEADER_SIZE, 0);
    // Static and shared in the same way as the material name table: set for this one read and
    // reset before the table is freed.
    SceneObject::set_part_name_table(names.get());
    bool read_ok = object->read(stream);
    SceneObject::set_part_name_table(nullptr);
    if (!read_ok) return nullptr;
    // The append comes before the linking because it is the last step that can refuse the object;
    // a part whose names are not found is simply left without them.
    if (!records.append(object.get())) {
        set_scene_read_failure("out of memory");
        return nullptr;
    }

    // Entry i of the name table belongs to part i. The particle system's name starts at byte 32 of
    // the entry and the material's at byte 64, so for part 2 the material name is at
    // PART_NAME_ENTRY_SIZE * 2 + 64.
    for (u32 i = 0; i < object->part_count; ++i) {
        ObjectPart& part = object->parts[i];
        const char* entry = names.get() + PART_NAME_ENTRY_SIZE * i;
        // An empty name names nothing (a record registered under an empty title included).
        const char* material_name = entry + 64;
        const char* particle_name = entry + 32;
        part.material = materials && material_name[0] ? materials->find(material_name) : nullptr;
        // The block comes from the material found here; without one, the part keeps the block it
        // had after the read.
        if (part.material) part.block = part.material->block;
        // Also called with null when the part names no particle system or an unknown one.
        part.attach_particle_copy(particles && particle_name[0] ? particles->find(particle_name) : nullptr);
    }
    return object.release();
}

void ObjectRegistry::on_device_lost() {
    // This walk uses the list's cursor too, so it must not be started from inside another walk of
    // the templates.
    records.rewind();
    while (void* value = records.get_next()) static_cast<SceneObject*>(value)->on_device_lost();
}

void ObjectRegistry::on_device_reset() {
    records.rewind();
    while (void* value = records.get_next()) static_cast<SceneObject*>(value)->on_device_reset();
}
