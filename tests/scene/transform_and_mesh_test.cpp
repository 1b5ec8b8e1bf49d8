/*
 * Exercises reading transforms and meshes from byte streams, then the life of a mesh's arrays and
 * buffers. Recipes are turned into bytes by the content writers, read back by Mesh, and compared
 * with the recipe and with what FakeMeshBuffers holds. One mesh owns its data and another can
 * share it through source, so the later tests follow both through release, restore and a failed
 * restore. Each mesh test declares the fake before its meshes, so it outlives them.
 */
#include <gtest/gtest.h>

#include "content/byte_writer.h"
#include "content/scene_writers.h"
#include "scene/mesh.h"
#include "tests/scene/scene_test_support.h"

namespace {

std::vector<u8> mesh_bytes(const content::MeshRecipe& mesh) {
    // Only mesh_a is filled in; the format test expects one mesh read to use up the returned bytes
    // exactly.
    content::ObjectRecipe recipe;
    recipe.mesh_a = mesh;
    std::vector<u8> file = content::write_object_file(recipe);
    // The mesh record follows the 8-byte header and the part count.
    return std::vector<u8>(file.begin() + 12, file.end());
}

TEST(Transform, ReadsRotationBeforeScale) {
    content::ByteWriter out;
    // Distinct values expose the field order: 1 to 3 are position, 4 to 6 rotation, 7 to 9 scale.
    // With the last two swapped, rotation[0] would be 7.
    for (int i = 1; i <= 9; ++i) out.put_f32(static_cast<f32>(i));
    BytesStream stream(out.bytes);
    Matrix4x4 matrix = {};
    Transform transform;
    // Set before the read, which must leave this pointer alone.
    transform.matrix_override = &matrix;
    EXPECT_TRUE(transform.read(stream));
    EXPECT_EQ(transform.position[2], 3.0f);
    EXPECT_EQ(transform.rotation[0], 4.0f);
    EXPECT_EQ(transform.scale[2], 9.0f);
    EXPECT_EQ(transform.matrix_override, &matrix);
}

TEST(Mesh, ReadsEveryVertexFormat) {
    FakeMeshBuffers buffers;
    for (u32 format : content::vertex_format_codes_in_files) {
        SCOPED_TRACE(format);
        EXPECT_EQ(content::vertex_format_stride(format), get_vertex_stride(format));
        content::MeshRecipe recipe = content::make_box_mesh(format);
        std::vector<u8> bytes = mesh_bytes(recipe);
        BytesStream stream(bytes);
        Mesh mesh;
        ASSERT_TRUE(mesh.read(stream));
        EXPECT_EQ(stream.tell(), bytes.size());
        EXPECT_EQ(mesh.source, nullptr);
        // A box has 6 faces of 2 triangles and 4 vertices each: 12 and 24. Its 36 two-byte indices
        // make the 72 bytes expected below.
        EXPECT_EQ(mesh.triangle_count, 12u);
        EXPECT_EQ(mesh.vertex_count, 24u);
        EXPECT_EQ(mesh.vertex_format, format);
        EXPECT_EQ(0, std::memcmp(mesh.indices, recipe.indices.data(), 2 * recipe.indices.size()));
        EXPECT_EQ(0, std::memcmp(mesh.vertices, recipe.vertices.data(), recipe.vertices.size()));
        ASSERT_TRUE(buffers.is_live(mesh.vertex_buffer));
        EXPECT_EQ(FakeMeshBuffers::of(mesh.vertex_buffer)->bytes, recipe.vertices);
        EXPECT_EQ(FakeMeshBuffers::of(mesh.index_buffer)->bytes.size(), 72u);
    }
    // Each mesh went out of scope with its pass of the loop, so a buffer still live here would be
    // a leak.
    EXPECT_EQ(buffers.live_count(), 0u);
}

TEST(Mesh, ARefusedRecordLeavesTheMeshAsItWas) {
    FakeMeshBuffers buffers;
    std::vector<u8> good = mesh_bytes(content::make_quad_mesh(0));
    BytesStream good_stream(good);
    Mesh mesh;
    ASSERT_TRUE(mesh.read(good_stream));
    const u8* vertices = mesh.vertices;

    content::MeshRecipe bad = content::make_box_mesh(0);
    // The box has vertices 0 to 23, so 24 is the first index out of range.
    bad.indices[7] = 24;
    std::vector<u8> bad_index = mesh_bytes(bad);
    std::vector<u8> truncated = mesh_bytes(content::make_box_mesh(0));
    truncated.pop_back();
    for (std::vector<u8> bytes : {bad_index, truncated}) {
        BytesStream stream(bytes);
        EXPECT_FALSE(mesh.read(stream));
        // The same pointer, not just equal contents: the refused read neither freed nor replaced
        // the quad's array.
        EXPECT_EQ(mesh.vertices, vertices);
        EXPECT_EQ(mesh.triangle_count, 2u);
    }

    std::vector<u8> short_bytes(11, 1);
    BytesStream short_stream(short_bytes);
    EXPECT_FALSE(mesh.read(short_stream));
    EXPECT_EQ(short_stream.tell(), 0u);  // nothing consumed
}

TEST(Mesh, ShareFromEmptyChangesNothingAndFromLoadedReleasesFirst) {
    FakeMeshBuffers buffers;
    std::vector<u8> a = mesh_bytes(content::make_box_mesh(1));
    std::vector<u8> b = mesh_bytes(content::make_quad_mesh(0));
    BytesStream sa(a), sb(b);
    Mesh owner, other, empty;
    ASSERT_TRUE(owner.read(sa));
    ASSERT_TRUE(other.read(sb));
    // Two loaded meshes with a vertex and an index buffer each.
    EXPECT_EQ(buffers.live_count(), 4u);

    other.share(empty);
    EXPECT_EQ(other.triangle_count, 2u);
    other.share(owner);
    EXPECT_EQ(buffers.live_count(), 2u);  // its own buffers went
    EXPECT_EQ(other.source, &owner);
    EXPECT_EQ(other.vertex_buffer, owner.vertex_buffer);
    EXPECT_EQ(other.vertices, owner.vertices);
    other.release();  // frees nothing of the owner's
    EXPECT_EQ(buffers.live_count(), 2u);
    EXPECT_NE(owner.vertices, nullptr);
}

TEST(Mesh, DeviceLossAndResetRebuildTheOwnerAndItsSharers) {
    FakeMeshBuffers buffers;
    content::MeshRecipe recipe = content::make_box_mesh(100);
    std::vector<u8> bytes = mesh_bytes(recipe);
    BytesStream stream(bytes);
    Mesh owner, copy;
    ASSERT_TRUE(owner.read(stream));
    copy.share(owner);

    // Both meshes must let go, since the sharer holds the same buffer pointers as the owner.
    owner.release_buffers();
    copy.release_buffers();
    EXPECT_EQ(owner.vertex_buffer, nullptr);
    EXPECT_EQ(buffers.live_count(), 0u);
    EXPECT_NE(owner.vertices, nullptr);  // kept for the rebuild

    // The owner goes first, so that its new buffers exist when the sharer takes their pointers.
    owner.restore_buffers();
    copy.restore_buffers();
    ASSERT_TRUE(buffers.is_live(owner.vertex_buffer));
    EXPECT_EQ(FakeMeshBuffers::of(owner.vertex_buffer)->bytes, recipe.vertices);
    EXPECT_EQ(copy.vertex_buffer, owner.vertex_buffer);
    EXPECT_EQ(copy.index_buffer, owner.index_buffer);
}

TEST(Mesh, AFailedRebuildEmptiesTheOwnerAndLetsItsSharersGo) {
    FakeMeshBuffers buffers;
    std::vector<u8> bytes = mesh_bytes(content::make_box_mesh(0));
    BytesStream stream(bytes);
    Mesh owner, copy;
    ASSERT_TRUE(owner.read(stream));
    copy.share(owner);

    owner.release_buffers();
    copy.release_buffers();
    // One refused buffer is enough to empty the whole mesh, including the arrays that a plain
    // release keeps.
    buffers.refuse_next(1);
    owner.restore_buffers();
    copy.restore_buffers();
    EXPECT_EQ(owner.triangle_count, 0u);
    EXPECT_EQ(owner.vertices, nullptr);
    // No pointer to the freed arrays or released buffers is left behind.
    EXPECT_EQ(copy.triangle_count, 0u);
    EXPECT_EQ(copy.vertices, nullptr);
    EXPECT_EQ(copy.indices, nullptr);
    EXPECT_EQ(copy.vertex_buffer, nullptr);
    EXPECT_EQ(copy.source, nullptr);
}

}  // namespace
