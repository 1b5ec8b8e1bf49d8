// The part renderer as the device sees it: for each shading model, bump bit, quality, specular
// bit, light count and layout, the vertex shader, the pixel-shader slot, the material stage on
// each device stage and the number of passes; texture animation; the plain paths' states.
#include <cmath>
#include <functional>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/part_renderer.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"
#include "tests/scene/drawn_parts/part_scene.h"
#include "tests/render/recording_device.h"
#include "tests/render/render_fixture.h"

namespace {

using ShaderOf = std::function<IDirect3DVertexShader9*(u32 layout)>;

// One row of the table: the material and lights to set up, and what the recorded draws must show.
// With passes at 0 the fields after it go unread, and second_slot and second_shader matter just
// for rows with two passes.
struct Case {
    const char* name;
    u32 model;
    u32 switches;  // RENDER_LIT | RENDER_SPECULAR | RENDER_BUMP
    u32 quality;
    u32 point_lights;  // enabled point lights: n = 1 + this
    // Vertex format of the box. layout_index(format) later gives the last index into the shader
    // tables.
    u32 format;
    u32 passes;
    ShaderOf shader;  // of the first pass; null: no vertex shader
    int slot;         // of the first pass; -1: no pixel shader
    int stages[4];    // material stage expected on each device stage; -1: not looked at
    int second_slot = -1;
    ShaderOf second_shader = nullptr;
};

// An empty ShaderOf tests false in the loop below, which then expects a null vertex shader on the
// draw.
const ShaderOf none = nullptr;
// The lambda reads the shader table when it is called, not when the row is built. The case table
// is initialised before a device exists, so a pointer fetched at that point would not be the
// shader made later. m picks the variant, n is the light count.
ShaderOf texture(u32 m, u32 n) { return [=](u32 l) { return texture_shaders[m][n][l]; }; }
ShaderOf reflection(u32 m, u32 n) { return [=](u32 l) { return reflection_shaders[m][n][l]; }; }
ShaderOf texture_reflection(u32 m, u32 n) { return [=](u32 l) { return texture_reflection_shaders[m][n][l]; }; }
ShaderOf reflection_ps2(u32 n) { return [=](u32 l) { return reflection_ps2_shaders[n][l]; }; }
ShaderOf layer_ps2(u32 n) { return [=](u32 l) { return layer_ps2_shaders[n][l]; }; }
// The layout argument is ignored because this table has no layout index, so a morph row and a
// static row expect the same shader.
ShaderOf layer_bump(u32 n) { return [=](u32) { return layer_bump_shaders[n]; }; }

// Short names keep each table row on one line; the later tests use them as well.
constexpr u32 L = RENDER_LIT, S = RENDER_SPECULAR, B = RENDER_BUMP;

// Reading a row: "model 3 q3 specular, three lights" enables 2 point lights, so n = 1 + 2 = 3. It
// expects two draws, texture(3, 3) with slot 11 and then texture(4, 3) with slot 16, while the
// same switches with one light need a single draw.
const Case cases[] = {
    // Plain paths.
    {"flat static", 1, 0, 4, 0, 0, 1, none, -1, {-1, -1, -1, -1}},
    {"flat morph draws nothing", 0, 0, 4, 0, 100, 0, none, -1, {-1, -1, -1, -1}},
    {"model 2 draws nothing", 2, L, 4, 0, 1, 0, none, -1, {-1, -1, -1, -1}},
    {"model 7 draws nothing", 7, L, 4, 0, 1, 0, none, -1, {-1, -1, -1, -1}},
    {"textured static", 3, L, 4, 1, 0, 1, none, -1, {1, -1, -1, -1}},
    {"textured morph, specular", 3, L | S, 4, 1, 100, 1, texture(1, 2), -1, {1, -1, -1, -1}},
    {"textured morph, unlit", 3, 0, 4, 2, 201, 1, texture(0, 3), -1, {1, -1, -1, -1}},
    {"bump at quality 1 is plain", 3, L | S | B, 1, 0, 1, 1, none, -1, {1, -1, -1, -1}},
    {"reflective static", 4, 0, 4, 0, 0, 1, none, -1, {2, -1, -1, -1}},
    {"reflective morph", 4, L, 4, 1, 101, 1, reflection(0, 2), -1, {2, -1, -1, -1}},
    {"textured reflective static", 5, L, 4, 0, 1, 1, none, -1, {1, 2, -1, -1}},
    {"textured reflective morph", 5, L | S, 4, 0, 200, 1, texture_reflection(1, 1), -1, {1, 2, -1, -1}},
    {"second layer static", 6, L, 4, 0, 0, 1, none, -1, {1, 2, -1, -1}},
    {"second layer morph draws nothing", 6, L, 4, 0, 100, 0, none, -1, {-1, -1, -1, -1}},
    {"point format draws nothing", 3, L, 4, 0, 1000, 0, none, -1, {-1, -1, -1, -1}},
    // Bump paths.
    {"bump without tangents", 3, L | B, 2, 0, 0, 0, none, -1, {-1, -1, -1, -1}},
    {"model 3 q2", 3, L | B, 2, 1, 1, 1, texture(2, 2), 0, {0, -1, 1, -1}},
    {"model 3 q2 specular", 3, L | S | B, 2, 0, 1, 1, texture(2, 1), 1, {0, -1, 1, -1}},
    {"model 3 q3 specular, one light", 3, L | S | B, 3, 0, 1, 1, texture(4, 1), 14, {0, 1, -1, -1}},
    {"model 3 q3 specular, three lights", 3, L | S | B, 3, 2, 1, 2, texture(3, 3), 11, {0, 1, -1, -1}, 16,
     texture(4, 3)},
    {"model 3 q3 diffuse", 3, L | B, 3, 3, 101, 1, texture(3, 4), 12, {0, 1, -1, -1}},
    {"model 3 q4 without specular is q3", 3, L | B, 4, 1, 1, 1, texture(3, 2), 10, {0, 1, -1, -1}},
    {"model 3 q4 specular", 3, L | S | B, 4, 1, 1, 1, texture(5, 2), 20, {0, 1, -1, -1}},
    {"model 4 q2 unlit takes one light", 4, B, 2, 2, 1, 1, reflection(2, 1), 2, {3, 2, 0, -1}},
    {"model 4 q3 specular", 4, L | S | B, 3, 1, 201, 1, reflection(2, 2), 3, {3, 2, 0, -1}},
    {"model 4 q4 one light", 4, L | B, 4, 0, 1, 1, reflection_ps2(1), 24, {0, 2, 3, -1}},
    {"model 4 q4 four lights", 4, L | S | B, 4, 3, 1, 1, reflection_ps2(4), 27, {0, 2, 3, -1}},
    {"model 5 q2", 5, L | B, 2, 1, 1, 1, texture_reflection(2, 2), 4, {3, 2, 0, 1}},
    {"model 5 q3 specular", 5, L | S | B, 3, 0, 101, 1, texture_reflection(2, 1), 5, {3, 2, 0, 1}},
    {"model 5 q4", 5, L | B, 4, 1, 1, 1, reflection_ps2(2), 30, {0, 2, 3, 1}},
    {"model 6 q2 specular, three lights", 6, L | S | B, 2, 2, 1, 1, layer_bump(3), 7, {0, -1, 1, 2}},
    {"model 6 q3 morph uses the static shader", 6, L | B, 3, 0, 101, 1, layer_bump(1), 6, {0, -1, 1, 2}},
    {"model 6 q4", 6, L | B, 4, 0, 1, 1, layer_ps2(1), 34, {0, 1, 2, -1}},
};

// Fixture for draws made through draw_part and inspected with a RecordingDevice. The device is
// created once per test at quality 4, and tests then lower the quality without creating it again.
class PartRendererTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        set_quality_level(4);  // every pixel-shader slot is made with the device
        ASSERT_TRUE(create());
        // A lower shader level would leave the quality 4 rows without their shaders, so the test
        // stops here.
        ASSERT_EQ(get_shader_level(), 4u);
        const u32 colours[4] = {0xFF8080FF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        // Each material stage has a texture of its own, so the texture found on a device stage
        // tells which material stage was bound there.
        for (u32 s = 0; s < 4; ++s) stage_textures[s] = scene->texture(("estagio" + std::to_string(s)).c_str(), colours[s]);
    }
    // The scene is dropped before the base class tears down. Left to the fixture's destructor, it
    // would outlive RenderTest::TearDown.
    void TearDown() override {
        scene.reset();
        RenderTest::TearDown();
    }

    // Sets up light 0 and the first point_lights of lights 1 to 3. With 2, lights 1 and 2 are
    // white and light 3 is black, which gives n = 3 in the case table.
    void lights(u32 point_lights) {
        reset_lights();
        set_light_params(0, 0, -1, 1, 0.8f, 0.8f, 0.8f, 1);
        // All three point lights are written on each call, the unused ones in black, so a row
        // cannot inherit a light from the row before it.
        for (u32 i = 1; i <= 3; ++i) {
            const f32 on = i <= point_lights ? 1.0f : 0.0f;
            set_light_params(static_cast<int>(i), 1.0f * i, 3, 0, on, on, on, 1);
        }
    }

    // Builds a material with the model number above the switch bits and a texture on all four
    // stages, whether the model uses them or not. Callers hold it as a local and point a part at
    // it, so they must clear that pointer before the local goes away.
    Material make_material(u32 model, u32 switches) {
        Material m;
        m.render_flags = (model << RENDER_MODEL_SHIFT) | switches;
        for (u32 s = 0; s < 4; ++s) {
            // With a single frame per stage, the texture expected on the device is the one at
            // index 0.
            m.frame_count[s] = 1;
            m.textures[s][0] = stage_textures[s];
        }
        // Four different bytes, so a swapped or dropped channel shows when the texture factor is
        // compared.
        m.block.colour[1] = 0x80402010;
        return m;
    }

    // Finds or makes the box for a format. Rows with the same format share one object, so whatever
    // a row changes on its part is still there for the next; each user therefore sets the block
    // again.
    SceneObject* box(u32 format) {
        const std::string name = "caixa" + std::to_string(format);
        SceneObject* found = scene->objects.find(name.c_str());
        return found ? found : scene->box(name.c_str(), format);
    }

    std::unique_ptr<PartScene> scene = std::make_unique<PartScene>();
    TextureId stage_textures[4] = {};
};

// Recorded draws hold device texture pointers while the scene hands out ids, so ids are translated
// before they are compared.
IDirect3DBaseTexture9* slot_texture(TextureId id) { return texture_slots[id]; }

TEST_F(PartRendererTest, EachPathPicksItsShadersStagesAndPasses) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* object = box(c.format);
        ASSERT_NE(object, nullptr);
        ObjectPart& part = object->parts[0];
        Material material = make_material(c.model, c.switches);
        part.material = &material;
        // The part carries its own copy of the block beside the material pointer, so both are set
        // for each row.
        part.block = material.block;
        lights(c.point_lights);
        set_quality_level(c.quality);

        // Created once the object, lights and quality are ready, so that the recorded draws are
        // those of the single draw_part call.
        RecordingDevice recording;
        draw_part(&part, 0.0f);
        // The material is local to this iteration but the object lives on in the scene. The
        // pointer is cleared before the first ASSERT, since a failing one returns from the test at
        // once.
        part.material = nullptr;
        const u32 layout = layout_index(c.format);

        ASSERT_EQ(recording.draws.size(), c.passes);
        // Checked ahead of the early continue, so rows that draw nothing must also leave depth
        // writes on.
        EXPECT_EQ(cached_z_write_enable, static_cast<u32>(TRUE));
        if (c.passes == 0) continue;
        const RecordedDraw& d = recording.draws[0];
        if (c.shader) {
            // Without this check, a shader that was not created would compare equal to a draw made
            // with no shader, and the row would pass.
            ASSERT_NE(c.shader(layout), nullptr) << "the path's shader was not made";
            EXPECT_EQ(d.vertex_shader, c.shader(layout));
        } else {
            EXPECT_EQ(d.vertex_shader, nullptr);
        }
        EXPECT_EQ(d.pixel_shader, c.slot < 0 ? nullptr : pixel_shaders[c.slot]);
        // Same reason as for the vertex shader: an empty slot would match a draw without a pixel
        // shader.
        if (c.slot >= 0) EXPECT_NE(pixel_shaders[c.slot], nullptr);
        for (int s = 0; s < 4; ++s)
            if (c.stages[s] >= 0) EXPECT_EQ(d.textures[s], slot_texture(stage_textures[c.stages[s]])) << "stage " << s;
        // The second pass must add its light to the first, ONE and ONE, over the very same index
        // range.
        if (c.passes == 2) {
            const RecordedDraw& second = recording.draws[1];
            EXPECT_EQ(second.pixel_shader, pixel_shaders[c.second_slot]);
            EXPECT_EQ(second.vertex_shader, c.second_shader(layout));
            EXPECT_EQ(second.rs(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
            EXPECT_EQ(second.rs(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
            EXPECT_EQ(second.start_index, d.start_index);
            EXPECT_EQ(second.primitive_count, d.primitive_count);
            // Read after draw_part has returned: unlike the depth write, the additive blend mode
            // stays current.
            EXPECT_EQ(current_blend_mode, BLEND_ONE_ONE);
        }
    }
}

// The material has the bump bit but not RENDER_LIT. Two point lights are on, yet the shader must
// receive the position of light 0 and an ambient of 1 in all four components.
TEST_F(PartRendererTest, UnlitReflectionPathsSendFullBrightnessAndLightZero) {
    SceneObject* object = box(1);
    ObjectPart& part = object->parts[0];
    Material material = make_material(4, B);
    part.material = &material;
    part.block = material.block;
    lights(2);
    set_quality_level(2);
    // If the path skipped this register, the 9s would still be there and the checks on it below
    // would fail.
    set_vs(VS_LIGHT_POSITIONS, 9, 9, 9, 9);  // what an earlier draw left
    RecordingDevice recording;
    draw_part(&part, 0.0f);
    part.material = nullptr;
    ASSERT_EQ(recording.draws.size(), 1u);
    const RecordedDraw& d = recording.draws[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.vs[VS_AMBIENT][i], 1.0f);
    EXPECT_NEAR(d.vs[VS_LIGHT_POSITIONS][1], light_table[0].y, 1e-6);
    EXPECT_EQ(d.vs[VS_LIGHT_POSITIONS][3], 0.5f);
}

// Reflection sits on stage 0 for model 4 and on stage 1 for model 5, behind the base texture. The
// local viewer must be on even where lighting is off, because the rows differ in lighting but not
// in how the coordinates are generated.
TEST_F(PartRendererTest, FixedFunctionReflectionFollowsTheEyeLitOrNot) {
    struct Row {
        u32 model, switches, stage;
    } rows[] = {{4, 0, 0}, {4, L, 0}, {5, 0, 1}, {5, L | S, 1}};
    for (const Row& r : rows) {
        // The model is the tens part of the trace, so an unlit model 4 row appears as 40.
        SCOPED_TRACE(r.model * 10 + r.switches);
        SceneObject* object = box(0);
        ObjectPart& part = object->parts[0];
        Material material = make_material(r.model, r.switches);
        part.material = &material;
        part.block = material.block;
        lights(0);
        RecordingDevice recording;
        draw_part(&part, 0.0f);
        part.material = nullptr;
        ASSERT_EQ(recording.draws.size(), 1u);
        const RecordedDraw& d = recording.draws[0];
        EXPECT_EQ(d.rs(D3DRS_LOCALVIEWER), static_cast<DWORD>(TRUE));
        EXPECT_EQ(d.rs(D3DRS_LIGHTING), r.switches & L ? 1u : 0u);
        // This state packs two things: the generation mode in the high bits and a coordinate index
        // in the low ones. Model 5 therefore expects the reflection flag combined with 1.
        EXPECT_EQ(d.tss(r.stage, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | r.stage);
        EXPECT_EQ(d.tss(r.stage, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_COUNT2));
        EXPECT_EQ(cached_texcoord_index[r.stage], r.stage);  // put back after the draw
    }
}

// The same material is drawn on format 0 and then on format 100. The first must set up Direct3D's
// own lighting and material, the second must put the equivalent values into vertex shader
// constants.
TEST_F(PartRendererTest, StaticLayoutsLightInFixedFunctionMorphLayoutsInTheShader) {
    Material material = make_material(3, L | S);
    material.block.diffuse = 0x000080FF;  // bytes red 255, green 128
    material.block.specular_power = 12.0f;
    lights(1);
    {
        ObjectPart& part = box(0)->parts[0];
        part.material = &material;
        part.block = material.block;
        // The enclosing braces end this recorder before the second one is created.
        RecordingDevice recording;
        draw_part(&part, 0.0f);
        part.material = nullptr;
        ASSERT_EQ(recording.draws.size(), 1u);
        const RecordedDraw& d = recording.draws[0];
        EXPECT_EQ(d.rs(D3DRS_LIGHTING), 1u);
        EXPECT_EQ(d.rs(D3DRS_SPECULARENABLE), 1u);
        EXPECT_EQ(d.rs(D3DRS_LOCALVIEWER), 1u);
        D3DMATERIAL9 m;
        // The Direct3D material is read from the wrapped device, where it is still set after the
        // draw.
        recording.inner->GetMaterial(&m);
        EXPECT_FLOAT_EQ(m.Diffuse.r, 1.0f);
        EXPECT_FLOAT_EQ(m.Diffuse.g, 128 * 0.003921569f);
        EXPECT_EQ(m.Power, 12.0f);
    }
    {
        ObjectPart& part = box(100)->parts[0];
        part.material = &material;
        part.block = material.block;
        // A weight that can be told apart from 0 and 1, to be found again in the first morph
        // constant.
        part.morph_weights[0] = 0.25f;
        RecordingDevice recording;
        draw_part(&part, 0.0f);
        part.material = nullptr;
        ASSERT_EQ(recording.draws.size(), 1u);
        const RecordedDraw& d = recording.draws[0];
        EXPECT_EQ(d.rs(D3DRS_LOCALVIEWER), 0u);
        EXPECT_EQ(d.vs[VS_SPECULAR_POWER][3], 12.0f);
        EXPECT_EQ(d.vs[VS_MORPH_WEIGHTS][0], 0.25f);
        // Fixed-function texture transforms are off here; the transform goes to the shader as a
        // constant instead.
        EXPECT_EQ(d.tss(0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_DISABLE));
        EXPECT_EQ(d.vs[VS_TEXTURE_TRANSFORMS][0], 1.0f);  // the base texture's transform, transposed
    }
}

TEST_F(PartRendererTest, PlainPathsSetTheirStagesAndTransforms) {
    SceneObject* object = box(0);
    ObjectPart& part = object->parts[0];
    Material material = make_material(6, L);
    // Together with the offset below, a u of 0.5 becomes 2 x 0.5 + 0.25 = 1.25. The scale must
    // arrive in m[0][0] and the offset in m[2][0] of the stage 0 matrix.
    material.block.uv_transform[1][0] = 2.0f;  // u scale of the base texture
    material.block.uv_transform[1][2] = 0.25f;  // u offset
    part.material = &material;
    part.block = material.block;
    RecordingDevice recording;
    draw_part(&part, 0.0f);
    part.material = nullptr;
    ASSERT_EQ(recording.draws.size(), 1u);
    const RecordedDraw& d = recording.draws[0];
    // Stage 0 multiplies the base texture by the lit vertex colour, and stage 1 then works in the
    // second layer.
    EXPECT_EQ(d.tss(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(d.tss(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(d.tss(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MULTIPLYADD));
    // Alpha replication feeds the factor's alpha to all colour channels. For 0x80402010 that is
    // 0x80, or 128 / 255, about 0.5.
    EXPECT_EQ(d.tss(1, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE));
    EXPECT_EQ(d.tss(1, D3DTSS_TEXCOORDINDEX), 0u);  // the layer reads the first coordinates
    EXPECT_EQ(cached_texcoord_index[1], 1u);
    EXPECT_EQ(d.rs(D3DRS_TEXTUREFACTOR), 0x80402010u);
    D3DMATRIX m;
    recording.inner->GetTransform(D3DTS_TEXTURE0, &m);
    EXPECT_EQ(m.m[0][0], 2.0f);
    EXPECT_EQ(m.m[2][0], 0.25f);  // a two-component coordinate carries its offset in row 2
}

TEST_F(PartRendererTest, PartsWithoutMaterialTakeTheDefaultOne) {
    SceneObject* object = box(0);
    ObjectPart& part = object->parts[0];
    part.material = nullptr;
    // A colour that must not reach the device: with no material, the texture factor comes from the
    // default one, not from the part's block.
    part.block.colour[1] = 0x12345678;
    RecordingDevice recording;
    draw_part(&part, 0.0f);
    ASSERT_EQ(recording.draws.size(), 1u);
    EXPECT_EQ(recording.draws[0].rs(D3DRS_TEXTUREFACTOR), 0x00FFFFFFu);
    EXPECT_EQ(recording.draws[0].tss(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TFACTOR));
}

// One draw_part call must yield two draws, first depth without colour and then the blended colour.
TEST_F(PartRendererTest, BlendedPartWithDepthPrepassDrawsDepthFirst) {
    SceneObject* object = box(0);
    ObjectPart& part = object->parts[0];
    Material material = make_material(3, L);
    part.material = &material;
    part.block = material.block;
    // These three settings go on the part's copy after it was taken from the material, so the draw
    // has to read them from the part.
    part.block.blend_mode = BLEND_ALPHA;
    part.block.depth_prepass = 1;
    part.block.no_shadow = 1;
    RecordingDevice recording;
    draw_part(&part, 0.0f);
    part.material = nullptr;
    ASSERT_EQ(recording.draws.size(), 2u);
    EXPECT_EQ(recording.draws[0].rs(D3DRS_COLORWRITEENABLE), 0u);
    EXPECT_EQ(recording.draws[1].rs(D3DRS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(recording.draws[1].rs(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(recording.draws[1].rs(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));  // no_shadow
    // The second draw turned depth writes off, so they must be back on when draw_part returns.
    EXPECT_EQ(cached_z_write_enable, static_cast<u32>(TRUE));
}

// ---- texture animation (no device needed) ----------------------------------

struct AnimationCase {
    const char* name;
    u32 count;
    // The position is counted in frames and the sign of the speed gives the direction. Starting at
    // 1.0 with speed -1, the step of 3 leads to -2, which is then wrapped or stopped.
    f32 start, speed;
    u32 loop;
    f32 expected;
};

// Wrapping does not keep the remainder: 2.5 + 3 = 5.5 with 4 frames goes to 0.0, not 1.5. The
// range ends at the count, so 3.5 stays as it is, while stopping rests on the last frame, 3.0.
// With 200 frames, 65.5 is below the count but still rests on 63.0.
TEST(TextureAnimation, WrapsLandOnTheFirstOrLastFrame) {
    // Speed 1 at 30 frames per second over 0.1 s moves 3 frames.
    const AnimationCase cases[] = {
        {"looping past the end", 4, 2.5f, 1, 1, 0.0f},
        {"stopping at the end", 4, 2.5f, 1, 0, 3.0f},
        {"inside the range", 4, 0.5f, 1, 0, 3.5f},
        {"looping backwards", 4, 1.0f, -1, 1, 3.0f},
        {"stopping at the start", 4, 1.0f, -1, 0, 0.0f},
        {"no frames", 0, 2.0f, 1, 1, 0.0f},
        {"no frames backwards", 0, 0.0f, -1, 1, 0.0f},
        {"more frames than a stage holds", 200, 62.5f, 1, 0, 63.0f},
    };
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Material material;
        MaterialBlock block = material.block;
        // All four stages get the same input, so a stage that is not advanced shows up in the loop
        // below.
        for (u32 s = 0; s < 4; ++s) {
            material.frame_count[s] = c.count;
            material.frame_rate[s] = 30.0f;
            block.anim_position[s] = c.start;
            block.anim_speed[s] = c.speed;
            block.anim_loop[s] = c.loop;
            // The id encodes the frame, so the value returned by current_stage_frame tells which
            // frame was chosen.
            for (u32 f = 0; f < MATERIAL_MAX_FRAMES; ++f) material.textures[s][f] = 100 + f;
        }
        advance_texture_animation(&block, &material, 0.1f);
        for (u32 s = 0; s < 4; ++s) EXPECT_FLOAT_EQ(block.anim_position[s], c.expected);
        // A fractional position shows the frame it has reached: 3.5 gives frame 3 and id 103. With
        // a count of 0, the first entry, id 100, is still expected.
        const u32 frame = c.count == 0 ? 0 : static_cast<u32>(c.expected);
        EXPECT_EQ(current_stage_frame(&block, &material, 0), 100 + frame);
    }
}

// A NaN stays NaN after any step and compares false with both ends of the range, so plain limit
// checks would let it through to the frame index.
TEST(TextureAnimation, NonFinitePositionsRestOnTheFirstFrame) {
    Material material;
    MaterialBlock block = material.block;
    material.frame_count[0] = 4;
    block.anim_position[0] = std::nanf("");
    advance_texture_animation(&block, &material, 0.1f);
    EXPECT_EQ(block.anim_position[0], 0.0f);
}

TEST(SmallRoutines, ColoursAndMatrices) {
    // The bytes 22 and 44 trade places; 11 and 33 stay.
    EXPECT_EQ(swap_red_blue(0x11223344u), 0x11443322u);
    f32 c[4];
    // The lowest byte goes to c[0] here, so 0x80 lands there, while argb_to_floats takes c[0] from
    // the third byte.
    colour_to_floats(0xFF000080u, c);
    EXPECT_FLOAT_EQ(c[0], 128 * BYTE_TO_FLOAT);
    EXPECT_FLOAT_EQ(c[3], 255 * BYTE_TO_FLOAT);
    argb_to_floats(0x80FF0000u, c);  // red in an ARGB word
    EXPECT_FLOAT_EQ(c[0], 255 * BYTE_TO_FLOAT);
    EXPECT_FLOAT_EQ(c[3], 128 * BYTE_TO_FLOAT);
    D3DXMATRIX a, b;
    D3DXMatrixTranslation(&a, 1, 2, 3);
    D3DXMatrixScaling(&b, 2, 2, 2);
    // Translation first, then scale, so the offsets 1 and 3 become 2 and 6; the opposite order
    // would leave them unscaled. Writing into a while still reading it would also spoil the
    // result.
    multiply_matrices(&a, &a, &b);  // out aliases an input
    EXPECT_EQ(a.m[3][0], 2.0f);
    EXPECT_EQ(a.m[3][2], 6.0f);
    // The matrix still holds 2 at m[2][2] and 6 at m[3][2], so both checks fail unless the old
    // values are overwritten.
    set_identity_matrix(&a);
    EXPECT_EQ(a.m[2][2], 1.0f);
    EXPECT_EQ(a.m[3][2], 0.0f);
}

}  // namespace
