/*
 * Loads indexed meshes, keeps their arrays in memory beside the device buffers, and lets one mesh
 * borrow another's data. A mesh with a null source owns its arrays and buffers and frees them; one
 * with a source holds plain copies of that mesh's pointers and frees nothing. The kept arrays
 * allow release_buffers and restore_buffers to drop and rebuild the device side without the file.
 * Owners must be restored before their borrowers, which copy whatever pointers the source has at
 * that moment.
 */
#include <cstring>
#include <memory>
#include <new>

#include "platform/stream.h"
#include "plugin_api/scene_records.h"
#include "scene/file_fields.h"
#include "scene/mesh.h"
#include "scene/read_failure.h"

namespace {

constexpr u32 MESH_COUNT_LIMIT = 65535;  // 16-bit indices

}  // namespace

MeshBufferFunctions mesh_buffer_functions = {create_mesh_buffers, release_mesh_buffers};

Mesh::Mesh()
    : source(nullptr), vertex_count(0), triangle_count(0), vertex_format(0), vertex_buffer(nullptr),
      index_buffer(nullptr), vertices(nullptr), indices(nullptr) {}

Mesh::~Mesh() { release(); }

// Frees only what the mesh owns, then clears everything, so a second call does nothing. Clearing
// source also turns a borrower back into an empty owner.
void Mesh::release() {
    if (!source) {
        if (vertex_buffer) mesh_buffer_functions.release(index_buffer, vertex_buffer);
        delete[] vertices;
        delete[] indices;
    }
    source = nullptr;
    vertex_count = 0;
    triangle_count = 0;
    vertex_format = 0;
    vertex_buffer = nullptr;
    index_buffer = nullptr;
    vertices = nullptr;
    indices = nullptr;
}

bool Mesh::read(Stream& stream) {
    if (!stream.has_bytes(12)) {
        set_scene_read_failure("mesh record truncated (fewer than 12 bytes)");
        return false;
    }
    u32 t = stream.read_u32();
    u32 n = stream.read_u32();
    u32 f = stream.read_u32();
    u32 stride = get_vertex_stride(f);
    if (t < 1 || t > MESH_COUNT_LIMIT) {
        set_scene_read_failure("mesh triangle count %u outside 1..65535", t);
        return false;
    }
    if (n < 1 || n > MESH_COUNT_LIMIT) {
        set_scene_read_failure("mesh vertex count %u outside 1..65535", n);
        return false;
    }
    if (stride == 0) {
        set_scene_read_failure("mesh vertex format %u is none of the nine", f);
        return false;
    }
    // Indices take two bytes each, three to a triangle: 100 vertices of stride 32 and 50 triangles
    // need 3200 + 300 bytes.
    u32 vertex_bytes = stride * n;  // at most 116 x 65535: no overflow
    u32 index_count = 3 * t;
    if (!stream.has_bytes(vertex_bytes + 2 * index_count)) {
        set_scene_read_failure("mesh data truncated (%u bytes announced)", vertex_bytes + 2 * index_count);
        return false;
    }

    // Read into new arrays and check every index first, so that a refused record leaves the
    // mesh as it was.
    std::unique_ptr<u16[]> new_indices(new (std::nothrow) u16[index_count]);
    std::unique_ptr<u8[]> new_vertices(new (std::nothrow) u8[vertex_bytes]);
    // Running out of memory empties the mesh, unlike a refusal over the record's contents.
    if (!new_indices || !new_vertices) {
        release();
        set_scene_read_failure("mesh arrays could not be allocated");
        return false;
    }
    read_u16_array(stream, index_count, new_indices.get());
    stream.read(vertex_bytes, new_vertices.get());
    // An index must lie below the vertex count: with 4 vertices, 3 passes and 4 is refused. The
    // message names the triangle as i / 3 and the corner as i % 3.
    for (u32 i = 0; i < index_count; ++i) {
        if (new_indices[i] >= n) {
            set_scene_read_failure("mesh index %u of triangle %u is %u, beyond its %u vertices", i % 3, i / 3,
                                   new_indices[i], n);
            return false;
        }
    }

    // From here the old contents are gone. If the mesh was a borrower, this also detaches it, so
    // it owns the arrays it takes over below.
    release();
    triangle_count = t;
    vertex_count = n;
    vertex_format = f;
    indices = new_indices.release();
    vertices = new_vertices.release();
    // Creation needs the arrays already in place. If it fails, release frees them too and the mesh
    // ends up empty.
    if (mesh_buffer_functions.create(triangle_count, vertex_count, indices, vertices, vertex_format, &index_buffer,
                            &vertex_buffer))
        return true;
    release();
    set_scene_read_failure("mesh device buffers could not be made");
    return false;
}

// Borrows without counting references, so the source must outlive the borrower. An empty source
// changes nothing: the mesh keeps what it had.
void Mesh::share(const Mesh& src) {
    if (src.triangle_count == 0) return;
    const Mesh* from = &src;
    release();
    vertex_count = from->vertex_count;
    triangle_count = from->triangle_count;
    vertex_format = from->vertex_format;
    vertex_buffer = from->vertex_buffer;
    index_buffer = from->index_buffer;
    vertices = from->vertices;
    indices = from->indices;
    source = from;
}

void Mesh::release_buffers() {
    if (source) return;  // keeps stale copies of the source's pointers until restore_buffers
    if (vertex_buffer) mesh_buffer_functions.release(index_buffer, vertex_buffer);
    vertex_buffer = nullptr;
    index_buffer = nullptr;
}

void Mesh::restore_buffers() {
    if (source) {
        // A source whose rebuild failed is empty now and its arrays are freed: let go of the
        // stale copies instead of keeping them (share would leave them in place).
        if (source->triangle_count == 0) {
            release();
            return;
        }
        share(*source);
        return;
    }
    // Nothing to rebuild if buffers still exist or the mesh has no arrays.
    if (vertex_buffer || index_buffer || !vertices || !indices) return;
    if (!mesh_buffer_functions.create(triangle_count, vertex_count, indices, vertices, vertex_format, &index_buffer,
                             &vertex_buffer))
        release();
}
