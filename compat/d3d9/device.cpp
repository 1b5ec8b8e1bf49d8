// The device: Direct3D 9 state, bindings, clears, draws and presentation over OpenGL 4.5 core.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "compat/d3d9/device.h"
#include "compat/win32/picture_fit.h"

namespace d3d9 {

#define D3D_CALL() ++d3d_call_count

static float as_float(DWORD v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
static DWORD as_dword(float f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    return v;
}
static void colour_to_floats(D3DCOLOR c, float out[4]) {
    out[0] = float((c >> 16) & 0xFF) / 255.f;
    out[1] = float((c >> 8) & 0xFF) / 255.f;
    out[2] = float(c & 0xFF) / 255.f;
    out[3] = float(c >> 24) / 255.f;
}
static D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}
static D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}
// The inverse transpose of the upper 3x3, which carries normals.
static D3DMATRIX normal_matrix(const D3DMATRIX& m) {
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    D3DMATRIX r{};
    if (std::fabs(det) < 1e-20f) return identity();
    float k = 1.f / det;
    // Cofactor matrix divided by the determinant is the inverse transpose.
    r._11 = A * k, r._12 = B * k, r._13 = C * k;
    r._21 = -(b * i - c * h) * k, r._22 = (a * i - c * g) * k, r._23 = -(a * h - b * g) * k;
    r._31 = (b * f - c * e) * k, r._32 = -(a * f - c * d) * k, r._33 = (a * e - b * d) * k;
    r._44 = 1.f;
    return r;
}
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

static void GLAPIENTRY debug_message(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei,
                                     const GLchar* message, const void*) {
    // Shader compile failures are reported by their creation call instead.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    if (type == GL_DEBUG_TYPE_ERROR) {
        ++gl_error_count;
        std::fprintf(stderr, "d3d9: GL error: %s\n", message);
    } else if (severity == GL_DEBUG_SEVERITY_HIGH) {
        std::fprintf(stderr, "d3d9: GL: %s\n", message);
    }
}

// ---- creation and destruction --------------------------------------------------------------------
Device::Device(Direct3D* d3d, SDL_Window* window, void* context, const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), window_(window), context_(context), params_(params) {
    d3d_->AddRef();
    d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps_);
}

bool Device::initialise() {
    make_current();
    if (!epoxy_has_gl_extension("GL_ARB_clip_control") && epoxy_gl_version() < 45) return false;
    // KORVAN_D3D9_VALIDATE=1 checks every draw's program pipeline and reports what GL says.
    validate_ = std::getenv("KORVAN_D3D9_VALIDATE") != nullptr;
    G(glEnable)(GL_DEBUG_OUTPUT);
    G(glDebugMessageCallback)(debug_message, nullptr);
    G(glDebugMessageControl)(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    G(glDebugMessageControl)(GL_DONT_CARE, GL_DEBUG_TYPE_PERFORMANCE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    G(glClipControl)(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    G(glFrontFace)(GL_CW);
    G(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    G(glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    G(glEnable)(GL_PROGRAM_POINT_SIZE);
    G(glGetIntegerv)(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &ubo_alignment_);
    if (ubo_alignment_ < 16) ubo_alignment_ = 16;
    if (!ring_.create(32 << 20)) return false;
    G(glCreateProgramPipelines)(1, &pipeline_);
    G(glBindProgramPipeline)(pipeline_);
    G(glCreateSamplers)(kStages, samplers_);
    G(glObjectLabel)(GL_PROGRAM_PIPELINE, pipeline_, -1, "vertex and pixel stages in use");
    for (int i = 0; i < kStages; ++i) {
        std::string name = "sampler states of stage " + std::to_string(i);
        G(glObjectLabel)(GL_SAMPLER, samplers_[i], GLsizei(name.size()), name.c_str());
        G(glBindSampler)(GLuint(i), samplers_[i]);
        samplers_dirty_[i] = true;
    }
    G(glCreateFramebuffers)(1, &draw_fbo_);
    G(glObjectLabel)(GL_FRAMEBUFFER, draw_fbo_, -1, "render target and depth-stencil in use");
    G(glCreateFramebuffers)(1, &blit_fbo_);
    G(glCreateFramebuffers)(1, &front_fbo_);
    G(glObjectLabel)(GL_FRAMEBUFFER, front_fbo_, -1, "last presented frame");
    if (!create_back_buffer()) return false;
    set_default_states();
    return true;
}

bool Device::create_back_buffer() {
    if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (params_.BackBufferWidth == 0) params_.BackBufferWidth = UINT(std::max(w, 1));
        if (params_.BackBufferHeight == 0) params_.BackBufferHeight = UINT(std::max(h, 1));
    }
    if (params_.BackBufferFormat == D3DFMT_UNKNOWN) params_.BackBufferFormat = d3d_->profile_.mode.Format;
    if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
    UINT w = params_.BackBufferWidth, h = params_.BackBufferHeight;
    back_buffer_ = new Surface(this, Surface::Kind::BackBuffer, w, h, params_.BackBufferFormat,
                               D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    if (params_.EnableAutoDepthStencil)
        auto_depth_ = new Surface(this, Surface::Kind::DepthStencil, w, h, params_.AutoDepthStencilFormat,
                                  D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    G(glNamedFramebufferTexture)(blit_fbo_, GL_COLOR_ATTACHMENT0, back_buffer_->gl_texture_, 0);
    G(glCreateTextures)(GL_TEXTURE_2D, 1, &front_texture_);
    G(glTextureStorage2D)(front_texture_, 1, GL_RGBA8, GLsizei(w), GLsizei(h));
    G(glObjectLabel)(GL_TEXTURE, front_texture_, -1, "front buffer");
    G(glNamedFramebufferTexture)(front_fbo_, GL_COLOR_ATTACHMENT0, front_texture_, 0);
    float black[4] = {0, 0, 0, 1};
    G(glClearNamedFramebufferfv)(front_fbo_, GL_COLOR, 0, black);
    front_width_ = w, front_height_ = h;
    presented_ = false;
    return back_buffer_->gl_texture_ != 0;
}

void Device::destroy_back_buffer() {
    safe_release(back_buffer_);
    safe_release(auto_depth_);
    back_buffer_ = auto_depth_ = nullptr;
    if (front_texture_) G(glDeleteTextures)(1, &front_texture_);
    front_texture_ = 0;
}

void Device::destroy() {
    make_current();
    release_bindings();
    for (auto& [fvf, declaration] : fvf_declarations_) declaration->Release();
    fvf_declarations_.clear();
    destroy_back_buffer();
    // Whatever the game still holds becomes inert: no GL objects, no device.
    std::vector<DeviceChild*> children(children_.begin(), children_.end());
    for (DeviceChild* child : children) {
        child->release_gl();
        child->device_ = nullptr;
        if (auto* texture = dynamic_cast<Texture*>(child))
            for (auto& s : texture->surfaces_) s->device_ = nullptr;
    }
    children_.clear();
    for (auto& [key, program] : ff_vertex_programs_) G(glDeleteProgram)(program->id);
    for (auto& [key, program] : ff_pixel_programs_) G(glDeleteProgram)(program);
    ring_.destroy();
    G(glDeleteSamplers)(kStages, samplers_);
    G(glDeleteProgramPipelines)(1, &pipeline_);
    GLuint fbos[3] = {draw_fbo_, blit_fbo_, front_fbo_};
    G(glDeleteFramebuffers)(3, fbos);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    d3d_->Release();
    delete this;
}

Device::~Device() = default;

void Device::make_current() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Device::forget_resource(DeviceChild* child) {
    // GL names are reused after deletion: nothing cached may still name this resource.
    if (auto* texture = dynamic_cast<Texture*>(child)) {
        for (auto& t : gl_.textures)
            if (t == texture->gl_texture_) t = 0;
    }
    GLuint buffer = 0;
    if (auto* vb = dynamic_cast<VertexBuffer*>(child)) buffer = vb->gl_buffer_;
    if (auto* ib = dynamic_cast<IndexBuffer*>(child)) buffer = ib->gl_buffer_;
    auto* vertex_shader = dynamic_cast<VertexShader*>(child);
    if (buffer || vertex_shader) {
        for (DeviceChild* c : children_)
            if (auto* d = dynamic_cast<VertexDeclaration*>(c)) {
                if (vertex_shader) {
                    auto found = d->vaos_.find(&vertex_shader->program_);
                    if (found != d->vaos_.end()) {
                        if (gl_.vao == found->second.vao) gl_.vao = 0;
                        G(glDeleteVertexArrays)(1, &found->second.vao);
                        d->vaos_.erase(found);
                    }
                }
                for (auto& [program, vao] : d->vaos_) {
                    for (auto& b : vao.buffers)
                        if (b == buffer) b = 0;
                    if (vao.element_buffer == buffer) vao.element_buffer = 0;
                }
            }
        for (auto& [fvf, d] : fvf_declarations_)
            for (auto& [program, vao] : d->vaos_) {
                for (auto& b : vao.buffers)
                    if (b == buffer) b = 0;
                if (vao.element_buffer == buffer) vao.element_buffer = 0;
            }
    }
    if (vertex_shader && gl_.vs == vertex_shader->program_.id) gl_.vs = 0;
    if (auto* ps = dynamic_cast<PixelShader*>(child); ps && gl_.fs == ps->program_) gl_.fs = 0;
    fb_dirty_ = true;
    attached_colour_ = attached_level_ = attached_depth_ = ~0u;
}

// ---- defaults -----------------------------------------------------------------------------------------
void Device::release_bindings() {
    for (auto*& t : textures_) safe_release(t), t = nullptr;
    for (auto*& s : streams_) safe_release(s), s = nullptr;
    safe_release(indices_), indices_ = nullptr;
    safe_release(declaration_), declaration_ = nullptr;
    safe_release(vertex_shader_), vertex_shader_ = nullptr;
    safe_release(pixel_shader_), pixel_shader_ = nullptr;
    safe_release(render_target_), render_target_ = nullptr;
    safe_release(depth_stencil_), depth_stencil_ = nullptr;
}

void Device::set_default_states() {
    DWORD* rs = render_states_;
    std::fill(std::begin(render_states_), std::end(render_states_), 0);
    rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = as_dword(1.f);
    rs[D3DRS_FOGDENSITY] = as_dword(1.f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = as_dword(1.f);
    rs[D3DRS_POINTSIZE_MIN] = as_dword(1.f);
    rs[D3DRS_POINTSCALE_A] = as_dword(1.f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_POINTSIZE_MAX] = as_dword(64.f);
    rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] =
        rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDOP] = rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONDEGREE] = 3;
    rs[D3DRS_NORMALDEGREE] = 1;
    rs[D3DRS_MINTESSELLATIONLEVEL] = rs[D3DRS_MAXTESSELLATIONLEVEL] = as_dword(1.f);
    rs[D3DRS_ADAPTIVETESS_W] = as_dword(1.f);
    rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;

    for (int s = 0; s < kStages; ++s) {
        DWORD* t = stage_states_[s];
        std::fill(t, t + 33, 0);
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = DWORD(s);
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        t[D3DTSS_CONSTANT] = 0xFFFFFFFF;
        DWORD* p = sampler_states_[s];
        std::fill(p, p + 14, 0);
        p[D3DSAMP_ADDRESSU] = p[D3DSAMP_ADDRESSV] = p[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        p[D3DSAMP_MAGFILTER] = p[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        p[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        p[D3DSAMP_MAXANISOTROPY] = 1;
        samplers_dirty_[s] = true;
        texture_matrices_[s] = identity();
    }
    world_ = view_ = projection_ = identity();
    material_ = {};
    lights_.clear();
    std::fill(std::begin(vs_constants_), std::end(vs_constants_), 0.f);
    std::fill(std::begin(ps_constants_), std::end(ps_constants_), 0.f);
    fvf_ = 0;
    hold(render_target_, back_buffer_);
    hold(depth_stencil_, auto_depth_);
    viewport_ = {0, 0, back_buffer_->width_, back_buffer_->height_, 0.f, 1.f};
    scissor_rect_ = {0, 0, LONG(back_buffer_->width_), LONG(back_buffer_->height_)};
    fb_dirty_ = viewport_dirty_ = om_dirty_ = textures_dirty_ = true;
    vs_constants_dirty_ = ps_constants_dirty_ = ff_transforms_dirty_ = ff_pixel_dirty_ = ff_lights_dirty_ = true;
    ff_vertex_key_dirty_ = ff_pixel_key_dirty_ = layer_dirty_ = true;
}

// ---- GL state cache ----------------------------------------------------------------------------------------
void Device::gl_enable(int index, GLenum cap, bool on) {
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
        if (render_target_) depth_stencil_->ensure_depth_covers(render_target_->width_, render_target_->height_);
        fb_dirty_ = false;
        renderbuffer = depth_stencil_->gl_renderbuffer_ != 0;
        depth = renderbuffer ? depth_stencil_->gl_renderbuffer_ : depth_stencil_->gl_texture_;
        stencil = format_info(depth_stencil_->format_).stencil;
    }
    if (depth != attached_depth_ || renderbuffer != attached_renderbuffer_) {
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
    if (blend) {
        GLenum src = gl_blend(rs[D3DRS_SRCBLEND]), dst = gl_blend(rs[D3DRS_DESTBLEND]);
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
    gl_colour_mask(mask & 1, mask & 2, mask & 4, mask & 8);
    GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (fill != gl_.polygon_mode) gl_.polygon_mode = fill, G(glPolygonMode)(GL_FRONT_AND_BACK, fill);
    bool scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
    gl_enable(4, GL_SCISSOR_TEST, scissor);
    if (scissor)
        gl_scissor(scissor_rect_.left, scissor_rect_.top, scissor_rect_.right - scissor_rect_.left,
                   scissor_rect_.bottom - scissor_rect_.top);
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
        ff_.light_direction[i][0] = -d[0] * len, ff_.light_direction[i][1] = -d[1] * len;
        ff_.light_direction[i][2] = -d[2] * len, ff_.light_direction[i][3] = 0.f;
        ff_.light_attenuation[i][0] = l.Attenuation0, ff_.light_attenuation[i][1] = l.Attenuation1;
        ff_.light_attenuation[i][2] = l.Attenuation2, ff_.light_attenuation[i][3] = l.Range;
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

void Device::upload_constants(bool ff_vertex, bool ff_pixel) {
    if (ring_.quarters_entered() != seen_quarters_) {
        // Blocks written before the ring moved on will be overwritten: write them again.
        seen_quarters_ = ring_.quarters_entered();
        vs_constants_dirty_ = ps_constants_dirty_ = layer_dirty_ = true;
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
    if (!ff_vertex_key_dirty_ && declaration == ff_vertex_declaration_ && ff_vertex_current_) return ff_vertex_current_;
    ff_vertex_key_dirty_ = false;
    ff_vertex_declaration_ = declaration;
    const DWORD* rs = render_states_;
    FfVertexKey k{};
    k.positiont = declaration->has_usage(D3DDECLUSAGE_POSITIONT, 0);
    k.lighting = rs[D3DRS_LIGHTING] != 0 && !k.positiont;
    k.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    k.has_normal = declaration->has_usage(D3DDECLUSAGE_NORMAL, 0);
    k.has_colour0 = declaration->has_usage(D3DDECLUSAGE_COLOR, 0);
    k.has_colour1 = declaration->has_usage(D3DDECLUSAGE_COLOR, 1);
    k.local_viewer = rs[D3DRS_LOCALVIEWER] != 0;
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
        compile_vertex_program(generate_ff_vertex(k), name, program.get());
        found = ff_vertex_programs_.emplace(k, std::move(program)).first;
    }
    ff_vertex_current_ = found->second.get();
    return ff_vertex_current_;
}

GLuint Device::ff_pixel_program() {
    if (!ff_pixel_key_dirty_ && ff_pixel_current_) return ff_pixel_current_;
    ff_pixel_key_dirty_ = false;
    FfPixelKey k{};
    for (int s = 0; s < kStages; ++s) {
        const DWORD* t = stage_states_[s];
        FfPixelStage& st = k.stages[s];
        st.colour_op = uint8_t(t[D3DTSS_COLOROP]);
        if (st.colour_op == D3DTOP_DISABLE || st.colour_op > D3DTOP_LERP) {
            st.colour_op = D3DTOP_DISABLE;
            break;
        }
        // A stage that reads the texture of a stage with none set ends the cascade there, as the
        // Direct3D 9 texture-blending rules say: its result and the later stages' are not computed.
        if (!textures_[s]) {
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
    upload_constants(!vertex_shader_, !pixel_shader_);
    if (gl_.vs != vertex_program->id) {
        gl_.vs = vertex_program->id;
        G(glUseProgramStages)(pipeline_, GL_VERTEX_SHADER_BIT, gl_.vs);
    }
    if (gl_.fs != fragment) {
        gl_.fs = fragment;
        G(glUseProgramStages)(pipeline_, GL_FRAGMENT_SHADER_BIT, gl_.fs);
    }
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

bool Device::bind_streams(VertexDeclaration* declaration, const VertexProgram* program, GLuint up_buffer,
                          GLintptr up_offset, UINT up_stride, GLuint element_buffer) {
    VertexDeclaration::Vao* v = declaration->vao_for(program);
    if (gl_.vao != v->vao) {
        gl_.vao = v->vao;
        G(glBindVertexArray)(v->vao);
    }
    for (UINT s = 0; s < 16; ++s) {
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
        if (v->buffers[s] != buffer || v->offsets[s] != offset || v->strides[s] != stride) {
            v->buffers[s] = buffer, v->offsets[s] = offset, v->strides[s] = stride;
            G(glVertexArrayVertexBuffer)(v->vao, s, buffer, offset, stride);
        }
    }
    if (element_buffer && v->element_buffer != element_buffer) {
        v->element_buffer = element_buffer;
        G(glVertexArrayElementBuffer)(v->vao, element_buffer);
    }
    return true;
}

static bool primitive(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, GLsizei* vertices) {
    switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS, *vertices = GLsizei(count); return true;
    case D3DPT_LINELIST: *mode = GL_LINES, *vertices = GLsizei(count * 2); return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP, *vertices = GLsizei(count + 1); return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES, *vertices = GLsizei(count * 3); return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP, *vertices = GLsizei(count + 2); return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN, *vertices = GLsizei(count + 2); return true;
    default: return false;
    }
}

// ---- drawing ------------------------------------------------------------------------------------------------
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT count) {
    D3D_CALL();
    GLenum mode;
    GLsizei n;
    if (!primitive(type, count, &mode, &n) || count > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (count == 0) return D3D_OK;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    if (!prepare_draw(declaration, program) || !bind_streams(declaration, program, 0, 0, 0, 0)) return D3D_OK;
    G(glDrawArrays)(mode, GLint(start_vertex), n);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT, UINT, UINT start_index,
                                     UINT count) {
    D3D_CALL();
    GLenum mode;
    GLsizei n;
    if (!primitive(type, count, &mode, &n) || count > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (count == 0 || !indices_) return D3D_OK;
    UINT size = indices_->format_ == D3DFMT_INDEX32 ? 4 : 2;
    if (ULONGLONG(start_index) + ULONGLONG(n) > indices_->length_ / size) return D3DERR_INVALIDCALL;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    if (!prepare_draw(declaration, program) ||
        !bind_streams(declaration, program, 0, 0, 0, indices_->gl_buffer_))
        return D3D_OK;
    G(glDrawElementsBaseVertex)(mode, n, size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                reinterpret_cast<void*>(uintptr_t(start_index) * size), base_vertex);
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
    D3D_CALL();
    GLenum mode;
    GLsizei n;
    if (!primitive(type, count, &mode, &n) || !data || stride == 0) return D3DERR_INVALIDCALL;
    // As Direct3D does, a user-pointer draw leaves stream 0 unbound.
    safe_release(streams_[0]), streams_[0] = nullptr;
    if (count == 0) return D3D_OK;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    if (!prepare_draw(declaration, program)) return D3D_OK;
    GLintptr offset = ring_.write(data, GLsizeiptr(n) * stride, 16);
    if (offset < 0 || !bind_streams(declaration, program, ring_.buffer(), offset, stride, 0)) return D3D_OK;
    G(glDrawArrays)(mode, 0, n);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT count,
                                       const void* indices, D3DFORMAT index_format, const void* data, UINT stride) {
    D3D_CALL();
    GLenum mode;
    GLsizei n;
    if (!primitive(type, count, &mode, &n) || !data || !indices || stride == 0 ||
        (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    safe_release(streams_[0]), streams_[0] = nullptr;
    safe_release(indices_), indices_ = nullptr;
    if (count == 0) return D3D_OK;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    if (!prepare_draw(declaration, program)) return D3D_OK;
    UINT size = index_format == D3DFMT_INDEX32 ? 4 : 2;
    GLintptr vertices = ring_.write(data, GLsizeiptr(min_index + vertex_count) * stride, 16);
    GLintptr index_offset = ring_.write(indices, GLsizeiptr(n) * size, 16);
    if (vertices < 0 || index_offset < 0) return D3D_OK;
    if (!bind_streams(declaration, program, ring_.buffer(), vertices, stride, ring_.buffer())) return D3D_OK;
    G(glDrawElements)(mode, n, size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                      reinterpret_cast<void*>(index_offset));
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    D3D_CALL();
    if (!flags || (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || (count && !rects))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_stencil_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !format_info(depth_stencil_->format_).stencil) return D3DERR_INVALIDCALL;
    if (!render_target_) return D3DERR_INVALIDCALL;
    make_current();
    apply_framebuffer();
    apply_viewport();
    // Clears ignore the write masks and stay inside the viewport.
    om_dirty_ = true;
    gl_colour_mask(true, true, true, true);
    gl_depth_mask(true);
    gl_stencil_write_mask(0xFF);
    gl_enable(4, GL_SCISSOR_TEST, true);
    float rgba[4];
    colour_to_floats(colour, rgba);
    z = std::clamp(z, 0.f, 1.f);
    GLint s = GLint(stencil & 0xFF);
    LONG vx0 = LONG(viewport_.X), vy0 = LONG(viewport_.Y);
    LONG vx1 = vx0 + LONG(viewport_.Width), vy1 = vy0 + LONG(viewport_.Height);
    DWORD pieces = count ? count : 1;
    for (DWORD i = 0; i < pieces; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count) {
            x0 = std::max(x0, rects[i].x1), y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2), y1 = std::min(y1, rects[i].y2);
        }
        if (x1 <= x0 || y1 <= y0) continue;
        gl_scissor(x0, y0, x1 - x0, y1 - y0);
        if (flags & D3DCLEAR_TARGET) G(glClearBufferfv)(GL_COLOR, 0, rgba);
        if ((flags & D3DCLEAR_ZBUFFER) && (flags & D3DCLEAR_STENCIL))
            G(glClearBufferfi)(GL_DEPTH_STENCIL, 0, z, s);
        else if (flags & D3DCLEAR_ZBUFFER)
            G(glClearBufferfv)(GL_DEPTH, 0, &z);
        else if (flags & D3DCLEAR_STENCIL)
            G(glClearBufferiv)(GL_STENCIL, 0, &s);
    }
    return D3D_OK;
}

// Scenes bracket nothing in GL: any order of BeginScene, EndScene and Present is accepted.
HRESULT Device::BeginScene() {
    D3D_CALL();
    return D3D_OK;
}

HRESULT Device::EndScene() {
    D3D_CALL();
    return D3D_OK;
}

namespace {
PresentObserver present_observer = nullptr;
void* present_observer_context = nullptr;
}  // namespace

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    D3D_CALL();
    make_current();
    // Blits obey the scissor test: turn it off; the next draw sets it again.
    gl_enable(4, GL_SCISSOR_TEST, false);
    om_dirty_ = true;
    GLint w = GLint(front_width_), h = GLint(front_height_);
    G(glBlitNamedFramebuffer)(blit_fbo_, front_fbo_, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    show_frame(0, dw, dh);
    SDL_GL_SwapWindow(window_);
    presented_ = true;
    if (present_observer) present_observer(this, present_observer_context);
    return D3D_OK;
}

void Device::show_frame(GLuint framebuffer, int width, int height) {
    GLint w = GLint(front_width_), h = GLint(front_height_);
    win32::PictureArea area = win32::fit_picture(w, h, width, height);
    if (area.width != width || area.height != height) {
        // The bars. Clears obey the colour mask (blits do not); the next draw sets it again.
        gl_colour_mask(true, true, true, true);
        const float black[4] = {0, 0, 0, 1};
        G(glClearNamedFramebufferfv)(framebuffer, GL_COLOR, 0, black);
    }
    // The window's row 0 is at the bottom; the back buffer's is at the top.
    GLint top = height - area.y, bottom = top - area.height;
    bool same_size = area.width == w && area.height == h;
    G(glBlitNamedFramebuffer)(front_fbo_, framebuffer, 0, 0, w, h, area.x, top, area.x + area.width, bottom,
                              GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
}

Picture Device::read_front_texture(GLuint texture, UINT width, UINT height, bool bottom_up) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * height);
    G(glGetTextureImage)(texture, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GLsizei(picture.pixels.size() * 4),
                         picture.pixels.data());
    if (bottom_up)
        for (UINT y = 0; y < height / 2; ++y)
            std::swap_ranges(picture.pixels.begin() + ptrdiff_t(y) * width,
                             picture.pixels.begin() + ptrdiff_t(y + 1) * width,
                             picture.pixels.end() - ptrdiff_t(y + 1) * width);
    // A window shows no alpha.
    for (DWORD& p : picture.pixels) p |= 0xFF000000u;
    return picture;
}

Picture Device::presented_frame() {
    if (!presented_) return {};
    make_current();
    return read_front_texture(front_texture_, front_width_, front_height_, false);
}

Picture Device::window_picture() {
    if (!presented_) return {};
    make_current();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw < 1 || dh < 1) return {};
    GLuint texture = 0, framebuffer = 0;
    G(glCreateTextures)(GL_TEXTURE_2D, 1, &texture);
    G(glTextureStorage2D)(texture, 1, GL_RGBA8, dw, dh);
    G(glCreateFramebuffers)(1, &framebuffer);
    G(glNamedFramebufferTexture)(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    gl_enable(4, GL_SCISSOR_TEST, false);
    om_dirty_ = true;
    show_frame(framebuffer, dw, dh);
    Picture picture = read_front_texture(texture, UINT(dw), UINT(dh), true);
    G(glDeleteFramebuffers)(1, &framebuffer);
    G(glDeleteTextures)(1, &texture);
    return picture;
}

void set_present_observer(PresentObserver observer, void* context) {
    present_observer = observer;
    present_observer_context = context;
}

Picture presented_frame(IDirect3DDevice9* device) {
    auto* d = dynamic_cast<Device*>(device);
    return d ? d->presented_frame() : Picture{};
}

Picture window_picture(IDirect3DDevice9* device) {
    auto* d = dynamic_cast<Device*>(device);
    return d ? d->window_picture() : Picture{};
}

// ---- device queries and resets ------------------------------------------------------------------------------------
HRESULT Device::GetDirect3D(IDirect3D9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = d3d_;
    d3d_->AddRef();
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) {
    if (swap_chain != 0) return D3DERR_INVALIDCALL;
    return d3d_->GetAdapterDisplayMode(0, mode);
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
    D3D_CALL();
    if (!params) return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil && !format_info(params->AutoDepthStencilFormat).depth) return D3DERR_INVALIDCALL;
    make_current();
    D3DPRESENT_PARAMETERS p = *params;
    if (!p.hDeviceWindow) p.hDeviceWindow = params_.hDeviceWindow;
    release_bindings();
    destroy_back_buffer();
    params_ = p;
    if (!create_back_buffer()) return D3DERR_NOTAVAILABLE;
    set_default_states();
    *params = params_;
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (swap_chain != 0 || index != 0) return D3DERR_INVALIDCALL;
    *out = back_buffer_;
    back_buffer_->AddRef();
    return D3D_OK;
}

// ---- resource creation -----------------------------------------------------------------------------------------------
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    FormatInfo f = format_info(format);
    if (!f.valid || width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    bool target = usage & D3DUSAGE_RENDERTARGET, depth = usage & D3DUSAGE_DEPTHSTENCIL;
    if ((target || depth) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (depth != f.depth || (target && (f.compressed || f.depth))) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    UINT full = 1;
    while ((width >> full) || (height >> full)) ++full;
    if (levels == 0) levels = target || depth ? 1 : full;
    if (levels > full) return D3DERR_INVALIDCALL;
    make_current();
    auto* texture = new Texture(this, width, height, levels, usage, format, pool);
    if (!texture->create_gl()) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    make_current();
    auto* buffer = new VertexBuffer(this, length, usage, fvf, D3DFMT_VERTEXDATA, pool);
    if (!buffer->create_gl("vertex buffer")) {
        buffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    make_current();
    auto* buffer = new IndexBuffer(this, length, usage, 0, format, pool);
    if (!buffer->create_gl(format == D3DFMT_INDEX16 ? "index buffer 16-bit" : "index buffer 32-bit")) {
        buffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                   IDirect3DSurface9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    FormatInfo f = format_info(format);
    if (!f.valid || f.depth || f.compressed || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    make_current();
    *out = new Surface(this, Surface::Kind::RenderTarget, width, height, format, D3DUSAGE_RENDERTARGET,
                       D3DPOOL_DEFAULT);
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                          IDirect3DSurface9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!format_info(format).depth || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    make_current();
    *out = new Surface(this, Surface::Kind::DepthStencil, width, height, format, D3DUSAGE_DEPTHSTENCIL,
                       D3DPOOL_DEFAULT);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE*) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    FormatInfo f = format_info(format);
    if (!f.valid || f.depth || width == 0 || height == 0 || width > 16384 || height > 16384 || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *out = new Surface(this, Surface::Kind::Offscreen, width, height, format, 0, pool);
    return D3D_OK;
}

static bool readable_colour(const Surface* s) {
    return s && s->gl_texture_ && !format_info(s->format_).depth && !format_info(s->format_).compressed &&
           (s->kind_ != Surface::Kind::TextureLevel || (s->usage_ & D3DUSAGE_RENDERTARGET));
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest) {
    D3D_CALL();
    auto* source = static_cast<Surface*>(render_target);
    auto* target = static_cast<Surface*>(dest);
    if (!readable_colour(source) || !target || target->kind_ != Surface::Kind::Offscreen ||
        target->width_ != source->width_ || target->height_ != source->height_ || target->format_ != source->format_)
        return D3DERR_INVALIDCALL;
    make_current();
    FormatInfo f = format_info(source->format_);
    G(glGetTextureImage)(source->gl_texture_, GLint(source->level_), f.upload_format, f.upload_type,
                         GLsizei(target->memory_.size()), target->memory_.data());
    return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT swap_chain, IDirect3DSurface9* dest) {
    D3D_CALL();
    auto* target = static_cast<Surface*>(dest);
    if (swap_chain != 0 || !target || target->kind_ != Surface::Kind::Offscreen ||
        target->format_ != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    // The surface stands for the whole desktop: the window's last frame at the window's place.
    std::fill(target->memory_.begin(), target->memory_.end(), 0);
    for (size_t i = 3; i < target->memory_.size(); i += 4) target->memory_[i] = 0xFF;
    if (!presented_) return D3D_OK;
    make_current();
    std::vector<BYTE> frame(size_t(front_width_) * front_height_ * 4);
    G(glGetTextureImage)(front_texture_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GLsizei(frame.size()), frame.data());
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    for (UINT y = 0; y < front_height_; ++y) {
        long ty = long(wy) + long(y);
        if (ty < 0 || ty >= long(target->height_)) continue;
        long x0 = std::max(0L, long(wx)), x1 = std::min(long(target->width_), long(wx) + long(front_width_));
        if (x1 <= x0) continue;
        std::memcpy(target->memory_.data() + (size_t(ty) * target->width_ + size_t(x0)) * 4,
                    frame.data() + (size_t(y) * front_width_ + size_t(x0 - wx)) * 4, size_t(x1 - x0) * 4);
    }
    return D3D_OK;
}

// ---- render targets -------------------------------------------------------------------------------------------------
HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    D3D_CALL();
    if (index >= caps_.NumSimultaneousRTs) return surface ? D3DERR_INVALIDCALL : D3D_OK;
    auto* s = static_cast<Surface*>(surface);
    if (!s || !readable_colour(s)) return D3DERR_INVALIDCALL;
    hold(render_target_, s);
    fb_dirty_ = true;
    // As in Direct3D: the viewport and the scissor rectangle become the whole new target.
    viewport_ = {0, 0, s->width_, s->height_, 0.f, 1.f};
    scissor_rect_ = {0, 0, LONG(s->width_), LONG(s->height_)};
    viewport_dirty_ = om_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
    if (!render_target_) return D3DERR_NOTFOUND;
    *out = render_target_;
    render_target_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    D3D_CALL();
    auto* s = static_cast<Surface*>(surface);
    if (s && !format_info(s->format_).depth) return D3DERR_INVALIDCALL;
    hold(depth_stencil_, s);
    fb_dirty_ = om_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = depth_stencil_;
    if (!depth_stencil_) return D3DERR_NOTFOUND;
    depth_stencil_->AddRef();
    return D3D_OK;
}

// ---- transforms, viewport, material, lights ------------------------------------------------------------------------
static D3DMATRIX* transform_slot(D3DTRANSFORMSTATETYPE state, D3DMATRIX* world, D3DMATRIX* view, D3DMATRIX* projection,
                                 D3DMATRIX* textures) {
    if (state == D3DTS_WORLD) return world;
    if (state == D3DTS_VIEW) return view;
    if (state == D3DTS_PROJECTION) return projection;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return &textures[state - D3DTS_TEXTURE0];
    return nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3D_CALL();
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = transform_slot(state, &world_, &view_, &projection_, texture_matrices_);
    if (!slot) return unsigned(state) < 512 ? D3D_OK : D3DERR_INVALIDCALL;
    if (std::memcmp(slot, matrix, sizeof *matrix) == 0) return D3D_OK;
    *slot = *matrix;
    if (slot == &view_) ff_lights_dirty_ = true;
    if (slot == &world_ || slot == &view_ || slot == &projection_)
        ff_transforms_dirty_ = true;
    else
        ff_lights_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = transform_slot(state, &world_, &view_, &projection_, texture_matrices_);
    *matrix = slot ? *slot : identity();
    return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX current;
    GetTransform(state, &current);
    D3DMATRIX product = multiply(*matrix, current);
    return SetTransform(state, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    D3D_CALL();
    if (!viewport || !render_target_) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *viewport;
    if (v.Width == 0 || v.Height == 0 || ULONGLONG(v.X) + v.Width > render_target_->width_ ||
        ULONGLONG(v.Y) + v.Height > render_target_->height_ || !(v.MinZ >= 0.f && v.MinZ <= 1.f) ||
        !(v.MaxZ >= 0.f && v.MaxZ <= 1.f))
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&viewport_, &v, sizeof v) == 0) return D3D_OK;
    viewport_ = v;
    viewport_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    D3D_CALL();
    if (!material) return D3DERR_INVALIDCALL;
    if (std::memcmp(&material_, material, sizeof *material) == 0) return D3D_OK;
    material_ = *material;
    ff_lights_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    D3D_CALL();
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL || light->Range < 0.f)
        return D3DERR_INVALIDCALL;
    auto found = lights_.find(index);
    if (found == lights_.end())
        lights_[index] = {*light, false};
    else {
        if (found->second.light.Type != light->Type && found->second.enabled) ff_vertex_key_dirty_ = true;
        found->second.light = *light;
    }
    ff_lights_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto found = lights_.find(index);
    if (!light || found == lights_.end()) return D3DERR_INVALIDCALL;
    *light = found->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    D3D_CALL();
    auto found = lights_.find(index);
    if (found == lights_.end()) {
        // Enabling a light never set gives Direct3D's default: white, directional, along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.f, 1.f, 1.f, 0.f};
        light.Direction = {0.f, 0.f, 1.f};
        found = lights_.emplace(index, LightSlot{light, false}).first;
    }
    bool on = enable != FALSE;
    if (found->second.enabled == on) return D3D_OK;
    found->second.enabled = on;
    ff_lights_dirty_ = ff_vertex_key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    auto found = lights_.find(index);
    if (!enable || found == lights_.end()) return D3DERR_INVALIDCALL;
    *enable = found->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

// ---- states -----------------------------------------------------------------------------------------------------
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    D3D_CALL();
    if (DWORD(state) >= 256) return D3DERR_INVALIDCALL;
    if (render_states_[state] == value) return D3D_OK;
    render_states_[state] = value;
    switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: ff_vertex_key_dirty_ = true; break;
    case D3DRS_SPECULARENABLE: ff_vertex_key_dirty_ = ff_pixel_key_dirty_ = true; break;
    case D3DRS_AMBIENT: ff_lights_dirty_ = true; break;
    case D3DRS_TEXTUREFACTOR: ff_pixel_dirty_ = true; break;
    default: om_dirty_ = true; break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || DWORD(state) >= 256) return D3DERR_INVALIDCALL;
    *value = render_states_[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    D3D_CALL();
    if (stage >= kStages || DWORD(type) > 32) return D3DERR_INVALIDCALL;
    if (stage_states_[stage][type] == value) return D3D_OK;
    stage_states_[stage][type] = value;
    switch (type) {
    case D3DTSS_TEXCOORDINDEX: ff_vertex_key_dirty_ = true; break;
    case D3DTSS_TEXTURETRANSFORMFLAGS: ff_vertex_key_dirty_ = ff_pixel_key_dirty_ = true; break;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_CONSTANT: ff_pixel_dirty_ = true; break;
    default: ff_pixel_key_dirty_ = true; break;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kStages || DWORD(type) > 32) return D3DERR_INVALIDCALL;
    *value = stage_states_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    D3D_CALL();
    if (sampler >= kStages || DWORD(type) >= 14 || type == 0) return D3DERR_INVALIDCALL;
    if (sampler_states_[sampler][type] == value) return D3D_OK;
    sampler_states_[sampler][type] = value;
    samplers_dirty_[sampler] = true;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kStages || DWORD(type) >= 14) return D3DERR_INVALIDCALL;
    *value = sampler_states_[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    D3D_CALL();
    if (!rect || rect->left > rect->right || rect->top > rect->bottom) return D3DERR_INVALIDCALL;
    scissor_rect_ = *rect;
    om_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = scissor_rect_;
    return D3D_OK;
}

// ---- textures, streams, declarations, shaders ---------------------------------------------------------------------------
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    if (!out || stage >= kStages) return D3DERR_INVALIDCALL;
    *out = textures_[stage];
    safe_add_ref(textures_[stage]);
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    D3D_CALL();
    if (stage >= kStages) return D3DERR_INVALIDCALL;
    auto* t = static_cast<Texture*>(texture);
    if (t == textures_[stage]) return D3D_OK;
    if (!t != !textures_[stage]) ff_pixel_key_dirty_ = true;
    hold(textures_[stage], t);
    textures_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    D3D_CALL();
    if (stream >= 16) return D3DERR_INVALIDCALL;
    hold(streams_[stream], static_cast<VertexBuffer*>(buffer));
    stream_offsets_[stream] = offset;
    stream_strides_[stream] = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) {
    if (stream >= 16 || !out || !offset || !stride) return D3DERR_INVALIDCALL;
    *out = streams_[stream];
    safe_add_ref(streams_[stream]);
    *offset = stream_offsets_[stream];
    *stride = stream_strides_[stream];
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
    D3D_CALL();
    hold(indices_, static_cast<IndexBuffer*>(buffer));
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = indices_;
    safe_add_ref(indices_);
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!elements) return D3DERR_INVALIDCALL;
    UINT count = 0;
    while (elements[count].Stream != 0xFF) {
        const D3DVERTEXELEMENT9& e = elements[count];
        if (count >= MAXD3DDECLLENGTH || e.Stream >= 16 || e.Type >= D3DDECLTYPE_UNUSED || e.Usage >= kUsageCount ||
            e.UsageIndex >= 16 || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED)
            return D3DERR_INVALIDCALL;
        for (UINT j = 0; j < count; ++j)
            if (elements[j].Usage == e.Usage && elements[j].UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
        ++count;
    }
    *out = new VertexDeclaration(this, elements, count, 0);
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    D3D_CALL();
    auto* d = static_cast<VertexDeclaration*>(declaration);
    fvf_ = d ? d->fvf_ : 0;
    if (d == declaration_) return D3D_OK;
    hold(declaration_, d);
    ff_vertex_key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = declaration_;
    safe_add_ref(declaration_);
    return D3D_OK;
}

VertexDeclaration* Device::declaration_for_fvf(DWORD fvf) {
    auto found = fvf_declarations_.find(fvf);
    if (found != fvf_declarations_.end()) return found->second;
    std::vector<D3DVERTEXELEMENT9> e;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
        e.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = WORD(offset + size);
    };
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
    else if (position == D3DFVF_XYZW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
    else if (position) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
        int betas = position >= D3DFVF_XYZB1 ? int((position - D3DFVF_XYZB1) / 2 + 1) : 0;
        bool last_indices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        int weights = last_indices ? betas - 1 : betas;
        if (weights > 0) add(BYTE(D3DDECLTYPE_FLOAT1 + std::min(weights, 4) - 1), D3DDECLUSAGE_BLENDWEIGHT, 0, WORD(4 * weights));
        if (betas > 0 && last_indices)
            add(fvf & D3DFVF_LASTBETA_D3DCOLOR ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    UINT textures = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < textures; ++i) {
        switch ((fvf >> (16 + 2 * i)) & 3) {
        case D3DFVF_TEXTUREFORMAT1: add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, BYTE(i), 4); break;
        case D3DFVF_TEXTUREFORMAT3: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, BYTE(i), 12); break;
        case D3DFVF_TEXTUREFORMAT4: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, BYTE(i), 16); break;
        default: add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i), 8); break;
        }
    }
    auto* d = new VertexDeclaration(this, e.data(), UINT(e.size()), fvf);
    fvf_declarations_[fvf] = d;
    return d;
}

HRESULT Device::SetFVF(DWORD fvf) {
    D3D_CALL();
    // The last of SetFVF and SetVertexDeclaration wins.
    VertexDeclaration* d = fvf ? declaration_for_fvf(fvf) : nullptr;
    fvf_ = fvf;
    if (d == declaration_) return D3D_OK;
    hold(declaration_, d);
    ff_vertex_key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

static std::string shader_name(const char* kind, const std::string& text) {
    // A first line comment names the shader in GL debug tools.
    std::string name = kind;
    if (text.rfind("//", 0) == 0) name += ": " + text.substr(2, std::min<size_t>(text.find('\n'), 64) - 2);
    return name;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!function) return D3DERR_INVALIDCALL;
    make_current();
    std::string text = reinterpret_cast<const char*>(function);
    auto* shader = new VertexShader(this, text);
    if (!compile_vertex_program(text, shader_name("vertex shader", text), &shader->program_)) {
        shader->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = shader;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    D3D_CALL();
    hold(vertex_shader_, static_cast<VertexShader*>(shader));
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = vertex_shader_;
    safe_add_ref(vertex_shader_);
    return D3D_OK;
}

namespace {

// The constant files: `count` registers of four floats from `start`, inside `capacity`.
HRESULT store_constants(float* file, UINT capacity, UINT start, const float* data, UINT count, bool* dirty) {
    if (!data || start > capacity || count > capacity - start) return D3DERR_INVALIDCALL;
    float* slot = file + start * 4;
    if (std::memcmp(slot, data, count * 16) == 0) return D3D_OK;
    std::memcpy(slot, data, count * 16);
    *dirty = true;
    return D3D_OK;
}

HRESULT load_constants(const float* file, UINT capacity, UINT start, float* data, UINT count) {
    if (!data || start > capacity || count > capacity - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, file + start * 4, count * 16);
    return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    D3D_CALL();
    return store_constants(vs_constants_, UINT(kVsConstants), start, data, count, &vs_constants_dirty_);
}

HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return load_constants(vs_constants_, UINT(kVsConstants), start, data, count);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!function) return D3DERR_INVALIDCALL;
    make_current();
    std::string text = reinterpret_cast<const char*>(function);
    auto* shader = new PixelShader(this, text);
    shader->ps1x_ = is_ps1x(text);
    shader->program_ = compile_pixel_program(text, shader->ps1x_, shader_name("pixel shader", text));
    if (!shader->program_) {
        shader->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = shader;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    D3D_CALL();
    hold(pixel_shader_, static_cast<PixelShader*>(shader));
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = pixel_shader_;
    safe_add_ref(pixel_shader_);
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    D3D_CALL();
    return store_constants(ps_constants_, UINT(kPsConstants), start, data, count, &ps_constants_dirty_);
}

HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return load_constants(ps_constants_, UINT(kPsConstants), start, data, count);
}

}  // namespace d3d9
