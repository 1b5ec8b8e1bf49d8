// The fixed-function pipeline and shaders, each result against Direct3D 9's documented formula.
#include <functional>

#include "tests/compat/d3d9/d3d9_fixture.h"

namespace {
struct Colour {
    float r, g, b, a;
};
// Splits a packed colour into fractions for the expected-value formulas: 0xCC is 204, which
// becomes 0.8. bytes() goes back the other way, clamping as it does.
Colour colour(D3DCOLOR c) { return {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f, (c >> 24) / 255.f}; }
Rgba bytes(Colour c) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)}; }
// Applies f to alpha as well as to the colours. Cases with a single input pass a second colour
// that f ignores.
Colour map(Colour a, Colour b, const std::function<float(float, float)>& f) {
    return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), f(a.a, b.a)};
}
}  // namespace

TEST_F(DeviceTest, TextureStageCombiner) {
    unlit();
    // The four channels differ within each constant, so a swapped channel or argument shows in the
    // result. T is red 0.8, green 0.4, blue 0.2 and alpha 0.6.
    const D3DCOLOR T = 0x99CC6633, D = 0x80407FBF, F = 0xBF8040FF;
    const Colour t = colour(T), d = colour(D), f = colour(F);
    // With a single texel the coordinates and the filter cannot affect the result.
    IDirect3DTexture9* tex = texture(1, 1, D3DFMT_A8R8G8B8, {T});
    device->SetTexture(0, tex);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, F);
    auto mul = [](float x, float y) { return x * y; };
    // The three-argument op computes arg0 + arg1 x arg2. In "multiplyadd" red is 64 + 204 x 128 /
    // 255, about 166. "add saturates" has red 204 + 128 = 332, which stops at 255.
    struct Case {
        const char* name;
        DWORD op, arg0, arg1, arg2;
        Colour want;
        // With these defaults the cascade ends after stage 0, so a case names stage 1 values just
        // when it needs a second stage.
        DWORD op1 = D3DTOP_DISABLE, arg1_1 = D3DTA_CURRENT, arg1_2 = D3DTA_CURRENT;
    } cases[] = {
        {"disable gives diffuse", D3DTOP_DISABLE, 0, 0, 0, d},
        {"selectarg1 texture", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, t},
        {"selectarg1 diffuse", D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0, d},
        {"selectarg1 tfactor", D3DTOP_SELECTARG1, 0, D3DTA_TFACTOR, 0, f},
        {"current on stage 0 is diffuse", D3DTOP_SELECTARG1, 0, D3DTA_CURRENT, 0, d},
        {"selectarg2", D3DTOP_SELECTARG2, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, f},
        {"alpha replicate", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, {t.a, t.a, t.a, t.a}},
        {"complement", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, map(t, t, [](float x, float) { return 1 - x; })},
        {"modulate", D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, map(t, d, mul)},
        {"add saturates", D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, map(t, f, [](float x, float y) { return std::fmin(x + y, 1.f); })},
        {"multiplyadd", D3DTOP_MULTIPLYADD, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_TFACTOR,
         map(d, map(t, f, mul), [](float x, float y) { return std::fmin(x + y, 1.f); })},
        {"colorarg0 alpha replicate", D3DTOP_MULTIPLYADD, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         map(map(t, d, mul), t, [&](float x, float) { return std::fmin(f.a + x, 1.f); })},
        {"no texture ends the cascade", D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, d, D3DTOP_SELECTARG1,
         D3DTA_TFACTOR, D3DTA_TFACTOR},
        {"stage 1 modulates current", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, map(t, f, mul), D3DTOP_MODULATE,
         D3DTA_CURRENT, D3DTA_TFACTOR},
    };
    for (const Case& c : cases) {
        // strcmp returns zero for the one matching name, which leaves stage 0 without a texture.
        // Stage 0 still asks for one, so the cascade must end there and give diffuse D. If stage 1
        // ran, the pixel would be the texture factor F instead.
        device->SetTexture(0, std::strcmp(c.name, "no texture ends the cascade") ? tex : nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        // Alpha gets the same operation and arguments as colour, which lets one formula supply the
        // four wanted channels.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op == D3DTOP_DISABLE ? D3DTOP_DISABLE : c.op);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG0, c.arg0);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
        // Stage 1 is written for each case, so a two-stage case leaves nothing behind for the next
        // one.
        device->SetTextureStageState(1, D3DTSS_COLOROP, c.op1);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, c.arg1_1);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, c.arg1_2);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, c.op1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG1, c.arg1_1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG2, c.arg1_2);
        quad(-1, -1, 1, 1, D);
        expect_near(unpack(pixel(20, 20)), bytes(c.want), 2, c.name);
    }
    // The device holds its own reference to a bound texture, so it is unbound before the test
    // gives up its own.
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(DeviceTest, FixedFunctionLighting) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    // Emissive stays zero, and the lights below set no ambient of their own, so the ambient term
    // is the material's ambient times the render state alone.
    D3DMATERIAL9 m{};
    m.Diffuse = {0.8f, 0.6f, 0.4f, 1.f};
    m.Ambient = {0.2f, 0.4f, 0.2f, 1.f};
    m.Specular = {1.f, 1.f, 1.f, 1.f};
    m.Power = 4.f;
    device->SetMaterial(&m);
    // The vertices carry no colour, so the lit cases take their colours from the material. The
    // normals face the light, which sits at z = -1.
    struct V {
        float x, y, z, nx, ny, nz;
    } v[4] = {{-1, 1, .5f, 0, 0, -1}, {1, 1, .5f, 0, 0, -1}, {-1, -1, .5f, 0, 0, -1}, {1, -1, .5f, 0, 0, -1}};
    const float ga = 64 / 255.f;
    // Every corner of the quad sees the light alike, so the interpolated colour is the vertex formula.
    const float dist = std::sqrt(2.f + 1.5f * 1.5f), ndl_point = 1.5f / dist;
    // The corners lie at (±1, ±1, 0.5) and the light at (0, 0, -1), so dist is sqrt(4.25), about
    // 2.062. The divisor is then about 1.547 and att about 0.647.
    const float att = 1.f / (0.5f + 0.25f * dist + 0.125f * dist * dist);
    // A spot along +z from the light: rho = cos of the angle off its axis, between Phi / 2 and Theta / 2.
    const float rho = 1.5f / dist, inner = std::cos(0.1f), outer = std::cos(1.0f);
    // Falloff is 1 below, so the factor is linear between the cones: (0.728 - 0.540) / (0.995 -
    // 0.540), about 0.41.
    const float cone = (rho - outer) / (inner - outer);
    struct Case {
        const char* name;
        bool lighting;
        D3DLIGHTTYPE type;
        float range;
        Colour want;
        bool specular = false;
    };
    auto ambient = [&](int i) { return (&m.Ambient.r)[i] * ga; };
    Colour directional{}, point{}, far{}, spot{};
    for (int i = 0; i < 3; ++i) {
        // Must equal the l.Diffuse set in the loop below. The 0.8 in the directional term is the
        // cosine between the normal and the reversed direction (0, -0.6, 0.8). Directional red is
        // thus 0.05 + 0.8 x 0.8 = 0.69, or 176.
        float light[3] = {1.f, 0.5f, 0.25f};
        (&directional.r)[i] = ambient(i) + (&m.Diffuse.r)[i] * light[i] * 0.8f;
        (&point.r)[i] = ambient(i) + (&m.Diffuse.r)[i] * light[i] * ndl_point * att;
        (&spot.r)[i] = ambient(i) + (&m.Diffuse.r)[i] * light[i] * ndl_point * att * cone;
        (&far.r)[i] = ambient(i);
    }
    directional.a = point.a = far.a = spot.a = 1.f;
    // Specular with the local viewer: the half vector of the light and the eye directions at a corner.
    float lx = -1 / dist, lz = -1.5f / dist, ve = std::sqrt(1.f + 1.f + 0.25f), vx = -1 / ve, vz = -0.5f / ve;
    // Taken at the corner (1, 1, 0.5) with the eye at the origin. x and y are equal there, so hx
    // stands for both and is counted twice in the length.
    float hx = lx + vx, hz = lz + vz, hl = std::sqrt(2 * hx * hx + hz * hz);
    // The normal is (0, 0, -1), so its dot product with the half vector is -hz / hl, about 0.546.
    // The exponent must match m.Power. The result, about 0.057, is the same for red, green and
    // blue because the light and material specular are both white.
    float highlight = std::pow(-hz / hl, 4.f) * att;
    Colour shiny{std::fmin(point.r + highlight, 1.f), std::fmin(point.g + highlight, 1.f),
                 std::fmin(point.b + highlight, 1.f), 1.f};
    // The corners are about 2.06 from the light, so a range of 10 reaches them and a range of 1
    // does not, which leaves the ambient term. Directional lights have no range, so theirs is 0.
    Case cases[] = {
        {"unlit without colour is white", false, D3DLIGHT_DIRECTIONAL, 0, {1, 1, 1, 1}},
        {"directional", true, D3DLIGHT_DIRECTIONAL, 0, directional},
        {"point in range", true, D3DLIGHT_POINT, 10.f, point},
        {"point out of range leaves ambient", true, D3DLIGHT_POINT, 1.f, far},
        {"spot between its cones", true, D3DLIGHT_SPOT, 10.f, spot},
        {"point with specular, local viewer", true, D3DLIGHT_POINT, 10.f, shiny, true},
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_LIGHTING, c.lighting);
        D3DLIGHT9 l{};
        l.Type = c.type;
        l.Diffuse = {1.f, 0.5f, 0.25f, 1.f};
        l.Specular = {1.f, 1.f, 1.f, 1.f};
        device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        // Directions say which way the light travels, so +z runs from the light towards the quad.
        // Both vectors have unit length.
        l.Direction = c.type == D3DLIGHT_DIRECTIONAL ? D3DVECTOR{0, -0.6f, 0.8f} : D3DVECTOR{0, 0, 1};
        l.Position = {0, 0, -1};
        l.Range = c.range;
        l.Attenuation0 = 0.5f, l.Attenuation1 = 0.25f, l.Attenuation2 = 0.125f;
        // Theta and Phi are full cone angles, so 0.2 and 2.0 correspond to the half angles 0.1 and
        // 1.0 used for inner and outer.
        l.Theta = 0.2f, l.Phi = 2.0f, l.Falloff = 1.f;
        device->SetLight(0, &l);
        device->LightEnable(0, TRUE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        // Depth testing is left on and the depth buffer is not cleared between cases. The quads
        // share z = 0.5, so later ones pass through the default less-or-equal comparison. A
        // greater z in a later case would leave the old pixel in place.
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
        expect_near(unpack(pixel(32, 32)), bytes(c.want), 2, c.name);
    }
}

TEST_F(DeviceTest, TextureCoordinateTransformsAndGeneration) {
    unlit();
    // Four texels across: which one is sampled tells the generated u.
    IDirect3DTexture9* strip = texture(4, 1, D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device->SetTexture(0, strip);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // COUNT2 feeds (u, v, 1, 0): row 2 of the matrix is the translation.
    D3DMATRIX shift{};
    shift._11 = shift._22 = shift._33 = shift._44 = 1.f;
    shift._31 = 0.6f;
    device->SetTransform(D3DTS_TEXTURE0, &shift);
    // u0 and u1 are equal, so the whole quad samples at u = 0.1. The matrix is already set, but
    // the transform flags are still at their default of disabled, so the first texel, red, is
    // expected.
    quad(-1, -1, 1, 1, 0xFFFFFFFF, 0.5f, 0.1f, 0.f, 0.1f, 0.f);
    EXPECT_EQ(pixel(20, 20), 0xFFFF0000u) << "transform disabled";
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    quad(-1, -1, 1, 1, 0xFFFFFFFF, 0.5f, 0.1f, 0.f, 0.1f, 0.f);
    // Texels are 0.25 wide, so 0.7 falls in the third one, blue.
    EXPECT_EQ(pixel(20, 20), 0xFF0000FFu) << "u 0.1 + 0.6";

    // The camera-space reflection vector enters as (x, y, z, 1): u = 0.375 x + 0.3 z + 0.55 w.
    D3DMATRIX pick{};
    pick._11 = 0.375f, pick._31 = 0.3f, pick._41 = 0.55f;
    device->SetTransform(D3DTS_TEXTURE0, &pick);
    // The vertices drawn below have no texture coordinates; the stage makes them from the normal.
    // COUNT2 is still on from above, so pick turns the vector into u, and v comes out as 0.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // Without a local viewer the view direction is the same at each vertex, so R depends on the
    // normal alone and the quad samples a single texel.
    device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    // The wanted vectors equal 2(N.E)N - E with E = (0, 0, 1). For the second normal N.E is
    // -0.7071, which gives (-1, 0, 1) - (0, 0, 1) = (-1, 0, 0). u = 0.85 is in the last texel and
    // 0.175 in the first.
    struct Case {
        float nx, nz;
        DWORD want;
    } cases[] = {{0.f, -1.f, 0xFFFFFFFF},        // R = (0, 0, 1): u 0.85
                 {0.7071068f, -0.7071068f, 0xFFFF0000}};  // R = (-1, 0, 0): u 0.175
    for (const Case& c : cases) {
        struct V {
            float x, y, z, nx, ny, nz;
        } v[4] = {{-1, 1, .5f, c.nx, 0, c.nz}, {1, 1, .5f, c.nx, 0, c.nz}, {-1, -1, .5f, c.nx, 0, c.nz},
                  {1, -1, .5f, c.nx, 0, c.nz}};
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
        EXPECT_EQ(pixel(20, 20), c.want) << "normal x " << c.nx;
    }
    device->SetTexture(0, nullptr);
    strip->Release();
}

TEST_F(DeviceTest, BumpEnvironmentMapWithRotatedMatrixAndSignedDuDv) {
    unlit();
    // Stage 1 reads a column of four texels; the du/dv texel of stage 0 moves its v.
    IDirect3DTexture9* column = texture(1, 4, D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device->SetTexture(1, column);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 shows its texture unchanged, so the pixel read back tells which texel of the column
    // was hit.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // A stage uses the coordinate set of its own number by default, but the vertices have just set
    // 0.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // A quarter turn scaled by 0.5: dv' = du x M01 + dv x M11 = -0.5 du.
    auto f = [](float x) { DWORD d; std::memcpy(&d, &x, 4); return d; };
    // Render and stage states are DWORDs, so f passes the bits of the float, not its converted
    // value.
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, f(0.f));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, f(-0.5f));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, f(0.5f));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, f(0.f));
    // 0x40 is +64, a du of about 0.5, so v goes from 0.625 to about 0.37 and hits the second
    // texel. 0xC0 is -64 and moves v to about 0.88, the fourth. Zero stays in the third. Reading U
    // as unsigned would break the 0xC0 case.
    struct Case {
        DWORD dudv;  // V in the high byte, U in the low byte, signed
        DWORD want;
    } cases[] = {{0x0040, 0xFF00FF00}, {0x00C0, 0xFFFFFFFF}, {0x0000, 0xFF0000FF}};
    for (const Case& c : cases) {
        IDirect3DTexture9* bump = texture(1, 1, D3DFMT_V8U8, {c.dudv});
        device->SetTexture(0, bump);
        // The coordinates are constant over the quad, and v = 0.625 is the middle of the third
        // texel, which leaves room for an offset either way.
        quad(-1, -1, 1, 1, 0xFFFFFFFF, 0.5f, 0.5f, 0.625f, 0.5f, 0.625f);
        EXPECT_EQ(pixel(20, 20), c.want) << std::hex << c.dudv;
        device->SetTexture(0, nullptr);
        bump->Release();
    }
    device->SetTexture(1, nullptr);
    column->Release();
}

TEST_F(DeviceTest, BlendOperations) {
    unlit();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // No texture is bound, so alpha is taken from the vertex colour. The source-alpha factors then
    // see the alpha of the drawn colour.
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    struct Case {
        const char* name;
        DWORD op, src, dst;
        D3DCOLOR drawn;
        Rgba want;
    } cases[] = {
        {"revsubtract: dst - src", D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0xFF326496, {150, 100, 50, -1}},
        {"subtract mode: dst - src x a", D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80C8C8C8, {100, 100, 100, -1}},
        {"alpha", D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x40FFFFFF, {200 + 55 * 64 / 255, 200 + 55 * 64 / 255, 200 + 55 * 64 / 255, -1}},
        {"multiply", D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, {100, 100, 100, -1}},
    };
    for (const Case& c : cases) {
        // The result depends on what is already there, so each case starts again from 200 in red,
        // green and blue. Subtracting 200 x 128 / 255 leaves about 100, and 0x40 white over it
        // gives about 213.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC8C8C8, 1.f, 0);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dst);
        quad(-1, -1, 1, 1, c.drawn);
        expect_near(unpack(pixel(10, 10)), c.want, 2, c.name);
    }
}

TEST_F(DeviceTest, ShadersShareTheConstantFilesAndPixelModelsClampAsTheirs) {
    // The vertex shader fills the two inputs that the pixel shaders read: oD0 arrives as v0 and
    // oT0 as t0. Index 200 is expected to read register 95, the one given green 0.5 below.
    const char* vs =
        "// test vertex shader\n"
        "in vec4 POSITION0;\n"
        "void main() { oPos = vec4(POSITION0.xyz, 1.0); oD0 = c_rel(200.0); oT0 = c[3]; }\n";
    // The two sources differ just in the ps_1_1 line. Under that model the constant 2.0 is clamped
    // to 1.0, so red is 0.25 + 0.5 = 0.75. Without the line red is 0.5 + 0.5 = 1.0.
    const char* ps1 = "#pragma ps_1_1\nvoid main() { oC0 = vec4(c[0].x * 0.25 + 0.5, v0.g, t0.b, 1.0); }\n";
    const char* ps2 = "void main() { oC0 = vec4(c[0].x * 0.25 + 0.5, v0.g, t0.b, 1.0); }\n";
    IDirect3DVertexShader9* v = nullptr;
    IDirect3DPixelShader9 *p1 = nullptr, *p2 = nullptr;
    // The shader source text travels through the pointer that Direct3D declares for shader tokens.
    ASSERT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vs), &v), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(ps1), &p1), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(ps2), &p2), D3D_OK);
    // Starts as null and must still be null after the failed call, so a caller has nothing to
    // release.
    IDirect3DPixelShader9* broken = nullptr;
    EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>("void main() { oops }"), &broken),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(broken, nullptr);
    // c95 and c3 go to the vertex registers and pc0 to the pixel registers. The wanted green 128
    // and blue 64 come from the 0.5 in c95 and the 0.25 in c3.
    const float c95[4] = {0.f, 0.5f, 0.f, 1.f}, c3[4] = {0.f, 0.f, 0.25f, 0.f}, pc0[4] = {2.f, 0.f, 0.f, 0.f};
    device->SetVertexShaderConstantF(95, c95, 1);
    device->SetVertexShaderConstantF(3, c3, 1);
    device->SetPixelShaderConstantF(0, pc0, 1);
    // One three-float position at offset 0, which matches the stride of 12 bytes in the draws
    // below.
    D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &d), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(v);
    float quad_xyz[12] = {-1, 1, .5f, 1, 1, .5f, -1, -1, .5f, 1, -1, .5f};
    struct Case {
        IDirect3DPixelShader9* shader;
        int red;
    } cases[] = {{p1, to_byte(0.75f)}, {p2, 255}};
    for (const Case& c : cases) {
        device->SetPixelShader(c.shader);
        device->SetFVF(D3DFVF_XYZ);
        device->SetVertexDeclaration(d);  // the last of the two wins
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad_xyz, 12);
        expect_near(unpack(pixel(20, 20)), {c.red, 128, 64, -1}, 2, "shader pair");
    }
    // A vertex shader pairs with the fixed-function pixel stages through the same interface.
    device->SetPixelShader(nullptr);
    // Diffuse here is the oD0 of the vertex shader, which is still bound, so c95 shows through
    // directly as (0, 128, 0).
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad_xyz, 12);
    expect_near(unpack(pixel(20, 20)), {0, 128, 0, -1}, 2, "fixed-function pixel stages");
    // The shaders and the declaration are unbound before the test releases its own references to
    // them.
    device->SetVertexShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    d->Release();
    v->Release();
    p1->Release();
    p2->Release();
}

TEST_F(DeviceTest, LitColourSaturatesBeforeThePixelStages) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATERIAL9 m{};
    m.Diffuse = {1.f, 1.f, 1.f, 1.f};
    device->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    // Four times full brightness on a white material facing the light gives 4.0. Clamped to 1.0
    // and multiplied by 128 / 255, it becomes 128. If the clamp came after the pixel stage, 4.0 x
    // 0.5 would show as 255.
    l.Diffuse = {4.f, 4.f, 4.f, 1.f};
    l.Direction = {0, 0, 1};
    device->SetLight(0, &l);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    // The modulate has to be in the pixel stage, after lighting, because a dimmer light or
    // material would give the same pixel whether or not the vertex colour was clamped.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    struct V {
        float x, y, z, nx, ny, nz;
    } v[4] = {{-1, 1, .5f, 0, 0, -1}, {1, 1, .5f, 0, 0, -1}, {-1, -1, .5f, 0, 0, -1}, {1, -1, .5f, 0, 0, -1}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    expect_near(unpack(pixel(20, 20)), {128, 128, 128, -1}, 2, "saturated 4.0 times 0.5");
}
