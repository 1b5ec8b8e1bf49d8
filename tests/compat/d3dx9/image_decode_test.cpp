/*
 * Feeds small in-memory image files to d3dx::decode_image and checks the pixels, the reported
 * description and the refusal of damaged input. The lossless files share one 3 x 2 picture, so a
 * single table drives both the pixel comparison and the truncation test. Decoded pixels are
 * expected as tightly packed B, G, R, A bytes, whatever the file's own order. Damaged files must
 * give D3DXERR_INVALIDDATA, not just some failure. D3DXGetImageInfoFromFileInMemory is called as
 * well, to check descriptions obtained without decoding pixels.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/d3dx9/image_decode.h"
#include "tests/compat/d3dx9/image_fixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::kPicture;

// One file with the description expected of it. The truncation test also puts JPEG and DXT files
// in this type, but reads only name and file there.
struct Lossless {
    std::string name;
    Bytes file;
    D3DXIMAGE_FILEFORMAT kind;
    D3DFORMAT format;
    bool alpha;  // false: the file has no alpha and every pixel reads opaque
};

std::vector<Lossless> lossless_files() {
    return {
        {"bmp", fixtures::bmp24(), D3DXIFF_BMP, D3DFMT_R8G8B8, false},
        {"dib", fixtures::bmp24(false), D3DXIFF_DIB, D3DFMT_R8G8B8, false},
        {"tga", fixtures::tga32(false), D3DXIFF_TGA, D3DFMT_A8R8G8B8, true},
        {"tga rle", fixtures::tga32(true), D3DXIFF_TGA, D3DFMT_A8R8G8B8, true},
        {"ppm", fixtures::ppm(), D3DXIFF_PPM, D3DFMT_R8G8B8, false},
        {"png", fixtures::png_rgba(), D3DXIFF_PNG, D3DFMT_A8R8G8B8, true},
        {"dds a8r8g8b8", fixtures::dds_argb(), D3DXIFF_DDS, D3DFMT_A8R8G8B8, true},
    };
}

HRESULT decode(const Bytes& file, std::size_t size, D3DXIMAGE_INFO* info, d3dx::Image* image) {
    return d3dx::decode_image(file.data(), size, info, image);
}

TEST(ImageDecode, EveryLosslessKindGivesThePicture) {
    for (const Lossless& c : lossless_files()) {
        D3DXIMAGE_INFO info{};
        d3dx::Image image;
        ASSERT_EQ(decode(c.file, c.file.size(), &info, &image), S_OK) << c.name;
        EXPECT_EQ(info.Width, 3u) << c.name;
        EXPECT_EQ(info.Height, 2u) << c.name;
        EXPECT_EQ(info.MipLevels, 1u) << c.name;
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE) << c.name;
        EXPECT_EQ(info.ImageFileFormat, c.kind) << c.name;
        EXPECT_EQ(info.Format, c.format) << c.name;
        // 24 bytes in all; stopping here on another size keeps the indexing below in range. Pixel
        // 2,1 starts at (1 * 3 + 2) * 4 = 20.
        ASSERT_EQ(image.pixels.size(), 3u * 2 * 4) << c.name;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const std::uint8_t* p = &image.pixels[(y * 3 + x) * 4];
                const fixtures::Pixel& e = kPicture[y][x];
                std::string where = c.name + " pixel " + std::to_string(x) + "," + std::to_string(y);
                EXPECT_EQ(p[0], e.b) << where;
                EXPECT_EQ(p[1], e.g) << where;
                EXPECT_EQ(p[2], e.r) << where;
                EXPECT_EQ(p[3], c.alpha ? e.a : 255) << where;
            }
        }
        // The header alone gives the same description.
        D3DXIMAGE_INFO header{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &header), S_OK)
            << c.name;
        EXPECT_EQ(header.Format, info.Format) << c.name;
    }
}

// JPEG is lossy, so each colour channel may be off by 4. The arguments are red, green and blue,
// which come back in the order 50, 100, 200.
TEST(ImageDecode, JpegDecodesCloseToItsColour) {
    Bytes file = fixtures::jpeg_solid(200, 100, 50);
    D3DXIMAGE_INFO info{};
    d3dx::Image image;
    ASSERT_EQ(decode(file, file.size(), &info, &image), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(image.width, 8u);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        EXPECT_NEAR(image.pixels[i + 0], 50, 4);
        EXPECT_NEAR(image.pixels[i + 1], 100, 4);
        EXPECT_NEAR(image.pixels[i + 2], 200, 4);
        EXPECT_EQ(image.pixels[i + 3], 255);
    }
}

TEST(ImageDecode, DxtBlocksDecodeToTheirPalettes) {
    D3DXIMAGE_INFO info{};
    d3dx::Image image;
    Bytes dxt1 = fixtures::dds_dxt1();
    ASSERT_EQ(decode(dxt1, dxt1.size(), &info, &image), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    // A DXT1 block holds 4 x 4 texels, so the fourth column and the last two rows must be dropped.
    // Image pixel 3 is therefore the block's texel 4, the start of its second row.
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    // B, G, R, A of: red, blue, 2/3 red + 1/3 blue; 1/3 red + 2/3 blue, red, red
    const std::uint8_t expected[6][4] = {{0, 0, 255, 255},  {255, 0, 0, 255},  {85, 0, 170, 255},
                                         {170, 0, 85, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(image.pixels[i * 4 + k], expected[i][k]) << "texel " << i;

    Bytes dxt5 = fixtures::dds_dxt5();
    ASSERT_EQ(decode(dxt5, dxt5.size(), &info, &image), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT5);
    // The end values are 255 and 0, followed by six steps between them in sevenths, rounded down:
    // 255 x 6 / 7 = 218, 255 x 5 / 7 = 182, and so on to 36. The texels run through the eight
    // codes twice, hence i % 8.
    const int alphas[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(image.pixels[i * 4 + 3], alphas[i % 8]) << "texel " << i;
        EXPECT_EQ(image.pixels[i * 4 + 0], 255) << "texel " << i;
    }
}

// Tries each length from one byte to one short of the whole. A fixture added here must end in
// bytes the decoder insists on, since trailing bytes it ignores would let a cut file succeed.
TEST(ImageDecode, EveryCutOfEveryFileFails) {
    std::vector<Lossless> files = lossless_files();
    files.push_back({"jpeg", fixtures::jpeg_solid(1, 2, 3), D3DXIFF_JPG, D3DFMT_X8R8G8B8, false});
    files.push_back({"dxt1", fixtures::dds_dxt1(), D3DXIFF_DDS, D3DFMT_DXT1, true});
    files.push_back({"dxt5", fixtures::dds_dxt5(), D3DXIFF_DDS, D3DFMT_DXT5, true});
    for (const Lossless& c : files) {
        for (std::size_t cut = 1; cut < c.file.size(); ++cut) {
            // A copy of exactly `cut` bytes, so that a read past the end is seen by the sanitizers.
            Bytes prefix(c.file.begin(), c.file.begin() + cut);
            D3DXIMAGE_INFO info{};
            d3dx::Image image;
            HRESULT hr = d3dx::decode_image(prefix.data(), prefix.size(), &info, &image);
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << c.name << " cut to " << cut << " of " << c.file.size();
        }
    }
}

TEST(ImageDecode, BrokenHeadersAreRefused) {
    struct Patch {
        std::string name;
        Bytes file;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    Bytes jpeg = fixtures::jpeg_solid(1, 2, 3);
    // Finds the baseline frame marker FF C0. The height lies 5 bytes on, after the marker (2), the
    // segment length (2) and the sample precision (1). If there is no marker, the search ends on
    // the last byte and the bounds check on the patch fails the test.
    std::size_t start_of_frame = 0;
    while (start_of_frame + 1 < jpeg.size() && !(jpeg[start_of_frame] == 0xFF && jpeg[start_of_frame + 1] == 0xC0))
        ++start_of_frame;
    // Offsets count from the start of the file. A BMP has 14 bytes before its info header, so its
    // width is at 14 + 4 = 18, while the DIB begins with that header. BMP, TGA and DDS numbers are
    // little-endian: 0x01, 0x42 is 16897 and 0x80, 0x3E is 16000. At 24 bits, 16000 x 16000 would
    // need 768,000,000 bytes from a file made for six pixels. The TGA packet byte 0x7F likewise
    // asks for 128 pixels. The PNG checksum is at 8 + 8 + 13 = 29, after signature, chunk prefix
    // and header data.
    const std::vector<Patch> patches = {
        {"bmp pixel offset past the end", fixtures::bmp24(), 10, {0xFF, 0xFF, 0, 0}},
        {"bmp header size unknown", fixtures::bmp24(), 14, {41, 0, 0, 0}},
        {"bmp width over the cap", fixtures::bmp24(), 18, {0x01, 0x42, 0, 0}},
        {"bmp 16000 x 16000 with no pixels", fixtures::bmp24(), 18, {0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0}},
        {"bmp bits 7", fixtures::bmp24(), 28, {7, 0}},
        {"bmp run-length coded", fixtures::bmp24(), 30, {1, 0, 0, 0}},
        {"dib colour table past the end", fixtures::bmp24(false), 32, {0xFF, 0xFF, 0, 0}},
        {"tga unknown image type", fixtures::tga32(false), 2, {4}},
        {"tga zero width", fixtures::tga32(false), 12, {0, 0}},
        {"tga id past the end", fixtures::tga32(false), 0, {200}},
        {"tga rle run past the end", fixtures::tga32(true), 18, {0x7F}},
        {"ppm zero height", fixtures::ppm(), 22, {'0'}},
        {"ppm max value 0", fixtures::ppm(), 24, {'0', '0', '0'}},
        {"dds header size", fixtures::dds_argb(), 4, {123}},
        {"dds unknown fourcc", fixtures::dds_dxt1(), 84, {'D', 'X', 'T', '9'}},
        {"dds 65536 wide", fixtures::dds_dxt1(), 16, {0, 0, 1, 0}},
        {"png broken header checksum", fixtures::png_rgba(), 29, {0x00, 0x00}},
        {"jpeg height 0", jpeg, start_of_frame + 5, {0x00, 0x00}},
        {"jpeg unknown frame marker", jpeg, start_of_frame + 1, {0xC8}},
    };
    for (const Patch& p : patches) {
        Bytes file = p.file;
        // Keeps the copy below from writing past the end of the file if a fixture becomes shorter
        // than its patch expects.
        ASSERT_LE(p.offset + p.bytes.size(), file.size()) << p.name;
        std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + p.offset);
        D3DXIMAGE_INFO info{};
        d3dx::Image image;
        EXPECT_EQ(d3dx::decode_image(file.data(), file.size(), &info, &image), D3DXERR_INVALIDDATA) << p.name;
    }
}

TEST(ImageDecode, DdsCubeMapsAndMipChainsAreDescribed) {
    // 0xFE00 is the DDS cube map flag 0x200 together with the six face flags. Each 4 x 4 face in
    // DXT1 is one block of 8 bytes, hence the 6 * 8 bytes added after the header.
    Bytes cube = fixtures::dds_header(4, 4, 0x4, fixtures::fourcc("DXT1"), 0, 0, 0, 0, 0, 0xFE00);
    cube.resize(cube.size() + 6 * 8, 0);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(cube.data(), static_cast<UINT>(cube.size()), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);

    Bytes mips = fixtures::dds_dxt5();
    // The header flags are a little-endian word at bytes 8 to 11, so 0x02 in byte 10 sets 0x20000.
    // The count at byte 28 is announced by that flag, so both are set.
    mips[10] |= 0x02;  // DDSD_MIPMAPCOUNT
    mips[28] = 3;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(mips.data(), static_cast<UINT>(mips.size()), &info), S_OK);
    EXPECT_EQ(info.MipLevels, 3u);
}

}  // namespace
