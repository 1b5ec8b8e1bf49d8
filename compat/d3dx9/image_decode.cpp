// Image files in memory: the kind is told from the first bytes, each header is checked against the
// buffer (sizes, offsets and the length of the pixel data) before any decoder sees it, and w x h
// is capped before anything is allocated. BMP, DIB, TGA and PPM decode through stb_image, PNG
// through libpng, JPEG through libjpeg, DDS in dds.cpp.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <stb_image.h>

#include "compat/d3dx9/image_decode.h"

namespace d3dx {
namespace {

using Bytes = const std::uint8_t*;

// Decoding begins by classifying the buffer from its leading bytes, then a checker for that kind
// validates the header and fills the D3DXIMAGE_INFO. Only when that succeeds does decode_image run
// the matching decoder, which writes blue, green, red, alpha bytes into the Image. A headerless
// bitmap is first copied behind a made-up BMP file header, and that copy serves both the check and
// the decode. The reported format describes the file rather than the output, and it decides at the
// end whether the alpha bytes are forced to opaque. The integer readers check no bounds, so their
// callers must compare offsets with the size first.
std::uint32_t u16le(Bytes p) { return p[0] | (p[1] << 8); }
// The top byte is cast to unsigned before its shift: as a promoted int, a value of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t u32le(Bytes p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::int32_t i32le(Bytes p) { return static_cast<std::int32_t>(u32le(p)); }

enum class Kind { Unknown, Bmp, Dib, Jpeg, Png, Tga, Ppm, Dds };

// 12 is the old core header with 16-bit sizes; the others share the 40-byte layout and add fields
// after it. The field offsets used in bmp_info and dib_as_bmp rest on this split.
bool is_dib_header_size(std::uint32_t n) { return n == 12 || n == 40 || n == 52 || n == 56 || n == 108 || n == 124; }

bool looks_like_ppm(Bytes data, std::size_t size) {
    return size >= 3 && data[0] == 'P' && (data[1] == '5' || data[1] == '6') &&
           (data[2] == ' ' || data[2] == '\t' || data[2] == '\n' || data[2] == '\r' || data[2] == '#');
}

// A DIB has no signature, so two fields must agree: a known header size and a plane count of 1.
// The count sits at byte 8 of a 12-byte header and at byte 12 of the longer ones.
bool looks_like_dib(Bytes data, std::size_t size) {
    if (size < 12 || !is_dib_header_size(u32le(data))) return false;
    // With a longer header but fewer than 16 bytes the count becomes 0, which fails the test
    // without reading past the buffer.
    std::uint32_t planes = u32le(data) == 12 ? u16le(data + 8) : (size >= 16 ? u16le(data + 12) : 0);
    return planes == 1;
}

// Tests run from firm signatures to weak guesses, and the order matters: TGA accepts anything of
// 18 bytes or more, so it must come last.
Kind kind_of(Bytes data, std::size_t size) {
    static const std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Kind::Bmp;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return Kind::Dds;
    if (size >= 8 && std::memcmp(data, png_signature, 8) == 0) return Kind::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Kind::Jpeg;
    if (looks_like_ppm(data, size)) return Kind::Ppm;
    // This cannot steal a valid TGA: a header size of at most 124 needs byte 2 to be 0, and
    // tga_info rejects image type 0.
    if (looks_like_dib(data, size)) return Kind::Dib;
    if (size >= 18) return Kind::Tga;  // no signature: its header is checked field by field
    return Kind::Unknown;
}

// Describes a single 2D image with one level. DDS files do not come through here, as they may hold
// mipmaps, cube faces or volumes.
void fill_plain(D3DXIMAGE_INFO* info, UINT w, UINT h, D3DFORMAT format, D3DXIMAGE_FILEFORMAT file) {
    info->Width = w;
    info->Height = h;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = format;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = file;
}

// ---- BMP ------------------------------------------------------------------------------------
// A whole BMP file (with its 14-byte file header): header fields, pixel offset and pixel rows
// all inside the buffer. stb reads BI_RGB and BI_BITFIELDS bitmaps of 1 to 32 bits.
HRESULT bmp_info(Bytes data, std::size_t size, D3DXIMAGE_INFO* info) {
    // 18 bytes reach just past the header size field at 14, the last one read before the full
    // header length is known.
    if (size < 18) return D3DXERR_INVALIDDATA;
    std::uint64_t offset = u32le(data + 10);
    std::uint32_t header_size = u32le(data + 14);
    // After this check the whole info header is inside the buffer, so the fixed offsets below need
    // no further tests.
    if (!is_dib_header_size(header_size) || 14 + std::uint64_t(header_size) > size) return D3DXERR_INVALIDDATA;
    std::int64_t width, height;
    std::uint32_t planes, bits, compression = 0;
    // The core header stores width and height as unsigned 16-bit values and has no compression
    // field, so compression stays 0.
    if (header_size == 12) {
        width = u16le(data + 18);
        height = u16le(data + 20);
        planes = u16le(data + 22);
        bits = u16le(data + 24);
    } else {
        width = i32le(data + 18);
        height = i32le(data + 22);
        planes = u16le(data + 26);
        bits = u16le(data + 28);
        compression = u32le(data + 30);
    }
    // The 64-bit type makes the negation valid even for the smallest 32-bit value. A height of 0
    // is left for size_acceptable to refuse.
    if (height < 0) height = -height;  // top-down rows
    if (planes != 1 || width <= 0 || !size_acceptable(width, height)) return D3DXERR_INVALIDDATA;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return D3DXERR_INVALIDDATA;
    // Compression 3 and 6 mean that colour masks describe the pixels, which is accepted for 16 and
    // 32 bits only. Run-length and embedded JPEG or PNG bitmaps are refused.
    bool bitfields = compression == 3 || compression == 6;
    if (compression != 0 && !(bitfields && (bits == 16 || bits == 32))) return D3DXERR_INVALIDDATA;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes for 9 bytes of colour.
    std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    // The offset is compared with the size before the subtraction, which would otherwise wrap to a
    // huge number and let a short file through.
    if (offset < 14 + std::uint64_t(header_size) || offset > size || stride * height > size - offset)
        return D3DXERR_INVALIDDATA;

    // Stays P8 for 1, 4 and 8 bits, which all index a colour table.
    D3DFORMAT format = D3DFMT_P8;
    if (bits == 24) {
        format = D3DFMT_R8G8B8;
    } else if (bits == 32) {
        // A version-4 or -5 header with an alpha mask says the fourth byte is alpha.
        bool alpha = bitfields && header_size >= 56 && u32le(data + 14 + 52) != 0;
        format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    } else if (bits == 16) {
        // The green mask tells the two 16-bit layouts apart: 0x7E0 has six bits set, so it means
        // 5-6-5. Headers of 52 bytes or more hold it at offset 44; after a 40-byte header it is
        // the second of the masks that follow, read only if the pixel offset leaves room for
        // three. Without masks the layout is 5-5-5.
        bool r565 = bitfields && header_size >= 52 ? u32le(data + 14 + 44) == 0x7E0
                    : bitfields && offset >= 14 + 40 + 12 ? u32le(data + 14 + 40 + 4) == 0x7E0
                                                          : false;
        format = r565 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    }
    fill_plain(info, static_cast<UINT>(width), static_cast<UINT>(height), format, D3DXIFF_BMP);
    return S_OK;
}

// A bitmap without the file header, as D3DX's DIB files are: a file header is put in front so that
// the BMP reader takes it. The pixels start after the header, the masks and the colour table.
HRESULT dib_as_bmp(Bytes data, std::size_t size, std::vector<std::uint8_t>* bmp) {
    std::uint32_t header_size = u32le(data);
    // The caller has matched the header size against the known list, but not against the buffer.
    // The 16-byte minimum also covers the depth field read next.
    if (header_size > size || size < 16) return D3DXERR_INVALIDDATA;
    std::uint64_t bits, compression = 0, colours = 0, entry = 4;
    if (header_size == 12) {
        bits = u16le(data + 10);
        entry = 3;
    } else {
        if (header_size < 36) return D3DXERR_INVALIDDATA;
        bits = u16le(data + 14);
        compression = u32le(data + 16);
        colours = u32le(data + 32);
    }
    // A count of 0 means a full table for indexed depths: 8 bits give 256 entries. Deeper bitmaps
    // keep the count they state, since even an optional table moves the pixels.
    if (bits <= 8 && colours == 0) colours = std::uint64_t(1) << bits;
    // Only the 40-byte header is followed by separate masks, three or four of 4 bytes each; longer
    // headers contain them.
    std::uint64_t masks = header_size == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
    // For a 40-byte header at 8 bits with a full table this gives 14 + 40 + 0 + 256 * 4 = 1078.
    // The 64-bit sum cannot overflow, whatever colour count the file claims.
    std::uint64_t offset = 14 + header_size + masks + colours * entry;
    if (offset > 14 + std::uint64_t(size)) return D3DXERR_INVALIDDATA;
    bmp->resize(14 + size);
    std::uint8_t* out = bmp->data();
    std::memset(out, 0, 14);
    out[0] = 'B';
    out[1] = 'M';
    std::uint64_t total = 14 + std::uint64_t(size);
    // Writes the file size at byte 2 and the pixel offset at byte 10, both little-endian. bmp_info
    // reads the offset back and checks the pixel length against it.
    for (int i = 0; i < 4; ++i) {
        out[2 + i] = static_cast<std::uint8_t>(total >> (8 * i));
        out[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    std::memcpy(out + 14, data, size);
    return S_OK;
}

// ---- TGA --------------------------------------------------------------------------------------
struct TgaLayout {
    std::uint32_t type, bits, width, height;
    std::uint64_t pixel_offset;  // first byte after the id and the colour map
};

// With no signature to rely on, each field is tested against the values the decoder can handle, so
// random data that fell through kind_of is mostly refused here.
HRESULT tga_info(Bytes data, std::size_t size, D3DXIMAGE_INFO* info, TgaLayout* layout) {
    if (size < 18) return D3DXERR_INVALIDDATA;
    std::uint32_t id_length = data[0], map_type = data[1], type = data[2];
    std::uint32_t map_length = u16le(data + 5), map_bits = data[7];
    std::uint32_t width = u16le(data + 12), height = u16le(data + 14), bits = data[16];
    if (map_type > 1 || !size_acceptable(width, height)) return D3DXERR_INVALIDDATA;
    // Together with the limit of 11 this leaves types 1, 2, 3 and 9, 10, 11; for example, 10 & 7 =
    // 2 is run-length true colour, while 8 gives 0 and fails.
    std::uint32_t base = type & 7;  // 1 colour-mapped, 2 true colour, 3 grey; +8 for run-length
    if (type > 11 || base < 1 || base > 3) return D3DXERR_INVALIDDATA;
    D3DFORMAT format;
    if (base == 1) {
        if (map_type != 1 || bits != 8 || map_length == 0) return D3DXERR_INVALIDDATA;
        if (map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32) return D3DXERR_INVALIDDATA;
        format = D3DFMT_P8;
    } else if (base == 2) {
        // The low four bits of the descriptor byte count the attribute bits, so a 16-bit pixel has
        // alpha only when that count is 1. A 32-bit pixel is reported with alpha whatever the
        // count says.
        if (bits == 32) format = D3DFMT_A8R8G8B8;
        else if (bits == 24) format = D3DFMT_R8G8B8;
        else if (bits == 15 || bits == 16) format = (data[17] & 15) == 1 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        else return D3DXERR_INVALIDDATA;
    } else {
        if (bits != 8) return D3DXERR_INVALIDDATA;
        format = D3DFMT_L8;
    }
    std::uint64_t offset = 18 + std::uint64_t(id_length);
    // The map is skipped for true-colour and grey images too, as they may carry one. Entries round
    // up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
    if (map_type == 1) offset += std::uint64_t(map_length) * ((map_bits + 7) / 8);
    if (offset > size) return D3DXERR_INVALIDDATA;

    // The pixel data must all be there: stb reads zeros past the end instead of failing.
    std::uint64_t pixel_bytes = (bits + 7) / 8;
    std::uint64_t count = std::uint64_t(width) * height;
    // Run-length data has no stated length, so the packets are walked without decoding them until
    // they cover all pixels.
    if (type & 8) {
        std::uint64_t at = offset;
        while (count > 0) {
            if (at >= size) return D3DXERR_INVALIDDATA;
            std::uint8_t packet = data[at++];
            // The low seven bits hold the pixel count less one. With 24-bit pixels, 0x83 repeats
            // one stored pixel four times and needs 3 bytes, while 0x03 is followed by four
            // literal pixels and needs 12.
            std::uint64_t run = (packet & 0x7F) + 1;
            std::uint64_t need = packet & 0x80 ? pixel_bytes : run * pixel_bytes;
            if (need > size - at) return D3DXERR_INVALIDDATA;
            at += need;
            // The last packet may run past the image; taking the smaller number keeps the unsigned
            // count from wrapping and ends the loop.
            count -= run < count ? run : count;
        }
    } else if (count * pixel_bytes > size - offset) {
        return D3DXERR_INVALIDDATA;
    }
    if (layout) *layout = TgaLayout{type, bits, width, height, offset};
    fill_plain(info, width, height, format, D3DXIFF_TGA);
    return S_OK;
}

// ---- PPM --------------------------------------------------------------------------------------
HRESULT ppm_info(Bytes data, std::size_t size, D3DXIMAGE_INFO* info) {
    // Starts after the two magic bytes, then reads width, height and largest sample value as
    // decimal text.
    std::size_t at = 2;
    std::uint64_t values[3];
    for (std::uint64_t& value : values) {
        for (;;) {  // blanks and comments
            if (at >= size) return D3DXERR_INVALIDDATA;
            if (data[at] == '#') {
                while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
            } else if (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r') {
                // A comment is skipped up to its line end, and the line end itself is then
                // consumed here as a blank.
                ++at;
            } else {
                break;
            }
        }
        if (data[at] < '0' || data[at] > '9') return D3DXERR_INVALIDDATA;
        value = 0;
        while (at < size && data[at] >= '0' && data[at] <= '9') {
            value = value * 10 + (data[at] - '0');
            // Stopping at 24 bits keeps a long run of digits from overflowing and bounds the
            // products formed below.
            if (value > 0xFFFFFF) return D3DXERR_INVALIDDATA;
            ++at;
        }
    }
    // One blank ends the header; the samples follow.
    if (at >= size || !(data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r'))
        return D3DXERR_INVALIDDATA;
    // Exactly one blank is consumed, because the first sample may itself have the value of a blank
    // or line end.
    ++at;
    std::uint64_t width = values[0], height = values[1], max_value = values[2];
    if (!size_acceptable(width, height) || max_value == 0 || max_value > 65535) return D3DXERR_INVALIDDATA;
    std::uint64_t samples = data[1] == '6' ? 3 : 1;
    // Samples up to 255 take one byte, larger ones two. A 2 x 2 colour file with maximum 255
    // therefore needs 2 * 2 * 3 * 1 = 12 bytes.
    std::uint64_t sample_bytes = max_value < 256 ? 1 : 2;
    if (width * height * samples * sample_bytes > size - at) return D3DXERR_INVALIDDATA;
    fill_plain(info, static_cast<UINT>(width), static_cast<UINT>(height), samples == 3 ? D3DFMT_R8G8B8 : D3DFMT_L8,
               D3DXIFF_PPM);
    return S_OK;
}

HRESULT decode_with_stb(Bytes data, std::size_t size, const D3DXIMAGE_INFO& info, Image* image) {
    // stb takes the length as an int, so a larger buffer would arrive negative or cut short.
    if (size > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return D3DXERR_INVALIDDATA;
    // stb parses the header on its own. Requiring the same size as the checked one means the caps
    // already applied also bound what stb allocates.
    if (static_cast<UINT>(w) != info.Width || static_cast<UINT>(h) != info.Height) return D3DXERR_INVALIDDATA;
    // The final 4 asks for RGBA whatever the file holds, so the swap loop can assume four
    // channels.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) return D3DXERR_INVALIDDATA;
    image->width = info.Width;
    image->height = info.Height;
    std::size_t count = std::size_t(w) * h;
    image->pixels.resize(count * 4);
    std::uint8_t* out = image->pixels.data();
    for (std::size_t i = 0; i < count; ++i) {  // R, G, B, A to B, G, R, A
        out[4 * i + 0] = pixels[4 * i + 2];
        out[4 * i + 1] = pixels[4 * i + 1];
        out[4 * i + 2] = pixels[4 * i + 0];
        out[4 * i + 3] = pixels[4 * i + 3];
    }
    stbi_image_free(pixels);
    return S_OK;
}

// ---- PNG --------------------------------------------------------------------------------------
HRESULT png_begin(Bytes data, std::size_t size, png_image* png, D3DXIMAGE_INFO* info) {
    // libpng requires a zeroed structure with the version set. After success it owns read state,
    // so the caller must finish the read or call png_image_free.
    std::memset(png, 0, sizeof *png);
    png->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(png, data, size)) {
        png_image_free(png);
        return D3DXERR_INVALIDDATA;
    }
    if (!size_acceptable(png->width, png->height)) {
        png_image_free(png);
        return D3DXERR_INVALIDDATA;
    }
    // At this point the format flags still describe the file, so they must be read before
    // png_decode replaces them with the wanted output format.
    bool alpha = png->format & PNG_FORMAT_FLAG_ALPHA, colour = png->format & PNG_FORMAT_FLAG_COLOR;
    D3DFORMAT format = alpha ? (colour ? D3DFMT_A8R8G8B8 : D3DFMT_A8L8) : (colour ? D3DFMT_R8G8B8 : D3DFMT_L8);
    if ((png->format & PNG_FORMAT_FLAG_COLORMAP) && !alpha) format = D3DFMT_P8;
    // The linear flag marks 16-bit samples and is tested last, so it overrides the 8-bit choices
    // above.
    if (png->format & PNG_FORMAT_FLAG_LINEAR) format = colour ? D3DFMT_A16B16G16R16 : D3DFMT_L16;
    fill_plain(info, png->width, png->height, format, D3DXIFF_PNG);
    return S_OK;
}

// libpng stops reading after the last image data: a file cut before its closing chunk would pass.
bool png_has_end_chunk(Bytes data, std::size_t size) {
    // Chunks start after the 8-byte signature, whose presence kind_of has already established.
    std::size_t at = 8;
    // Every chunk has 12 bytes besides its data: length, type and checksum. An IHDR with 13 data
    // bytes at position 8 thus leads to the next chunk at 33.
    while (size - at >= 12) {
        std::uint64_t length = (std::uint32_t(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3];
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        // Keeps the position from passing the size, which the unsigned subtraction in the loop
        // condition depends on.
        if (length > size - at - 12) return false;
        at += 12 + length;
    }
    return false;
}

HRESULT png_decode(Bytes data, std::size_t size, D3DXIMAGE_INFO* info, Image* image) {
    if (!png_has_end_chunk(data, size)) return D3DXERR_INVALIDDATA;
    png_image png;
    HRESULT hr = png_begin(data, size, &png, info);
    if (FAILED(hr)) return hr;
    // Must come after png_begin and before PNG_IMAGE_SIZE, which works out the buffer size from
    // this format. libpng then converts palettes, grey and 16-bit samples itself.
    png.format = PNG_FORMAT_BGRA;
    image->width = png.width;
    image->height = png.height;
    image->pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows from the top, the layout Image promises. No
    // background colour is needed because alpha is kept.
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return D3DXERR_INVALIDDATA;
    }
    return S_OK;
}

// ---- JPEG -------------------------------------------------------------------------------------
struct JpegErrors {
    // Must stay the first member: jpeg_fail gets a pointer to this manager and casts it to the
    // whole structure to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default version ends the process. The jump
// lands in the setjmp branch of jpeg_run instead.
[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// libjpeg only warns at the end of a cut stream and pads it with grey: refuse that instead.
void jpeg_message(j_common_ptr cinfo, int level) {
    // Negative levels are warnings. Other warnings and trace messages are dropped, so slightly
    // damaged files still decode and nothing is printed.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpeg_fail(cinfo);
}

// The body of the JPEG reader; nothing with a destructor lives in this frame, since a decoding
// error leaves it by longjmp.
bool jpeg_run(Bytes data, std::size_t size, bool pixels_too, D3DXIMAGE_INFO* info, Image* image) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    // The handlers are replaced after jpeg_std_error, which fills in the defaults and would
    // overwrite them.
    errors.manager.error_exit = jpeg_fail;
    errors.manager.emit_message = jpeg_message;
    // Set before the first call that can fail. It returns 0 now and 1 when jpeg_fail jumps back,
    // and the branch then releases the decoder.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Checked between reading the header and starting decompression, before libjpeg allocates its
    // working buffers for the image.
    if (!size_acceptable(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    fill_plain(info, cinfo.image_width, cinfo.image_height,
               cinfo.num_components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8, D3DXIFF_JPG);
    if (pixels_too) {
        // Reading the header picks a default output colour space, so this has to follow it and
        // precede the start of decompression. This libjpeg-turbo extension delivers Image's byte
        // order directly, for grey files too.
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        image->width = cinfo.output_width;
        image->height = cinfo.output_height;
        image->pixels.resize(std::size_t(cinfo.output_width) * cinfo.output_height * 4);
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the row address is worked out
            // afresh each time and the loop ends by itself.
            JSAMPROW row = image->pixels.data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Checks the header for one kind. For a DIB, the dib vector receives the converted BMP file, which
// decode_image later decodes; other kinds leave it empty.
HRESULT info_of(Kind kind, Bytes data, std::size_t size, D3DXIMAGE_INFO* info, std::vector<std::uint8_t>* dib) {
    switch (kind) {
    case Kind::Bmp: return bmp_info(data, size, info);
    case Kind::Dib: {
        HRESULT hr = dib_as_bmp(data, size, dib);
        if (FAILED(hr)) return hr;
        hr = bmp_info(dib->data(), dib->size(), info);
        // bmp_info reports a BMP, so the file type is put back to what the caller really supplied.
        if (SUCCEEDED(hr)) info->ImageFileFormat = D3DXIFF_DIB;
        return hr;
    }
    case Kind::Tga: return tga_info(data, size, info, nullptr);
    case Kind::Ppm: return ppm_info(data, size, info);
    case Kind::Dds: return read_dds_info(data, size, info);
    case Kind::Png: {
        png_image png;
        HRESULT hr = png_begin(data, size, &png, info);
        // Only the description was wanted, so the read is abandoned and its state released;
        // png_decode begins a new one.
        if (SUCCEEDED(hr)) png_image_free(&png);
        return hr;
    }
    case Kind::Jpeg: return jpeg_run(data, size, false, info, nullptr) ? S_OK : D3DXERR_INVALIDDATA;
    case Kind::Unknown: break;
    }
    return D3DXERR_INVALIDDATA;
}

}  // namespace

// Formats with unused X bits fall to the default. DXT1 counts as having alpha because its blocks
// can mark texels transparent.
bool format_has_alpha(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

// BMP, DIB, TGA and PPM have their pixel length checked even here, but PNG and JPEG only their
// headers, so a cut file of those two kinds can pass this call and still fail in decode_image.
HRESULT read_image_info(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info) {
    if (!data || !info) return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> dib;
    return info_of(kind_of(data, size), data, size, info, &dib);
}

HRESULT decode_image(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info, Image* image) {
    if (!data || !info || !image) return D3DERR_INVALIDCALL;
    Kind kind = kind_of(data, size);
    std::vector<std::uint8_t> dib;
    // Runs for every kind before decoding. PNG and JPEG headers are therefore parsed twice, once
    // here and once by their decoders.
    HRESULT hr = info_of(kind, data, size, info, &dib);
    if (FAILED(hr)) return hr;
    try {
        switch (kind) {
        case Kind::Bmp:
        case Kind::Tga:
        case Kind::Ppm: hr = decode_with_stb(data, size, *info, image); break;
        case Kind::Dib: hr = decode_with_stb(dib.data(), dib.size(), *info, image); break;
        case Kind::Dds: hr = decode_dds(data, size, info, image); break;
        case Kind::Png: hr = png_decode(data, size, info, image); break;
        case Kind::Jpeg: hr = jpeg_run(data, size, true, info, image) ? S_OK : D3DXERR_INVALIDDATA; break;
        case Kind::Unknown: hr = D3DXERR_INVALIDDATA; break;
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // Drops partly written pixels, such as the rows a JPEG delivered before its error. The info
    // and the image's size may still be filled in, so callers must go by the result.
    if (FAILED(hr)) {
        image->pixels.clear();
        return hr;
    }
    // A format without alpha is opaque whatever its spare bits hold.
    if (!format_has_alpha(info->Format) && info->Format != D3DFMT_P8)
        for (std::size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
    return S_OK;
}

}  // namespace d3dx
