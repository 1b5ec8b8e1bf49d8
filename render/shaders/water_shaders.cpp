#include "render/shaders/water_shaders.h"

#include <cstring>

namespace {

// ---- the simulation ---------------------------------------------------------------------------

// Texture coordinate k = (c(4+k).z u + c(4+k).x, c(4+k).w v + c(4+k).y): four offset samplings
// of the same quad.
const char* const position_vs = R"glsl(
in vec4 POSITION0;
in vec4 TEXCOORD0;
vec4 offset_uv(int k) {
    vec4 o = c[4 + k];
    return vec4(o.z * TEXCOORD0.x + o.x, o.w * TEXCOORD0.y + o.y, 0.0, 1.0);
}
void main() {
    vec4 P = vec4(POSITION0.xyz, 1.0);
    oPos = vec4(dot(P, c[0]), dot(P, c[1]), dot(P, c[2]), dot(P, c[3]));
    oT0 = offset_uv(0);
    oT1 = offset_uv(1);
    oT2 = offset_uv(2);
    oT3 = offset_uv(3);
}
)glsl";

// Red := the neighbour sum of the height (right, left, below; the fourth neighbour joins in the
// second pass) against the centre, with the pull towards the rest level, biased by 0.5.
const char* const step1_ps = R"glsl(
#pragma ps_1_x
void main() {
    vec4 centre = texture(s0, t0.xy);
    float b = centre.b;
    float sum = texture(s1, t1.xy).b + texture(s2, t2.xy).b + texture(s3, t3.xy).b - 3.0 * b;
    float red = c[7].x + c[2].x * (c[7].x - b) + sum;
    oC0 = vec4(red, centre.g, centre.b, centre.a);
}
)glsl";

// The velocity gains sim_b of the acceleration, the height sim_a of the new velocity and decays
// by 0.98; the mask comes from the floor texture's alpha at the scrolled coordinates.
const char* const step2_ps = R"glsl(
#pragma ps_1_x
void main() {
    vec4 centre = texture(s0, t0.xy);
    float above = texture(s1, t1.xy).b;
    float b = centre.b;
    float a = (centre.r - 0.5) + (above - b);
    float v = (centre.g - c[5].y) + c[0].y * a;
    float height = c[4].z * (b + c[1].z * v);
    oC0 = vec4(0.0, c[5].y + v, height, texture(s2, t2.xy).a);
}
)glsl";

// Slopes of the height field, masked by the right neighbour's alpha. t0 right, t1 left, t2
// below, t3 above.
const char* const slope_common = R"glsl(
#pragma ps_1_x
vec3 slopes() {
    vec4 right = texture(s0, t0.xy);
    float dx = 4.0 * (right.b - texture(s1, t1.xy).b);
    float dy = 4.0 * (texture(s3, t3.xy).b - texture(s2, t2.xy).b);
    return vec3(dx, dy, right.a);
}
)glsl";

const char* const normal_ps = R"glsl(
void main() {
    vec3 s = slopes();
    float nx = c[4].x * s.x * s.z;
    float ny = c[5].y * s.y * s.z;
    float flat_x = 1.0 - clamp(2.0 * nx * nx, 0.0, 1.0);
    float flat_y = 1.0 - clamp(2.0 * ny * ny, 0.0, 1.0);
    oC0 = vec4(c[2].x + nx, c[2].y + ny, (flat_x + flat_y) * 0.5, s.z);
}
)glsl";

// The shifts are scaled by four once more: -0.23 x 4 = -0.92 per unit of slope.
const char* const dudv_ps = R"glsl(
void main() {
    vec3 s = slopes();
    oC0 = vec4(c[2].x + 4.0 * c[4].x * s.x * s.z, c[2].y + 4.0 * c[5].y * s.y * s.z, c[2].z, s.z);
}
)glsl";

// ---- the drawing ------------------------------------------------------------------------------

// Shared by every drawing vertex shader: the position, the grid's tangent frame through the rows
// c90-c92, and the light and eye vectors. Light 0 shines along c28; point lights at c29..c31;
// c26 is the viewing direction.
const char* const draw_vs_common = R"glsl(
in vec4 POSITION0;
in vec4 NORMAL0;
in vec4 TEXCOORD0;
in vec4 TANGENT0;
vec3 Tr, Bt, Nr, Pw;
vec3 by_rows(vec3 v, int k) { return vec3(dot(v, c[k].xyz), dot(v, c[k + 1].xyz), dot(v, c[k + 2].xyz)); }
vec3 tangent_space(vec3 v) { return vec3(dot(Tr, v), dot(Bt, v), dot(Nr, v)); }
vec3 light_dir(int i) { return i == 0 ? -c[28].xyz : normalize(c[28 + i].xyz - Pw); }
vec3 light_t(int i) { return tangent_space(light_dir(i)); }
vec3 half_t(int i) { return tangent_space(normalize(light_dir(i) - c[26].xyz)); }
vec4 biased(vec3 v) { return vec4(v * 0.5 + 0.5, 1.0); }
vec2 uv() { return TEXCOORD0.xy; }
// The floor's rows: u' = c8 . (du, dv, u, 1), v' = c9 . (du, dv, v, 1).
vec4 floor_row_u() { return vec4(c[8].x, c[8].y, c[8].z * TEXCOORD0.x + c[8].w, 0.0); }
vec4 floor_row_v() { return vec4(c[9].x, c[9].y, c[9].z * TEXCOORD0.y + c[9].w, 0.0); }
void begin() {
    vec4 P = vec4(POSITION0.xyz, 1.0);
    oPos = vec4(dot(P, c[0]), dot(P, c[1]), dot(P, c[2]), dot(P, c[3]));
    Pw = vec3(dot(P, c[4]), dot(P, c[5]), dot(P, c[6]));
    Nr = normalize(by_rows(NORMAL0.xyz, 90));
    Tr = normalize(by_rows(TANGENT0.xyz, 90));
    Bt = cross(Nr, Tr);
}
)glsl";

const char* const draw_ps_common = R"glsl(
float sat(float x) { return clamp(x, 0.0, 1.0); }
vec3 bx2(vec3 v) { return v * 2.0 - 1.0; }
vec2 dudv(vec4 texel) { return texel.rg * 2.0 - 1.0; }
vec2 floor_uv(vec2 d, vec4 row_u, vec4 row_v) { return vec2(dot(row_u.xyz, vec3(d, 1.0)), dot(row_v.xyz, vec3(d, 1.0))); }
float curve(vec3 N, vec3 H) {
    float s = sat(dot(N, normalize(H)));
    float a = sat(2.0 * (s + c[4].w));
    return sat(4.0 * (a * a + c[5].w));
}
)glsl";

// Refraction: stage 0 du/dv, 2 floor, 3 normal map. One or two lights light the floor here;
// with three or four the diffuse pass has lit it and this one is multiplied onto that.
const char* const refraction_vs = R"glsl(
void main() {
    begin();
    oT0 = vec4(uv(), 0.0, 1.0);
    oT3 = oT0;
    oT1 = floor_row_u();
    oT2 = floor_row_v();
#if LIGHTS <= 2
    oD0 = biased(light_t(0));
#endif
#if LIGHTS == 2
    oD1 = biased(light_t(1));
#endif
}
)glsl";

const char* const refraction_ps = R"glsl(
#pragma ps_1_x
void main() {
    vec4 floor_texel = texture(s2, floor_uv(dudv(texture(s0, t0.xy)), t1, t2));
#if LIGHTS <= 2
    vec3 N = bx2(texture(s3, t3.xy).rgb);
    vec3 lit = sat(dot(N, bx2(v0.rgb))) * c[0].rgb;
#if LIGHTS == 2
    lit += sat(dot(N, bx2(v1.rgb))) * c[1].rgb;
#endif
    oC0 = vec4(floor_texel.rgb * (lit * c[4].rgb + c[5].rgb), floor_texel.a);
#else
    oC0 = floor_texel;
#endif
}
)glsl";

// Mirror: the sky (stage 2) at (u + du, v + dv) weighted by c6 and the mask, and light 0's
// highlight; stage 0 du/dv, 3 normal map.
const char* const mirror_vs = R"glsl(
void main() {
    begin();
    oT0 = vec4(uv(), 0.0, 1.0);
    oT2 = oT0;
    oT3 = oT0;
    oT1 = vec4(half_t(0), 1.0);
}
)glsl";

const char* const mirror_ps = R"glsl(
#pragma ps_1_x
void main() {
    vec4 d = texture(s0, t0.xy);
    float mask = d.a;
    vec3 N = bx2(texture(s3, t3.xy).rgb);
    vec3 sky = texture(s2, t2.xy + dudv(d)).rgb * c[6].rgb;
    float highlight = curve(N, t1.xyz) * c[0].w;
    oC0 = vec4((sky + highlight) * mask, mask);
}
)glsl";

// Diffuse and specular of three or four lights over the normal map on stage 0; the light vectors
// come in t1..t4, the half vectors in t5..t7 and v0 (packed).
const char* const lights_vs = R"glsl(
void main() {
    begin();
    oT0 = vec4(uv(), 0.0, 1.0);
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 L = light_t(i), H = half_t(i);
        if (i == 0) { oT1 = vec4(L, 1.0); oT5 = vec4(H, 1.0); }
        if (i == 1) { oT2 = vec4(L, 1.0); oT6 = vec4(H, 1.0); }
        if (i == 2) { oT3 = vec4(L, 1.0); oT7 = vec4(H, 1.0); }
        if (i == 3) { oT4 = vec4(L, 1.0); oD0 = biased(H); }
    }
}
)glsl";

const char* const diffuse_ps = R"glsl(
#pragma ps_1_x
void main() {
    vec3 N = bx2(texture(s0, t0.xy).rgb);
    vec3 sum = sat(dot(N, normalize(t1.xyz))) * c[0].rgb + sat(dot(N, normalize(t2.xyz))) * c[1].rgb +
               sat(dot(N, normalize(t3.xyz))) * c[2].rgb;
#if LIGHTS == 4
    sum += sat(dot(N, normalize(t4.xyz))) * c[3].rgb;
#endif
    oC0 = vec4(sum * c[4].rgb + c[5].rgb, 1.0);
}
)glsl";

const char* const specular_ps = R"glsl(
#pragma ps_1_x
void main() {
    vec4 nm = texture(s0, t0.xy);
    vec3 N = bx2(nm.rgb);
    float s = curve(N, t5.xyz) * c[0].w + curve(N, t6.xyz) * c[1].w + curve(N, t7.xyz) * c[2].w;
#if LIGHTS == 4
    s += curve(N, bx2(v0.rgb)) * c[3].w;
#endif
    oC0 = vec4(vec3(s), nm.a);
}
)glsl";

// Quality 4 in one pass: stage 0 du/dv, 1 normal map, 2 floor, 3 sky. c0..c3 the light colours
// times the diffuse colour, c4 the specular intensities, c5 the ambient term, c6.x the power,
// c7 (2, -1, reflection strength, 0). The floor's rows come packed: t0.zw the row constants,
// t1 (c8.x, c8.y, c9.x, c9.y); lights in t2..t5, half vectors in t6, t7, v0, v1 (packed).
const char* const per_pixel_vs = R"glsl(
void main() {
    begin();
    vec4 ru = floor_row_u(), rv = floor_row_v();
    oT0 = vec4(uv(), ru.z, rv.z);
    oT1 = vec4(ru.x, ru.y, rv.x, rv.y);
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 L = light_t(i), H = half_t(i);
        if (i == 0) { oT2 = vec4(L, 1.0); oT6 = vec4(H, 1.0); }
        if (i == 1) { oT3 = vec4(L, 1.0); oT7 = vec4(H, 1.0); }
        if (i == 2) { oT4 = vec4(L, 1.0); oD0 = biased(H); }
        if (i == 3) { oT5 = vec4(L, 1.0); oD1 = biased(H); }
    }
}
)glsl";

const char* const per_pixel_ps = R"glsl(
void main() {
    vec4 d = texture(s0, t0.xy);
    vec2 duv = d.rg * c[7].x + c[7].y;
    float mask = d.a;
    vec3 N = normalize(texture(s1, t0.xy).rgb * c[7].x + c[7].y);
    vec4 floor_texel = texture(s2, vec2(t0.z + dot(t1.xy, duv), t0.w + dot(t1.zw, duv)));
    vec3 L[4], H[4];
    L[0] = t2.xyz; L[1] = t3.xyz; L[2] = t4.xyz; L[3] = t5.xyz;
    H[0] = t6.xyz; H[1] = t7.xyz; H[2] = v0.rgb * 2.0 - 1.0; H[3] = v1.rgb * 2.0 - 1.0;
    vec3 diffuse = c[5].rgb;
    vec3 specular = vec3(0.0);
    for (int i = 0; i < LIGHTS; ++i) {
        diffuse += clamp(dot(N, normalize(L[i])), 0.0, 1.0) * c[i].rgb;
        specular += pow(clamp(dot(N, normalize(H[i])), 0.0, 1.0), c[6].x) * c[4][i];
    }
    vec3 sky = texture(s3, t0.xy + duv).rgb;
    oC0 = vec4(floor_texel.rgb * diffuse + (sky * c[7].z + specular) * mask, floor_texel.a);
}
)glsl";

std::string with_lights(const char* common, const char* body, int lights) {
    return "#define LIGHTS " + std::to_string(lights) + "\n" + common + body;
}

// "_refracao_l1_vs" -> the light count 1; 0 when the name has no "_l<digit>" part.
int light_count_of(const char* name) {
    const char* p = std::strstr(name, "_l");
    return p && p[2] >= '1' && p[2] <= '4' ? p[2] - '0' : 0;
}

bool starts(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }
bool ends(const char* name, const char* suffix) {
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

}  // namespace

std::string water_shader_text(const char* name) {
    if (!name) return {};
    if (std::strcmp(name, "_deslpos") == 0) return position_vs;
    if (std::strcmp(name, "_passo1") == 0) return step1_ps;
    if (std::strcmp(name, "_passo2") == 0) return step2_ps;
    if (std::strcmp(name, "_normal") == 0) return std::string(slope_common) + normal_ps;
    if (std::strcmp(name, "_dudv") == 0) return std::string(slope_common) + dudv_ps;

    const int n = light_count_of(name);
    const bool vs = ends(name, "_vs"), ps = ends(name, "_ps");
    if (n == 0 || (!vs && !ps)) return {};
    if (starts(name, "_refracao_l") && n <= 3)
        return vs ? with_lights(draw_vs_common, refraction_vs, n) : with_lights(draw_ps_common, refraction_ps, n);
    if (starts(name, "_espelho_l") && n <= 3)
        return vs ? with_lights(draw_vs_common, mirror_vs, n) : with_lights(draw_ps_common, mirror_ps, n);
    if (starts(name, "_diffuse_l") && n >= 3)
        return vs ? with_lights(draw_vs_common, lights_vs, n) : with_lights(draw_ps_common, diffuse_ps, n);
    if (starts(name, "_especular_l") && n >= 3)
        return vs ? with_lights(draw_vs_common, lights_vs, n) : with_lights(draw_ps_common, specular_ps, n);
    if (starts(name, "_ql8_l"))
        return vs ? with_lights(draw_vs_common, per_pixel_vs, n) : with_lights("", per_pixel_ps, n);
    return {};
}
