#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/id_object.h"
#include "platform/stream.h"
#include "plugin_api/scene_records.h"
#include "scene/instance_pools.h"
#include "scene/material.h"
#include "scene/read_failure.h"
#include "scene/scene_files.h"

namespace {

char* part_name_table = nullptr;

// Objects whose EVENT_REMOVED handler is running, innermost last. Their state is already
// OBJECT_FREE, but the slot is not free until the parts are gone: a spawn from the handler must
// not be handed the slot it runs in.
std::vector<const SceneObject*> removals_running;

// A part's range (first vertex, vertex count, first triangle, triangle count) inside a mesh.
bool range_inside(const u32 (&range)[4], const Mesh& mesh) {
    return u64(range[0]) + range[1] <= mesh.vertex_count && u64(range[2]) + range[3] <= mesh.triangle_count;
}

}  // namespace

SceneObject::SceneObject()
    : part_count(0), parts(nullptr), points(0.0f), player_owned(0), state(OBJECT_FREE),
      serial(generate_object_id()), execute(nullptr), evento(nullptr) {
    std::memset(name.text, 0, sizeof name.text);
    name.make_random();
    std::memset(params, 0, sizeof params);
    std::memset(behaviour_state, 0, sizeof behaviour_state);
}

SceneObject::~SceneObject() {
    free_parts();
    mesh_b.release();
    mesh_a.release();
}

void SceneObject::free_parts() {
    state = OBJECT_FREE;
    part_count = 0;
    mesh_a.release();
    mesh_b.release();
    delete[] parts;  // each part frees its particle system
    parts = nullptr;
}

bool SceneObject::alloc_parts(u32 n) {
    if (n == 0) return false;
    free_parts();
    parts = new (std::nothrow) ObjectPart[n];
    if (!parts) return false;
    part_count = n;
    for (u32 i = 0; i < n; ++i) parts[i].owner = this;
    return true;
}

void SceneObject::set_part_name_table(char* table) { part_name_table = table; }

bool SceneObject::read(Stream& stream) {
    if (!stream.has_bytes(4)) {
        set_scene_read_failure("object file truncated before its part count");
        return false;
    }
    u32 n = stream.read_u32();
    if (n == 0 || n > 65535) {
        set_scene_read_failure("part count %u outside 1..65535", n);
        return false;
    }
    // The part-name table of the registry holds 1024 entries.
    if (n > PART_NAME_TABLE_ENTRIES) {
        set_scene_read_failure("part count %u above %u", n, PART_NAME_TABLE_ENTRIES);
        return false;
    }
    free_parts();
    if (!alloc_parts(n)) {
        free_parts();
        set_scene_read_failure("%u parts could not be allocated", n);
        return false;
    }
    for (u32 i = 0; i < n; ++i) {
        if (part_name_table) ObjectPart::set_name_entry(part_name_table + PART_NAME_ENTRY_SIZE * i);
        bool read_ok = parts[i].read(stream);
        if (part_name_table) ObjectPart::set_name_entry(nullptr);
        if (!read_ok) {
            prefix_scene_read_failure("part %u", i);
            free_parts();
            return false;
        }
    }
    if (!mesh_a.read(stream)) {
        prefix_scene_read_failure("first mesh");
        free_parts();
        return false;
    }
    // The second mesh may be missing or invalid: the object then has none.
    mesh_b.read(stream);

    for (u32 i = 0; i < n; ++i) {
        const ObjectPart& part = parts[i];
        if (!range_inside(part.range_a, mesh_a)) {
            set_scene_read_failure("part %u: range (%u, %u, %u, %u) outside the first mesh (%u vertices, %u triangles)",
                                   i, part.range_a[0], part.range_a[1], part.range_a[2], part.range_a[3],
                                   mesh_a.vertex_count, mesh_a.triangle_count);
            free_parts();
            return false;
        }
        // Without a second mesh the shadow pass draws nothing from range_b.
        if (mesh_b.triangle_count != 0 && !range_inside(part.range_b, mesh_b)) {
            set_scene_read_failure("part %u: range (%u, %u, %u, %u) outside the second mesh (%u vertices, %u triangles)",
                                   i, part.range_b[0], part.range_b[1], part.range_b[2], part.range_b[3],
                                   mesh_b.vertex_count, mesh_b.triangle_count);
            free_parts();
            return false;
        }
    }
    return true;
}

bool SceneObject::copy_from_template(const SceneObject& tmpl) {
    free_parts();
    serial = generate_object_id();
    name = tmpl.name;
    transform = tmpl.transform;
    if (tmpl.part_count != 0) {
        parts = new (std::nothrow) ObjectPart[tmpl.part_count];
        if (!parts) return false;  // part_count stays 0, the meshes empty
        part_count = tmpl.part_count;
        for (u32 i = 0; i < part_count; ++i) {
            ObjectPart& part = parts[i];
            std::memcpy(static_cast<void*>(&part), &tmpl.parts[i], sizeof part);
            part.owner = this;
            // Changes a behaviour made to the template's part never reach its copies.
            if (part.material) part.block = part.material->block;
            part.particle_system = nullptr;
            part.attach_particle_copy(tmpl.parts[i].particle_system);
        }
    }
    mesh_a.share(tmpl.mesh_a);
    mesh_b.share(tmpl.mesh_b);
    return true;
}

void SceneObject::send_event(int code) {
    if (evento) evento(this, code);
}

void SceneObject::kill() {
    state = OBJECT_DYING;
    send_event(EVENT_KILLED);
    // A handler that wants the object to survive sets it back to OBJECT_ACTIVE.
    if (state == OBJECT_DYING) remove();
}

void SceneObject::remove() {
    state = OBJECT_FREE;
    // Removed again from its own handler (a plug-in revived it and destroyed it): the removal
    // already running frees the parts.
    if (removal_running(this)) return;
    removals_running.push_back(this);
    struct Finish {
        ~Finish() { removals_running.pop_back(); }
    } finish;  // also when the handler throws
    send_event(EVENT_REMOVED);
    free_parts();
}

bool removal_running(const SceneObject* object) {
    return std::find(removals_running.begin(), removals_running.end(), object) != removals_running.end();
}

void SceneObject::on_device_lost() {
    mesh_a.release_buffers();
    mesh_b.release_buffers();
    for (u32 i = 0; i < part_count; ++i)
        if (parts[i].particle_system) parts[i].particle_system->release_buffers();
}

void SceneObject::on_device_reset() {
    mesh_a.restore_buffers();
    mesh_b.restore_buffers();
    for (u32 i = 0; i < part_count; ++i)
        if (parts[i].particle_system) parts[i].particle_system->recreate_buffers();
}
