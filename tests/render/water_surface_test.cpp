// The sea: the ripple simulation against its formula, drops and rain, the update's frame-time
// steps and what it puts back, the device reset with the sea alive, and the sea drawn at every
// quality level.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "compat/crt/rand.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/state_cache.h"
#include "render/water_surface.h"
#include "tests/render/device_owners.h"
#include "tests/render/frame_capture.h"
#include "tests/render/render_fixture.h"

// Both objects are defined outside the unnamed namespace and so have external linkage. The sea is
// one global shared by all tests here, which is why TearDown has to clean it.
WaterSurface water_surface;
RenderTarget reflection_target;

namespace {

// With 16 x 16 texels the largest channel value is 15 x 16 = 240, so each texel has its own red
// and green pair and nothing spills into the next channel.
u32 floor_pixel(u32 x, u32 y) { return 0xFF000000u | ((x * 16) << 16) | ((y * 16) << 8) | 0x60; }
// The animated sea's alpha brightens it.
u32 frame_pixel(u32 x, u32 y) { return 0x18000000u | (0x20 + x * 4) << 16 | (0x50 + y * 6) << 8 | 0xA0; }
// The shift binds tighter than the or, so the green sum stays inside its byte: at y = 15 it is
// 0x40 + 120 = 0xB8.
u32 sky_pixel(u32, u32 y) { return 0xFF000000u | (0x40 + y * 8) << 8 | 0xE0; }

// A failed load is reported but does not stop the test. The id then stays 0 unless the loader
// wrote one.
TextureId load(const std::vector<u8>& file) {
    ImageInfo info{};
    TextureId id = 0;
    EXPECT_TRUE(load_texture_from_memory(file.data(), static_cast<u32>(file.size()), false, false, 0, &info, &id))
        << info.error_text;
    return id;
}

struct Texel {
    f32 r, g, b, a;
};

// A simulation map as 0..1 channels.
struct Field {
    // The side length in texels. The maps are square, so one number serves for rows and columns.
    u32 n = 0;
    std::vector<Texel> t;
    Texel& at(int x, int y) {
        x = x < 0 ? 0 : x >= int(n) ? int(n) - 1 : x;  // the samplers clamp
        y = y < 0 ? 0 : y >= int(n) ? int(n) - 1 : y;
        return t[size_t(y) * n + x];
    }
};

Field read_field(IDirect3DTexture9* texture) {
    // GetSurfaceLevel() adds a reference. It is given back once the pixels are copied, as a held
    // surface would keep the render target alive.
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    const FrameCapture frame = capture_surface(surface);
    surface->Release();
    Field f;
    f.n = frame.width;
    for (u32 p : frame.pixels)
        f.t.push_back({((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f, (p >> 24) / 255.0f});
    return f;
}

f32 sat(f32 x) { return x < 0 ? 0 : x > 1 ? 1 : x; }
f32 quantise(f32 x) { return std::round(sat(x) * 255.0f) / 255.0f; }

// One step of the two passes, as the simulation's formula gives it, with the floor's mask 1.
Field reference_step(Field s, f32 a_share, f32 b_share, f32 c_pull) {
    // Each pass reads one field and writes another, as a draw from one texture into another does.
    // Working in place would mix new neighbours with old ones.
    Field pass1 = s;
    for (int y = 0; y < int(s.n); ++y)
        for (int x = 0; x < int(s.n); ++x) {
            const f32 b = s.at(x, y).b;
            // Takes three of the four neighbours: right, left and the row below. The fourth, at y
            // - 1, is added in the second pass. On flat water the sum is 0.
            const f32 sum = s.at(x + 1, y).b + s.at(x - 1, y).b + s.at(x, y + 1).b - 3 * b;
            // Red carries the half-finished acceleration, shifted by 0.5 so that negative values
            // survive in a 0..1 channel. The c_pull term draws the height back towards 0.5.
            pass1.at(x, y).r = quantise(0.5f + c_pull * (0.5f - b) + sum);
        }
    Field pass2 = pass1;
    for (int y = 0; y < int(s.n); ++y)
        for (int x = 0; x < int(s.n); ++x) {
            const Texel& p = pass1.at(x, y);
            // Removes the 0.5 shift and adds the missing neighbour. Blue is still the old height,
            // because the first pass changed red alone.
            const f32 a = (p.r - 0.5f) + (pass1.at(x, y - 1).b - p.b);
            // Green holds the velocity around 0.5, and b_share of the acceleration is added to it.
            const f32 v = (p.g - 0.5f) + b_share * a;
            // The new velocity moves the height, which then shrinks by 2 percent. Water at rest at
            // 0.5 therefore comes out at 0.49. Velocity and height are rounded to stored levels
            // again.
            pass2.at(x, y) = {0.0f, quantise(0.5f + v), quantise(0.98f * (p.b + a_share * v)), 1.0f};
        }
    return pass2;
}

class WaterTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The sea is put in place as an owner before the device is created, and TearDown undoes
        // this after the device is gone. The reset and shutdown tests depend on the device calls
        // reaching the sea.
        own_sea();
        ASSERT_TRUE(create());
        floor_id = load(make_tga(16, 16, floor_pixel));
        sky_id = load(make_tga(16, 16, sky_pixel));
        const TextureId frame_id = load(make_tga(16, 16, frame_pixel));
        // Every animation frame shows the same image, so the picture of the animated sea does not
        // depend on where its clock stands.
        for (u32 k = 0; k < WATER_FRAME_COUNT; ++k) frame_ids[k] = frame_id;
        // The reference step in the ripple test is called with these same three numbers, so they
        // have to change together.
        water_surface.sim_a = 0.25f;
        water_surface.sim_b = 0.5f;
        water_surface.sim_c = 0.17f;
        water_surface.drop_strength = 0.5f;
        water_surface.reflection_strength = 0.3f;
        set_world_z_offset(2.0f);
    }
    void TearDown() override {
        // The sea lets go of its device objects while the device still exists.
        water_surface.release();
        // release() leaves this field alone, so it is cleared by hand to keep one test's quality
        // from reaching the next.
        water_surface.created_quality = 0;
        RenderTest::TearDown();
        own_no_device_resources();
    }
    // Sets the level first, because create() picks its resources by the effective quality. Tests
    // call this repeatedly without a release in between, so create() also has to replace an
    // existing sea.
    bool make(u32 quality) {
        set_quality_level(quality);
        return water_surface.create(true, floor_id, sky_id, frame_ids);
    }
    TextureId floor_id = 0, sky_id = 0;
    TextureId frame_ids[WATER_FRAME_COUNT] = {};
};

TEST_F(WaterTest, CreationFollowsTheEffectiveQuality) {
    for (u32 q = 1; q <= 4; ++q) {
        SCOPED_TRACE(q);
        ASSERT_TRUE(make(q));
        // The smaller of the requested level and what the device's shaders allow.
        const u32 expected = q < get_shader_level() ? q : get_shader_level();
        EXPECT_EQ(water_surface.quality, expected);
        EXPECT_EQ(water_surface.grid_index_count, 821u);
        // 441 is 21 x 21, the same at every quality.
        EXPECT_EQ(water_surface.grid_vertex_count, 441u);
        EXPECT_EQ(water_surface.height_maps[0] != nullptr, expected >= 3);
        // These vertex shaders belong to quality 3 alone, so going on to 4 must drop them, while
        // the height maps are there at both levels.
        EXPECT_EQ(water_surface.refraction_vs[2] != nullptr, expected == 3);
        EXPECT_EQ(water_surface.per_pixel_ps[3] != nullptr, expected == 4);
    }
    // The rest of the test and the other quality 4 tests mean nothing on a device that stops at a
    // lower level, so this one ends the test.
    ASSERT_EQ(get_shader_level(), 4u) << "llvmpipe offers ps 2.0";
    EXPECT_EQ(water_surface.sim_width, 64u);  // the device's 64-pixel viewport
    // Effects off: always the animated sea.
    ASSERT_TRUE(water_surface.create(false, floor_id, sky_id, nullptr));
    EXPECT_EQ(water_surface.quality, 1u);
    // Null is accepted as the frame list and leaves the frame ids at 0.
    EXPECT_EQ(water_surface.frames[5], 0u);
    water_surface.release();
    EXPECT_EQ(water_surface.quality, 0u);
    // The level asked for outlives the release, while the level in use goes back to 0.
    EXPECT_EQ(water_surface.created_quality, 1u);
}

TEST_F(WaterTest, SimulationSizeFollowsTheViewport) {
    struct Case {
        u32 width, size;
    };
    // The reference taken here keeps the original target at hand until it is bound again at the
    // end.
    IDirect3DSurface9* back = nullptr;
    d3d_device->GetRenderTarget(0, &back);
    // The size is the largest power of two not above the viewport's width: 320 gives 256, 800
    // gives 512 and 1280 gives 1024. The target is just 4 texels high, yet the maps come out
    // square.
    for (Case c : {Case{320, 256}, Case{800, 512}, Case{1280, 1024}}) {
        SCOPED_TRACE(c.width);
        IDirect3DTexture9* texture = nullptr;
        d3d_device->CreateTexture(c.width, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                  nullptr);
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        // Binding a target sets the viewport to its full size, which is where create() gets the
        // width from.
        d3d_device->SetRenderTarget(0, surface);
        // An EXPECT is used so that a failure still reaches the lines that put the old target
        // back.
        EXPECT_TRUE(make(4));
        EXPECT_EQ(water_surface.sim_width, c.size);
        EXPECT_EQ(water_surface.sim_height, c.size);
        water_surface.release();
        // The old target goes back before the temporary surface and its texture are released.
        d3d_device->SetRenderTarget(0, back);
        surface->Release();
        texture->Release();
    }
    back->Release();
}

TEST_F(WaterTest, RippleStepsFollowTheFormula) {
    ASSERT_TRUE(make(4));
    water_surface.drop_strength = 0.0f;  // rain of strength 0 changes nothing
    // With the clock at 0, an update of WATER_STEP runs exactly one step, which the comparison
    // with the formula depends on.
    water_surface.anim_clock = 0.0f;     // creation leaves a full second to run
    // A drop of full strength in the middle: the velocity under it falls by the drop profile.
    water_surface.add_drop(0.0f, 0.0f, 0.25f, 1.0f);
    water_surface.update(WATER_STEP);
    // The two height maps swap as the simulation steps, and index 0 is the newest one after an
    // update.
    const Field after_drop = read_field(water_surface.height_maps[0]);
    // Position 0 lies in the middle of a range from -1 to 1, which is texel 32 of 64.
    const int mid = 32;
    // 51 / 255 is 0.2, so the velocity under the drop is about 0.3, give or take two and a half
    // stored levels.
    EXPECT_NEAR(after_drop.t[size_t(mid) * 64 + mid].g, 0.5f - 51.0f / 255.0f, 2.5f / 255.0f);
    // at() is not const, so reading through it takes a copy that can be changed.
    Field copy = after_drop;
    EXPECT_NEAR(copy.at(2, 2).g, 0.5f, 1.0f / 255.0f);      // outside the drop: at rest
    EXPECT_NEAR(copy.at(2, 2).b, 0.49f, 2.5f / 255.0f);     // the height decays by 0.98
    EXPECT_NEAR(copy.at(2, 2).a, 1.0f, 0.5f / 255.0f);      // the floor's mask
    // The update has used up both queues, including the rain it added itself.
    EXPECT_EQ(water_surface.positive_count + water_surface.negative_count, 0u);

    // The next step against the formula, texel by texel.
    water_surface.update(WATER_STEP);
    Field actual = read_field(water_surface.height_maps[0]);
    // The formula starts from the map read back after the first step, not from its own earlier
    // result, so the rounding of just one step enters the comparison.
    Field expected = reference_step(after_drop, 0.25f, 0.5f, 0.17f);
    int worst = 0;
    // The radius 0.25 covers 8 of the 32 texels from the centre to the edge, so mid + 8 lies on
    // the rim. The two corners test the clamping at the border.
    const std::array<std::array<int, 2>, 7> probes = {
        {{mid, mid}, {mid + 1, mid}, {mid, mid - 1}, {mid + 8, mid}, {mid - 9, mid + 3}, {0, 0}, {63, 63}}};
    for (auto [x, y] : probes) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_NEAR(actual.at(x, y).g, expected.at(x, y).g, 1.5f / 255.0f);
        EXPECT_NEAR(actual.at(x, y).b, expected.at(x, y).b, 1.5f / 255.0f);
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The largest difference over the whole map, in stored levels of 1/255. The probes
            // above name a texel when something is off, and this loop covers the rest.
            worst = std::max(worst, int(std::lround(std::fabs(actual.at(x, y).g - expected.at(x, y).g) * 255)));
            worst = std::max(worst, int(std::lround(std::fabs(actual.at(x, y).b - expected.at(x, y).b) * 255)));
        }
    EXPECT_LE(worst, 1);
    // The wave has moved outwards: the texel a drop radius away is no longer at rest.
    EXPECT_NE(actual.at(mid, mid).b, copy.at(mid, mid).b);

    // The normal map leans with the slope, masked: flat water is 0.5, 0.5.
    const Field normals = read_field(water_surface.normal_map);
    Field n_copy = normals;
    EXPECT_NEAR(n_copy.at(4, 4).r, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(n_copy.at(4, 4).g, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(n_copy.at(4, 4).b, 1.0f, 1.0f / 255.0f);
    // The slope at mid + 5 comes from its two neighbours, so both lie one texel away. A height
    // rising to the right pushes red below 0.5.
    const f32 dx = 4 * (actual.at(mid + 6, mid).b - actual.at(mid + 4, mid).b);
    EXPECT_NEAR(n_copy.at(mid + 5, mid).r, sat(0.5f - 1.15f * dx), 3.0f / 255.0f)
        << actual.at(mid + 4, mid).b << " " << actual.at(mid + 5, mid).b << " " << actual.at(mid + 6, mid).b;
    const Field dudv = read_field(water_surface.dudv_map);
    Field d_copy = dudv;
    // The same slope with a smaller factor than the normal map: 0.92 in place of 1.15.
    EXPECT_NEAR(d_copy.at(mid + 5, mid).r, sat(0.5f - 0.92f * dx), 3.0f / 255.0f);
    EXPECT_NEAR(d_copy.at(4, 4).b, 1.0f, 0.5f / 255.0f);
}

TEST_F(WaterTest, DropQueues) {
    ASSERT_TRUE(make(4));
    // A queue holds 100 drops, and the 101st is dropped without an error.
    for (int k = 0; k < 101; ++k) water_surface.add_drop(0.1f, 0.2f, 0.05f, 0.5f);
    EXPECT_EQ(water_surface.positive_count, 100u);
    water_surface.add_drop(0, 0, 0.1f, 0.0f);
    // Strength 0 goes to the negative queue, as the positive one takes just values above 0.
    EXPECT_EQ(water_surface.negative_count, 1u);
    EXPECT_EQ(water_surface.negative_drops[0].v[0].colour, 0u);
    const WaterDropQuad& q = water_surface.positive_drops[0];
    // 0.5 x 255 = 127.5 is cut to 127, or 7F, and written to all four bytes.
    EXPECT_EQ(q.v[0].colour, 0x7F7F7F7Fu);
    // Corner 0 is the centre less the radius, 0.1 - 0.05, and corner 3 the centre plus the radius.
    EXPECT_FLOAT_EQ(q.v[0].x, 0.05f);
    EXPECT_FLOAT_EQ(q.v[3].x, 0.15f);
    EXPECT_FLOAT_EQ(q.v[3].y, 0.25f);
    // Corner 2 is on the upper edge and has v = 0, because y grows upwards while texture rows grow
    // downwards.
    EXPECT_FLOAT_EQ(q.v[2].v, 0.0f);
    EXPECT_FLOAT_EQ(q.v[1].u, 1.0f);
    water_surface.add_drop(0, 0, 0.1f, -3.0f);  // clamped to full strength
    // The sign picks the queue and the size gives the colour, so -3 is held to 1 and becomes full
    // white here.
    EXPECT_EQ(water_surface.negative_drops[1].v[0].colour, 0xFFFFFFFFu);
    // Four x, y pairs in the order of the quad's corners: lower left, lower right, upper left,
    // upper right.
    const f32 corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    water_surface.add_drop_quad(corners, -0.5f);
    EXPECT_FLOAT_EQ(water_surface.negative_drops[2].v[2].y, 1.0f);
    EXPECT_FLOAT_EQ(water_surface.negative_drops[2].v[2].v, 0.0f);
}

TEST_F(WaterTest, RainFallsInsideTheTexture) {
    ASSERT_TRUE(make(4));
    for (unsigned seed : {1u, 7u, 12345u, 0xFFFFFFFFu}) {
        crt::srand(seed);
        for (int round = 0; round < 50; ++round) {
            // Each call adds 10 drops. Without this reset the count below would not be 10, and the
            // queues would fill up within the 50 rounds.
            water_surface.positive_count = water_surface.negative_count = 0;
            water_surface.add_rain_drops();
            ASSERT_EQ(water_surface.positive_count + water_surface.negative_count, 10u);
            for (const WaterDropQuad* list : {water_surface.positive_drops, water_surface.negative_drops}) {
                // How the ten drops split between the queues varies with the seed, so each list is
                // read up to its own count.
                const u32 count = list == water_surface.positive_drops ? water_surface.positive_count
                                                                      : water_surface.negative_count;
                for (u32 i = 0; i < count; ++i) {
                    // Corners 0 and 3 are opposite, so their average is the centre. The centre has
                    // to lie inside the map, while the edges of a drop may reach beyond it.
                    const f32 cx = 0.5f * (list[i].v[0].x + list[i].v[3].x);
                    const f32 cy = 0.5f * (list[i].v[0].y + list[i].v[3].y);
                    EXPECT_GE(cx, -1.0f);
                    EXPECT_LE(cx, 1.0f);
                    EXPECT_GE(cy, -1.0f);
                    EXPECT_LE(cy, 1.0f);
                    // SetUp gives a drop strength of 0.5, so the limit is 0.2 x 0.5 x 255 = 25.5,
                    // cut to 25.
                    EXPECT_LE(list[i].v[0].colour & 0xFF, 25u);  // |strength| <= 0.2 x 0.5
                }
            }
        }
    }
}

TEST_F(WaterTest, FrameTimeBecomesSteps) {
    // Quality 1-2: 60 frames a second, wrapping at 64, at any frame rate.
    for (f32 dt : {1.0f, 0.5f, 0.1f, 1.0f / 60.0f, 0.004f}) {
        SCOPED_TRACE(dt);
        ASSERT_TRUE(make(1));
        water_surface.anim_clock = 10.0f;
        // As many updates as fill one second: 1 for a delta of 1.0, 250 for 0.004.
        const int frames = int(std::lround(1.0f / dt));
        for (int k = 0; k < frames; ++k) water_surface.update(dt);
        // 10 + 60 = 70, which wraps to 70 - 64 = 6 whatever the size of the deltas.
        EXPECT_NEAR(water_surface.anim_clock, 6.0f, 0.01f);
    }
    // Quality 3-4: the remainder below one step is kept, steps beyond the most an update runs are
    // lost.
    struct Case {
        f32 dt, kept;
    };
    // 0.01 is less than a step and is kept whole. From 0.1, five whole steps leave the clock even
    // though fewer are run. A kept value of -1 marks deltas where just the upper bound is checked.
    for (Case c : {Case{0.01f, 0.01f}, Case{0.1f, 0.1f - 5 * WATER_STEP}, Case{0.2f, -1.0f},
                   Case{1e9f, -1.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.dt);
        ASSERT_TRUE(make(4));
        water_surface.anim_clock = 0.0f;
        water_surface.update(c.dt);
        if (c.kept >= 0.0f)
            EXPECT_NEAR(water_surface.anim_clock, c.kept, 1e-6f);
        else
            EXPECT_LT(water_surface.anim_clock, WATER_STEP);
    }
}

// A slow frame pays for two steps at most: the ripples after 0.1 s in one update are those of
// two steps, not of the six the time would buy. Each step costs render-target passes; when a
// step costs more than its sixtieth of a second, paying for every step of a slow frame made the
// next frame slower still, until the game stood at a few frames a second.
TEST_F(WaterTest, ASlowFrameRunsTwoStepsAtMost) {
    // Builds the sea anew for each list of deltas, so all three runs start from the same still
    // water and the same drop.
    auto ripples = [this](const std::vector<f32>& updates) {
        EXPECT_TRUE(make(4));
        water_surface.drop_strength = 0.0f;  // rain of strength 0 changes nothing
        water_surface.anim_clock = 0.0f;
        water_surface.add_drop(0.0f, 0.0f, 0.25f, 1.0f);
        for (f32 dt : updates) water_surface.update(dt);
        return read_field(water_surface.height_maps[0]);
    };
    Field slow = ripples({0.1f});
    Field two = ripples({WATER_STEP, WATER_STEP});
    Field three = ripples({WATER_STEP, WATER_STEP, WATER_STEP});
    int off_two = 0, off_three = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The stored values are compared exactly, since the same steps on the same device have
            // to give the same bytes. Each differing texel counts as one.
            off_two += slow.at(x, y).b != two.at(x, y).b || slow.at(x, y).g != two.at(x, y).g;
            off_three += slow.at(x, y).b != three.at(x, y).b || slow.at(x, y).g != three.at(x, y).g;
        }
    EXPECT_EQ(off_two, 0);
    // Guards the test itself: if a third step changed nothing, equality with two steps would prove
    // nothing.
    EXPECT_GT(off_three, 0);
}

TEST_F(WaterTest, DeltasThatAreNoTimeChangeNothingAndHugeOnesWrap) {
    // Before the guard an infinite delta at quality 1-2 never left the update.
    constexpr f32 inf = std::numeric_limits<f32>::infinity();
    constexpr f32 nan = std::numeric_limits<f32>::quiet_NaN();
    constexpr f32 kept = 10.0f;  // a frame position at 1-2, and more than a step at 3-4
    for (u32 quality : {1u, 2u, 3u, 4u}) {
        ASSERT_TRUE(make(quality));
        const f32 limit = quality < 3 ? 64.0f : WATER_STEP;
        for (f32 dt : {inf, -inf, nan}) {
            SCOPED_TRACE(::testing::Message() << "quality " << quality << ", dt " << dt);
            water_surface.anim_clock = kept;
            water_surface.update(dt);
            // At quality 3 and 4 the clock already holds more than a step, so even running the
            // time left over would change it. An exact match shows that the update touched
            // nothing.
            EXPECT_EQ(water_surface.anim_clock, kept);
        }
        for (f32 dt : {1e9f, 1e30f, std::numeric_limits<f32>::max()}) {
            SCOPED_TRACE(::testing::Message() << "quality " << quality << ", dt " << dt);
            water_surface.anim_clock = kept;
            // Finite but huge deltas count as time. At 1e30 the gaps between neighbouring f32
            // values are far wider than 64, so taking off one period at a time would never bring
            // the clock down.
            water_surface.update(dt);
            EXPECT_GE(water_surface.anim_clock, 0.0f);
            EXPECT_LT(water_surface.anim_clock, limit);
        }
    }
}

TEST_F(WaterTest, UpdatePutsBackTargetViewportAndTransformsOnEveryExit) {
    IDirect3DTexture9* texture = nullptr;
    // The size differs from that of the simulation's maps, so a target or viewport left over from
    // the passes shows up.
    d3d_device->CreateTexture(48, 40, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
    IDirect3DSurface9* target = nullptr;
    texture->GetSurfaceLevel(0, &target);

    // Which object goes missing before the update, to make it fail at that point.
    enum Missing { NONE, CURRENT_MAP, PREVIOUS_MAP, NORMAL_MAP, DUDV_MAP };
    for (Missing missing : {NONE, CURRENT_MAP, PREVIOUS_MAP, NORMAL_MAP, DUDV_MAP}) {
        SCOPED_TRACE(int(missing));
        ASSERT_TRUE(make(4));
        IDirect3DTexture9** slot = missing == CURRENT_MAP    ? &water_surface.height_maps[0]
                                   : missing == PREVIOUS_MAP ? &water_surface.height_maps[1]
                                   : missing == NORMAL_MAP   ? &water_surface.normal_map
                                   : missing == DUDV_MAP     ? &water_surface.dudv_map
                                                             : nullptr;
        // The pointer is kept so that the texture can go back into the sea and be released with
        // it. In the run with nothing missing both pointers are null.
        IDirect3DTexture9* kept = slot ? *slot : nullptr;
        if (slot) *slot = nullptr;

        d3d_device->SetRenderTarget(0, target);
        const D3DVIEWPORT9 viewport = {3, 2, 40, 30, 0.25f, 0.75f};
        // The viewport comes after the target, because binding a target resets it. None of its
        // values is a default.
        d3d_device->SetViewport(&viewport);
        D3DXMATRIX world, view, projection;
        D3DXMatrixTranslation(&world, 1, 2, 3);
        D3DXMatrixRotationY(&view, 0.5f);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.2f, 0.5f, 50.0f);
        // Set through the renderer's own functions, so that its matrices and the shader constants
        // follow the device's transforms.
        set_world_matrix(&world);
        set_view_matrix(&view);
        set_projection_matrix(&projection);
        // Registers c0 to c7, eight rows of four floats. The world matrix in c4 to c7 is among
        // them.
        f32 before[32];
        d3d_device->GetVertexShaderConstantF(0, before, 8);

        // Gives the update enough time to run steps, so that its passes come to the object that
        // was taken away.
        water_surface.update(3 * WATER_STEP);

        IDirect3DSurface9* now = nullptr;
        d3d_device->GetRenderTarget(0, &now);
        EXPECT_EQ(now, target);
        if (now) now->Release();
        D3DVIEWPORT9 v;
        d3d_device->GetViewport(&v);
        EXPECT_EQ(std::memcmp(&v, &viewport, sizeof v), 0);
        const std::pair<D3DTRANSFORMSTATETYPE, const D3DXMATRIX*> transforms[] = {
            {D3DTS_WORLD, &world}, {D3DTS_VIEW, &view}, {D3DTS_PROJECTION, &projection}};
        for (auto [kind, m] : transforms) {
            D3DMATRIX got;
            d3d_device->GetTransform(kind, &got);
            EXPECT_EQ(std::memcmp(&got, m, sizeof got), 0) << kind;
        }
        f32 after[32];
        d3d_device->GetVertexShaderConstantF(0, after, 8);
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
        IDirect3DPixelShader9* ps = nullptr;
        d3d_device->GetPixelShader(&ps);
        // The update must leave with no pixel shader bound, also when it stops halfway.
        EXPECT_EQ(ps, nullptr);
        if (ps) ps->Release();
        // The update swaps the two height maps as it steps, so the emptied slot may have moved.
        if (kept) {
            // One place is empty at this point, so the first null found is the right one. Filling
            // it gives each texture a single owner again.
            for (IDirect3DTexture9** place : {&water_surface.height_maps[0], &water_surface.height_maps[1],
                                              &water_surface.normal_map, &water_surface.dudv_map})
                if (!*place) {
                    *place = kept;
                    break;
                }
        }
    }
    d3d_device->SetRenderTarget(0, nullptr);
    IDirect3DSurface9* back = nullptr;
    // The starting target was not saved, so the back buffer is fetched from the device. It must be
    // bound before the test's own target is released.
    d3d_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    d3d_device->SetRenderTarget(0, back);
    back->Release();
    target->Release();
    texture->Release();
}

TEST_F(WaterTest, DeviceResetWithTheSeaAlive) {
    ASSERT_TRUE(make(4));
    water_surface.update(2 * WATER_STEP);
    // Direct3D 9 resets a device only after all default-pool resources are released. The sea's
    // render targets are among these, so they have to be dropped and made again.
    reset_device();
    EXPECT_EQ(water_surface.quality, 4u);
    ASSERT_NE(water_surface.height_maps[0], nullptr);
    ASSERT_NE(water_surface.per_pixel_vs[0], nullptr);
    // The sea refers to its floor by slot id, and the id stays the same through the reset.
    EXPECT_EQ(water_surface.floor_texture, floor_id);
    // Running and drawing once more makes use of the new objects, beyond checking that they are
    // not null.
    water_surface.update(2 * WATER_STEP);
    water_surface.draw();

    // A new quality reaches the sea through the reset that follows every screen.
    set_quality_level(3);
    reset_device();
    EXPECT_EQ(water_surface.quality, 3u);
    EXPECT_NE(water_surface.refraction_vs[0], nullptr);
    // The shaders of the old level must be gone, not just joined by those of the new one.
    EXPECT_EQ(water_surface.per_pixel_vs[0], nullptr);
    water_surface.update(2 * WATER_STEP);
    water_surface.draw();

    // Shutting the device down releases the sea with it.
    shutdown_device();
    // TearDown calls release() on this emptied sea again, so a second release has to do no harm.
    EXPECT_EQ(water_surface.quality, 0u);
    EXPECT_EQ(water_surface.height_maps[0], nullptr);
    EXPECT_EQ(water_surface.grid_vb, nullptr);
}

TEST_F(WaterTest, SeaIsDrawnAtEveryQuality) {
    IDirect3DTexture9* texture = nullptr;
    d3d_device->CreateTexture(128, 96, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* back = nullptr;
    d3d_device->GetRenderTarget(0, &back);

    set_light_params(0, 0.0f, -0.8f, 0.6f, 0.5f, 0.48f, 0.45f, 1.0f);
    set_light_params(1, 0.8f, 1.0f, 0.0f, 0.9f, 0.4f, 0.2f, 1.0f);  // a point light
    // Setting the parameters is not enough, as the light is switched on by its own flag.
    light_table[1].enabled = 1;
    set_ambient_colour(0.2f, 0.2f, 0.25f, 1.0f);

    // Indexed by quality from 1 to 4, with entry 0 left unused.
    u32 centre[5] = {};
    for (u32 q = 1; q <= 4; ++q) {
        SCOPED_TRACE(q);
        ASSERT_TRUE(make(q));
        // A fixed seed gives the same rain in each run.
        crt::srand(3);
        water_surface.add_drop(0.2f, -0.1f, 0.3f, 1.0f);
        water_surface.add_drop(-0.4f, 0.3f, 0.2f, -1.0f);
        // Twenty updates of 0.05 make one second in all, in deltas short enough that little time
        // is lost to the step limit at quality 3 and 4.
        for (int k = 0; k < 20; ++k) water_surface.update(0.05f);

        d3d_device->SetRenderTarget(0, surface);
        d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF200010, 1.0f, 0);
        D3DXMATRIX view, projection;
        // The eye is 2 units up and looks forwards and down, so the middle of the picture falls on
        // the sea and its top rows lie above the horizon.
        const D3DXVECTOR3 eye(0.0f, 2.0f, -0.6f), at(0.0f, 0.0f, 1.8f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 128.0f / 96.0f, 0.1f, 50.0f);
        set_view_matrix(&view);
        set_projection_matrix(&projection);
        set_eye_vector(0.0f, -0.6f, 0.8f, 0.0f);
        d3d_device->BeginScene();
        water_surface.draw();
        d3d_device->EndScene();
        const std::string name = "water_quality_" + std::to_string(q);
        const FrameCapture frame = capture_surface(surface, name.c_str());
        centre[q] = frame.rgb(64, 60);
        // rgb() leaves out the alpha, so the clear colour 0xFF200010 is compared as 0x200010.
        EXPECT_NE(centre[q], 0x200010u) << "the sea covers the middle of the view";
        EXPECT_EQ(frame.rgb(64, 2), 0x200010u) << "the sky above the horizon stays clear";
        if (q == 3) {
            // Three and four lights add the diffuse and specular passes.
            for (int lights = 3; lights <= 4; ++lights) {
                // The new lights stand at z = 2 and z = 4, from 2 x 3 - 4 and 2 x 4 - 4. Each goes
                // to the index one below the number of lights.
                set_light_params(lights - 1, -0.8f, 1.0f, 2.0f * lights - 4.0f, 0.2f, 0.5f, 0.3f, 1.0f);
                light_table[lights - 1].enabled = 1;
                d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF200010, 1.0f, 0);
                d3d_device->BeginScene();
                water_surface.draw();
                d3d_device->EndScene();
                const std::string lit = name + "_lights_" + std::to_string(lights);
                const FrameCapture more = capture_surface(surface, lit.c_str());
                EXPECT_NE(more.rgb(64, 60), 0x200010u);
                // Compared with the picture under two lights, where any difference in colour will
                // do.
                EXPECT_NE(more.rgb(64, 60), centre[3]);
            }
            // The light table is global, so both lights are switched off again before quality 4 is
            // drawn with the first two.
            light_table[2].enabled = light_table[3].enabled = 0;
        }
    }
    EXPECT_EQ(centre[1], centre[2]);  // the same animated sea
    EXPECT_NE(centre[3], centre[1]);
    EXPECT_NE(centre[4], centre[1]);

    // The saved target is bound again before the test releases its own surface and texture.
    d3d_device->SetRenderTarget(0, back);
    back->Release();
    surface->Release();
    texture->Release();
}

}  // namespace
