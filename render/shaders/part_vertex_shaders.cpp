// The vertex shaders of scene-object parts. One source serves every family; the key of a shader
// is given by the #defines in front of it:
//   FAMILY    0 reflection, 1 texture + reflection, 2 texture, 3 reflection for ps 2.0,
//             4 second layer for ps 2.0, 5 second layer for ps 1.1 bump, 6 position only
//   METHOD    0 diffuse, 1 diffuse + specular, 2 bump ps 1.1, 3 bump ps 1.2 diffuse,
//             4 bump ps 1.2 with half vectors, 5 bump ps 2.0
//   LIGHTS    n, 0..4: light 0 directional, then the packed point lights
//   KEYS      1 static, 2 or 3 morph keys blended by c24
//   TANGENTS  1 when the layout carries tangents
// Constants follow the shared register layout: c0-c3 world x view x projection (transposed),
// c4-c7 world (transposed), c8.. texture transforms, c24 morph weights, c26 eye, c27 ambient,
// c28.. light directions and positions, c36.. light colours, c44.. specular colours,
// c52.w specular power, c54 half vector of light 0, c90-c92 the part's rotation (transposed).
#include "render/shaders/shader_sources.h"

namespace {

const char* const part_vertex_source = R"glsl(
in vec4 POSITION0;
in vec4 NORMAL0;
in vec4 TEXCOORD0;
#if KEYS >= 2
in vec4 POSITION1;
in vec4 NORMAL1;
#endif
#if KEYS >= 3
in vec4 POSITION2;
in vec4 NORMAL2;
#endif
#if TANGENTS
in vec4 TANGENT0;
#if KEYS >= 2
in vec4 TANGENT1;
#endif
#if KEYS >= 3
in vec4 TANGENT2;
#endif
#endif

// v times the matrix whose transposed rows are c[r]..c[r+2].
vec3 by_rows(vec3 v, int r) { return vec3(dot(v, c[r].xyz), dot(v, c[r + 1].xyz), dot(v, c[r + 2].xyz)); }
// A texture-coordinate set (u, v, 0, 1) through the transform in c[k], c[k+1].
vec2 uv_by(int k) {
    vec4 uv = vec4(TEXCOORD0.xy, 0.0, 1.0);
    return vec2(dot(uv, c[k]), dot(uv, c[k + 1]));
}
// A direction as it travels in a colour or a 1.x texture coordinate.
vec4 pack_dir(vec3 v) { return vec4(v * 0.5 + 0.5, 0.0); }

vec3 Tr, Bt, Nr;
vec3 tangent_space(vec3 v) { return vec3(dot(Tr, v), dot(Bt, v), dot(Nr, v)); }

void main() {
    vec3 P = POSITION0.xyz;
    vec3 N = NORMAL0.xyz;
    vec3 T = vec3(0.0);
#if TANGENTS
    T = TANGENT0.xyz;
#endif
#if KEYS >= 2
    vec4 w = c[24];
    P = POSITION0.xyz * w.x + POSITION1.xyz * w.y;
    N = NORMAL0.xyz * w.x + NORMAL1.xyz * w.y;
#if TANGENTS
    T = TANGENT0.xyz * w.x + TANGENT1.xyz * w.y;
#endif
#endif
#if KEYS >= 3
    P += POSITION2.xyz * w.z;
    N += NORMAL2.xyz * w.z;
#if TANGENTS
    T += TANGENT2.xyz * w.z;
#endif
#endif
    vec4 P1 = vec4(P, 1.0);
    oPos = vec4(dot(P1, c[0]), dot(P1, c[1]), dot(P1, c[2]), dot(P1, c[3]));
#if FAMILY != 6
    vec3 Pw = vec3(dot(P1, c[4]), dot(P1, c[5]), dot(P1, c[6]));
    vec3 eye = c[26].xyz;
#if METHOD <= 1
    vec3 Nn = normalize(by_rows(N, 4));
#else
    Nr = by_rows(N, 90);
    Tr = by_rows(T, 90);
#if KEYS >= 2
    Nr = normalize(Nr);
    Tr = normalize(Tr);
#endif
    Bt = cross(Nr, Tr);
    vec3 Nn = Nr;
#endif

    vec3 L[4];
    L[0] = -c[28].xyz;
    L[1] = L[2] = L[3] = vec3(0.0);
    for (int i = 1; i < LIGHTS; ++i) L[i] = normalize(c[28 + i].xyz - Pw);

    vec3 R = eye - 2.0 * dot(Nn, eye) * Nn;
    vec4 e = vec4(R.x - 0.5, R.z - 0.5, R.y - 0.5, 1.5);
    vec2 e_mapped = vec2(dot(e, c[12]), dot(e, c[13]));

#if METHOD <= 1
    // Per-vertex lighting for the fixed-function pixel stages.
#if LIGHTS >= 1
    vec4 diffuse = c[27];
    vec4 specular = vec4(0.0);
    for (int i = 0; i < LIGHTS; ++i) {
        float nl = dot(Nn, L[i]);
        diffuse += max(nl, 0.0) * c[36 + i];
#if METHOD == 1
        vec3 H = i == 0 ? -c[54].xyz : normalize(L[i] - eye);
        float nh = dot(Nn, H);
        if (nl > 0.0 && nh > 0.0) specular += pow(nh, c[52].w) * c[44 + i];
#endif
    }
    oD0 = diffuse;
#if METHOD == 1
    oD1 = specular;
#endif
#endif
#if FAMILY == 0
    oT0 = e;
#else
    oT0.xy = uv_by(8);
#endif
#if FAMILY == 1
    oT1 = e;
#endif

#else
    // Bump methods: vectors in the tangent space of the part.
    vec3 V = tangent_space(-eye);
    vec3 Lt[4], Ht[4];
    for (int i = 0; i < 4; ++i) {
        Lt[i] = tangent_space(L[i]);
        Ht[i] = normalize(V + Lt[i]);
    }

#if METHOD == 2
    vec3 S = L[0] * c[28].w;
    for (int i = 1; i < LIGHTS; ++i) S += L[i] * c[36 + i].w;
    vec3 Lc = normalize(tangent_space(S));
    vec3 Hc = normalize(V + Lc);
    vec3 lit = vec3(0.0);
    for (int i = 0; i < LIGHTS; ++i) lit += max(dot(Nr, L[i]), 0.0) * c[36 + i].rgb;
#if FAMILY == 2 || FAMILY == 5
    oD0.rgb = lit;
    oD1 = pack_dir(Lc);
    oT1 = pack_dir(Hc);
    oT0.xy = uv_by(8);
    oT2.xy = uv_by(16);
#if FAMILY == 5
    oT3.xy = uv_by(20);
#endif
#else
    oD0.rgb = c[27].rgb + lit;
    oD1 = pack_dir(Hc);
    oT0.xy = uv_by(8);
    oT1.xy = e_mapped;
    oT2.xy = uv_by(16);
#if FAMILY == 1
    oT3.xy = uv_by(20);
#endif
#endif
#endif

#if METHOD == 3
    oT0.xy = uv_by(8);
    oT1.xy = uv_by(12);
#if LIGHTS == 1
    oT2 = pack_dir(Lt[0]);
#elif LIGHTS == 2
    oT2 = pack_dir(Lt[0]);
    oT3 = pack_dir(Lt[1]);
#elif LIGHTS == 3
    oT2 = pack_dir(Lt[0]);
    oT3 = pack_dir(Lt[1]);
    oD0 = pack_dir(Lt[2]);
#elif LIGHTS == 4
    oT2.xyz = Lt[0];
    oT3.xyz = Lt[1];
    oD0 = pack_dir(Lt[2]);
    oD1 = pack_dir(Lt[3]);
#endif
#endif

#if METHOD == 4
    oT0.xy = uv_by(8);
#if LIGHTS <= 1
    oT1.xy = uv_by(12);
#if LIGHTS == 1
    oT2 = pack_dir(Lt[0]);
    oT3 = pack_dir(Ht[0]);
#endif
#elif LIGHTS == 2
    oT1.xy = uv_by(12);
    oD0 = pack_dir(Lt[0]);
    oD1 = pack_dir(Lt[1]);
    oT2.xyz = Ht[0];
    oT3.xyz = Ht[1];
#elif LIGHTS == 3
    oT1 = pack_dir(Ht[0]);
    oT2 = pack_dir(Ht[1]);
    oT3 = pack_dir(Ht[2]);
#elif LIGHTS == 4
    oT1.xyz = Ht[0];
    oT2.xyz = Ht[1];
    oT3.xyz = Ht[2];
    oD0 = pack_dir(Ht[3]);
#endif
#endif

#if METHOD == 5
    // Pixel shaders 2.0: light vectors in oT1..oT3, half vectors in oT4..oT6, the fourth
    // light's in the colours (and, for the texture family, its half vector in oT7).
    oT0.xy = uv_by(8);
#if LIGHTS >= 1
    oT1.xyz = Lt[0];
    oT4.xyz = Ht[0];
#endif
#if LIGHTS >= 2
    oT2.xyz = Lt[1];
    oT5.xyz = Ht[1];
#endif
#if LIGHTS >= 3
    oT3.xyz = Lt[2];
    oT6.xyz = Ht[2];
#endif
#if LIGHTS == 4
    oD0 = pack_dir(Lt[3]);
#if FAMILY == 2
    oT7.xyz = Ht[3];
#else
    oD1 = pack_dir(Ht[3]);
#endif
#endif
#if FAMILY == 3
    oT7.xy = e_mapped;
#elif FAMILY == 4
    oT7.xy = uv_by(12);
#endif
#endif
#endif
#endif
}
)glsl";

bool is_morph(u32 layout) { return layout >= 2 && layout <= 5; }
bool has_tangents(u32 layout) { return layout == 1 || layout == 3 || layout == 5; }

}  // namespace

bool part_vertex_shader_has_code(PartShaderFamily family, u32 method, u32 n, u32 layout) {
    if (layout > 5 || n > 4 || method > 5) return false;
    switch (family) {
    case FAMILY_REFLECTION:
    case FAMILY_TEXTURE_REFLECTION:
        if (method <= 1) return n >= 1 && is_morph(layout);
        return method == 2 && n >= 1 && has_tangents(layout);
    case FAMILY_TEXTURE:
        if (method <= 1) return is_morph(layout);
        if (method == 2) return n >= 1 && has_tangents(layout);
        return has_tangents(layout);
    case FAMILY_REFLECTION_PS2:
    case FAMILY_LAYER_PS2: return method == 0 && n >= 1 && has_tangents(layout);
    case FAMILY_LAYER_BUMP: return method == 0 && n >= 1 && layout == 1;
    case FAMILY_POSITION: return method == 0 && n == 0 && is_morph(layout);
    }
    return false;
}

std::string part_vertex_shader_text(PartShaderFamily family, u32 method, u32 n, u32 layout) {
    // The families without a method of their own are built from the method they extend.
    if (family == FAMILY_REFLECTION_PS2 || family == FAMILY_LAYER_PS2) method = 5;
    if (family == FAMILY_LAYER_BUMP) method = 2;
    if (family == FAMILY_POSITION) method = 0;
    const u32 keys = layout <= 1 ? 1 : (layout <= 3 ? 2 : 3);
    std::string text;
    text += "#define FAMILY " + std::to_string(family) + "\n";
    text += "#define METHOD " + std::to_string(method) + "\n";
    text += "#define LIGHTS " + std::to_string(n) + "\n";
    text += "#define KEYS " + std::to_string(keys) + "\n";
    text += "#define TANGENTS " + std::to_string(has_tangents(layout) ? 1 : 0) + "\n";
    text += part_vertex_source;
    return text;
}
