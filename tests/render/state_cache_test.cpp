/*
 * Checks that the render-state setters reach the device when a value changes and stay silent when
 * it does not, and that quality limits and part transforms come out right. The usual pattern is to
 * read the device call counter, call a setter, and compare the counter again. Values are then read
 * back from the device itself, which catches a cache that has drifted from it. The caches, the
 * quality level and the world matrix are globals, so the order of calls inside a test matters.
 */
#include <cmath>
#include <cstring>

#include "plugin_api/scene_records.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/state_cache.h"
#include "tests/render/render_fixture.h"

namespace {

using StateCacheTest = RenderTest;

// A running total, so tests compare two readings and keep their own Get calls outside that window.
unsigned long long device_calls() { return d3d9::call_counts().d3d_calls; }

DWORD render_state(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    d3d_device->GetRenderState(s, &v);
    return v;
}

TEST_F(StateCacheTest, BlendModesGoThroughTheCaches) {
    ASSERT_TRUE(create());
    set_blend_mode(BLEND_ALPHA);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));

    // The current mode returns at once, even when blending was switched off behind its back.
    set_render_state_bool_cached(FALSE, &cached_alpha_blend_enable, D3DRS_ALPHABLENDENABLE);
    auto before = device_calls();
    set_blend_mode(BLEND_ALPHA);
    EXPECT_EQ(device_calls(), before);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);

    // Off sends only ALPHABLENDENABLE and leaves the equation.
    set_blend_mode(BLEND_ADD);
    before = device_calls();
    set_blend_mode(BLEND_OFF);
    EXPECT_EQ(device_calls(), before + 1);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));

    // The next mode sends only what differs from the caches: the switch and DESTBLEND.
    before = device_calls();
    // BLENDOP and SRCBLEND are the same in BLEND_ADD and BLEND_ALPHA, so they cost no call.
    set_blend_mode(BLEND_ALPHA);
    EXPECT_EQ(device_calls(), before + 2);

    // Every mode's states, and an unknown mode as off.
    const struct {
        BlendMode mode;
        DWORD enable, op, src, dest;
    } modes[] = {{BLEND_SUBTRACT, 1, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                 {BLEND_ONE_ONE, 1, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE},
                 {BLEND_MULTIPLY, 1, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                 {BLEND_INVERSE_ALPHA, 1, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA},
                 {7, 0, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA}};
    // The order of the rows matters: mode 7 turns blending off and leaves the equation alone, so
    // its expected factors are those BLEND_INVERSE_ALPHA set just before.
    for (const auto& m : modes) {
        set_blend_mode(m.mode);
        EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), m.enable) << m.mode;
        EXPECT_EQ(render_state(D3DRS_BLENDOP), m.op) << m.mode;
        EXPECT_EQ(render_state(D3DRS_SRCBLEND), m.src) << m.mode;
        EXPECT_EQ(render_state(D3DRS_DESTBLEND), m.dest) << m.mode;
    }
}

TEST_F(StateCacheTest, CachedSettersCallTheDeviceOnlyOnChange) {
    ASSERT_TRUE(create());
    set_render_state_bool_cached(1, &cached_lighting, D3DRS_LIGHTING);
    auto before = device_calls();
    // Any non-zero value counts as 1 before the comparison, so 5 after 1 is no change.
    set_render_state_bool_cached(5, &cached_lighting, D3DRS_LIGHTING);
    EXPECT_EQ(device_calls(), before);
    set_render_state_bool_cached(0, &cached_lighting, D3DRS_LIGHTING);
    EXPECT_EQ(render_state(D3DRS_LIGHTING), 0u);

    set_eye_vector(1, 2, 3, 0);
    before = device_calls();
    set_eye_vector(1, 2, 3, 0);
    EXPECT_EQ(device_calls(), before);
    // As floats 0.0f and -0.0f are equal, but their sign bits differ, so one call is expected.
    set_eye_vector(1, 2, 3, -0.0f);  // compared bit for bit
    EXPECT_EQ(device_calls(), before + 1);

    set_sampler_state_cached(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    before = device_calls();
    set_sampler_state_cached(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // The value comes first in this argument list. Nothing set stage 1 before, so the silence
    // shows that the cache starts out with the device default, D3DTOP_DISABLE.
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_colour_op, 1, D3DTSS_COLOROP);
    EXPECT_EQ(device_calls(), before);
}

// The textures, the render targets and the sea set a sampler's filtering and addressing in one
// call: the four states reach the device, a cached sampler only on change, sampler 4 and up always.
TEST_F(StateCacheTest, SamplerFilterAndAddressTogether) {
    ASSERT_TRUE(create());
    auto sampler_state = [](u32 sampler, D3DSAMPLERSTATETYPE type) {
        DWORD v = 0;
        d3d_device->GetSamplerState(sampler, type, &v);
        return v;
    };
    // One sampler from each side of CACHED_SAMPLERS.
    for (u32 sampler : {1u, 5u}) {
        set_sampler_filter_and_address(sampler, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
        EXPECT_EQ(sampler_state(sampler, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR)) << sampler;
        EXPECT_EQ(sampler_state(sampler, D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR)) << sampler;
        EXPECT_EQ(sampler_state(sampler, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP)) << sampler;
        EXPECT_EQ(sampler_state(sampler, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP)) << sampler;
        const auto before = device_calls();
        set_sampler_filter_and_address(sampler, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
        // The repeat costs nothing on sampler 1 and four calls on sampler 5, one for each of the
        // two filters and two addressing modes.
        EXPECT_EQ(device_calls(), before + (sampler < CACHED_SAMPLERS ? 0 : 4)) << sampler;
    }
}

TEST_F(StateCacheTest, ADeclarationForgetsTheCachedFvf) {
    ASSERT_TRUE(create());
    set_fvf_cached(0x112);
    // In Direct3D 9 a vertex declaration and an FVF replace each other. If the cache still held
    // 0x112 here, the next set_fvf_cached() would be skipped and draws would go on without that
    // FVF.
    set_vertex_declaration(nullptr);
    const auto before = device_calls();
    set_fvf_cached(0x112);
    EXPECT_EQ(device_calls(), before + 1);
    DWORD fvf = 0;
    d3d_device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x112u);
}

TEST_F(StateCacheTest, QualityLevelsAreBoundedAndCappedByTheShaders) {
    set_quality_level(0);
    EXPECT_EQ(quality_level, 1u);
    set_quality_level(9);
    EXPECT_EQ(quality_level, 4u);
    // The profile has to change before create(). The requested level is still 4 from above, and
    // the missing pixel shaders bring the effective one down to 1.
    d3d9::adapter_profile().caps.PixelShaderVersion = 0;
    ASSERT_TRUE(create());
    EXPECT_EQ(get_effective_quality(), 1u);
    shutdown_device();
    // Restores the caps before the second create(), so that level 3 is no longer held down by the
    // adapter.
    d3d9::reset_adapter_profile();
    ASSERT_TRUE(create());
    set_quality_level(3);
    EXPECT_EQ(get_effective_quality(), 3u);
}

// Reads one four-float register back from the device, so it checks what was uploaded and not the
// matrix in memory.
void expect_row(u32 reg, f32 x, f32 y, f32 z, f32 w) {
    f32 v[4];
    d3d_device->GetVertexShaderConstantF(reg, v, 1);
    EXPECT_NEAR(v[0], x, 1e-5f) << "c" << reg;
    EXPECT_NEAR(v[1], y, 1e-5f) << "c" << reg;
    EXPECT_NEAR(v[2], z, 1e-5f) << "c" << reg;
    EXPECT_NEAR(v[3], w, 1e-5f) << "c" << reg;
}

// Transforms laid out in plain storage: the scene's constructors are not needed here.
struct RawTransform {
    alignas(Transform) unsigned char bytes[sizeof(Transform)] = {};
    Transform& get() { return *reinterpret_cast<Transform*>(bytes); }
};

TEST_F(StateCacheTest, PartWorldAppliesThePartAfterItsParent) {
    ASSERT_TRUE(create());
    RawTransform parent_storage, part_storage;
    Transform& parent = parent_storage.get();
    Transform& part = part_storage.get();
    parent.position[0] = 1, parent.position[1] = 0, parent.position[2] = 2;
    parent.scale[0] = parent.scale[1] = parent.scale[2] = 1;
    parent.rotation[0] = parent.rotation[1] = parent.rotation[2] = 0;
    parent.rotation[1] = 1.5707963f;  // a quarter turn about y
    parent.matrix_override = nullptr;
    // The part starts as a copy of the parent, which gives it scale 1 and no override matrix. Just
    // its position and its y rotation are changed below.
    std::memcpy(part_storage.bytes, parent_storage.bytes, sizeof(Transform));
    part.position[0] = 3, part.position[1] = 0, part.position[2] = 0;
    part.rotation[1] = 0;
    world_z_offset = 10.0f;
    set_part_world(&parent, &part);
    // world = local(parent) x local(part): the part's translation comes after the parent's.
    EXPECT_NEAR(world_matrix.m[3][0], 4.0f, 1e-5f);
    EXPECT_NEAR(world_matrix.m[3][2], 2.0f, 1e-5f);  // no offset without an override matrix
    EXPECT_NEAR(world_matrix.m[0][2], -1.0f, 1e-5f);
    // c4-c7 the transposed world; c90-c92 the transposed rotation, c93-c95 the rotation.
    expect_row(VS_WORLD, 0, 0, 1, 4);
    expect_row(VS_PART_ROTATION_T, 0, 0, 1, 0);
    expect_row(VS_PART_ROTATION, 0, 0, -1, 0);

    Matrix4x4 override = {};
    override.m[0][0] = override.m[1][1] = override.m[2][2] = override.m[3][3] = 1;
    override.m[3][2] = 5;
    part.matrix_override = &override;
    parent.rotation[1] = 0;
    set_part_world(&parent, &part);
    // Parent position 2, override translation 5 and global offset 10. The parent's rotation was
    // cleared so that the three simply add up.
    EXPECT_NEAR(world_matrix.m[3][2], 2.0f + 5.0f + 10.0f, 1e-5f);
    EXPECT_EQ(override.m[3][2], 5.0f);  // a copy takes the offset
    // The offset is a global and would otherwise shift the matrices of later tests.
    world_z_offset = 0.0f;
}

}  // namespace
