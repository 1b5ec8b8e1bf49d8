/*
 * Checks how records get their names, how lookups and duplicate names behave, and how an object's
 * parts are tied to records loaded earlier. One test writes real files and loads them by path,
 * while the other parses bytes held in memory. Order matters in the second: the material and the
 * particle system are registered first, because the parts look them up by name while the object is
 * parsed.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/scene_writers.h"
#include "platform/stream.h"
#include "tests/scene/scene_test_support.h"

namespace {

// A file in the test output folder, named the Windows way the loaders take paths.
std::string write_output_file(const std::string& name, const std::vector<u8>& bytes) {
    std::string path = std::string(KORVAN_TEST_OUTPUT) + "/" + name;
    for (char& c : path)
        if (c == '/') c = '\\';
    FileStream file;
    // An ASSERT returns without a value and cannot be used in a function that returns a string, so
    // a failed write is reported here and the path is still handed back.
    EXPECT_TRUE(file.open(path.c_str(), FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS | FILE_MODE_SEQUENTIAL));
    EXPECT_TRUE(file.write(static_cast<u32>(bytes.size()), bytes.data()));
    return path;
}

TEST(Registries, LoadFileNamesTheRecordByItsTitleWithoutTheQualitySuffix) {
    TestRegistries registries;
    std::string material_path = write_output_file("nave_QL3.MQZ", content::write_material_file({}));
    content::ParticleRecipe particle_recipe;
    particle_recipe.second = content::minimal_particle_record(1);
    // The suffix is dropped whether a digit or a letter follows _QL: this file registers as
    // Fumaca, the one above as nave.
    std::string particle_path = write_output_file("Fumaca_QLc.QZP", content::write_particle_file(particle_recipe));

    Material* material = registries.materials.load_file(material_path.c_str());
    ASSERT_NE(material, nullptr) << scene_read_failure();
    // Lookups ignore case, but the full file title finds nothing because the suffix is not part of
    // the name.
    EXPECT_EQ(registries.materials.find("NAVE"), material);
    EXPECT_EQ(registries.materials.find("nave_QL3"), nullptr);
    // The same file again is a duplicate name: refused, the first record stays.
    EXPECT_EQ(registries.materials.load_file(material_path.c_str()), nullptr);
    EXPECT_EQ(registries.materials.records.count, 1u);
    EXPECT_EQ(registries.materials.find("nave"), material);

    ParticleSystem* particles = registries.particles.load_file(particle_path.c_str());
    ASSERT_NE(particles, nullptr) << scene_read_failure();
    EXPECT_EQ(registries.particles.find("fumaca"), particles);

    std::string missing = std::string(KORVAN_TEST_OUTPUT) + "\\nada.QZO";
    // A file that cannot be opened is reported like a refused one, with null and a failure text.
    EXPECT_EQ(registries.objects.load_file(missing.c_str()), nullptr);
    EXPECT_NE(std::string(scene_read_failure()), "");

    registries.particles.clear();
    registries.materials.clear();
    EXPECT_EQ(registries.materials.find("nave"), nullptr);
    EXPECT_EQ(registries.particles.find("fumaca"), nullptr);
    EXPECT_EQ(registries.materials.records.count, 0u);
}

TEST(Registries, ObjectPartsLinkTheirMaterialAndCopyTheirParticleSystem) {
    FakeMeshBuffers buffers;
    TestRegistries registries;
    content::MaterialRecipe material_recipe;
    // A distinctive blend mode and colour give the block comparison below something to recognise.
    material_recipe.blend_mode = 2;
    material_recipe.diffuse = 0x11223344;
    ASSERT_TRUE(registries.parse({"casco.MQZ", content::write_material_file(material_recipe), ""}));
    content::ParticleRecipe particle_recipe;
    particle_recipe.second = content::minimal_particle_record(1001);
    ASSERT_TRUE(registries.parse({"tiros.QZP", content::write_particle_file(particle_recipe), ""}));

    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_box_mesh(0);
    recipe.parts = {content::whole_mesh_part("a", recipe.mesh_a), content::whole_mesh_part("b", recipe.mesh_a)};
    // The first part names its records in a different case and must be linked. The second names
    // records that were never registered, which leaves it unlinked but must not refuse the object.
    recipe.parts[0].material = "CASCO";
    recipe.parts[0].particle_system = "Tiros";
    recipe.parts[1].material = "pintura";
    recipe.parts[1].particle_system = "faiscas";
    ASSERT_TRUE(registries.parse({"nave.QZO", content::write_object_file(recipe), ""})) << scene_read_failure();
    SceneObject* object = registries.objects.find("NAVE");
    ASSERT_NE(object, nullptr);

    Material* material = registries.materials.find("casco");
    const ObjectPart& linked = object->parts[0];
    EXPECT_EQ(linked.material, material);
    EXPECT_EQ(0, std::memcmp(&linked.block, &material->block, sizeof linked.block));
    ASSERT_NE(linked.particle_system, nullptr);
    // The particle system is a copy of the registry's template, whereas the material is shared by
    // pointer and only its block is copied into the part.
    EXPECT_NE(linked.particle_system, registries.particles.find("tiros"));
    // The back pointer must be the part's final address inside the object; moving parts after
    // linking would leave it stale.
    EXPECT_EQ(linked.particle_system->owner_part, &linked);
    EXPECT_EQ(linked.particle_system->kind, 1001u);

    const ObjectPart& unlinked = object->parts[1];
    EXPECT_EQ(unlinked.material, nullptr);
    // A part without a material falls back to the default block.
    EXPECT_EQ(0, std::memcmp(&unlinked.block, &default_material_block(), sizeof unlinked.block));
    EXPECT_EQ(unlinked.particle_system, nullptr);

    registries.objects.clear();
    EXPECT_EQ(registries.objects.find("nave"), nullptr);
    // The registries are still alive here, so the buffers must have been released by clear and not
    // by a destructor.
    EXPECT_EQ(buffers.live_count(), 0u);
}

}  // namespace
