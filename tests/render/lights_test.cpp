/*
 * Follows lights from the program-wide light_table to the shader constants, and dynamic lights
 * from their keys into that table. set_light_params fills an entry, an upload function packs the
 * entries into constants, and the test reads these back from the device, which therefore has to
 * exist first. Dynamic lights are added for an owner and moved on by update_dynamic_lights, which
 * writes what they show into the entries after light 0. The table, the dynamic lights and the
 * switches outlast a test, so tests reset what they depend on.
 */
#include <cmath>
#include <cstring>

#include "plugin_api/scene_records.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/state_cache.h"
#include "tests/render/render_fixture.h"

namespace {

using LightsTest = RenderTest;

// Reads one register of four floats back from the device, so create() must have succeeded before.
std::array<f32, 4> vs_constant(u32 reg) {
    std::array<f32, 4> v{};
    d3d_device->GetVertexShaderConstantF(reg, v.data(), 1);
    return v;
}

// A zero direction becomes straight down, y = -1, and (0, 2, 0) is normalised to y = 1. For the
// other lights any colour above zero enables the entry; the last argument has no say, as black
// with 1 is off and a faint blue with 0 is on.
TEST_F(LightsTest, LightZeroIsAUnitDirectionAndColourDecidesEnabled) {
    set_light_params(0, 0, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(light_table[0].y, -1.0f);
    set_light_params(0, 0, 2, 0, 1, 1, 1, 1);
    EXPECT_EQ(light_table[0].y, 1.0f);
    set_light_params(1, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_FALSE(light_table[1].enabled);
    set_light_params(1, 0, 0, 0, 0, 0, 0.01f, 0);
    EXPECT_TRUE(light_table[1].enabled);
    const Light before = light_table[3];
    set_light_params(7, 1, 1, 1, 1, 1, 1, 1);  // out of the table: ignored
    set_light_params(-1, 1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(std::memcmp(&before, &light_table[3], sizeof before), 0);
}

TEST_F(LightsTest, PointLightsArePackedAndLifted) {
    ASSERT_TRUE(create());
    reset_lights();
    set_light_params(0, 0, -1, 0, 0.5f, 0.5f, 0.5f, 1);
    set_light_params(2, 1, 4, 2, 0.2f, 0.4f, 0.6f, 1);
    set_eye_vector(0, 0, 1, 0);
    EXPECT_EQ(upload_light_positions(3.0f), 2);
    const auto p = vs_constant(29);
    EXPECT_NEAR(p[0], 1.1f, 1e-5f);
    EXPECT_NEAR(p[1], 3.8f, 1e-5f);
    EXPECT_NEAR(p[2], 2.2f, 1e-5f);
    EXPECT_EQ(p[3], 0.5f);
    EXPECT_EQ(vs_constant(28)[1], -1.0f);

    upload_light_colours_specular(0xFFFFFFFF, 0x80402010);
    const auto colour = vs_constant(37);
    const f32 d = 255 * BYTE_TO_FLOAT;
    EXPECT_NEAR(colour[0], 0.2f * d, 1e-5f);
    // The fourth component is about a third of the colour's sum. The specular constant is scaled
    // by this one number, not by the light's separate channels; its x comes from the lowest byte
    // of the colour word and its w from the highest.
    const f32 m = 0.3334f * (0.2f + 0.4f + 0.6f) * d;
    EXPECT_NEAR(colour[3], m, 1e-5f);
    EXPECT_NEAR(vs_constant(45)[0], 0x10 * BYTE_TO_FLOAT * m, 1e-5f);
    EXPECT_NEAR(vs_constant(45)[3], 0x80 * BYTE_TO_FLOAT * m, 1e-5f);
    // Half vector: eye + light 0's direction, normalised, with the direction's x in w.
    const auto h = vs_constant(54);
    // (0, 0, 1) + (0, -1, 0) has length sqrt(2), so y and z come out as -0.7071 and 0.7071.
    EXPECT_NEAR(h[1], -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(h[2], std::sqrt(0.5f), 1e-5f);

    // In exact mode the table's position is sent as it stands. The switch is program-wide and goes
    // back off, because the last check expects the lifted height again.
    set_exact_light_positions(true);
    upload_light_positions(3.0f);
    EXPECT_NEAR(vs_constant(29)[0], 1.0f, 1e-6f);
    EXPECT_NEAR(vs_constant(29)[1], 4.0f, 1e-6f);
    set_exact_light_positions(false);

    // A light at the viewpoint's height has no line to slide along: it stays finite.
    set_light_params(2, 1, 6, 2, 1, 1, 1, 1);
    upload_light_positions(3.0f);
    EXPECT_TRUE(std::isfinite(vs_constant(29)[0]));
    EXPECT_NEAR(vs_constant(29)[1], 3.8f, 1e-6f);
}

// Between two table entries both values are interpolated: power 30 lies four ninths of the way, so
// a = -0.71 + 0.0178 and b = -0.14 - 0.0489. Powers 0 and 96 show that the curve is not clamped at
// the values for 1 and 75.
TEST_F(LightsTest, SpecularCurveFollowsItsTable) {
    const struct {
        f32 power, a, b;
    } cases[] = {
        {75, -0.53f, -0.73f},
        {30, -0.71f + 4 * 0.04f / 9, -0.14f - 4 * 0.11f / 9},
        {1, -0.35f, 0},
        {0, -0.35f + 0.37f / 6.5f, 0},
        {96, -0.53f, -0.73f - 0.02f},
        {16, -0.78f, 0},
    };
    for (const auto& c : cases) {
        f32 a, b;
        compute_specular_curve(c.power, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-5f) << c.power;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.power;
    }
}

TEST_F(LightsTest, MaterialLightingFillsThePixelConstants) {
    ASSERT_TRUE(create());
    reset_lights();
    set_light_params(0, 0, -1, 0, 0.3f, 0.6f, 0.9f, 1);
    set_light_params(1, 0, 1, 0, 0.1f, 0.1f, 0.1f, 1);
    const MaterialLighting m = {0xFFFFFFFF, 0x00804020, 0x000000FF, 75};
    upload_material_lighting(&m);
    // Seven registers of four floats: c[4 * r + i] is component i of register r, so c[19] is the w
    // of register 4 and c[23] the w of register 5. Those two carry the curve's a and b for power
    // 75.
    f32 c[28];
    d3d_device->GetPixelShaderConstantF(0, c, 7);
    EXPECT_NEAR(c[3], 0.3334f * 1.8f * 255 * BYTE_TO_FLOAT, 1e-5f);
    EXPECT_NEAR(c[16], 0x20 * BYTE_TO_FLOAT, 1e-6f);
    EXPECT_NEAR(c[19], -0.53f, 1e-6f);
    EXPECT_NEAR(c[20], 0.3f * 255 * BYTE_TO_FLOAT, 1e-6f);
    EXPECT_NEAR(c[23], -0.73f, 1e-6f);

    // The packed form writes the same registers with another layout, so they are read again. Light
    // colour and material colour arrive already multiplied, and c[27] holds the power itself, not
    // a curve value.
    upload_material_lighting_packed(&m);
    d3d_device->GetPixelShaderConstantF(0, c, 7);
    EXPECT_NEAR(c[0], 0.3f * 0x20 * BYTE_TO_FLOAT, 1e-6f);
    const f32 i0 = 0.3334f * (c[0] + c[1] + c[2]) * 255 * BYTE_TO_FLOAT;
    EXPECT_NEAR(c[16], i0, 1e-6f);
    EXPECT_EQ(c[18], 0.0f);  // lights not sent
    EXPECT_EQ(c[24], 2.0f);
    EXPECT_EQ(c[27], 75.0f);

    f32 t[4];
    compute_light_intensity(255, t);
    // The lights are summed: 1.8 from light 0 and 0.3 from light 1 give about 0.697.
    EXPECT_NEAR(t[0], 255 / 255.99f * 0.3334f * (1.8f + 0.3f), 1e-5f);
}

// The lights read three fields of their owner; the scene's constructors are not needed here.
struct Owner {
    // A byte array has no alignment of its own, so it takes that of SceneObject. The zeroed bytes
    // stand in for the object, and no constructor or destructor runs.
    alignas(SceneObject) unsigned char storage[sizeof(SceneObject)] = {};
    SceneObject* get() { return reinterpret_cast<SceneObject*>(storage); }
};

class DynamicLightsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        enable_dynamic_lights(true);
        clear_dynamic_lights();
        owner.get()->state = OBJECT_ACTIVE;
        owner.get()->serial = 77;
        owner.get()->transform.position[0] = 1;
        // Red is ten times the key's index, so the colour a light shows tells which key it is at.
        // The last key has 150, which still fits a byte.
        for (u8 k = 0; k < 16; ++k) keys[k] = {static_cast<u8>(k * 10), 0, 0, 255};
    }
    void TearDown() override {
        // The lights point at this fixture's owner and keys, so they have to go before those do.
        clear_dynamic_lights();
        RenderTest::TearDown();
    }
    // Steps 0.9375 key (1/32 s, exact in floats) and gives the key the light now shows.
    int step() {
        update_dynamic_lights(1.0f / 32.0f);
        // A light that has ended has no owner, and -1 stands for that in the lists of keys.
        if (!dynamic_lights[0].owner) return -1;
        return static_cast<int>(dynamic_lights[0].frame);
    }
    Owner owner;
    LightKey keys[16];
};

TEST_F(DynamicLightsTest, LoopsWhileTheOwnerLivesJumpsOnceAndEnds) {
    const Vec3 offset = {0, 2, 0};
    add_dynamic_light(owner.get(), keys, &offset, 16, 11, 7, 10, 0);
    std::vector<int> shown;
    for (int i = 0; i < 12; ++i) shown.push_back(step());
    // The eleventh step reaches 10.3125, past the loop end at 10, and goes back to exactly 7. The
    // fraction is dropped: the next step gives 7.9375, still key 7, where keeping it would give
    // 8.25.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 7}));
    for (int i = 0; i < 40; ++i) {
        const int k = step();
        EXPECT_GE(k, 7);
        EXPECT_LE(k, 10);
    }
    EXPECT_TRUE(light_table[1].enabled);
    EXPECT_EQ(light_table[1].y, 2.0f);
    EXPECT_EQ(light_table[1].x, 1.0f);
    // Key 7 blended towards key 8 at the frame's fraction, times the intensity.
    const f32 t = dynamic_lights[0].frame - static_cast<f32>(static_cast<int>(dynamic_lights[0].frame));
    const int k = static_cast<int>(dynamic_lights[0].frame);
    // At frame 7.5, for example, red would be 75 / 255.99 * 0.9961, about 0.293 before and 0.292
    // after the intensity.
    EXPECT_NEAR(light_table[1].r, (10.0f * k + 10.0f * t) / 255.99f * (255 / 255.99f), 1e-4f);

    owner.get()->state = OBJECT_DYING;
    shown.clear();
    for (int i = 0; i < 7; ++i) shown.push_back(step());
    // The owner's death sends the light to key 11 once, then it runs on: 11.9375 still shows 11,
    // 15.6875 shows 15, and the next step passes the sixteenth key and ends it.
    EXPECT_EQ(shown, (std::vector<int>{11, 11, 12, 13, 14, 15, -1}));
    EXPECT_FALSE(light_table[1].enabled);
    EXPECT_EQ(owner.get()->serial, 77u);  // the owner's serial is never written
}

TEST_F(DynamicLightsTest, ADetachedLightWithALoopButNoJumpKeepsLooping) {
    add_dynamic_light(owner.get(), keys, nullptr, 16, -1, 2, 4, 0);
    detach_dynamic_lights(owner.get());
    // Detaching clears the serial but leaves the owner pointer, which still marks the entry as in
    // use.
    EXPECT_EQ(dynamic_lights[0].owner_serial, 0u);
    // 40 steps cover 37.5 keys, so without the loop the light would have run past its 16 keys and
    // ended.
    for (int i = 0; i < 40; ++i) step();
    EXPECT_NE(dynamic_lights[0].owner, nullptr);
    EXPECT_GE(dynamic_lights[0].frame, 2.0f);
    EXPECT_LE(dynamic_lights[0].frame, 5.0f);
}

TEST_F(DynamicLightsTest, HostileKeysAndFramesEndTheLightSafely) {
    const struct {
        const LightKey* keys;
        u32 count;
        i32 jump, loop_start, loop_end;
        bool dies;  // the owner dies at once, so the jump is taken
    } cases[] = {
        {nullptr, 16, -1, -1, -1, false},   // refused
        {keys, 16, 100, -1, -1, true},      // jump past the keys
        {keys, 16, -7, -1, -1, true},       // jump before the keys
        {keys, 16, -1, -5, 0, false},       // loop back before the keys
        {keys, 16, -1, 40, 0, false},       // loop start past the keys
        {keys, 0, -1, -1, -1, false},       // no keys at all
    };
    for (const auto& c : cases) {
        clear_dynamic_lights();
        // The state is set in every pass, since a dying owner from one case would otherwise carry
        // over into the next.
        owner.get()->state = c.dies ? OBJECT_DYING : OBJECT_ACTIVE;
        add_dynamic_light(owner.get(), c.keys, nullptr, c.count, c.jump, c.loop_start, c.loop_end, 0);
        // Three steps are enough: the first already reaches 0.9375, past a loop end of 0, and so
        // takes the jump back to the bad start.
        for (int i = 0; i < 3; ++i) step();
        EXPECT_EQ(dynamic_lights[0].owner, nullptr) << c.jump << " " << c.loop_start;
        EXPECT_FALSE(light_table[1].enabled);
    }
    update_dynamic_lights(NAN);
    update_dynamic_lights(-5.0f);
}

TEST_F(DynamicLightsTest, AFourthLightIsIgnoredAndOffsetsFollowTheOwner) {
    for (int i = 0; i < 4; ++i) add_dynamic_light(owner.get(), keys, nullptr, 16, -1, -1, -1, 0);
    // One owner may hold several lights, and three of them take up every entry, so the fourth
    // finds no room.
    for (const DynamicLight& d : dynamic_lights) EXPECT_NE(d.owner, nullptr);
    const Vec3 offset = {0, 0, 3};
    set_dynamic_light_offset(owner.get(), &offset);
    step();
    // The new offset reaches all of the owner's lights, as the last one shows: z = 0 + 3.
    EXPECT_EQ(light_table[3].z, 3.0f);
    enable_dynamic_lights(false);
    add_dynamic_light(owner.get(), keys, nullptr, 16, -1, -1, -1, 0);
    // Every entry was taken before the switch, so an empty first entry shows both that switching
    // off cleared the lights and that the new one was refused.
    EXPECT_EQ(dynamic_lights[0].owner, nullptr);
    enable_dynamic_lights(true);
}

}  // namespace
