// Writers of the scene files, byte for byte as the readers in scene/ take them: scene objects
// (".QZO") with their parts and meshes, materials (".MQZ") and particle systems (".QZP").
// Every field is a plain value, so a test can make a file that breaks any one rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace content {

// ---- meshes -------------------------------------------------------------------------------

struct MeshRecipe {
    u32 vertex_format = 0;
    u32 vertex_count = 0;
    std::vector<u16> indices;  // three per triangle
    std::vector<u8> vertices;  // vertex_count x stride bytes
    // When set, written in place of indices.size() / 3 (malformed fixtures).
    std::optional<u32> triangle_count;
};

// Bytes per vertex of the nine vertex formats; 0 for any other code.
u32 vertex_format_stride(u32 format);
// The nine codes in their table order.
extern const u32 vertex_format_codes_in_files[9];

// A box of 12 triangles and 24 vertices of the format, with plausible positions, normals,
// texture coordinates and tangents for every key (the keys of a morph mesh are the box scaled).
MeshRecipe make_box_mesh(u32 vertex_format, f32 half_size = 0.5f);
// A square of two triangles in the x-z plane.
MeshRecipe make_quad_mesh(u32 vertex_format, f32 half_size = 0.5f);

// ---- scene objects ------------------------------------------------------------------------

struct PartRecipe {
    std::string name;
    std::string particle_system;
    std::string material;
    u8 indestructible = 0;
    u8 collidable = 1;
    u8 visible = 1;
    f32 hit_points = 100.0f;
    f32 damage = 100.0f;
    f32 points = 100.0f;
    f32 half_size_x = 0.1f;
    f32 half_size_z = 0.1f;
    f32 extra_value = 0.0f;
    u32 range_a[4] = {0, 0, 0, 0};  // first vertex, vertex count, first triangle, triangle count
    u32 range_b[4] = {0, 0, 0, 0};
    f32 position[3] = {0.0f, 0.0f, 0.0f};
    f32 rotation[3] = {0.0f, 0.0f, 0.0f};
    f32 scale[3] = {1.0f, 1.0f, 1.0f};
};

struct ObjectRecipe {
    u8 header[8] = {'Q', 'Z', 'O', '0', '1', ' ', ' ', ' '};
    std::vector<PartRecipe> parts;
    MeshRecipe mesh_a;
    std::optional<MeshRecipe> mesh_b;
    std::optional<u32> part_count;  // written in place of parts.size() (malformed fixtures)
};

// A part that draws the whole of the first mesh (and of the second, when given).
PartRecipe whole_mesh_part(const std::string& name, const MeshRecipe& mesh_a, const MeshRecipe* mesh_b = nullptr);

std::vector<u8> write_object_file(const ObjectRecipe& recipe);

// ---- materials ----------------------------------------------------------------------------

struct MaterialStageRecipe {
    u32 colour = 0x00FFFFFF;  // ARGB word
    f32 anim_speed = 0.0f;
    f32 uv_transform[4] = {1.0f, 1.0f, 0.0f, 0.0f};  // u scale, v scale, u offset, v offset
    u32 frame_count = 0;
    f32 frame_rate = 30.0f;
    u32 clamp = 0;
    u32 linear_filter = 1;
    std::vector<std::string> textures;  // at most 64 names, frame order
};

struct MaterialRecipe {
    u8 header[8] = {'M', 'Q', 'Z', '0', '1', ' ', ' ', ' '};
    u32 render_flags = 8;
    u32 blend_mode = 0;
    // Lighting colours: four bytes red, green, blue, alpha in file order (red in the low byte).
    u32 ambient = 0x004C4C4C;
    u32 diffuse = 0x00B2B2B2;
    u32 specular = 0x00FFFFFF;
    f32 specular_power = 10.0f;
    u32 depth_prepass = 0;
    MaterialStageRecipe stages[4];
};

// A stage showing the textures in turn, frame_count set to their number.
MaterialStageRecipe textured_stage(const std::vector<std::string>& textures, f32 frame_rate = 30.0f);

std::vector<u8> write_material_file(const MaterialRecipe& recipe);

// ---- particle systems ---------------------------------------------------------------------

struct ParticleRecordRecipe {
    u32 kind = 0;
    u32 capacity = 0;
    u32 count = 0;
    std::string texture;
    std::vector<u8> params;  // the parameter block, written with its own length
    std::vector<u8> shape_vertices;  // kind 3: 32-byte VERTEX_PNT vertices
    std::vector<u16> shape_indices;
    std::optional<u32> shape_vertex_count;  // written in place of the derived counts
    std::optional<u32> shape_index_count;
    std::optional<u32> chunk_count;     // written in place of the kind's chunk count
    std::optional<u32> texture_length;  // written in place of 32
    u32 end = 0;
    bool include_shape = true;  // kind 3: write the shape chunk
};

// A valid record of the kind with a small capacity: a zero block of the kind's length with
// every divisor of the block at 1 (atlas columns and rows, kind 5 period, kind 6 strands);
// kind 3 carries a small shape. Kinds outside the twelve get no parameter chunk.
ParticleRecordRecipe minimal_particle_record(u32 kind, const std::string& texture = "particula");

void set_param_u32(ParticleRecordRecipe& record, u32 offset, u32 value);
void set_param_f32(ParticleRecordRecipe& record, u32 offset, f32 value);

struct ParticleRecipe {
    u8 header[8] = {'Q', 'Z', 'P', '0', '1', ' ', ' ', ' '};
    ParticleRecordRecipe first;  // read and superseded: a kind-0 record unless set
    ParticleRecordRecipe second;
};

std::vector<u8> write_particle_record(const ParticleRecordRecipe& record);
std::vector<u8> write_particle_file(const ParticleRecipe& recipe);

}  // namespace content
