/*
 * Feeds sample files to the registries and checks both sides of the line: valid files and values
 * right at the limits load, while malformed or shortened ones are refused with a reason. The fake
 * mesh buffers are declared before the registries in each test, so they outlive them and can still
 * count what was released. Where a test counts live buffers, the registries have already gone out
 * of scope, so the count must be zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/scene_samples.h"
#include "content/scene_writers.h"
#include "scene/scene_files.h"
#include "tests/scene/scene_test_support.h"

namespace {

TEST(SceneFiles, EveryValidSampleLoads) {
    FakeMeshBuffers buffers;
    TestRegistries registries;
    // All samples share one set of registries, since an object looks up its material and particle
    // system by name as it is parsed and needs them registered already.
    for (const content::SampleFile& file : content::valid_scene_samples())
        EXPECT_TRUE(registries.parse(file)) << file.file_name << ": " << scene_read_failure();
    SceneObject* object = registries.objects.find("objeto_0");
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->parts[0].material, nullptr);
    EXPECT_NE(object->parts[1].material, nullptr);  // "liso", registered without its suffix
    EXPECT_NE(object->parts[1].particle_system, nullptr);
}

TEST(SceneFiles, EveryMalformedSampleIsRefusedWithItsReason) {
    FakeMeshBuffers buffers;
    for (const content::SampleFile& file : content::malformed_scene_samples()) {
        SCOPED_TRACE(file.file_name);
        // Fresh registries for each sample, so the zero record count below speaks for this file
        // alone.
        TestRegistries registries;
        EXPECT_FALSE(registries.parse(file));
        // The expected words only have to occur somewhere in the failure text, which may say more.
        EXPECT_NE(std::string(scene_read_failure()).find(file.refusal), std::string::npos)
            << "failure text: " << scene_read_failure() << "\nexpected words: " << file.refusal;
        EXPECT_EQ(registries.materials.records.count + registries.particles.records.count +
                      registries.objects.records.count,
                  0u);
    }
    EXPECT_EQ(buffers.live_count(), 0u);  // refused meshes leave no buffers behind
}

TEST(SceneFiles, EveryTruncationIsRefused) {
    FakeMeshBuffers buffers;
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        // The second mesh is optional: a cut inside it still loads (without it).
        if (file.file_name == "objeto_0.QZO") continue;
        SCOPED_TRACE(file.file_name);
        TestRegistries registries;
        // Sizes run from an empty file to one byte short of the whole.
        for (size_t size = 0; size < file.bytes.size(); ++size) {
            content::SampleFile cut = file;
            cut.bytes.resize(size);
            if (registries.parse(cut)) {
                ADD_FAILURE() << "a cut to " << size << " of " << file.bytes.size() << " bytes was accepted";
                // Going on would prove nothing: the accepted record holds the name, and later cuts
                // could be refused just for being duplicates.
                break;
            }
        }
    }
    EXPECT_EQ(buffers.live_count(), 0u);
}

TEST(SceneFiles, ACutInsideTheSecondMeshLoadsWithoutIt) {
    FakeMeshBuffers buffers;
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        if (file.file_name != "objeto_0.QZO") continue;
        TestRegistries registries;
        content::SampleFile cut = file;
        // The second mesh lies at the end of the file, so losing five bytes damages it and leaves
        // the first mesh whole.
        cut.bytes.resize(cut.bytes.size() - 5);
        ASSERT_TRUE(registries.parse(cut)) << scene_read_failure();
        SceneObject* object = registries.objects.find("objeto_0");
        EXPECT_EQ(object->mesh_b.triangle_count, 0u);
        EXPECT_EQ(object->mesh_a.triangle_count, 12u);
    }
}

}  // namespace

namespace {

TEST(SceneFiles, TheLimitsThemselvesAreAccepted) {
    FakeMeshBuffers buffers;
    std::vector<content::SampleFile> files;
    {
        content::ObjectRecipe recipe;
        recipe.mesh_a = content::make_quad_mesh(0);
        // The parts all cover the same quad, so the part count alone is pushed to its limit.
        recipe.parts.assign(1024, content::whole_mesh_part("p", recipe.mesh_a));
        files.push_back({"partes_1024.QZO", content::write_object_file(recipe), ""});
    }
    {
        content::ObjectRecipe recipe;
        recipe.mesh_a.vertex_format = 1000;
        recipe.mesh_a.vertex_count = 65535;
        recipe.mesh_a.vertices.assign(12 * 65535, 0);
        // As many triangles as vertices, with the modulo keeping each index below the vertex
        // count. The last triangle, t = 65534, gets 65534, 0 and 1.
        for (u32 t = 0; t < 65535; ++t)
            for (u32 k = 0; k < 3; ++k) recipe.mesh_a.indices.push_back(static_cast<u16>((t + k) % 65535));
        recipe.parts.push_back(content::whole_mesh_part("p", recipe.mesh_a));
        files.push_back({"malha_65535.QZO", content::write_object_file(recipe), ""});
    }
    {
        content::MaterialRecipe recipe;
        // Names of 31 characters plus a terminator fill 32 bytes, so both the frame count and the
        // name length are at their longest.
        recipe.stages[3] = content::textured_stage(std::vector<std::string>(64, std::string(31, 'n')));
        files.push_back({"quadros_64.MQZ", content::write_material_file(recipe), ""});
    }
    {
        content::ParticleRecipe recipe;
        recipe.second = content::minimal_particle_record(1);
        // The active count is raised together with the capacity, so both are tried at 10000.
        recipe.second.capacity = recipe.second.count = 10000;
        files.push_back({"capacidade_10000.QZP", content::write_particle_file(recipe), ""});
        // The recipe can be reused because the bytes of the previous file have already been
        // written out.
        recipe.second = content::minimal_particle_record(6);
        content::set_param_u32(recipe.second, BEAM_SEGMENT_COUNT, 20);
        files.push_back({"feixe_20.QZP", content::write_particle_file(recipe), ""});
    }
    for (const content::SampleFile& file : files) {
        TestRegistries registries;
        EXPECT_TRUE(registries.parse(file)) << file.file_name << ": " << scene_read_failure();
    }
}

}  // namespace
