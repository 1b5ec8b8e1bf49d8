/*
 * Loads the scene files named on the command line with the game's registries, prints what each one
 * held and counts those refused. check_scene_files sorts the paths by FileKind first, so that
 * objects find their materials and particle systems, and levels their objects, in registries
 * shared by the whole run. Levels, sequences and packages go to their own check functions, which
 * print for themselves. Names that the loaded records do not keep are fetched by reading the file
 * again with a name table set. Meshes are read through replaced global buffer functions, which
 * have to stay in place until the registries are gone.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/stream.h"
#include "platform/text.h"
#include "render/texture_registry.h"
#include "render/vertex_formats.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/read_failure.h"
#include "scene/registries.h"
#include "scene/scene_files.h"
#include "tools/data_commands.h"

namespace {

// The check reads files without a device: meshes keep their arrays and get no buffers.
bool create_no_buffers(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices, VertexFormat,
                       IDirect3DIndexBuffer9** index_buffer, IDirect3DVertexBuffer9** vertex_buffer) {
    // A mesh without triangles, vertices or arrays is refused, as is a call without places for the
    // two results.
    if (!triangle_count || !vertex_count || !indices || !vertices || !index_buffer || !vertex_buffer) return false;
    *index_buffer = nullptr;
    *vertex_buffer = nullptr;
    // Reports success with null buffers, so that reading goes on without a device.
    return true;
}
void release_no_buffers(IDirect3DIndexBuffer9*, IDirect3DVertexBuffer9*) {}

// The order of the values is the order of loading, since check_scene_files sorts by them: what is
// named by others comes before what names it. A new kind has to be put in its place, not at the
// end.
enum class FileKind { material, particles, object, sequence, level, package, unknown };

// Gives the extension in upper case and without the dot, or "" when there is none.
std::string extension_of(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder, so "data.old/level" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// Goes by the extension alone; the content is judged later by the reader chosen here.
FileKind kind_of(const std::string& path) {
    std::string extension = extension_of(path);
    if (extension == "MQZ") return FileKind::material;
    if (extension == "QZP") return FileKind::particles;
    if (extension == "QZO") return FileKind::object;
    if (extension == "QZS") return FileKind::sequence;
    if (extension == "QZF") return FileKind::level;
    if (extension == "UNI") return FileKind::package;
    return FileKind::unknown;
}

// The loaders take Windows-style paths (they split at '\').
std::string loader_path(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Only for display. print_mesh writes the number too, so an unlisted format can still be told from
// the "?".
const char* format_name(u32 format) {
    switch (format) {
    case 0: return "VERTEX_PNT";
    case 1: return "VERTEX_PNTT";
    case 100: return "VERTEX_MORPH2";
    case 101: return "VERTEX_MORPH2_T";
    case 200: return "VERTEX_MORPH3";
    case 201: return "VERTEX_MORPH3_T";
    case 1000: return "VERTEX_P";
    case 1100: return "VERTEX_P2";
    case 1200: return "VERTEX_P3";
    default: return "?";
    }
}

const char* particle_kind_name(u32 kind) {
    switch (kind) {
    case 0: return "none";
    case 1: return "PARTICLE_SPRITES";
    case 2: return "PARTICLE_ATLAS_SPRITES";
    case 3: return "PARTICLE_MESHES";
    case 4: return "PARTICLE_ORIENTED";
    case 5: return "PARTICLE_RIBBON";
    case 6: return "PARTICLE_BEAM";
    case 1000: return "PARTICLE_STREAKS";
    case 1001: return "PARTICLE_PROJECTILES";
    case 1002: return "PARTICLE_HUD_PANEL";
    case 1003: return "PARTICLE_SHOTS";
    case 1004: return "PARTICLE_PUFFS";
    case 1005: return "PARTICLE_GROUND_SPRITES";
    default: return "not one of the twelve";
    }
}

// The text takes 10 characters and a closing zero, so the buffer of 16 is enough.
std::string hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The names a loaded file held, which the records do not keep: read again from the file.
struct FileNames {
    // Entries of fixed size, each a zero-terminated text, filled by the reader while the table is
    // set.
    std::vector<char> table;
    // Stays false when the second reading fails; the printers then show "?" for the names.
    bool read = false;
};

// Reads the file into a throwaway Material with the name table set, because the record in the
// registry keeps texture handles and no names.
FileNames material_texture_names(const std::string& path) {
    FileNames names;
    MemoryFile file;
    if (!file.load(path.c_str())) return names;
    // Filled with zeros, so an entry that the reader leaves alone prints as an empty name.
    names.table.assign(MATERIAL_NAME_TABLE_SIZE, 0);
    Material material;
    file.seek(SCENE_FILE_HEADER_SIZE, 0);
    Material::set_texture_name_table(names.table.data());
    names.read = material.read(file);
    // The table pointer is shared by all materials and must not outlive this call, or the next
    // material read would write into a table that is gone.
    Material::set_texture_name_table(nullptr);
    return names;
}

// Works as material_texture_names does. In each entry the part's name starts at 0, its particle
// system's at 32 and its material's at 64, as print_object uses them.
FileNames object_part_names(const std::string& path) {
    FileNames names;
    MemoryFile file;
    if (!file.load(path.c_str())) return names;
    names.table.assign(PART_NAME_TABLE_ENTRIES * PART_NAME_ENTRY_SIZE, 0);
    SceneObject object;
    file.seek(SCENE_FILE_HEADER_SIZE, 0);
    SceneObject::set_part_name_table(names.table.data());
    names.read = object.read(file);
    SceneObject::set_part_name_table(nullptr);
    return names;
}

// The name buffer is set only for the second read, so the name returned is the one met there. The
// buffer is on the stack, so the shared pointer is set back to null before the return.
std::string particle_texture_name(const std::string& path) {
    MemoryFile file;
    if (!file.load(path.c_str())) return "";
    char name[32] = {};
    ParticleSystem system;
    file.seek(SCENE_FILE_HEADER_SIZE + 4, 0);
    system.read(file);
    file.seek(4, 0);
    ParticleSystem::set_texture_name_buffer(name);
    system.read(file);
    ParticleSystem::set_texture_name_buffer(nullptr);
    return name;
}

void print_material(std::ostream& out, const Material& material, const std::string& path) {
    FileNames names = material_texture_names(path);
    out << "material \"" << material.name.text << "\": render flags " << material.render_flags << ", blend mode "
        << material.block.blend_mode << ", ambient " << hex(material.block.ambient) << ", diffuse "
        << hex(material.block.diffuse) << ", specular " << hex(material.block.specular) << " power "
        << material.block.specular_power << "\n";
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        out << "  stage " << s << ": colour " << hex(material.block.colour[s]);
        if (material.frame_count[s] == 0) {
            out << ", no texture\n";
            continue;
        }
        out << ", " << material.frame_count[s] << " frame(s) at " << material.frame_rate[s] << "/s:";
        for (u32 i = 0; i < material.frame_count[s]; ++i) {
            // The table has MATERIAL_MAX_FRAMES entries of 32 bytes for each stage, used or not,
            // so frame 2 of stage 1 is entry MATERIAL_MAX_FRAMES + 2.
            out << " " << (names.read ? names.table.data() + 32 * (MATERIAL_MAX_FRAMES * s + i) : "?");
            // A handle of 0 is only remarked on; the material still counts as loaded.
            if (material.textures[s][i] == 0) out << " (not loaded)";
        }
        out << "\n";
    }
}

void print_particles(std::ostream& out, const ParticleSystem& system, const std::string& path) {
    out << "particle system \"" << system.name.text << "\": kind " << system.kind << " ("
        << particle_kind_name(system.kind) << "), capacity " << system.capacity << ", count " << system.active_count
        << ", texture " << particle_texture_name(path);
    if (system.texture == 0) out << " (not loaded)";
    // Kind 3, PARTICLE_MESHES, is the one for which the shape's counts are printed.
    if (system.kind == 3) out << ", shape " << system.shape_vertex_count << " vertices " << system.shape_index_count << " indices";
    out << "\n";
}

void print_mesh(std::ostream& out, const char* which, const Mesh& mesh) {
    out << "  " << which << ": ";
    if (mesh.triangle_count == 0) {
        out << "none\n";
        return;
    }
    out << mesh.triangle_count << " triangles, " << mesh.vertex_count << " vertices, format " << mesh.vertex_format
        << " (" << format_name(mesh.vertex_format) << ")\n";
}

// How high a part reaches, in its object's units: its vertices' y through its own scale and
// position (a part whose top lies at 0 fights the sea, drawn at y 0, for the same pixels).
void print_part_height(std::ostream& out, const SceneObject& object, const ObjectPart& part) {
    // Adds to the line that print_object has begun, or adds nothing when the mesh has no arrays,
    // the format has no known stride or the part has no vertices. range_a holds the first vertex
    // and the vertex count, then the first triangle and the triangle count.
    const Mesh& mesh = object.mesh_a;
    const u32 stride = get_vertex_stride(static_cast<VertexFormat>(mesh.vertex_format));
    if (!mesh.vertices || stride == 0 || part.range_a[1] == 0) return;
    f32 low = 0.0f, high = 0.0f;
    // The second bound keeps a range that runs past the mesh from reading beyond its vertices.
    for (u32 v = part.range_a[0]; v < part.range_a[0] + part.range_a[1] && v < mesh.vertex_count; ++v) {
        f32 y;
        // y is the second float of a vertex, 4 bytes in. memcpy reads it from the byte array
        // without regard to alignment.
        std::memcpy(&y, mesh.vertices + static_cast<size_t>(v) * stride + 4, sizeof y);
        // A vertex at y 2 with scale 1.5 and position 1 comes to 4. Rotation is left out of the
        // reckoning.
        y = y * part.transform.scale[1] + part.transform.position[1];
        // The first vertex sets both limits, so a part that lies wholly above or below 0 does not
        // get 0 as a limit.
        if (v == part.range_a[0] || y < low) low = y;
        if (v == part.range_a[0] || y > high) high = y;
    }
    out << ", height " << low << ".." << high;
}

void print_object(std::ostream& out, const SceneObject& object, const std::string& path) {
    FileNames names = object_part_names(path);
    out << "object \"" << object.name.text << "\": " << object.part_count << " part(s)\n";
    print_mesh(out, "first mesh", object.mesh_a);
    print_mesh(out, "second mesh", object.mesh_b);
    for (u32 i = 0; i < object.part_count; ++i) {
        const ObjectPart& part = object.parts[i];
        const char* entry = names.read ? names.table.data() + PART_NAME_ENTRY_SIZE * i : nullptr;
        // The second number is one past the last triangle: first 10 and count 5 print as "10..15".
        out << "  part " << i << " \"" << (entry ? entry : "?") << "\": triangles " << part.range_a[2] << ".."
            << part.range_a[2] + part.range_a[3] << ", material ";
        // A material that was found prints its own name. Otherwise the name in the file tells a
        // material that is not loaded from a part that asks for none.
        if (part.material)
            out << "\"" << part.material->name.text << "\"";
        else
            out << (entry && entry[64] ? std::string("\"") + (entry + 64) + "\" (not loaded)" : std::string("none"));
        if (part.particle_system)
            out << ", particle system \"" << part.particle_system->name.text << "\" (kind " << part.particle_system->kind
                << ")";
        else if (entry && entry[32])
            out << ", particle system \"" << (entry + 32) << "\" (not loaded)";
        print_part_height(out, object, part);
        out << "\n";
    }
}

}  // namespace

// Returns 0 only when all files were accepted. Because the registries are shared, an object's
// material counts as loaded only if its file is among the paths.
int check_scene_files(const std::vector<std::string>& paths, std::ostream& out) {
    MeshBufferFunctions saved = mesh_buffer_functions;
    // Has to happen before the first mesh is read, and is undone only after the objects are gone.
    mesh_buffer_functions = {create_no_buffers, release_no_buffers};
    auto textures = std::make_unique<TextureRegistry>();
    auto materials = std::make_unique<MaterialRegistry>(textures.get());
    auto particles = std::make_unique<ParticleSystemRegistry>(textures.get());
    auto objects = std::make_unique<ObjectRegistry>(materials.get(), particles.get());

    std::vector<std::string> ordered = paths;
    // The sort is stable, so files of one kind keep the order in which they were given.
    std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
        return static_cast<int>(kind_of(a)) < static_cast<int>(kind_of(b));
    });
    std::vector<std::string> sequence_paths;  // for the level, which expands them
    for (const std::string& path : ordered)
        if (kind_of(path) == FileKind::sequence) sequence_paths.push_back(loader_path(path));
    int failures = 0;
    for (const std::string& path : ordered) {
        std::string windows_path = loader_path(path);
        out << path << ": ";
        bool loaded = false;
        switch (kind_of(path)) {
        case FileKind::material:
            // A null result means that the file was refused; loaded then stays false and the
            // shared lines after the switch print the reason.
            if (Material* material = materials->load_file(windows_path.c_str())) {
                print_material(out, *material, windows_path);
                loaded = true;
            }
            break;
        case FileKind::particles:
            if (ParticleSystem* system = particles->load_file(windows_path.c_str())) {
                print_particles(out, *system, windows_path);
                loaded = true;
            }
            break;
        case FileKind::object:
            if (SceneObject* object = objects->load_file(windows_path.c_str())) {
                print_object(out, *object, windows_path);
                loaded = true;
            }
            break;
        case FileKind::level:
            // The level check prints its own verdict for the four qualities, so both outcomes skip
            // the shared refusal line and only the count is kept.
            if (check_level_file(windows_path, objects.get(), sequence_paths, out) == 0) continue;
            ++failures;
            continue;
        case FileKind::sequence:
            loaded = check_sequence_file(windows_path, out);
            break;
        case FileKind::package:
            // Gets the path as given, since check_package_file converts it itself. A package is
            // judged with registries of its own, not with those of this run.
            if (check_package_file(path, out) == 0) continue;
            ++failures;
            continue;
        case FileKind::unknown:
            // Supplies the reason for the shared refusal line, as no reader has run to set one.
            set_scene_read_failure("not a scene file (.MQZ, .QZP, .QZO, .qzs, .qzf or .uni)");
            break;
        }
        if (!loaded) {
            out << "refused: " << scene_read_failure() << "\n";
            ++failures;
        }
    }
    // Taken down in the reverse of the order in which they were made, because each registry holds
    // pointers to earlier ones. The objects' meshes thus go while release_no_buffers is still in
    // place.
    objects.reset();
    particles.reset();
    materials.reset();
    textures.reset();
    mesh_buffer_functions = saved;
    // failures counts each path at most once, so the difference is the number of files accepted.
    out << ordered.size() - failures << " of " << ordered.size() << " file(s) loaded\n";
    return failures ? 1 : 0;
}
