// Saving a surface as a BMP file (the screenshots): 24 bits a pixel, rows bottom-up, each row
// padded to four bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/sdl_bridge.h"

namespace {

// Builds a complete uncompressed BMP image in memory from a surface and writes it to disk in one
// go. The export function checks its arguments and the pixel format, clips the requested rectangle
// to the surface, fills in the header, then locks the surface and converts its pixels row by row.
// The file is opened after the surface has been unlocked, so a failed lock leaves an existing file
// untouched. The two format switches must list the same formats, since the copying loop ignores
// the result of the pixel reader.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}
// Writes byte by byte, lowest first, so neither the host's byte order nor the alignment of p
// matters: 2835 (0x0B13) becomes 13 0B 00 00.
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// One pixel of the surface as blue, green, red; false for a format that is not read here.
bool read_pixel(D3DFORMAT format, const std::uint8_t* p, std::uint8_t out[3]) {
    // The 8-bit formats already lie in memory as blue, green, red, so three bytes are copied and a
    // fourth is dropped.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
        std::memcpy(out, p, 3);
        return true;
    case D3DFMT_R5G6B5: {
        // The top bits are repeated in the low ones so that full scale stays full scale: a 5-bit
        // 31 gives 248 | 7 = 255, and 0 stays 0.
        std::uint32_t v = p[0] | (p[1] << 8);
        std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        out[0] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
        out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
        out[2] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
        return true;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        std::uint32_t v = p[0] | (p[1] << 8);
        // Masking with 31 after the shift by 10 drops bit 15, the alpha or unused bit.
        std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[0] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
        out[1] = static_cast<std::uint8_t>((g << 3) | (g >> 2));
        out[2] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
        return true;
    }
    default:
        return false;
    }
}

// Zero marks a format that cannot be saved.
int bytes_per_pixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 2;
    default: return 0;
    }
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect) {
    if (!pDestFile || !pSrcSurface) return D3DERR_INVALIDCALL;
    if (DestFormat != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = pSrcSurface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    int pixel_bytes = bytes_per_pixel(desc.Format);
    if (pixel_bytes == 0) return D3DERR_INVALIDCALL;

    LONG left = 0, top = 0, right = static_cast<LONG>(desc.Width), bottom = static_cast<LONG>(desc.Height);
    if (pSrcRect) {
        // Clips the rectangle: left -10 and right 100 on a surface 64 wide become 0 and 64. A
        // rectangle wholly outside ends up empty and is refused below.
        left = std::max<LONG>(left, pSrcRect->left);
        top = std::max<LONG>(top, pSrcRect->top);
        right = std::min<LONG>(right, pSrcRect->right);
        bottom = std::min<LONG>(bottom, pSrcRect->bottom);
    }
    if (right <= left || bottom <= top) return D3DERR_INVALIDCALL;
    std::uint32_t width = static_cast<std::uint32_t>(right - left), height = static_cast<std::uint32_t>(bottom - top);
    // Rounds up to a multiple of four: width 5 gives (15 + 3) & ~3 = 16, width 4 stays at 12.
    std::uint32_t row_bytes = (width * 3 + 3) & ~3u;
    std::uint32_t image_bytes = row_bytes * height;

    // The zero fill also supplies the row padding and the header fields not set below, among them
    // compression 0 (none).
    std::vector<std::uint8_t> file(54 + std::size_t(image_bytes), 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, 54 + image_bytes);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, width);
    put32(h + 22, height);  // positive: bottom-up rows
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, image_bytes);
    put32(h + 38, 2835);  // 72 dots per inch
    put32(h + 42, 2835);

    D3DLOCKED_RECT locked;
    hr = pSrcSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row =
            static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(top + y) * locked.Pitch;
        // Flips the rows: with height 3, surface row 0 goes to file row 2.
        std::uint8_t* to = h + 54 + std::size_t(height - 1 - y) * row_bytes;
        for (std::uint32_t x = 0; x < width; ++x) read_pixel(desc.Format, row + (left + x) * pixel_bytes, to + 3 * x);
    }
    pSrcSurface->UnlockRect();

    std::string path = win32::map_path(pDestFile);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return D3DERR_INVALIDCALL;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first in the expression so that it runs even after a short write; it flushes
    // buffered data, so its failure counts too.
    written = std::fclose(out) == 0 && written;
    return written ? S_OK : E_FAIL;
}
