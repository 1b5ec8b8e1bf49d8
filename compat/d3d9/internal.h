// The objects behind the Direct3D 9 interfaces of this folder. Only compat/d3d9 includes this.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compat/d3d9/d3d9.h"
#include "compat/d3d9/d3d9_testing.h"

struct SDL_Window;

namespace d3d9 {

// Every GL call of the layer goes through G(...) so that the bench can count them.
extern unsigned long long gl_call_count;
extern unsigned long long d3d_call_count;
extern unsigned long long gl_error_count;
#define G(fn) (++::d3d9::gl_call_count, fn)

class Device;

// Reference counting shared by every object of the layer.
template <class Interface>
class RefCounted : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) destroy();
        return left;
    }

protected:
    virtual ~RefCounted() = default;
    virtual void destroy() { delete this; }
    ULONG refs_ = 1;
};

template <class T>
void safe_add_ref(T* p) {
    if (p) p->AddRef();
}
template <class T>
void safe_release(T* p) {
    if (p) p->Release();
}
// Replaces a held reference.
template <class T, class U>
void hold(T*& slot, U* value) {
    if (slot == value) return;
    safe_add_ref(value);
    safe_release(slot);
    slot = value;
}

// What a D3D format is in GL and in memory.
struct FormatInfo {
    bool valid = false;
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    GLenum internal_format = 0;
    GLenum upload_format = 0;
    GLenum upload_type = 0;
    UINT bytes_per_pixel = 0;  // bytes per 4x4 block when compressed
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};
FormatInfo format_info(D3DFORMAT format);
UINT level_pitch(D3DFORMAT format, UINT width);
UINT level_rows(D3DFORMAT format, UINT height);

// Layer-owned device resources register with their device so that a device destroyed while
// they live leaves them inert instead of dangling.
class DeviceChild {
public:
    explicit DeviceChild(Device* device);
    virtual ~DeviceChild();
    virtual void release_gl() = 0;
    Device* device_ = nullptr;
};

class Texture;

// Surfaces: a level of a texture (the texture's count is theirs), or a standalone surface.
class Surface final : public IDirect3DSurface9, public DeviceChild {
public:
    enum class Kind { TextureLevel, BackBuffer, RenderTarget, DepthStencil, Offscreen };
    Surface(Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);
    ~Surface() override;

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    void release_gl() override;

    // Grows a depth-stencil surface's storage so that it covers a render target of this size.
    void ensure_depth_covers(UINT width, UINT height);

    Kind kind_;
    UINT width_, height_;
    D3DFORMAT format_;
    DWORD usage_;
    D3DPOOL pool_;
    Texture* container_ = nullptr;  // TextureLevel
    UINT level_ = 0;
    GLuint gl_texture_ = 0;       // colour or depth texture (own, or the container's)
    GLuint gl_renderbuffer_ = 0;  // depth-stencil surfaces of the device
    UINT storage_width_ = 0, storage_height_ = 0;
    std::vector<BYTE> memory_;  // offscreen plain surfaces
    bool locked_ = false;

private:
    ULONG refs_ = 1;
};

class Texture final : public RefCounted<IDirect3DTexture9>, public DeviceChild {
public:
    Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~Texture() override;
    bool create_gl();

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return levels_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
    void release_gl() override;

    UINT level_width(UINT level) const { return width_ >> level ? width_ >> level : 1; }
    UINT level_height(UINT level) const { return height_ >> level ? height_ >> level : 1; }

    UINT width_, height_, levels_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    GLuint gl_texture_ = 0;
    std::vector<std::vector<BYTE>> shadow_;  // CPU copy per level, made at the first lock
    std::vector<bool> locked_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
};

// Vertex and index buffers share their storage scheme.
template <class Interface, class Desc>
class Buffer final : public RefCounted<Interface>, public DeviceChild {
public:
    Buffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format, D3DPOOL pool);
    ~Buffer() override;
    bool create_gl(const char* label);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;
    void release_gl() override;

    UINT length_;
    DWORD usage_;
    DWORD fvf_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    GLuint gl_buffer_ = 0;
    std::vector<BYTE> shadow_;
    bool locked_ = false;
    bool discard_ = false;
    UINT lock_offset_ = 0, lock_size_ = 0;
};
using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// Vertex-input names the shaders use for each declaration usage ("POSITION", "TEXCOORD", ...).
const char* usage_name(BYTE usage);
constexpr int kMaxUsageIndex = 8;
constexpr int kUsageCount = 14;

class VertexProgram;

class VertexDeclaration final : public RefCounted<IDirect3DVertexDeclaration9>, public DeviceChild {
public:
    VertexDeclaration(Device* device, const D3DVERTEXELEMENT9* elements, UINT count, DWORD fvf);
    ~VertexDeclaration() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    void release_gl() override;

    // The vertex array of this layout for a vertex program (its input locations).
    struct Vao {
        GLuint vao = 0;
        GLuint buffers[16] = {};
        GLintptr offsets[16] = {};
        GLsizei strides[16] = {};
        GLuint element_buffer = 0;
    };
    Vao* vao_for(const VertexProgram* program);

    std::vector<D3DVERTEXELEMENT9> elements_;  // without the closing element
    DWORD fvf_;
    bool has_usage(BYTE usage, BYTE index) const;
    int components(BYTE usage, BYTE index) const;  // 0 when absent
    UINT streams_used = 0;                       // bit per stream
    std::unordered_map<const VertexProgram*, Vao> vaos_;
    std::string label_;
};

class VertexProgram {
public:
    GLuint id = 0;
    // Location of each usage/index input; -1 where the program has no such input.
    signed char locations[kUsageCount][kMaxUsageIndex];
};

class VertexShader final : public RefCounted<IDirect3DVertexShader9>, public DeviceChild {
public:
    VertexShader(Device* device, std::string text) : DeviceChild(device), text_(std::move(text)) {}
    ~VertexShader() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetFunction(void* data, UINT* size) override;
    void release_gl() override;
    std::string text_;
    VertexProgram program_;
};

class PixelShader final : public RefCounted<IDirect3DPixelShader9>, public DeviceChild {
public:
    PixelShader(Device* device, std::string text) : DeviceChild(device), text_(std::move(text)) {}
    ~PixelShader() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetFunction(void* data, UINT* size) override;
    void release_gl() override;
    std::string text_;
    GLuint program_ = 0;
    bool ps1x_ = false;
};

// GLSL compilation helpers (shader_text.cpp).
GLuint compile_vertex_program(const std::string& body, const std::string& label, VertexProgram* out);
GLuint compile_pixel_program(const std::string& body, bool ps1x, const std::string& label);
bool is_ps1x(const std::string& text);

// Fixed-function program generation (fixed_function.cpp).
struct FfVertexKey {
    uint8_t lighting, local_viewer, specular, normalize, colour_vertex;
    uint8_t diffuse_source, specular_source, ambient_source, emissive_source;
    uint8_t has_normal, has_colour0, has_colour1, positiont, light_count;
    uint8_t light_types[8];           // D3DLIGHTTYPE of each enabled light, in index order
    uint8_t texcoord_components[8];   // components of TEXCOORDn in the declaration, 0 = absent
    uint8_t tci_index[8], tci_generation[8], ttff_count[8], ttff_projected[8];
    bool operator==(const FfVertexKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct FfPixelStage {
    uint8_t colour_op, colour_args[3], alpha_op, alpha_args[3];  // args: arg0, arg1, arg2
    uint8_t result_temp, projected_count;  // projected: divide by component projected_count - 1
    uint8_t has_texture;                   // without one, only implicit reads (texture alpha) remain: zero
};
struct FfPixelKey {
    FfPixelStage stages[8];
    uint8_t specular, pad[3];
    bool operator==(const FfPixelKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct KeyHash {
    template <class K>
    size_t operator()(const K& k) const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&k);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
std::string generate_ff_vertex(const FfVertexKey& key);
std::string generate_ff_pixel(const FfPixelKey& key);

// The uniform block of the fixed-function vertex programs (std140, binding 2).
struct FfConstants {
    float world_view[16];
    float world_view_projection[16];
    float normal_matrix[16];
    float texture_matrix[8][16];
    float material_diffuse[4], material_ambient[4], material_specular[4], material_emissive[4];
    float material_power[4];
    float global_ambient[4];
    float light_diffuse[8][4];
    float light_specular[8][4];
    float light_ambient[8][4];
    float light_position[8][4];   // camera space
    float light_direction[8][4];  // camera space, towards the light
    float light_attenuation[8][4];  // a0, a1, a2, range
    float light_spot[8][4];         // cos(Theta / 2), cos(Phi / 2), Falloff
};

// The uniform block of the fixed-function pixel stages (std140, binding 4): kept apart from the
// vertex block so that a draw that changes only its world sends the pixel stages nothing new.
struct FfPixelConstants {
    float texture_factor[4];
    float bump_matrix[8][4];
    float bump_luminance[8][4];
    float stage_constant[8][4];  // D3DTSS_CONSTANT of each stage
};

// The block every program of the layer reads (std140, binding 3).
struct LayerConstants {
    float half_pixel[4];  // 1/width, -1/height of the viewport; viewport x, y
    float viewport[4];    // x, y, width, height of the viewport in pixels
    float alpha_test[4];  // reference 0..1, comparison (D3DCMP), enabled
};

// A persistently mapped ring for per-draw constants and user-pointer vertices. Writes never
// touch storage a queued draw may still read: each quarter is fenced before it is reused.
class StreamRing {
public:
    bool create(GLsizeiptr size);
    void destroy();
    // Copies data in, returns its offset in the ring's buffer.
    GLintptr write(const void* data, GLsizeiptr size, GLsizeiptr alignment);
    GLuint buffer() const { return buffer_; }
    unsigned quarters_entered() const { return quarters_entered_; }

private:
    GLuint buffer_ = 0;
    BYTE* mapped_ = nullptr;
    GLsizeiptr size_ = 0;
    GLsizeiptr head_ = 0;
    GLsync fences_[4] = {};
    unsigned quarters_entered_ = 0;
};

}  // namespace d3d9
