// The pixel shaders of the bump paths, by slot. Slots 0-8 are of the 1.1 model, 9-17 of 1.2 (the
// `#pragma ps_1_x` line makes the device read their constants clamped to [-1, 1] and saturate
// their colour, as those models do), 19-37 of 2.0. Inputs: v0, v1 the colours of the vertex
// shader, t0..t7 its texture coordinates, s0..s7 the textures of the stages.
#include "render/shaders/shader_sources.h"

namespace {

// Helpers of every 1.x shader: the _bx2 expansion of a packed direction and the two specular
// curves of these models (s1 for 1.1, s2 for 1.2), from s = sat(N . H).
const char* const ps1_common = R"glsl(
float sat(float x) { return clamp(x, 0.0, 1.0); }
vec3 sat(vec3 x) { return clamp(x, 0.0, 1.0); }
vec3 bx2(vec3 v) { return v * 2.0 - 1.0; }
float curve1(vec3 N, vec3 H, float gloss) {
    float s = sat(dot(N, H));
    float q = sat(sat(4.0 * (s * s + c[4].w)));
    return sat(q * q * gloss);
}
float curve2(vec3 N, vec3 H) {
    float s = sat(dot(N, H));
    float a = sat(2.0 * (s + c[4].w));
    return sat(4.0 * (a * a + c[5].w));
}
// The reflection map at its coordinates moved by the du/dv map (identity bump matrix).
vec4 bumped_reflection() { return texture(s1, t1.xy + texture(s0, t0.xy).rg); }
)glsl";

// Slots 0, 1, 6, 7: the per-vertex diffuse D0 shaped by the per-pixel N . L, softened by c5.w.
const char* const ps11_bump = R"glsl(
void main() {
    vec4 nm = texture(s0, t0.xy);
    vec3 N = bx2(nm.rgb);
    vec3 L = bx2(v1.rgb);
    vec4 B = texture(s2, t2.xy);
    vec3 D0 = v0.rgb;
    float d = sat(dot(N, L));
    float f = sat(d - c[5].w);
    vec3 X = f * d * D0 + (1.0 - f) * D0;
#if !SPECULAR
    X *= D0;
#endif
    vec3 rgb = (X * c[1].rgb + c[0].rgb) * B.rgb;
#if SPECULAR
    float s1 = curve1(N, bx2(t1.rgb), nm.a);
#if LAYER
    rgb += s1 * c[2].a;
#else
    rgb += c[2].rgb * s1;
#endif
#endif
#if LAYER
    rgb += texture(s3, t3.xy).rgb * c[6].a;
#endif
    oC0 = vec4(rgb, B.a);
}
)glsl";

// Slots 2-5: the bump-environment reflection, alone or over a base texture in stage 3.
const char* const ps11_reflection = R"glsl(
void main() {
    vec4 E = bumped_reflection();
    vec3 D0 = v0.rgb;
#if BASE
    vec4 B = texture(s3, t3.xy);
    vec3 rgb = B.rgb * D0 + E.rgb * B.a * c[0].a;
#else
    vec3 rgb = E.rgb * D0;
#endif
#if SPECULAR
    vec4 nm = texture(s2, t2.xy);
    rgb += c[2].rgb * curve1(bx2(nm.rgb), bx2(v1.rgb), nm.a);
#endif
    oC0 = vec4(rgb, c[0].a);
}
)glsl";

// Slots 8-17: per-pixel lighting of up to four lights; stage 0 normal map, stage 1 base.
// Where each light and half vector arrives follows the vertex shaders of methods 3 and 4.
const char* const ps12_lighting = R"glsl(
void main() {
    vec4 nm = texture(s0, t0.xy);
    vec3 N = bx2(nm.rgb);
    float g = nm.a;
    vec4 B = texture(s1, t1.xy);
#if SLOT == 8
    oC0 = vec4(c[5].rgb * B.rgb, B.a);
#elif SLOT >= 9 && SLOT <= 12
    vec3 sum = vec3(0.0);
#if SLOT == 9
    sum = sat(dot(N, bx2(t2.rgb))) * c[0].rgb;
#elif SLOT == 10
    sum = sat(dot(N, bx2(t2.rgb))) * c[0].rgb + sat(dot(N, bx2(t3.rgb))) * c[1].rgb;
#elif SLOT == 11
    sum = sat(dot(N, bx2(t2.rgb))) * c[0].rgb + sat(dot(N, bx2(t3.rgb))) * c[1].rgb +
          sat(dot(N, bx2(v0.rgb))) * c[2].rgb;
#else
    sum = sat(dot(N, t2.xyz) * c[0].rgb) + sat(dot(N, t3.xyz)) * c[1].rgb +
          sat(dot(N, bx2(v0.rgb))) * c[2].rgb + sat(dot(N, bx2(v1.rgb))) * c[3].rgb;
#endif
    oC0 = vec4((sum * c[4].rgb + c[5].rgb) * B.rgb, B.a);
#elif SLOT == 14
    vec3 L0 = bx2(t2.rgb), H0 = bx2(t3.rgb);
    vec3 rgb = (sat(dot(N, L0)) * c[0].rgb * c[4].rgb + c[5].rgb) * B.rgb + curve2(N, H0) * c[0].a * g;
    oC0 = vec4(rgb, B.a);
#elif SLOT == 15
    vec3 L0 = bx2(v0.rgb), L1 = bx2(v1.rgb), H0 = t2.xyz, H1 = t3.xyz;
    vec3 lit = sat(dot(N, L0)) * c[0].rgb + sat(dot(N, L1)) * c[1].rgb;
    vec3 rgb = (lit * c[4].rgb + c[5].rgb) * B.rgb + (curve2(N, H0) * c[0].a + curve2(N, H1) * c[1].a) * g;
    oC0 = vec4(rgb, B.a);
#elif SLOT == 16
    float s = curve2(N, bx2(t1.rgb)) * c[0].a + curve2(N, bx2(t2.rgb)) * c[1].a + curve2(N, bx2(t3.rgb)) * c[2].a;
    oC0 = vec4(vec3(s * g), c[6].a);
#elif SLOT == 17
    float s = curve2(N, t1.xyz) * c[0].a + curve2(N, t2.xyz) * c[1].a + curve2(N, t3.xyz) * c[2].a +
              curve2(N, bx2(v0.rgb)) * c[3].a;
    oC0 = vec4(vec3(s * g), c[6].a);
#endif
}
)glsl";

// Slots 19-37: diffuse and power specular of n lights; c0..c3 the light colours times the
// diffuse colour, c4 the specular intensities, c5 the ambient term, c6 (2, -1, 0, power).
//   GROUP 1 over a base texture (stage 1), 2 over the bumped reflection (stage 1 at t7 moved by
//   the du/dv map of stage 2), 3 base (stage 3) plus bumped reflection, 4 base plus a second
//   layer (stage 2 at t7).
const char* const ps20_lighting = R"glsl(
float sat(float x) { return clamp(x, 0.0, 1.0); }
void main() {
    vec4 nm = texture(s0, t0.xy);
    vec3 N = nm.rgb * c[6].x + c[6].y;
    float g = nm.a;
    vec3 L[4], H[4];
    L[0] = t1.xyz; L[1] = t2.xyz; L[2] = t3.xyz; L[3] = v0.rgb * 2.0 - 1.0;
    H[0] = t4.xyz; H[1] = t5.xyz; H[2] = t6.xyz;
#if GROUP == 1
    H[3] = t7.xyz;
#else
    H[3] = v1.rgb * 2.0 - 1.0;
#endif
    vec4 D = c[5];
    float S = 0.0;
    for (int i = 0; i < LIGHTS; ++i) {
        D += sat(dot(L[i], N)) * c[i];
        float h = sat(dot(H[i], N));
        S += (h > 0.0 ? pow(h, c[6].w) : 0.0) * c[4][i];
    }
    S = sat(S * g);
#if GROUP == 1
    vec4 B = texture(s1, t0.xy);
    oC0 = vec4(D.rgb * B.rgb + S, B.a);
#elif GROUP == 2
    vec4 E = texture(s1, t7.xy + texture(s2, t0.xy).rg);
    oC0 = vec4(D.rgb * E.rgb + S, E.a);
#elif GROUP == 3
    vec4 E = texture(s1, t7.xy + texture(s2, t0.xy).rg);
    vec4 B = texture(s3, t0.xy);
    oC0.rgb = D.rgb * B.rgb + S + E.rgb * B.a * c[7].a;
    oC0.a = E.a * B.a * c[7].a + D.a;
#else
    vec4 B = texture(s1, t0.xy);
    vec4 Y = texture(s2, t7.xy);
    oC0.rgb = D.rgb * B.rgb + S + Y.rgb * c[7].a;
    oC0.a = Y.a * c[7].a + D.a;
#endif
}
)glsl";

std::string define(const char* name, u32 value) { return std::string("#define ") + name + " " + std::to_string(value) + "\n"; }

}  // namespace

std::string part_pixel_shader_text(u32 slot) {
    if (slot <= 7) {
        std::string text = "#pragma ps_1_1\n";
        const bool specular = slot % 2 == 1;
        text += define("SPECULAR", specular ? 1 : 0);
        if (slot <= 1 || slot >= 6) {
            text += define("LAYER", slot >= 6 ? 1 : 0);
            return text + ps1_common + ps11_bump;
        }
        text += define("BASE", slot >= 4 ? 1 : 0);
        return text + ps1_common + ps11_reflection;
    }
    if (slot <= 17) {
        if (slot == 13) return {};
        std::string text = slot == 8 ? "#pragma ps_1_1\n" : "#pragma ps_1_2\n";
        text += define("SLOT", slot);
        return text + ps1_common + ps12_lighting;
    }
    if (slot < 38) {
        const u32 group = (slot - 18) / 5 + 1;
        const u32 n = (slot - 18) % 5;
        if (n == 0) return {};
        return define("GROUP", group) + define("LIGHTS", n) + ps20_lighting;
    }
    return {};
}
