// Tiny image files of every kind the loader reads, written in code for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct Pixel {
    std::uint8_t r, g, b, a;
};

// The 3 x 2 picture every lossless fixture holds, top row first.
inline const Pixel kPicture[2][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
    {{255, 255, 255, 255}, {0, 0, 0, 255}, {10, 20, 30, 64}},
};

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A 24-bit bitmap, bottom-up rows padded to four bytes; without the file header it is a DIB.
inline Bytes bmp24(bool file_header = true) {
    Bytes rows;
    for (int y = 1; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            rows.push_back(kPicture[y][x].b);
            rows.push_back(kPicture[y][x].g);
            rows.push_back(kPicture[y][x].r);
        }
        while (rows.size() % 4) rows.push_back(0);
    }
    Bytes b;
    if (file_header) {
        b = {'B', 'M'};
        put32(b, 54 + static_cast<std::uint32_t>(rows.size()));
        put32(b, 0);
        put32(b, 54);
    }
    put32(b, 40);
    put32(b, 3);
    put32(b, 2);
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(rows.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A 32-bit true-colour TGA, top-left origin; run-length coded when `rle`.
inline Bytes tga32(bool rle) {
    Bytes b = {0, 0, static_cast<std::uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, 3);
    put16(b, 2);
    b.push_back(32);
    b.push_back(0x28);  // 8 alpha bits, top-left origin
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (rle) b.push_back(0);  // a raw packet of one pixel
            const Pixel& p = kPicture[y][x];
            b.insert(b.end(), {p.b, p.g, p.r, p.a});
        }
    }
    return b;
}

inline Bytes ppm() {
    std::string header = "P6\n# made by a test\n3 2\n255\n";
    Bytes b(header.begin(), header.end());
    for (const auto& row : kPicture)
        for (const Pixel& p : row) b.insert(b.end(), {p.r, p.g, p.b});
    return b;
}

inline Bytes png_rgba() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    std::uint8_t pixels[2][3][4];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) std::memcpy(pixels[y][x], &kPicture[y][x], 4);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    Bytes b(size);
    png_image_write_to_memory(&image, b.data(), &size, 0, pixels, 0, nullptr);
    b.resize(size);
    return b;
}

// An 8 x 8 JPEG of one colour (JPEG is lossy: compare with a tolerance).
inline Bytes jpeg_solid(std::uint8_t r, std::uint8_t g, std::uint8_t b_) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::uint8_t row[8 * 3];
    for (int x = 0; x < 8; ++x) {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b_;
    }
    while (cinfo.next_scanline < 8) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes b(out, out + out_size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return b;
}

// A DDS header for a w x h single-level texture with the given pixel format words.
inline Bytes dds_header(std::uint32_t w, std::uint32_t h, std::uint32_t pf_flags, std::uint32_t fourcc,
                        std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b_, std::uint32_t a,
                        std::uint32_t caps2 = 0) {
    Bytes b = {'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1007);  // caps, height, width, pixel format
    put32(b, h);
    put32(b, w);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int i = 0; i < 11; ++i) put32(b, 0);
    put32(b, 32);
    put32(b, pf_flags);
    put32(b, fourcc);
    put32(b, bits);
    put32(b, r);
    put32(b, g);
    put32(b, b_);
    put32(b, a);
    put32(b, 0x1000);
    put32(b, caps2);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    return b;
}

inline std::uint32_t fourcc(const char* s) {
    return std::uint32_t(std::uint8_t(s[0])) | (std::uint32_t(std::uint8_t(s[1])) << 8) |
           (std::uint32_t(std::uint8_t(s[2])) << 16) | (std::uint32_t(std::uint8_t(s[3])) << 24);
}

inline Bytes dds_argb() {
    Bytes b = dds_header(3, 2, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    for (const auto& row : kPicture)
        for (const Pixel& p : row) b.insert(b.end(), {p.b, p.g, p.r, p.a});
    return b;
}

// One DXT1 block over a 3 x 2 image: colour 0 pure red, colour 1 pure blue; the top row takes
// red, blue and the two-thirds mix; the second row the one-third mix and red.
inline Bytes dds_dxt1() {
    Bytes b = dds_header(3, 2, 0x4, fourcc("DXT1"), 0, 0, 0, 0, 0);
    put16(b, 0xF800);
    put16(b, 0x001F);
    // indices, two bits a texel, row by row: row 0 = 0 1 2 0, row 1 = 3 0 0 0
    std::uint32_t indices = (0u << 0) | (1u << 2) | (2u << 4) | (3u << 8);
    put32(b, indices);
    return b;
}

// One DXT5 block: alpha 255 .. 0 interpolated in eight steps, colour all white.
inline Bytes dds_dxt5() {
    Bytes b = dds_header(4, 4, 0x4, fourcc("DXT5"), 0, 0, 0, 0, 0);
    b.push_back(255);
    b.push_back(0);
    // alpha indices, three bits a texel: texel i takes index i % 8
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= std::uint64_t(i % 8) << (3 * i);
    for (int i = 0; i < 6; ++i) b.push_back((bits >> (8 * i)) & 0xFF);
    put16(b, 0xFFFF);
    put16(b, 0xFFFF);
    put32(b, 0);
    return b;
}

}  // namespace fixtures
