/*
 * Drives particle records from recipe to parsed system and checks reading, copying, buffer rules,
 * emitter movement and registration. Each record starts as a recipe, is written to bytes and read
 * back through a BytesStream, so the recipe itself serves as the expected result. The texture name
 * does not land in the system: it goes to a buffer shared by the whole class, which has to be set
 * before a read and cleared after it. No test here creates a device, and the buffer pointers that
 * are checked are expected to be null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "content/scene_writers.h"
#include "scene/particle_system.h"
#include "scene/scene_files.h"
#include "tests/scene/scene_test_support.h"

namespace {

std::vector<u8> record_bytes(const content::ParticleRecordRecipe& record) { return content::write_particle_record(record); }

TEST(ParticleSystem, ReadsAMinimalRecordOfEveryKind) {
    for (const ParticleKindInfo& info : particle_kinds) {
        SCOPED_TRACE(info.kind);
        content::ParticleRecordRecipe recipe = content::minimal_particle_record(info.kind, "brilho");
        content::ParticleRecordRecipe fresh = recipe;
        // Every seventh byte gets its own offset cut to eight bits, so a block copied from the
        // wrong place fails the memcmp below. Offset 259, for example, would hold 3.
        for (size_t i = 0; i < recipe.params.size(); i += 7) recipe.params[i] = static_cast<u8>(i);
        // Keep the words the reader checks (divisors, strand count) valid.
        for (u32 offset : {RIBBON_PERIOD, BEAM_SEGMENT_COUNT, ATLAS_COLUMNS_KIND2_3, ATLAS_ROWS_KIND2_3,
                           ATLAS_COLUMNS_KIND1001, ATLAS_ROWS_KIND1001, ATLAS_COLUMNS_KIND1005, ATLAS_ROWS_KIND1005})
            if (offset + 4 <= recipe.params.size())
                std::memcpy(recipe.params.data() + offset, fresh.params.data() + offset, 4);
        // This has to follow the loop above, which would put the minimal column count back.
        if (info.kind == 2 || info.kind == 3) content::set_param_u32(recipe, ATLAS_COLUMNS_KIND2_3, 4);
        std::vector<u8> bytes = record_bytes(recipe);
        BytesStream stream(bytes);
        char texture[32] = {};
        ParticleSystem system;
        ParticleSystem::set_texture_name_buffer(texture);
        bool read_ok = system.read(stream);
        // Cleared before the first assertion, because a failing ASSERT leaves the test and the
        // class would keep a pointer to a dead local array.
        ParticleSystem::set_texture_name_buffer(nullptr);
        ASSERT_TRUE(read_ok) << scene_read_failure();
        // The whole record must be consumed, or whatever follows it in a file would be read from
        // the wrong offset.
        EXPECT_EQ(stream.tell(), bytes.size());
        EXPECT_EQ(system.kind, info.kind);
        EXPECT_EQ(system.capacity, recipe.capacity);
        EXPECT_EQ(system.active_count, recipe.count);
        EXPECT_STREQ(texture, "brilho");
        EXPECT_EQ(0, std::memcmp(system.params, recipe.params.data(), info.block_size));
        EXPECT_EQ(system.index_buffer, nullptr);  // reading makes no buffers
        if (info.kind == 3) {
            EXPECT_EQ(system.shape_vertex_count, 4u);
            ASSERT_EQ(system.shape_index_count, 6u);
            // Four vertices of 32 bytes each make the 128 bytes.
            EXPECT_EQ(0, std::memcmp(system.shape_vertices, recipe.shape_vertices.data(), 128));
            EXPECT_EQ(system.shape_indices[2], recipe.shape_indices[2]);
        }
    }
}

TEST(ParticleSystem, AKindOutsideTheTableHasOnlyItsTextureChunk) {
    content::ParticleRecordRecipe recipe = content::minimal_particle_record(7);
    std::vector<u8> bytes = record_bytes(recipe);
    // The terms add up to 64 bytes, and none of them is a parameter block or a shape.
    EXPECT_EQ(bytes.size(), 4 + 3 * 4 + 4 + 4 + 32 + 4 + 4u);
    BytesStream stream(bytes);
    ParticleSystem system;
    EXPECT_TRUE(system.read(stream));
    EXPECT_EQ(system.kind, 7u);
}

TEST(ParticleSystem, CopyIsWholeButOwnsItsShapeAndHasNoBuffers) {
    std::vector<u8> bytes = record_bytes(content::minimal_particle_record(3));
    BytesStream stream(bytes);
    ParticleSystem tmpl;
    ASSERT_TRUE(tmpl.read(stream));
    tmpl.name.set("fumaca");
    tmpl.texture = 12;
    tmpl.elapsed = 4.0f;
    // A lambda without captures converts to a plain function pointer, which is what lets the two
    // callbacks be compared below.
    tmpl.hit_callback = [](Vec3) {};
    ObjectPart part;
    ParticleSystem copy;
    // Set beforehand, so the null expected later proves that copy_from clears the pointer.
    copy.owner_part = &part;
    ASSERT_TRUE(copy.copy_from(tmpl));
    EXPECT_TRUE(copy.name.equals("fumaca"));
    EXPECT_EQ(copy.kind, 3u);
    EXPECT_EQ(copy.texture, 12u);
    EXPECT_EQ(copy.hit_callback, tmpl.hit_callback);
    EXPECT_EQ(copy.owner_part, nullptr);  // the caller sets it
    EXPECT_EQ(copy.elapsed, 0.0f);
    EXPECT_EQ(0, std::memcmp(copy.params, tmpl.params, sizeof copy.params));
    ASSERT_NE(copy.shape_vertices, nullptr);
    // Equal pointers would mean two systems sharing one array, so the addresses must differ while
    // the contents match.
    EXPECT_NE(copy.shape_vertices, tmpl.shape_vertices);
    EXPECT_EQ(0, std::memcmp(copy.shape_vertices, tmpl.shape_vertices, 32 * tmpl.shape_vertex_count));
    EXPECT_NE(copy.shape_indices, tmpl.shape_indices);
}

TEST(ParticleSystem, BufferCreationRules) {
    ObjectPart part;
    // A registry template never gets buffers and ends with kind 0.
    ParticleSystem tmpl;
    EXPECT_TRUE(tmpl.create_buffers(PARTICLE_SPRITES, 10));
    EXPECT_EQ(tmpl.kind, 0u);

    // A shape of 1000 vertices and 300 indices asked for 100 quads repeats twice.
    ParticleSystem meshes;
    meshes.owner_part = &part;
    meshes.kind = PARTICLE_MESHES;
    meshes.shape_vertex_count = 1000;
    meshes.shape_index_count = 300;
    // The arrays are handed over to the system; the test never frees them itself.
    meshes.shape_vertices = new u8[32 * 1000]();
    meshes.shape_indices = new u16[300]();
    meshes.create_buffers(PARTICLE_MESHES, 100);
    // The figure agrees with the index counts: 100 quads take 600 indices, and 600 / 300 = 2.
    EXPECT_EQ(meshes.shape_repeat, 2u);
    EXPECT_EQ(meshes.kind, 3u);
    // No generator is built for any kind yet: nothing is made and nothing drawn.
    EXPECT_EQ(meshes.vertex_buffer, nullptr);

    ParticleSystem sprites;
    sprites.owner_part = &part;
    sprites.capacity = 20;
    // Asking for more than the capacity is allowed: 50 is cut to 20.
    sprites.set_active_count(50);
    EXPECT_EQ(sprites.active_count, 20u);
    EXPECT_EQ(sprites.get_capacity(), 20u);
    EXPECT_EQ(sprites.hit_test({0, 0, 0}, 1.0f, 0.0f), 0);
}

TEST(ParticleSystem, FirstEmitterMoveStartsTheWholePathAtFrom) {
    ParticleSystem system;
    system.kind = PARTICLE_SPRITES;
    Vec3 from = {1.0f, 2.0f, 3.0f}, to = {5.0f, 2.0f, 3.0f};
    system.move_emitter(from, to);
    EXPECT_EQ(system.path_started, 1u);
    EXPECT_EQ(system.path_oldest.x, 1.0f);
    EXPECT_EQ(system.path_previous.x, 1.0f);
    EXPECT_EQ(system.path_current.x, 1.0f);
    EXPECT_EQ(system.path_next.x, 5.0f);
    // Along x the four points are 1, 1, 1 and 5. The start tangent is 0 and the end tangent (5 -
    // 1) / 2 = 2, so at t = 0.5 the curve gives 1 + 2 * (0.125 - 0.25) = 0.75.
    SegmentCurve curve =
        SegmentCurve::through(system.path_oldest, system.path_previous, system.path_current, system.path_next);
    EXPECT_FLOAT_EQ(curve.at(0.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(curve.at(1.0f).x, 1.0f);
    // In between, only the end tangent (towards `to`) shapes it: 2t^3 - 2t^2 + 1 along x.
    EXPECT_FLOAT_EQ(curve.at(0.5f).x, 0.75f);

    // The history shifts by one on every later move.
    system.move_emitter(to, {9.0f, 2.0f, 3.0f});
    // Along x the points are now 1, 1, 5 and 9. The second move starts where the first one ended,
    // which keeps the path continuous.
    EXPECT_EQ(system.path_oldest.x, 1.0f);
    EXPECT_EQ(system.path_previous.x, 1.0f);
    EXPECT_EQ(system.path_current.x, 5.0f);
    EXPECT_EQ(system.path_next.x, 9.0f);
}

TEST(ParticleSystemRegistry, TheSecondRecordDefinesTheSystem) {
    TestRegistries registries;
    registries.add_texture_name("faisca", 3);
    content::ParticleRecipe recipe;
    // The first record is of a kind with a shape and the second is not, so anything carried over
    // from the first would show. The second's texture name differs in case from the registered one
    // and must still resolve to id 3.
    recipe.first = content::minimal_particle_record(3, "primeira");
    recipe.second = content::minimal_particle_record(5, "Faisca");
    recipe.second.capacity = 64;
    std::vector<u8> bytes = content::write_particle_file(recipe);
    BytesStream stream(bytes);
    ParticleSystem* system = registries.particles.parse(stream, "rastro");
    ASSERT_NE(system, nullptr) << scene_read_failure();
    EXPECT_EQ(system->kind, 5u);
    EXPECT_EQ(system->capacity, 64u);
    EXPECT_EQ(system->shape_vertices, nullptr);  // the first record's shape went with it
    EXPECT_EQ(system->texture, 3u);
    EXPECT_EQ(system->owner_part, nullptr);
    EXPECT_EQ(system->vertex_buffer, nullptr);
    EXPECT_EQ(registries.particles.find("RASTRO"), system);
}

}  // namespace
