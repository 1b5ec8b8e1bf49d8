// Shader text: the preludes that give GLSL shaders Direct3D's registers, and their compilation
// into separable programs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/d3d9/internal.h"

namespace d3d9 {

// Builds complete GLSL sources around a Direct3D-style shader body and links each one as a
// separable single-stage program. A macro renames the body's main to d3d_shader_main; text after
// the body undefines it and supplies the real main, which initialises the registers, calls the
// body and finishes its outputs. Vertex output locations 0 to 9 match the pixel inputs, because
// separately linked stages meet by location. This block at binding 3 goes into both stages: the
// vertex side reads the half-pixel shift, the pixel side the alpha test.
static const char* kLayerBlock =
    "layout(std140, binding = 3) uniform D3DLayer {\n"
    "    vec4 d3d_half_pixel;\n"
    "    vec4 d3d_viewport;\n"
    "    vec4 d3d_alpha_test;\n"
    "};\n";

// Registers the body writes are plain globals or outputs, so main can adjust them after the body
// returns. c_rel clamps relative addresses to the 96 constants: the float form floors first, so
// 2.7 reads c[2] and -0.5 becomes -1 and reads c[0].
static const char* kVertexPrelude =
    "#version 450 core\n"
    "layout(std140, binding = 0) uniform D3DVertexConstantFile { vec4 c[96]; };\n"
    "vec4 c_rel(int i) { return c[clamp(i, 0, 95)]; }\n"
    "vec4 c_rel(float a) { return c[clamp(int(floor(a)), 0, 95)]; }\n"
    "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n"
    "layout(location = 0) out vec4 oD0;\n"
    "layout(location = 1) out vec4 oD1;\n"
    "layout(location = 2) out vec4 oT0;\n"
    "layout(location = 3) out vec4 oT1;\n"
    "layout(location = 4) out vec4 oT2;\n"
    "layout(location = 5) out vec4 oT3;\n"
    "layout(location = 6) out vec4 oT4;\n"
    "layout(location = 7) out vec4 oT5;\n"
    "layout(location = 8) out vec4 oT6;\n"
    "layout(location = 9) out vec4 oT7;\n"
    "vec4 oPos;\n"
    "float oPts;\n";

// D3D samples pixel centres at integer window coordinates, GL at +0.5: the shift below, one
// half pixel left and up in clip space, makes both agree.
static const char* kVertexEpilogue =
    "\n#undef main\n"
    "void main() {\n"
    "    oPos = vec4(0.0); oPts = 1.0;\n"
    "    oD0 = vec4(0.0); oD1 = vec4(0.0);\n"
    "    oT0 = vec4(0.0); oT1 = vec4(0.0); oT2 = vec4(0.0); oT3 = vec4(0.0);\n"
    "    oT4 = vec4(0.0); oT5 = vec4(0.0); oT6 = vec4(0.0); oT7 = vec4(0.0);\n"
    "    d3d_shader_main();\n"
    "    oD0 = clamp(oD0, 0.0, 1.0);\n"
    "    oD1 = clamp(oD1, 0.0, 1.0);\n"
    "    gl_Position = oPos;\n"
    "    gl_Position.xy += d3d_half_pixel.xy * oPos.w;\n"
    "    gl_PointSize = oPts;\n"
    "}\n";

// Here c is an ordinary array rather than the uniform block, so main can copy d3d_pc into it and
// clamp the values on the way. Samplers s0 to s7 are fixed to texture units 0 to 7.
static const char* kPixelPrelude =
    "#version 450 core\n"
    "layout(std140, binding = 1) uniform D3DPixelConstantFile { vec4 d3d_pc[8]; };\n"
    "layout(location = 0) in vec4 v0;\n"
    "layout(location = 1) in vec4 v1;\n"
    "layout(location = 2) in vec4 t0;\n"
    "layout(location = 3) in vec4 t1;\n"
    "layout(location = 4) in vec4 t2;\n"
    "layout(location = 5) in vec4 t3;\n"
    "layout(location = 6) in vec4 t4;\n"
    "layout(location = 7) in vec4 t5;\n"
    "layout(location = 8) in vec4 t6;\n"
    "layout(location = 9) in vec4 t7;\n"
    "layout(binding = 0) uniform sampler2D s0;\n"
    "layout(binding = 1) uniform sampler2D s1;\n"
    "layout(binding = 2) uniform sampler2D s2;\n"
    "layout(binding = 3) uniform sampler2D s3;\n"
    "layout(binding = 4) uniform sampler2D s4;\n"
    "layout(binding = 5) uniform sampler2D s5;\n"
    "layout(binding = 6) uniform sampler2D s6;\n"
    "layout(binding = 7) uniform sampler2D s7;\n"
    "layout(location = 0) out vec4 d3d_colour;\n"
    "vec4 oC0;\n"
    "vec4 c[8];\n";

// Emulates the alpha test: z switches it on, x is the reference and y the D3DCMP number, with 8
// (always) falling through to true. Alpha is rounded to steps of 1/255 so that equality can match:
// 0.5 becomes 128/255. The text ends inside an open main, which compile_pixel_program must
// complete and close.
static const char* kPixelEpilogueHead =
    "\n#undef main\n"
    "bool d3d_alpha_passes(float a) {\n"
    "    if (d3d_alpha_test.z == 0.0) return true;\n"
    "    float r = d3d_alpha_test.x;\n"
    "    int f = int(d3d_alpha_test.y);\n"
    "    a = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"
    "    if (f == 1) return false;\n"
    "    if (f == 2) return a < r;\n"
    "    if (f == 3) return a == r;\n"
    "    if (f == 4) return a <= r;\n"
    "    if (f == 5) return a > r;\n"
    "    if (f == 6) return a != r;\n"
    "    if (f == 7) return a >= r;\n"
    "    return true;\n"
    "}\n"
    "void main() {\n";

// A plain substring search with exactly this spacing, so a match inside a comment counts too.
bool is_ps1x(const std::string& text) {
    size_t at = text.find("#pragma ps_1_");
    return at != std::string::npos;
}

// glCreateShaderProgramv compiles and links in one call, so a compile error also shows up as a
// failed link, with its text in the program's log. On failure the program is deleted and 0
// returned.
static GLuint build(GLenum stage, const std::string& source, const std::string& name) {
    const char* text = source.c_str();
    GLuint program = G(glCreateShaderProgramv)(stage, 1, &text);
    GLint ok = 0;
    G(glGetProgramiv)(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        G(glGetProgramInfoLog)(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "d3d9: %s does not compile:\n%s\n", name.c_str(), log);
        G(glDeleteProgram)(program);
        return 0;
    }
    G(glObjectLabel)(GL_PROGRAM, program, GLsizei(name.size()), name.c_str());
    return program;
}

// Also fills *out on failure, with id 0 and all locations -1, so no stale values remain there.
GLuint compile_vertex_program(const std::string& body, const std::string& name, VertexProgram* out) {
    // The prelude goes first because #version must precede the other GLSL text.
    std::string source = kVertexPrelude;
    source += kLayerBlock;
    source += "#define main d3d_shader_main\n#line 1\n";
    source += body;
    source += kVertexEpilogue;
    GLuint program = build(GL_VERTEX_SHADER, source, name);
    out->id = program;
    std::memset(out->locations, -1, sizeof out->locations);
    if (!program) return 0;
    for (int usage = 0; usage < kUsageCount; ++usage) {
        std::string base = usage_name(BYTE(usage));
        if (body.find(base) == std::string::npos) continue;
        for (int index = 0; index < kMaxUsageIndex; ++index) {
            std::string input = base + std::to_string(index);
            // This search only saves needless queries. A false hit, such as a name inside a longer
            // one, does no harm, because GL answers -1 for anything that is not an active input.
            if (body.find(input) == std::string::npos) continue;
            GLint location = G(glGetProgramResourceLocation)(program, GL_PROGRAM_INPUT, input.c_str());
            out->locations[usage][index] = static_cast<signed char>(location);
        }
    }
    return program;
}

// Joins the pieces in an order that matters: constants are loaded into c before the body runs, and
// the alpha test sees the body's final oC0.
GLuint compile_pixel_program(const std::string& body, bool ps1x, const std::string& name) {
    std::string source = kPixelPrelude;
    source += kLayerBlock;
    source += "#define main d3d_shader_main\n#line 1\n";
    source += body;
    source += kPixelEpilogueHead;
    // Pixel shader 1.x constants are limited to -1 to 1, so a constant of 2.0 reads as 1.0; other
    // versions get the values unchanged.
    if (ps1x)
        source += "    for (int i = 0; i < 8; ++i) c[i] = clamp(d3d_pc[i], -1.0, 1.0);\n";
    else
        source += "    for (int i = 0; i < 8; ++i) c[i] = d3d_pc[i];\n";
    source += "    oC0 = vec4(0.0);\n    d3d_shader_main();\n";
    if (ps1x) source += "    oC0 = clamp(oC0, 0.0, 1.0);\n";
    source += "    if (!d3d_alpha_passes(oC0.a)) discard;\n    d3d_colour = oC0;\n}\n";
    return build(GL_FRAGMENT_SHADER, source, name);
}

}  // namespace d3d9
