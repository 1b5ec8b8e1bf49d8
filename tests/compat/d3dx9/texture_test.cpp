// Textures made from image files in memory, and surfaces saved as BMP files.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "compat/d3dx9/d3dx9.h"
#include "compat/d3dx9/image_decode.h"
#include "tests/compat/d3dx9/device_fixture.h"
#include "tests/compat/d3dx9/image_fixtures.h"

namespace {

using fixtures::Bytes;

// Turns fixture bytes into textures on the inherited device_ and reads their texels back. The
// textures belong to the test, which releases each one it gets.
class Textures : public DeviceTest {
protected:
    // Checks the result code against `expected` and returns the texture, which starts as null so
    // that a refused file can be tested for a null return. A wrong code does not stop the test, so
    // callers assert the pointer before they use it. The defaults ask for one level, the default
    // filter and no colour key.
    IDirect3DTexture9* load(const Bytes& file, UINT w, UINT h, D3DFORMAT format, DWORD filter = D3DX_DEFAULT,
                            D3DCOLOR key = 0, UINT levels = 1, HRESULT expected = D3D_OK) {
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), w, h,
                                                         levels, 0, format, D3DPOOL_MANAGED, filter, D3DX_DEFAULT, key,
                                                         &info, nullptr, &texture);
        EXPECT_EQ(hr, expected);
        return texture;
    }
    // Level 0 as 0xAARRGGBB words (the texture must be A8R8G8B8 or X8R8G8B8).
    std::vector<std::uint32_t> texels(IDirect3DTexture9* texture, D3DSURFACE_DESC* desc) {
        std::vector<std::uint32_t> out;
        // The description is filled before the lock, so the caller has size and format even when
        // locking fails and the result is empty.
        texture->GetLevelDesc(0, desc);
        D3DLOCKED_RECT locked;
        if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
        for (UINT y = 0; y < desc->Height; ++y)
            for (UINT x = 0; x < desc->Width; ++x) {
                std::uint32_t v;
                // Rows in the locked texture are Pitch bytes apart, which may be more than 4 x
                // Width. The output has no such gap, so texel (x, y) is at y * Width + x.
                std::memcpy(&v, static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch + 4 * x, 4);
                out.push_back(v);
            }
        texture->UnlockRect(0);
        return out;
    }
};

// Alpha is widened to unsigned first because a byte promotes to int, and 255 << 24 does not fit a
// signed int. The pixel (0, 255, 0, 128) gives 0x8000FF00.
std::uint32_t argb(const fixtures::Pixel& p) { return (std::uint32_t(p.a) << 24) | (p.r << 16) | (p.g << 8) | p.b; }

TEST_F(Textures, ImagesBecomeTexturesOfTheirOwnFormatOrTheNearestStored) {
    struct Case {
        const char* name;
        Bytes file;
        D3DFORMAT asked;
        D3DFORMAT stored;
    };
    // D3DFMT_UNKNOWN takes the format from the file. The last two rows ask for formats that are
    // not stored as such: DXT5 is expected to come back as A8R8G8B8, and R5G6B5 as X8R8G8B8.
    const Case cases[] = {
        {"tga as its own A8R8G8B8", fixtures::tga32(false), D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8},
        {"png as X8R8G8B8", fixtures::png_rgba(), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
        {"dxt5 asked of a dds", fixtures::dds_dxt5(), D3DFMT_DXT5, D3DFMT_A8R8G8B8},
        {"bmp asked as R5G6B5", fixtures::bmp24(), D3DFMT_R5G6B5, D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        // The NONPOW2 sizes keep the picture at 3 x 2; plain D3DX_DEFAULT would widen it to 4 x 2
        // and break the texel comparison below.
        IDirect3DTexture9* texture = load(c.file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, c.asked);
        ASSERT_NE(texture, nullptr) << c.name;
        D3DSURFACE_DESC desc;
        std::vector<std::uint32_t> got = texels(texture, &desc);
        EXPECT_EQ(desc.Format, c.stored) << c.name;
        // Picks out the TGA row by its bytes, since that case keeps both the size and the alpha of
        // the picture. Index 5, for example, is row 5 / 3 = 1, column 5 % 3 = 2.
        if (c.file == fixtures::tga32(false)) {
            ASSERT_EQ(got.size(), 6u);
            for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], argb(fixtures::kPicture[i / 3][i % 3])) << i;
        }
        texture->Release();
    }

    // A 24-bit image keeps three bytes a texel.
    IDirect3DTexture9* rgb = load(fixtures::bmp24(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DFMT_UNKNOWN);
    ASSERT_NE(rgb, nullptr);
    D3DSURFACE_DESC desc;
    rgb->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R8G8B8);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(rgb->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The file stores its bottom row first, but the texture has the top row first, so one pitch
    // down is picture row 1. Pixel 2 starts at byte 2 x 3 = 6, with red at byte 8.
    const std::uint8_t* second_row = static_cast<const std::uint8_t*>(locked.pBits) + locked.Pitch;
    EXPECT_EQ(second_row[6], 30);  // pixel (2, 1) is (10, 20, 30): blue first
    EXPECT_EQ(second_row[8], 10);
    rgb->UnlockRect(0);
    rgb->Release();
}

TEST_F(Textures, SizesAreResolvedAndResampled) {
    struct Case {
        UINT w, h;
        DWORD filter;
        UINT want_w, want_h;
    };
    // The image is 3 x 2: a width of 3 rounds up to 4, while 2 is already a power of two. A size
    // of 0 resolves in the same way as D3DX_DEFAULT, and explicit sizes such as 6 x 4 are taken as
    // given.
    const Case cases[] = {
        {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 4, 2},  // rounded up to powers of two
        {0, 0, D3DX_FILTER_LINEAR, 4, 2},
        {D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 3, 2},
        {8, 4, D3DX_FILTER_BOX, 8, 4},
        {1, 1, D3DX_FILTER_TRIANGLE, 1, 1},
        {6, 4, D3DX_FILTER_POINT, 6, 4},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = load(fixtures::tga32(false), c.w, c.h, D3DFMT_A8R8G8B8, c.filter);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        std::vector<std::uint32_t> got = texels(texture, &desc);
        EXPECT_EQ(desc.Width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(desc.Height, c.want_h) << c.w << "x" << c.h;
        // The other filters are checked for size alone, as their blended values are not pinned
        // down here. With point sampling texel (5, 3) must equal picture pixel (2, 1).
        if (c.filter == D3DX_FILTER_POINT) {
            // Point sampling doubles every texel exactly.
            for (UINT y = 0; y < 4; ++y)
                for (UINT x = 0; x < 6; ++x)
                    EXPECT_EQ(got[y * 6 + x], argb(fixtures::kPicture[y / 2][x / 2])) << x << "," << y;
        }
        texture->Release();
    }

    // No filter: the image sits at the top-left corner and the rest is transparent black.
    IDirect3DTexture9* placed = load(fixtures::tga32(false), 4, 4, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE);
    ASSERT_NE(placed, nullptr);
    D3DSURFACE_DESC desc;
    std::vector<std::uint32_t> got = texels(placed, &desc);
    EXPECT_EQ(got[0], argb(fixtures::kPicture[0][0]));
    // Row 1, column 2 of a texture 4 wide is the picture's last pixel. Index 3 below lies just
    // right of the 3-wide image and index 15 in the corner beneath it.
    EXPECT_EQ(got[1 * 4 + 2], argb(fixtures::kPicture[1][2]));
    EXPECT_EQ(got[3], 0u);
    EXPECT_EQ(got[3 * 4 + 3], 0u);
    placed->Release();

    // A full chain below a 4 x 4 top level.
    IDirect3DTexture9* chain = load(fixtures::dds_dxt5(), D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0,
                                    D3DX_DEFAULT);
    ASSERT_NE(chain, nullptr);
    // The levels are 4 x 4, 2 x 2 and 1 x 1. Passing D3DX_DEFAULT as the level count asks for the
    // chain down to 1 x 1.
    EXPECT_EQ(chain->GetLevelCount(), 3u);
    chain->Release();
}

TEST_F(Textures, ColourKeyMakesOpaqueBlackTransparent) {
    // The bitmap has one pure black pixel, (1, 1); the TGA's black-looking pixels are not opaque.
    IDirect3DTexture9* texture =
        load(fixtures::bmp24(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, 0xFF000000);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    // The key 0xFF000000 includes alpha, so it matches black only where it is opaque. Such a texel
    // becomes 0 in all four channels, not just in alpha.
    std::vector<std::uint32_t> got = texels(texture, &desc);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // A copy, because the alpha is changed for the comparison. The bitmap stores no alpha, so
        // the blue pixel, whose alpha is 0 in the picture, is expected as opaque blue.
        fixtures::Pixel p = fixtures::kPicture[i / 3][i % 3];
        p.a = 255;  // a bitmap is opaque
        std::uint32_t expected = (p.r | p.g | p.b) == 0 ? 0u : argb(p);
        EXPECT_EQ(got[i], expected) << "pixel " << i;
    }
    texture->Release();
}

TEST_F(Textures, BadInputIsRefusedWithAResult) {
    Bytes cube = fixtures::dds_header(4, 4, 0x4, fixtures::fourcc("DXT1"), 0, 0, 0, 0, 0, 0xFE00);
    // Adds one 8-byte DXT1 block for each of six 4 x 4 faces, so the data is complete and the
    // refusal is about the kind of texture. That is why the result differs from the one for
    // damaged files.
    cube.resize(cube.size() + 6 * 8, 0);
    EXPECT_EQ(load(cube, 4, 4, D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, 1, D3DERR_NOTAVAILABLE), nullptr);
    Bytes cut = fixtures::png_rgba();
    // Half the file still begins with the PNG signature, so it is recognised as a PNG and must
    // fail while its data is read.
    cut.resize(cut.size() / 2);
    EXPECT_EQ(load(cut, 4, 4, D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, 1, D3DXERR_INVALIDDATA), nullptr);
    Bytes noise(64, 0x5A);
    EXPECT_EQ(load(noise, 4, 4, D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, 1, D3DXERR_INVALIDDATA), nullptr);

    // Starts as a non-null marker that is never dereferenced, so the null check below proves that
    // the failing call cleared the output itself.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, noise.data(), 64, 4, 4, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                  &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_STRNE(DXGetErrorDescription9A(D3DXERR_INVALIDDATA), "Unknown");
    EXPECT_STREQ(DXGetErrorString9A(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    // A code outside the table falls back to "Unknown", which is why the check on
    // D3DXERR_INVALIDDATA above requires some other text.
    EXPECT_STREQ(DXGetErrorDescription9A(0x12345678), "Unknown");
}

TEST_F(Textures, SavedBitmapReadsBackAsTheSurface) {
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(5, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // Gives each of the 15 pixels its own value, so a shifted, flipped or wrongly cropped row
    // cannot pass. The largest inputs still fit a byte per channel: (4, 2) gives red 200, green
    // 160 and blue 42, or 0xFFC8A02A.
    auto colour = [](UINT x, UINT y) { return 0xFF000000u | ((x * 50) << 16) | ((y * 80) << 8) | (x * 10 + y); };
    for (UINT y = 0; y < 3; ++y)
        for (UINT x = 0; x < 5; ++x) {
            std::uint32_t v = colour(x, y);
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch + 4 * x, &v, 4);
        }
    surface->UnlockRect();

    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path folder = fs::temp_directory_path() / ("korvan-bmp-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* name;
        const RECT* rect;
        UINT x0, y0, w, h;
    };
    // Right and bottom are exclusive: 4 - 1 = 3 columns and 3 - 1 = 2 rows.
    const RECT part = {1, 1, 4, 3};
    // On the 5 x 3 surface this leaves columns 3 and 4 and rows 0 to 2, so the saved file must be
    // 2 x 3 and start at (3, 0).
    const RECT beyond = {3, -5, 50, 50};  // clipped to the surface
    const Case cases[] = {{"Screen0000.bmp", nullptr, 0, 0, 5, 3},
                          {"Screen0001.bmp", &part, 1, 1, 3, 2},
                          {"Screen0002.bmp", &beyond, 3, 0, 2, 3}};
    for (const Case& c : cases) {
        std::string path = (folder / c.name).string();
        ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, c.rect), D3D_OK) << c.name;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        D3DXIMAGE_INFO info{};
        d3dx::Image image;
        ASSERT_EQ(d3dx::decode_image(file.data(), file.size(), &info, &image), S_OK) << c.name;
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
        // The sizes are asserted before the loop because it indexes the pixels by c.w and c.h.
        ASSERT_EQ(image.width, c.w) << c.name;
        ASSERT_EQ(image.height, c.h) << c.name;
        for (UINT y = 0; y < c.h; ++y)
            for (UINT x = 0; x < c.w; ++x) {
                std::uint32_t v;
                // Decoded pixels are packed at four bytes each with no row padding, unlike a
                // locked surface. The position in the file is shifted by x0, y0 to find the
                // surface pixel it came from.
                std::memcpy(&v, &image.pixels[(std::size_t(y) * c.w + x) * 4], 4);
                EXPECT_EQ(v, colour(c.x0 + x, c.y0 + y)) << c.name << " " << x << "," << y;
            }
    }
    // The surface and path are usable, so the refusal comes from the file format: saving as PNG is
    // not supported.
    EXPECT_EQ(D3DXSaveSurfaceToFileA((folder / "x.png").string().c_str(), D3DXIFF_PNG, surface, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    surface->Release();
    fs::remove_all(folder);
}

}  // namespace
