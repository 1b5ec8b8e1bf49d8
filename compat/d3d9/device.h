// The Direct3D object and the device behind IDirect3D9 and IDirect3DDevice9.
#pragma once

#include <map>

#include "compat/d3d9/d3d9_testing.h"
#include "compat/d3d9/internal.h"

namespace d3d9 {

// Declares the Direct3D object, which answers questions about the adapter, and the device, which
// carries Direct3D 9 state and draws over to OpenGL. The Direct3D object hands its copy of the
// adapter profile on to the device it outlives. In the device, setters record state and raise
// dirty flags, and the draw preparation turns what changed into GL calls, with GlCache filtering
// out repeats. The device must pass initialise() before use and ends in destroy(), which also cuts
// the resources still alive loose from it.
class Direct3D final : public RefCounted<IDirect3D9> {
public:
    // Copies the profile in force, so later changes to adapter_profile() reach only objects
    // created after them.
    Direct3D() : profile_(adapter_profile()) {}
    // The one adapter is number 0, the number the device uses when it asks for caps and display
    // mode.
    UINT GetAdapterCount() override { return 1; }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                              D3DRESOURCETYPE resource_type, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD* quality) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                   D3DFORMAT render_target_format, D3DFORMAT depth_format) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override;

    AdapterProfile profile_;
};

// The GL state the layer has set, so that nothing already set is sent again.
struct GlCache {
    // The starting values here and below are those of a new GL context, so the cache is right
    // before the first call. Code that changes one of these states past the cache must update it
    // too, or a later change may be skipped as already made.
    bool caps[5] = {};  // blend, depth test, stencil test, cull face, scissor test
    GLenum blend_src = GL_ONE, blend_dst = GL_ZERO, blend_eq = GL_FUNC_ADD;
    GLenum depth_func = GL_LESS;
    GLboolean depth_mask = GL_TRUE;
    GLenum stencil_func = GL_ALWAYS;
    GLint stencil_ref = 0;
    GLuint stencil_mask = ~0u, stencil_write_mask = ~0u;
    GLenum stencil_ops[3] = {GL_KEEP, GL_KEEP, GL_KEEP};
    GLenum cull_face = GL_BACK;
    GLboolean colour_mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // A new context's viewport depends on its window, so it is not known here. A width of -1 can
    // never be asked for, which makes the first real viewport differ and be sent; the scissor
    // works the same way.
    GLint viewport[4] = {-1, -1, -1, -1};
    GLint scissor[4] = {-1, -1, -1, -1};
    float depth_range[2] = {0.f, 1.f};
    GLenum polygon_mode = GL_FILL;
    float blend_colour[4] = {0, 0, 0, 0};
    GLuint draw_fbo = 0;
    GLuint vao = 0;
    // Programs in the pipeline's vertex and pixel stages; 0 stands for none. forget_resource()
    // clears them when the shader goes, since GL may give the name out again.
    GLuint vs = 0, fs = 0;
    // One entry for each texture stage, so the size has to follow Device::kStages.
    GLuint textures[8] = {};
    struct Range {
        GLuint buffer = 0;
        // No real range starts at -1, so the first bind of each slot is always seen as new.
        GLintptr offset = -1;
        GLsizeiptr size = 0;
    } ubos[5];  // bindings 0..4: vertex constants, pixel constants, fixed-function vertex, layer, fixed-function pixel
};

// Creation has two steps: the constructor only takes references and copies, and initialise() makes
// the GL objects and can fail. GL calls need the device's own context, hence make_current() at the
// start of methods that may be the first to use GL.
class Device final : public RefCounted<IDirect3DDevice9> {
public:
    Device(Direct3D* d3d, SDL_Window* window, void* context, const D3DPRESENT_PARAMETERS& params);
    // Does no cleanup of its own; GL objects, children and the context are dealt with in
    // destroy(), so the device must end through there and not by a plain delete.
    ~Device() override;
    bool initialise();

    // The device is never reported as lost, so a game that polls this is never sent into its
    // recovery path.
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    // A fixed 536,870,912 bytes (512 MiB), which does not shrink as textures are created.
    UINT GetAvailableTextureMem() override { return 512u << 20; }
    // Nothing is evicted; the call only reports success.
    HRESULT EvictManagedResources() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND override_window, const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                              HANDLE* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality,
                               BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** out, HANDLE* shared) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest) override;
    HRESULT GetFrontBufferData(UINT swap_chain, IDirect3DSurface9* dest) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** out, HANDLE* shared) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** out) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index, UINT vertex_count,
                                 UINT start_index, UINT count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT count,
                                   const void* indices, D3DFORMAT index_format, const void* data,
                                   UINT stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** out) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** out) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** out) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** out) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;

    // What Present showed: the frame at the back buffer's size, and the window's picture.
    Picture presented_frame();
    Picture window_picture();

    // Called by resources.
    void make_current();
    // Call this while the resource is still whole: it uses dynamic_cast, which no longer finds the
    // derived type once the base destructor runs, and it compares GL names, which must not have
    // been zeroed yet.
    void forget_resource(DeviceChild* child);
    // The set holds plain pointers without a reference. A child has to remove itself before it is
    // freed, or destroy() and forget_resource() would follow a dangling pointer.
    void add_child(DeviceChild* child) { children_.insert(child); }
    void remove_child(DeviceChild* child) { children_.erase(child); }
    GlCache gl_;
    void bind_draw_fbo(GLuint fbo);

    static constexpr int kStages = 8;
    // Registers of four floats: 96 * 4 = 384 floats, or 1536 bytes. Access past the last register
    // is refused as a whole, not cut short.
    static constexpr int kVsConstants = 96;
    static constexpr int kPsConstants = 8;

private:
    // Ends with delete this, so nothing may touch the device after it returns, and the device must
    // have been created with new.
    void destroy() override;
    // Leaves fvf_ and the stream offsets and strides as they are; set_default_states() clears fvf_
    // afterwards.
    void release_bindings();
    // Needs a back buffer, whose size gives the viewport and the scissor rectangle.
    void set_default_states();
    // Overwrites the buffer pointers without releasing them, so destroy_back_buffer() has to come
    // first when buffers exist.
    bool create_back_buffer();
    void destroy_back_buffer();
    // The last presented frame fitted into a framebuffer of the given size, bottom row first as a
    // window's; black bars where the shapes differ. The scissor test must be off.
    void show_frame(GLuint framebuffer, int width, int height);
    Picture read_front_texture(GLuint texture, UINT width, UINT height, bool bottom_up);

    // Draw preparation; false when the draw is to be skipped.
    bool prepare_draw(VertexDeclaration*& declaration, const VertexProgram*& vertex_program);
    bool bind_streams(VertexDeclaration* declaration, const VertexProgram* program, GLuint up_buffer,
                      GLintptr up_offset, UINT up_stride, GLuint element_buffer);
    void apply_framebuffer();
    void apply_viewport();
    void apply_output_merger();
    void apply_textures();
    void upload_constants(bool ff_vertex, bool ff_pixel);
    const VertexProgram* ff_vertex_program(const VertexDeclaration* declaration);
    GLuint ff_pixel_program();
    void update_ff_transforms();
    void update_ff_lights();
    void update_ff_stages();

    // The result belongs to fvf_declarations_; a caller that keeps it must take a reference of its
    // own.
    VertexDeclaration* declaration_for_fvf(DWORD fvf);

    // GL cache setters.
    void gl_enable(int index, GLenum cap, bool on);
    void gl_colour_mask(bool r, bool g, bool b, bool a);
    void gl_depth_mask(bool on);
    void gl_stencil_write_mask(GLuint mask);
    void gl_viewport(GLint x, GLint y, GLint w, GLint h);
    void gl_scissor(GLint x, GLint y, GLint w, GLint h);
    void gl_ubo(GLuint binding, GLuint buffer, GLintptr offset, GLsizeiptr size);

    // Holds a reference from the constructor to the end of destroy().
    Direct3D* d3d_;
    // Borrowed: the device never destroys the window, which must outlive it.
    SDL_Window* window_;
    // The SDL GL context, owned by the device and deleted in destroy().
    void* context_;
    // As in use, not as asked for: zero sizes, an unknown format and a zero buffer count have been
    // replaced.
    D3DPRESENT_PARAMETERS params_;
    D3DCAPS9 caps_;

    // A reference of the device's own, apart from the one in render_target_, so the back buffer
    // survives while the game draws into another target.
    Surface* back_buffer_ = nullptr;
    // Null unless the parameters enable an automatic depth-stencil; depth_stencil_ then starts out
    // null too.
    Surface* auto_depth_ = nullptr;
    GLuint front_texture_ = 0;
    GLuint front_fbo_ = 0;
    GLuint draw_fbo_ = 0;
    // Has the current back buffer attached as its colour source from create_back_buffer() on.
    GLuint blit_fbo_ = 0;
    UINT front_width_ = 0, front_height_ = 0;
    // False again after each Reset, because the front buffer is then new and has shown nothing.
    bool presented_ = false;
    GLuint pipeline_ = 0;
    GLuint samplers_[kStages] = {};
    StreamRing ring_;
    // Only a starting value; initialise() replaces it with the driver's own, at least 16.
    GLint ubo_alignment_ = 256;

    // Bindings (each holds a reference).
    Surface* render_target_ = nullptr;
    Surface* depth_stencil_ = nullptr;
    Texture* textures_[kStages] = {};
    // CreateVertexDeclaration refuses streams from 16 up, so an element's stream number is always
    // a valid index here.
    VertexBuffer* streams_[16] = {};
    UINT stream_offsets_[16] = {};
    UINT stream_strides_[16] = {};
    IndexBuffer* indices_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    // The code GetFVF returns; 0 when no declaration is set or the bound one was made from an
    // element list.
    DWORD fvf_ = 0;
    VertexShader* vertex_shader_ = nullptr;
    PixelShader* pixel_shader_ = nullptr;

    // Direct3D state.
    DWORD render_states_[256] = {};
    // Indexed by the D3DTSS value, the highest of which is D3DTSS_CONSTANT = 32, hence 33 entries.
    // set_default_states() repeats this size and the 14 below as plain numbers, so change them
    // together.
    DWORD stage_states_[kStages][33] = {};
    // Indexed by the D3DSAMP value; these run from 1 to 13, so entry 0 is unused.
    DWORD sampler_states_[kStages][14] = {};
    D3DMATRIX world_{}, view_{}, projection_{}, texture_matrices_[kStages]{};
    D3DVIEWPORT9 viewport_{};
    RECT scissor_rect_{};
    D3DMATERIAL9 material_{};
    struct LightSlot {
        D3DLIGHT9 light;
        bool enabled;
    };
    // A map, because the game picks the light numbers freely and they may have gaps: lights 0 and
    // 1000 take two entries, not 1001.
    std::map<DWORD, LightSlot> lights_;
    // Kept on the CPU, so the getters can answer without asking GL and a repeated set can be
    // recognised by comparing.
    float vs_constants_[kVsConstants * 4] = {};
    float ps_constants_[kPsConstants * 4] = {};

    // What changed since the last draw.
    bool fb_dirty_ = true;
    bool viewport_dirty_ = true;
    bool om_dirty_ = true;
    bool textures_dirty_ = true;
    // One flag for each stage, so a change to one sampler does not make all eight be sent again.
    // They start false here; initialise() and the defaults raise them.
    bool samplers_dirty_[kStages] = {};
    bool vs_constants_dirty_ = true;
    bool ps_constants_dirty_ = true;
    bool ff_transforms_dirty_ = true;
    bool ff_pixel_dirty_ = true;
    bool ff_lights_dirty_ = true;
    bool ff_vertex_key_dirty_ = true;
    bool ff_pixel_key_dirty_ = true;
    bool layer_dirty_ = true;
    // Starts at -1, which no real buffer offset can be.
    GLintptr vs_constants_offset_ = -1, ps_constants_offset_ = -1, ff_offset_ = -1, ff_pixel_offset_ = -1, layer_offset_ = -1;

    FfConstants ff_{};
    FfPixelConstants ff_pixel_{};
    LayerConstants layer_{};
    // Each program stays at one address while the map grows. ff_vertex_current_ points straight at
    // one, and the declarations' vertex arrays are looked up by program address. The programs live
    // until destroy(), also across Reset.
    std::unordered_map<FfVertexKey, std::unique_ptr<VertexProgram>, KeyHash> ff_vertex_programs_;
    // Holds bare GL program names, which nothing frees by itself; destroy() deletes them one by
    // one.
    std::unordered_map<FfPixelKey, GLuint, KeyHash> ff_pixel_programs_;
    const VertexProgram* ff_vertex_current_ = nullptr;
    const VertexDeclaration* ff_vertex_declaration_ = nullptr;
    GLuint ff_pixel_current_ = 0;

    // One declaration for each FVF code seen, each with the reference from its creation, which
    // destroy() releases.
    std::unordered_map<DWORD, VertexDeclaration*> fvf_declarations_;
    // Plain pointers without references: the set knows the resources but does not keep them alive.
    // destroy() uses it to free their GL objects and clear their device pointers.
    std::unordered_set<DeviceChild*> children_;
    // Turned on by the mere presence of the environment variable, so a value of 0 turns it on as
    // well.
    bool validate_ = false;
    // What the draw framebuffer has attached. ~0u matches no real attachment, so forget_resource()
    // uses it to force the next setup.
    GLuint attached_colour_ = ~0u, attached_level_ = ~0u, attached_depth_ = ~0u;
    bool attached_renderbuffer_ = false;
    unsigned seen_quarters_ = 0;
};

}  // namespace d3d9
