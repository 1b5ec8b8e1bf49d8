/*
 * Loads particle systems from scene records, copies them, builds their GPU buffers, and passes
 * emitter movement and hit tests on by kind. After a read or a copy, create_buffers takes the
 * kind's layout, allocates both buffers, writes the indices itself and lets the kind's generator
 * fill the vertices. The kind also steers ownership: release_buffers frees the shape arrays only
 * while it is 0, so the order of setting it and releasing decides whether a shape survives. A
 * refused record leaves its reason through set_scene_read_failure.
 */
#include "scene/particle_system.h"

#include <cmath>
#include <cstring>
#include <new>

#include "compat/d3d9/d3d9.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "render/device.h"
#include "scene/file_fields.h"
#include "scene/read_failure.h"
#include "scene/scene_files.h"

namespace {

// Borrowed, not owned. It must have room for 32 characters and stay valid while records are read;
// with null the texture name is dropped.
char* texture_name_buffer = nullptr;

template <typename T>
void release_com(T*& object) {
    // Clearing the pointer makes a second release harmless, which the repeated calls of
    // release_buffers rely on.
    if (object) object->Release();
    object = nullptr;
}

Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 mul(const Vec3& a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }

// A block word that divides, or else indexes or counts, refused outside its range.
bool block_words_valid(const ParticleSystem& system) {
    auto at_least_one = [&](u32 offset, const char* what) {
        u32 value = particle_param_u32(system, offset);
        if (value >= 1) return true;
        set_scene_read_failure("kind %u: %s is 0", system.kind, what);
        return false;
    };
    switch (system.kind) {
    case PARTICLE_ATLAS_SPRITES:
    case PARTICLE_MESHES:
        return at_least_one(ATLAS_COLUMNS_KIND2_3, "atlas column count") &&
               at_least_one(ATLAS_ROWS_KIND2_3, "atlas row count");
    case PARTICLE_RIBBON: {
        // The period divides the capacity in move_emitter, so zero, negative, infinite and NaN
        // values are refused here.
        f32 period = particle_param_f32(system, RIBBON_PERIOD);
        if (std::isfinite(period) && period > 0.0f) return true;
        set_scene_read_failure("kind 5: period %g is not a positive time", static_cast<double>(period));
        return false;
    }
    case PARTICLE_BEAM: {
        u32 segments = particle_param_u32(system, BEAM_SEGMENT_COUNT);
        if (segments >= 1 && segments <= BEAM_MAX_SEGMENTS) return true;
        set_scene_read_failure("kind 6: segment count %u outside 1..%u", segments, BEAM_MAX_SEGMENTS);
        return false;
    }
    case PARTICLE_PROJECTILES:
        return at_least_one(ATLAS_COLUMNS_KIND1001, "atlas column count") &&
               at_least_one(ATLAS_ROWS_KIND1001, "atlas row count");
    case PARTICLE_GROUND_SPRITES:
        return at_least_one(ATLAS_COLUMNS_KIND1005, "atlas column count") &&
               at_least_one(ATLAS_ROWS_KIND1005, "atlas row count");
    default:
        return true;
    }
}

}  // namespace


// A cubic from previous at t = 0 to current at t = 1, whose end tangents are half the chord
// between the neighbouring points. Successive curves therefore join without a kink. For values 0,
// 1, 2, 3 on an axis both tangents are 1, k3 and k2 vanish, and the middle is 1.5.
SegmentCurve SegmentCurve::through(const Vec3& oldest, const Vec3& previous, const Vec3& current, const Vec3& next) {
    Vec3 m0 = mul(sub(current, oldest), 0.5f);
    Vec3 m1 = mul(sub(next, previous), 0.5f);
    SegmentCurve curve;
    curve.k3 = add(add(sub(mul(previous, 2.0f), mul(current, 2.0f)), m0), m1);
    curve.k2 = sub(sub(sub(mul(current, 3.0f), mul(previous, 3.0f)), mul(m0, 2.0f)), m1);
    curve.k1 = m0;
    curve.k0 = previous;
    return curve;
}

Vec3 SegmentCurve::at(f32 t) const {
    auto axis = [t](f32 a3, f32 a2, f32 a1, f32 a0) { return ((a3 * t + a2) * t + a1) * t + a0; };
    return {axis(k3.x, k2.x, k1.x, k0.x), axis(k3.y, k2.y, k1.y, k0.y), axis(k3.z, k2.z, k1.z, k0.z)};
}

// Decides the kind of vertex buffer in create_buffers. Kind 1 counts in world space alone, the
// case in which reemit_along_path goes on to its lock.
bool particle_vertices_rewritten(const ParticleSystem& system) {
    switch (system.kind) {
    case PARTICLE_SPRITES: return particle_param_u32(system, 1012) != 0;  // world_space
    case PARTICLE_RIBBON:
    case PARTICLE_PROJECTILES:
    case PARTICLE_SHOTS:
    case PARTICLE_PUFFS: return true;
    default: return false;
    }
}

// The pointers must be null before the body runs, because reset releases the buffers and, with
// kind 0, the shape arrays.
ParticleSystem::ParticleSystem()
    : kind(0), shader_features(0), declaration_index(0), capacity(0), active_count(0), ring_cursor(0),
      last_emission_time(0.0f), index_buffer(nullptr), vertex_buffer(nullptr), path_next{}, path_current{},
      path_previous{}, path_oldest{}, path_started(0), emitter_vector{}, last_point{}, last_segment_time(9999.0f),
      shape_repeat(0), shape_vertex_count(0), shape_index_count(0), shape_vertices(nullptr), shape_indices(nullptr),
      owner_part(nullptr), texture(0), elapsed(0.0f), vertex_stride(0), hit_callback(nullptr) {
    std::memset(name.text, 0, sizeof name.text);
    name.make_random();
    std::memset(params, 0, sizeof params);
    reset();
}

ParticleSystem::~ParticleSystem() {
    // Kind 0 comes first so that the release frees the shape arrays along with the buffers.
    kind = 0;
    release_buffers();
}

void ParticleSystem::reset() {
    // Runs while the old kind is still set, so a nonzero kind keeps its shape arrays here. They go
    // at a later release with kind 0.
    release_buffers();
    last_segment_time = 9999.0f;
    kind = 0;
    capacity = 0;
    active_count = 0;
    path_started = 0;
    last_emission_time = 0.0f;
    path_next = path_current = path_previous = path_oldest = Vec3{0.0f, 0.0f, 0.0f};
}

void ParticleSystem::release_buffers() {
    release_com(index_buffer);
    release_com(vertex_buffer);
    // With a nonzero kind the shape stays, since create_buffers needs it again when it rebuilds
    // the buffers.
    if (kind == 0) {
        delete[] shape_vertices;
        delete[] shape_indices;
        shape_vertices = nullptr;
        shape_indices = nullptr;
        shape_repeat = 0;
        shape_vertex_count = 0;
        shape_index_count = 0;
    }
}

void ParticleSystem::set_texture_name_buffer(char* buffer) { texture_name_buffer = buffer; }

namespace {

// Reads in file order: magic, kind and counts, chunk count, texture name, parameters, mesh shape,
// end word. It stops at the first fault and may leave fields half replaced, which is why read sets
// the kind to 0 on refusal.
bool read_particle_record(ParticleSystem& system, Stream& stream) {
    char magic[4];
    if (!read_field_bytes(stream, 4, magic)) {
        set_scene_read_failure("particle record truncated before its magic");
        return false;
    }
    if (std::memcmp(magic, PARTICLE_RECORD_MAGIC, 4) != 0) {
        set_scene_read_failure("particle record without its \"QZPB\" magic");
        return false;
    }
    system.kind = 0;
    system.release_buffers();  // also frees an earlier shape

    if (!read_field_u32(stream, system.kind) || !read_field_u32(stream, system.capacity) || !read_field_u32(stream, system.active_count)) {
        system.kind = 0;
        set_scene_read_failure("particle record truncated in its kind and counts");
        return false;
    }
    // An empty record has no chunks; its end word follows the counts directly.
    if (system.kind == 0) {
        u32 end = 1;
        if (!read_field_u32(stream, end) || end != 0) {
            set_scene_read_failure("kind-0 particle record without its end word 0");
            return false;
        }
        return true;
    }
    if (system.capacity > PARTICLE_CAPACITY_LIMIT || system.active_count > PARTICLE_CAPACITY_LIMIT) {
        set_scene_read_failure("particle capacity %u or count %u above %u", system.capacity, system.active_count,
                               PARTICLE_CAPACITY_LIMIT);
        return false;
    }
    const ParticleKindInfo* info = find_particle_kind(system.kind);
    u32 chunks = 0;
    if (!read_field_u32(stream, chunks)) {
        set_scene_read_failure("particle record truncated before its chunk count");
        return false;
    }
    if (chunks != particle_chunk_count(system.kind)) {
        set_scene_read_failure("kind %u: chunk count %u, %u expected", system.kind, chunks, particle_chunk_count(system.kind));
        return false;
    }

    u32 length = 0;
    char texture_name[32];
    if (!read_field_u32(stream, length)) {
        set_scene_read_failure("particle record truncated before its texture chunk");
        return false;
    }
    if (length != PARTICLE_TEXTURE_CHUNK_LENGTH) {
        set_scene_read_failure("particle texture chunk of length %u, 32 expected", length);
        return false;
    }
    // Covers the name and the word after it, so the two reads below cannot run short.
    if (!stream.has_bytes(32 + 4)) {
        set_scene_read_failure("particle texture chunk truncated");
        return false;
    }
    bool name_terminated = read_name_field(stream, texture_name);
    stream.read_u32();  // not used
    if (!name_terminated) {
        set_scene_read_failure("particle texture name has no terminator");
        return false;
    }
    // The name is not kept in the system. The caller must take it from the shared buffer before
    // the next record overwrites it.
    if (texture_name_buffer) copy_text_bounded(texture_name_buffer, texture_name, 32);

    // A kind without registry information has no known block size, so no parameter chunk is read
    // and params keeps its earlier content.
    if (info) {
        if (!read_field_u32(stream, length)) {
            set_scene_read_failure("particle record truncated before its parameter chunk");
            return false;
        }
        // The length must equal the registered size exactly, so the file cannot choose how many
        // bytes land in params.
        if (length != info->block_size) {
            set_scene_read_failure("kind %u: parameter chunk of %u bytes, %u expected", system.kind, length, info->block_size);
            return false;
        }
        if (!stream.has_bytes(length + 4)) {
            set_scene_read_failure("kind %u: parameter chunk truncated", system.kind);
            return false;
        }
        stream.read(length, system.params);
        stream.read_u32();  // not used
        // Comes after the copy because it reads the words from params.
        if (!block_words_valid(system)) return false;
    }

    if (system.kind == PARTICLE_MESHES) {
        u32 vertex_count = 0, index_count = 0;
        if (!read_field_u32(stream, vertex_count) || !read_field_u32(stream, index_count)) {
            set_scene_read_failure("kind 3: shape chunk truncated in its counts");
            return false;
        }
        // At most 65535 vertices of 32 bytes is about 2 MB, so the byte sums below fit u32.
        if (vertex_count > PARTICLE_SHAPE_COUNT_LIMIT || index_count > PARTICLE_SHAPE_COUNT_LIMIT) {
            set_scene_read_failure("kind 3: shape of %u vertices and %u indices, at most 65535 each", vertex_count,
                                   index_count);
            return false;
        }
        u32 vertex_bytes = PARTICLE_SHAPE_VERTEX_SIZE * vertex_count;
        // Checked before allocating, so a false count in a short file does not reserve memory.
        if (!stream.has_bytes(vertex_bytes + 2 * index_count + 4)) {
            set_scene_read_failure("kind 3: shape chunk truncated");
            return false;
        }
        u8* vertices = new (std::nothrow) u8[vertex_bytes ? vertex_bytes : 1];
        u16* indices = new (std::nothrow) u16[index_count ? index_count : 1];
        if (!vertices || !indices) {
            delete[] vertices;
            delete[] indices;
            set_scene_read_failure("kind 3: shape arrays could not be allocated");
            return false;
        }
        stream.read(vertex_bytes, vertices);
        read_u16_array(stream, index_count, indices);
        stream.read_u32();  // not used
        // create_buffers copies these indices without another check; one beyond the vertex count
        // would reach into the next copy or past the buffer.
        for (u32 i = 0; i < index_count; ++i) {
            if (indices[i] >= vertex_count) {
                set_scene_read_failure("kind 3: shape index %u is %u, beyond its %u vertices", i, indices[i],
                                       vertex_count);
                delete[] vertices;
                delete[] indices;
                return false;
            }
        }
        // Ownership passes to the system only now. Until here the failure paths free the local
        // arrays themselves.
        system.shape_vertices = vertices;
        system.shape_indices = indices;
        system.shape_vertex_count = vertex_count;
        system.shape_index_count = index_count;
    }

    u32 end = 1;
    // A failure at this point leaves the shape with the system. Since read sets the kind to 0, the
    // next release_buffers frees it.
    if (!read_field_u32(stream, end) || end != 0) {
        set_scene_read_failure("particle record without its end word 0");
        return false;
    }
    return true;
}

}  // namespace

bool ParticleSystem::read(Stream& stream) {
    // A refused record draws nothing, whatever it had read before the refusal.
    if (read_particle_record(*this, stream)) return true;
    kind = 0;
    return false;
}

// True means no device failure, not that something will be drawn: an empty, oversized or
// generatorless system also succeeds, without buffers. False means that a buffer could not be made
// or filled, and both are released.
bool ParticleSystem::create_buffers(u32 new_kind, u32 count) {
    release_buffers();
    kind = new_kind;
    if (kind == 0) return true;
    // A registry template is only ever copied.
    if (!owner_part) {
        kind = 0;
        return true;
    }
    ParticleLayout layout = particle_layout(*this);
    // Stored before the generator runs, because the generators read features and stride from the
    // system.
    shader_features = layout.shader_features;
    declaration_index = layout.declaration_index;
    vertex_stride = layout.vertex_stride;

    // A count of 12 becomes 10, so that no element is left incomplete.
    if (kind == PARTICLE_PROJECTILES) count -= count % 5;  // elements of five quads
    if (kind == PARTICLE_HUD_PANEL) count = 22;
    u64 vertex_bytes = u64(vertex_stride) * 4 * count;
    // Six 16-bit indices a quad, for two triangles.
    u64 index_bytes = u64(12) * count;
    shape_repeat = 0;
    bool has_shape = shape_vertices && shape_indices && shape_vertex_count != 0 && shape_index_count != 0;
    if (kind == PARTICLE_MESHES && has_shape) {
        // As many copies as fit the index budget of count quads: 100 quads allow 600 indices, so a
        // shape with 36 is repeated 16 times. The next line lowers this until 16-bit indices can
        // address the vertices.
        shape_repeat = static_cast<u32>((u64(count) * 6) / shape_index_count);
        if (u64(shape_repeat) * shape_vertex_count > 65535) shape_repeat = 65535 / shape_vertex_count;
        vertex_bytes = u64(shape_repeat) * shape_vertex_count * vertex_stride;
        index_bytes = u64(shape_repeat) * shape_index_count * 2;
    }
    ParticleGenerator generator = particle_generator(kind);
    // Four vertices a quad with 16-bit indices: more than 16383 quads cannot be drawn.
    bool too_large = kind != PARTICLE_MESHES && u64(count) * 4 > 65536;
    // The capacity is left as it was, so recreate_buffers can try again with it, for instance once
    // there is a device.
    if (vertex_bytes == 0 || index_bytes == 0 || !generator || too_large || !d3d_device) {
        release_buffers();
        return true;  // kind kept, nothing drawn
    }

    if (FAILED(d3d_device->CreateIndexBuffer(static_cast<UINT>(index_bytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                             D3DPOOL_DEFAULT, &index_buffer, nullptr)) ||
        !index_buffer) {
        index_buffer = nullptr;
        release_buffers();
        return false;
    }
    bool rewritten = particle_vertices_rewritten(*this);
    // Rewritten kinds get a managed buffer without the write-only flag, since code such as
    // reemit_along_path reads vertices back. The others are filled once and can stay write-only.
    if (FAILED(d3d_device->CreateVertexBuffer(static_cast<UINT>(vertex_bytes), rewritten ? 0 : D3DUSAGE_WRITEONLY, 0,
                                              rewritten ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &vertex_buffer,
                                              nullptr)) ||
        !vertex_buffer) {
        vertex_buffer = nullptr;
        release_buffers();
        return false;
    }
    // Must precede the generator, which loops up to the capacity.
    capacity = active_count = count;

    void* locked = nullptr;
    if (FAILED(index_buffer->Lock(0, 0, &locked, 0)) || !locked) {
        release_buffers();
        return false;
    }
    u16* out = static_cast<u16*>(locked);
    if (kind == PARTICLE_MESHES) {
        // Each copy's indices are shifted past the vertices of the copies before it. The cast
        // loses nothing because of the vertex limit applied above.
        for (u32 c = 0; c < shape_repeat; ++c)
            for (u32 i = 0; i < shape_index_count; ++i)
                *out++ = static_cast<u16>(shape_indices[i] + c * shape_vertex_count);
    } else {
        for (u32 q = 0; q < count; ++q) {
            u16 base = static_cast<u16>(4 * q);
            // Two triangles sharing the diagonal from corner 0 to corner 3: quad 2 gets 8, 9, 11
            // and 8, 11, 10.
            const u16 quad[6] = {base, u16(base + 1), u16(base + 3), base, u16(base + 3), u16(base + 2)};
            for (u16 index : quad) *out++ = index;
        }
    }
    index_buffer->Unlock();

    if (!generator(*this)) {
        release_buffers();
        return false;
    }
    // The phases just written count from time zero.
    elapsed = 0.0f;
    return true;
}

// Both arguments are passed by value, so the release inside cannot disturb them.
bool ParticleSystem::recreate_buffers() { return create_buffers(kind, capacity); }

bool ParticleSystem::copy_from(const ParticleSystem& tmpl) {
    // Copying onto itself would otherwise release the very buffers and shape to be copied.
    if (&tmpl == this) return true;
    kind = 0;
    release_buffers();  // whatever this system held before
    // The byte copy also duplicates the template's pointers. Buffers and shape must be replaced
    // below before anything can release them, or two systems would own the same objects.
    std::memcpy(static_cast<void*>(this), &tmpl, sizeof *this);
    index_buffer = nullptr;
    vertex_buffer = nullptr;
    elapsed = 0.0f;
    shape_vertices = nullptr;
    shape_indices = nullptr;
    // The shape is copied in full, so template and copy can be destroyed in either order.
    if (tmpl.shape_vertices && tmpl.shape_indices) {
        u32 vertex_bytes = PARTICLE_SHAPE_VERTEX_SIZE * tmpl.shape_vertex_count;
        shape_vertices = new (std::nothrow) u8[vertex_bytes ? vertex_bytes : 1];
        shape_indices = new (std::nothrow) u16[tmpl.shape_index_count ? tmpl.shape_index_count : 1];
        if (!shape_vertices || !shape_indices) {
            delete[] shape_vertices;
            delete[] shape_indices;
            shape_vertices = nullptr;
            shape_indices = nullptr;
            // Zero counts keep the failed copy consistent: create_buffers then finds no shape.
            shape_repeat = shape_vertex_count = shape_index_count = 0;
            return false;
        }
        std::memcpy(shape_vertices, tmpl.shape_vertices, vertex_bytes);
        std::memcpy(shape_indices, tmpl.shape_indices, 2 * tmpl.shape_index_count);
    } else {
        shape_repeat = shape_vertex_count = shape_index_count = 0;
    }
    return true;
}

void ParticleSystem::set_active_count(u32 n) { active_count = n < capacity ? n : capacity; }

u32 ParticleSystem::get_capacity() const { return capacity; }

void ParticleSystem::set_emitter_vector(f32 x, f32 y, f32 z) { emitter_vector = {x, y, z}; }

void ParticleSystem::move_emitter(Vec3 from, Vec3 to) {
    // At the first move there is no history, so the earlier points are set to the start and the
    // first curve begins and ends there.
    if (!path_started) {
        path_started = 1;
        path_current = path_previous = path_oldest = from;
    }
    auto advance_path = [&]() {
        // The oldest point is overwritten first; another order would lose a point. The curve runs
        // from the previous call's start to this one's, one step behind, because its end tangent
        // needs the point after it.
        path_oldest = path_previous;
        path_previous = path_current;
        path_current = from;
        path_next = to;
        return SegmentCurve::through(path_oldest, path_previous, path_current, path_next);
    };
    if (kind == PARTICLE_SPRITES) {
        reemit_along_path(advance_path());
    } else if (kind == PARTICLE_RIBBON) {
        f32 period = particle_param_f32(*this, RIBBON_PERIOD);
        // These returns come before advance_path, so the path points stay as they were and the
        // next curve covers the longer stretch.
        if (!(period > 0.0f) || !std::isfinite(period)) return;
        // Segments due since the last emission: capacity 100 and period 2 make 50 a second, so
        // 0.05 seconds give 2.5, truncated to 2.
        f32 due = static_cast<f32>(capacity) / period * (elapsed - last_emission_time);
        // Converted only once finite and inside the range of the count.
        if (!std::isfinite(due) || due < 1.0f) return;
        u32 n = due >= 4.0e9f ? 4000000000u : static_cast<u32>(due);
        emit_ribbon_segments(advance_path(), n);
    }
}

// Kinds without a hit test of their own report 0.
int ParticleSystem::hit_test(Vec3 point, f32 radius_x, f32 radius_z) {
    switch (kind) {
    case PARTICLE_BEAM: return hit_test_beam(point, radius_x, radius_z);
    case PARTICLE_PROJECTILES: return hit_test_projectiles(point, radius_x, radius_z);
    case PARTICLE_SHOTS: return hit_test_shots(point, radius_x, radius_z);
    default: return 0;
    }
}
