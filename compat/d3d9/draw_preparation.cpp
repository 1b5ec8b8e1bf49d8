// The device's GL state cache, and what a draw needs first: framebuffer, viewport, output merger,
// textures, the fixed-function programs and constants, the vertex streams.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "compat/d3d9/device_shared.h"

namespace d3d9 {

// Reads the bits of a state value as a float, because Direct3D passes float states as DWORDs:
// 0x3F800000 gives 1.0. Copying the bytes avoids the undefined behaviour of a pointer cast.
static float as_float(DWORD v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
// The inverse transpose of the upper 3x3, which carries normals.
static D3DMATRIX normal_matrix(const D3DMATRIX& m) {
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    D3DMATRIX r{};
    // A matrix this close to singular has no useful inverse, and dividing by its determinant could
    // give infinities or NaN. A uniform scale of 1e-7 has a determinant of 1e-21 and so gets the
    // identity.
    if (std::fabs(det) < 1e-20f) return identity();
    // For a uniform scale of 2 each diagonal cofactor is 4 and the determinant 8, so the diagonal
    // becomes 0.5.
    float k = 1.f / det;
    // Cofactor matrix divided by the determinant is the inverse transpose.
    r._11 = A * k, r._12 = B * k, r._13 = C * k;
    r._21 = -(b * i - c * h) * k, r._22 = (a * i - c * g) * k, r._23 = -(a * h - b * g) * k;
    r._31 = (b * f - c * e) * k, r._32 = -(a * f - c * d) * k, r._33 = (a * e - b * d) * k;
    r._44 = 1.f;
    return r;
}
// Multiplies a row vector by the matrix. The fourth row holds the translation, so w = 1 moves a
// position and w = 0 leaves a direction untouched by it.
static void transform_point(const D3DMATRIX& m, const D3DVECTOR& v, float w, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + w * m.m[3][j];
}

static GLenum gl_compare(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}
// The names cross over: Direct3D's plain INCR wraps and its INCRSAT clamps, while GL's plain
// GL_INCR clamps.
static GLenum gl_stencil_op(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}
static GLenum gl_blend(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    // The two BOTH factors also land here; apply_output_merger overrides source and destination
    // for them.
    default: return GL_ONE;
    }
}
static GLenum gl_blend_op(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}
static GLint gl_address(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// ---- GL state cache ----------------------------------------------------------------------------------------
void Device::gl_enable(int index, GLenum cap, bool on) {
    // The cache in gl_ skips calls that would change nothing. It stays right only while changes to
    // these states go through it, since GL is not asked. The index is the cache slot and must go
    // with one capability: 0 blend, 1 depth test, 2 stencil test, 3 culling, 4 scissor.
    if (gl_.caps[index] == on) return;
    gl_.caps[index] = on;
    if (on)
        G(glEnable)(cap);
    else
        G(glDisable)(cap);
}
void Device::gl_colour_mask(bool r, bool g, bool b, bool a) {
    GLboolean m[4] = {GLboolean(r), GLboolean(g), GLboolean(b), GLboolean(a)};
    if (std::equal(m, m + 4, gl_.colour_mask)) return;
    std::copy(m, m + 4, gl_.colour_mask);
    G(glColorMask)(m[0], m[1], m[2], m[3]);
}
void Device::gl_depth_mask(bool on) {
    if (gl_.depth_mask == GLboolean(on)) return;
    gl_.depth_mask = GLboolean(on);
    G(glDepthMask)(gl_.depth_mask);
}
void Device::gl_stencil_write_mask(GLuint mask) {
    if (gl_.stencil_write_mask == mask) return;
    gl_.stencil_write_mask = mask;
    G(glStencilMask)(mask);
}
void Device::gl_viewport(GLint x, GLint y, GLint w, GLint h) {
    GLint v[4] = {x, y, w, h};
    if (std::equal(v, v + 4, gl_.viewport)) return;
    std::copy(v, v + 4, gl_.viewport);
    G(glViewport)(x, y, w, h);
}
void Device::gl_scissor(GLint x, GLint y, GLint w, GLint h) {
    GLint v[4] = {x, y, w, h};
    if (std::equal(v, v + 4, gl_.scissor)) return;
    std::copy(v, v + 4, gl_.scissor);
    G(glScissor)(x, y, w, h);
}
void Device::gl_ubo(GLuint binding, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    // A binding outside the cache array is ignored. upload_constants uses 0 and 1 for shader
    // constants, 2 and 4 for the fixed-function blocks and 3 for the layer block.
    if (binding >= std::size(gl_.ubos)) return;
    auto& r = gl_.ubos[binding];
    if (r.buffer == buffer && r.offset == offset && r.size == size) return;
    r = {buffer, offset, size};
    G(glBindBufferRange)(GL_UNIFORM_BUFFER, binding, buffer, offset, size);
}
void Device::bind_draw_fbo(GLuint fbo) {
    if (gl_.draw_fbo == fbo) return;
    gl_.draw_fbo = fbo;
    G(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, fbo);
}

// ---- draw preparation ------------------------------------------------------------------------------------------
void Device::apply_framebuffer() {
    // Asked for on each call, even with nothing dirty, so that a draw gets its framebuffer back if
    // another one was bound in between; the cache makes the repeat cheap.
    bind_draw_fbo(draw_fbo_);
    if (!fb_dirty_) return;
    fb_dirty_ = false;
    GLuint colour = render_target_ ? render_target_->gl_texture_ : 0;
    GLuint level = render_target_ ? render_target_->level_ : 0;
    if (colour != attached_colour_ || level != attached_level_) {
        G(glNamedFramebufferTexture)(draw_fbo_, GL_COLOR_ATTACHMENT0, colour, GLint(level));
        attached_colour_ = colour, attached_level_ = level;
    }
    GLuint depth = 0;
    bool renderbuffer = false;
    bool stencil = false;
    if (depth_stencil_) {
        // Runs before the GL names are read, so whatever object the surface holds after the call
        // gets attached. The flag is lowered once more afterwards, so that raising it during the
        // call would not cause a second pass at the next draw.
        if (render_target_) depth_stencil_->ensure_depth_covers(render_target_->width_, render_target_->height_);
        fb_dirty_ = false;
        renderbuffer = depth_stencil_->gl_renderbuffer_ != 0;
        depth = renderbuffer ? depth_stencil_->gl_renderbuffer_ : depth_stencil_->gl_texture_;
        stencil = format_info(depth_stencil_->format_).stencil;
    }
    // Textures and renderbuffers have separate name spaces in GL, so both may be number 7; the
    // kind has to be compared along with the name.
    if (depth != attached_depth_ || renderbuffer != attached_renderbuffer_) {
        // Both points are emptied first. Going from a combined depth-stencil surface to a
        // depth-only one would otherwise leave the old stencil attached. With no depth surface,
        // nothing is attached afterwards.
        G(glNamedFramebufferTexture)(draw_fbo_, GL_DEPTH_ATTACHMENT, 0, 0);
        G(glNamedFramebufferTexture)(draw_fbo_, GL_STENCIL_ATTACHMENT, 0, 0);
        GLenum point = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        if (depth && renderbuffer)
            G(glNamedFramebufferRenderbuffer)(draw_fbo_, point, GL_RENDERBUFFER, depth);
        else if (depth)
            G(glNamedFramebufferTexture)(draw_fbo_, point, depth, 0);
        attached_depth_ = depth, attached_renderbuffer_ = renderbuffer;
    }
}

void Device::apply_viewport() {
    if (!viewport_dirty_) return;
    viewport_dirty_ = false;
    gl_viewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    if (gl_.depth_range[0] != viewport_.MinZ || gl_.depth_range[1] != viewport_.MaxZ) {
        gl_.depth_range[0] = viewport_.MinZ, gl_.depth_range[1] = viewport_.MaxZ;
        G(glDepthRangef)(viewport_.MinZ, viewport_.MaxZ);
    }
    // Clip space is 2 wide, so one pixel is 2/w and half a pixel 1/w: at width 1024 that is
    // 1/1024. In y the shift is 127/128 of 1/h, or 127/256 of a pixel. The lower bound of 1 keeps
    // both divisions finite.
    float w = float(std::max<DWORD>(viewport_.Width, 1)), h = float(std::max<DWORD>(viewport_.Height, 1));
    // Half a pixel right and down. Direct3D includes a pixel whose centre lies on a top edge; GL,
    // counting rows from the bottom, would include it on the bottom edge instead. Stopping 1/256
    // pixel short of half a pixel in y gives Direct3D's choice without moving any sample off its texel.
    layer_.half_pixel[0] = 1.f / w, layer_.half_pixel[1] = -(1.f - 1.f / 128.f) / h;
    layer_.viewport[0] = float(viewport_.X), layer_.viewport[1] = float(viewport_.Y);
    layer_.viewport[2] = w, layer_.viewport[3] = h;
    layer_dirty_ = true;
}

void Device::apply_output_merger() {
    if (!om_dirty_) return;
    om_dirty_ = false;
    const DWORD* rs = render_states_;
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    gl_enable(0, GL_BLEND, blend);
    // Factors are left alone while blending is off. Turning it on is itself a render state change
    // that raises om_dirty_, so they are brought up to date then.
    if (blend) {
        GLenum src = gl_blend(rs[D3DRS_SRCBLEND]), dst = gl_blend(rs[D3DRS_DESTBLEND]);
        // These two source values set both factors and override D3DRS_DESTBLEND.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
        if (src != gl_.blend_src || dst != gl_.blend_dst) {
            gl_.blend_src = src, gl_.blend_dst = dst;
            G(glBlendFunc)(src, dst);
        }
        GLenum eq = gl_blend_op(rs[D3DRS_BLENDOP]);
        if (eq != gl_.blend_eq) {
            gl_.blend_eq = eq;
            G(glBlendEquation)(eq);
        }
        float factor[4];
        colour_to_floats(rs[D3DRS_BLENDFACTOR], factor);
        if (!std::equal(factor, factor + 4, gl_.blend_colour)) {
            std::copy(factor, factor + 4, gl_.blend_colour);
            G(glBlendColor)(factor[0], factor[1], factor[2], factor[3]);
        }
    }
    // Without a depth surface the test is off whatever the state says. The depth mask may then
    // keep its old value, because GL draws write no depth with the test disabled.
    bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depth_stencil_;
    gl_enable(1, GL_DEPTH_TEST, depth);
    if (depth) {
        GLenum f = gl_compare(rs[D3DRS_ZFUNC]);
        if (f != gl_.depth_func) gl_.depth_func = f, G(glDepthFunc)(f);
        gl_depth_mask(rs[D3DRS_ZWRITEENABLE] != 0);
    }
    bool stencil = rs[D3DRS_STENCILENABLE] != 0 && depth_stencil_;
    gl_enable(2, GL_STENCIL_TEST, stencil);
    if (stencil) {
        GLenum f = gl_compare(rs[D3DRS_STENCILFUNC]);
        // The reference is cut to eight bits, the size of the stencil in D24S8, so 0x1FF compares
        // as 0xFF.
        GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xFF);
        GLuint mask = rs[D3DRS_STENCILMASK];
        if (f != gl_.stencil_func || ref != gl_.stencil_ref || mask != gl_.stencil_mask) {
            gl_.stencil_func = f, gl_.stencil_ref = ref, gl_.stencil_mask = mask;
            G(glStencilFunc)(f, ref, mask);
        }
        GLenum ops[3] = {gl_stencil_op(rs[D3DRS_STENCILFAIL]), gl_stencil_op(rs[D3DRS_STENCILZFAIL]),
                         gl_stencil_op(rs[D3DRS_STENCILPASS])};
        if (!std::equal(ops, ops + 3, gl_.stencil_ops)) {
            std::copy(ops, ops + 3, gl_.stencil_ops);
            G(glStencilOp)(ops[0], ops[1], ops[2]);
        }
        gl_stencil_write_mask(rs[D3DRS_STENCILWRITEMASK]);
    }
    DWORD cull = rs[D3DRS_CULLMODE];
    gl_enable(3, GL_CULL_FACE, cull != D3DCULL_NONE);
    if (cull != D3DCULL_NONE) {
        // Front faces are clockwise on screen (glFrontFace(GL_CW) at creation).
        GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
        if (face != gl_.cull_face) gl_.cull_face = face, G(glCullFace)(face);
    }
    DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // The bits are red 1, green 2, blue 4 and alpha 8, so a mask of 7 leaves the alpha channel
    // unwritten.
    gl_colour_mask(mask & 1, mask & 2, mask & 4, mask & 8);
    GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (fill != gl_.polygon_mode) gl_.polygon_mode = fill, G(glPolygonMode)(GL_FRONT_AND_BACK, fill);
    bool scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
    gl_enable(4, GL_SCISSOR_TEST, scissor);
    // GL wants a size where Direct3D gives edges: left 10 and right 110 become x 10, width 100.
    if (scissor)
        gl_scissor(scissor_rect_.left, scissor_rect_.top, scissor_rect_.right - scissor_rect_.left,
                   scissor_rect_.bottom - scissor_rect_.top);
    // Core-profile GL has no alpha test, so its settings travel in the layer block: the reference
    // scaled to 0..1, the comparison as a number, and an on/off flag. A reference of 128 becomes
    // about 0.502.
    float alpha_test[4] = {float(rs[D3DRS_ALPHAREF] & 0xFF) / 255.f, float(rs[D3DRS_ALPHAFUNC]),
                           rs[D3DRS_ALPHATESTENABLE] ? 1.f : 0.f, 0.f};
    if (!std::equal(alpha_test, alpha_test + 4, layer_.alpha_test)) {
        std::copy(alpha_test, alpha_test + 4, layer_.alpha_test);
        layer_dirty_ = true;
    }
}

void Device::apply_textures() {
    if (textures_dirty_) {
        textures_dirty_ = false;
        for (int s = 0; s < kStages; ++s) {
            GLuint id = textures_[s] ? textures_[s]->gl_texture_ : 0;
            if (gl_.textures[s] != id) {
                gl_.textures[s] = id;
                G(glBindTextureUnit)(GLuint(s), id);
            }
        }
    }
    for (int s = 0; s < kStages; ++s) {
        if (!samplers_dirty_[s]) continue;
        samplers_dirty_[s] = false;
        const DWORD* p = sampler_states_[s];
        GLuint id = samplers_[s];
        bool mag_linear = p[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        bool min_linear = p[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLint min;
        // GL folds the minification and mip filters into one value: linear within a level and
        // point between levels gives GL_LINEAR_MIPMAP_NEAREST. With D3DTEXF_NONE only the base
        // level is read, so the mip part drops out.
        switch (p[D3DSAMP_MIPFILTER]) {
        case D3DTEXF_POINT: min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case D3DTEXF_NONE: min = min_linear ? GL_LINEAR : GL_NEAREST; break;
        default: min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        }
        G(glSamplerParameteri)(id, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
        G(glSamplerParameteri)(id, GL_TEXTURE_MIN_FILTER, min);
        G(glSamplerParameteri)(id, GL_TEXTURE_WRAP_S, gl_address(p[D3DSAMP_ADDRESSU]));
        G(glSamplerParameteri)(id, GL_TEXTURE_WRAP_T, gl_address(p[D3DSAMP_ADDRESSV]));
        float border[4];
        colour_to_floats(p[D3DSAMP_BORDERCOLOR], border);
        G(glSamplerParameterfv)(id, GL_TEXTURE_BORDER_COLOR, border);
    }
}

void Device::update_ff_transforms() {
    // The matrices act on row vectors, so the product runs world, view, projection from left to
    // right. The normal matrix comes from world times view, which puts normals in view space,
    // where the lights are.
    D3DMATRIX wv = multiply(world_, view_);
    D3DMATRIX wvp = multiply(wv, projection_);
    D3DMATRIX nm = normal_matrix(wv);
    std::memcpy(ff_.world_view, &wv, 64);
    std::memcpy(ff_.world_view_projection, &wvp, 64);
    std::memcpy(ff_.normal_matrix, &nm, 64);
}

void Device::update_ff_lights() {
    auto copy = [](const D3DCOLORVALUE& c, float out[4]) {
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    };
    int i = 0;
    for (auto& [index, slot] : lights_) {
        // i counts packed slots, not light indices: if only light 5 is enabled, it fills slot 0.
        // ff_vertex_program walks the same container with the same two tests, so its light types
        // line up with these slots; change both loops together.
        if (!slot.enabled || i >= 8) continue;
        const D3DLIGHT9& l = slot.light;
        copy(l.Diffuse, ff_.light_diffuse[i]);
        copy(l.Specular, ff_.light_specular[i]);
        copy(l.Ambient, ff_.light_ambient[i]);
        transform_point(view_, l.Position, 1.f, ff_.light_position[i]);
        float d[4];
        transform_point(view_, l.Direction, 0.f, d);
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (len > 0) len = 1.f / len;
        // Negated, so the vector points towards the light: the default direction +z under an
        // identity view is stored as (0, 0, -1). A zero direction stays zero, as the length is
        // tested before the division.
        ff_.light_direction[i][0] = -d[0] * len, ff_.light_direction[i][1] = -d[1] * len;
        ff_.light_direction[i][2] = -d[2] * len, ff_.light_direction[i][3] = 0.f;
        ff_.light_attenuation[i][0] = l.Attenuation0, ff_.light_attenuation[i][1] = l.Attenuation1;
        ff_.light_attenuation[i][2] = l.Attenuation2, ff_.light_attenuation[i][3] = l.Range;
        // Theta and Phi are full cone angles, while a point's angle is measured from the axis,
        // hence the half: a Phi of 90 degrees stores cos 45, about 0.707.
        ff_.light_spot[i][0] = std::cos(l.Theta * 0.5f), ff_.light_spot[i][1] = std::cos(l.Phi * 0.5f);
        ff_.light_spot[i][2] = l.Falloff;
        ++i;
    }
    copy(material_.Diffuse, ff_.material_diffuse);
    copy(material_.Ambient, ff_.material_ambient);
    copy(material_.Specular, ff_.material_specular);
    copy(material_.Emissive, ff_.material_emissive);
    ff_.material_power[0] = material_.Power;
    colour_to_floats(render_states_[D3DRS_AMBIENT], ff_.global_ambient);
    for (int s = 0; s < kStages; ++s) std::memcpy(ff_.texture_matrix[s], &texture_matrices_[s], 64);
}

// Fills the values that can change without a new pixel program. SetRenderState and
// SetTextureStageState raise ff_pixel_dirty_ for exactly the states read here.
void Device::update_ff_stages() {
    colour_to_floats(render_states_[D3DRS_TEXTUREFACTOR], ff_pixel_.texture_factor);
    for (int s = 0; s < kStages; ++s) {
        const DWORD* t = stage_states_[s];
        ff_pixel_.bump_matrix[s][0] = as_float(t[D3DTSS_BUMPENVMAT00]);
        ff_pixel_.bump_matrix[s][1] = as_float(t[D3DTSS_BUMPENVMAT01]);
        ff_pixel_.bump_matrix[s][2] = as_float(t[D3DTSS_BUMPENVMAT10]);
        ff_pixel_.bump_matrix[s][3] = as_float(t[D3DTSS_BUMPENVMAT11]);
        ff_pixel_.bump_luminance[s][0] = as_float(t[D3DTSS_BUMPENVLSCALE]);
        ff_pixel_.bump_luminance[s][1] = as_float(t[D3DTSS_BUMPENVLOFFSET]);
        colour_to_floats(t[D3DTSS_CONSTANT], ff_pixel_.stage_constant[s]);
    }
}

// The arguments say which half runs without a shader set. Blocks are copied into a ring buffer and
// bound by offset; an unchanged block keeps its last offset. The flags of a half not in use stay
// raised, so its block is written when its turn comes.
void Device::upload_constants(bool ff_vertex, bool ff_pixel) {
    if (ring_.quarters_entered() != seen_quarters_) {
        // Blocks written before the ring moved on will be overwritten: write them again.
        seen_quarters_ = ring_.quarters_entered();
        vs_constants_dirty_ = ps_constants_dirty_ = layer_dirty_ = true;
        // -1 means there is no valid block. The values in ff_ are still right, so for them only
        // the copy is repeated.
        ff_offset_ = ff_pixel_offset_ = -1;
    }
    if (!ff_vertex && vs_constants_dirty_) {
        vs_constants_offset_ = ring_.write(vs_constants_, sizeof vs_constants_, ubo_alignment_);
        vs_constants_dirty_ = false;
    }
    if (!ff_vertex) gl_ubo(0, ring_.buffer(), vs_constants_offset_, sizeof vs_constants_);
    if (!ff_pixel && ps_constants_dirty_) {
        ps_constants_offset_ = ring_.write(ps_constants_, sizeof ps_constants_, ubo_alignment_);
        ps_constants_dirty_ = false;
    }
    if (!ff_pixel) gl_ubo(1, ring_.buffer(), ps_constants_offset_, sizeof ps_constants_);
    if (ff_vertex) {
        bool changed = ff_offset_ < 0;
        if (ff_transforms_dirty_) update_ff_transforms(), ff_transforms_dirty_ = false, changed = true;
        if (ff_lights_dirty_) update_ff_lights(), ff_lights_dirty_ = false, changed = true;
        // The whole block is copied even if only transforms or only lights changed, since the new
        // offset has to hold both.
        if (changed) ff_offset_ = ring_.write(&ff_, sizeof ff_, ubo_alignment_);
        gl_ubo(2, ring_.buffer(), ff_offset_, sizeof ff_);
    }
    if (ff_pixel) {
        if (ff_pixel_dirty_ || ff_pixel_offset_ < 0) {
            update_ff_stages();
            ff_pixel_dirty_ = false;
            ff_pixel_offset_ = ring_.write(&ff_pixel_, sizeof ff_pixel_, ubo_alignment_);
        }
        gl_ubo(4, ring_.buffer(), ff_pixel_offset_, sizeof ff_pixel_);
    }
    if (layer_dirty_) {
        layer_offset_ = ring_.write(&layer_, sizeof layer_, ubo_alignment_);
        layer_dirty_ = false;
    }
    gl_ubo(3, ring_.buffer(), layer_offset_, sizeof layer_);
}

const VertexProgram* Device::ff_vertex_program(const VertexDeclaration* declaration) {
    // The declaration is compared by pointer, because its usages enter the key along with the
    // states.
    if (!ff_vertex_key_dirty_ && declaration == ff_vertex_declaration_ && ff_vertex_current_) return ff_vertex_current_;
    ff_vertex_key_dirty_ = false;
    ff_vertex_declaration_ = declaration;
    const DWORD* rs = render_states_;
    FfVertexKey k{};
    k.positiont = declaration->has_usage(D3DDECLUSAGE_POSITIONT, 0);
    // Vertices already transformed by the caller are not lit.
    k.lighting = rs[D3DRS_LIGHTING] != 0 && !k.positiont;
    k.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    k.has_normal = declaration->has_usage(D3DDECLUSAGE_NORMAL, 0);
    k.has_colour0 = declaration->has_usage(D3DDECLUSAGE_COLOR, 0);
    k.has_colour1 = declaration->has_usage(D3DDECLUSAGE_COLOR, 1);
    k.local_viewer = rs[D3DRS_LOCALVIEWER] != 0;
    // Material sources and light types count only with lighting on. Without it they stay zero in
    // the key, so unlit draws share a program however those states are set.
    if (k.lighting) {
        k.specular = rs[D3DRS_SPECULARENABLE] != 0;
        k.colour_vertex = rs[D3DRS_COLORVERTEX] != 0;
        k.diffuse_source = uint8_t(rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3);
        k.specular_source = uint8_t(rs[D3DRS_SPECULARMATERIALSOURCE] & 3);
        k.ambient_source = uint8_t(rs[D3DRS_AMBIENTMATERIALSOURCE] & 3);
        k.emissive_source = uint8_t(rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3);
        for (auto& [index, slot] : lights_)
            if (slot.enabled && k.light_count < 8) k.light_types[k.light_count++] = uint8_t(slot.light.Type);
    }
    for (int i = 0; i < 8; ++i) k.texcoord_components[i] = uint8_t(declaration->components(D3DDECLUSAGE_TEXCOORD, BYTE(i)));
    for (int s = 0; s < kStages; ++s) {
        DWORD tci = stage_states_[s][D3DTSS_TEXCOORDINDEX];
        DWORD ttff = stage_states_[s][D3DTSS_TEXTURETRANSFORMFLAGS];
        // The low half is the coordinate set, the high half the generation mode: 0x00020001 gives
        // set 1, mode 2. The limits keep odd values within the range of the key.
        k.tci_index[s] = uint8_t(std::min<DWORD>(tci & 0xFFFF, 7));
        k.tci_generation[s] = uint8_t(std::min<DWORD>(tci >> 16, 4));
        k.ttff_count[s] = uint8_t(std::min<DWORD>(ttff & 0xFF, 4));
        k.ttff_projected[s] = (ttff & D3DTTFF_PROJECTED) != 0;
    }
    auto found = ff_vertex_programs_.find(k);
    if (found == ff_vertex_programs_.end()) {
        auto program = std::make_unique<VertexProgram>();
        std::string name = "fixed-function vertex program " + std::to_string(ff_vertex_programs_.size()) +
                           (k.lighting ? " lit, " + std::to_string(k.light_count) + " lights" : " unlit");
        // The program is entered in the map whatever the compile gives, so a key is compiled once;
        // prepare_draw looks at the id before using it.
        compile_vertex_program(generate_ff_vertex(k), name, program.get());
        found = ff_vertex_programs_.emplace(k, std::move(program)).first;
    }
    ff_vertex_current_ = found->second.get();
    return ff_vertex_current_;
}

GLuint Device::ff_pixel_program() {
    // A current program of 0 does not count as cached, but its key is found in the map again and
    // not recompiled.
    if (!ff_pixel_key_dirty_ && ff_pixel_current_) return ff_pixel_current_;
    ff_pixel_key_dirty_ = false;
    FfPixelKey k{};
    for (int s = 0; s < kStages; ++s) {
        const DWORD* t = stage_states_[s];
        FfPixelStage& st = k.stages[s];
        st.colour_op = uint8_t(t[D3DTSS_COLOROP]);
        // The cascade ends at the first disabled stage. The stages after it stay zero in the key,
        // so leftover settings there do not create more programs.
        if (st.colour_op == D3DTOP_DISABLE || st.colour_op > D3DTOP_LERP) {
            st.colour_op = D3DTOP_DISABLE;
            break;
        }
        // A stage that reads the texture of a stage with none set ends the cascade there, as the
        // Direct3D 9 texture-blending rules say: its result and the later stages' are not computed.
        if (!textures_[s]) {
            // Works out which arguments the operation reads: argument 0 only for the two
            // operations with three operands, 1 and 2 unless the other one is selected alone. An
            // unread argument does not end the cascade: D3DTOP_SELECTARG2 with the texture in
            // argument 1 goes on. The bump operations read the texture whatever their arguments
            // say.
            DWORD op = st.colour_op;
            bool uses0 = op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
            bool uses1 = op != D3DTOP_SELECTARG2;
            bool uses2 = op != D3DTOP_SELECTARG1;
            auto is_texture = [](DWORD a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
            if ((uses0 && is_texture(t[D3DTSS_COLORARG0])) || (uses1 && is_texture(t[D3DTSS_COLORARG1])) ||
                (uses2 && is_texture(t[D3DTSS_COLORARG2])) || op == D3DTOP_BUMPENVMAP ||
                op == D3DTOP_BUMPENVMAPLUMINANCE) {
                st.colour_op = D3DTOP_DISABLE;
                break;
            }
        }
        auto arg = [](DWORD a) { return uint8_t(a & 0x3F); };
        st.colour_args[0] = arg(t[D3DTSS_COLORARG0]);
        st.colour_args[1] = arg(t[D3DTSS_COLORARG1]);
        st.colour_args[2] = arg(t[D3DTSS_COLORARG2]);
        // An unknown alpha operation is only disabled; it does not end the cascade as an unknown
        // colour operation does.
        st.alpha_op = uint8_t(t[D3DTSS_ALPHAOP] <= D3DTOP_LERP ? t[D3DTSS_ALPHAOP] : D3DTOP_DISABLE);
        st.alpha_args[0] = arg(t[D3DTSS_ALPHAARG0]);
        st.alpha_args[1] = arg(t[D3DTSS_ALPHAARG1]);
        st.alpha_args[2] = arg(t[D3DTSS_ALPHAARG2]);
        st.result_temp = t[D3DTSS_RESULTARG] == D3DTA_TEMP;
        st.has_texture = textures_[s] != nullptr;
        DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        st.projected_count = (ttff & D3DTTFF_PROJECTED) ? uint8_t(std::min<DWORD>(ttff & 0xFF, 4)) : 0;
    }
    k.specular = render_states_[D3DRS_SPECULARENABLE] != 0;
    auto found = ff_pixel_programs_.find(k);
    if (found == ff_pixel_programs_.end()) {
        std::string name = "fixed-function pixel program " + std::to_string(ff_pixel_programs_.size());
        GLuint program = compile_pixel_program(generate_ff_pixel(k), false, name);
        found = ff_pixel_programs_.emplace(k, program).first;
    }
    ff_pixel_current_ = found->second;
    return ff_pixel_current_;
}

// Brings GL in line with the device state for one draw and hands back the declaration and vertex
// program that bind_streams takes. False means the draw cannot be made. Programs are chosen first,
// so a failure there comes before the apply steps have cleared their flags.
bool Device::prepare_draw(VertexDeclaration*& declaration, const VertexProgram*& vertex_program) {
    declaration = declaration_;
    if (!declaration || !render_target_) return false;
    vertex_program = vertex_shader_ ? &vertex_shader_->program_ : ff_vertex_program(declaration);
    if (!vertex_program || !vertex_program->id) return false;
    GLuint fragment = pixel_shader_ ? pixel_shader_->program_ : ff_pixel_program();
    if (!fragment) return false;
    apply_framebuffer();
    apply_viewport();
    apply_output_merger();
    apply_textures();
    // Must follow apply_viewport and apply_output_merger, because both may mark the layer block
    // that is written here.
    upload_constants(!vertex_shader_, !pixel_shader_);
    if (gl_.vs != vertex_program->id) {
        gl_.vs = vertex_program->id;
        G(glUseProgramStages)(pipeline_, GL_VERTEX_SHADER_BIT, gl_.vs);
    }
    if (gl_.fs != fragment) {
        gl_.fs = fragment;
        G(glUseProgramStages)(pipeline_, GL_FRAGMENT_SHADER_BIT, gl_.fs);
    }
    // Validation comes after the state is set, since GL judges the pipeline against the current
    // state. A failure is only printed and the draw goes on.
    if (validate_) {
        G(glValidateProgramPipeline)(pipeline_);
        GLint ok = 0;
        G(glGetProgramPipelineiv)(pipeline_, GL_VALIDATE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            G(glGetProgramPipelineInfoLog)(pipeline_, sizeof log, nullptr, log);
            std::fprintf(stderr, "d3d9: pipeline does not validate: %s\n", log);
        }
    }
    return true;
}

// Points the vertex array for this declaration and program at its buffers. With up_buffer set, the
// vertices come from that one buffer instead of the device's streams. False means that a stream
// the declaration uses has no buffer to read.
bool Device::bind_streams(VertexDeclaration* declaration, const VertexProgram* program, GLuint up_buffer,
                          GLintptr up_offset, UINT up_stride, GLuint element_buffer) {
    VertexDeclaration::Vao* v = declaration->vao_for(program);
    if (gl_.vao != v->vao) {
        gl_.vao = v->vao;
        G(glBindVertexArray)(v->vao);
    }
    for (UINT s = 0; s < 16; ++s) {
        // One bit per stream: a mask of 5 means streams 0 and 2. Unused streams may be empty.
        if (!(declaration->streams_used & (1u << s))) continue;
        GLuint buffer;
        GLintptr offset;
        GLsizei stride;
        if (up_buffer) {
            if (s != 0) return false;
            buffer = up_buffer, offset = up_offset, stride = GLsizei(up_stride);
        } else {
            if (!streams_[s] || !streams_[s]->gl_buffer_) return false;
            buffer = streams_[s]->gl_buffer_, offset = stream_offsets_[s], stride = GLsizei(stream_strides_[s]);
        }
        // Buffer bindings belong to the vertex array in GL, so the last values are kept in v and
        // not in gl_. Switching to another array and back does not lose them.
        if (v->buffers[s] != buffer || v->offsets[s] != offset || v->strides[s] != stride) {
            v->buffers[s] = buffer, v->offsets[s] = offset, v->strides[s] = stride;
            G(glVertexArrayVertexBuffer)(v->vao, s, buffer, offset, stride);
        }
    }
    // The element buffer is part of the vertex array too. 0 stands for a draw without indices and
    // leaves the old binding in place.
    if (element_buffer && v->element_buffer != element_buffer) {
        v->element_buffer = element_buffer;
        G(glVertexArrayElementBuffer)(v->vao, element_buffer);
    }
    return true;
}

}  // namespace d3d9
