/*
 * Draws a two-colour checkerboard and encodes images as uncompressed TGA or 24-bit BMP bytes.
 * Pixels are 32-bit values with blue in the low byte, then green, red and alpha, held row by row
 * from the top. Both encoders write a header and then the pixels through a ByteWriter; TGA keeps
 * the row order and may keep alpha, while BMP reverses the rows and drops it.
 */
#include "content/image_writers.h"

#include "content/byte_writer.h"

namespace content {

Image checker_image(u32 width, u32 height, u32 colour_a, u32 colour_b, u32 cell) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height);
    // A cell of 0 would divide by zero below, so it counts as 1.
    if (cell == 0) cell = 1;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            image.pixels[size_t(y) * width + x] = ((x / cell + y / cell) & 1) ? colour_b : colour_a;
    return image;
}

std::vector<u8> write_tga(const Image& image, bool with_alpha) {
    ByteWriter out;
    out.put_u8(0);  // no image id
    out.put_u8(0);  // no colour map
    out.put_u8(2);  // uncompressed true colour
    out.put_zeros(5);  // colour map fields
    out.put_u16(0);    // x origin
    out.put_u16(0);    // y origin
    out.put_u16(static_cast<u16>(image.width));
    out.put_u16(static_cast<u16>(image.height));
    out.put_u8(with_alpha ? 32 : 24);
    out.put_u8(static_cast<u8>((with_alpha ? 8 : 0) | 0x20));  // alpha bits; top-left origin
    for (u32 pixel : image.pixels) {
        out.put_u8(static_cast<u8>(pixel));        // blue
        out.put_u8(static_cast<u8>(pixel >> 8));   // green
        out.put_u8(static_cast<u8>(pixel >> 16));  // red
        if (with_alpha) out.put_u8(static_cast<u8>(pixel >> 24));
    }
    return std::move(out.bytes);
}

std::vector<u8> write_bmp(const Image& image) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16.
    u32 row_bytes = (image.width * 3 + 3) & ~3u;
    u32 data_size = row_bytes * image.height;
    ByteWriter out;
    out.put_u8('B');
    out.put_u8('M');
    out.put_u32(14 + 40 + data_size);  // file size
    out.put_u32(0);                    // reserved
    out.put_u32(14 + 40);              // offset of the pixels
    out.put_u32(40);                   // BITMAPINFOHEADER
    out.put_i32(static_cast<i32>(image.width));
    out.put_i32(static_cast<i32>(image.height));  // positive: bottom-up
    out.put_u16(1);                               // planes
    out.put_u16(24);
    out.put_u32(0);  // BI_RGB
    out.put_u32(data_size);
    out.put_i32(2835);  // 72 dpi
    out.put_i32(2835);
    out.put_u32(0);
    out.put_u32(0);
    // The test comes before the decrement, so y runs from height - 1 down to 0 and an empty image
    // writes no rows.
    for (u32 y = image.height; y-- > 0;) {
        for (u32 x = 0; x < image.width; ++x) {
            u32 pixel = image.pixels[size_t(y) * image.width + x];
            out.put_u8(static_cast<u8>(pixel));
            out.put_u8(static_cast<u8>(pixel >> 8));
            out.put_u8(static_cast<u8>(pixel >> 16));
        }
        out.put_zeros(row_bytes - image.width * 3);
    }
    return std::move(out.bytes);
}

}  // namespace content
