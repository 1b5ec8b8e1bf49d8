// The object draw passes and the planar shadows as the device sees them: which parts each pass
// draws and in what order, the shadow of each light and the states around it.
#include <cmath>
#include <cstring>
#include <numbers>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/object_passes.h"
#include "render/part_renderer.h"
#include "render/planar_shadows.h"
#include "render/state_cache.h"
#include "tests/scene/drawn_parts/part_scene.h"
#include "tests/render/recording_device.h"
#include "tests/render/render_fixture.h"

namespace {

// Parts 0..4 each draw two triangles of one box: part i starts at index 6 i.
constexpr u32 OPAQUE_A = 0, BLENDED = 1, HIDDEN = 2, SPECIAL = 3, OPAQUE_B = 4;

class ObjectPassesTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(create());
        content::ObjectRecipe recipe;
        recipe.mesh_a = content::make_box_mesh(0);
        for (u32 i = 0; i < 5; ++i) {
            content::PartRecipe part = content::whole_mesh_part("parte" + std::to_string(i), recipe.mesh_a);
            part.range_a[2] = 2 * i;
            part.range_a[3] = 2;
            recipe.parts.push_back(part);
        }
        object = scene.object("objeto", recipe);
        ASSERT_NE(object, nullptr);
        // A part without a material takes the default block at each draw: give them one.
        for (u32 i = 0; i < 5; ++i) object->parts[i].material = &flat;
        object->parts[BLENDED].block.blend_mode = BLEND_ALPHA;
        object->parts[HIDDEN].visible = 0;
        object->parts[SPECIAL].particle_system = &special;
        reset_lights();
        set_light_params(1, 0, 5, 0, 1, 1, 1, 1);
    }
    void TearDown() override {
        object->parts[SPECIAL].particle_system = nullptr;
        set_shadows_enabled(false);
        set_world_z_offset(0.0f);
        set_exact_light_positions(false);
        set_flat_shadows(0);
        lighting_settings.flags[3] = 0;
        scene.objects.clear();
        RenderTest::TearDown();
    }

    static u32 part_of(const RecordedDraw& d) { return d.start_index / 6; }
    static bool is_shadow(const RecordedDraw& d) {
        return d.rs(D3DRS_ALPHABLENDENABLE) && d.rs(D3DRS_BLENDOP) == D3DBLENDOP_REVSUBTRACT;
    }

    PartScene scene;
    SceneObject* object = nullptr;
    ParticleSystem special;
    Material flat;
};

TEST_F(ObjectPassesTest, OpaqueThenBlendedPassDrawsEveryOrdinaryPartOnce) {
    set_world_z_offset(1.0e4f);
    object->transform.position[2] = 1.0e-3f;
    const Transform before = object->transform;

    RecordingDevice recording;
    draw_object_opaque_parts(object, 0.0f);
    const size_t opaque = recording.draws.size();
    draw_object_blended_parts(object, 0.0f);
    ASSERT_EQ(recording.draws.size(), 3u);
    ASSERT_EQ(opaque, 2u);
    EXPECT_EQ(part_of(recording.draws[0]), OPAQUE_A);
    EXPECT_EQ(part_of(recording.draws[1]), OPAQUE_B);
    EXPECT_EQ(part_of(recording.draws[2]), BLENDED);
    // The offset is in the world while a part is drawn; the object keeps its own position bit for bit.
    EXPECT_EQ(recording.draws[0].world.m[3][2], 1.0e-3f + 1.0e4f);
    EXPECT_EQ(std::memcmp(&before, &object->transform, sizeof before), 0);
}

TEST_F(ObjectPassesTest, ShadowOfABlendedPartComesFirstAndOfAnOpaquePartAfter) {
    set_shadows_enabled(true);
    RecordingDevice recording;
    draw_object(object, 0.0f);
    struct Step {
        u32 part;
        bool shadow;
    } expected[] = {{OPAQUE_A, false}, {OPAQUE_A, true}, {BLENDED, true},
                    {BLENDED, false},  {OPAQUE_B, false}, {OPAQUE_B, true}};
    ASSERT_EQ(recording.draws.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const RecordedDraw& d = recording.draws[i];
        EXPECT_EQ(part_of(d), expected[i].part);
        EXPECT_EQ(is_shadow(d), expected[i].shadow);
        if (!expected[i].shadow) EXPECT_EQ(d.world.m[1][1], 1.0f);  // the part's own world, not the projection
        if (expected[i].shadow) {
            EXPECT_EQ(d.vertex_shader, nullptr);
            EXPECT_EQ(d.rs(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
            // Untextured shadows mark the stencil bit of their light; textured ones leave it alone.
            EXPECT_EQ(d.rs(D3DRS_STENCILENABLE), expected[i].part == BLENDED ? 0u : 1u);
            if (expected[i].part != BLENDED) EXPECT_EQ(d.rs(D3DRS_STENCILREF), 2u);
            // Light 1 white: alpha truncate(3 x 0.333 x 0.35 x 255.99) = 89.
            EXPECT_EQ(d.rs(D3DRS_TEXTUREFACTOR), 0x59FFFFFFu);
        }
    }
    EXPECT_EQ(cached_stencil_enable, static_cast<u32>(FALSE));

    recording.draws.clear();
    draw_object_shadows(object);
    ASSERT_EQ(recording.draws.size(), 3u);
    set_shadows_enabled(false);
    draw_object_shadows(object);
    EXPECT_EQ(recording.draws.size(), 3u);
}

TEST_F(ObjectPassesTest, WhichLightsCastAShadow) {
    struct Case {
        const char* name;
        f32 light_y;
        f32 object_y;
        bool exact;
        u32 light0_too;
        u32 no_shadow;
        size_t draws;
        f32 light_point_y;  // the projection's d0 = light y + 0.001
    } cases[] = {
        {"point light lifted to the shadow height", 5, 0, false, 0, 0, 1, 2.0f},
        {"light 0 too", 5, 0, false, 1, 0, 2, 2.0f},
        {"object at 2.5", 5, 2.5f, false, 0, 0, 0, 0},
        {"object above the light point", 5, 2.2f, false, 0, 0, 0, 0},
        {"exact light below 0.5 casts from 0.5", 0.2f, 0, true, 0, 0, 1, 0.5f},
        {"light at the viewpoint height", 6, 0, false, 0, 0, 1, 2.0f},
        {"no_shadow", 5, 0, false, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_light_params(0, 0, -1, 0, 1, 1, 1, 1);
        set_light_params(1, 1, c.light_y, 0, 1, 1, 1, 1);
        set_exact_light_positions(c.exact);
        lighting_settings.flags[3] = c.light0_too;
        object->transform.position[1] = c.object_y;
        ObjectPart& part = object->parts[OPAQUE_A];
        part.block.no_shadow = c.no_shadow;
        set_object_part_world(object, &part);
        RecordingDevice recording;
        draw_part_shadow(&part, false);
        part.block.no_shadow = 0;
        ASSERT_EQ(recording.draws.size(), c.draws);
        if (c.draws == 0) continue;
        const RecordedDraw& last = recording.draws.back();
        for (const auto& row : last.world.m)
            for (f32 v : row) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(last.world.m[0][0], c.light_point_y + 0.001f, 1e-5);
    }
}

TEST_F(ObjectPassesTest, MorphMeshesCastNoShadow) {
    SceneObject* morph = scene.box("morfo", 100);
    ASSERT_NE(morph, nullptr);
    set_object_part_world(morph, &morph->parts[0]);
    RecordingDevice recording;
    draw_part_shadow(&morph->parts[0], false);
    EXPECT_TRUE(recording.draws.empty());
}

TEST(ShadowMatrix, FlattensOntoTheGroundOrToAThirdOfTheHeight) {
    D3DXMATRIX m;
    set_flat_shadows(0);
    build_shadow_matrix(&m, 0, 2, 0, 0, 1, 0, 0);
    const D3DXVECTOR4 v(1, 1, 1, 1);
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &v, &m);
    EXPECT_NEAR(out.y / out.w, 0.0f, 1e-6);
    EXPECT_NEAR(out.x / out.w, 2.0f, 1e-6);  // x seen from the light at height 2: 1 x 2 / (2 - 1)
    set_flat_shadows(1);
    build_shadow_matrix(&m, 0, 2, 0, 0, 1, 0, 0);
    u32 bits;
    std::memcpy(&bits, &m.m[1][1], sizeof bits);
    EXPECT_EQ(bits, 0x3EAAAA3Bu);
    EXPECT_EQ(m.m[0][1], 0.0f);
    EXPECT_EQ(m.m[3][1], 0.0f);
    set_flat_shadows(0);
}

TEST(VectorRotation, RotateVectorDegreesUsesItsOwnFactor) {
    Vec3 out;
    rotate_vector_degrees(&out, 0.0f, 90.0f, nullptr);
    f32 w = 90.0f * 0.0174444f;
    EXPECT_FLOAT_EQ(out.x, -std::sin(w));
    EXPECT_FLOAT_EQ(out.z, std::cos(w));
    Vec3 in = {0.0f, 1.0f, 0.0f};
    rotate_vector_degrees(&out, 90.0f, 0.0f, &in);
    EXPECT_FLOAT_EQ(out.y, std::cos(w));
    EXPECT_FLOAT_EQ(out.z, -std::sin(w));
}

// The special-part draws hand the shader (0, 0, 1) turned by a pitch and a yaw: (-sin w cos p,
// sin p, cos w cos p), also past a half turn and for negative angles.
TEST(VectorRotation, TheDefaultVectorTurnsToTheForwardDirection) {
    const struct {
        f32 pitch, yaw;
    } cases[] = {{0, 0}, {30, 0}, {0, -45}, {60, 120}, {-90, 200}, {180, 90}, {400, -720}};
    for (const auto& c : cases) {
        const f32 p = c.pitch * 0.0174444f, w = c.yaw * 0.0174444f;
        Vec3 out;
        EXPECT_EQ(rotate_vector_degrees(&out, c.pitch, c.yaw, nullptr), &out);
        EXPECT_NEAR(out.x, -std::sin(w) * std::cos(p), 1e-6f) << c.pitch << " " << c.yaw;
        EXPECT_NEAR(out.y, std::sin(p), 1e-6f) << c.pitch << " " << c.yaw;
        EXPECT_NEAR(out.z, std::cos(w) * std::cos(p), 1e-6f) << c.pitch << " " << c.yaw;
    }
}

// A world-space particle system seeds at its part's origin; a part that belongs to no object
// stands where its own transform puts it.
TEST(PartPoint, APartOfNoObjectHasOnlyItsOwnTransform) {
    ObjectPart part;
    part.transform.position[0] = 0.5f, part.transform.position[1] = -2.0f, part.transform.position[2] = 3.0f;
    Vec3 out;
    transform_part_point(&out, &part, 0, 0, 0);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.y, -2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    part.transform.scale[0] = 2.0f;
    transform_part_point(&out, &part, 1, 0, 0);
    EXPECT_FLOAT_EQ(out.x, 2.5f);
}

TEST(PartPoint, ObjectAndPartTransformsInOrder) {
    Vec3 out;
    transform_part_point(&out, nullptr, 1, 2, 3);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
    SceneObject object;
    ObjectPart part;
    part.owner = &object;
    object.transform.position[0] = 1;
    object.transform.position[2] = 2;
    part.transform.position[0] = 0.5f;
    transform_part_point(&out, &part, 0, 0, 0);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, 2.0f);
    // A quarter turn about y takes +x to -z (row vectors).
    object.transform.position[0] = object.transform.position[2] = 0;
    part.transform.position[0] = 0;
    object.transform.rotation[1] = std::numbers::pi_v<f32> / 2;
    transform_part_point(&out, &part, 1, 0, 0);
    EXPECT_NEAR(out.x, 0.0f, 1e-6);
    EXPECT_NEAR(out.z, -1.0f, 1e-6);
    part.owner = nullptr;
}

}  // namespace
