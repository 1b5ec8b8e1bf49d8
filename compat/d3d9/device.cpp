// The device: creation, destruction, default states, queries and resets over OpenGL 4.5 core.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "compat/d3d9/device_shared.h"

namespace d3d9 {

// Runs the life of the device: it sets up the GL context, builds the back and front buffers, puts
// the Direct3D defaults in place and takes everything down again. initialise() makes the objects
// that last as long as the device, then create_back_buffer() and set_default_states(), in that
// order because the defaults bind the new back buffer and read its size. Reset repeats those two
// steps after releasing the bindings and the old buffers. The cached GL state in gl_ must keep
// step with GL, so forget_resource() removes a resource's names from it.
static DWORD as_dword(float f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    return v;
}

static void GLAPIENTRY debug_message(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei,
                                     const GLchar* message, const void*) {
    // Shader compile failures are reported by their creation call instead.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    if (type == GL_DEBUG_TYPE_ERROR) {
        // This is the gl_errors figure that tests read through call_counts(); the message is
        // printed as well.
        ++gl_error_count;
        std::fprintf(stderr, "d3d9: GL error: %s\n", message);
    } else if (severity == GL_DEBUG_SEVERITY_HIGH) {
        std::fprintf(stderr, "d3d9: GL: %s\n", message);
    }
}

// ---- creation and destruction --------------------------------------------------------------------
Device::Device(Direct3D* d3d, SDL_Window* window, void* context, const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), window_(window), context_(context), params_(params) {
    // Keeps the Direct3D object alive as long as the device, even if the game releases its own
    // reference first; destroy() gives this one back.
    d3d_->AddRef();
    // Copied once, so the device goes on reporting the same caps when a test changes the adapter
    // profile later.
    d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps_);
}

bool Device::initialise() {
    make_current();
    // Without clip control GL cannot take Direct3D's 0 to 1 depth range. It is core from 4.5 on,
    // so either the extension or the version will do.
    if (!epoxy_has_gl_extension("GL_ARB_clip_control") && epoxy_gl_version() < 45) return false;
    // KORVAN_D3D9_VALIDATE=1 checks every draw's program pipeline and reports what GL says.
    validate_ = std::getenv("KORVAN_D3D9_VALIDATE") != nullptr;
    G(glEnable)(GL_DEBUG_OUTPUT);
    G(glDebugMessageCallback)(debug_message, nullptr);
    // Notices of these two kinds are turned off at the source; errors still reach debug_message.
    G(glDebugMessageControl)(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    G(glDebugMessageControl)(GL_DONT_CARE, GL_DEBUG_TYPE_PERFORMANCE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    // Gives Direct3D's conventions: clip depth runs from 0 to 1 instead of -1 to 1, and the origin
    // is at the top left, so drawn pictures have row 0 at the top.
    G(glClipControl)(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    G(glFrontFace)(GL_CW);
    // GL's default of 4 would pad rows: three 16-bit pixels take 6 bytes, but GL would step 8 to
    // the next row. With 1 the rows are taken as tightly packed.
    G(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    G(glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    // Lets the vertex program set the size of points; otherwise GL uses one fixed size for all of
    // them.
    G(glEnable)(GL_PROGRAM_POINT_SIZE);
    // The offset of a bound uniform range must be a multiple of this value, which differs between
    // drivers; below 16 it is raised to 16, the size of one four-float register.
    G(glGetIntegerv)(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &ubo_alignment_);
    if (ubo_alignment_ < 16) ubo_alignment_ = 16;
    if (!ring_.create(32 << 20)) return false;
    G(glCreateProgramPipelines)(1, &pipeline_);
    G(glBindProgramPipeline)(pipeline_);
    // The glCreate calls make real objects at once, so they can be labelled straight away; names
    // from glGen would first have to be bound.
    G(glCreateSamplers)(kStages, samplers_);
    G(glObjectLabel)(GL_PROGRAM_PIPELINE, pipeline_, -1, "vertex and pixel stages in use");
    for (int i = 0; i < kStages; ++i) {
        std::string name = "sampler states of stage " + std::to_string(i);
        G(glObjectLabel)(GL_SAMPLER, samplers_[i], GLsizei(name.size()), name.c_str());
        // Each sampler object stays on the texture unit with its own number. It overrides the
        // sampling settings of the texture there, so one texture can be filtered differently in
        // two stages.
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
    // A zero size means the window's size, for each side on its own, and at least 1. The results
    // go into params_, from where Reset returns them to the game.
    if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (params_.BackBufferWidth == 0) params_.BackBufferWidth = UINT(std::max(w, 1));
        if (params_.BackBufferHeight == 0) params_.BackBufferHeight = UINT(std::max(h, 1));
    }
    // An unknown format becomes that of the display mode the Direct3D object reports.
    if (params_.BackBufferFormat == D3DFMT_UNKNOWN) params_.BackBufferFormat = d3d_->profile_.mode.Format;
    if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
    UINT w = params_.BackBufferWidth, h = params_.BackBufferHeight;
    back_buffer_ = new Surface(this, Surface::Kind::BackBuffer, w, h, params_.BackBufferFormat,
                               D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    if (params_.EnableAutoDepthStencil)
        auto_depth_ = new Surface(this, Surface::Kind::DepthStencil, w, h, params_.AutoDepthStencilFormat,
                                  D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    // The framebuffers outlive Reset but the textures do not, so the new ones are attached here
    // each time.
    G(glNamedFramebufferTexture)(blit_fbo_, GL_COLOR_ATTACHMENT0, back_buffer_->gl_texture_, 0);
    G(glCreateTextures)(GL_TEXTURE_2D, 1, &front_texture_);
    // RGBA8 whatever the format of the back buffer.
    G(glTextureStorage2D)(front_texture_, 1, GL_RGBA8, GLsizei(w), GLsizei(h));
    G(glObjectLabel)(GL_TEXTURE, front_texture_, -1, "front buffer");
    G(glNamedFramebufferTexture)(front_fbo_, GL_COLOR_ATTACHMENT0, front_texture_, 0);
    float black[4] = {0, 0, 0, 1};
    // New texture storage has undefined contents; this makes the front buffer opaque black until a
    // frame is presented.
    G(glClearNamedFramebufferfv)(front_fbo_, GL_COLOR, 0, black);
    front_width_ = w, front_height_ = h;
    presented_ = false;
    return back_buffer_->gl_texture_ != 0;
}

// Drops only the device's own references, so a back buffer the game got from GetBackBuffer lives
// on. The pointers are cleared, so a second call does nothing.
void Device::destroy_back_buffer() {
    safe_release(back_buffer_);
    safe_release(auto_depth_);
    back_buffer_ = auto_depth_ = nullptr;
    if (front_texture_) G(glDeleteTextures)(1, &front_texture_);
    front_texture_ = 0;
}

// The order matters: bindings and FVF declarations go first, then the GL objects of the children,
// and the context only after the last GL delete. The Direct3D object is released near the end,
// because that may destroy it.
void Device::destroy() {
    // GL names only mean something in their own context; with another one current, the deletes
    // below would hit that one's objects.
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
    // Switching contexts is costly, so it is done only when another one, or none, is current.
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Device::forget_resource(DeviceChild* child) {
    // GL names are reused after deletion: nothing cached may still name this resource.
    if (auto* texture = dynamic_cast<Texture*>(child)) {
        // If texture 7 is deleted and a new one gets the name 7, a cached 7 would make the layer
        // think the new one is already bound and skip the bind.
        for (auto& t : gl_.textures)
            if (t == texture->gl_texture_) t = 0;
    }
    GLuint buffer = 0;
    if (auto* vb = dynamic_cast<VertexBuffer*>(child)) buffer = vb->gl_buffer_;
    if (auto* ib = dynamic_cast<IndexBuffer*>(child)) buffer = ib->gl_buffer_;
    auto* vertex_shader = dynamic_cast<VertexShader*>(child);
    if (buffer || vertex_shader) {
        // Only buffers and vertex shaders are named in the declarations' vertex arrays, so other
        // resources skip this walk.
        for (DeviceChild* c : children_)
            if (auto* d = dynamic_cast<VertexDeclaration*>(c)) {
                if (vertex_shader) {
                    // The vertex arrays are keyed by the address of the shader's program. A later
                    // shader placed at the same address would find the dead one's entry, so it is
                    // removed together with its array.
                    auto found = d->vaos_.find(&vertex_shader->program_);
                    if (found != d->vaos_.end()) {
                        // Deleting the bound vertex array makes GL bind 0, and the cache has to
                        // say the same.
                        if (gl_.vao == found->second.vao) gl_.vao = 0;
                        G(glDeleteVertexArrays)(1, &found->second.vao);
                        d->vaos_.erase(found);
                    }
                }
                for (auto& [program, vao] : d->vaos_) {
                    // Zero marks the slot as empty, so a new buffer that is given the old name is
                    // seen as different and attached again.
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
    // The resource may have been a render target. No attachment uses ~0u, so the next comparison
    // fails and the framebuffer is set up anew.
    attached_colour_ = attached_level_ = attached_depth_ = ~0u;
}

// ---- defaults -----------------------------------------------------------------------------------------
void Device::release_bindings() {
    // Each slot is cleared after its release, so that none is left pointing at a freed object or
    // released twice.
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
    // States that are not listed below stay 0, which for switches such as alpha blending and alpha
    // test means off.
    std::fill(std::begin(render_states_), std::end(render_states_), 0);
    // Depth testing starts on only if the device has a depth buffer of its own.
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
    // Float states are stored as the bits of the float: 1.f becomes 0x3F800000, not the integer 1.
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
        // Stage 0 multiplies the texture by the current colour, which there is the diffuse one.
        // The first disabled stage ends the chain, so only stage 0 takes part.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Stage s reads texture coordinate set s.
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
    // back_buffer_ keeps its own reference beside this one, so the game can bind another target
    // without losing the back buffer.
    hold(render_target_, back_buffer_);
    hold(depth_stencil_, auto_depth_);
    viewport_ = {0, 0, back_buffer_->width_, back_buffer_->height_, 0.f, 1.f};
    scissor_rect_ = {0, 0, LONG(back_buffer_->width_), LONG(back_buffer_->height_)};
    // The states above were written without going through the setters, so everything is flagged by
    // hand. gl_ is left alone, because it mirrors GL, which has not changed yet.
    fb_dirty_ = viewport_dirty_ = om_dirty_ = textures_dirty_ = true;
    vs_constants_dirty_ = ps_constants_dirty_ = ff_transforms_dirty_ = ff_pixel_dirty_ = ff_lights_dirty_ = true;
    ff_vertex_key_dirty_ = ff_pixel_key_dirty_ = layer_dirty_ = true;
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
    // Both refusals come before anything is released, so a call refused here leaves the device as
    // it was.
    if (params->EnableAutoDepthStencil && !format_info(params->AutoDepthStencilFormat).depth) return D3DERR_INVALIDCALL;
    make_current();
    D3DPRESENT_PARAMETERS p = *params;
    // A null window keeps the one used so far.
    if (!p.hDeviceWindow) p.hDeviceWindow = params_.hDeviceWindow;
    // The bindings hold references to the old back buffer and depth buffer, so they go first.
    // Other resources lose only their binding and stay usable after the Reset.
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
    // Only buffer 0 of chain 0 can be had, even if the game asked for a larger BackBufferCount.
    if (swap_chain != 0 || index != 0) return D3DERR_INVALIDCALL;
    *out = back_buffer_;
    back_buffer_->AddRef();
    return D3D_OK;
}

}  // namespace d3d9
