// Each family of part vertex shaders run on the device for one vertex, its outputs read back
// through a pixel shader that writes them out, and compared with the formulas the shaders
// implement, computed here on the CPU.
#include <cmath>
#include <cstring>
#include <map>

#include "render/device.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"
#include "tests/render/render_fixture.h"

namespace {

// The zero defaults let a sum such as lit_sum start without an initializer.
struct V3 {
    f32 x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
f32 dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero: the division would give infinity and the product NaN.
V3 normalize(V3 a) { return a * (1.0f / std::sqrt(dot(a, a))); }
f32 dot4(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

using V4 = std::array<f32, 4>;
V4 v4(V3 v, f32 w) { return {v.x, v.y, v.z, w}; }
// Maps -1..1 to 0..1 so that a direction fits a colour register: -0.3 becomes 0.35.
V4 packed(V3 v) { return {v.x * 0.5f + 0.5f, v.y * 0.5f + 0.5f, v.z * 0.5f + 0.5f, 0.0f}; }

// The constant file the shaders read, filled with one scene.
struct Constants {
    // Registers 0 to 95, uploaded to the device as one block and read by reference() under the
    // same numbers, so both sides work from one copy.
    f32 c[96][4] = {};
    V3 row(int r) const { return {c[r][0], c[r][1], c[r][2]}; }
    void set(int r, V3 v, f32 w) { c[r][0] = v.x, c[r][1] = v.y, c[r][2] = v.z, c[r][3] = w; }
    void set(int r, f32 x, f32 y, f32 z, f32 w) { c[r][0] = x, c[r][1] = y, c[r][2] = z, c[r][3] = w; }
};

// One vertex of every key.
struct Vertex {
    // Three keys are always filled in; layouts with fewer keys use the first ones.
    V3 p[3], n[3], t[3];
    f32 u = 0.25f, v = 0.75f;
};

// Layouts go in pairs by key count, 0 and 1 for one key, 2 and 3 for two, then three, and the odd
// one of each pair adds tangents.
u32 key_count(u32 layout) { return layout <= 1 ? 1 : (layout <= 3 ? 2 : 3); }
bool tangents(u32 layout) { return layout == 1 || layout == 3 || layout == 5; }

// The bytes of a vertex in the layout of a format, keys and their elements in the table's order.
std::vector<f32> vertex_bytes(const Vertex& v, VertexFormat format, V3 offset) {
    const u32 layout = layout_index(format);
    const u32 keys = key_count(layout);
    std::vector<f32> out;
    const auto put = [&](V3 a) { out.insert(out.end(), {a.x, a.y, a.z}); };
    for (u32 k = 0; k < keys; ++k) {
        // The offset goes to each key alike. Since the blend weights sum to 1, the blended
        // position moves by exactly that offset.
        put(v.p[k] + offset);
        put(v.n[k]);
    }
    out.push_back(v.u);
    out.push_back(v.v);
    // Tangents come after the texture coordinates instead of beside their keys: two keys with
    // tangents take 12 + 2 + 6 = 20 floats.
    if (tangents(layout))
        for (u32 k = 0; k < keys; ++k) put(v.t[k]);
    return out;
}

struct Outputs {
    std::map<std::string, V4> regs;  // "oD0", "oT3", ...: the components the shader writes
    std::map<std::string, int> components;  // how many of them (3: rgb or xyz, 2: xy, 4: all)
    void put(const std::string& r, V4 v, int count) {
        regs[r] = v;
        components[r] = count;
    }
};

// Applied to the oD registers, whose values reach the pixel shader clamped to 0..1. The oT
// registers are expected unclamped.
V4 saturate(V4 v) {
    for (f32& x : v) x = std::fmin(std::fmax(x, 0.0f), 1.0f);
    return v;
}

// What the shader's formulas give for one vertex, computed on the CPU.
Outputs reference(u32 family, u32 method, u32 n, u32 layout, const Vertex& vx, const Constants& k) {
    // Families 3, 4 and 5 exist for one method each, so whatever the caller passed is replaced.
    if (family == 5) method = 2;
    if (family == 3 || family == 4) method = 5;
    const u32 keys = key_count(layout);
    const f32* w = k.c[24];
    V3 P = vx.p[0], N = vx.n[0], T = vx.t[0];
    if (keys >= 2) {
        P = vx.p[0] * w[0] + vx.p[1] * w[1];
        N = vx.n[0] * w[0] + vx.n[1] * w[1];
        T = vx.t[0] * w[0] + vx.t[1] * w[1];
    }
    if (keys == 3) {
        P = P + vx.p[2] * w[2];
        N = N + vx.n[2] * w[2];
        T = T + vx.t[2] * w[2];
    }
    const f32 P1[4] = {P.x, P.y, P.z, 1};
    const V3 Pw = {dot4(P1, k.c[4]), dot4(P1, k.c[5]), dot4(P1, k.c[6])};
    // Rotates a direction by three registers and ignores their fourth component, which keeps the
    // translation out of normals and tangents.
    const auto by_rows = [&](V3 v, int r) { return V3{dot(v, k.row(r)), dot(v, k.row(r + 1)), dot(v, k.row(r + 2))}; };
    const V3 eye = k.row(26);
    const auto uv = [&](int r) {
        const f32 t[4] = {vx.u, vx.v, 0, 1};
        return V4{dot4(t, k.c[r]), dot4(t, k.c[r + 1]), 0, 0};
    };
    V3 L[4];
    // Light 0 is directional: c[28] holds the way it travels, so the vector towards it is the
    // negative. The others are points, and their direction depends on the vertex's world position.
    L[0] = -k.row(28);
    for (u32 i = 1; i < n; ++i) L[i] = normalize(k.row(28 + i) - Pw);

    Outputs o;
    if (family == 6) return o;
    const bool lit = method <= 1;
    V3 Nn, Nr, Tr, B;
    if (lit) {
        Nn = normalize(by_rows(N, 4));
    } else {
        Nr = by_rows(N, 90);
        Tr = by_rows(T, 90);
        // With one key the rotation keeps the unit length of the input. Blending several keys
        // shortens the vectors, so they are normalized again, before B is derived from them.
        if (keys >= 2) Nr = normalize(Nr), Tr = normalize(Tr);
        B = cross(Nr, Tr);
        Nn = Nr;
    }
    const V3 R = eye - Nn * (2 * dot(Nn, eye));
    // y and z change places and 1.5 fills the fourth component: R = (0, 0.6, 0.8) gives e = (-0.5,
    // 0.3, 0.1, 1.5). The fourth column of c[12] and c[13] is therefore scaled by 1.5 in e_mapped.
    const f32 e[4] = {R.x - 0.5f, R.z - 0.5f, R.y - 0.5f, 1.5f};
    const V4 e4 = {e[0], e[1], e[2], e[3]};
    const V4 e_mapped = {dot4(e, k.c[12]), dot4(e, k.c[13]), 0, 0};

    if (lit) {
        if (n >= 1) {
            V4 d = {k.c[27][0], k.c[27][1], k.c[27][2], k.c[27][3]}, s = {0, 0, 0, 0};
            for (u32 i = 0; i < n; ++i) {
                const f32 nl = dot(Nn, L[i]);
                for (int c = 0; c < 4; ++c) d[c] += std::fmax(nl, 0.0f) * k.c[36 + i][c];
                // For light 0 the half vector comes ready from c[54]. The scene stores
                // normalize(eye + sun) there, whose negative is what normalize(L[0] - eye) would
                // give, as L[0] is -sun.
                const V3 H = i == 0 ? -k.row(54) : normalize(L[i] - eye);
                const f32 nh = dot(Nn, H);
                // A light behind the surface adds no highlight, even where the half vector still
                // faces the normal.
                if (nl > 0 && nh > 0)
                    for (int c = 0; c < 4; ++c) s[c] += std::pow(nh, k.c[52][3]) * k.c[44 + i][c];
            }
            o.put("oD0", saturate(d), 4);
            if (method == 1) o.put("oD1", saturate(s), 4);
        }
        // Without a base texture the reflection coordinates take oT0; family 1 needs oT0 for the
        // texture and moves them to oT1.
        if (family == 0) o.put("oT0", e4, 4);
        else o.put("oT0", uv(8), 2);
        if (family == 1) o.put("oT1", e4, 4);
        return o;
    }

    // Takes a vector into the space of the tangent, bitangent and normal, where the normal map's
    // vectors live.
    const auto ts = [&](V3 v) { return V3{dot(Tr, v), dot(B, v), dot(Nr, v)}; };
    const V3 V = ts(-eye);
    V3 Lt[4], Ht[4];
    for (u32 i = 0; i < n; ++i) Lt[i] = ts(L[i]), Ht[i] = normalize(V + Lt[i]);

    if (method == 2) {
        // Method 2 merges the lights into one direction for the bump term. Light 0 is weighted by
        // c[28].w and the others by the w of their colour register; the scene gives c[28].w and
        // c[36].w different values, so a mix-up would show.
        V3 S = L[0] * k.c[28][3];
        for (u32 i = 1; i < n; ++i) S = S + L[i] * k.c[36 + i][3];
        const V3 Lc = normalize(ts(S));
        const V3 Hc = normalize(V + Lc);
        V3 lit_sum;
        for (u32 i = 0; i < n; ++i) lit_sum = lit_sum + k.row(36 + i) * std::fmax(dot(Nr, L[i]), 0.0f);
        // Here the light direction goes to oD1 and the half vector to oT1. In the other branch oT1
        // holds the reflection coordinates, so the half vector takes oD1, and the ambient colour
        // c[27] is added to oD0.
        if (family == 2 || family == 5) {
            o.put("oD0", saturate(v4(lit_sum, 0)), 3);
            o.put("oD1", saturate(packed(Lc)), 3);
            o.put("oT1", packed(Hc), 3);
            o.put("oT0", uv(8), 2);
            o.put("oT2", uv(16), 2);
            if (family == 5) o.put("oT3", uv(20), 2);
        } else {
            o.put("oD0", saturate(v4(k.row(27) + lit_sum, 0)), 3);
            o.put("oD1", saturate(packed(Hc)), 3);
            o.put("oT0", uv(8), 2);
            o.put("oT1", e_mapped, 2);
            o.put("oT2", uv(16), 2);
            if (family == 1) o.put("oT3", uv(20), 2);
        }
        return o;
    }
    if (method == 3) {
        o.put("oT0", uv(8), 2);
        o.put("oT1", uv(12), 2);
        // Up to three light vectors are sent packed. With four, the two in texture registers go
        // plain and the two in colour registers stay packed, since those cannot carry negative
        // values.
        if (n >= 1 && n <= 3) o.put("oT2", packed(Lt[0]), 3);
        if (n == 2 || n == 3) o.put("oT3", packed(Lt[1]), 3);
        if (n == 3) o.put("oD0", saturate(packed(Lt[2])), 3);
        if (n == 4) {
            o.put("oT2", v4(Lt[0], 0), 3);
            o.put("oT3", v4(Lt[1], 0), 3);
            o.put("oD0", saturate(packed(Lt[2])), 3);
            o.put("oD1", saturate(packed(Lt[3])), 3);
        }
        return o;
    }
    // One and two lights send both light and half vectors. From three on there is room for the
    // half vectors alone, and oT1 holds the first of them instead of a second set of coordinates.
    if (method == 4) {
        o.put("oT0", uv(8), 2);
        if (n == 1) {
            o.put("oT1", uv(12), 2);
            o.put("oT2", packed(Lt[0]), 3);
            o.put("oT3", packed(Ht[0]), 3);
        } else if (n == 2) {
            o.put("oT1", uv(12), 2);
            o.put("oD0", saturate(packed(Lt[0])), 3);
            o.put("oD1", saturate(packed(Lt[1])), 3);
            o.put("oT2", v4(Ht[0], 0), 3);
            o.put("oT3", v4(Ht[1], 0), 3);
        } else if (n == 3) {
            o.put("oT1", packed(Ht[0]), 3);
            o.put("oT2", packed(Ht[1]), 3);
            o.put("oT3", packed(Ht[2]), 3);
        } else if (n == 4) {
            o.put("oT1", v4(Ht[0], 0), 3);
            o.put("oT2", v4(Ht[1], 0), 3);
            o.put("oT3", v4(Ht[2], 0), 3);
            o.put("oD0", saturate(packed(Ht[3])), 3);
        }
        return o;
    }
    // Method 5 and the two families for pixel shaders 2.0.
    o.put("oT0", uv(8), 2);
    // The first three lights fill oT1 to oT3 with light vectors and oT4 to oT6 with half vectors,
    // so a fourth has to use the colour registers.
    for (u32 i = 0; i < n && i < 3; ++i) {
        o.put("oT" + std::to_string(1 + i), v4(Lt[i], 0), 3);
        o.put("oT" + std::to_string(4 + i), v4(Ht[i], 0), 3);
    }
    if (n == 4) {
        o.put("oD0", saturate(packed(Lt[3])), 3);
        // Family 2 leaves oT7 free for the fourth half vector; families 3 and 4 use it for texture
        // coordinates, so theirs goes packed into oD1.
        if (family == 2) o.put("oT7", v4(Ht[3], 0), 3);
        else o.put("oD1", saturate(packed(Ht[3])), 3);
    }
    if (family == 3) o.put("oT7", e_mapped, 2);
    if (family == 4) o.put("oT7", uv(12), 2);
    return o;
}

// Rows of a row-vector matrix's transpose, as the shaders read them.
void put_transposed(Constants& k, int r, const f32 m[4][4], int rows) {
    // A column of the matrix becomes a register, so one dot product yields one coordinate: the
    // world shift of 0.5 in m[3][0] lands in c[4].w.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 4; ++j) k.c[r + i][j] = m[j][i];
}

Constants scene(u32 layout) {
    Constants k;
    // World: a turn about y and a shift.
    const f32 a = 0.4f;
    const f32 world[4][4] = {{std::cos(a), 0, -std::sin(a), 0}, {0, 1, 0, 0}, {std::sin(a), 0, std::cos(a), 0},
                             {0.5f, 0.2f, -0.3f, 1}};
    put_transposed(k, 4, world, 4);
    // The part's rotation: a turn about x.
    const f32 b = 0.3f;
    const f32 rot[4][4] = {{1, 0, 0, 0}, {0, std::cos(b), std::sin(b), 0}, {0, -std::sin(b), std::cos(b), 0}, {0, 0, 0, 1}};
    put_transposed(k, 90, rot, 3);
    // The test vertex's coordinates (0.25, 0.75) become u = 0.3 + 0.075 + 0.05 = 0.425 and v =
    // 0.05 + 0.675 - 0.1 = 0.625 through these two rows.
    k.set(8, 1.2f, 0.1f, 0, 0.05f);
    k.set(9, 0.2f, 0.9f, 0, -0.1f);
    k.set(12, 0.3f, -0.2f, 0.1f, 0.4f);
    k.set(13, -0.1f, 0.25f, 0.3f, 0.2f);
    k.set(16, 0.5f, 0, 0, 0.25f);
    k.set(17, 0, 0.5f, 0, 0.5f);
    k.set(20, 2, 0, 0, -0.5f);
    k.set(21, 0, 1.5f, 0, 0.1f);
    // The weights must sum to 1 over the keys the layout has, or the offsets added in vertex_bytes
    // would be scaled.
    if (layout == 2 || layout == 3) k.set(24, 0.25f, 0.75f, 0, 0);
    else k.set(24, 0.2f, 0.3f, 0.5f, 0);
    const V3 eye = normalize({0.1f, -0.3f, 0.95f});
    k.set(26, eye, 0);
    k.set(27, 0.1f, 0.15f, 0.2f, 0.25f);
    const V3 sun = normalize({0.3f, -0.8f, 0.5f});
    k.set(28, sun, 0.5f);
    k.set(29, {2, 3, 1}, 0.5f);
    k.set(30, {-1, 2, 2}, 0.5f);
    k.set(31, {0.5f, -2, 3}, 0.5f);
    // The colours of the four lights differ from one another, so a shader that took the wrong
    // register would miss the expected sum. Their w also serves as the weight in method 2.
    k.set(36, 0.5f, 0.4f, 0.3f, 0.6f);
    k.set(37, 0.2f, 0.3f, 0.1f, 0.4f);
    k.set(38, 0.3f, 0.1f, 0.2f, 0.3f);
    k.set(39, 0.1f, 0.2f, 0.3f, 0.5f);
    k.set(44, 0.4f, 0.3f, 0.2f, 0.1f);
    k.set(45, 0.3f, 0.3f, 0.3f, 0.3f);
    k.set(46, 0.2f, 0.1f, 0.4f, 0.2f);
    k.set(47, 0.1f, 0.4f, 0.2f, 0.3f);
    k.set(52, 0, 0, 0, 12);
    k.set(54, normalize(eye + sun), sun.x);
    return k;
}

// Normals and tangents have unit length but are not perpendicular, so the bitangent is shorter
// than 1; reference() does not normalize it either.
Vertex sample_vertex() {
    Vertex v;
    v.p[0] = {0.3f, -0.2f, 0.5f};
    v.p[1] = {0.1f, 0.4f, -0.3f};
    v.p[2] = {-0.2f, 0.1f, 0.2f};
    v.n[0] = normalize({0.2f, 0.9f, 0.3f});
    v.n[1] = normalize({-0.3f, 0.8f, 0.4f});
    v.n[2] = normalize({0.5f, 0.5f, -0.6f});
    v.t[0] = normalize({1, 0.1f, -0.2f});
    v.t[1] = normalize({0.9f, -0.2f, 0.3f});
    v.t[2] = normalize({0.7f, 0.3f, 0.6f});
    return v;
}

struct Case {
    u32 family, method, n;
    VertexFormat format;
};

// The ensure call has to come first, as it fills the table entry read after it. Families 3 to 6
// ignore the method, and family 5 also the format.
IDirect3DVertexShader9* table_entry(const Case& c) {
    const u32 l = layout_index(c.format);
    switch (c.family) {
    case 0: ensure_reflection_shader(c.method, c.n, c.format); return reflection_shaders[c.method][c.n][l];
    case 1:
        ensure_texture_reflection_shader(c.method, c.n, c.format);
        return texture_reflection_shaders[c.method][c.n][l];
    case 2: ensure_texture_shader(c.method, c.n, c.format); return texture_shaders[c.method][c.n][l];
    case 3: ensure_reflection_ps2_shader(c.n, c.format); return reflection_ps2_shaders[c.n][l];
    case 4: ensure_layer_ps2_shader(c.n, c.format); return layer_ps2_shaders[c.n][l];
    case 5: ensure_layer_bump_shader(c.n); return layer_bump_shaders[c.n];
    default: ensure_position_shader(c.format); return position_shaders[l];
    }
}

// Reads one output register: the pixel shader writes it scaled into 0..1.
using ShaderCache = std::map<std::string, IDirect3DPixelShader9*>;

V4 read_output(ShaderCache& shaders, const std::string& reg, f32 scale, const std::vector<f32>& vertices,
               UINT stride) {
    const std::string input = reg == "oD0" ? "v0" : reg == "oD1" ? "v1" : "t" + reg.substr(2);
    // The scale is written into the shader's source, so it has to be part of the cache key.
    const std::string key = input + std::to_string(scale);
    IDirect3DPixelShader9*& ps = shaders[key];
    if (!ps) ps = make_pixel_shader("void main() { oC0 = " + input + " * " + std::to_string(scale) + " + 0.5; }");
    d3d_device->SetPixelShader(ps);
    TestTarget target;
    d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices.data(), stride);
    const Colour c = target.read();
    V4 out;
    // Undoes the mapping of the pixel shader: -1.5 at scale 0.25 is drawn as 0.125 and comes back
    // as (0.125 - 0.5) / 0.25 = -1.5.
    for (int i = 0; i < 4; ++i) out[i] = (c[i] - 0.5f) / scale;
    return out;
}

using PartVertexShadersTest = RenderTest;

TEST_F(PartVertexShadersTest, EachFamilyComputesItsFormulas) {
    ASSERT_TRUE(create());
    d3d_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const Case cases[] = {
        {2, 0, 2, VERTEX_MORPH2},   {2, 1, 3, VERTEX_MORPH3},   {2, 0, 1, VERTEX_MORPH3_T},
        {2, 2, 2, VERTEX_PNTT},     {2, 3, 4, VERTEX_MORPH2_T}, {2, 3, 2, VERTEX_PNTT},
        {2, 4, 1, VERTEX_PNTT},     {2, 4, 2, VERTEX_PNTT},     {2, 4, 3, VERTEX_MORPH3_T},
        {2, 4, 4, VERTEX_PNTT},     {2, 5, 4, VERTEX_MORPH3_T}, {2, 5, 2, VERTEX_PNTT},
        {0, 0, 1, VERTEX_MORPH2},   {0, 1, 4, VERTEX_MORPH3},   {0, 2, 3, VERTEX_PNTT},
        {1, 1, 2, VERTEX_MORPH2_T}, {1, 2, 1, VERTEX_MORPH3_T}, {3, 0, 4, VERTEX_PNTT},
        {3, 0, 2, VERTEX_MORPH2_T}, {4, 0, 4, VERTEX_MORPH3_T}, {5, 0, 3, VERTEX_PNTT},
        {6, 0, 0, VERTEX_MORPH3},
    };
    const Vertex vertex = sample_vertex();
    ShaderCache shaders;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "family " << c.family << " method " << c.method << " n " << c.n
                                          << " format " << c.format);
        const u32 layout = layout_index(c.format);
        Constants k = scene(layout);
        // Clip space: the blended position, magnified so that three vertices a hair apart cover the
        // target while every other input stays the same to within 1e-4.
        const f32 K = 1e4f;
        const f32* w = k.c[24];
        V3 P = vertex.p[0];
        if (key_count(layout) >= 2) P = vertex.p[0] * w[0] + vertex.p[1] * w[1];
        if (key_count(layout) == 3) P = P + vertex.p[2] * w[2];
        // Clip x becomes K * (x - P.x): corner offsets of -1 / K and 3 / K land on -1 and 3, a
        // triangle that covers the target. Row 2 fixes the depth at 0.5 and row 3 sets w to 1.
        k.set(0, K, 0, 0, -K * P.x);
        k.set(1, 0, K, 0, -K * P.y);
        k.set(2, 0, 0, 0, 0.5f);
        k.set(3, 0, 0, 0, 1);
        d3d_device->SetVertexShaderConstantF(0, &k.c[0][0], 96);

        IDirect3DVertexShader9* shader = table_entry(c);
        ASSERT_NE(shader, nullptr);
        d3d_device->SetVertexShader(shader);
        d3d_device->SetVertexDeclaration(vertex_declarations[vertex_declaration_index(c.format)]);
        std::vector<f32> vertices;
        const V3 corners[3] = {{-1 / K, -1 / K, 0}, {3 / K, -1 / K, 0}, {-1 / K, 3 / K, 0}};
        for (V3 corner : corners) {
            std::vector<f32> one = vertex_bytes(vertex, c.format, corner);
            vertices.insert(vertices.end(), one.begin(), one.end());
        }
        const UINT stride = get_vertex_stride(c.format);
        // Checked before drawing, because a stride larger than the assembled vertex would make the
        // draw read past the end of the vector.
        ASSERT_EQ(vertices.size() * 4, 3u * stride);

        const Outputs expected = reference(c.family, c.method, c.n, layout, vertex, k);
        if (c.family == 6) {
            // Family 6 has no outputs to compare, so any register serves to show coverage. An
            // undrawn black target would read back as (0 - 0.5) / 0.5 = -1.
            const V4 covered = read_output(shaders, "oD0", 0.5f, vertices, stride);
            EXPECT_NEAR(covered[0], 0.0f, 0.01f);  // drawn: the cleared black became 0.5
            continue;
        }
        ASSERT_FALSE(expected.regs.empty());
        for (const auto& [reg, value] : expected.regs) {
            f32 largest = 0;
            for (f32 x : value) largest = std::fmax(largest, std::fabs(x));
            // A scale s can show values up to 0.5 / s, that is 1, 2 or 5. The finest one that fits
            // is chosen because the 8-bit error grows as it shrinks: the tolerance below is about
            // 0.013 at 0.5 and 0.063 at 0.1.
            const f32 scale = largest <= 0.99f ? 0.5f : (largest <= 1.95f ? 0.25f : 0.1f);
            const V4 got = read_output(shaders, reg, scale, vertices, stride);
            const int count = expected.components.at(reg);
            for (int i = 0; i < count; ++i)
                EXPECT_NEAR(got[i], value[i], 1.6f / (255 * scale)) << reg << "[" << i << "]";
        }
    }
    // The shaders are unbound before the cached ones are released.
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    for (auto& [key, shader] : shaders) shader->Release();
}

}  // namespace
