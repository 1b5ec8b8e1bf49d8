// Every pixel-shader slot run on the device over fixed inputs, its colour read back and compared
// with the slot's formula computed here on the CPU.
#include <cmath>
#include <cstring>

#include "render/device.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"
#include "tests/render/render_fixture.h"

namespace {

using V4 = std::array<f32, 4>;
struct V3 {
    f32 x, y, z;
};
f32 dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Models the shader's saturate. A NaN comes out as 0, because fmax returns its other argument.
f32 sat(f32 x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
V3 xyz(const V4& v) { return {v[0], v[1], v[2]}; }
// Unpacks a direction stored as 0..1 into -1..1. Zero has no exact 8-bit form: 128/255 unpacks to
// about 0.004.
V3 bx2(const V4& v) { return {v[0] * 2 - 1, v[1] * 2 - 1, v[2] * 2 - 1}; }

// The result is in r, g, b, a order although alpha is the top byte: 0xB4C89664 gives (200, 150,
// 100, 180) / 255.
V4 argb_floats(u32 argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f};
}

// The inputs every slot sees: colours, coordinates, textures and constants.
const u32 NORMAL_MAP = 0xC89959F6;  // gloss 200; N = 2 x (153, 89, 246) / 255 - 1
// sample() reads this variable while the device reads textures[NORMALS], so a test that changes
// one has to change the other as well.
u32 normal_map = NORMAL_MAP;
const u32 BASE = 0xB4C89664;
const u32 LAYER = 0x783CB4DC;
// 32 / 127 is about 0.252, one texel of the 4 x 4 reflection texture. The shift takes t[1] =
// (0.375, 0.625) to (0.627, 0.373), from texel (1, 2) to texel (2, 1), so a shader that ignored it
// would read another colour.
const i8 DU = 32, DV = -32;
// Neighbouring texels differ by at least 30 / 255 in the channels that vary along that axis, well
// above the test's tolerance, so a lookup in the wrong texel shows up.
u32 reflection_texel(u32 x, u32 y) {
    return (static_cast<u32>(100 + 30 * y) << 24) | ((40 + 50 * x) << 16) | ((30 + 60 * y) << 8) | (200 - 30 * x);
}

// The registers a pixel shader reads: v the two colours, t the eight coordinate sets, c the
// constants. The coordinates 0.375 and 0.625 are texel centres of a 4-texel texture, which keeps
// rounding from moving a lookup to a neighbour.
struct Inputs {
    V4 v[2] = {{{0.8f, 0.6f, 0.4f, 0.9f}}, {{0.65f, 0.4f, 0.95f, 0.7f}}};
    V4 t[8] = {{{0.375f, 0.375f, 0, 1}}, {{0.375f, 0.625f, 0.6f, 1}}, {{0.7f, 0.4f, 0.8f, 1}},
               {{0.2f, 0.6f, 0.9f, 1}},  {{0.2f, -0.25f, 0.95f, 1}},     {{0.5f, 0.5f, 0.7f, 1}},
               {{-0.3f, 0.2f, 0.9f, 1}}, {{0.625f, 0.375f, 0, 1}}};
    f32 c[8][4] = {};
};

// Stage contents, by what the slot's table says each stage holds.
enum Content { NONE, NORMALS, BASE_TEX, LAYER_TEX, REFLECTION, DUDV };

struct Stages {
    Content s[4];
};

// Used both for binding the textures and for the CPU sampling, so the two sides agree on what a
// stage holds. Slots from 18 on come in groups of five that share one arrangement: 18 to 22 are
// group 1, 23 to 27 group 2, 28 to 32 group 3, and later ones group 4.
Stages stages_of(u32 slot) {
    if (slot == 0 || slot == 1) return {{NORMALS, NONE, BASE_TEX, NONE}};
    if (slot == 2) return {{DUDV, REFLECTION, NONE, NONE}};
    if (slot == 3) return {{DUDV, REFLECTION, NORMALS, NONE}};
    if (slot == 4) return {{DUDV, REFLECTION, NONE, BASE_TEX}};
    if (slot == 5) return {{DUDV, REFLECTION, NORMALS, BASE_TEX}};
    if (slot == 6 || slot == 7) return {{NORMALS, NONE, BASE_TEX, LAYER_TEX}};
    if (slot <= 17) return {{NORMALS, BASE_TEX, NONE, NONE}};
    const u32 group = (slot - 18) / 5 + 1;
    if (group == 1) return {{NORMALS, BASE_TEX, NONE, NONE}};
    if (group == 2) return {{NORMALS, REFLECTION, DUDV, NONE}};
    if (group == 3) return {{NORMALS, REFLECTION, DUDV, BASE_TEX}};
    return {{NORMALS, BASE_TEX, LAYER_TEX, NONE}};
}

// Point sampling with wrapping, as the stages are set for the test.
V4 sample(Content content, f32 u, f32 v) {
    // The coordinates matter for the reflection texture alone; the other textures have one colour
    // throughout.
    switch (content) {
    case NORMALS: return argb_floats(normal_map);
    case BASE_TEX: return argb_floats(BASE);
    case LAYER_TEX: return argb_floats(LAYER);
    case DUDV: return {DU / 127.0f, DV / 127.0f, 1, 1};
    case REFLECTION: {
        // Masking with 3 after floor wraps negative coordinates too: -0.1 gives floor(-0.4) = -1,
        // and -1 & 3 is texel 3.
        const auto texel = [](f32 w) { return static_cast<u32>(static_cast<int>(std::floor(w * 4)) & 3); };
        return argb_floats(reflection_texel(texel(u), texel(v)));
    }
    // Direct3D 9 samples a stage without a texture as opaque black.
    default: return {0, 0, 0, 1};
    }
}

V4 expected_colour(u32 slot, const Inputs& in) {
    // 1.x models read their constants clamped to [-1, 1].
    f32 c[8][4];
    // The clamp works on a copy, so the values uploaded to the device stay as set and the hardware
    // has to do its own clamping.
    std::memcpy(c, in.c, sizeof c);
    if (slot <= 17)
        for (auto& r : c)
            for (f32& x : r) x = std::fmin(std::fmax(x, -1.0f), 1.0f);
    const Stages st = stages_of(slot);
    // Stage and coordinate set are chosen separately because the 2.0 shaders pair them freely:
    // tex(2, 7) reads stage 2 at t[7].
    const auto tex = [&](int stage, int coord) { return sample(st.s[stage], in.t[coord][0], in.t[coord][1]); };
    const V4& D0 = in.v[0];
    const V4& D1 = in.v[1];
    V4 out{};

    // Approximates a specular power with multiplications. With c[4].w at about -0.692 the result
    // stays 0 until N . H passes 0.832 and q reaches 1 near 0.970; q is then squared and scaled by
    // the gloss g.
    const auto curve1 = [&](V3 N, V3 H, f32 g) {
        const f32 s = sat(dot(N, H));
        const f32 q = sat(sat(4 * (s * s + c[4][3])));
        return sat(q * q * g);
    };
    // The gloss is left to the caller here. With c[4].w = -0.71 and c[5].w = -0.14, N . H = 1
    // gives a = 0.58 and 4 * (0.3364 - 0.14) = 0.786, while anything below about 0.897 gives 0.
    const auto curve2 = [&](V3 N, V3 H) {
        const f32 s = sat(dot(N, H));
        const f32 a = sat(2 * (s + c[4][3]));
        return sat(4 * (a * a + c[5][3]));
    };

    if (slot == 0 || slot == 1 || slot == 6 || slot == 7) {
        const V4 nm = tex(0, 0);
        const V3 N = bx2(nm);
        const V4 B = tex(2, 2);
        const f32 d = sat(dot(N, bx2(D1)));
        // f blends between the shaded colour d * D0 and plain D0. With c[5].w = -0.75 a surface
        // facing away has d = 0 and f = 0.75, which leaves a quarter of D0 instead of black; from
        // d = 0.25 on, f is 1.
        const f32 f = sat(d - c[5][3]);
        const bool spec = slot == 1 || slot == 7;
        const f32 s1 = spec ? curve1(N, bx2(in.t[1]), nm[3]) : 0;
        const V4 Y = tex(3, 3);
        for (int i = 0; i < 3; ++i) {
            f32 X = f * d * D0[i] + (1 - f) * D0[i];
            // Slots 0 and 6 multiply by the vertex colour a second time, while slots 1 and 7 use
            // it once and add a highlight: tinted by c[2].rgb in slot 1, grey from c[2].w in slot
            // 7.
            if (!spec) X *= D0[i];
            f32 rgb = (X * c[1][i] + c[0][i]) * B[i];
            if (slot == 1) rgb += c[2][i] * s1;
            if (slot == 7) rgb += s1 * c[2][3];
            if (slot >= 6) rgb += Y[i] * c[6][3];
            out[i] = rgb;
        }
        out[3] = B[3];
    } else if (slot >= 2 && slot <= 5) {
        const V4 duv = tex(0, 0);
        // The bump offset is added to the coordinates before the lookup, so the sum goes to
        // sample() directly instead of through tex().
        const V4 E = sample(REFLECTION, in.t[1][0] + duv[0], in.t[1][1] + duv[1]);
        const V4 B = tex(3, 3);
        f32 s1 = 0;
        if (slot == 3 || slot == 5) {
            const V4 nm = tex(2, 2);
            s1 = curve1(bx2(nm), bx2(D1), nm[3]);
        }
        for (int i = 0; i < 3; ++i) {
            // Slots 4 and 5 lay the reflection over the base texture, weighted by the base's alpha
            // and c[0].w. Slots 2 and 3 have no base and tint the reflection with the vertex
            // colour.
            out[i] = slot >= 4 ? B[i] * D0[i] + E[i] * B[3] * c[0][3] : E[i] * D0[i];
            out[i] += c[2][i] * s1;
        }
        out[3] = c[0][3];
    } else if (slot <= 17) {
        const V4 nm = tex(0, 0);
        const V3 N = bx2(nm);
        const f32 g = nm[3];
        const V4 B = tex(1, 1);
        const auto d = [&](V3 L) { return sat(dot(N, L)); };
        for (int i = 0; i < 3; ++i) {
            f32 rgb = 0;
            if (slot == 8) rgb = c[5][i] * B[i];
            if (slot >= 9 && slot <= 12) {
                f32 sum = 0;
                if (slot == 12) {
                    // The first light is clamped after the multiplication by its colour, the
                    // others before it: a dot product of 1.2 with a colour of 0.6 would give 0.72
                    // here and 0.6 through d(). Texture coordinates carry plain directions in this
                    // slot, but the colour registers hold 0..1 and need them packed.
                    sum = sat(dot(N, xyz(in.t[2])) * c[0][i]) + d(xyz(in.t[3])) * c[1][i] + d(bx2(D0)) * c[2][i] +
                          d(bx2(D1)) * c[3][i];
                } else {
                    const V3 L[3] = {bx2(in.t[2]), bx2(in.t[3]), bx2(D0)};
                    // The slot number gives the light count: slot 9 adds one light, slot 10 two
                    // and slot 11 three, taken from t2, t3 and D0 in that order.
                    for (u32 k = 0; k < slot - 8; ++k) sum += d(L[k]) * c[k][i];
                }
                rgb = (sum * c[4][i] + c[5][i]) * B[i];
            }
            if (slot == 14)
                rgb = (d(bx2(in.t[2])) * c[0][i] * c[4][i] + c[5][i]) * B[i] + curve2(N, bx2(in.t[3])) * c[0][3] * g;
            if (slot == 15)
                rgb = ((d(bx2(D0)) * c[0][i] + d(bx2(D1)) * c[1][i]) * c[4][i] + c[5][i]) * B[i] +
                      (curve2(N, xyz(in.t[2])) * c[0][3] + curve2(N, xyz(in.t[3])) * c[1][3]) * g;
            if (slot == 16)
                rgb = (curve2(N, bx2(in.t[1])) * c[0][3] + curve2(N, bx2(in.t[2])) * c[1][3] +
                       curve2(N, bx2(in.t[3])) * c[2][3]) *
                      g;
            if (slot == 17)
                rgb = (curve2(N, xyz(in.t[1])) * c[0][3] + curve2(N, xyz(in.t[2])) * c[1][3] +
                       curve2(N, xyz(in.t[3])) * c[2][3] + curve2(N, bx2(D0)) * c[3][3]) *
                      g;
            out[i] = rgb;
        }
        // Slots 16 and 17 are specular passes without a base texture, so their alpha comes from a
        // constant.
        out[3] = slot >= 16 ? c[6][3] : B[3];
    } else {
        const u32 group = (slot - 18) / 5 + 1;
        // The place inside the group is the number of lights, 0 to 4: slot 24 is group 2 with one
        // light.
        const u32 n = (slot - 18) % 5;
        const V4 nm = tex(0, 0);
        // Scale and bias come from c[6]; with the test's 2 and -1 this equals bx2().
        const V3 N = {nm[0] * c[6][0] + c[6][1], nm[1] * c[6][0] + c[6][1], nm[2] * c[6][0] + c[6][1]};
        const f32 g = nm[3];
        const V3 L[4] = {xyz(in.t[1]), xyz(in.t[2]), xyz(in.t[3]), bx2(D0)};
        // The fourth half vector travels plain in t7 for group 1. The other groups need t7 for a
        // texture coordinate, so theirs comes packed in D1.
        const V3 H[4] = {xyz(in.t[4]), xyz(in.t[5]), xyz(in.t[6]), group == 1 ? xyz(in.t[7]) : bx2(D1)};
        V4 D = {c[5][0], c[5][1], c[5][2], c[5][3]};
        f32 S = 0;
        for (u32 i = 0; i < n; ++i) {
            for (int k = 0; k < 4; ++k) D[k] += sat(dot(L[i], N)) * c[i][k];
            // Light i takes its specular intensity from component i of c[4], which makes the
            // highlight one grey value for up to four lights. It is clamped once, after the gloss.
            S += std::pow(sat(dot(H[i], N)), c[6][3]) * c[4][i];
        }
        S = sat(S * g);
        const V4 duv = sample(DUDV, 0, 0);
        const V4 E = sample(REFLECTION, in.t[7][0] + duv[0], in.t[7][1] + duv[1]);
        for (int i = 0; i < 3; ++i) {
            if (group == 1) out[i] = D[i] * tex(1, 0)[i] + S;
            if (group == 2) out[i] = D[i] * E[i] + S;
            if (group == 3) out[i] = D[i] * tex(3, 0)[i] + S + E[i] * tex(3, 0)[3] * c[7][3];
            if (group == 4) out[i] = D[i] * tex(1, 0)[i] + S + tex(2, 7)[i] * c[7][3];
        }
        if (group == 1) out[3] = tex(1, 0)[3];
        if (group == 2) out[3] = E[3];
        if (group == 3) out[3] = E[3] * tex(3, 0)[3] * c[7][3] + D[3];
        if (group == 4) out[3] = tex(2, 7)[3] * c[7][3] + D[3];
    }
    // Sums such as diffuse plus specular may exceed 1, so the clamp comes after the last term.
    for (f32& x : out) x = sat(x);
    return out;
}

// The specular curves of the 1.2 shaders are zero unless N . H is near 1: their half vectors are
// set close to the normal map's N = (0.2, -0.3, 0.93).
void aim_half_vectors(u32 slot, Inputs& in) {
    // The first two vectors are the same direction in two encodings: 0.6 * 2 - 1 = 0.2, 0.35 * 2 -
    // 1 = -0.3 and 0.965 * 2 - 1 = 0.93. Each slot below must get the encoding that
    // expected_colour unpacks for it.
    const V4 packed_near_n = {0.6f, 0.35f, 0.965f, 1}, near_n = {0.2f, -0.3f, 0.93f, 1}, near_n2 = {0.25f, -0.2f, 0.93f, 1};
    if (slot == 14) in.t[3] = packed_near_n;
    if (slot == 15) in.t[2] = near_n, in.t[3] = near_n2;
    if (slot == 16) in.t[1] = packed_near_n, in.t[2] = {0.62f, 0.4f, 0.95f, 1}, in.t[3] = {0.55f, 0.33f, 0.97f, 1};
    if (slot == 17) in.t[1] = near_n, in.t[2] = near_n2, in.t[3] = {0.15f, -0.35f, 0.9f, 1}, in.v[0] = packed_near_n;
}

void fill_constants(u32 slot, Inputs& in) {
    // The half vectors are part of the inputs, so they are set together with the constants that
    // shape the curves.
    aim_half_vectors(slot, in);
    const auto set = [&](int r, f32 x, f32 y, f32 z, f32 w) { in.c[r][0] = x, in.c[r][1] = y, in.c[r][2] = z, in.c[r][3] = w; };
    if (slot <= 7) {
        set(0, 0.2f, 0.1f, 0.15f, 0.8f);
        set(1, 1.5f, 0.8f, 0.7f, 0.6f);  // above 1: the 1.1 model reads 1
        set(2, 0.5f, 0.4f, 0.3f, 1.2f);
        set(4, 0, 0, 0, 12 * -0.001437f - 0.67447f);
        set(5, 0, 0, 0, -0.75f);
        set(6, 0, 0, 0, 0.5f);
    } else if (slot <= 17) {
        set(0, 0.6f, 0.5f, 0.4f, 0.7f);
        set(1, 0.3f, 0.4f, 0.5f, 0.5f);
        set(2, 0.2f, 0.3f, 0.1f, 0.6f);
        set(3, 0.4f, 0.2f, 0.3f, 0.4f);
        set(4, 0.9f, 0.8f, 0.7f, -0.71f);
        set(5, 0.1f, 0.15f, 0.2f, -0.14f);
        set(6, 0, 0, 0, 0);
    } else {
        set(0, 0.6f, 0.5f, 0.4f, 0.2f);
        set(1, 0.3f, 0.4f, 0.5f, 0.1f);
        set(2, 0.2f, 0.3f, 0.1f, 0.3f);
        set(3, 0.4f, 0.2f, 0.3f, 0.1f);
        set(4, 1.3f, 0.6f, 0.8f, 0.5f);  // specular intensities, read as set by the 2.0 model
        set(5, 0.1f, 0.15f, 0.2f, 0.25f);
        set(6, 2, -1, 0, 12);
        set(7, 0.9f, 0.8f, 0.7f, 0.6f);
    }
}

class PartPixelShadersTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(create());
        // The test triangle winds counter-clockwise, which Direct3D's default culling would drop.
        d3d_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The outputs are copies of constants 60 to 69, the same at all three vertices.
        // Interpolation therefore changes nothing, and the pixel shader gets exactly the inputs
        // the CPU formula uses.
        vs = make_vertex_shader(
            "in vec4 POSITION0;\n"
            "void main() {\n"
            "    oPos = vec4(POSITION0.xy, 0.5, 1.0);\n"
            "    oD0 = c[60]; oD1 = c[61]; oT0 = c[62]; oT1 = c[63]; oT2 = c[64]; oT3 = c[65];\n"
            "    oT4 = c[66]; oT5 = c[67]; oT6 = c[68]; oT7 = c[69];\n"
            "}\n");
        ASSERT_NE(vs, nullptr);
        textures[NORMALS] = make_colour_texture(NORMAL_MAP);
        textures[BASE_TEX] = make_colour_texture(BASE);
        textures[LAYER_TEX] = make_colour_texture(LAYER);
        textures[DUDV] = make_dudv_texture(DU, DV);
        IDirect3DTexture9* e = nullptr;
        // The reflection texture is built by hand because it needs a different colour in each
        // texel. Rows are addressed through Pitch, which may be larger than the 16 bytes of a row.
        d3d_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &e, nullptr);
        D3DLOCKED_RECT r;
        e->LockRect(0, &r, nullptr, 0);
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x) {
                const u32 v = reflection_texel(x, y);
                std::memcpy(static_cast<u8*>(r.pBits) + y * r.Pitch + x * 4, &v, 4);
            }
        e->UnlockRect(0);
        textures[REFLECTION] = e;
    }
    void TearDown() override {
        // gtest runs TearDown even after a failed assertion in SetUp, so some of these pointers
        // may still be null.
        for (IDirect3DTexture9*& t : textures)
            if (t) t->Release(), t = nullptr;
        if (vs) vs->Release();
        RenderTest::TearDown();
    }

    V4 draw(IDirect3DPixelShader9* ps, const Inputs& in, const Stages& st) {
        d3d_device->SetVertexShaderConstantF(60, in.v[0].data(), 1);
        d3d_device->SetVertexShaderConstantF(61, in.v[1].data(), 1);
        for (int i = 0; i < 8; ++i) d3d_device->SetVertexShaderConstantF(62 + i, in.t[i].data(), 1);
        d3d_device->SetPixelShaderConstantF(0, &in.c[0][0], 8);
        for (DWORD s = 0; s < 4; ++s) {
            d3d_device->SetTexture(s, st.s[s] == NONE ? nullptr : textures[st.s[s]]);
            // Point sampling and wrapping are what sample() computes; linear filtering would mix
            // neighbouring reflection texels.
            d3d_device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            d3d_device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            d3d_device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            d3d_device->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        }
        d3d_device->SetVertexShader(vs);
        d3d_device->SetPixelShader(ps);
        d3d_device->SetVertexDeclaration(vertex_declarations[vertex_declaration_index(VERTEX_P)]);
        TestTarget target;
        // A triangle reaching to 3 covers the whole -1..1 square, so the target has no uncovered
        // pixels and no inner edge.
        const f32 triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
        d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12);
        const Colour c = target.read();
        // A bound texture is referenced by the device, so it is unbound before the caller releases
        // or replaces it.
        for (DWORD s = 0; s < 4; ++s) d3d_device->SetTexture(s, nullptr);
        return {c[0], c[1], c[2], c[3]};
    }

    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DTexture9* textures[6] = {};
};

TEST_F(PartPixelShadersTest, EverySlotComputesItsFormula) {
    int checked = 0;
    // With gloss, and with a normal map of gloss 0, which removes every specular term.
    for (u32 map : {NORMAL_MAP, NORMAL_MAP & 0x00FFFFFFu}) {
        normal_map = map;
        textures[NORMALS]->Release();
        textures[NORMALS] = make_colour_texture(map);
        for (u32 slot = 0; slot < PIXEL_SHADER_SLOTS; ++slot) {
            // Empty slots are passed over, and slot 13 has no formula in expected_colour.
            if (!pixel_shaders[slot] || slot == 13) continue;
            SCOPED_TRACE(::testing::Message() << "slot " << slot << " normal map " << std::hex << map);
            Inputs in;
            fill_constants(slot, in);
            const V4 expected = expected_colour(slot, in);
            const V4 got = draw(pixel_shaders[slot], in, stages_of(slot));
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 2.5f / 255) << "component " << i;
            ++checked;
        }
    }
    normal_map = NORMAL_MAP;
    // 33 slots under two normal maps. Without this count the test would still pass if shaders were
    // missing and their slots skipped.
    EXPECT_EQ(checked, 66);
}

TEST_F(PartPixelShadersTest, AFlatNormalFacingTheLightGivesFullDiffuse) {
    // N = (0, 0, 1) from the normal map; the light along it, in each generation's register.
    textures[NORMALS]->Release();
    textures[NORMALS] = make_colour_texture(0x008080FF);  // gloss 0
    Inputs in;
    const struct {
        u32 slot;
        f32 expected_red;  // with the constants below and B's red 200/255
    } cases[] = {{9, (1.0f * 0.5f + 0.0f) * 200 / 255.0f}, {19, (1.0f * 0.5f + 0.0f) * 200 / 255.0f}};
    for (const auto& c : cases) {
        Inputs x = in;
        std::memset(x.c, 0, sizeof x.c);
        x.c[0][0] = x.c[0][1] = x.c[0][2] = 0.5f;  // light colour
        x.c[4][0] = x.c[4][1] = x.c[4][2] = 1.0f;  // diffuse (1.2); intensities (2.0)
        x.c[6][0] = 2, x.c[6][1] = -1, x.c[6][3] = 12;
        // Slot 9 reads its light packed from t2, slot 19 plain from t1. In both, 0.5 times the
        // base's red of 200 / 255 gives about 0.392.
        if (c.slot == 9) x.t[2] = {0.5f, 0.5f, 1.0f, 1};  // packed (0, 0, 1)
        else x.t[1] = {0, 0, 1, 1};
        if (c.slot == 19) x.c[4][0] = 1.0f, x.c[4][1] = x.c[4][2] = 0;
        const V4 got = draw(pixel_shaders[c.slot], x, stages_of(c.slot));
        // Gloss 0 removes the specular term, so red is the diffuse alone (N . L = 1, up to the
        // normal map's 8-bit rounding of 0.5 to 128/255).
        EXPECT_NEAR(got[0], c.expected_red, 3.0f / 255) << c.slot;
    }
}

}  // namespace
