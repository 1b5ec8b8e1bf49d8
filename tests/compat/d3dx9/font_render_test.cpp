// Text drawn through the device and read back: where the flags put it, clipping, colour, and the
// device states the font gives back.
#include <algorithm>
#include <cstring>
#include <string>

#include "compat/d3dx9/d3dx9.h"
#include "compat/d3dx9/font_face.h"
#include "tests/compat/d3dx9/device_fixture.h"

namespace {

// Draws short texts with an ID3DXFont on a black frame, reads the frame back and compares what is
// lit with what the font measures or with a separately rasterised glyph. A typical path is draw,
// which calls draw_pixels to clear, render and read the target, then hands the pixels to ink to be
// reduced to a bounding box. measure asks the same DrawTextA for its rectangle without drawing, so
// position tests can hold the two answers against each other. The last test checks device states
// instead and saves a picture.
struct Ink {
    // The box starts inside out, so the first lit pixel sets all four sides through min and max.
    // With no lit pixel right stays -1, which is what any() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom exclusive
    int brightest = 0;
    bool any() const { return right >= 0; }
};

class FontRender : public DeviceTest {
protected:
    // The base SetUp comes first because the font is created on device_. The description stays in
    // logfont_ so that a test can open the same face apart from the font.
    void SetUp() override {
        DeviceTest::SetUp();
        LOGFONTA& f = logfont_;
        // A negative height asks for an em of 20 pixels; a positive one would be the height of the
        // whole cell.
        f.lfHeight = -20;
        f.lfWeight = FW_NORMAL;
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfQuality = ANTIALIASED_QUALITY;
        std::strcpy(f.lfFaceName, "Korvan Main Menu");
        ASSERT_EQ(D3DXCreateFontIndirect(device_, &f, &font_), D3D_OK);
    }
    // The font goes first, while the device it was created on still exists.
    void TearDown() override {
        if (font_) font_->Release();
        DeviceTest::TearDown();
    }

    // Draws one text on a black frame and returns the box of the lit pixels.
    Ink draw(const char* text, RECT rect, DWORD format, D3DCOLOR colour = 0xFFFFFFFF) {
        return ink(draw_pixels(text, rect, format, colour));
    }
    std::vector<std::uint32_t> draw_pixels(const char* text, RECT rect, DWORD format, D3DCOLOR colour) {
        // Opaque black makes each channel read back the text's own contribution, which the
        // coverage and colour checks count on.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        font_->Begin();
        font_->DrawTextA(text, -1, &rect, format, colour);
        font_->End();
        device_->EndScene();
        return read_back();
    }
    static Ink ink(const std::vector<std::uint32_t>& pixels) {
        Ink box;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                std::uint32_t p = pixels[std::size_t(y) * kWidth + x];
                int level = std::max({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
                // Taken before the threshold below, so brightest covers faint pixels too, while
                // the box leaves out antialiased edges under 64. The strongest channel is used so
                // that text in a single colour counts as lit.
                box.brightest = std::max(box.brightest, level);
                if (level < 64) continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        return box;
    }
    // DT_CALCRECT makes DrawTextA write the text's box into the rectangle instead of drawing,
    // hence the unused colour 0. The rectangle is a by-value copy, so the caller's stays as it
    // was.
    RECT measure(const char* text, RECT rect, DWORD format) {
        font_->DrawTextA(text, -1, &rect, format | DT_CALCRECT, 0);
        return rect;
    }

    LOGFONTA logfont_{};
    ID3DXFont* font_ = nullptr;
};

TEST_F(FontRender, GlyphTexelsLandOnPixelsOneForOne) {
    // The same face rasterised apart: its coverage is what an opaque white draw leaves on black.
    auto face = d3dx::FontFace::open(logfont_);
    ASSERT_NE(face, nullptr);
    const d3dx::Glyph& g = face->glyph('&');
    ASSERT_GT(g.width, 0);
    std::vector<std::uint32_t> pixels = draw_pixels("&", {40, 30, 200, 120}, DT_LEFT | DT_TOP, 0xFFFFFFFF);
    const d3dx::AtlasPage& page = face->pages()[g.page];
    // The pen starts at the rectangle's left edge and the baseline lies one ascent below its top.
    // g.top counts upwards from the baseline to the glyph's first row, so it is subtracted.
    int left = 40 + g.left, top = 30 + face->ascent() - g.top;
    int worst = 0;
    // The loops go one pixel beyond the glyph on each side, where black is expected. A shift by a
    // pixel or filtering between texels would show there or in the coverage.
    for (int y = -1; y <= g.height; ++y)
        for (int x = -1; x <= g.width; ++x) {
            bool inside = x >= 0 && y >= 0 && x < g.width && y < g.height;
            int want = inside ? page.coverage[std::size_t(g.y + y) * page.side + g.x + x] : 0;
            int got = pixels[std::size_t(top + y) * kWidth + left + x] & 0xFF;
            worst = std::max(worst, std::abs(got - want));
        }
    // One level of difference is left for rounding in the blend: coverage 128 may read back as 127
    // to 129.
    EXPECT_LE(worst, 1);
}

// The top-left draw is the reference. Each other case has to move all four sides of the ink by
// exactly the distance its measured box moved, which ties drawing to measuring without knowing the
// glyph shapes.
TEST_F(FontRender, TextLandsWhereTheFlagsPutIt) {
    const RECT box = {20, 10, 236, 118};
    RECT base_box = measure("Hq", box, DT_LEFT | DT_TOP);
    Ink base = draw("Hq", box, DT_LEFT | DT_TOP);
    ASSERT_TRUE(base.any());
    // The ink sits inside the measured box, against its top-left corner.
    EXPECT_GE(base.left, base_box.left);
    // Up to 3 pixels are allowed for the blank space a glyph may have before its ink.
    EXPECT_LE(base.left, base_box.left + 3);
    EXPECT_GE(base.top, base_box.top);
    EXPECT_LE(base.right, base_box.right + 1);
    EXPECT_LE(base.bottom, base_box.bottom);
    EXPECT_EQ(base_box.left, 20);
    EXPECT_EQ(base_box.top, 10);

    struct Case {
        const char* name;
        RECT rect;
        DWORD format;
    };
    const Case cases[] = {
        {"right", box, DT_RIGHT},
        {"centre", box, DT_CENTER},
        {"vertical centre", box, DT_VCENTER | DT_SINGLELINE},
        {"bottom right", box, DT_BOTTOM | DT_RIGHT | DT_SINGLELINE},
        {"centred on a point", {128, 64, 128, 64}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP},
        {"corner of an empty rectangle", {100, 50, 0, 0}, DT_NOCLIP},
    };
    for (const Case& c : cases) {
        RECT where = measure("Hq", c.rect, c.format);
        Ink got = draw("Hq", c.rect, c.format);
        // For DT_RIGHT the measured left edge is 236 - w, so dx is 216 - w and dy is 0.
        int dx = where.left - base_box.left, dy = where.top - base_box.top;
        EXPECT_EQ(got.left, base.left + dx) << c.name;
        EXPECT_EQ(got.top, base.top + dy) << c.name;
        EXPECT_EQ(got.right, base.right + dx) << c.name;
        EXPECT_EQ(got.bottom, base.bottom + dy) << c.name;
    }
    // The measured boxes themselves follow the flags.
    int w = base_box.right - base_box.left, h = base_box.bottom - base_box.top;
    EXPECT_EQ(measure("Hq", box, DT_RIGHT).left, 236 - w);
    EXPECT_EQ(measure("Hq", box, DT_BOTTOM | DT_SINGLELINE).top, 118 - h);
    RECT empty = measure("", {0, 0, 10, 10}, 0);
    EXPECT_EQ(empty.right - empty.left, 0);
}

TEST_F(FontRender, ClippingKeepsTextInsideTheRectangleUnlessNoClip) {
    const RECT narrow = {20, 20, 60, 40};
    Ink clipped = draw("WWWWWWWW", narrow, DT_LEFT | DT_TOP);
    // An Ink without lit pixels would pass the three checks below, so it has to be ruled out
    // first.
    ASSERT_TRUE(clipped.any());
    EXPECT_GE(clipped.left, 20);
    EXPECT_LE(clipped.right, 60);
    EXPECT_LE(clipped.bottom, 40);
    Ink free = draw("WWWWWWWW", narrow, DT_LEFT | DT_TOP | DT_NOCLIP);
    EXPECT_GT(free.right, 60);
    // In whole pixels this means no higher than the clipped bottom; equal is accepted, since the
    // text may be no taller than the rectangle.
    EXPECT_GT(free.bottom, clipped.bottom - 1);
}

TEST_F(FontRender, ColourAndAlphaComeFromTheCall) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    RECT rect = {10, 10, 250, 120};
    font_->DrawTextA("Menu", -1, &rect, DT_LEFT, 0xFFFF0000);  // outside Begin/End too
    std::vector<std::uint32_t> pixels = read_back();
    int red = 0, other = 0;
    for (std::uint32_t p : pixels) {
        red = std::max(red, int((p >> 16) & 0xFF));
        other = std::max({other, int((p >> 8) & 0xFF), int(p & 0xFF)});
    }
    // Red may fall a little short of 255 where no pixel is fully covered, but green and blue must
    // be exactly 0, as neither the text nor the background has any.
    EXPECT_GE(red, 250);
    EXPECT_EQ(other, 0);

    // Alpha 0x80 is 128 of 255, so a fully covered white pixel over black comes out near 255 x 128
    // / 255 = 128.
    Ink half = draw("Menu", rect, DT_LEFT, 0x80FFFFFF);  // half transparent over black
    EXPECT_NEAR(half.brightest, 128, 3);
}

// Sets states of each sort, draws two texts inside one Begin/End and one outside, then reads the
// states back. A font that saved its own settings on the second draw, or restored only after a
// batch, would fail here.
TEST_F(FontRender, DeviceStatesAreGivenBack) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device_->SetTexture(0, texture);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);

    RECT rect = {0, 0, 200, 100};
    font_->Begin();
    font_->DrawTextA("states", -1, &rect, DT_LEFT, 0xFFFFFFFF);
    font_->DrawTextA("more", -1, &rect, DT_RIGHT, 0xFFFFFFFF);
    font_->End();
    font_->DrawTextA("alone", -1, &rect, DT_BOTTOM | DT_SINGLELINE, 0xFFFFFFFF);

    DWORD v = 0;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v); EXPECT_EQ(v, DWORD(TRUE));
    device_->GetRenderState(D3DRS_SRCBLEND, &v); EXPECT_EQ(v, DWORD(D3DBLEND_ONE));
    device_->GetRenderState(D3DRS_DESTBLEND, &v); EXPECT_EQ(v, DWORD(D3DBLEND_ONE));
    device_->GetRenderState(D3DRS_CULLMODE, &v); EXPECT_EQ(v, DWORD(D3DCULL_CW));
    device_->GetRenderState(D3DRS_ZENABLE, &v); EXPECT_EQ(v, DWORD(TRUE));
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &v); EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG2));
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &v); EXPECT_EQ(v, DWORD(D3DTOP_ADD));
    device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &v); EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
    device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &v); EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
    device_->GetFVF(&v); EXPECT_EQ(v, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    IDirect3DBaseTexture9* bound = nullptr;
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    // GetTexture added a reference to what it returned; it is separate from the one CreateTexture
    // gave, which is released further down.
    if (bound) bound->Release();
    EXPECT_EQ(font_->End(), D3DERR_INVALIDCALL);  // an End without its Begin
    texture->Release();

    // A picture of the font for a person to look at.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0);
    RECT all = {4, 4, 252, 124};
    // The escaped bytes are code page 1252 text. The tab needs DT_EXPANDTABS, and DT_WORDBREAK
    // wraps within the 248 pixels between the margins.
    font_->DrawTextA("Resolu\xE7\xE3o \xBC \xBD\nCONTINUE\tRESTART EXIT, with a long line that wraps", -1, &all,
                     DT_WORDBREAK | DT_EXPANDTABS, 0xFF80FF80);
    IDirect3DSurface9* target = nullptr;
    device_->GetRenderTarget(0, &target);
    IDirect3DSurface9* copy = nullptr;
    // The saving function takes a surface rather than a pixel vector, so the target is copied here
    // instead of through read_back. Only the success of the save is checked, not the picture.
    device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (target && copy && device_->GetRenderTargetData(target, copy) == D3D_OK) {
        EXPECT_EQ(D3DXSaveSurfaceToFileA(KORVAN_TEST_OUTPUT "/d3dx9_font.bmp", D3DXIFF_BMP, copy, nullptr, nullptr),
                  D3D_OK);
    }
    if (copy) copy->Release();
    if (target) target->Release();
}

}  // namespace
