// The fixed-function pipeline as generated GLSL: Direct3D 9's vertex lighting, texture-coordinate
// generation and transforms, and the texture-stage combiner. One program per state key.
#include <string>

#include "compat/d3d9/internal.h"

namespace d3d9 {

// Member for member the std140 twin of FfConstants, which fills binding 2. Order and sizes must
// stay the same on both sides, or later members read the wrong bytes. Single values such as the
// material power take a whole vec4, so the C++ struct needs no padding.
static const char* kFixedBlock =
    "layout(std140, binding = 2) uniform D3DFixedFunction {\n"
    "    mat4 ff_world_view;\n"
    "    mat4 ff_wvp;\n"
    "    mat4 ff_normal_matrix;\n"
    "    mat4 ff_texture_matrix[8];\n"
    "    vec4 ff_material_diffuse, ff_material_ambient, ff_material_specular, ff_material_emissive;\n"
    "    vec4 ff_material_power;\n"
    "    vec4 ff_global_ambient;\n"
    "    vec4 ff_light_diffuse[8];\n"
    "    vec4 ff_light_specular[8];\n"
    "    vec4 ff_light_ambient[8];\n"
    "    vec4 ff_light_position[8];\n"
    "    vec4 ff_light_direction[8];\n"
    "    vec4 ff_light_attenuation[8];\n"
    "    vec4 ff_light_spot[8];\n"
    "};\n";

// Mirrors FfPixelConstants in the same way, at binding 4. A stage's bump luminance uses x as scale
// and y as offset.
static const char* kFixedPixelBlock =
    "layout(std140, binding = 4) uniform D3DFixedFunctionStages {\n"
    "    vec4 ff_texture_factor;\n"
    "    vec4 ff_bump_matrix[8];\n"
    "    vec4 ff_bump_luminance[8];\n"
    "    vec4 ff_stage_constant[8];\n"
    "};\n";

static std::string n(int i) { return std::to_string(i); }

// The material colour that a material source names: the vertex colour when it is there.
static std::string source_colour(const FfVertexKey& k, int source, const char* material) {
    // The has_colour tests keep an undeclared input name out of the shader: COLOR0 and COLOR1 are
    // declared under the same flags. Without the colour, the material uniform stands in.
    if (k.colour_vertex && source == D3DMCS_COLOR1 && k.has_colour0) return "COLOR0";
    if (k.colour_vertex && source == D3DMCS_COLOR2 && k.has_colour1) return "COLOR1";
    return material;
}

// Builds the vertex body as text: inputs, position, normal and eye vector, then colours, then
// eight texture coordinates. Choices in the key are settled here and leave no branch in the GLSL,
// while values such as matrices and light colours come from the uniform block. Later parts rely on
// the locals p, pc, nrm and eye, so those must be emitted first.
std::string generate_ff_vertex(const FfVertexKey& k) {
    std::string s = kFixedBlock;
    s += k.positiont ? "in vec4 POSITIONT0;\n" : "in vec4 POSITION0;\n";
    if (k.has_normal) s += "in vec4 NORMAL0;\n";
    if (k.has_colour0) s += "in vec4 COLOR0;\n";
    if (k.has_colour1) s += "in vec4 COLOR1;\n";
    // Several stages may read the same coordinate set, but GLSL allows one declaration. With
    // stages 0 and 1 both on index 0, TEXCOORD0 is declared once.
    bool declared[8] = {};
    for (int stage = 0; stage < 8; ++stage) {
        int index = k.tci_index[stage];
        // Generated coordinates need no input. The index < 8 test must come before the array reads
        // it protects.
        if (k.tci_generation[stage] == 0 && index < 8 && k.texcoord_components[index] && !declared[index]) {
            s += "in vec4 TEXCOORD" + n(index) + ";\n";
            declared[index] = true;
        }
    }
    s += "void main() {\n";
    // On a 640x480 viewport at the origin, pixel (320, 0) becomes (0, 1) before the scaling by w.
    // That scaling cancels in GL's perspective divide, but gives the interpolators the real w, so
    // textures stay perspective-correct. A stored 1/w of zero counts as w = 1.
    if (k.positiont) {
        // Transformed vertices: pixel x, y, depth z and 1/w.
        s += "    vec4 p = POSITIONT0;\n"
             "    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
             "    oPos = vec4((p.x - d3d_viewport.x) / d3d_viewport.z * 2.0 - 1.0,\n"
             "                1.0 - (p.y - d3d_viewport.y) / d3d_viewport.w * 2.0, p.z, 1.0) * w;\n"
             "    vec3 pc = vec3(0.0);\n";
    } else {
        // pc is the camera-space position, the space in which the light positions and directions
        // are also given.
        s += "    vec4 p = vec4(POSITION0.xyz, 1.0);\n"
             "    oPos = ff_wvp * p;\n"
             "    vec3 pc = (ff_world_view * p).xyz;\n";
    }
    // The zero w drops the matrix's translation. With a zero normal, ndl below is 0, so lights add
    // their ambient part but no diffuse or specular.
    s += k.has_normal && !k.positiont ? "    vec3 nrm = (ff_normal_matrix * vec4(NORMAL0.xyz, 0.0)).xyz;\n"
                                      : "    vec3 nrm = vec3(0.0);\n";
    // The length test is needed because normalising a zero vector is undefined in GLSL.
    if (k.normalize) s += "    if (dot(nrm, nrm) > 0.0) nrm = normalize(nrm);\n";
    // The direction towards the viewer: from the vertex, or along z for a distant viewer.
    s += k.local_viewer ? "    vec3 eye = dot(pc, pc) > 0.0 ? normalize(-pc) : vec3(0.0, 0.0, 1.0);\n"
                        : "    vec3 eye = vec3(0.0, 0.0, 1.0);\n";

    // Pre-transformed vertices have neither a camera-space position nor a normal here, so they
    // take the unlit path whatever the key says.
    bool lit = k.lighting && !k.positiont;
    if (lit) {
        s += "    vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
        // i counts enabled lights, packed from zero, so it is the slot in the uniform arrays.
        // light_count must not exceed 8, the size of those arrays.
        for (int i = 0; i < k.light_count; ++i) {
            std::string I = n(i);
            // Each light gets its own GLSL block, so that L, att and the other locals can be
            // declared again.
            s += "    {\n        vec3 L; float att;\n";
            // The stored direction already points towards the light, so it serves as L without a
            // sign change.
            if (k.light_types[i] == D3DLIGHT_DIRECTIONAL) {
                s += "        L = ff_light_direction[" + I + "].xyz; att = 1.0;\n";
            } else {
                // With a0 = 1, a1 = 0, a2 = 0.25 and a distance of 2, q is 2 and att 0.5. Past the
                // range in a.w the light gives nothing. A light exactly at the vertex uses the z
                // axis as its direction, avoiding a division by zero.
                s += "        vec3 d = ff_light_position[" + I + "].xyz - pc;\n"
                     "        float dist = length(d);\n"
                     "        L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                     "        vec4 a = ff_light_attenuation[" + I + "];\n"
                     "        float q = a.x + a.y * dist + a.z * dist * dist;\n"
                     "        att = dist > a.w ? 0.0 : (q > 0.0 ? 1.0 / q : 1.0);\n";
                // cone.x and cone.y are cosines, so a larger rho lies nearer the axis. With 0.9
                // and 0.7, a rho of 0.8 and a falloff of 1 give half strength. This multiplies the
                // distance attenuation, so it must follow it.
                if (k.light_types[i] == D3DLIGHT_SPOT)
                    // The cone: full inside Theta, none outside Phi, the falloff curve between.
                    s += "        vec4 cone = ff_light_spot[" + I + "];\n"
                         "        float rho = dot(L, ff_light_direction[" + I + "].xyz);\n"
                         "        att *= rho > cone.x ? 1.0 : (rho <= cone.y ? 0.0 :\n"
                         "               pow((rho - cone.y) / max(cone.x - cone.y, 1e-6), cone.z));\n";
            }
            // Ambient light fades with distance and cone but ignores the surface angle. Diffuse is
            // clamped at zero so that a light behind the surface does not darken it.
            s += "        amb += ff_light_ambient[" + I + "].rgb * att;\n"
                 "        float ndl = dot(nrm, L);\n"
                 "        dif += max(ndl, 0.0) * ff_light_diffuse[" + I + "].rgb * att;\n";
            // Uses the half vector between light and viewer. The ndl test stops highlights on
            // faces turned away from the light.
            if (k.specular)
                s += "        if (ndl > 0.0) spe += pow(max(dot(nrm, normalize(L + eye)), 0.0), ff_material_power.x) * ff_light_specular[" +
                     I + "].rgb * att;\n";
            s += "    }\n";
        }
        s += "    vec4 md = " + source_colour(k, k.diffuse_source, "ff_material_diffuse") + ";\n";
        s += "    vec4 ma = " + source_colour(k, k.ambient_source, "ff_material_ambient") + ";\n";
        s += "    vec4 ms = " + source_colour(k, k.specular_source, "ff_material_specular") + ";\n";
        s += "    vec4 me = " + source_colour(k, k.emissive_source, "ff_material_emissive") + ";\n";
        // Alpha comes from the diffuse source alone; lights do not change it. The global ambient
        // is added once, outside the light loop.
        s += "    oD0 = vec4(me.rgb + ma.rgb * (ff_global_ambient.rgb + amb) + md.rgb * dif, md.a);\n";
        s += k.specular ? "    oD1 = vec4(ms.rgb * spe, 0.0);\n" : "    oD1 = vec4(0.0);\n";
    } else {
        // Missing vertex colours default to white diffuse and black specular, which are neutral
        // for modulating and adding.
        s += k.has_colour0 ? "    oD0 = COLOR0;\n" : "    oD0 = vec4(1.0);\n";
        s += k.has_colour1 ? "    oD1 = COLOR1;\n" : "    oD1 = vec4(0.0);\n";
    }

    for (int stage = 0; stage < 8; ++stage) {
        std::string S = n(stage);
        // The index picks the input set, while the stage picks the matrix and the output. Stage 1
        // with index 0 reads TEXCOORD0 and writes oT1.
        int index = k.tci_index[stage];
        s += "    {\n        vec4 tc;\n";
        switch (k.tci_generation[stage]) {
        case 1: s += "        tc = vec4(nrm, 1.0);\n"; break;
        case 2: s += "        tc = vec4(pc, 1.0);\n"; break;
        // The eye vector mirrored about the normal. This form holds only for a unit-length normal.
        case 3: s += "        tc = vec4(2.0 * dot(eye, nrm) * nrm - eye, 1.0);\n"; break;
        // Sphere mapping: a reflection of (0, 0, 1) gives m = 4 and lands on the centre, (0.5,
        // 0.5).
        case 4:
            s += "        vec3 r = 2.0 * dot(eye, nrm) * nrm - eye;\n"
                 "        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
                 "        tc = vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);\n";
            break;
        default: {
            // The component after the last one given is 1, so that a matrix row holds a translation.
            int comps = index < 8 ? k.texcoord_components[index] : 0;
            std::string T = "TEXCOORD" + n(index);
            if (comps == 1) s += "        tc = vec4(" + T + ".x, 1.0, 0.0, 0.0);\n";
            else if (comps == 2) s += "        tc = vec4(" + T + ".xy, 1.0, 0.0);\n";
            else if (comps == 3) s += "        tc = vec4(" + T + ".xyz, 1.0);\n";
            else if (comps == 4) s += "        tc = " + T + ";\n";
            else s += "        tc = vec4(0.0);\n";
        }
        }
        // A count of zero leaves the coordinates untransformed. Otherwise components from count on
        // are cleared after the matrix: a count of 3 clears only tc[3].
        int count = k.ttff_count[stage];
        if (count) {
            s += "        tc = ff_texture_matrix[" + S + "] * tc;\n";
            for (int c = count; c < 4; ++c) s += "        tc[" + n(c) + "] = 0.0;\n";
        }
        s += "        oT" + S + " = tc;\n    }\n";
    }
    s += "}\n";
    return s;
}

// ---- the texture-stage combiner ----------------------------------------------------------------
static std::string argument(int arg, int stage, bool alpha) {
    std::string constant = "ff_stage_constant[" + n(stage) + "]";
    std::string v;
    // The mask strips the modifier bits, which are applied below: replicate first, then
    // complement, so both together give one minus alpha.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "v0"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = "tex"; break;
    case D3DTA_TFACTOR: v = "ff_texture_factor"; break;
    case D3DTA_SPECULAR: v = "v1"; break;
    case D3DTA_TEMP: v = "tmp"; break;
    default: v = constant; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) v = v + ".aaaa";
    if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    // The closing .rgb or .a is a contract: operation() cuts the last three letters of a colour
    // argument to reach its alpha.
    return alpha ? "(" + v + ").a" : "(" + v + ").rgb";
}

// Returns an expression without outer brackets, so it must be pasted where precedence cannot bite,
// as in the vec4(...) of generate_ff_pixel. a[0] to a[2] are arg0 to arg2.
static std::string operation(int op, const std::string a[3], bool alpha) {
    const std::string& a0 = a[0];
    const std::string& a1 = a[1];
    const std::string& a2 = a[2];
    std::string one = alpha ? "1.0" : "vec3(1.0)";
    std::string half = alpha ? "0.5" : "vec3(0.5)";
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - " + half;
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - " + half + ")";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // In the blend operations a weight of 1 yields arg1 and 0 yields arg2.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", v0.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", ff_texture_factor.a)";
    // arg1 counts as already multiplied by its alpha, so only arg2 is scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_PREMODULATE: return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        // The substr turns "(tex).rgb" into "(tex).a". Alpha arguments end in ".a" and would be
        // cut wrongly, hence the early return of a1.
        return alpha ? a1 : a1 + " + " + a[1].substr(0, a[1].size() - 3) + "a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return alpha ? a1 : a1 + " * " + a2 + " + vec3(" + a[1].substr(0, a[1].size() - 3) + "a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return alpha ? a1 : "(1.0 - " + a[1].substr(0, a[1].size() - 3) + "a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + vec3(" + a[1].substr(0, a[1].size() - 3) + "a)";
    // A marker, not GLSL. generate_ff_pixel replaces it with a clamped scalar that it can also use
    // for alpha.
    case D3DTOP_DOTPRODUCT3: return "dot3";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;
    }
    (void)one;
}

// Decides whether a stage must sample. It checks all three arguments, even those the operation
// ignores, so it may ask for a sample that goes unused.
static bool uses_texture(const FfPixelStage& st) {
    auto is_tex = [](int arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    bool colour = st.colour_op != D3DTOP_DISABLE;
    bool alpha = st.alpha_op != D3DTOP_DISABLE && colour;
    for (int i = 0; i < 3; ++i)
        if ((colour && is_tex(st.colour_args[i])) || (alpha && is_tex(st.alpha_args[i]))) return true;
    // These operations read the texel without any argument naming it.
    return st.colour_op == D3DTOP_BLENDTEXTUREALPHA || st.colour_op == D3DTOP_BLENDTEXTUREALPHAPM ||
           st.alpha_op == D3DTOP_BLENDTEXTUREALPHA || st.alpha_op == D3DTOP_BLENDTEXTUREALPHAPM ||
           st.colour_op == D3DTOP_BUMPENVMAP || st.colour_op == D3DTOP_BUMPENVMAPLUMINANCE;
}

// Builds the pixel body by walking the stages in order, each turning its arguments into one
// clamped result. cur carries the colour from stage to stage, starting as the diffuse colour, and
// tmp is a second register. A bump stage produces no colour; it leaves an offset and a luminance
// for the stage right after it. What cur holds at the end, plus optional specular, is the output.
std::string generate_ff_pixel(const FfPixelKey& k) {
    std::string s = kFixedPixelBlock;
    s += "void main() {\n"
         "    vec4 cur = v0;\n"
         "    vec4 tmp = vec4(0.0);\n"
         "    vec2 bump = vec2(0.0);\n"
         "    float luminance = 1.0;\n"
         "    vec4 tex;\n";
    bool after_bump = false;
    for (int stage = 0; stage < 8; ++stage) {
        const FfPixelStage& st = k.stages[stage];
        // The first disabled colour operation ends the chain, even if later stages are set. If
        // that is stage 0, the diffuse colour passes through.
        if (st.colour_op == D3DTOP_DISABLE) break;
        std::string S = n(stage);
        s += "    {\n";
        // tex is shared by all stages, so the other branch clears it; otherwise a stage could read
        // the previous stage's texel.
        if (uses_texture(st) && st.has_texture) {
            std::string uv = "t" + S + ".xy";
            // A count of 3 divides xy by component 2. The bump offset is added afterwards, so it
            // is not divided.
            if (st.projected_count > 1) uv = "(t" + S + ".xy / t" + S + "[" + n(st.projected_count - 1) + "])";
            if (after_bump) uv = "(" + uv + " + bump)";
            s += "        tex = texture(s" + S + ", " + uv + ");\n";
            if (after_bump) s += "        tex.rgb *= luminance;\n";
        } else {
            s += st.colour_op == D3DTOP_BUMPENVMAP || st.colour_op == D3DTOP_BUMPENVMAPLUMINANCE
                     ? "        tex = vec4(0.0);\n"
                     : "        tex = vec4(0.0);\n";
        }
        // Cleared once the sample is emitted, so a bump reaches only the next stage. A bump stage
        // sets it again below.
        after_bump = false;
        if (st.colour_op == D3DTOP_BUMPENVMAP || st.colour_op == D3DTOP_BUMPENVMAPLUMINANCE) {
            // This stage's du/dv texel moves the next stage's coordinates through its matrix.
            s += "        vec4 m = ff_bump_matrix[" + S + "];\n"
                 "        bump = vec2(tex.r * m.x + tex.g * m.z, tex.r * m.y + tex.g * m.w);\n";
            // The plain variant resets luminance to 1, so that a value from an earlier bump stage
            // does not carry over.
            if (st.colour_op == D3DTOP_BUMPENVMAPLUMINANCE)
                s += "        luminance = clamp(tex.b * ff_bump_luminance[" + S + "].x + ff_bump_luminance[" + S +
                     "].y, 0.0, 1.0);\n";
            else
                s += "        luminance = 1.0;\n";
            s += "    }\n";
            after_bump = true;
            // Skips the combiner, leaving cur and tmp as they were.
            continue;
        }
        std::string ca[3], aa[3];
        for (int i = 0; i < 3; ++i) {
            ca[i] = argument(st.colour_args[i], stage, false);
            aa[i] = argument(st.alpha_args[i], stage, true);
        }
        std::string colour = operation(st.colour_op, ca, false);
        // Moves arguments from 0..1 to -0.5..0.5; the factor 4 restores the scale. Two texels of
        // (0.5, 0.5, 1.0) give 4 * 0.25 = 1.
        if (colour == "dot3") {
            s += "        float d3 = clamp(4.0 * dot(" + ca[1] + " - vec3(0.5), " + ca[2] +
                 " - vec3(0.5)), 0.0, 1.0);\n";
            colour = "vec3(d3)";
        }
        std::string alpha;
        // A colour dot product also overwrites alpha, whatever the alpha operation says, so this
        // test comes first. When only alpha asks for a dot product, it uses the colour arguments,
        // since the alpha ones are single floats.
        if (st.colour_op == D3DTOP_DOTPRODUCT3) alpha = "d3";
        else if (st.alpha_op == D3DTOP_DISABLE) alpha = "cur.a";
        else if (st.alpha_op == D3DTOP_DOTPRODUCT3)
            alpha = "clamp(4.0 * dot(" + ca[1] + " - vec3(0.5), " + ca[2] + " - vec3(0.5)), 0.0, 1.0)";
        else alpha = operation(st.alpha_op, aa, true);
        // The whole result is computed before either register is written, so a stage can read cur
        // and replace it. Clamping here limits what the next stage sees to 0..1.
        s += "        vec4 result = clamp(vec4(" + colour + ", " + alpha + "), 0.0, 1.0);\n";
        s += st.result_temp ? "        tmp = result;\n" : "        cur = result;\n";
        s += "    }\n";
    }
    // Specular is added after the last stage and leaves alpha untouched. A result left in tmp
    // reaches the output only if a later stage reads it.
    if (k.specular) s += "    cur.rgb = clamp(cur.rgb + v1.rgb, 0.0, 1.0);\n";
    s += "    oC0 = cur;\n}\n";
    return s;
}

}  // namespace d3d9
