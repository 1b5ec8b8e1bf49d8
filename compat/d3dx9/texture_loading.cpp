// Textures from image files in memory: decode, colour key, resample to the size asked for, store in
// a 32-bit (or 24-bit) texture format, and build the lower mip levels.
#include <algorithm>
#include <cstring>
#include <new>

#include <stb_image_resize.h>

#include "compat/d3dx9/image_decode.h"

namespace d3dx {
namespace {

// Turns an image file held in memory into a finished texture with its mip levels. The exported
// loader decodes the file to four-byte pixels, settles size and format, applies the colour key,
// and scales the result to the top level. The texture is then created, and each lower level is
// scaled from the one above it. Decoded images keep the byte order blue, green, red, alpha
// throughout, which lets rows be copied straight into the 32-bit formats. Helpers report trouble
// through an HRESULT or false, and the loader turns a failed allocation into E_OUTOFMEMORY.
UINT next_pow2(UINT n) {
    UINT p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// Zero and D3DX_DEFAULT round the file's side up to a power of two (300 becomes 512); the other
// two special values keep it as it is. Anything else is taken literally.
UINT resolve_side(UINT asked, UINT source) {
    if (asked == 0 || asked == D3DX_DEFAULT) return next_pow2(source);
    if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return source;
    return asked;
}

// The match is exact and includes alpha: key 0xFFFF00FF hits opaque magenta but not a
// half-transparent one. Matching pixels become transparent black.
void apply_colour_key(Image* image, D3DCOLOR key) {
    std::uint8_t b = key & 0xFF, g = (key >> 8) & 0xFF, r = (key >> 16) & 0xFF, a = key >> 24;
    std::uint8_t* p = image->pixels.data();
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4)
        if (p[i] == b && p[i + 1] == g && p[i + 2] == r && p[i + 3] == a) std::memset(p + i, 0, 4);
}

// The source sample nearest to the centre of target pixel i.
UINT nearest(UINT i, UINT target, UINT source) {
    // Centre of pixel i is (i + 0.5) * source / target, doubled to stay in integers. From 4
    // samples to 2, i = 0 gives 4 / 4 = 1 and i = 1 gives 12 / 4 = 3. As i is below target, the
    // result stays below source.
    return static_cast<UINT>((std::uint64_t(2 * std::uint64_t(i) + 1) * source) / (2 * std::uint64_t(target)));
}

bool resample(const Image& src, UINT w, UINT h, DWORD filter, Image* out) {
    out->width = w;
    out->height = h;
    out->pixels.assign(std::size_t(w) * h * 4, 0);
    // With equal sizes the filter is irrelevant and the pixels are copied unchanged.
    if (w == src.width && h == src.height) {
        out->pixels = src.pixels;
        return true;
    }
    if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    // The low 16 bits select the filter; the mirror, dither and sRGB flags lie above them.
    DWORD kind = filter & 0xFFFF;
    if (kind == D3DX_FILTER_NONE) {
        // No scaling: the image sits at the top-left corner, the rest stays transparent black.
        UINT cw = std::min(w, src.width), ch = std::min(h, src.height);
        for (UINT y = 0; y < ch; ++y)
            std::memcpy(&out->pixels[std::size_t(y) * w * 4], &src.pixels[std::size_t(y) * src.width * 4],
                        std::size_t(cw) * 4);
        return true;
    }
    if (kind == D3DX_FILTER_POINT) {
        for (UINT y = 0; y < h; ++y) {
            UINT sy = nearest(y, h, src.height);
            for (UINT x = 0; x < w; ++x)
                std::memcpy(&out->pixels[(std::size_t(y) * w + x) * 4],
                            &src.pixels[(std::size_t(sy) * src.width + nearest(x, w, src.width)) * 4], 4);
        }
        return true;
    }
    // Filters other than none, point and box, the linear one included, are done as triangle.
    stbir_filter f = kind == D3DX_FILTER_BOX ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    stbir_edge edge_u = (filter & D3DX_FILTER_MIRROR_U) ? STBIR_EDGE_REFLECT : STBIR_EDGE_WRAP;
    stbir_edge edge_v = (filter & D3DX_FILTER_MIRROR_V) ? STBIR_EDGE_REFLECT : STBIR_EDGE_WRAP;
    stbir_colorspace space = (filter & D3DX_FILTER_SRGB) ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR;
    // Four channels with alpha at index 3 and no flags make stb weight colour by alpha, so
    // keyed-out black pixels do not darken the edges next to them. A zero result means failure.
    return stbir_resize(src.pixels.data(), static_cast<int>(src.width), static_cast<int>(src.height),
                        static_cast<int>(src.width * 4), out->pixels.data(), static_cast<int>(w), static_cast<int>(h),
                        static_cast<int>(w * 4), STBIR_TYPE_UINT8, 4, 3, 0, edge_u, edge_v, f, f, space,
                        nullptr) != 0;
}

// Stores one level into the locked texture level, in the texture's format.
HRESULT write_level(IDirect3DTexture9* texture, UINT level, const Image& image, D3DFORMAT format) {
    // The image must have exactly the size of this level, because the loops run over the image's
    // own width and height.
    D3DLOCKED_RECT locked;
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    for (UINT y = 0; y < image.height; ++y) {
        const std::uint8_t* from = &image.pixels[std::size_t(y) * image.width * 4];
        // Rows are placed by the texture's Pitch, which may be larger than the packed row of the
        // image.
        std::uint8_t* to = static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
        if (format == D3DFMT_R8G8B8) {
            for (UINT x = 0; x < image.width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
        } else {
            std::memcpy(to, from, std::size_t(image.width) * 4);
        }
    }
    return texture->UnlockRect(level);
}

HRESULT create_texture(IDirect3DDevice9* device, const Image& top, UINT levels, DWORD usage, D3DFORMAT format,
                       D3DPOOL pool, DWORD mip_filter, IDirect3DTexture9** out) {
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = device->CreateTexture(top.width, top.height, levels, usage, format, pool, &texture, nullptr);
    // A device may not offer 24-bit textures. The local format changes along with the retry so
    // that write_level then stores four bytes a pixel instead of three.
    if (FAILED(hr) && format == D3DFMT_R8G8B8) {
        format = D3DFMT_X8R8G8B8;
        hr = device->CreateTexture(top.width, top.height, levels, usage, format, pool, &texture, nullptr);
    }
    if (FAILED(hr)) return hr;
    if (!texture) return E_FAIL;
    hr = write_level(texture, 0, top, format);
    // The count is read back because a request for 0 levels lets the device choose the full chain.
    DWORD count = texture->GetLevelCount();
    Image above = top;
    for (DWORD level = 1; level < count && SUCCEEDED(hr); ++level) {
        Image below;
        // Each side halves and stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        UINT w = std::max<UINT>(1, above.width / 2), h = std::max<UINT>(1, above.height / 2);
        // The default is replaced here because resample would read D3DX_DEFAULT as triangle; mip
        // levels use box.
        if (!resample(above, w, h, mip_filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mip_filter, &below)) {
            hr = E_OUTOFMEMORY;
            break;
        }
        hr = write_level(texture, level, below, format);
        above = std::move(below);
    }
    // The reference from CreateTexture is given up on failure; on success it passes to the caller
    // through out.
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return S_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
    // Here the info record is required, while the texture loader below accepts null for it.
    if (!pSrcData || SrcDataSize == 0 || !pSrcInfo) return D3DERR_INVALIDCALL;
    return d3dx::read_image_info(static_cast<const std::uint8_t*>(pSrcData), SrcDataSize, pSrcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE9* ppTexture) {
    // Cleared before the checks, so a failed call leaves the caller with null rather than an old
    // pointer.
    if (ppTexture) *ppTexture = nullptr;
    if (!pDevice || !pSrcData || SrcDataSize == 0 || !ppTexture) return D3DERR_INVALIDCALL;
    try {
        D3DXIMAGE_INFO info;
        d3dx::Image source;
        HRESULT hr = d3dx::decode_image(static_cast<const std::uint8_t*>(pSrcData), SrcDataSize, &info, &source);
        if (FAILED(hr)) return hr;
        // Cube and volume images are refused, as only plain 2D textures are built here.
        if (info.ResourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;

        UINT width = d3dx::resolve_side(Width, info.Width);
        UINT height = d3dx::resolve_side(Height, info.Height);
        D3DCAPS9 caps;
        if (SUCCEEDED(pDevice->GetDeviceCaps(&caps))) {
            // Clamping follows the power-of-two rounding: 3000 becomes 4096, then 2048 on a device
            // with that limit. A limit of 0 is taken as not stated.
            if (caps.MaxTextureWidth) width = std::min<UINT>(width, caps.MaxTextureWidth);
            if (caps.MaxTextureHeight) height = std::min<UINT>(height, caps.MaxTextureHeight);
        }
        if (!d3dx::size_acceptable(width, height)) return D3DERR_INVALIDCALL;

        D3DFORMAT format = (Format == D3DFMT_UNKNOWN || Format == D3DFMT_FROM_FILE) ? info.Format : Format;
        // write_level handles just these three formats, so others are replaced by a 32-bit one,
        // with alpha kept if the requested format has it.
        if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R8G8B8)
            format = d3dx::format_has_alpha(format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;

        // Keying comes before scaling, because filtering would blend the key colour into its
        // neighbours and those pixels would no longer match. Key 0 turns it off.
        if (ColorKey != 0) d3dx::apply_colour_key(&source, ColorKey);
        d3dx::Image top;
        if (!d3dx::resample(source, width, height, Filter, &top)) return E_OUTOFMEMORY;
        source.pixels = {};

        // 0 asks CreateTexture for the full chain down to 1x1; D3DX_FROM_FILE gives the top level
        // alone.
        UINT levels = MipLevels == D3DX_DEFAULT ? 0 : MipLevels == D3DX_FROM_FILE ? 1 : MipLevels;
        hr = d3dx::create_texture(pDevice, top, levels, Usage, format, Pool, MipFilter, ppTexture);
        if (FAILED(hr)) return hr;
        // The caller's info record is written on success alone.
        if (pSrcInfo) *pSrcInfo = info;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
