// DirectDraw Surface files: the 128-byte header, uncompressed pixels described by bit masks, and
// the DXT1 to DXT5 block formats, decoded here to 32-bit pixels.
#include <cstring>

#include "compat/d3dx9/image_decode.h"

namespace d3dx {
namespace {

// Turns a DDS file in memory into rows of B, G, R, A bytes. read_dds_info parses the header, names
// the pixel format and rejects what cannot be decoded; decode_dds calls it first, then takes
// either the block path or the bit-mask path. Only the first image after the header is decoded, so
// further mip levels, cube faces or volume slices are left alone, though the info reports them.
constexpr std::size_t kHeaderSize = 128;  // "DDS " and the 124-byte header

// DDSD bits belong to the header's flags, DDPF bits to the pixel format's flags and DDSCAPS2 bits
// to caps2.
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_ALPHA = 0x2;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_LUMINANCE = 0x20000;
constexpr DWORD DDSCAPS2_CUBEMAP = 0x200;
constexpr DWORD DDSCAPS2_VOLUME = 0x200000;

// Little-endian and byte by byte, so p needs no alignment. The top byte is widened to DWORD first,
// because shifting a value of 128 or more by 24 would overflow int.
DWORD u32_at(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (DWORD(p[3]) << 24); }

// Raw values from the file; dimensions and masks are not checked until read_dds_info looks at
// them.
struct DdsHeader {
    DWORD flags, height, width, depth, mip_count;
    DWORD pf_flags, fourcc, bit_count, masks[4];  // red, green, blue, alpha
    DWORD caps2;
};

bool parse_header(const std::uint8_t* data, std::size_t size, DdsHeader* h) {
    // The size test comes first, so the fixed offsets read below all lie inside the data.
    if (size < kHeaderSize || std::memcmp(data, "DDS ", 4) != 0) return false;
    // Offsets count from the start of the file, signature included. The header states its own
    // size, 124, and that of the pixel format structure inside it, 32.
    if (u32_at(data + 4) != 124 || u32_at(data + 76) != 32) return false;
    h->flags = u32_at(data + 8);
    h->height = u32_at(data + 12);
    h->width = u32_at(data + 16);
    h->depth = u32_at(data + 24);
    h->mip_count = u32_at(data + 28);
    h->pf_flags = u32_at(data + 80);
    h->fourcc = u32_at(data + 84);
    h->bit_count = u32_at(data + 88);
    for (int i = 0; i < 4; ++i) h->masks[i] = u32_at(data + 92 + 4 * i);
    h->caps2 = u32_at(data + 112);
    return true;
}

bool is_block_format(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// The Direct3D name of the file's pixel format; D3DFMT_UNKNOWN when it cannot be decoded.
D3DFORMAT format_of(const DdsHeader& h) {
    // A four-character code takes precedence over the masks; codes other than DXT1 to DXT5 are
    // refused.
    if (h.pf_flags & DDPF_FOURCC) {
        switch (h.fourcc) {
        case MAKEFOURCC('D', 'X', 'T', '1'): return D3DFMT_DXT1;
        case MAKEFOURCC('D', 'X', 'T', '2'): return D3DFMT_DXT2;
        case MAKEFOURCC('D', 'X', 'T', '3'): return D3DFMT_DXT3;
        case MAKEFOURCC('D', 'X', 'T', '4'): return D3DFMT_DXT4;
        case MAKEFOURCC('D', 'X', 'T', '5'): return D3DFMT_DXT5;
        default: return D3DFMT_UNKNOWN;
        }
    }
    if (!(h.pf_flags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA))) return D3DFMT_UNKNOWN;
    // decode_dds reads whole bytes into a 32-bit value, so only these depths work there.
    if (h.bit_count != 8 && h.bit_count != 16 && h.bit_count != 24 && h.bit_count != 32) return D3DFMT_UNKNOWN;
    // Alpha needs both a flag and a non-zero mask; with either missing, an RGB file gets an X
    // format and decodes as opaque.
    bool alpha = (h.pf_flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) && h.masks[3] != 0;
    DWORD r = h.masks[0], g = h.masks[1], b = h.masks[2], a = alpha ? h.masks[3] : 0;
    if (h.pf_flags & DDPF_RGB) {
        if (h.bit_count == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        if (h.bit_count == 32 && r == 0xFF && g == 0xFF00 && b == 0xFF0000) return a ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
        if (h.bit_count == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return D3DFMT_R8G8B8;
        if (h.bit_count == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) return D3DFMT_R5G6B5;
        if (h.bit_count == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) return a ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        if (h.bit_count == 16 && r == 0xF00 && g == 0xF0 && b == 0xF) return a ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
        // Other mask layouts decode through the masks all the same.
        return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    if (h.pf_flags & DDPF_LUMINANCE) return a ? D3DFMT_A8L8 : D3DFMT_L8;
    return D3DFMT_A8;
}

// Shift and width of a bit mask, for expanding a field to 8 bits.
struct Field {
    // bits stays 0 for an absent channel, which expand turns into 0.
    int shift = 0;
    int bits = 0;
};
// Counts the zeros below the mask and then its lowest run of ones: 0x7E0 gives shift 5 and bits 6.
Field field_of(DWORD mask) {
    Field f;
    // Without this return the loop below would never end, since a zero mask has no set bit to stop
    // at.
    if (!mask) return f;
    while (!(mask & 1)) {
        mask >>= 1;
        ++f.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++f.bits;
    }
    return f;
}
// Isolates the field and scales it to 8 bits, dropping low bits from wide fields and repeating
// narrow ones.
std::uint8_t expand(DWORD value, const Field& f) {
    if (f.bits == 0) return 0;
    // Shifting a 32-bit value by 32 is undefined, hence the separate full mask.
    DWORD v = (value >> f.shift) & ((f.bits >= 32) ? 0xFFFFFFFFu : ((1u << f.bits) - 1));
    if (f.bits >= 8) return static_cast<std::uint8_t>(v >> (f.bits - 8));
    // Repeat the bits so that the largest value becomes 255.
    DWORD out = 0;
    int filled = 0;
    // With 5 bits, 16 (10000) is repeated to 1000010000, or 528, with filled at 10; dropping the 2
    // surplus bits gives 132. The value 31 gives 1023 and then 255.
    while (filled < 8) {
        out = (out << f.bits) | v;
        filled += f.bits;
    }
    return static_cast<std::uint8_t>(out >> (filled - 8));
}

// Unpacks red from the top five bits, green from six and blue from the low five, and writes them
// as B, G, R, A. Copying the high bits into the low ones stretches the range: 0xF800 has red 31,
// which becomes 248 | 7 = 255.
void colour565(std::uint16_t c, std::uint8_t out[4]) {
    std::uint8_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
    out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
    out[3] = 255;
}

// The colour half of a block: 4 x 4 pixels (B, G, R, A) into `out` (16 x 4 bytes). DXT1 alone has
// the three-colour mode with transparent black.
void decode_colour_block(const std::uint8_t* block, bool dxt1, std::uint8_t out[64]) {
    std::uint16_t c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    std::uint8_t palette[4][4];
    colour565(c0, palette[0]);
    colour565(c1, palette[1]);
    for (int k = 0; k < 3; ++k) {
        // The order of the two stored colours selects the mode. In DXT1, c0 <= c1, equality
        // included, means three colours plus transparent black; the other formats ignore the
        // order.
        if (c0 > c1 || !dxt1) {
            // Entries 2 and 3 lie one third and two thirds of the way from c0 to c1: 255 and 0
            // give 170 and 85.
            palette[2][k] = static_cast<std::uint8_t>((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = static_cast<std::uint8_t>((palette[0][k] + 2 * palette[1][k]) / 3);
        } else {
            palette[2][k] = static_cast<std::uint8_t>((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (c0 > c1 || !dxt1) ? 255 : 0;
    DWORD indices = u32_at(block + 4);
    // Two bits per pixel, the first pixel in the lowest bits, row by row. The copy writes alpha as
    // well, so a separate alpha block has to be decoded afterwards.
    for (int i = 0; i < 16; ++i) std::memcpy(out + 4 * i, palette[(indices >> (2 * i)) & 3], 4);
}

// Four bits per pixel, low half of the byte first. Multiplying by 17 maps 0 to 15 onto 0 to 255,
// so 8 becomes 136. Only the alpha bytes of out change.
void decode_explicit_alpha(const std::uint8_t* block, std::uint8_t out[64]) {
    for (int i = 0; i < 16; ++i) {
        int nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
        out[4 * i + 3] = static_cast<std::uint8_t>(nibble * 17);
    }
}

// Builds eight alpha levels from two stored ones, then picks one per pixel by a 3-bit index.
void decode_interpolated_alpha(const std::uint8_t* block, std::uint8_t out[64]) {
    int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    // A larger a0 means six levels in between: 255 and 0 give 218 at index 2. Otherwise there are
    // four, with fixed 0 and 255 at the end: 0 and 255 give 51 at index 2.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    std::uint64_t bits = 0;
    // Sixteen 3-bit indices fill 48 bits and cross byte boundaries, so the six bytes are joined
    // before indexing.
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[4 * i + 3] = static_cast<std::uint8_t>(palette[(bits >> (3 * i)) & 7]);
}

}  // namespace

// Writes to info only after all checks have passed, so a failure leaves it as it was.
HRESULT read_dds_info(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info) {
    DdsHeader h;
    if (!parse_header(data, size, &h)) return D3DXERR_INVALIDDATA;
    D3DFORMAT format = format_of(h);
    if (format == D3DFMT_UNKNOWN || !size_acceptable(h.width, h.height)) return D3DXERR_INVALIDDATA;
    info->Width = h.width;
    info->Height = h.height;
    info->Depth = 1;
    info->ResourceType = D3DRTYPE_TEXTURE;
    if (h.caps2 & DDSCAPS2_CUBEMAP) {
        info->ResourceType = D3DRTYPE_CUBETEXTURE;
    } else if ((h.caps2 & DDSCAPS2_VOLUME) && h.depth > 1) {
        info->ResourceType = D3DRTYPE_VOLUMETEXTURE;
        info->Depth = h.depth;
    }
    // The count matters only when its flag is set; 0 and 1 both mean a single level. Whether the
    // data really holds that many levels is not tested here.
    info->MipLevels = (h.flags & DDSD_MIPMAPCOUNT) && h.mip_count > 1 ? h.mip_count : 1;
    info->Format = format;
    info->ImageFileFormat = D3DXIFF_DDS;
    return S_OK;
}

// On success image holds width * height * 4 bytes without row padding. When the pixel data is too
// short the call fails, but info is already filled and image already sized.
HRESULT decode_dds(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info, Image* image) {
    HRESULT hr = read_dds_info(data, size, info);
    if (FAILED(hr)) return hr;
    DdsHeader h;
    // The result can be ignored because read_dds_info has just accepted the same bytes; that also
    // keeps the subtraction below from going under zero.
    parse_header(data, size, &h);
    const std::uint8_t* body = data + kHeaderSize;
    std::size_t body_size = size - kHeaderSize;
    // 64-bit, so the size products below do not wrap at 32 bits.
    std::uint64_t w = info->Width, ht = info->Height;
    image->width = info->Width;
    image->height = info->Height;
    image->pixels.assign(w * ht * 4, 0);
    std::uint8_t* out = image->pixels.data();

    if (is_block_format(info->Format)) {
        // Partial blocks at the edges are stored whole, so counts round up: a width of 5 takes 2
        // blocks.
        std::uint64_t blocks_x = (w + 3) / 4, blocks_y = (ht + 3) / 4;
        std::uint64_t block_size = info->Format == D3DFMT_DXT1 ? 8 : 16;
        if (blocks_x * blocks_y * block_size > body_size) return D3DXERR_INVALIDDATA;
        for (std::uint64_t by = 0; by < blocks_y; ++by) {
            for (std::uint64_t bx = 0; bx < blocks_x; ++bx) {
                const std::uint8_t* block = body + (by * blocks_x + bx) * block_size;
                std::uint8_t texels[64];
                switch (info->Format) {
                case D3DFMT_DXT1: decode_colour_block(block, true, texels); break;
                case D3DFMT_DXT2:
                case D3DFMT_DXT3:
                    // Colour first, because it sets alpha to 255 throughout; the alpha half at the
                    // start of the block then replaces it. DXT2 colours are kept as stored, with
                    // no division by alpha.
                    decode_colour_block(block + 8, false, texels);
                    decode_explicit_alpha(block, texels);
                    break;
                // Leaves DXT4 and DXT5, which share the interpolated alpha layout.
                default:
                    decode_colour_block(block + 8, false, texels);
                    decode_interpolated_alpha(block, texels);
                    break;
                }
                for (int y = 0; y < 4; ++y) {
                    std::uint64_t py = by * 4 + y;
                    if (py >= ht) break;
                    for (int x = 0; x < 4; ++x) {
                        std::uint64_t px = bx * 4 + x;
                        // Drops texels beyond the image: at width 5 the second block supplies only
                        // its first column.
                        if (px >= w) break;
                        std::memcpy(out + (py * w + px) * 4, texels + (y * 4 + x) * 4, 4);
                    }
                }
            }
        }
        return S_OK;
    }

    std::uint64_t bytes_per_pixel = h.bit_count / 8;
    // Rows are taken as tightly packed, with no padding between them.
    std::uint64_t pitch = w * bytes_per_pixel;
    if (pitch * ht > body_size) return D3DXERR_INVALIDDATA;
    // Goes by the named format rather than the mask, so a format without alpha decodes as opaque.
    bool alpha = format_has_alpha(info->Format);
    Field red = field_of(h.masks[0]), green = field_of(h.masks[1]), blue = field_of(h.masks[2]);
    Field alpha_field = field_of(alpha ? h.masks[3] : 0);
    bool luminance = (h.pf_flags & DDPF_LUMINANCE) != 0;
    bool alpha_only = !(h.pf_flags & (DDPF_RGB | DDPF_LUMINANCE));
    for (std::uint64_t y = 0; y < ht; ++y) {
        const std::uint8_t* row = body + y * pitch;
        for (std::uint64_t x = 0; x < w; ++x) {
            DWORD value = 0;
            // Assembles the pixel little-endian, so the header's masks apply to value directly at
            // 8 to 32 bits.
            for (std::uint64_t k = 0; k < bytes_per_pixel; ++k) value |= DWORD(row[x * bytes_per_pixel + k]) << (8 * k);
            std::uint8_t* p = out + (y * w + x) * 4;
            if (alpha_only) {
                p[0] = p[1] = p[2] = 0;
            } else if (luminance) {
                // Luminance files keep their grey value under the red mask; it is copied to all
                // three colours.
                p[0] = p[1] = p[2] = expand(value, red);
            } else {
                p[0] = expand(value, blue);
                p[1] = expand(value, green);
                p[2] = expand(value, red);
            }
            p[3] = alpha ? expand(value, alpha_field) : 255;
        }
    }
    return S_OK;
}

}  // namespace d3dx
