/*
 * Builds scene recipes (meshes, parts, materials, particle records) and serialises them into the
 * bytes of object, material and particle files. Mesh builders describe corners once, with all
 * their attributes, and a layout table picks what a vertex format stores and in which order. The
 * write functions append fields in file order and check nothing, so a recipe with contradictory
 * counts is written just as it stands. Optional counts in a recipe replace the derived ones;
 * without them the counts follow from the sizes of the lists.
 */
#include "content/scene_writers.h"

#include <cstring>

#include "content/byte_writer.h"
#include "scene/scene_files.h"

namespace content {

namespace {

// One element of a vertex layout, with the key it belongs to.
enum class Element { position, normal, texcoord, tangent };
// Key 0 is the base shape; 1 and 2 are the further morph keys of the formats that have them.
struct LayoutElement {
    Element element;
    u32 key;
};

// The nine layouts, element by element in file order.
std::vector<LayoutElement> layout_of(u32 format) {
    using E = Element;
    // The codes follow a pattern: the hundreds digit is the number of extra keys, a final 1 adds
    // one tangent per key, and the codes from 1000 up keep positions alone. Texture coordinates
    // occur once, after the positions and normals of all keys.
    switch (format) {
    case 0: return {{E::position, 0}, {E::normal, 0}, {E::texcoord, 0}};
    case 1: return {{E::position, 0}, {E::normal, 0}, {E::texcoord, 0}, {E::tangent, 0}};
    case 100: return {{E::position, 0}, {E::normal, 0}, {E::position, 1}, {E::normal, 1}, {E::texcoord, 0}};
    case 101:
        return {{E::position, 0}, {E::normal, 0}, {E::position, 1}, {E::normal, 1},
                {E::texcoord, 0}, {E::tangent, 0}, {E::tangent, 1}};
    case 200:
        return {{E::position, 0}, {E::normal, 0}, {E::position, 1}, {E::normal, 1},
                {E::position, 2}, {E::normal, 2}, {E::texcoord, 0}};
    case 201:
        return {{E::position, 0}, {E::normal, 0}, {E::position, 1}, {E::normal, 1}, {E::position, 2},
                {E::normal, 2},   {E::texcoord, 0}, {E::tangent, 0}, {E::tangent, 1}, {E::tangent, 2}};
    case 1000: return {{E::position, 0}};
    case 1100: return {{E::position, 0}, {E::position, 1}};
    case 1200: return {{E::position, 0}, {E::position, 1}, {E::position, 2}};
    // An unknown format has an empty layout, hence stride 0 and no vertex bytes.
    default: return {};
    }
}

// One corner with everything a layout may ask for; the keys are derived from it when it is
// written.
struct CornerVertex {
    f32 position[3];
    f32 normal[3];
    f32 tangent[3];
    f32 uv[2];
};

void append_vertex(ByteWriter& out, const std::vector<LayoutElement>& layout, const CornerVertex& v) {
    for (const LayoutElement& e : layout) {
        // Key 1 is scaled by 1.25 and key 2 by 1.5. Only positions use the factor: scaling evenly
        // about the origin leaves normals and tangents unchanged.
        f32 key_scale = 1.0f + 0.25f * static_cast<f32>(e.key);  // each morph key a larger box
        switch (e.element) {
        case Element::position:
            for (f32 c : v.position) out.put_f32(c * key_scale);
            break;
        case Element::normal:
            for (f32 c : v.normal) out.put_f32(c);
            break;
        case Element::texcoord:
            for (f32 c : v.uv) out.put_f32(c);
            break;
        case Element::tangent:
            for (f32 c : v.tangent) out.put_f32(c);
            break;
        }
    }
}

// Leaves triangle_count unset, so that write_mesh derives it from the indices. For an unknown
// format the vertex count is still that of the corners while the vertex bytes stay empty.
MeshRecipe mesh_of(u32 format, const std::vector<CornerVertex>& corners, const std::vector<u16>& indices) {
    MeshRecipe mesh;
    mesh.vertex_format = format;
    mesh.vertex_count = static_cast<u32>(corners.size());
    mesh.indices = indices;
    ByteWriter out;
    std::vector<LayoutElement> layout = layout_of(format);
    for (const CornerVertex& v : corners) append_vertex(out, layout, v);
    mesh.vertices = std::move(out.bytes);
    return mesh;
}

void write_mesh(ByteWriter& out, const MeshRecipe& mesh) {
    // The 36 indices of a box give 12 triangles. The counts and the format precede the indices,
    // and the vertices come last.
    out.put_u32(mesh.triangle_count ? *mesh.triangle_count : static_cast<u32>(mesh.indices.size() / 3));
    out.put_u32(mesh.vertex_count);
    out.put_u32(mesh.vertex_format);
    for (u16 index : mesh.indices) out.put_u16(index);
    out.put_bytes(mesh.vertices);
}

void write_part(ByteWriter& out, const PartRecipe& part) {
    out.put_text_field(part.name, 32);
    // Three single bytes after the 32-byte name put the floats that follow at offset 35 of the
    // record, so they are not aligned to four bytes.
    out.put_u8(part.indestructible);
    out.put_u8(part.collidable);
    out.put_u8(part.visible);
    out.put_f32(part.hit_points);
    out.put_f32(part.damage);
    out.put_f32(part.points);
    out.put_f32(part.half_size_x);
    out.put_f32(part.half_size_z);
    out.put_f32(part.extra_value);
    // Word 1 holds the number of vertices, word 2 the first triangle and word 3 the number of
    // triangles.
    for (u32 word : part.range_a) out.put_u32(word);
    for (u32 word : part.range_b) out.put_u32(word);
    // The files keep rotation before scale.
    for (f32 value : part.position) out.put_f32(value);
    for (f32 value : part.rotation) out.put_f32(value);
    for (f32 value : part.scale) out.put_f32(value);
    out.put_text_field(part.particle_system, 32);
    out.put_text_field(part.material, 32);
}

}  // namespace

// Has to list the same codes as layout_of; a code found only here would give meshes without vertex
// data.
const u32 vertex_format_codes_in_files[9] = {0, 1, 100, 101, 200, 201, 1000, 1100, 1200};

u32 vertex_format_stride(u32 format) {
    u32 floats = 0;
    // Format 0 has 3 + 3 + 2 = 8 floats, 32 bytes; format 201 has 29 floats, 116 bytes.
    for (const LayoutElement& e : layout_of(format)) floats += e.element == Element::texcoord ? 2 : 3;
    return 4 * floats;
}

// Each face gets four corners of its own, because neighbouring faces need different normals and
// texture coordinates at a shared point. That makes 24 vertices and 36 indices. h is half the edge
// length.
MeshRecipe make_box_mesh(u32 vertex_format, f32 h) {
    struct Face {
        f32 normal[3], u_axis[3], v_axis[3];
    };
    // In each row the cross product of u_axis and v_axis is the normal. The triangle order below
    // relies on this, so an axis flipped by itself would turn its face inside out.
    static const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    std::vector<CornerVertex> corners;
    std::vector<u16> indices;
    for (const Face& f : faces) {
        // Index of the face's first corner: the third face starts at 8 and gets the indices 8, 9,
        // 11, 8, 11, 10.
        u16 base = static_cast<u16>(corners.size());
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner number chooses the side along u_axis, bit 1 the side along
            // v_axis. Corner 3 of the first face lands at h * (1, 1, -1).
            f32 su = corner & 1 ? 1.0f : -1.0f;
            f32 sv = corner & 2 ? 1.0f : -1.0f;
            CornerVertex v;
            for (int c = 0; c < 3; ++c) {
                v.position[c] = h * (f.normal[c] + su * f.u_axis[c] + sv * f.v_axis[c]);
                v.normal[c] = f.normal[c];
                v.tangent[c] = f.u_axis[c];
            }
            v.uv[0] = corner & 1 ? 1.0f : 0.0f;
            // The second texture coordinate grows downwards, so the corners on the positive v side
            // get 0.
            v.uv[1] = corner & 2 ? 0.0f : 1.0f;
            corners.push_back(v);
        }
        // Both triangles share the diagonal from corner 0 to corner 3 and wind the same way around
        // the normal.
        for (u16 i : {0, 1, 3, 0, 3, 2}) indices.push_back(static_cast<u16>(base + i));
    }
    return mesh_of(vertex_format, corners, indices);
}

MeshRecipe make_quad_mesh(u32 vertex_format, f32 h) {
    std::vector<CornerVertex> corners;
    for (int corner = 0; corner < 4; ++corner) {
        // Zeroed first, since the lines below set only the components that differ from 0; y stays
        // 0 and the quad lies flat in x and z.
        CornerVertex v = {};
        v.position[0] = corner & 1 ? h : -h;
        v.position[2] = corner & 2 ? h : -h;
        v.normal[1] = 1.0f;
        v.tangent[0] = 1.0f;
        v.uv[0] = corner & 1 ? 1.0f : 0.0f;
        v.uv[1] = corner & 2 ? 0.0f : 1.0f;
        corners.push_back(v);
    }
    // Clockwise seen from above, the side the normal faces: the front face under Direct3D's
    // default culling.
    return mesh_of(vertex_format, corners, {0, 2, 3, 0, 3, 1});
}

// Takes its counts from the meshes as they are now, so meshes changed afterwards no longer match
// the part. The triangle count comes from the indices and ignores an override. The start words of
// the ranges keep their defaults, and so does all of range_b without a second mesh.
PartRecipe whole_mesh_part(const std::string& name, const MeshRecipe& mesh_a, const MeshRecipe* mesh_b) {
    PartRecipe part;
    part.name = name;
    u32 triangles_a = static_cast<u32>(mesh_a.indices.size() / 3);
    part.range_a[1] = mesh_a.vertex_count;
    part.range_a[3] = triangles_a;
    if (mesh_b) {
        part.range_b[1] = mesh_b->vertex_count;
        part.range_b[3] = static_cast<u32>(mesh_b->indices.size() / 3);
    }
    return part;
}

std::vector<u8> write_object_file(const ObjectRecipe& recipe) {
    ByteWriter out;
    out.put_bytes(recipe.header, sizeof recipe.header);
    out.put_u32(recipe.part_count ? *recipe.part_count : static_cast<u32>(recipe.parts.size()));
    for (const PartRecipe& part : recipe.parts) write_part(out, part);
    write_mesh(out, recipe.mesh_a);
    // The second mesh follows the first with no count or flag in between.
    if (recipe.mesh_b) write_mesh(out, *recipe.mesh_b);
    // The explicit move is needed: a member of a local object would otherwise be copied on return.
    return std::move(out.bytes);
}

MaterialStageRecipe textured_stage(const std::vector<std::string>& textures, f32 frame_rate) {
    MaterialStageRecipe stage;
    stage.textures = textures;
    // Not capped here: with more than 64 textures the count keeps the full number while the file
    // takes the first 64 names.
    stage.frame_count = static_cast<u32>(textures.size());
    stage.frame_rate = frame_rate;
    return stage;
}

std::vector<u8> write_material_file(const MaterialRecipe& recipe) {
    ByteWriter out;
    out.put_bytes(recipe.header, sizeof recipe.header);
    out.put_u32(recipe.render_flags);
    out.put_u32(recipe.blend_mode);
    out.put_u32(recipe.ambient);
    out.put_u32(recipe.diffuse);
    out.put_u32(recipe.specular);
    out.put_f32(recipe.specular_power);
    out.put_u32(recipe.depth_prepass);
    // The numbers of all stages come first and the names of all stages after them, so the two
    // can't be merged into one loop. The names take 64 * 32 = 2048 bytes per stage, with unused
    // slots written as empty names.
    for (const MaterialStageRecipe& stage : recipe.stages) {
        out.put_u32(stage.colour);
        out.put_f32(stage.anim_speed);
        for (f32 value : stage.uv_transform) out.put_f32(value);
        out.put_u32(stage.frame_count);
        out.put_f32(stage.frame_rate);
        out.put_u32(stage.clamp);
        out.put_u32(stage.linear_filter);
    }
    // 64 names per stage, stage-major.
    for (const MaterialStageRecipe& stage : recipe.stages)
        for (size_t i = 0; i < 64; ++i) out.put_text_field(i < stage.textures.size() ? stage.textures[i] : "", 32);
    return std::move(out.bytes);
}

// Gives the smallest record of a kind that is meant to be valid, as a base for samples that then
// break one field.
ParticleRecordRecipe minimal_particle_record(u32 kind, const std::string& texture) {
    ParticleRecordRecipe record;
    record.kind = kind;
    // Ten quads make two whole elements of that kind.
    record.capacity = kind == 1001 ? 10 : 8;  // kind 1001 takes elements of five quads
    record.count = record.capacity;
    record.texture = texture;
    const ParticleKindInfo* info = find_particle_kind(kind);
    // An unknown kind keeps an empty parameter block, which write_particle_record leaves out as
    // well.
    if (!info) return record;
    // All parameters start at zero; the switch then sets the few for which zero is refused, such
    // as atlas sizes, a period or a segment count, to 1. Their offsets depend on the kind.
    record.params.assign(info->block_size, 0);
    switch (kind) {
    case 2:
    case 3:
        set_param_u32(record, ATLAS_COLUMNS_KIND2_3, 1);
        set_param_u32(record, ATLAS_ROWS_KIND2_3, 1);
        break;
    case 5: set_param_f32(record, RIBBON_PERIOD, 1.0f); break;
    case 6: set_param_u32(record, BEAM_SEGMENT_COUNT, 1); break;
    case 1001:
        set_param_u32(record, ATLAS_COLUMNS_KIND1001, 1);
        set_param_u32(record, ATLAS_ROWS_KIND1001, 1);
        break;
    case 1005:
        set_param_u32(record, ATLAS_COLUMNS_KIND1005, 1);
        set_param_u32(record, ATLAS_ROWS_KIND1005, 1);
        break;
    default: break;
    }
    if (kind == 3) {
        // The shape: a square of two triangles.
        MeshRecipe quad = make_quad_mesh(0, 0.5f);
        record.shape_vertices = quad.vertices;
        record.shape_indices = quad.indices;
    }
    return record;
}

void set_param_u32(ParticleRecordRecipe& record, u32 offset, u32 value) {
    // Grows a block that is too short, with zeros in the gap: offset 8 in an empty block makes it
    // 12 bytes long. The length written to the file grows with it.
    if (record.params.size() < offset + 4) record.params.resize(offset + 4, 0);
    // Low byte first: 0x0102 is stored as 02 01 00 00.
    for (int b = 0; b < 4; ++b) record.params[offset + b] = static_cast<u8>(value >> (8 * b));
}

void set_param_f32(ParticleRecordRecipe& record, u32 offset, f32 value) {
    u32 bits;
    // Copies the bit pattern instead of converting the number, so 1.0 is stored as 0x3F800000.
    std::memcpy(&bits, &value, 4);
    set_param_u32(record, offset, bits);
}

std::vector<u8> write_particle_record(const ParticleRecordRecipe& record) {
    ByteWriter out;
    out.put_bytes(PARTICLE_RECORD_MAGIC, 4);
    out.put_u32(record.kind);
    out.put_u32(record.capacity);
    out.put_u32(record.count);
    // Kind 0 has no chunks: its end word comes right after the count, 20 bytes in all.
    if (record.kind == 0) {
        out.put_u32(record.end);
        return std::move(out.bytes);
    }
    out.put_u32(record.chunk_count ? *record.chunk_count : particle_chunk_count(record.kind));
    // An override changes the announced length alone; the texture field below is 32 bytes wide in
    // any case.
    out.put_u32(record.texture_length ? *record.texture_length : PARTICLE_TEXTURE_CHUNK_LENGTH);
    out.put_text_field(record.texture, 32);
    out.put_u32(0);
    // Chunks are closed by a zero word, and the parameter chunk also opens with its length in
    // bytes. For a kind that isn't in the table the whole chunk is missing, not empty.
    if (find_particle_kind(record.kind)) {
        out.put_u32(static_cast<u32>(record.params.size()));
        out.put_bytes(record.params);
        out.put_u32(0);
    }
    if (record.kind == 3 && record.include_shape) {
        // Rounds down, so bytes that don't complete a vertex are written but not counted.
        u32 vertex_count = static_cast<u32>(record.shape_vertices.size() / PARTICLE_SHAPE_VERTEX_SIZE);
        out.put_u32(record.shape_vertex_count ? *record.shape_vertex_count : vertex_count);
        out.put_u32(record.shape_index_count ? *record.shape_index_count
                                             : static_cast<u32>(record.shape_indices.size()));
        out.put_bytes(record.shape_vertices);
        for (u16 index : record.shape_indices) out.put_u16(index);
        out.put_u32(0);
    }
    out.put_u32(record.end);
    return std::move(out.bytes);
}

std::vector<u8> write_particle_file(const ParticleRecipe& recipe) {
    ByteWriter out;
    out.put_bytes(recipe.header, sizeof recipe.header);
    // A zero word stands before both records, so the second one starts four bytes after the first
    // one's end.
    out.put_u32(0);
    out.put_bytes(write_particle_record(recipe.first));
    out.put_u32(0);
    out.put_bytes(write_particle_record(recipe.second));
    return std::move(out.bytes);
}

}  // namespace content
