/*
 * Checks the scrolling ground first as plain arithmetic and then as pixels. The strip builder, the
 * first-row formula and the alpha clamp are tested with no device. The drawing tests register
 * small solid bitmaps as left and right texture halves, let the layers load them by name, draw
 * into a capture target under a straight-down camera and read back single pixels. The layers find
 * their textures through the fixture's registry, so the pairs must be registered before the load.
 */
#include <cstdio>
#include <vector>

#include "render/background_layers.h"
#include "render/lights.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "tests/render/frame_capture.h"
#include "tests/render/render_fixture.h"

namespace {

TEST(GridStrip, SerpentineIndicesOfSmallGrids) {
    struct Case {
        u32 nx, nz;
        std::vector<u16> indices;
    };
    // Each row of cells runs the opposite way to the one before and shares one index with it. For
    // 2 x 2, the first row gives 0 3 1 4 2 5; the second runs back from the right as 5 8 4 7 3 6,
    // but its 5 is already there, so 8 follows directly.
    const Case cases[] = {
        {1, 1, {0, 2, 1, 3}},
        {2, 1, {0, 3, 1, 4, 2, 5}},
        {1, 2, {0, 2, 1, 3, 5, 2, 4}},
        {2, 2, {0, 3, 1, 4, 2, 5, 8, 4, 7, 3, 6}},
        {1, 3, {0, 2, 1, 3, 5, 2, 4, 6, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.nz);
        // The fill value shows which floats the builder writes: the first two of each vertex
        // change, the third must still be -7.
        std::vector<f32> coords(3 * (c.nx + 1) * (c.nz + 1), -7.0f);
        std::vector<u16> indices(c.indices.size() + 4, 0xBEEF);
        const u32 count = build_grid_strip(c.nx, c.nz, coords.data(), indices.data());
        // Two indices per vertex column in each row of cells, less the one shared at each turn: 2
        // x 2 gives 2 * 2 * 3 - 1 = 11.
        ASSERT_EQ(count, c.nz * 2 * (c.nx + 1) - (c.nz - 1));
        EXPECT_EQ(std::vector<u16>(indices.begin(), indices.begin() + count), c.indices);
        EXPECT_EQ(indices[count], 0xBEEF);  // nothing written past the strip
        for (u32 r = 0; r <= c.nz; ++r)
            for (u32 col = 0; col <= c.nx; ++col) {
                const f32* p = &coords[3 * (r * (c.nx + 1) + col)];
                EXPECT_FLOAT_EQ(p[0], f32(col) / f32(c.nx));
                EXPECT_FLOAT_EQ(p[1], f32(r) / f32(c.nz));
                EXPECT_EQ(p[2], -7.0f);  // the third float is the caller's
            }
    }
}

TEST(GridStrip, PatchSizeAndDegenerateArguments) {
    // A 15 x 15 patch has 16 * 16 = 256 vertices and 15 * 32 - 14 = 466 indices, so these buffers
    // fit it exactly.
    std::vector<f32> coords(3 * 256);
    std::vector<u16> indices(466);
    EXPECT_EQ(build_grid_strip(15, 15, coords.data(), indices.data()), 466u);
    u16 untouched[4] = {9, 9, 9, 9};
    f32 point[3] = {5, 5, 5};
    // With a zero dimension or a null buffer nothing is written, and the result is the vertex
    // count (nx + 1) * (nz + 1) instead of the index count: 4 for 0 x 3 and for 3 x 0, and 9 for 2
    // x 2, whose strip would have 11.
    EXPECT_EQ(build_grid_strip(0, 3, point, untouched), 4u);
    EXPECT_EQ(build_grid_strip(3, 0, point, untouched), 4u);
    EXPECT_EQ(build_grid_strip(2, 2, nullptr, untouched), 9u);
    EXPECT_EQ(build_grid_strip(2, 2, point, nullptr), 9u);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(point[0], 5.0f);
}

TEST(BackgroundLayers, FirstRowAndAlphaClamp) {
    struct Case {
        f32 alpha, scroll;
        i32 row;
    };
    // The row is one less than alpha * scroll / 2 cut towards zero. For 0.5 and 10 that is 2.5,
    // cut to 2, giving 1; for 1 and -3 it is -1.5, cut to -1, giving -2, where rounding down would
    // give -3.
    const Case cases[] = {{1, 0, -1}, {1, 4.5f, 1}, {0, 4.5f, -1}, {0, 100, -1}, {0.5f, 10, 1}, {1, -3, -2}};
    for (const Case& c : cases) EXPECT_EQ(background_first_row(c.alpha, c.scroll), c.row) << c.alpha << " " << c.scroll;
    // Half of 1e30 does not fit an i32, and converting it would be undefined, so the value is
    // limited to 1e9 in size first.
    EXPECT_EQ(background_first_row(1, 1.0e30f), -1 - static_cast<i32>(-1.0e9f));  // kept defined

    BackgroundLayers layers(nullptr);
    EXPECT_FALSE(layers.load());
    layers.set_alpha(1.5f);
    EXPECT_EQ(layers.alpha, 1.0f);
    layers.set_alpha(-0.2f);
    EXPECT_EQ(layers.alpha, 0.0f);
    layers.set_alpha(0.25f);
    EXPECT_EQ(layers.alpha, 0.25f);
}

class BackgroundTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(create());
        ASSERT_TRUE(create_background_grid());
    }
    // The grid and the textures are let go before the base class tears down. The global texture
    // table is reset too, because it would otherwise carry one test's ids into the next.
    void TearDown() override {
        release_background_grid();
        registry.clear();
        background_textures = {};
        RenderTest::TearDown();
    }
    void add(const char* alias, u32 rgb) {
        const std::vector<u8> bmp = make_bmp_solid(4, 4, rgb);
        ASSERT_NE(registry.add_texture(bmp.data(), u32(bmp.size()), alias), nullptr) << alias;
    }
    // Pairs n = 0 .. count - 1; the right half is the left colour at half strength.
    void add_pairs(const char* prefix, u32 count, const u32* colours) {
        for (u32 n = 0; n < count; ++n) {
            char alias[32];
            std::snprintf(alias, sizeof alias, "%s%ua", prefix, n);
            add(alias, colours[n]);
            std::snprintf(alias, sizeof alias, "%s%ub", prefix, n);
            // The mask drops the bit that the shift pushes into the channel below: 0xFF0000
            // becomes 0x7F8000, then 0x7F0000.
            add(alias, (colours[n] >> 1) & 0x7F7F7F);
        }
    }
    TextureRegistry registry;
};

TEST_F(BackgroundTest, LoadCountsCompletePairsUpToTheFirstGap) {
    const u32 colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    add_pairs("fundo_", 1, colours);
    add("fundo_1a", 0x00FF00);  // left half only: ends the set
    add_pairs("fundo_b_", 3, colours);
    BackgroundLayers layers(&registry);
    ASSERT_TRUE(layers.load());
    EXPECT_EQ(layers.count_a, 1u);
    EXPECT_EQ(layers.count_b, 3u);
    EXPECT_EQ(background_textures.count_a, 1u);
    EXPECT_EQ(background_textures.a_left, layers.a_left);
    // The temporary string lives until the end of the full expression, so its characters are still
    // there during the lookup.
    EXPECT_EQ(layers.a_left[0], registry.find(const_cast<char*>(std::string("fundo_0a").data()))->id);

    layers.clear();
    EXPECT_EQ(layers.count_a, 0u);
    EXPECT_EQ(layers.count_b, 0u);
}

TEST_F(BackgroundTest, SeventyPairsGiveSixtyFour) {
    std::vector<u32> colours(70, 0x808080);
    add_pairs("fundo_", 70, colours.data());
    BackgroundLayers layers(&registry);
    ASSERT_TRUE(layers.load());
    EXPECT_EQ(layers.count_a, 64u);
    EXPECT_EQ(layers.count_b, 0u);
}

// A camera straight down on the ground, orthographic over x -2..2 and z (centre - 4)..(centre + 4):
// pixel row y sees z = centre + 4 - (y + 0.5) / 8, column x sees x = -2 + (x + 0.5) / 16.
void look_down_at(f32 centre) {
    // The view looks along -y, so the up vector must be another axis; with +z, larger z lies
    // higher in the picture.
    const D3DXVECTOR3 eye(0, 10, centre), at(0, 0, centre), up(0, 0, 1);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    set_view_matrix(&view);
    D3DXMatrixIdentity(&projection);
    projection._11 = 2.0f / 4.0f;
    projection._22 = 2.0f / 8.0f;
    // Depth runs from 0 at distance 1 to 1 at distance 20; the ground, 10 below the eye, lands at
    // 9 / 19.
    projection._33 = 1.0f / 19.0f;
    projection._43 = -1.0f / 19.0f;
    set_projection_matrix(&projection);
}

// Inverse of the row formula above: centre 2 and z 1 give row 40. z must lie within 4 of the
// centre, since a negative value has no defined u32 conversion.
u32 pixel_row_of(f32 centre, f32 z) { return u32((centre + 4.0f - z) * 8.0f); }

TEST_F(BackgroundTest, RowsScrollAndWrapThroughTheTextures) {
    const u32 colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    const u32 red = colours[0], green = colours[1], blue = colours[2], none = 0;
    add_pairs("fundo_", 3, colours);
    BackgroundLayers layers(&registry);
    ASSERT_TRUE(layers.load());
    layers.set_plain(true);

    struct Case {
        f32 alpha, scroll, centre;
        f32 z[5];
        u32 expected[5];  // left-tile colour at each z; 0 where no row lies
    };
    // Row -1 is texture 0xFFFFFFFF mod 3 = 0; rows lie at 2 x row + (1 - alpha) x scroll.
    const Case cases[] = {
        {1, 0, 2, {-1.5f, -0.5f, 1, 3, 5}, {red, red, red, green, none}},
        {1, 4.5f, 6, {3, 5, 7, 9, 2.5f}, {green, blue, red, none, green}},
        {0, 1, 2, {-1.5f, -0.5f, 1.5f, 3.5f, 5.5f}, {none, red, red, green, none}},
        {0.5f, 10, 10, {6.5f, 8, 10, 12, 13.5f}, {none, green, blue, red, none}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " scroll " << c.scroll);
        layers.set_alpha(c.alpha);
        FrameTarget target;
        // Cleared to black, so a sample that no row covers reads as the 0 of the expected colours.
        d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d3d_device->BeginScene();
        look_down_at(c.centre);
        layers.draw(0, 0, c.scroll);
        d3d_device->EndScene();
        char name[48];
        std::snprintf(name, sizeof name, "background_rows_%d", index++);
        const FrameCapture frame = target.capture(name);
        ASSERT_EQ(frame.width, 64u);
        for (int i = 0; i < 5; ++i) {
            const u32 y = pixel_row_of(c.centre, c.z[i]);
            // Columns 16 and 48 are the middles of the left and right tiles, at x of about -1 and
            // 1, well away from the seam at 0.
            EXPECT_TRUE(near_rgb(frame.rgb(16, y), c.expected[i]))
                << "z " << c.z[i] << ": " << std::hex << frame.rgb(16, y);
            EXPECT_TRUE(near_rgb(frame.rgb(48, y), (c.expected[i] >> 1) & 0x7F7F7F, 4))
                << "right tile, z " << c.z[i] << ": " << std::hex << frame.rgb(48, y);
        }
    }
}

TEST_F(BackgroundTest, EveryQualityDrawsTheGround) {
    const u32 colours[3] = {0xC0C0C0, 0xC0C0C0, 0xC0C0C0};
    add_pairs("fundo_", 1, colours);
    add_pairs("fundo_b_", 1, colours);
    BackgroundLayers layers(&registry);
    ASSERT_TRUE(layers.load());
    set_ambient_colour(0.5f, 0.5f, 0.5f, 1.0f);
    set_light_params(0, 0, -1, 0, 1, 1, 1, 1);
    // Two point lights above: the quality-3 path then adds a second pass.
    for (u32 lights : {0u, 2u}) {
        // Light settings outlast a pass of the loop, so all three point slots are zeroed before
        // the wanted ones are set.
        for (int i = 1; i <= 3; ++i) set_light_params(i, 0, 0, 0, 0, 0, 0, 0);
        for (u32 i = 1; i <= lights; ++i) set_light_params(int(i), 0, 3, 1, 1, 1, 1, 1);
        for (u32 quality = 1; quality <= 4; ++quality) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", point lights " << lights);
            set_quality_level(quality);
            FrameTarget target;
            d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            d3d_device->BeginScene();
            look_down_at(0);
            layers.draw(0, 0, 0);
            d3d_device->EndScene();
            const FrameCapture frame = target.capture();
            ASSERT_EQ(frame.width, 64u);
            // Only coverage is checked: the target was cleared to 0, so any other value means that
            // the ground was drawn. Row 32 is z of about -0.06, inside row -1, which covers -2..0
            // at scroll 0.
            EXPECT_NE(frame.rgb(16, 32), 0u);
            EXPECT_NE(frame.rgb(48, 32), 0u);
        }
    }
}

}  // namespace
