// Textures, surfaces, vertex and index buffers, vertex declarations and shader objects.
#include <algorithm>
#include <cstdio>

#include "compat/d3d9/d3d9_testing.h"
#include "compat/d3d9/device.h"

namespace d3d9 {

// ---- formats -----------------------------------------------------------------------------
FormatInfo format_info(D3DFORMAT format) {
    // Maps a Direct3D format to its GL storage format, its upload format and type, and a swizzle
    // that makes GL return the channels Direct3D would. An unknown format comes back with valid
    // false, which the Create methods turn into an error.
    FormatInfo f;
    f.valid = true;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // In memory the bytes run B, G, R, A; GL_BGRA with the reversed packed type reads them as
        // they are, so no conversion is needed before the upload.
        f.internal_format = GL_RGBA8, f.upload_format = GL_BGRA, f.upload_type = GL_UNSIGNED_INT_8_8_8_8_REV;
        f.bytes_per_pixel = 4;
        break;
    case D3DFMT_X8R8G8B8:
        f.internal_format = GL_RGBA8, f.upload_format = GL_BGRA, f.upload_type = GL_UNSIGNED_INT_8_8_8_8_REV;
        f.bytes_per_pixel = 4;
        // The X byte holds no meaningful alpha, yet the storage has an alpha channel, so sampling
        // is forced to one.
        f.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_R8G8B8:
        f.internal_format = GL_RGB8, f.upload_format = GL_BGR, f.upload_type = GL_UNSIGNED_BYTE;
        f.bytes_per_pixel = 3;
        f.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_R5G6B5:
        f.internal_format = GL_RGB565, f.upload_format = GL_RGB, f.upload_type = GL_UNSIGNED_SHORT_5_6_5;
        f.bytes_per_pixel = 2;
        f.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        f.internal_format = GL_RGB5_A1, f.upload_format = GL_BGRA, f.upload_type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        f.bytes_per_pixel = 2;
        // Both 1-5-5-5 formats share their layout; only the X variant hides the top bit behind a
        // constant alpha of one.
        if (format == D3DFMT_X1R5G5B5) f.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A4R4G4B4:
        f.internal_format = GL_RGBA4, f.upload_format = GL_BGRA, f.upload_type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        f.bytes_per_pixel = 2;
        break;
    case D3DFMT_L8:
        f.internal_format = GL_R8, f.upload_format = GL_RED, f.upload_type = GL_UNSIGNED_BYTE;
        f.bytes_per_pixel = 1;
        // Luminance sits in the red channel and is repeated to green and blue, so a texel of 255
        // samples as (1, 1, 1, 1).
        f.swizzle[1] = f.swizzle[2] = GL_RED, f.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8:
        f.internal_format = GL_R8, f.upload_format = GL_RED, f.upload_type = GL_UNSIGNED_BYTE;
        f.bytes_per_pixel = 1;
        // Alpha is stored in red; colour reads as zero, so a texel of 255 samples as (0, 0, 0, 1).
        f.swizzle[0] = f.swizzle[1] = f.swizzle[2] = GL_ZERO, f.swizzle[3] = GL_RED;
        break;
    case D3DFMT_A8L8:
        f.internal_format = GL_RG8, f.upload_format = GL_RG, f.upload_type = GL_UNSIGNED_BYTE;
        f.bytes_per_pixel = 2;
        // The low byte is luminance and arrives as red, the high byte is alpha and arrives as
        // green.
        f.swizzle[1] = f.swizzle[2] = GL_RED, f.swizzle[3] = GL_GREEN;
        break;
    case D3DFMT_V8U8:
        // Signed: U in the low byte, V in the high byte; blue and alpha read as one.
        f.internal_format = GL_RG8_SNORM, f.upload_format = GL_RG, f.upload_type = GL_BYTE;
        f.bytes_per_pixel = 2;
        f.swizzle[2] = GL_ONE, f.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_DXT1:
        // For compressed formats bytes_per_pixel is the size of one 4x4 block, not of a pixel: 8
        // for DXT1, 16 for the others. Size arithmetic has to test compressed first, as
        // level_pitch does.
        f.compressed = true, f.internal_format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, f.bytes_per_pixel = 8;
        break;
    case D3DFMT_DXT2:
    // DXT2 has the same block layout as DXT3 and differs only in its premultiplied alpha, which
    // the storage does not record. DXT4 and DXT5 are paired below for the same reason.
    case D3DFMT_DXT3:
        f.compressed = true, f.internal_format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, f.bytes_per_pixel = 16;
        break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        f.compressed = true, f.internal_format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, f.bytes_per_pixel = 16;
        break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        // Depth formats set no upload format or type: Texture::LockRect refuses depth-stencil
        // textures, so their texels are not uploaded from memory.
        f.depth = true, f.internal_format = GL_DEPTH_COMPONENT16, f.bytes_per_pixel = 2;
        break;
    case D3DFMT_D24X8:
        f.depth = true, f.internal_format = GL_DEPTH_COMPONENT24, f.bytes_per_pixel = 4;
        break;
    case D3DFMT_D32:
        f.depth = true, f.internal_format = GL_DEPTH_COMPONENT32, f.bytes_per_pixel = 4;
        break;
    case D3DFMT_D24S8:
        f.depth = true, f.stencil = true, f.internal_format = GL_DEPTH24_STENCIL8, f.bytes_per_pixel = 4;
        break;
    default: f.valid = false; break;
    }
    return f;
}

// Bytes from one row to the next, without padding. For compressed formats a row is a row of
// blocks: DXT1 at width 10 has (10 + 3) / 4 = 3 blocks of 8 bytes, so 24, while A8R8G8B8 at that
// width gives 40.
UINT level_pitch(D3DFORMAT format, UINT width) {
    FormatInfo f = format_info(format);
    if (f.compressed) return std::max(1u, (width + 3) / 4) * f.bytes_per_pixel;
    return width * f.bytes_per_pixel;
}

// Number of rows that level_pitch applies to, so that pitch times rows is the size of a level. A
// 10x10 DXT1 level has 3 block rows of 24 bytes, 72 in total.
UINT level_rows(D3DFORMAT format, UINT height) {
    return format_info(format).compressed ? std::max(1u, (height + 3) / 4) : height;
}

// Serves the GL debug labels; formats without a case here, such as R5G6B5, appear as plain
// "format".
static const char* format_name(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R8G8B8: return "R8G8B8";
    case D3DFMT_V8U8: return "V8U8";
    case D3DFMT_DXT1: return "DXT1";
    case D3DFMT_DXT2: return "DXT2";
    case D3DFMT_DXT3: return "DXT3";
    case D3DFMT_DXT4: return "DXT4";
    case D3DFMT_DXT5: return "DXT5";
    case D3DFMT_D16: return "D16";
    case D3DFMT_D24S8: return "D24S8";
    case D3DFMT_D24X8: return "D24X8";
    case D3DFMT_D32: return "D32";
    default: return "format";
    }
}

static const char* pool_name(D3DPOOL pool) {
    switch (pool) {
    case D3DPOOL_DEFAULT: return "default";
    case D3DPOOL_MANAGED: return "managed";
    case D3DPOOL_SYSTEMMEM: return "systemmem";
    default: return "scratch";
    }
}

// Attaches a name that GL debuggers show. Id 0 is skipped because it names no object. The objects
// must come from the glCreate* calls, since a name from glGen* is no object until it is first
// bound.
static void label(GLenum kind, GLuint id, const std::string& text) {
    if (id) G(glObjectLabel)(kind, id, static_cast<GLsizei>(text.size()), text.c_str());
}

// ---- device children ------------------------------------------------------------------------
namespace {
// Counts constructed and not yet destroyed DeviceChild objects, including the level surfaces
// inside textures: a texture with 9 levels adds 10.
unsigned long long live_children = 0;
}

// A null device is allowed: the object is then counted but not registered with a device, which is
// how Texture builds its level surfaces.
DeviceChild::DeviceChild(Device* device) : device_(device) {
    ++live_children;
    if (device_) device_->add_child(this);
}
DeviceChild::~DeviceChild() {
    --live_children;
    // By now the derived part is gone, so GL objects cannot be freed from here; the derived
    // destructors call their own release_gl first.
    if (device_) device_->remove_child(this);
}

unsigned long long live_resource_count() { return live_children; }

// Shared body of the GetDevice methods. A child whose device_ is null yields a null *out and an
// error. T has no influence on the result.
template <class T>
static HRESULT get_device(Device* device, IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = device;
    if (!device) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    device->AddRef();
    return D3D_OK;
}

// ---- surfaces ----------------------------------------------------------------------------------
Surface::Surface(Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool)
    : DeviceChild(device), kind_(kind), width_(width), height_(height), format_(format), usage_(usage), pool_(pool) {
    // Offscreen surfaces live in plain memory, zeroed at the start: 100x50 in A8R8G8B8 takes 400 *
    // 50 = 20000 bytes.
    if (kind == Kind::Offscreen) memory_.assign(static_cast<size_t>(level_pitch(format, width)) * level_rows(format, height), 0);
    if (kind == Kind::BackBuffer || kind == Kind::RenderTarget) {
        FormatInfo f = format_info(format);
        G(glCreateTextures)(GL_TEXTURE_2D, 1, &gl_texture_);
        // Storage cannot be allocated with format 0, so a format without a GL mapping falls back
        // to GL_RGBA8.
        G(glTextureStorage2D)(gl_texture_, 1, f.internal_format ? f.internal_format : GL_RGBA8, width, height);
        G(glTextureParameteriv)(gl_texture_, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
        label(GL_TEXTURE, gl_texture_,
              std::string(kind == Kind::BackBuffer ? "back buffer " : "render target ") + std::to_string(width) + "x" +
                  std::to_string(height));
        storage_width_ = width, storage_height_ = height;
    }
    // First allocation and later growth share one path.
    if (kind == Kind::DepthStencil) ensure_depth_covers(width, height);
}

// Runs while the Surface part still exists, as release_gl reads kind_ and the GL names.
Surface::~Surface() { release_gl(); }

void Surface::release_gl() {
    if (kind_ == Kind::TextureLevel) return;  // the container owns the GL texture
    // The device is told while the names are still set and before GL can hand them out again.
    if (device_ && (gl_texture_ || gl_renderbuffer_)) device_->forget_resource(this);
    if (gl_texture_) G(glDeleteTextures)(1, &gl_texture_);
    if (gl_renderbuffer_) G(glDeleteRenderbuffers)(1, &gl_renderbuffer_);
    // Zeroed names make a second call harmless, so the destructor may follow an explicit release.
    gl_texture_ = gl_renderbuffer_ = 0;
}

// Makes the renderbuffer at least the given size. It does nothing for other kinds, without a
// device, or when the present storage already covers both sides.
void Surface::ensure_depth_covers(UINT width, UINT height) {
    if (kind_ != Kind::DepthStencil || !device_) return;
    if (gl_renderbuffer_ && storage_width_ >= width && storage_height_ >= height) return;
    // The depth-stencil of the device serves any render target up to its size; a larger target
    // gets larger storage (its contents are not kept, as every pass that changes size clears).
    UINT w = std::max(width, storage_width_), h = std::max(height, storage_height_);
    if (gl_renderbuffer_) G(glDeleteRenderbuffers)(1, &gl_renderbuffer_);
    FormatInfo f = format_info(format_);
    G(glCreateRenderbuffers)(1, &gl_renderbuffer_);
    G(glNamedRenderbufferStorage)(gl_renderbuffer_, f.internal_format ? f.internal_format : GL_DEPTH24_STENCIL8, w, h);
    label(GL_RENDERBUFFER, gl_renderbuffer_,
          std::string("depth-stencil ") + format_name(format_) + " " + std::to_string(w) + "x" + std::to_string(h));
    storage_width_ = w, storage_height_ = h;
    // The renderbuffer behind this surface has been replaced, so the device must not go on using
    // what it holds for the old one.
    device_->forget_resource(this);
}

HRESULT Surface::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

// A level surface has no count of its own in use: references go to its texture, so holding a level
// keeps the whole texture alive.
ULONG Surface::AddRef() {
    if (container_) return container_->AddRef();
    return ++refs_;
}

// Mirrors AddRef. A level surface is not deleted here, because the texture owns it through
// surfaces_.
ULONG Surface::Release() {
    if (container_) return container_->Release();
    // The count is copied first, since refs_ cannot be read after delete.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT Surface::GetDevice(IDirect3DDevice9** out) { return get_device<Surface>(device_, out); }

// Reports the size and format given at creation; the multisample fields are fixed to none.
HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, width_, height_};
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // A level is locked through its texture, which keeps the memory and the lock state per level.
    if (container_) return container_->LockRect(level_, locked, rect, flags);
    // Only offscreen surfaces have memory to hand out, and one lock at a time is accepted.
    if (!locked || kind_ != Kind::Offscreen || locked_) return D3DERR_INVALIDCALL;
    UINT pitch = level_pitch(format_, width_);
    size_t offset = 0;
    if (rect) {
        // The rectangle must be non-empty and inside the surface; right and bottom are exclusive.
        // The sizes are cast to LONG so that the comparisons stay signed.
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width_) || rect->bottom > LONG(height_) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        offset = size_t(rect->top) * pitch + size_t(rect->left) * format_info(format_).bytes_per_pixel;
    }
    locked->Pitch = INT(pitch);
    locked->pBits = memory_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

// An offscreen surface has no GL copy, so ending the lock uploads nothing.
HRESULT Surface::UnlockRect() {
    if (container_) return container_->UnlockRect(level_);
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// ---- textures ------------------------------------------------------------------------------------
Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device), width_(width), height_(height), levels_(levels), usage_(usage), format_(format), pool_(pool) {
    // One CPU copy per level, left empty until LockRect first needs it, so textures that are never
    // locked cost no memory here.
    shadow_.resize(levels);
    locked_.assign(levels, false);
    for (UINT i = 0; i < levels; ++i) {
        // Built with a null device so that the level does not register itself as a child of the
        // device; device_ is filled in afterwards for GetDevice and the like.
        auto s = std::make_unique<Surface>(nullptr, Surface::Kind::TextureLevel, level_width(i), level_height(i), format,
                                           usage, pool);
        s->device_ = device;
        s->container_ = this;
        s->level_ = i;
        surfaces_.push_back(std::move(s));
    }
}

// Called once after construction, with the context current. It allocates the levels in one
// immutable block, so size, format and level count are fixed from then on.
bool Texture::create_gl() {
    FormatInfo f = format_info(format_);
    G(glCreateTextures)(GL_TEXTURE_2D, 1, &gl_texture_);
    G(glTextureStorage2D)(gl_texture_, GLsizei(levels_), f.internal_format, GLsizei(width_), GLsizei(height_));
    // Depth textures keep GL's default swizzle; the table in format_info is meant for colour.
    if (!f.depth) G(glTextureParameteriv)(gl_texture_, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    // The highest level is an index, so a texture with 4 levels gets 3.
    G(glTextureParameteri)(gl_texture_, GL_TEXTURE_MAX_LEVEL, GLint(levels_) - 1);
    std::string text = std::string(usage_ & D3DUSAGE_RENDERTARGET ? "render-target texture " : "texture ") +
                       std::to_string(width_) + "x" + std::to_string(height_) + " " + format_name(format_) + " " +
                       pool_name(pool_);
    label(GL_TEXTURE, gl_texture_, text);
    // The levels borrow the name of the texture; Surface::release_gl leaves it alone for this
    // kind.
    for (auto& s : surfaces_) s->gl_texture_ = gl_texture_;
    return gl_texture_ != 0;
}

Texture::~Texture() {
    release_gl();
    // The levels were never added to the device. Without this, their destructors, which run after
    // this body, would ask the device to remove children it does not have.
    for (auto& s : surfaces_) s->device_ = nullptr;
}

void Texture::release_gl() {
    if (device_) device_->forget_resource(this);
    if (gl_texture_) G(glDeleteTextures)(1, &gl_texture_);
    gl_texture_ = 0;
    // Clears the borrowed names too, so that no level keeps the name of a deleted texture.
    for (auto& s : surfaces_) s->gl_texture_ = 0;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** out) { return get_device<Texture>(device_, out); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_ || !desc) return D3DERR_INVALIDCALL;
    return surfaces_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (level >= levels_) return D3DERR_INVALIDCALL;
    *out = surfaces_[level].get();
    // The reference is taken on the texture, and the matching Release on the surface goes back
    // there. Repeated calls return the same surface.
    AddRef();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || level >= levels_ || locked_[level]) return D3DERR_INVALIDCALL;
    // As in Direct3D: default-pool textures are lockable only when dynamic; targets never.
    if ((usage_ & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ||
        (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    UINT w = level_width(level), h = level_height(level);
    UINT pitch = level_pitch(format_, w);
    auto& shadow = shadow_[level];
    // The copy is zeroed once and then kept, so a later lock sees what was written before, even
    // outside its own rectangle.
    if (shadow.empty()) shadow.assign(size_t(pitch) * level_rows(format_, h), 0);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(w) || rect->bottom > LONG(h) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        FormatInfo f = format_info(format_);
        // Compressed offsets step in whole blocks. With DXT5 at width 64 the pitch is 256, so left
        // 8, top 4 gives 1 * 256 + 2 * 16 = 288. A corner inside a block rounds down to the start
        // of that block.
        if (f.compressed)
            offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * f.bytes_per_pixel;
        else
            offset = size_t(rect->top) * pitch + size_t(rect->left) * f.bytes_per_pixel;
    }
    locked->Pitch = INT(pitch);
    locked->pBits = shadow.data() + offset;
    // Set last, so a refused lock leaves the level unlocked.
    locked_[level] = true;
    return D3D_OK;
}

// Ends the lock and uploads the whole level, since LockRect does not remember the rectangle.
HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_ || !locked_[level]) return D3DERR_INVALIDCALL;
    locked_[level] = false;
    // Without a GL texture the written data simply stays in the CPU copy.
    if (!device_ || !gl_texture_) return D3D_OK;
    device_->make_current();
    FormatInfo f = format_info(format_);
    UINT w = level_width(level), h = level_height(level);
    const auto& shadow = shadow_[level];
    // GL checks a compressed upload against the exact byte count of the blocks, which the shadow
    // has by construction from level_pitch and level_rows.
    if (f.compressed)
        G(glCompressedTextureSubImage2D)(gl_texture_, GLint(level), 0, 0, GLsizei(w), GLsizei(h), f.internal_format,
                                         GLsizei(shadow.size()), shadow.data());
    else
        G(glTextureSubImage2D)(gl_texture_, GLint(level), 0, 0, GLsizei(w), GLsizei(h), f.upload_format, f.upload_type,
                               shadow.data());
    return D3D_OK;
}

// ---- buffers -----------------------------------------------------------------------------------------
template <class I, class D>
Buffer<I, D>::Buffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device), length_(length), usage_(usage), fvf_(fvf), format_(format), pool_(pool) {
    // The CPU copy spans the whole buffer for its lifetime. Lock hands out pointers into it and
    // Unlock copies from it to GL, so it must not be resized.
    shadow_.assign(length, 0);
}

template <class I, class D>
bool Buffer<I, D>::create_gl(const char* kind) {
    G(glCreateBuffers)(1, &gl_buffer_);
    // Mutable storage rather than glNamedBufferStorage, because a discarding Lock allocates it
    // anew.
    G(glNamedBufferData)(gl_buffer_, length_, shadow_.data(), usage_ & D3DUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    char text[96];
    // Yields text such as "vertex buffer 4096 bytes dynamic default"; snprintf cuts it at the
    // array size.
    std::snprintf(text, sizeof text, "%s %u bytes%s %s", kind, length_, usage_ & D3DUSAGE_DYNAMIC ? " dynamic" : "",
                  pool_name(pool_));
    label(GL_BUFFER, gl_buffer_, text);
    return gl_buffer_ != 0;
}

template <class I, class D>
Buffer<I, D>::~Buffer() {
    release_gl();
}

template <class I, class D>
void Buffer<I, D>::release_gl() {
    // The shadow survives this, so Lock and Unlock still work afterwards, on memory alone.
    if (device_) device_->forget_resource(this);
    if (gl_buffer_) G(glDeleteBuffers)(1, &gl_buffer_);
    gl_buffer_ = 0;
}

template <class I, class D>
HRESULT Buffer<I, D>::GetDevice(IDirect3DDevice9** out) {
    return get_device<Buffer>(device_, out);
}

// The specialisations must come before the explicit instantiations further down, which would
// otherwise instantiate the general member first.
template <>
D3DRESOURCETYPE Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>::GetType() {
    return D3DRTYPE_VERTEXBUFFER;
}
template <>
D3DRESOURCETYPE Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>::GetType() {
    return D3DRTYPE_INDEXBUFFER;
}

template <class I, class D>
HRESULT Buffer<I, D>::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // offset is tested first so that length_ - offset cannot wrap below zero, and comparing with
    // the remainder avoids an overflow in offset + size. An offset equal to length_ passes and
    // gives an empty range.
    if (offset > length_ || (size && size > length_ - offset)) return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer: offset 400 in 1000 bytes locks 600.
    if (size == 0) size = length_ - offset;
    if (locked_) {
        // A second lock widens the range that the unlock uploads.
        UINT end = std::max(lock_offset_ + lock_size_, offset + size);
        lock_offset_ = std::min(lock_offset_, offset);
        lock_size_ = end - lock_offset_;
    } else {
        lock_offset_ = offset, lock_size_ = size;
    }
    locked_ = true;
    if ((flags & D3DLOCK_DISCARD) && device_ && gl_buffer_) {
        // Fresh storage for the GPU, so that draws still queued keep reading the old contents.
        device_->make_current();
        G(glNamedBufferData)(gl_buffer_, length_, nullptr, GL_DYNAMIC_DRAW);
        // The new storage has undefined contents, so Unlock has to fill all of it and not just the
        // locked range.
        discard_ = true;
    }
    *data = shadow_.data() + offset;
    return D3D_OK;
}

template <class I, class D>
HRESULT Buffer<I, D>::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (!device_ || !gl_buffer_) return D3D_OK;
    device_->make_current();
    // After a discard the full shadow goes up. Otherwise the merged range does, and an empty
    // range, from a lock at the very end, uploads nothing.
    if (discard_)
        G(glNamedBufferSubData)(gl_buffer_, 0, length_, shadow_.data());
    else if (lock_size_)
        G(glNamedBufferSubData)(gl_buffer_, lock_offset_, lock_size_, shadow_.data() + lock_offset_);
    discard_ = false;
    return D3D_OK;
}

// The vertex description carries the fvf and a fixed format; the index description below has no
// fvf and reports the real index format.
template <>
HRESULT Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, length_, fvf_};
    return D3D_OK;
}
template <>
HRESULT Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, length_};
    return D3D_OK;
}

// The member templates are defined in this source file, so both uses have to be instantiated here
// for other sources to link.
template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// ---- vertex declarations -----------------------------------------------------------------------------
const char* usage_name(BYTE usage) {
    // Indexed by the D3DDECLUSAGE value, so the order matters. If kUsageCount grows without a new
    // name, the extra entries are null pointers.
    static const char* names[kUsageCount] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                             "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR",
                                             "POSITIONT", "COLOR",      "FOG",          "DEPTH", "SAMPLE"};
    return usage < kUsageCount ? names[usage] : "UNUSED";
}

// count excludes the end marker, which GetDeclaration adds back when it copies the elements out.
VertexDeclaration::VertexDeclaration(Device* device, const D3DVERTEXELEMENT9* elements, UINT count, DWORD fvf)
    : DeviceChild(device), elements_(elements, elements + count), fvf_(fvf) {
    for (const auto& e : elements_) {
        // One bit per stream: elements in streams 0 and 2 give 5.
        streams_used |= 1u << e.Stream;
        if (!label_.empty()) label_ += " ";
        // Builds text such as "POSITION0 NORMAL0 TEXCOORD0" for the GL label.
        label_ += usage_name(e.Usage) + std::to_string(e.UsageIndex);
    }
}

VertexDeclaration::~VertexDeclaration() { release_gl(); }

void VertexDeclaration::release_gl() {
    for (auto& [program, vao] : vaos_)
        if (vao.vao) {
            // Deleting the bound vertex array makes GL fall back to binding 0, so the device's
            // record has to follow. Otherwise a new array that reuses the name could be taken for
            // already bound.
            if (device_ && device_->gl_.vao == vao.vao) device_->gl_.vao = 0;
            G(glDeleteVertexArrays)(1, &vao.vao);
        }
    vaos_.clear();
}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** out) { return get_device<VertexDeclaration>(device_, out); }

// Counts the end marker too: 3 elements report 4. A caller can pass null elements to learn the
// count; the incoming *count is not read, so the array must have room for that many.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!count) return D3DERR_INVALIDCALL;
    *count = UINT(elements_.size() + 1);
    if (elements) {
        std::copy(elements_.begin(), elements_.end(), elements);
        elements[elements_.size()] = D3DDECL_END();
    }
    return D3D_OK;
}

bool VertexDeclaration::has_usage(BYTE usage, BYTE index) const { return components(usage, index) > 0; }

// Component count of the first element with this usage and index, or 0 if there is none. Types not
// listed, such as D3DCOLOR and UBYTE4, count as 4.
int VertexDeclaration::components(BYTE usage, BYTE index) const {
    for (const auto& e : elements_)
        if (e.Usage == usage && e.UsageIndex == index) {
            switch (e.Type) {
            case D3DDECLTYPE_FLOAT1: return 1;
            case D3DDECLTYPE_FLOAT2:
            case D3DDECLTYPE_SHORT2:
            case D3DDECLTYPE_SHORT2N:
            case D3DDECLTYPE_USHORT2N:
            case D3DDECLTYPE_FLOAT16_2: return 2;
            case D3DDECLTYPE_FLOAT3:
            case D3DDECLTYPE_UDEC3:
            case D3DDECLTYPE_DEC3N: return 3;
            default: return 4;
            }
        }
    return 0;
}

// Returns the vertex array for this declaration and program, building it on first use. Attribute
// locations differ between programs, so each needs its own. release_gl empties the cache, so the
// pointer must not be kept beyond that.
VertexDeclaration::Vao* VertexDeclaration::vao_for(const VertexProgram* program) {
    auto found = vaos_.find(program);
    if (found != vaos_.end()) return &found->second;
    Vao& v = vaos_[program];
    G(glCreateVertexArrays)(1, &v.vao);
    label(GL_VERTEX_ARRAY, v.vao, "declaration " + label_);
    for (const auto& e : elements_) {
        // Keeps the lookup in the locations table within its bounds.
        if (e.Usage >= kUsageCount || e.UsageIndex >= kMaxUsageIndex) continue;
        int location = program->locations[e.Usage][e.UsageIndex];
        // A negative location means that the program does not read this element.
        if (location < 0) continue;
        // The defaults describe four plain floats; each case changes just what differs from that.
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLboolean normalised = GL_FALSE;
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1: size = 1; break;
        case D3DDECLTYPE_FLOAT2: size = 2; break;
        case D3DDECLTYPE_FLOAT3: size = 3; break;
        case D3DDECLTYPE_FLOAT4: size = 4; break;
        // The bytes lie as B, G, R, A. Passing GL_BGRA as the size makes GL swap them to RGBA,
        // which it allows for unsigned bytes only when they are normalised.
        case D3DDECLTYPE_D3DCOLOR: size = GL_BGRA, type = GL_UNSIGNED_BYTE, normalised = GL_TRUE; break;
        // Not normalised, so a byte of 255 reaches the shader as 255.0; the UBYTE4N case turns it
        // into 1.0.
        case D3DDECLTYPE_UBYTE4: type = GL_UNSIGNED_BYTE; break;
        case D3DDECLTYPE_UBYTE4N: type = GL_UNSIGNED_BYTE, normalised = GL_TRUE; break;
        case D3DDECLTYPE_SHORT2: size = 2, type = GL_SHORT; break;
        case D3DDECLTYPE_SHORT4: type = GL_SHORT; break;
        case D3DDECLTYPE_SHORT2N: size = 2, type = GL_SHORT, normalised = GL_TRUE; break;
        case D3DDECLTYPE_SHORT4N: type = GL_SHORT, normalised = GL_TRUE; break;
        case D3DDECLTYPE_USHORT2N: size = 2, type = GL_UNSIGNED_SHORT, normalised = GL_TRUE; break;
        case D3DDECLTYPE_USHORT4N: type = GL_UNSIGNED_SHORT, normalised = GL_TRUE; break;
        // GL accepts the packed 10-bit types with four components, so size stays at 4.
        case D3DDECLTYPE_UDEC3: type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
        case D3DDECLTYPE_DEC3N: type = GL_INT_2_10_10_10_REV, normalised = GL_TRUE; break;
        case D3DDECLTYPE_FLOAT16_2: size = 2, type = GL_HALF_FLOAT; break;
        case D3DDECLTYPE_FLOAT16_4: type = GL_HALF_FLOAT; break;
        // An unknown type skips to the next element and leaves the attribute disabled.
        default: continue;
        }
        G(glEnableVertexArrayAttrib)(v.vao, GLuint(location));
        G(glVertexArrayAttribFormat)(v.vao, GLuint(location), size, type, normalised, e.Offset);
        // The binding index is the stream number and e.Offset is relative to the vertex. No buffer
        // or stride is stored here; they are attached to the binding separately.
        G(glVertexArrayAttribBinding)(v.vao, GLuint(location), e.Stream);
    }
    return &v;
}

// ---- shaders -----------------------------------------------------------------------------------------------
static HRESULT get_function(const std::string& text, void* data, UINT* size) {
    if (!size) return D3DERR_INVALIDCALL;
    // The terminating zero is included, so 10 characters need 11 bytes.
    UINT needed = UINT(text.size() + 1);
    // Null data asks for the size alone. When the buffer is too small, nothing is copied and *size
    // keeps the caller's value.
    if (data) {
        if (*size < needed) return D3DERR_INVALIDCALL;
        std::memcpy(data, text.c_str(), needed);
    }
    *size = needed;
    return D3D_OK;
}

VertexShader::~VertexShader() { release_gl(); }
// Safe to repeat, as the id is cleared at the end; the destructor relies on this after an earlier
// release.
void VertexShader::release_gl() {
    if (device_) device_->forget_resource(this);
    if (program_.id) G(glDeleteProgram)(program_.id);
    program_.id = 0;
}
HRESULT VertexShader::GetDevice(IDirect3DDevice9** out) { return get_device<VertexShader>(device_, out); }
HRESULT VertexShader::GetFunction(void* data, UINT* size) { return get_function(text_, data, size); }

PixelShader::~PixelShader() { release_gl(); }
void PixelShader::release_gl() {
    if (device_) device_->forget_resource(this);
    if (program_) G(glDeleteProgram)(program_);
    program_ = 0;
}
HRESULT PixelShader::GetDevice(IDirect3DDevice9** out) { return get_device<PixelShader>(device_, out); }
HRESULT PixelShader::GetFunction(void* data, UINT* size) { return get_function(text_, data, size); }

// ---- the stream ring -----------------------------------------------------------------------------------------
bool StreamRing::create(GLsizeiptr size) {
    size_ = size;
    G(glCreateBuffers)(1, &buffer_);
    // A persistent mapping may stay open while the GPU reads the buffer, and a coherent one needs
    // no explicit flush. In return, GL does not stop the CPU from overwriting data still in use,
    // so write uses fences.
    GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    // The storage must be created with the access flags that the mapping asks for.
    G(glNamedBufferStorage)(buffer_, size, nullptr, flags);
    mapped_ = static_cast<BYTE*>(G(glMapNamedBufferRange)(buffer_, 0, size, flags));
    label(GL_BUFFER, buffer_, "per-draw constants and user-pointer vertices");
    return mapped_ != nullptr;
}

void StreamRing::destroy() {
    for (auto& f : fences_)
        if (f) G(glDeleteSync)(f), f = nullptr;
    if (buffer_) {
        G(glUnmapNamedBuffer)(buffer_);
        G(glDeleteBuffers)(1, &buffer_);
    }
    buffer_ = 0, mapped_ = nullptr;
}

// Copies data into the ring and returns its offset in the buffer, or -1 when it is larger than a
// quarter; callers have to check for that.
GLintptr StreamRing::write(const void* data, GLsizeiptr size, GLsizeiptr alignment) {
    GLsizeiptr quarter = size_ / 4;
    if (size > quarter) return -1;
    // Rounds up to the next multiple: head 100 with alignment 256 becomes 256, while 512 stays.
    // alignment must be greater than zero but need not be a power of two.
    GLsizeiptr head = (head_ + alignment - 1) / alignment * alignment;
    int current = int(head_ / quarter);
    // A block may not straddle two quarters. With quarters of 1024 bytes, 100 bytes at 960 would
    // end at 1060, so the block moves on.
    if (head + size > (current + 1) * quarter || head >= size_) {
        // Leaving a quarter: fence it, and make sure the next one is no longer read.
        if (current < 4) {
            if (fences_[current]) G(glDeleteSync)(fences_[current]);
            fences_[current] = G(glFenceSync)(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        }
        int next = (current + 1) % 4;
        if (fences_[next]) {
            // Waits in steps of one second, given in nanoseconds, and repeats only on a timeout.
            // The flush bit makes sure the fence has been submitted; without it the wait might
            // never end.
            while (G(glClientWaitSync)(fences_[next], GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
            }
            G(glDeleteSync)(fences_[next]);
            fences_[next] = nullptr;
        }
        head = next * quarter;
        ++quarters_entered_;
    }
    // The coherent mapping makes a plain copy enough for draws issued afterwards.
    std::memcpy(mapped_ + head, data, size_t(size));
    head_ = head + size;
    return head;
}

}  // namespace d3d9
