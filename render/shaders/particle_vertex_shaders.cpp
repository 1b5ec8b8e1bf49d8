// The vertex shaders of the particle kinds. Every particle is animated here from the system's
// clock T = c55.x, so the buffers are written once and a draw uploads only a few constants.
// Keys, as #defines in front of the source:
//   KIND   1..6, 1000..1005
//   F0..F6 the feature bits of kinds 1-3 (optional vertex elements and flags)
// Registers follow the shared layout; the per-kind constants are those the special-part
// drawers upload: c8-c15 atlas frame table, c16-c23 kind-1 colours, c24/c25 kind-6 texture
// placement, c27-c40 lights (kinds 2, 3), c52 kind-6 colour, c55 clock, c56 kind-4 colour,
// c60-c87 per-record vectors and cubics, c93-c95 the part's rotation rows.
#include "render/shaders/particle_shader_sources.h"

namespace {

// Kinds 1-3 get t from clock, rate and phase, then move by VA * t + VB * t * t; each vector is a
// vertex element when F1 or F2 is set, otherwise a constant picked by record k (0..3). A hidden
// kind-1 particle has its position multiplied by 0, so its corners meet in one point and the quad
// has no area. In atlas_cell the frame position includes the column count, so rows start at 1:
// with c[12].z = 0.25 and c[12].w = 4, frame 2 gives F = 6, 6 * 0.25 = 1.5, hence row 1, column 2,
// read from c_rel(9).y and c_rel(10).x.
const char* const particle_vertex_source = R"glsl(
#if KIND == 1 || KIND == 2
in vec4 TEXCOORD1;  // start phase, life rate, record index
in vec4 TEXCOORD0;  // corner uv
in vec4 TEXCOORD2;  // corner offset
#if F0
in vec4 POSITION0;
#endif
#if F1
in vec4 NORMAL0;
#endif
#if F2
in vec4 TEXCOORD3;
#endif
#if F3
in vec4 TEXCOORD4;
#endif
#if F4
in vec4 TEXCOORD5;
#endif
#if KIND == 2 && F5
in vec4 TEXCOORD6;
#endif
#elif KIND == 3
in vec4 TEXCOORD1;
in vec4 TEXCOORD0;
in vec4 TEXCOORD2;  // shape position
in vec4 TEXCOORD7;  // shape normal
#if F0
in vec4 POSITION0;
#endif
#if F1
in vec4 NORMAL0;
#endif
#if F2
in vec4 TEXCOORD3;
#endif
#if F3
in vec4 TEXCOORD4;
#endif
#if F4
in vec4 TEXCOORD5;
#endif
#if F5
in vec4 TEXCOORD6;
#endif
#elif KIND == 4 || KIND == 1000
in vec4 TEXCOORD1;
in vec4 POSITION0;
in vec4 TEXCOORD0;
#elif KIND == 5
in vec4 POSITION0;
in vec4 POSITION1;
in vec4 TEXCOORD1;
in vec4 TEXCOORD0;
#elif KIND == 6
in vec4 POSITION0;
in vec4 COLOR0;
in vec4 TEXCOORD0;
#elif KIND == 1001
in vec4 TEXCOORD1;
in vec4 TEXCOORD0;
in vec4 TEXCOORD2;
in vec4 POSITION0;
in vec4 NORMAL0;
in vec4 TEXCOORD5;
#elif KIND == 1002
in vec4 POSITION0;
in vec4 TEXCOORD0;
in vec4 POSITION1;
in vec4 TEXCOORD1;
in vec4 TEXCOORD2;
#elif KIND == 1003
in vec4 TEXCOORD1;
in vec4 TEXCOORD0;
in vec4 POSITION0;
in vec4 NORMAL0;
in vec4 POSITION1;
#elif KIND == 1004
in vec4 POSITION0;
in vec4 NORMAL0;
in vec4 TEXCOORD0;
in vec4 TEXCOORD1;
in vec4 TEXCOORD2;
in vec4 COLOR0;
in vec4 COLOR1;
#elif KIND == 1005
in vec4 POSITION0;
in vec4 TEXCOORD0;
in vec4 TEXCOORD1;
#endif

#ifndef F0
#define F0 0
#define F1 0
#define F2 0
#define F3 0
#define F4 0
#define F5 0
#define F6 0
#endif

float T;

// V.x t^3 + V.y t^2 + V.z t + V.w of a block vector, as the drawers reorder it into c.
float cubic(vec4 c, float t) { return ((c.z * t + c.x) * t + c.y) * t + c.w; }
// A zero vector stays zero instead of turning into NaN.
vec3 safe_normalize(vec3 v) {
    float l = dot(v, v);
    return l > 0.0 ? v * inversesqrt(l) : v;
}
void project(vec3 p) {
    vec4 p1 = vec4(p, 1.0);
    oPos = vec4(dot(p1, c[0]), dot(p1, c[1]), dot(p1, c[2]), dot(p1, c[3]));
}
// The atlas cell of frame position F (the frame number plus the column count) for corner uv.
vec2 atlas_cell(float F, vec2 uv) {
    float row = floor(F * c[12].z);
    float column = floor(fract(F * c[12].z) * c[12].w);
    return vec2(uv.x * c[13].z + c_rel(8.0 + column).x, uv.y * c[13].w + c_rel(8.0 + row).y);
}
// The corner turned by the spin angle (kinds 1 and 1001).
vec2 spin_corner(vec2 q, float a) {
    float s = sin(a), co = cos(a);
    return vec2(q.x * s + q.y * co, -q.x * co + q.y * s);
}

#if KIND == 2 || KIND == 3
void spin_x(float a, inout vec3 v) { float s = sin(a), co = cos(a); v.yz = vec2(v.y * co - v.z * s, v.y * s + v.z * co); }
void spin_y(float a, inout vec3 v) { float s = sin(a), co = cos(a); v.xz = vec2(v.x * co + v.z * s, -v.x * s + v.z * co); }
void spin_z(float a, inout vec3 v) { float s = sin(a), co = cos(a); v.xy = vec2(v.x * co - v.y * s, v.x * s + v.y * co); }

// Ambient, the directional light and four point-light slots, without attenuation.
vec3 light(vec3 p, vec3 n, bool face_up) {
    vec4 p1 = vec4(p, 1.0);
    vec3 P = vec3(dot(p1, c[4]), dot(p1, c[5]), dot(p1, c[6]));
    vec3 N = vec3(dot(n, c[4].xyz), dot(n, c[5].xyz), dot(n, c[6].xyz));
    if (face_up && N.y < 0.0) N = -N;
    vec3 colour = c[27].rgb + max(0.0, dot(-c[28].xyz, N)) * c[36].rgb;
    for (int i = 0; i < 4; ++i)
        colour += max(0.0, dot(safe_normalize(c[29 + i].xyz - P), N)) * c[37 + i].rgb;
    return colour;
}
#endif

void main() {
    T = c[55].x;
#if KIND == 1 || KIND == 2 || KIND == 3
    int k = clamp(int(TEXCOORD1.z), 0, 3);
    float t = T * TEXCOORD1.y + TEXCOORD1.x;
#if (KIND == 1 && !F5) || (KIND != 1 && !F6)
    t = fract(t);
#endif
#if F1
    vec3 VA = NORMAL0.xyz;
#else
    vec3 VA = c[60 + k].xyz;
#endif
#if F2
    vec3 VB = TEXCOORD3.xyz;
#else
    vec3 VB = c[64 + k].xyz;
#endif
#endif

#if KIND == 1
    vec3 m = VA * t + VB * (t * t);
#if F3
    float s = t * TEXCOORD4.y;
    float wa = TEXCOORD4.x;
    float a = c[76 + k].w * s;
    float b = c[80 + k].w * s;
    float X = c[76 + k].x * sin(a) + c[76 + k].y * cos(b);
    float Z = c[80 + k].x * cos(a) + c[80 + k].y * sin(b);
    float g = cubic(c[84 + k], t);
#if F6
    // The wobble in the frame of the flight direction.
    vec3 w = vec3(X * wa, Z * wa, 0.0);
    vec3 d = safe_normalize(m);
    vec3 u = safe_normalize(vec3(-d.x * d.y, d.x * d.x + d.z * d.z, -d.y * d.z));
    vec3 e = cross(d, u);
    m += vec3(dot(e, w), dot(u, w), dot(d, w)) * g;
#else
    m.x += X * g * wa;
    m.z += Z * g * wa;
#endif
#endif
#if F0
    m += POSITION0.xyz;
#endif
    vec2 q = TEXCOORD2.xy;
#if F4
    q = spin_corner(q, t * TEXCOORD5.x + TEXCOORD5.y);
#endif
    // The part's rotation cancelled: the quad lies in the world's x-z plane.
    vec3 q3 = vec3(q.x, 0.0, q.y);
    vec3 o = vec3(dot(q3, c[93].xyz), dot(q3, c[94].xyz), dot(q3, c[95].xyz));
    vec3 p = m + o * cubic(c[72 + k], t);
    float shown = 1.0;
#if F5
    if (!(t >= 0.0 && t < 1.0)) shown = 0.0;
#endif
    float F = t * c[8 + k].z + c[8 + k].w;
    if (!(c[55].y < F && F <= c[55].z)) shown = 0.0;
    project(p * shown);
    oD0.rgb = c[16 + k].rgb + t * c[20 + k].rgb;
    oD0.a = cubic(c[68 + k], t);
    oT0.xy = atlas_cell(F, TEXCOORD0.xy);
#endif

#if KIND == 2 || KIND == 3
#if KIND == 2
    vec3 q = vec3(TEXCOORD2.x, 0.0, TEXCOORD2.y) * cubic(c[72 + k], t);
    vec3 n = vec3(0.0, 1.0, 0.0);
#define ANGLE(e) (t * e.x + e.y)
#else
    vec3 q = TEXCOORD2.xyz * cubic(c[72 + k], t);
    vec3 n = TEXCOORD7.xyz;
#define ANGLE(e) (t * e.x)
#endif
#if F3
    spin_x(ANGLE(TEXCOORD4), q);
    spin_x(ANGLE(TEXCOORD4), n);
#endif
#if F4
    spin_y(ANGLE(TEXCOORD5), q);
    spin_y(ANGLE(TEXCOORD5), n);
#endif
#if F5
    spin_z(ANGLE(TEXCOORD6), q);
    spin_z(ANGLE(TEXCOORD6), n);
#endif
    vec3 p = q + VA * t + VB * (t * t);
#if F0
    p += POSITION0.xyz;
#endif
    project(p);
    oD0.rgb = light(p, n, KIND == 2);
    oD0.a = cubic(c[68 + k], t);
    oT0.xy = TEXCOORD0.xy;
#endif

#if KIND == 4
    float t = fract(T * TEXCOORD1.y + TEXCOORD1.x);
    float x = t * 6.28318531 - 3.14159265;
    project(POSITION0.xyz);
    oD0 = vec4(c[56].rgb, 0.5 * cos(x) + 0.5);
    oT0.xy = TEXCOORD0.xy;
#endif

#if KIND == 5
    float s = min(T - TEXCOORD1.x * c[55].y, 1.0);
    project(POSITION0.xyz + POSITION1.xyz * (c[55].z + s * c[55].w));
    oD0 = c[61] + s * c[62];
    oT0.xy = vec2(TEXCOORD0.x * c[60].z - c[60].x, TEXCOORD0.y * c[60].w - c[60].y);
#endif

#if KIND == 6
    float s = TEXCOORD0.y;
    int r = int(floor(TEXCOORD0.z));
    vec4 s3 = vec4(s * s * s, s * s, s, 1.0);
    vec3 D = safe_normalize(vec3(dot(c_rel(r + 2), s3), 0.0, dot(c_rel(r + 3), s3)));
    project(vec3(dot(c_rel(r), s3) + D.x * POSITION0.x, 0.0, dot(c_rel(r + 1), s3) + D.z * POSITION0.y));
    oD0 = COLOR0 * c[52];
    oT0.xy = vec2(TEXCOORD0.x * c[24].w + c[24].z, s * c[24].y + c[24].x);
    oT1.xy = vec2(TEXCOORD0.x * c[25].w + c[25].z, s * c[25].y + c[25].x);
#endif

#if KIND == 1000
    float t = fract(T * TEXCOORD1.y + TEXCOORD1.x);
    project(POSITION0.xyz - vec3(0.0, t * TEXCOORD1.z, 0.0));
    oD0 = vec4(1.0);
    oT0.xy = TEXCOORD0.xy;
#endif

#if KIND == 1001
    float t = fract(T * TEXCOORD1.x);
    vec2 q = spin_corner(TEXCOORD2.xy, t * TEXCOORD5.x);
    float e = T - TEXCOORD1.y;
    project((POSITION0.xyz + vec3(NORMAL0.x * e + q.x, 0.0, NORMAL0.y * e + q.y)) * TEXCOORD1.z);
    oD0 = vec4(1.0, 1.0, 1.0, cubic(c[68], t));
    oT0.xy = TEXCOORD0.xy;
#endif

#if KIND == 1002
    int i = int(floor(TEXCOORD2.x));
    int j = int(floor(TEXCOORD2.y));
    int b = int(floor(TEXCOORD2.z));
    vec2 w = c_rel(81 + b).xy;
    vec4 p = POSITION0 * w.x + POSITION1 * w.y;
    oPos = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
    oT0.xy = TEXCOORD0.xy * w.x + TEXCOORD1.xy * w.y + c_rel(60 + j).xy;
    oD0 = c_rel(70 + i);
#endif

#if KIND == 1003
    float e = T - TEXCOORD1.x;
    vec3 p = vec3(POSITION0.x + NORMAL0.x * e + POSITION1.x, 0.0, POSITION0.y + NORMAL0.y * e + POSITION1.y);
    project(p * TEXCOORD1.y + vec3(c[55].w, c[55].z, c[55].w));
    float F = fract(e * c[55].y) * c[8].z + c[8].w;
    oT0.xy = atlas_cell(F, TEXCOORD0.xy);
#endif

#if KIND == 1004
    float a = T * TEXCOORD2.y + TEXCOORD2.x;
    vec4 a4 = vec4(1.0, a * a, a, a * a * a);
    float Q = clamp(dot(c[60], a4), 0.0, 1.0);
    float R = clamp(dot(c[62], a4), 0.0, 1.0);
    float S = clamp(dot(c[63], a4), 0.0, 1.0);
    vec3 p = POSITION0.xyz + c[61].xyz * (a * a) + NORMAL0.xyz * Q + vec3(TEXCOORD0.x, 0.0, TEXCOORD0.y) * R;
    project(p * TEXCOORD2.z);
    oD0 = COLOR0 * S + COLOR1 * (1.0 - S);
    oT0.xy = TEXCOORD1.xy;
#endif

#if KIND == 1005
    float t = fract(T * TEXCOORD1.y + TEXCOORD1.x);
    project(POSITION0.xyz - vec3(0.0, 0.0, t * TEXCOORD1.z));
    oT0.xy = TEXCOORD0.xy;
#endif
}
)glsl";

// Kinds with exactly one shader and no feature bits. The nine codes accepted here are the ones
// listed for the single_particle tables in shader_library.h, and each needs its own KIND block in
// the source: a code added only here would pass the check and yield a main() that reads the clock
// but writes no position.
bool single_kind(u32 kind) { return kind == 4 || kind == 5 || kind == 6 || (kind >= 1000 && kind <= 1005); }

}  // namespace

// Decides from the key alone, with no device state, and part of its job is to guard
// particle_vertex_shader_text. Kinds 2 and 3 have code for all 128 feature sets. Kind 1 has 96: of
// the 64 sets with bit 6, the 32 that lack bit 3 are refused.
bool particle_vertex_shader_has_code(u32 kind, u32 features) {
    // Tested before the range check below, which would turn these kinds away as greater than 3.
    // Features are ignored here, so kind 5 with features 300 still has code.
    if (single_kind(kind)) return true;
    // Refuses kind 0, 7..999 and anything above 1005. The limit of 128 matters because the text
    // builder writes only bits 0-6: without it, features 128 would silently give the same text as
    // features 0.
    if (kind < 1 || kind > 3 || features >= 128) return false;
    // Kind 1's wobble along the flight path needs the wobble itself.
    if (kind == 1 && (features & 64) && !(features & 8)) return false;
    // Kinds 2 and 3 reach this with bit 6 set and bit 3 clear, and that is valid: for them F6
    // means that t is not wrapped by fract, a role that F5 has for kind 1. The meaning of a bit
    // therefore has to be looked up per kind.
    return true;
}

// Builds the text as the KIND line, the feature lines for kinds 1-3, then the shared source, so
// equal keys give equal text. Kind 2 with features 9 sets F0 and F3: the start position comes from
// POSITION0 and the quad is turned about x, while both motion vectors come from the constants.
std::string particle_vertex_shader_text(u32 kind, u32 features) {
    // Everything below relies on this check: kind 0 is already excluded, so kind <= 3 means 1..3,
    // and features fit in seven bits.
    if (!particle_vertex_shader_has_code(kind, features)) return {};
    // Written as a plain decimal because the source compares KIND with numbers in #if. The line
    // break is required, since a directive runs to the end of its line.
    std::string text = "#define KIND " + std::to_string(kind) + "\n";
    // All seven bits are written, the clear ones as 0. The source tests only whether F0 is defined
    // and, if it is not, defines F0..F6 as 0 itself; that fallback serves the single kinds.
    // Leaving out a clear F0 here would trigger it and redefine the others. Features 72 give F3
    // and F6 as 1 and the rest as 0.
    if (kind <= 3)
        for (u32 bit = 0; bit < 7; ++bit)
            text += "#define F" + std::to_string(bit) + ((features >> bit) & 1 ? " 1\n" : " 0\n");
    // Has to come after the defines, because the source's first lines already choose the vertex
    // inputs by KIND and the feature bits.
    text += particle_vertex_source;
    // Not empty for any accepted key, so a caller can take an empty result to mean that the key
    // has no code.
    return text;
}
