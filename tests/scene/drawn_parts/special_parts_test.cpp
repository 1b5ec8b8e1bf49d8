// The special-part drawers on the device: the constants the HUD panel's drawer derives from its
// block, the clock and early returns of each kind, the kind-6 partial draw, and one picture of
// every kind saved under the test output folder for a person to look at.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "compat/crt/rand.h"
#include "plugin_api/scene_records.h"
#include "render/blend_modes.h"
#include "render/lights.h"
#include "render/device.h"
#include "render/particle_params.h"
#include "render/special_parts.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"
#include "plugin_api/scene_records.h"
#include "tests/render/render_fixture.h"

namespace {

// Offsets count bytes from the start of the block, and memcpy lets them fall on any byte, aligned
// or not. Nothing checks the range here, so the last offset a four-byte write may use is 4092 in a
// block of 4096 bytes.
void put_f32(ParticleSystem& s, u32 offset, f32 v) { std::memcpy(s.params + offset, &v, 4); }
void put_u32(ParticleSystem& s, u32 offset, u32 v) { std::memcpy(s.params + offset, &v, 4); }

// A one-part object whose part carries a system of the kind; `fill` writes its block before the
// buffers are made.
struct Special {
    std::unique_ptr<SceneObject> object = std::make_unique<SceneObject>();
    ParticleSystem* system = nullptr;

    template <typename Fill>
    Special(u32 kind, u32 count, Fill fill) {
        // The part must exist before its transform and its system can be set. The links then run
        // both ways: the part points to the system and the system back to the part that carries
        // it.
        object->alloc_parts(1);
        // Unit scale on the object and on the part leaves positions and sizes as the block gives
        // them; the HUD picture enlarges the object afterwards.
        object->transform.scale[0] = object->transform.scale[1] = object->transform.scale[2] = 1.0f;
        object->parts[0].transform.scale[0] = object->parts[0].transform.scale[1] = object->parts[0].transform.scale[2] = 1.0f;
        system = new ParticleSystem();
        object->parts[0].particle_system = system;
        system->owner_part = &object->parts[0];
        // Slot 1 is the default picture texture, the soft dot. A test that wants another slot
        // changes this after construction and before the draw.
        system->texture = 1;
        fill(*system);
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which GoogleTest
        // does not allow in a constructor. A failure here is recorded and the test goes on.
        EXPECT_TRUE(system->create_buffers(kind, count));
    }
    void draw(f32 dt) {
        // The world matrix is built from both transforms before the drawer runs, so a change the
        // drawer makes to the object's transform, as the HUD panel does to z, comes after this
        // matrix was set.
        set_part_world(&object->transform, &object->parts[0].transform);
        draw_special_part(&object->parts[0], dt);
    }
};

// Reads one float4 vertex shader constant back from the device, so a test sees what the last draw
// uploaded. Where a draw makes several passes over the same register, the value of the final pass
// is what remains. The array starts at zero in case the call writes nothing.
std::array<f32, 4> constant(u32 reg) {
    std::array<f32, 4> c{};
    d3d_device->GetVertexShaderConstantF(reg, c.data(), 1);
    return c;
}

// Textures of the pictures: 1 a soft white dot, 2 a band across u (the beam's width), 3 white,
// 4 a colour ramp.
void make_texture(TextureId slot, u32 (*alpha)(f32 dx, f32 dy)) {
    IDirect3DTexture9* t = nullptr;
    d3d_device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x) {
            // Samples at pixel centres, scaled to -1..1: x = 0 gives -15.5 / 16 = -0.96875 and x =
            // 31 gives +0.96875. The shift binds tighter than the OR, so the result of alpha lands
            // in the top byte over white; it must stay within 0..255.
            const u32 argb = alpha((x + 0.5f - 16) / 16, (y + 0.5f - 16) / 16) << 24 | 0xFFFFFF;
            // Rows are stepped by Pitch, which may be larger than the 32 x 4 bytes of pixels in a
            // row.
            std::memcpy(static_cast<u8*>(r.pBits) + y * r.Pitch + 4 * x, &argb, 4);
        }
    t->UnlockRect(0);
    texture_slots[slot] = t;
}
void make_picture_textures() {
    // The clamp matters in the corners: there the distance is about 1.37, and converting the
    // negative 1 - 1.37 to an unsigned number would be undefined.
    make_texture(1, [](f32 dx, f32 dy) { return static_cast<u32>(255.0f * std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy))); });
    make_texture(2, [](f32 dx, f32) { return static_cast<u32>(255.0f * std::fmax(0.0f, 1.0f - std::fabs(dx))); });
    make_texture(3, [](f32, f32) { return 255u; });
    // 4: opaque, red along u and green along v, so that each HUD quad shows which art it takes.
    IDirect3DTexture9* t = nullptr;
    d3d_device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x) {
            // Four per pixel keeps red and green inside their bytes: 63 x 4 = 252. Blue switches
            // between 0x40 and 0xC0 on a check of 8 x 8 pixels, which shows the scale and
            // orientation of the art a quad takes.
            const u32 argb = 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | (((x / 8 + y / 8) & 1) ? 0xC0 : 0x40);
            std::memcpy(static_cast<u8*>(r.pBits) + y * r.Pitch + 4 * x, &argb, 4);
        }
    t->UnlockRect(0);
    texture_slots[4] = t;
}

using SpecialPartsTest = RenderTest;

// Plug-ins write the blocks and the drawers read them at offsets from the block itself: a word
// that does not lie wholly inside the 4096 bytes reads as 0.
TEST(ParticleParams, WordsInsideTheBlockAndZeroPastIt) {
    auto system = std::make_unique<ParticleSystem>();
    // The block is filled with a value other than zero, so a read that gives 0 can come from the
    // range rule and not from an empty block.
    std::memset(system->params, 0xAB, PARTICLE_PARAMS_SIZE);
    put_u32(*system, 0, 7u);
    put_f32(*system, 4092, 2.5f);
    // Offset 1 reads bytes 1 to 4: three zero bytes of the 7 and one 0xAB, little-endian
    // 0xAB000000. Offset 4093 would need byte 4096, one past the end. 0xFFFFFFFD + 4 wraps round
    // to 1 in 32 bits, so a range check written as offset + 4 <= size would let it through; the
    // case demands 0.
    const struct {
        u32 offset, word;
    } cases[] = {{0, 7u}, {1, 0xAB000000u}, {4092, 0x40200000u}, {4093, 0u}, {4096, 0u}, {0xFFFFFFFDu, 0u}};
    for (const auto& c : cases) EXPECT_EQ(particle_param_u32(*system, c.offset), c.word) << c.offset;
    EXPECT_EQ(particle_param_f32(*system, 4092), 2.5f);
    EXPECT_EQ(particle_param_f32(*system, 4093), 0.0f);
    // A count that divides reads 0 as 1, also past the block.
    put_u32(*system, 8, 0u);
    put_u32(*system, 12, 3u);
    EXPECT_EQ(particle_param_divisor(*system, 8), 1u);
    EXPECT_EQ(particle_param_divisor(*system, 12), 3u);
    EXPECT_EQ(particle_param_divisor(*system, 4093), 1u);
}

// Each row builds a new panel, draws it once and reads the constants back from the device. The
// rows differ in score, ammo and boss_visible alone, so the values expected of c71..c75, c82 and
// c83 are the same for both.
TEST_F(SpecialPartsTest, HudPanelConstantsFromItsBlock) {
    ASSERT_TRUE(create());
    struct Case {
        u32 score;
        f32 ammo;
        f32 boss_visible;
        // The seven low decimal digits, highest first: 12345678 loses its leading 1 and gives 2 to
        // 8, and a score of 0 gives seven zeros rather than blanks.
        u32 digits[7];
        f32 lit[5];  // alpha of the lit overlays c76..c80, the pulse as -1
    };
    const Case cases[] = {
        {12345678, 60, 0.005f, {2, 3, 4, 5, 6, 7, 8}, {0, 0, 1, 1, 1}},
        {0, 30, 0.01f, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Special hud(PARTICLE_HUD_PANEL, 1, [&](ParticleSystem& s) {
            put_f32(s, 0, 70);
            put_f32(s, 4, 40);
            put_f32(s, 8, c.ammo);
            put_u32(s, 12, c.score);
            put_f32(s, 24, 50);
            put_f32(s, 28, c.boss_visible);
            put_f32(s, 32, 1.0f);
        });
        // A z position the drawer has to clear: the object's own transform must read 0 after the
        // draw.
        hud.object->transform.position[2] = 4.0f;
        hud.draw(0.25f);
        EXPECT_EQ(hud.object->transform.position[2], 0.0f);
        // The clock moves on by dt, yet the constants come from the time before the step: the
        // pulse below is the value at T = 0 and not at 0.25.
        EXPECT_FLOAT_EQ(hud.system->elapsed, 0.25f);
        // The factor is 42 / 1024, so the digit 2 in c62 is expected as 0.08203125.
        for (u32 j = 0; j < 7; ++j) EXPECT_FLOAT_EQ(constant(62 + j)[0], c.digits[j] * 0.041015625f) << j;
        for (u32 i = 0; i < 5; ++i) {
            // The -1 is a marker and not an alpha. It selects the tolerant comparison, since the
            // pulse comes out of a sine.
            if (c.lit[i] < 0) {
                EXPECT_GT(constant(76 + i)[3], 0.0f);  // pulsing at T = 0: (sin 0 + 1) / 2
                EXPECT_NEAR(constant(76 + i)[3], 0.5f, 1e-5f);
            } else {
                EXPECT_FLOAT_EQ(constant(76 + i)[3], c.lit[i]) << i;
            }
            EXPECT_FLOAT_EQ(constant(71 + i)[3], i >= 2 ? 1.0f : 0.0f);
        }
        EXPECT_FLOAT_EQ(constant(82)[0], 0.4f);
        EXPECT_FLOAT_EQ(constant(83)[1], 0.3f);
        EXPECT_FLOAT_EQ(constant(85)[3], c.boss_visible);
        // In row-vector matrices m[3][2] is the translation along z, so the view left after the
        // draw must have the same z translation as the identity.
        EXPECT_EQ(view_matrix.m[3][2], identity_matrix.m[3][2]);
    }
}

TEST_F(SpecialPartsTest, ClocksEarlyReturnsAndBlendRules) {
    ASSERT_TRUE(create());
    struct Case {
        u32 kind;
        u32 blend_offset;
        bool advances_when_empty;
    };
    // With nothing alive: the emitted kinds still run their clock, the others wait.
    const Case cases[] = {{1, 1024, false}, {2, 880, false}, {4, 1928, false}, {5, 20, false}, {6, 112, false},
                          {1001, 0, true},  {1003, 32, true}, {1004, 80, true}, {1005, 2568, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Special part(c.kind, 10, [&](ParticleSystem& s) {
            if (c.kind == 2) put_u32(s, 872, 1), put_u32(s, 876, 1);
            if (c.kind == 5) put_f32(s, 0, 1.0f);
            if (c.kind == 6) put_u32(s, 132, 1);
        });
        // Set after the constructor, so that the count is zero whatever create_buffers left in it.
        part.system->active_count = 0;
        part.draw(0.5f);
        EXPECT_FLOAT_EQ(part.system->elapsed, c.advances_when_empty ? 0.5f : 0.0f);
    }
    // An unknown blend type: kind 5 draws nothing but runs its clock; kind 1005 keeps the mode set.
    Special ribbon(5, 10, [](ParticleSystem& s) {
        put_f32(s, 0, 1.0f);
        put_u32(s, 20, 7);
    });
    ribbon.draw(0.5f);
    EXPECT_FLOAT_EQ(ribbon.system->elapsed, 0.5f);
    Special ground(1005, 10, [](ParticleSystem& s) {
        put_u32(s, 2560, 1), put_u32(s, 2564, 1);
        put_u32(s, 2568, 7);
    });
    // A mode set beforehand as a marker: if the drawer picked any other mode for the unknown type
    // 7, the check after the draw would see it.
    set_blend_mode(BLEND_MULTIPLY);
    ground.draw(0.5f);
    EXPECT_EQ(current_blend_mode, BLEND_MULTIPLY);
    // The cached state is shared by the drawers, so depth writes must read as on once this one has
    // finished.
    EXPECT_EQ(cached_z_write_enable, static_cast<u32>(TRUE));
    // A plug-in's count beyond the capacity is clamped where it is used.
    ground.system->active_count = 1000000;
    // The buffers were made for 10 while the count says 1000000. The second step of 0.5 must still
    // reach the clock, giving 1.0.
    ground.draw(0.5f);
    EXPECT_FLOAT_EQ(ground.system->elapsed, 1.0f);

    // Kind 1 with blend type 2 splits the frames at K: alpha first, then additive above K.
    Special sprites(1, 10, [](ParticleSystem& s) {
        put_f32(s, 0, 1.0f);
        put_u32(s, 1024, 2);
        put_u32(s, 1028, 5);
    });
    sprites.system->elapsed = 0.75f;
    sprites.draw(0.25f);
    EXPECT_EQ(current_blend_mode, BLEND_ADD);
    // These are the values of the second, additive pass, which overwrote those of the first: the
    // clock before this step, 0.75, then K = 5. The clock itself reaches 1.0 afterwards.
    EXPECT_EQ(constant(55), (std::array<f32, 4>{0.75f, 5, 99, 1}));
    EXPECT_FLOAT_EQ(sprites.system->elapsed, 1.0f);

    // Kind 1004: the draw removes the puffs that have run their life.
    Special puffs(1004, 4, [](ParticleSystem&) {});
    const Vec3 at{0, 0, 0}, up{0, 1, 0};
    const f32 size[2] = {0.1f, 0.1f};
    puffs.system->emit_puff(&at, &up, size, 0.0f, 0.5f, nullptr, 0);
    puffs.system->emit_puff(&at, &up, size, 0.0f, 5.0f, nullptr, 0);
    // One step takes the clock from 0 to 0.6, past the life of 0.5 and short of 5.0, so one of two
    // puffs stays. Removal therefore has to use the time after the step; at the old time of 0 both
    // would survive.
    puffs.draw(0.6f);
    EXPECT_EQ(puffs.system->active_count, 1u);

    // Kind 6: a partial draw consumes its fraction.
    Special beam(6, 10, [](ParticleSystem& s) {
        put_u32(s, 132, 1);
        put_u32(s, 136, 1);
        put_f32(s, 140, 0.5f);
    });
    // Clockwise is not the Direct3D default, so a drawer that left the default culling behind
    // would be noticed below.
    set_cull_mode(D3DCULL_CW);
    beam.draw(0.1f);
    f32 fraction;
    std::memcpy(&fraction, beam.system->params + 140, 4);
    // Offset 140 went in as 0.5 and the drawer writes 1.0 back into the block, so a fraction holds
    // for one draw and has to be set again for the next.
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    EXPECT_EQ(cached_cull_mode, static_cast<u32>(D3DCULL_CW));
}

// ---- pictures -------------------------------------------------------------------------------

constexpr u32 SIDE = 256;

// Draws the part into a SIDE x SIDE target looking down on the x-z plane (or at the x-y plane),
// saves it and returns the number of pixels that are not black.
u32 picture(Special& part, const std::string& name, bool plane_xy, f32 dt, f32 y_centre = 0.0f, f32 zoom = 1.0f) {
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9 *surface = nullptr, *previous = nullptr;
    d3d_device->CreateTexture(SIDE, SIDE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr);
    target->GetSurfaceLevel(0, &surface);
    // GetRenderTarget adds a reference to the old target; it is released at the end, after the
    // target is bound again. The depth surface is not swapped, so the clear below also covers the
    // depth left by earlier draws.
    d3d_device->GetRenderTarget(0, &previous);
    d3d_device->SetRenderTarget(0, surface);
    d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DXMATRIX projection = {};
    // Row vectors with w = 1 and no perspective: x is scaled by 0.4, so zoom 1 shows x from -2.5
    // to 2.5. World z, or y in the other view, becomes the vertical axis. Every point gets the
    // depth 0.5, so neither the near nor the far plane cuts anything off.
    projection.m[0][0] = 0.4f * zoom;
    // The translation brings y_centre to the middle: with y_centre 3 and zoom 1 the picture covers
    // y from about -0.33 to 6.33.
    if (plane_xy) projection.m[1][1] = 0.3f * zoom, projection.m[3][1] = -0.3f * zoom * y_centre;
    else projection.m[2][1] = 0.4f * zoom;
    projection.m[3][2] = 0.5f;
    projection.m[3][3] = 1.0f;
    set_view_matrix(&identity_matrix);
    set_projection_matrix(&projection);
    d3d_device->BeginScene();
    part.draw(dt);
    d3d_device->EndScene();
    IDirect3DSurface9* copy = nullptr;
    // A render target in the default pool cannot be locked for reading, so its pixels are copied
    // to a system-memory surface of the same size and format.
    d3d_device->CreateOffscreenPlainSurface(SIDE, SIDE, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    d3d_device->GetRenderTargetData(surface, copy);
    const std::string path = std::string(KORVAN_TEST_OUTPUT) + "/particles_" + name + ".bmp";
    // Saved before the surface is locked below, since writing the file has to read the same
    // surface.
    D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, copy, nullptr, nullptr);
    D3DLOCKED_RECT r;
    u32 lit = 0;
    copy->LockRect(&r, nullptr, D3DLOCK_READONLY);
    for (u32 y = 0; y < SIDE; ++y)
        for (u32 x = 0; x < SIDE; ++x) {
            const u8* p = static_cast<const u8*>(r.pBits) + y * r.Pitch + 4 * x;
            // The bytes lie in memory as blue, green, red, alpha. Alpha is left out because the
            // clear sets it to 255 everywhere, which would count the whole background. The
            // channels are ORed: (8, 0, 0) does not count, (8, 1, 0) gives 9 and does.
            lit += (p[0] | p[1] | p[2]) > 8;
        }
    copy->UnlockRect();
    copy->Release();
    d3d_device->SetRenderTarget(0, previous);
    if (previous) previous->Release();
    surface->Release();
    target->Release();
    return lit;
}

// Writes the colour in the byte order r, g, b, a, unlike the 0xAARRGGBB words used for textures
// and puffs: 255, 220, 60, 255 reads as the word 0xFF3CDCFF.
void colour(ParticleSystem& s, u32 offset, u8 r, u8 g, u8 b, u8 a) {
    const u8 bytes[4] = {r, g, b, a};
    std::memcpy(s.params + offset, bytes, 4);
}

TEST_F(SpecialPartsTest, OnePictureOfEveryKind) {
    ASSERT_TRUE(create());
    make_picture_textures();
    // A fixed seed makes the values drawn from crt::rand repeat from run to run, so the saved
    // pictures can be compared.
    crt::srand(3);
    // Kinds 2 and 3 are lit: an ambient and a warm sun from above.
    set_ambient_colour(0.35f, 0.35f, 0.4f, 1.0f);
    set_light_params(0, 0.3f, -1.0f, 0.2f, 0.9f, 0.7f, 0.4f, 1.0f);
    set_world_z_offset(0.0f);
    // A cloud of sub-emitter records (kinds 1 to 3): record 0 takes every draw.
    const auto cloud = [](ParticleSystem& s, u32 record, f32 size) {
        // The layout is given in words here: word 19 is byte offset 76.
        auto w = [&](u32 word, f32 v) { put_f32(s, 4 * word, v); };
        w(0, 1.0f);
        w(19, 1.0f), w(20, 2.0f);  // life
        w(21, 0.0f), w(22, 1.0f);  // start phase
        w(34, size * 0.5f), w(35, size), w(36, 1.0f), w(37, 1.0f);
        put_u32(s, 4 * 15, 3);  // a ball
        w(16, 0.4f), w(17, 0.4f), w(18, 0.4f);
        put_u32(s, 4 * 1, 3);  // vector B: outwards from the start point
        w(6, 0.5f), w(7, 1.0f);
        w(13, 1.2f);  // vector A: (0, 0, 1) x 1.2 by the draw
        // Word 27 multiplies t squared and word 29 is the constant: at t = 0.5 alpha is 1 - 0.25 =
        // 0.75, and it reaches 0 at the end of life.
        w(29, 1.0f), w(27, -1.0f);  // alpha 1 - t^2
        w(33, 1.0f);                // size 1
        (void)record;
    };
    {
        Special p(1, 300, [&](ParticleSystem& s) {
            cloud(s, 252, 0.12f);
            colour(s, 4 * 61, 255, 220, 60, 255);
            colour(s, 4 * 62, 255, 40, 0, 255);
            put_u32(s, 1016, 1), put_u32(s, 1020, 1), put_u32(s, 1024, 1);
        });
        // The clock is set by hand, so a single draw shows the system in mid-run without drawing
        // the frames before it.
        p.system->elapsed = 1.3f;
        // A lower bound out of 256 x 256 = 65536 pixels. It catches an empty or nearly empty
        // picture; how the effect looks is judged from the saved file.
        EXPECT_GT(picture(p, "1_sprites", false, 0.016f), 500u);
    }
    {
        Special p(2, 200, [&](ParticleSystem& s) {
            cloud(s, 216, 0.12f);
            put_f32(s, 4 * 40, 1.0f), put_f32(s, 4 * 41, 3.0f);  // spins about x
            put_u32(s, 872, 1), put_u32(s, 876, 1);
        });
        p.system->elapsed = 0.7f;
        EXPECT_GT(picture(p, "2_atlas_sprites", false, 0.016f), 500u);
    }
    {
        // The constructor makes buffers for a count of 0, before there is a shape. They are made
        // again with the real count of 100 once the vertices and indices are in place.
        Special p(3, 0, [&](ParticleSystem&) {});
        // A small square shape: four PNT vertices and two triangles.
        ParticleSystem& s = *p.system;
        cloud(s, 216, 0.3f);
        put_f32(s, 4 * 42, 0.0f), put_f32(s, 4 * 43, 3.0f);  // random rotations about x
        put_u32(s, 872, 1), put_u32(s, 876, 1);
        s.shape_vertex_count = 4;
        s.shape_index_count = 6;
        // Four vertices of eight floats, position, normal and texture coordinates, are 4 x 32 =
        // 128 bytes. The two triangles share the diagonal from vertex 0 to vertex 3.
        s.shape_vertices = new u8[128];
        s.shape_indices = new u16[6]{0, 1, 3, 0, 3, 2};
        const f32 shape[4][8] = {{-0.5f, 0, -0.5f, 0, 1, 0, 0, 0}, {-0.5f, 0, 0.5f, 0, 1, 0, 0, 1},
                                 {0.5f, 0, -0.5f, 0, 1, 0, 1, 0}, {0.5f, 0, 0.5f, 0, 1, 0, 1, 1}};
        std::memcpy(s.shape_vertices, shape, 128);
        EXPECT_TRUE(s.create_buffers(3, 100));
        EXPECT_EQ(s.shape_repeat, 100u);
        s.elapsed = 0.5f;
        EXPECT_GT(picture(p, "3_meshes", false, 0.016f), 500u);
    }
    {
        Special p(4, 120, [](ParticleSystem& s) {
            auto w = [&](u32 word, f32 v) { put_f32(s, 4 * word, v); };
            w(0, 1.0f);
            w(8, 1.0f), w(9, 1.5f), w(10, 0.0f), w(11, 1.0f);
            put_u32(s, 4 * 15, 4);  // a ring
            w(19, 0.8f), w(20, 0.8f), w(21, 0.05f);
            w(22, 0.02f), w(23, 0.04f), w(24, 1.0f), w(25, 4.0f);
            put_u32(s, 4 * 1, 3);  // pointing outwards
            put_u32(s, 1920, 1), put_u32(s, 1924, 1), put_u32(s, 1928, 1);
            put_f32(s, 1932, 0.5f);
        });
        p.system->elapsed = 0.4f;
        EXPECT_GT(picture(p, "4_oriented", false, 0.016f), 300u);
    }
    {
        Special p(5, 100, [](ParticleSystem& s) {
            put_f32(s, 0, 2.0f);
            put_f32(s, 4, 0.08f), put_f32(s, 8, 0.0f);
            colour(s, 12, 255, 255, 255, 255);
            colour(s, 16, 40, 80, 255, 0);
            put_u32(s, 20, 1);
            put_f32(s, 24, 1.0f);
        });
        // Draws 41 joined segments: each ends at the angle where the next begins. The last ends at
        // 41 x 0.15 = 6.15, just short of a full turn of 6.28. The clock is set before each move
        // so that the segments carry rising times, and the picture is drawn with dt 0 at the last
        // one, 1.6.
        for (int i = 0; i <= 40; ++i) {
            const f32 a = i * 0.15f;
            p.system->elapsed = i * 0.04f;
            p.system->move_emitter({0.8f * std::cos(a), 0, 0.8f * std::sin(a)}, {0.8f * std::cos(a + 0.15f), 0, 0.8f * std::sin(a + 0.15f)});
        }
        EXPECT_GT(picture(p, "5_ribbon", false, 0.0f), 300u);
    }
    {
        Special p(6, 60, [](ParticleSystem& s) {
            put_f32(s, 12, 0.04f), put_f32(s, 16, 1.0f);
            put_f32(s, 20, 3.0f), put_f32(s, 28, 0.03f);
            colour(s, 36, 255, 255, 255, 255);
            colour(s, 40, 60, 120, 255, 0);
            put_f32(s, 48, -1.0f), put_f32(s, 56, 1.0f);  // colour A near the start
            put_f32(s, 84, 1.0f);
            put_u32(s, 100, 1), put_u32(s, 104, 0), put_u32(s, 108, 0), put_u32(s, 112, 1);
            put_u32(s, 132, 2);
            put_f32(s, 116, 1.0f);
            put_f32(s, 148, 1), put_f32(s, 152, 1), put_f32(s, 156, 1), put_f32(s, 160, 1);
            const f32 strands[2][8] = {{0, 0, 1.6f, -0.8f, 0, -1.2f, 1.2f, -0.3f}, {0, 0, 1.6f, -0.8f, 0, 1.2f, -1.2f, 0.3f}};
            // Two strands of eight floats fill bytes 164 to 227, matching the 2 written at offset
            // 132. They share their first five values, and the last three have opposite signs.
            std::memcpy(s.params + 164, strands, sizeof strands);
        });
        p.system->texture = 2;
        EXPECT_GT(picture(p, "6_beam", false, 0.016f), 300u);
    }
    {
        Special p(1000, 400, [](ParticleSystem& s) {
            put_f32(s, 0, 2.0f);
            put_f32(s, 4, 1.0f), put_f32(s, 8, 1.0f);
        });
        p.system->elapsed = 0.3f;
        EXPECT_GT(picture(p, "1000_streaks", true, 0.016f, 3.0f), 100u);
    }
    {
        Special p(1001, 40, [](ParticleSystem& s) {
            put_f32(s, 0, 0.5f), put_f32(s, 4, 1.0f), put_f32(s, 8, 1.0f);
            put_f32(s, 12, 0.03f), put_f32(s, 16, 0.06f), put_f32(s, 20, 1.0f), put_f32(s, 24, 1.0f);
            put_f32(s, 36, 0.0f), put_f32(s, 40, 6.0f);
            put_u32(s, 52, 1), put_u32(s, 56, 1);
        });
        // Eight directions about an eighth of a turn apart. They are emitted while the clock still
        // reads its starting value, and the clock is moved to 0.6 afterwards, so that they are
        // drawn away from the common start point.
        for (int i = 0; i < 8; ++i) p.system->emit_projectile(0, 0, 0, i * 0.785f);
        p.system->elapsed = 0.6f;
        EXPECT_GT(picture(p, "1001_projectiles", false, 0.016f), 80u);
    }
    {
        Special p(1002, 22, [](ParticleSystem& s) {
            put_f32(s, 0, 70), put_f32(s, 4, 40), put_f32(s, 8, 30);
            // A score of exactly seven digits, so each digit place of the panel shows a different
            // figure.
            put_u32(s, 12, 1234567);
            put_f32(s, 24, 50), put_f32(s, 28, 1), put_f32(s, 32, 1);
        });
        p.system->texture = 4;
        p.object->transform.scale[0] = p.object->transform.scale[1] = 5.0f;
        // The panel's frame fills the picture's width.
        EXPECT_GT(picture(p, "1002_hud_panel", true, 0.016f, 0.0f, 5.0f), 2000u);
    }
    {
        Special p(1003, 30, [](ParticleSystem& s) {
            put_f32(s, 0, 2.0f), put_f32(s, 8, 0.03f), put_f32(s, 12, 0.08f);
            put_u32(s, 16, 1), put_u32(s, 20, 1), put_u32(s, 32, 1);
        });
        // Twelve directions 30 degrees apart, emitted before the clock is moved on, as for the
        // projectiles.
        for (int i = 0; i < 12; ++i) p.system->emit_shot(0, 0, 0, i * 0.5236f);
        p.system->elapsed = 0.4f;
        EXPECT_GT(picture(p, "1003_shots", false, 0.016f), 200u);
    }
    {
        Special p(1004, 40, [](ParticleSystem& s) {
            put_f32(s, 24, 0.0f), put_f32(s, 36, 0.0f), put_f32(s, 32, 1.0f);  // Q: a
            put_f32(s, 52, 0.5f), put_f32(s, 44, 0.5f);                         // R: 0.5 + 0.5 a
            put_f32(s, 68, 1.0f), put_f32(s, 64, -1.0f);                        // S: 1 - a
            put_u32(s, 80, 0);
        });
        const u32 colours[2] = {0xFFFFC040, 0x00FF2000};
        // The lives run from 1.0 to 1.95 and the draw takes the clock to 0.516, so none of the 20
        // puffs is removed before it is drawn. They start in a row from x = -0.8 to 0.72.
        for (int i = 0; i < 20; ++i) {
            const Vec3 at{-0.8f + i * 0.08f, 0, -0.4f}, direction{0, 0, 0.8f};
            const f32 size[2] = {0.15f, 0.15f};
            p.system->emit_puff(&at, &direction, size, 0.0f, 1.0f + i * 0.05f, colours, 0);
        }
        p.system->elapsed = 0.5f;
        EXPECT_GT(picture(p, "1004_puffs", false, 0.016f), 200u);
    }
    {
        Special p(1005, 80, [](ParticleSystem& s) {
            put_f32(s, 0, 0.6f), put_f32(s, 4, 1.0f);
            // Each property is a table of four-byte entries indexed by type, so type 1 lies 4
            // bytes after type 0. Type 0 gets 0.03 and 0.06 at offsets 512 and 768, type 1 gets
            // 0.06 and 0.10.
            for (u32 t = 0; t < 2; ++t) {
                put_f32(s, 256 + 4 * t, 50.0f);
                put_f32(s, 512 + 4 * t, 0.03f + 0.03f * t), put_f32(s, 768 + 4 * t, 0.06f + 0.04f * t);
                put_f32(s, 1024 + 4 * t, 0.02f), put_f32(s, 1280 + 4 * t, 0.05f);
                put_u32(s, 1536 + 4 * t, t);
            }
            put_u32(s, 2560, 1), put_u32(s, 2564, 1), put_u32(s, 2568, 0);
        });
        p.system->elapsed = 0.2f;
        EXPECT_GT(picture(p, "1005_ground_sprites", false, 0.016f), 200u);
    }
}

}  // namespace
