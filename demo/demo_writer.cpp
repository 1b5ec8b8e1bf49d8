// The demo writer: lays the set's files out under the game folder, with the helpers that turn
// pictures into textures and materials, and part shapes into scene objects.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "content/image_writers.h"
#include "content/scene_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_level.h"

namespace demo {

namespace fs = std::filesystem;

bool DemoWriter::file(const std::string& relative, const std::vector<u8>& bytes) {
    if (!ok) return false;
    const fs::path path = root / relative;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out || bytes.empty()) {
        ok = false;
        failure = "Impossivel escrever " + path.string();
        return false;
    }
    written.push_back(relative);
    return true;
}

namespace {

std::vector<u8> read_whole(const std::string& source) {
    std::ifstream in(source, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

bool DemoWriter::copy(const std::string& relative, const std::string& source) {
    const std::vector<u8> bytes = read_whole(source);
    if (bytes.empty()) {
        ok = false;
        failure = "Impossivel ler " + source;
        return false;
    }
    return file(relative, bytes);
}

bool DemoWriter::font(const std::string& relative, const std::string& source, const std::string& family,
                      const std::vector<content::BorrowedGlyph>& borrowed) {
    if (!ok) return false;
    const std::vector<u8> bytes = content::write_renamed_font(read_whole(source), family, borrowed);
    if (bytes.empty()) {
        ok = false;
        failure = "Impossivel converter a fonte " + source;
        return false;
    }
    return file(relative, bytes);
}

void DemoWriter::texture(const std::string& folder, const std::string& name, const content::Image& image) {
    file(folder + "/texturas/" + name + ".tga", content::write_tga(image));
}

void DemoWriter::material(const std::string& folder, const std::string& name, const std::vector<std::string>& textures,
                          u32 blend, u32 diffuse, bool lit) {
    content::MaterialRecipe recipe;
    // Shading model 3 (a lit base texture): the base texture is the material's stage 1; stage 0
    // would hold a normal map. The default flags (model 1) draw the part colour alone, flat.
    recipe.render_flags = (3u << 3) | (lit ? 1u : 0u);
    recipe.blend_mode = blend;
    // Opaque lighting colours: the alpha of the diffuse colour is the part's opacity.
    recipe.diffuse = diffuse | 0xFF000000u;
    recipe.ambient |= 0xFF000000u;
    recipe.stages[1] = content::textured_stage(textures, 8.0f);
    // The stage colours are Direct3D words with alpha on top; stage 1's is the part colour, a
    // tint whose alpha fades a blended part, so an alpha of 0 would leave the part unseen.
    for (content::MaterialStageRecipe& stage : recipe.stages) stage.colour = 0xFFFFFFFFu;
    file(folder + "/materiais/" + name + ".MQZ", content::write_material_file(recipe));
}

void DemoWriter::textured(const std::string& folder, const std::string& name, const content::Image& image, u32 blend,
                          bool lit) {
    texture(folder, name, image);
    material(folder, "m_" + name, {name}, blend, 0x00B2B2B2, lit);
}

void DemoWriter::object(const std::string& path, const std::vector<PartShape>& parts, bool box) {
    // A part's world is its object's local matrix followed by its own, so a part scale would
    // scale the object's position too (and move a menu button off its place). Each part gets its
    // own stretch of the mesh, already sized, and keeps the unit scale.
    content::ObjectRecipe recipe;
    // With a collapsing part the mesh has two keys (position, normal, position, normal, uv): the
    // second key of every other part is its first.
    bool morph = false;
    for (const PartShape& shape : parts) morph = morph || shape.collapse_weight > 0.0f;
    const u32 format = morph ? 100 : 0;
    recipe.mesh_a.vertex_format = format;
    const u32 stride = content::vertex_format_stride(format);
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartShape& shape = parts[i];
        content::MeshRecipe piece = box ? content::make_box_mesh(format) : content::make_quad_mesh(format);
        // Drawn at the weight, the blend of the two keys is the shape asked for.
        const f32 grow = shape.collapse_weight > 0.0f ? 1.0f / (1.0f - shape.collapse_weight) : 1.0f;
        const f32 c = std::cos(shape.turn), s = std::sin(shape.turn);
        const f32 rc = std::cos(shape.roll), rs = std::sin(shape.roll);
        for (u32 v = 0; v < piece.vertex_count; ++v) {
            // Position then normal, the first six floats of the vertex.
            f32 p[6];
            std::memcpy(p, &piece.vertices[v * stride], sizeof p);
            for (int k = 0; k < 3; ++k) p[k] *= shape.scale[k];
            for (int at : {0, 3}) {
                const f32 x = p[at], z = p[at + 2];
                p[at] = c * x + s * z, p[at + 2] = -s * x + c * z;
                const f32 rx = p[at], ry = p[at + 1];
                p[at] = rc * rx - rs * ry, p[at + 1] = rs * rx + rc * ry;
            }
            for (int k = 0; k < 3; ++k) p[k] = (p[k] + shape.offset[k]) * grow;
            std::memcpy(&piece.vertices[v * stride], p, sizeof p);
            if (!morph) continue;
            // The second key (position and normal) follows the first, or lies at the origin.
            if (shape.collapse_weight > 0.0f) p[0] = p[1] = p[2] = 0.0f;
            std::memcpy(&piece.vertices[v * stride + 24], p, sizeof p);
        }
        content::PartRecipe part = content::whole_mesh_part("p" + std::to_string(i), piece);
        part.range_a[0] = recipe.mesh_a.vertex_count;
        part.range_a[2] = static_cast<u32>(recipe.mesh_a.indices.size() / 3);
        recipe.mesh_a.vertex_count += piece.vertex_count;
        recipe.mesh_a.indices.insert(recipe.mesh_a.indices.end(), piece.indices.begin(), piece.indices.end());
        recipe.mesh_a.vertices.insert(recipe.mesh_a.vertices.end(), piece.vertices.begin(), piece.vertices.end());
        part.material = shape.material;
        part.particle_system = shape.particle_system;
        part.hit_points = shape.hit_points;
        part.damage = shape.damage;
        part.points = shape.points;
        part.collidable = shape.collidable;
        part.visible = shape.visible;
        part.indestructible = shape.indestructible;
        part.extra_value = shape.extra_value;
        // A negative scale mirrors the piece; the hit area keeps its size.
        part.half_size_x = shape.hit_half[0] >= 0.0f ? shape.hit_half[0] : 0.5f * std::fabs(shape.scale[0]);
        part.half_size_z = shape.hit_half[1] >= 0.0f ? shape.hit_half[1] : 0.5f * std::fabs(shape.scale[2]);
        for (int k = 0; k < 3; ++k) part.position[k] = shape.position[k];
        recipe.parts.push_back(part);
    }
    file(path, content::write_object_file(recipe));
}

void DemoWriter::sound(const std::string& folder, const std::string& name, const std::vector<i16>& samples) {
    file(folder + "/sons/" + name + ".WAV", wav_bytes(samples));
}

namespace {

MeshCorner corner(const f32 position[3], const f32 normal[3], f32 u, f32 v) {
    MeshCorner c{};
    for (int k = 0; k < 3; ++k) {
        c.position[k] = c.morph_position[k] = position[k];
        c.normal[k] = c.morph_normal[k] = normal[k];
    }
    c.uv[0] = u, c.uv[1] = v;
    return c;
}

void put_floats(std::vector<u8>& out, const f32* values, int count) {
    const size_t at = out.size();
    out.resize(at + sizeof(f32) * static_cast<size_t>(count));
    std::memcpy(&out[at], values, sizeof(f32) * static_cast<size_t>(count));
}

}  // namespace

void BuiltPart::add_face(const MeshCorner& a, const MeshCorner& b, const MeshCorner& c, const MeshCorner& d) {
    const u16 base = static_cast<u16>(corners.size());
    corners.insert(corners.end(), {a, b, c, d});
    for (u16 i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<u16>(base + i));
}

void BuiltPart::add_flat(f32 x0, f32 z0, f32 x1, f32 z1, f32 y, f32 u0, f32 v0, f32 u1, f32 v1) {
    const f32 up[3] = {0, 1, 0};
    const f32 tl[3] = {x0, y, z1}, tr[3] = {x1, y, z1}, br[3] = {x1, y, z0}, bl[3] = {x0, y, z0};
    add_face(corner(tl, up, u0, v0), corner(tr, up, u1, v0), corner(br, up, u1, v1), corner(bl, up, u0, v1));
}

void BuiltPart::add_box(f32 cx, f32 cy, f32 cz, f32 sx, f32 sy, f32 sz) {
    // The writers' unit box, sized and moved: its faces already turn the right way.
    const content::MeshRecipe box = content::make_box_mesh(0, 0.5f);
    const u32 stride = content::vertex_format_stride(0);
    const u16 base = static_cast<u16>(corners.size());
    const f32 centre[3] = {cx, cy, cz}, size[3] = {sx, sy, sz};
    for (u32 v = 0; v < box.vertex_count; ++v) {
        f32 values[8];
        std::memcpy(values, &box.vertices[v * stride], sizeof values);
        f32 position[3];
        for (int k = 0; k < 3; ++k) position[k] = centre[k] + values[k] * size[k];
        corners.push_back(corner(position, values + 3, values[6], values[7]));
    }
    for (u16 i : box.indices) indices.push_back(static_cast<u16>(base + i));
}

void DemoWriter::built_object(const std::string& path, const std::vector<BuiltPart>& parts, bool morph) {
    content::ObjectRecipe recipe;
    recipe.mesh_a.vertex_format = morph ? 100 : 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const BuiltPart& built = parts[i];
        content::PartRecipe part;
        part.name = "p" + std::to_string(i);
        part.material = built.material;
        part.collidable = built.collidable;
        part.range_a[0] = recipe.mesh_a.vertex_count;
        part.range_a[1] = static_cast<u32>(built.corners.size());
        part.range_a[2] = static_cast<u32>(recipe.mesh_a.indices.size() / 3);
        part.range_a[3] = static_cast<u32>(built.indices.size() / 3);
        // A part's indices count from its first vertex.
        recipe.mesh_a.indices.insert(recipe.mesh_a.indices.end(), built.indices.begin(), built.indices.end());
        for (const MeshCorner& c : built.corners) {
            put_floats(recipe.mesh_a.vertices, c.position, 3);
            put_floats(recipe.mesh_a.vertices, c.normal, 3);
            if (morph) {
                put_floats(recipe.mesh_a.vertices, c.morph_position, 3);
                put_floats(recipe.mesh_a.vertices, c.morph_normal, 3);
            }
            put_floats(recipe.mesh_a.vertices, c.uv, 2);
        }
        recipe.mesh_a.vertex_count += static_cast<u32>(built.corners.size());
        recipe.parts.push_back(part);
    }
    file(path, content::write_object_file(recipe));
}

}  // namespace demo
