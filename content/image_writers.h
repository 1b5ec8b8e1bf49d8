// Small images drawn in code and written as TGA or BMP files, for textures of tests and of the
// demo data.
#pragma once

#include <vector>

#include "platform/types.h"

namespace content {

// Pixels as 32-bit ARGB words (blue in the lowest byte), rows from the top.
struct Image {
    u32 width = 0;
    u32 height = 0;
    std::vector<u32> pixels;
};

// A checkerboard of two colours in squares of `cell` pixels.
Image checker_image(u32 width, u32 height, u32 colour_a, u32 colour_b, u32 cell = 8);

// Uncompressed true-colour TGA (image type 2), 32 bits with 8 alpha bits or 24 bits, stored from
// the top row down.
std::vector<u8> write_tga(const Image& image, bool with_alpha = true);
// Uncompressed 24-bit Windows BMP (BITMAPINFOHEADER, BI_RGB), rows from the bottom, each padded
// to four bytes.
std::vector<u8> write_bmp(const Image& image);

}  // namespace content
