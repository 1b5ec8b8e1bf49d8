/*
 * Encodes one checker image as TGA and BMP in memory and has the D3DX loader parse the bytes back,
 * comparing size, file kind, format and mip count rather than pixels.
 */
#include <gtest/gtest.h>

#include "compat/d3dx9/d3dx9.h"
#include "content/image_writers.h"

namespace {

TEST(ImageWriters, TheImageLoaderReadsWhatTheyWrite) {
    content::Image image = content::checker_image(24, 10, 0xFF2040C0, 0x80FFFFFF, 4);
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        D3DXIMAGE_FILEFORMAT kind;
        D3DFORMAT format;
    };
    // Only the 32-bit TGA has room for alpha, so it alone is expected as A8R8G8B8.
    const Case cases[] = {
        {"32-bit TGA", content::write_tga(image, true), D3DXIFF_TGA, D3DFMT_A8R8G8B8},
        {"24-bit TGA", content::write_tga(image, false), D3DXIFF_TGA, D3DFMT_R8G8B8},
        {"BMP", content::write_bmp(image), D3DXIFF_BMP, D3DFMT_R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXIMAGE_INFO info = {};
        // A refused file ends the whole test, later cases included.
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.bytes.data(), static_cast<UINT>(c.bytes.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, 24u);
        EXPECT_EQ(info.Height, 10u);
        EXPECT_EQ(info.ImageFileFormat, c.kind);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.MipLevels, 1u);
    }
    // BMP rows are padded to four bytes: 24 x 3 = 72 already is, 10 x 3 = 30 needs 2 more.
    EXPECT_EQ(content::write_bmp(content::checker_image(10, 2, 0, 0)).size(), 54u + 2 * 32u);
}

}  // namespace
