// Loading a screen's scene data through the registries: about 5 MB of materials, particle
// systems and scene objects parsed from memory, as package entries are. Meshes get no device
// buffers here, so the figure is the readers' own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/scene_writers.h"
#include "platform/stream.h"
#include "render/texture_registry.h"
#include "scene/mesh.h"
#include "scene/registries.h"

namespace {

// Reports success with null buffers, so a mesh can be read to its end without a device.
bool create_no_buffers(u32, u32, const u16*, const void*, VertexFormat, IDirect3DIndexBuffer9** index_buffer,
                       IDirect3DVertexBuffer9** vertex_buffer) {
    *index_buffer = nullptr;
    *vertex_buffer = nullptr;
    return true;
}
// Must stay paired with the function above: it is handed nothing that needs releasing.
void release_no_buffers(IDirect3DIndexBuffer9*, IDirect3DVertexBuffer9*) {}

// The kind selects the registry that parses the bytes, and the name is what later entries use to
// refer to this one.
struct Entry {
    int kind;  // 0 material, 1 particle system, 2 object
    std::string name;
    std::vector<u8> bytes;
};

// A grid of (n + 1)^2 vertices in the x-z plane, two triangles per cell.
content::MeshRecipe grid_mesh(u32 format, u32 n) {
    // Each vertex is a byte copy of the quad's first one, so the grid exists only in the indices;
    // the data has the right size and layout for the reader.
    content::MeshRecipe quad = content::make_quad_mesh(format);
    u32 stride = content::vertex_format_stride(format);
    content::MeshRecipe mesh;
    mesh.vertex_format = format;
    mesh.vertex_count = (n + 1) * (n + 1);
    mesh.vertices.resize(size_t(stride) * mesh.vertex_count);
    for (u32 v = 0; v < mesh.vertex_count; ++v)
        std::copy(quad.vertices.begin(), quad.vertices.begin() + stride, mesh.vertices.begin() + size_t(v) * stride);
    for (u32 z = 0; z < n; ++z)
        for (u32 x = 0; x < n; ++x) {
            // Indices are 16 bits wide, so (n + 1)^2 may not exceed 65,536. With n = 40 there are
            // 1681 vertices, and the cell at x = 2, z = 1 has a = 43, b = 44, c = 84 and d = 85,
            // giving the triangles 43, 84, 85 and 43, 85, 44.
            u16 a = static_cast<u16>(z * (n + 1) + x), b = static_cast<u16>(a + 1);
            u16 c = static_cast<u16>(a + n + 1), d = static_cast<u16>(c + 1);
            for (u16 i : {a, c, d, a, d, b}) mesh.indices.push_back(i);
        }
    return mesh;
}

// The order of the entries matters: materials and particle systems come before the objects that
// name them, because the timed loop parses the list from front to back.
std::vector<Entry> make_data_set(size_t* total) {
    std::vector<Entry> entries;
    for (int i = 0; i < 200; ++i) {
        content::MaterialRecipe recipe;
        recipe.stages[0] = content::textured_stage({"tex_a", "tex_b"});
        entries.push_back({0, "material_" + std::to_string(i), content::write_material_file(recipe)});
    }
    const u32 kinds[] = {1, 2, 3, 4, 5, 6, 1000, 1001, 1002, 1003, 1004, 1005};
    // The twelve kinds take turns, so each appears twenty times.
    for (int i = 0; i < 240; ++i) {
        content::ParticleRecipe recipe;
        recipe.second = content::minimal_particle_record(kinds[i % 12]);
        entries.push_back({1, "particles_" + std::to_string(i), content::write_particle_file(recipe)});
    }
    const u32 formats[] = {0, 1, 100, 1000};
    // Each of the four formats gets twelve objects. The sums below stay inside the sets made
    // above: i + p is at most 62 of 200 materials, and i at most 47 of 240 particle systems.
    for (int i = 0; i < 48; ++i) {
        content::ObjectRecipe recipe;
        recipe.mesh_a = grid_mesh(formats[i % 4], 40);
        recipe.mesh_b = grid_mesh(1000, 10);
        for (int p = 0; p < 16; ++p) {
            content::PartRecipe part = content::whole_mesh_part("part_" + std::to_string(p), recipe.mesh_a, &*recipe.mesh_b);
            part.material = "material_" + std::to_string((i + p) % 200);
            part.particle_system = p == 0 ? "particles_" + std::to_string(i) : "";
            recipe.parts.push_back(part);
        }
        entries.push_back({2, "object_" + std::to_string(i), content::write_object_file(recipe)});
    }
    *total = 0;
    for (const Entry& entry : entries) *total += entry.bytes.size();
    return entries;
}

void LoadSceneData(benchmark::State& state) {
    // The buffer functions are global, so they are saved here and put back at the end; the
    // replacement must be in place before the first object is parsed.
    MeshBufferFunctions saved = mesh_buffer_functions;
    mesh_buffer_functions = {create_no_buffers, release_no_buffers};
    size_t total = 0;
    std::vector<Entry> entries = make_data_set(&total);
    TextureRegistry textures;
    MaterialRegistry materials(&textures);
    ParticleSystemRegistry particles(&textures);
    ObjectRegistry objects(&materials, &particles);
    for (auto _ : state) {
        for (Entry& entry : entries) {
            MemoryStream stream;
            stream.attach(entry.bytes.data(), static_cast<u32>(entry.bytes.size()));
            bool loaded = entry.kind == 0   ? materials.parse(stream, entry.name.c_str()) != nullptr
                          : entry.kind == 1 ? particles.parse(stream, entry.name.c_str()) != nullptr
                                            : objects.parse_object(stream, entry.name.c_str()) != nullptr;
            if (!loaded) state.SkipWithError(("refused: " + entry.name).c_str());
        }
        // Clearing is inside the timed loop, so its cost is part of the figure and each pass
        // starts with empty registries. Objects go first, since their registry was built on the
        // other two.
        objects.clear();
        particles.clear();
        materials.clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    state.counters["set_MB"] = static_cast<double>(total) / 1e6;
    // Printed as MB=<megabytes per second>/s.
    state.counters["MB"] = benchmark::Counter(static_cast<double>(total) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    mesh_buffer_functions = saved;
}
BENCHMARK(LoadSceneData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
