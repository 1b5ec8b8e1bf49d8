/*
 * Checks how the device layer is created, reset and shut down, by changing the adapter profile
 * that Direct3D reports and looking at what the layer makes of it. A case resets the profile,
 * changes a few fields, calls create() and reads program-wide results such as d3d_device and
 * present_params. The profile has to be changed before create(), and the device shut down before
 * the next case creates its own. The reset test instead changes state through the cached setters,
 * resets the device and compares the caches with what the device reports.
 */
#include <cstring>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"
#include "tests/render/render_fixture.h"

namespace {

using DeviceTest = RenderTest;

// Requirements are tested in a fixed order and the first that fails gives the code. The row that
// takes away both BLENDOP and MASKZ shows it: the answer is -2 for blend, not the -7 that MASKZ
// gives alone.
TEST_F(DeviceTest, CapabilityCodesTakeTheFirstMissingRequirement) {
    struct Case {
        DWORD misc_removed;
        DWORD z_removed;
        bool readable;
        // 1 means the device will do, a negative code tells what is missing. The text lookup
        // answers 1 with the same text as an unknown code.
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, true, 1, "Erro desconhecido."},
        {0, 0, false, -1, "Impossivel obter capacidades."},
        {D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_MASKZ, 0, true, -2, "Device nao suporta blend."},
        {D3DPMISCCAPS_COLORWRITEENABLE, 0, true, -3, "Device nao suporta mascara de cor."},
        {D3DPMISCCAPS_CULLCCW, 0, true, -4, "Device nao suporta counterclockwise culling."},
        {D3DPMISCCAPS_CULLCW, 0, true, -5, "Device nao suporta clockwise culling."},
        {D3DPMISCCAPS_CULLNONE, 0, true, -6, "Device nao suporta triangle culling."},
        {D3DPMISCCAPS_MASKZ, 0, true, -7, "Device nao suporta mascara z."},
        {D3DPMISCCAPS_TSSARGTEMP, 0, true, -8, "Device nao suporta D3DTA_TEMP."},
        {0, D3DPCMPCAPS_NOTEQUAL, true, -9, "Device nao suporta alguma fun\xE7\xE3o do zbuffer."},
    };
    for (const Case& c : cases) {
        d3d9::reset_adapter_profile();
        d3d9::adapter_profile().caps.PrimitiveMiscCaps &= ~c.misc_removed;
        d3d9::adapter_profile().caps.ZCmpCaps &= ~c.z_removed;
        d3d9::adapter_profile().caps_readable = c.readable;
        // The check is called here on its own, with an interface but no device, so d3d is made by
        // hand. It is shut down again before create() goes through the whole path.
        d3d = Direct3DCreate9(31);
        EXPECT_EQ(check_device_caps(), c.code) << c.text;
        EXPECT_STREQ(get_caps_error_text(c.code), c.text);
        shutdown_device();
        // A failed check must also stop create() and leave no device behind.
        if (c.code < 0) {
            EXPECT_FALSE(create()) << c.text;
            EXPECT_EQ(d3d_device, nullptr);
            shutdown_device();
        }
    }
    EXPECT_STREQ(get_caps_error_text(-10), "Erro desconhecido.");
}

// Two steps fail in turn: reading the display mode, then making the device. No shutdown_device()
// stands between them, since a failed create() must itself have released the interface. The
// profile is reset in between so that the second call gets past the display mode.
TEST_F(DeviceTest, CreationFailuresShutTheLayerDown) {
    d3d9::adapter_profile().mode_readable = false;
    EXPECT_FALSE(create());
    EXPECT_EQ(d3d, nullptr);
    d3d9::reset_adapter_profile();
    d3d9::adapter_profile().create_device_fails = true;
    EXPECT_FALSE(create());
    EXPECT_EQ(d3d, nullptr);
    EXPECT_EQ(d3d_device, nullptr);
}

// A later usable format replaces an earlier one, in the order of the array. Without D24S8 the
// third row ends at D32. In the fourth row D24S8 exists but the match test fails, so D16 remains.
TEST_F(DeviceTest, DepthProbeTakesTheLastUsableFormatAndFallsBackToD16) {
    struct Case {
        bool formats[4];  // D16, D24X8, D32, D24S8
        bool match;
        D3DFORMAT expected;
    };
    const Case cases[] = {
        {{true, true, true, true}, true, D3DFMT_D24S8},
        {{true, false, false, false}, true, D3DFMT_D16},
        {{true, true, true, false}, true, D3DFMT_D32},
        {{true, false, false, true}, false, D3DFMT_D16},
    };
    for (const Case& c : cases) {
        d3d9::reset_adapter_profile();
        // The flags are copied as raw bytes, so their order in the case table has to be that of
        // depth_formats.
        std::memcpy(d3d9::adapter_profile().depth_formats, c.formats, sizeof c.formats);
        d3d9::adapter_profile().depth_match = c.match;
        ASSERT_TRUE(create());
        EXPECT_EQ(present_params.AutoDepthStencilFormat, c.expected);
        // D24S8 is the one format of the four with stencil bits, so the flag is true for the first
        // row and false for the other three.
        EXPECT_EQ(stencil_available, c.expected == D3DFMT_D24S8);
        EXPECT_EQ(present_params.BackBufferWidth, 64u);
        EXPECT_EQ(present_params.Windowed, TRUE);
        EXPECT_EQ(present_params.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
        shutdown_device();
    }
}

// Version 0 means no pixel shaders and gives level 1, not 0. Versions 1.1, 1.4 and 2.0 then give
// 2, 3 and 4.
TEST_F(DeviceTest, ShaderLevelFollowsThePixelShaderVersion) {
    const struct {
        DWORD version;
        u32 level;
    } cases[] = {{0, 1}, {D3DPS_VERSION(1, 1), 2}, {D3DPS_VERSION(1, 4), 3}, {D3DPS_VERSION(2, 0), 4}};
    for (const auto& c : cases) {
        d3d9::reset_adapter_profile();
        d3d9::adapter_profile().caps.PixelShaderVersion = c.version;
        ASSERT_TRUE(create());
        EXPECT_EQ(get_shader_level(), c.level);
        shutdown_device();
    }
}

// These counts last for the whole program and start at zero. The reset test is their one user;
// another test that installs these callbacks has to zero them first.
int lost_calls = 0, reset_calls = 0, overlay_creates = 0;
void on_lost() {
    ++lost_calls;
    // The renderer's own resources are already gone when the owners' lost pass runs.
    EXPECT_EQ(vertex_declarations[0], nullptr);
}
// Equal counts mean that the lost pass of the same reset has already run: both are 1 at the first
// reset. In the reverse order this would compare 0 with 1.
void on_reset() {
    ++reset_calls;
    EXPECT_EQ(lost_calls, reset_calls);
}
void on_overlay() { ++overlay_creates; }

TEST_F(DeviceTest, ResetRestoresTheDefaultsAndForgetsTheBoundTextures) {
    ASSERT_TRUE(create());
    // Installed after create(), so that the single call expected below comes from the reset alone.
    device_resource_owners.create_overlay_quad = on_overlay;
    set_device_lost_callback(on_lost);
    set_device_reset_callback(on_reset);

    IDirect3DTexture9* t = make_colour_texture(0xFF102030);
    texture_slots[5] = t;
    bind_texture(0, 5, false, true);
    // Blend and cull mode leave the defaults that are expected back below, BLEND_OFF and
    // D3DCULL_CCW, so a reset that restored nothing would be noticed.
    set_blend_mode(BLEND_ALPHA);
    set_cull_mode(D3DCULL_NONE);
    // The cached setters differ in argument order: value, cache row, stage and type here; sampler,
    // type and value on the next line; value, cache and state on the one after.
    set_texture_stage_state_cached(D3DTOP_MODULATE, cached_colour_op, 2, D3DTSS_COLOROP);
    set_sampler_state_cached(3, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    set_render_state_cached(5, &cached_stencil_ref, D3DRS_STENCILREF);
    D3DXMATRIX world = identity_matrix;
    world.m[3][0] = 7.0f;
    set_world_matrix(&world);
    // This raw call goes past bind_texture, so the layer's own record of stage 0 is left as it
    // was. The reset has to clear that record, or the later bind could take the texture as still
    // bound.
    d3d_device->SetTexture(0, nullptr);  // as if the reset had dropped the binding

    reset_device();
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(reset_calls, 1);
    EXPECT_EQ(overlay_creates, 1);
    // on_lost saw this entry null, so a value here means that the reset has built the declarations
    // anew.
    EXPECT_NE(vertex_declarations[0], nullptr);

    // Caches and device agree on the defaults again.
    EXPECT_EQ(current_blend_mode, BLEND_OFF);
    const struct {
        D3DRENDERSTATETYPE state;
        u32* cache;
        DWORD value;
    } states[] = {{D3DRS_ALPHABLENDENABLE, &cached_alpha_blend_enable, FALSE},
                  {D3DRS_SRCBLEND, &cached_src_blend, D3DBLEND_SRCALPHA},
                  {D3DRS_DESTBLEND, &cached_dest_blend, D3DBLEND_ONE},
                  {D3DRS_CULLMODE, &cached_cull_mode, D3DCULL_CCW},
                  {D3DRS_LIGHTING, &cached_lighting, FALSE},
                  {D3DRS_TEXTUREFACTOR, &cached_texture_factor, 0xFFFFFFFFu}};
    // Device and cache are each compared with the fixed value. Comparing them with each other
    // alone would miss a default that is wrong in both.
    for (const auto& s : states) {
        DWORD v = 0;
        d3d_device->GetRenderState(s.state, &v);
        EXPECT_EQ(v, s.value) << s.state;
        EXPECT_EQ(*s.cache, s.value) << s.state;
    }
    // Every cache holds what the device holds.
    const struct {
        D3DRENDERSTATETYPE state;
        u32* cache;
    } all_states[] = {{D3DRS_ZENABLE, &cached_z_enable},
                      {D3DRS_ZWRITEENABLE, &cached_z_write_enable},
                      {D3DRS_FILLMODE, &cached_fill_mode},
                      {D3DRS_COLORWRITEENABLE, &cached_colour_write_enable},
                      {D3DRS_STENCILENABLE, &cached_stencil_enable},
                      {D3DRS_STENCILFAIL, &cached_stencil_fail},
                      {D3DRS_STENCILZFAIL, &cached_stencil_zfail},
                      {D3DRS_STENCILPASS, &cached_stencil_pass},
                      {D3DRS_STENCILFUNC, &cached_stencil_func},
                      {D3DRS_STENCILREF, &cached_stencil_ref},
                      {D3DRS_STENCILMASK, &cached_stencil_mask},
                      {D3DRS_STENCILWRITEMASK, &cached_stencil_write_mask},
                      {D3DRS_LOCALVIEWER, &cached_local_viewer},
                      {D3DRS_SPECULARENABLE, &cached_specular_enable},
                      {D3DRS_AMBIENT, &cached_ambient},
                      {D3DRS_BLENDOP, &cached_blend_op}};
    // The cache is the expected side here, so these defaults can change without a change to the
    // test, as long as device and cache change together.
    for (const auto& s : all_states) {
        DWORD v = 0;
        d3d_device->GetRenderState(s.state, &v);
        EXPECT_EQ(v, *s.cache) << s.state;
    }
    const struct {
        D3DTEXTURESTAGESTATETYPE type;
        u32* row;
    } stage_states[] = {{D3DTSS_COLOROP, cached_colour_op},
                        {D3DTSS_COLORARG0, cached_colour_arg0},
                        {D3DTSS_COLORARG1, cached_colour_arg1},
                        {D3DTSS_COLORARG2, cached_colour_arg2},
                        {D3DTSS_ALPHAOP, cached_alpha_op},
                        {D3DTSS_ALPHAARG0, cached_alpha_arg0},
                        {D3DTSS_ALPHAARG1, cached_alpha_arg1},
                        {D3DTSS_ALPHAARG2, cached_alpha_arg2},
                        {D3DTSS_TEXTURETRANSFORMFLAGS, cached_texture_transform_flags},
                        {D3DTSS_TEXCOORDINDEX, cached_texcoord_index},
                        {D3DTSS_BUMPENVMAT00, cached_bump_env_mat00},
                        {D3DTSS_BUMPENVMAT01, cached_bump_env_mat01},
                        {D3DTSS_BUMPENVMAT10, cached_bump_env_mat10},
                        {D3DTSS_BUMPENVMAT11, cached_bump_env_mat11},
                        {D3DTSS_BUMPENVLSCALE, cached_bump_env_lscale},
                        {D3DTSS_BUMPENVLOFFSET, cached_bump_env_loffset}};
    // Each cache row is indexed by stage, and the same index serves the samplers below. Stages 0
    // to 3 are compared.
    for (u32 stage = 0; stage < 4; ++stage) {
        for (const auto& s : stage_states) {
            DWORD v = 0;
            d3d_device->GetTextureStageState(stage, s.type, &v);
            EXPECT_EQ(v, s.row[stage]) << "stage " << stage << " state " << s.type;
        }
        const struct {
            D3DSAMPLERSTATETYPE type;
            u32* row;
        } samplers[] = {{D3DSAMP_MAGFILTER, cached_mag_filter},
                        {D3DSAMP_MINFILTER, cached_min_filter},
                        {D3DSAMP_ADDRESSU, cached_address_u},
                        {D3DSAMP_ADDRESSV, cached_address_v}};
        for (const auto& s : samplers) {
            DWORD v = 0;
            d3d_device->GetSamplerState(stage, s.type, &v);
            EXPECT_EQ(v, s.row[stage]) << "sampler " << stage << " state " << s.type;
        }
    }
    // Stage 3 reads coordinate set 3: the default is the stage's own number, not 0.
    EXPECT_EQ(cached_texcoord_index[3], 3u);

    // c4-c7 hold the identity until the next world, which the stored matrix still is.
    f32 c[16];
    d3d_device->GetVertexShaderConstantF(VS_WORLD, c, 4);
    // The indices divisible by 5 are 0, 5, 10 and 15, the diagonal of the 4 x 4 matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    // The reset keeps the stored world matrix and hands it to the device's fixed-function
    // transform, while the shader constants above went back to the identity.
    EXPECT_EQ(world_matrix.m[3][0], 7.0f);
    D3DMATRIX device_world;
    d3d_device->GetTransform(D3DTS_WORLD, &device_world);
    EXPECT_EQ(device_world.m[3][0], 7.0f);
    f32 numbers[4];
    d3d_device->GetVertexShaderConstantF(VS_NUMBERS, numbers, 1);
    EXPECT_EQ(numbers[0], 2.0f);
    EXPECT_EQ(numbers[2], 0.5f);

    // The texture bound before the reset reaches the device again.
    EXPECT_EQ(stage_texture_ids[0], TEXTURE_NONE);
    bind_texture(0, 5, false, true);
    IDirect3DBaseTexture9* bound = nullptr;
    d3d_device->GetTexture(0, &bound);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(t));
    // GetTexture adds a reference, which has to be given back or the texture would outlive its
    // slot.
    if (bound) bound->Release();

    // Owners and callbacks are program-wide, so they are taken out before another test's device
    // can call them.
    device_resource_owners = {};
    set_device_lost_callback(nullptr);
    set_device_reset_callback(nullptr);
}

// Slots must be emptied even when d3d_device is already null. Reference counts show that each
// object is released the right number of times.
TEST_F(DeviceTest, ShutdownWithoutADeviceStillReleasesTheSlots) {
    ASSERT_TRUE(create());
    IDirect3DTexture9* t = make_colour_texture(0xFFFFFFFF);
    // The slot takes the creation reference and the test keeps this second one, so the texture can
    // still be asked for its count after the shutdown.
    t->AddRef();
    texture_slots[9] = t;
    IDirect3DDevice9* device = d3d_device;
    d3d_device = nullptr;  // the device is gone, the slots are not
    shutdown_device();
    EXPECT_EQ(texture_slots[9], nullptr);
    // A count of 0 shows that the shutdown dropped exactly one reference, the slot's.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(d3d, nullptr);
    // The shutdown could not see the device, so the test releases it through its own pointer. A
    // count of 0 means that nothing else still holds it.
    EXPECT_EQ(device->Release(), 0u);
}

// The target is first cleared to red. begin_frame(false) has to leave red at 1, and
// begin_frame(true) has to bring it to 0.
TEST_F(DeviceTest, BeginFrameWithoutColourKeepsTheLastColour) {
    ASSERT_TRUE(create());
    TestTarget target;
    d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 255, 0, 0), 1.0f, 0);
    begin_frame(false);
    EXPECT_NEAR(target.read()[0], 1.0f, 0.01f);
    // Direct3D does not allow scenes to nest, so the first frame's scene is ended before the next
    // begin_frame.
    d3d_device->EndScene();
    begin_frame(true);
    EXPECT_NEAR(target.read()[0], 0.0f, 0.01f);
    d3d_device->EndScene();
}

}  // namespace
