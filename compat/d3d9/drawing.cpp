// The device's draws, Clear, scenes and Present, and reading back what was drawn and shown.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "compat/d3d9/device_shared.h"
#include "compat/win32/picture_fit.h"

namespace d3d9 {

// Turns a Direct3D primitive count into the GL mode and vertex count. Ten triangles take 30
// vertices as a list but 12 as a strip or fan. An unknown type returns false and leaves both
// outputs unset, so callers must test the result before using them. A zero count still gives one
// or two vertices for strips and fans, which is why each draw checks for zero itself.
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
    // Refused arguments return D3DERR_INVALIDCALL before any GL call. Once they pass, a draw that
    // cannot be set up is dropped and still reports D3D_OK.
    D3D_CALL();
    GLenum mode;
    GLsizei n;
    if (!primitive(type, count, &mode, &n) || count > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (count == 0) return D3D_OK;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    // prepare_draw fills in the declaration and program that bind_streams then reads, so the order
    // matters. The zeros stand where the user-pointer draws pass their ring buffer, offset, stride
    // and index buffer.
    if (!prepare_draw(declaration, program) || !bind_streams(declaration, program, 0, 0, 0, 0)) return D3D_OK;
    G(glDrawArrays)(mode, GLint(start_vertex), n);
    return D3D_OK;
}

// The minimum index and vertex count are left unnamed because nothing here uses them; only the
// range of indices read is checked, not the vertices they point to.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT, UINT, UINT start_index,
                                     UINT count) {
    D3D_CALL();
    GLenum mode;
    GLsizei n;
    if (!primitive(type, count, &mode, &n) || count > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    // With no index buffer set the draw does nothing and succeeds.
    if (count == 0 || !indices_) return D3D_OK;
    UINT size = indices_->format_ == D3DFMT_INDEX32 ? 4 : 2;
    // The sum is made in 64 bits so that a huge start_index cannot wrap past the check. A 600-byte
    // buffer of 16-bit indices holds 300: starting at 290, four listed triangles need 12 indices,
    // reach 302 and are refused.
    if (ULONGLONG(start_index) + ULONGLONG(n) > indices_->length_ / size) return D3DERR_INVALIDCALL;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    if (!prepare_draw(declaration, program) ||
        !bind_streams(declaration, program, 0, 0, 0, indices_->gl_buffer_))
        return D3D_OK;
    // GL takes the start as a byte offset into the bound index buffer, so start_index 6 with
    // 16-bit indices becomes 12. base_vertex is added to each index after it is fetched and may be
    // negative.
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
    // The caller's vertices are copied into the ring buffer, and a negative offset means the copy
    // failed. The stream is bound at that offset, so the draw itself starts at vertex 0.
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
    // The index buffer is unbound along with stream 0, even when count is zero, so a later
    // DrawIndexedPrimitive needs SetIndices again or it draws nothing.
    safe_release(indices_), indices_ = nullptr;
    if (count == 0) return D3D_OK;
    VertexDeclaration* declaration;
    const VertexProgram* program;
    make_current();
    if (!prepare_draw(declaration, program)) return D3D_OK;
    UINT size = index_format == D3DFMT_INDEX32 ? 4 : 2;
    // The copy starts at the beginning of data, not at min_index, so the indices keep their
    // meaning without rebasing. With min_index 10 and vertex_count 20, 30 vertices are copied.
    GLintptr vertices = ring_.write(data, GLsizeiptr(min_index + vertex_count) * stride, 16);
    GLintptr index_offset = ring_.write(indices, GLsizeiptr(n) * size, 16);
    if (vertices < 0 || index_offset < 0) return D3D_OK;
    // Vertices and indices sit in the same ring buffer, so it is passed both as the stream and as
    // the index buffer.
    if (!bind_streams(declaration, program, ring_.buffer(), vertices, stride, ring_.buffer())) return D3D_OK;
    G(glDrawElements)(mode, n, size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                      reinterpret_cast<void*>(index_offset));
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    D3D_CALL();
    // Unknown flag bits are refused, as is a rectangle count without rectangles. A zero count is
    // valid and means the whole viewport.
    if (!flags || (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || (count && !rects))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_stencil_) return D3DERR_INVALIDCALL;
    // Reads depth_stencil_ without a null test because the check above has already refused a
    // stencil clear with none bound.
    if ((flags & D3DCLEAR_STENCIL) && !format_info(depth_stencil_->format_).stencil) return D3DERR_INVALIDCALL;
    if (!render_target_) return D3DERR_INVALIDCALL;
    make_current();
    apply_framebuffer();
    apply_viewport();
    // Clears ignore the write masks and stay inside the viewport.
    om_dirty_ = true;
    // These calls overwrite state that draws depend on; om_dirty_ makes the next draw put its own
    // back.
    gl_colour_mask(true, true, true, true);
    gl_depth_mask(true);
    gl_stencil_write_mask(0xFF);
    gl_enable(4, GL_SCISSOR_TEST, true);
    float rgba[4];
    colour_to_floats(colour, rgba);
    z = std::clamp(z, 0.f, 1.f);
    // Only the low eight bits count, matching the write mask above: 0x1FF clears to 0xFF.
    GLint s = GLint(stencil & 0xFF);
    LONG vx0 = LONG(viewport_.X), vy0 = LONG(viewport_.Y);
    LONG vx1 = vx0 + LONG(viewport_.Width), vy1 = vy0 + LONG(viewport_.Height);
    DWORD pieces = count ? count : 1;
    for (DWORD i = 0; i < pieces; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count) {
            // Each rectangle is cut down to the viewport. For a viewport spanning 100 to 300, a
            // rectangle from 50 to 150 clears only 100 to 150.
            x0 = std::max(x0, rects[i].x1), y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2), y1 = std::min(y1, rects[i].y2);
        }
        // Rectangles that are empty, inverted or outside the viewport are skipped; glScissor would
        // reject a negative size and leave the previous piece's box in force.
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
// One observer serves every device; it is told which one presented.
PresentObserver present_observer = nullptr;
void* present_observer_context = nullptr;
}  // namespace

// The rectangles, window and region are ignored: the whole picture goes to the device's own
// window. The frame is first copied to front_fbo_, so the read-back methods can still fetch it
// after drawing has moved on.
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
    // Called after the swap and after presented_ is set, so the observer can already ask for the
    // presented frame.
    if (present_observer) present_observer(this, present_observer_context);
    return D3D_OK;
}

// Draws the front picture, fitted and with bars, into the given framebuffer, where 0 is the
// window. Callers must have the context current and the scissor test off, or the blit would be
// clipped.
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
    // Giving top before bottom turns the picture over. In a window 600 high with a 500-high area
    // at y 50, row 0 lands at 550 and the last row ends at 50.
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
    // Swaps rows from the outside in; with five rows, 0 and 4 then 1 and 3 change places and the
    // middle one stays.
    if (bottom_up)
        for (UINT y = 0; y < height / 2; ++y)
            std::swap_ranges(picture.pixels.begin() + ptrdiff_t(y) * width,
                             picture.pixels.begin() + ptrdiff_t(y + 1) * width,
                             picture.pixels.end() - ptrdiff_t(y + 1) * width);
    // A window shows no alpha.
    for (DWORD& p : picture.pixels) p |= 0xFF000000u;
    return picture;
}

// Gives the frame at its own size, without scaling or bars, or an empty picture before the first
// Present.
Picture Device::presented_frame() {
    if (!presented_) return {};
    make_current();
    return read_front_texture(front_texture_, front_width_, front_height_, false);
}

// Repeats show_frame into a temporary texture, since a window's back buffer is undefined after a
// swap. It uses the window's present size, so a resize since the last Present shows in the result.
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
    // show_frame leaves the top row at the highest GL row, so this read must flip, unlike the one
    // in presented_frame.
    Picture picture = read_front_texture(texture, UINT(dw), UINT(dh), true);
    G(glDeleteFramebuffers)(1, &framebuffer);
    G(glDeleteTextures)(1, &texture);
    return picture;
}

void set_present_observer(PresentObserver observer, void* context) {
    present_observer = observer;
    present_observer_context = context;
}

// A null pointer or another implementation's device fails the cast and yields an empty picture.
Picture presented_frame(IDirect3DDevice9* device) {
    auto* d = dynamic_cast<Device*>(device);
    return d ? d->presented_frame() : Picture{};
}

Picture window_picture(IDirect3DDevice9* device) {
    auto* d = dynamic_cast<Device*>(device);
    return d ? d->window_picture() : Picture{};
}

// ---- reading back ------------------------------------------------------------------------------------------
HRESULT Device::GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest) {
    D3D_CALL();
    auto* source = static_cast<Surface*>(render_target);
    auto* target = static_cast<Surface*>(dest);
    // Size and format must match exactly because the pixels are copied straight across, with no
    // scaling or conversion.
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
    // Sets each pixel's alpha byte, so whatever the window does not cover is opaque black. That is
    // also the whole result before the first Present.
    for (size_t i = 3; i < target->memory_.size(); i += 4) target->memory_[i] = 0xFF;
    if (!presented_) return D3D_OK;
    make_current();
    std::vector<BYTE> frame(size_t(front_width_) * front_height_ * 4);
    G(glGetTextureImage)(front_texture_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GLsizei(frame.size()), frame.data());
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    for (UINT y = 0; y < front_height_; ++y) {
        // Signed arithmetic, because a window partly above or left of the desktop has negative
        // coordinates.
        long ty = long(wy) + long(y);
        if (ty < 0 || ty >= long(target->height_)) continue;
        // Clips the row to the surface. A 640-wide frame at x -50 on a 1024-wide surface fills
        // columns 0 to 589, reading from frame column 50.
        long x0 = std::max(0L, long(wx)), x1 = std::min(long(target->width_), long(wx) + long(front_width_));
        if (x1 <= x0) continue;
        std::memcpy(target->memory_.data() + (size_t(ty) * target->width_ + size_t(x0)) * 4,
                    frame.data() + (size_t(y) * front_width_ + size_t(x0 - wx)) * 4, size_t(x1 - x0) * 4);
    }
    return D3D_OK;
}

}  // namespace d3d9
