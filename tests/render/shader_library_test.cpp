/*
 * Checks which shaders and vertex declarations the render library holds after device creation,
 * after on-demand compiling and after release, and what its vertex-format helpers compute.
 * Compiled shaders land in global tables keyed by method, light count and layout, so a test calls
 * an ensure function and then reads the table slot. create() has to succeed before the tables are
 * read, and releasing the shader resources empties them again. The declaration builders and format
 * helpers are also checked as plain calculations, without a device from create().
 */
#include "render/device.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"
#include "tests/render/render_fixture.h"

namespace {

using ShaderLibraryTest = RenderTest;

TEST_F(ShaderLibraryTest, PixelShaderSlotsFollowTheEffectiveQuality) {
    for (u32 quality = 1; quality <= 4; ++quality) {
        // The quality is set before create() because the pixel shader table is checked straight
        // after it, with no call in between.
        set_quality_level(quality);
        ASSERT_TRUE(create());
        for (u32 slot = 0; slot < PIXEL_SHADER_SLOTS; ++slot) {
            // At quality 3, slots 0 to 17 are filled and the rest are null. At quality 4 the later
            // slots fill too, except 18, 23, 28 and 33.
            bool expected = (slot <= 7 && quality >= 2) || (slot >= 8 && slot <= 17 && quality >= 3) ||
                            (slot >= 18 && quality >= 4 && slot != 18 && slot != 23 && slot != 28 && slot != 33);
            EXPECT_EQ(pixel_shaders[slot] != nullptr, expected) << "quality " << quality << " slot " << slot;
        }
        if (quality >= 3) {
            EXPECT_EQ(pixel_shaders[13], pixel_shaders[8]);
            // The shared object is released once: the extra reference taken here is the last.
            pixel_shaders[8]->AddRef();
            // The pointer is copied out first, since the table no longer holds it after the
            // release.
            IDirect3DPixelShader9* shared = pixel_shaders[8];
            release_shader_resources();
            EXPECT_EQ(shared->Release(), 0u);
        }
        shutdown_device();
    }
}

TEST_F(ShaderLibraryTest, DeclarationsAreCreatedAndVertexShadersOnlyOnDemand) {
    ASSERT_TRUE(create());
    for (IDirect3DVertexDeclaration9* d : vertex_declarations) EXPECT_NE(d, nullptr);
    for (IDirect3DVertexDeclaration9* d : kind1_declarations) EXPECT_NE(d, nullptr);
    for (IDirect3DVertexDeclaration9* d : kind3_declarations) EXPECT_NE(d, nullptr);
    for (IDirect3DVertexDeclaration9* d : single_particle_declarations) EXPECT_NE(d, nullptr);
    EXPECT_EQ(texture_shaders[0][1][layout_index(VERTEX_MORPH2)], nullptr);

    ensure_texture_shader(0, 1, VERTEX_PNT);  // static layouts draw with the fixed pipeline
    EXPECT_EQ(texture_shaders[0][1][0], nullptr);
    ensure_texture_shader(0, 1, VERTEX_MORPH2);
    // Layout 2 is the slot that was read through layout_index() before the call, when it was still
    // null.
    EXPECT_NE(texture_shaders[0][1][2], nullptr);
    ensure_reflection_shader(0, 0, VERTEX_MORPH2);  // n = 0 has no code in this family
    EXPECT_EQ(reflection_shaders[0][0][2], nullptr);
    // Keys outside the tables are refused before they index anything.
    ensure_texture_shader(9, 1, VERTEX_MORPH2);
    ensure_texture_shader(1, 7, VERTEX_MORPH2);
    ensure_texture_shader(1, 1, VERTEX_P2);
    ensure_position_shader(VERTEX_P3);
    ensure_kind1_shader(64);
    EXPECT_EQ(kind1_shaders[64], nullptr);
    ensure_kind1_shader(500);

    // Every key that has code compiles.
    for (u32 m = 0; m < SHADER_METHODS; ++m)
        for (u32 n = 0; n < SHADER_LIGHT_COUNTS; ++n)
            for (VertexFormat f : {0u, 1u, 100u, 101u, 200u, 201u}) {
                ensure_texture_shader(m, n, f);
                ensure_reflection_shader(m, n, f);
                ensure_texture_reflection_shader(m, n, f);
                // These tables have no method dimension, so the pass with m = 0 covers all their
                // keys.
                if (m == 0) {
                    ensure_reflection_ps2_shader(n, f);
                    ensure_layer_ps2_shader(n, f);
                    ensure_position_shader(f);
                }
            }
    for (u32 n = 0; n < 5; ++n) ensure_layer_bump_shader(n);
    // Walks a table of several dimensions as one flat run, so size must be the product of its
    // dimensions.
    const auto count = [](IDirect3DVertexShader9* const* table, size_t size) {
        int c = 0;
        for (size_t i = 0; i < size; ++i) c += table[i] != nullptr;
        return c;
    };
    // The totals pin how many keys have code, so a shader lost or gained under a key not named
    // above still shows.
    EXPECT_EQ(count(&reflection_shaders[0][0][0], 180), 44);
    EXPECT_EQ(count(&texture_reflection_shaders[0][0][0], 180), 44);
    EXPECT_EQ(count(&texture_shaders[0][0][0], 180), 97);
    EXPECT_EQ(count(&reflection_ps2_shaders[0][0], 30), 12);
    EXPECT_EQ(count(&layer_ps2_shaders[0][0], 30), 12);
    EXPECT_EQ(count(layer_bump_shaders, 5), 4);
    EXPECT_EQ(count(position_shaders, 6), 4);

    release_shader_resources();
    EXPECT_EQ(count(&texture_shaders[0][0][0], 180), 0);
    EXPECT_EQ(vertex_declarations[0], nullptr);
    EXPECT_EQ(pixel_shaders[19], nullptr);
}

TEST_F(ShaderLibraryTest, ParticleDeclarationsArePackedInBitOrder) {
    D3DVERTEXELEMENT9 e[12];
    // The returned count leaves out the end marker, which follows in e[3] and is known by stream
    // 0xFF.
    EXPECT_EQ(build_kind1_declaration(0, e), 3u);
    EXPECT_EQ(e[3].Stream, 0xFF);
    EXPECT_EQ(build_kind1_declaration(0x1F, e), 8u);
    // The three fixed elements end at byte 28, then each of the five mask bits adds 12 bytes.
    const WORD kind1_offsets[] = {0, 12, 20, 28, 40, 52, 64, 72};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e[i].Offset, kind1_offsets[i]) << i;
    EXPECT_EQ(e[3].Usage, D3DDECLUSAGE_POSITION);
    EXPECT_EQ(e[7].UsageIndex, 5);
    // A lone high bit packs directly behind the fixed elements at 28, leaving no gap for unset
    // bits, but its usage index still follows the bit: bit 5 gives 6.
    EXPECT_EQ(build_kind2_declaration(0x20, e), 4u);
    EXPECT_EQ(e[3].Offset, 28);
    EXPECT_EQ(e[3].UsageIndex, 6);
    EXPECT_EQ(build_kind3_declaration(0x3F, e), 10u);
    // Elements 7 and 8 take four bytes each, hence 80, 84, 88 after the steps of 12.
    const WORD kind3_offsets[] = {0, 12, 20, 32, 44, 56, 68, 80, 84, 88};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(e[i].Offset, kind3_offsets[i]) << i;
    EXPECT_EQ(e[7].Type, D3DDECLTYPE_FLOAT1);
}

TEST_F(ShaderLibraryTest, VertexFormatsAndMeshBuffers) {
    const struct {
        VertexFormat format;
        u32 stride, fvf, layout;
    } formats[] = {{0, 32, 0x112, 0},         {1, 44, 0x40212, 1},     {100, 56, 0x140312, 2},
                   {101, 80, 0x540412, 3},    {200, 80, 0x1540512, 4}, {201, 116, 0x5540612, 5},
                   {1000, 12, 0x002, 706},    {1100, 24, 0x012, 806},  {1200, 36, 0x10112, 906},
                   {7, 0, 0x112, 7}};
    // Formats from 1000 up give layouts such as 706, far beyond the six-entry layout tables, so
    // layout_index() alone is no bounds check.
    for (const auto& f : formats) {
        EXPECT_EQ(get_vertex_stride(f.format), f.stride) << f.format;
        EXPECT_EQ(get_vertex_fvf(f.format), f.fvf) << f.format;
        EXPECT_EQ(layout_index(f.format), f.layout) << f.format;
    }

    ASSERT_TRUE(create());
    const u16 indices[3] = {0, 1, 2};
    u8 vertices[3 * 80] = {};
    // Distinct non-null markers, never dereferenced, show that a refused call leaves both outputs
    // untouched.
    IDirect3DIndexBuffer9* ib = reinterpret_cast<IDirect3DIndexBuffer9*>(1);
    IDirect3DVertexBuffer9* vb = reinterpret_cast<IDirect3DVertexBuffer9*>(2);
    EXPECT_FALSE(create_mesh_buffers(0, 3, indices, vertices, 101, &ib, &vb));
    EXPECT_FALSE(create_mesh_buffers(1, 3, nullptr, vertices, 101, &ib, &vb));
    EXPECT_FALSE(create_mesh_buffers(1, 3, indices, vertices, 101, nullptr, &vb));
    EXPECT_EQ(ib, reinterpret_cast<IDirect3DIndexBuffer9*>(1));
    EXPECT_EQ(vb, reinterpret_cast<IDirect3DVertexBuffer9*>(2));

    ASSERT_TRUE(create_mesh_buffers(1, 3, indices, vertices, 101, &ib, &vb));
    D3DINDEXBUFFER_DESC id;
    ib->GetDesc(&id);
    // The first argument counts triangles: 1 x 3 indices x 2 bytes.
    EXPECT_EQ(id.Size, 6u);
    D3DVERTEXBUFFER_DESC vd;
    vb->GetDesc(&vd);
    // Three vertices at stride 80 make 240 bytes, while the FVF of format 101 describes just 68
    // bytes each.
    EXPECT_EQ(vd.Size, 240u);  // the stride counts, not the FVF's size
    release_mesh_buffers(ib, vb);
    release_mesh_buffers(nullptr, nullptr);
}

}  // namespace
