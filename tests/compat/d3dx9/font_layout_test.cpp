// The font's faces and layout, without a device: font files registered with AddFontResourceA,
// GDI's face substitution, and where DrawText's flags put the lines.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "compat/d3dx9/font_face.h"
#include "compat/win32/font_registry.h"
#include "compat/win32/windows.h"

namespace {

namespace fs = std::filesystem;

const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

LOGFONTA logfont(const char* face, LONG height) {
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfQuality = ANTIALIASED_QUALITY;
    std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("korvan-fonts-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Fontes");
        // The game's font files are ordinary font files under names of their own.
        fs::copy_file(kSerif, folder_ / "Fontes" / "korvnmms.qzt", fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // A Win32 spelling of the path: backslashes and another letter case.
    std::string win32_path(const char* name) const { return folder_.string() + "\\FONTES\\" + name; }
    fs::path folder_;
};

TEST_F(FontFiles, FacesAreFoundByFamilyAndOtherwiseTheNewestFileStandsIn) {
    win32::RegisteredFace face;
    ASSERT_EQ(AddFontResourceA(kSans), 1);
    ASSERT_EQ(AddFontResourceA(kSansBold), 1);
    ASSERT_EQ(AddFontResourceA(win32_path("KORVNMMS.QZT").c_str()), 1);

    ASSERT_TRUE(win32::find_registered_face("dejavu sans", false, false, &face));
    EXPECT_EQ(face.path, kSans);
    ASSERT_TRUE(win32::find_registered_face("DejaVu Sans", true, false, &face));
    EXPECT_EQ(face.path, kSansBold);
    // No family of that name: GDI substitutes, here the file registered last.
    ASSERT_TRUE(win32::find_registered_face("Korvan Main Menu", false, false, &face));
    EXPECT_EQ(fs::path(face.path).filename(), "korvnmms.qzt");

    EXPECT_TRUE(RemoveFontResourceA(win32_path("korvnmms.qzt").c_str()));
    ASSERT_TRUE(win32::find_registered_face("Korvan Main Menu", false, false, &face));
    EXPECT_EQ(face.path, kSansBold);
    EXPECT_FALSE(RemoveFontResourceA(win32_path("korvnmms.qzt").c_str()));

    // Registrations count: a file added twice stays until removed twice.
    ASSERT_EQ(AddFontResourceA(kSans), 1);
    EXPECT_TRUE(RemoveFontResourceA(kSans));
    ASSERT_TRUE(win32::find_registered_face("DejaVu Sans", false, false, &face));
    EXPECT_EQ(face.path, kSans);
    EXPECT_TRUE(RemoveFontResourceA(kSans));
    EXPECT_TRUE(RemoveFontResourceA(kSansBold));
    EXPECT_FALSE(win32::find_registered_face("DejaVu Sans", false, false, &face));

    // What is not a font file registers nothing.
    std::ofstream(folder_ / "Fontes" / "broken.qzt") << "not a font";
    EXPECT_EQ(AddFontResourceA(win32_path("broken.qzt").c_str()), 0);
    EXPECT_EQ(AddFontResourceA((folder_.string() + "/missing.ttf").c_str()), 0);
    EXPECT_EQ(AddFontResourceA(nullptr), 0);
}

class Layouts : public ::testing::Test {
protected:
    void SetUp() override {
        face_ = d3dx::FontFace::open(logfont("Anything", -15));
        ASSERT_NE(face_, nullptr);
    }
    d3dx::Layout lay(const char* text, RECT rect, DWORD format) {
        return face_->layout(reinterpret_cast<const unsigned char*>(text), std::strlen(text), rect, format);
    }
    int width(const char* text) { return lay(text, {0, 0, 1000, 1000}, DT_SINGLELINE).bounds.right; }
    std::unique_ptr<d3dx::FontFace> face_;
};

TEST_F(Layouts, NegativeHeightIsTheEmAndLinesAreTheCellApart) {
    // DejaVu Sans: Windows ascent 1901 and descent 483 units of 2048 to the em.
    EXPECT_EQ(face_->ascent(), 14);   // 1901 x 15 / 2048 = 13.9
    EXPECT_EQ(face_->descent(), 4);   // 483 x 15 / 2048 = 3.5
    auto positive = d3dx::FontFace::open(logfont("Anything", 18));
    ASSERT_NE(positive, nullptr);
    EXPECT_NEAR(positive->line_height(), 18, 1);  // a positive height is the whole cell
}

TEST_F(Layouts, FlagsPlaceTheLines) {
    const RECT box = {100, 50, 300, 150};  // 200 x 100
    int w = width("Menu");
    int h = face_->line_height();
    ASSERT_GT(w, 0);
    struct Case {
        const char* name;
        DWORD format;
        int x, top;
    };
    const Case cases[] = {
        {"left top", DT_LEFT | DT_TOP, 100, 50},
        {"right", DT_RIGHT, 300 - w, 50},
        {"centre", DT_CENTER, 100 + (200 - w) / 2, 50},
        {"vertical centre", DT_VCENTER | DT_SINGLELINE, 100, 50 + (100 - h) / 2},
        {"bottom", DT_BOTTOM | DT_SINGLELINE, 100, 150 - h},
        {"centred on a point", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP, 0, 0},
    };
    for (const Case& c : cases) {
        RECT rect = std::strcmp(c.name, "centred on a point") == 0 ? RECT{400, 300, 400, 300} : box;
        d3dx::Layout layout = lay("Menu", rect, c.format);
        ASSERT_EQ(layout.lines.size(), 1u) << c.name;
        int x = c.x, top = c.top;
        if (rect.left == 400) {
            x = 400 - w / 2;  // halving a negative room rounds towards zero, as GDI's does
            top = 300 - h / 2;
        }
        EXPECT_EQ(layout.lines[0].x, x) << c.name;
        EXPECT_EQ(layout.top, top) << c.name;
        EXPECT_EQ(layout.bounds.right - layout.bounds.left, w) << c.name;
        EXPECT_EQ(layout.bounds.bottom - layout.bounds.top, h) << c.name;
    }
}

TEST_F(Layouts, EmptyTextIsZeroWideAndLinesBreakAsGdiBreaksThem) {
    d3dx::Layout empty = lay("", {0, 0, 10, 10}, DT_CALCRECT);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.bounds.right, 0);
    EXPECT_EQ(empty.bounds.bottom, 0);

    EXPECT_EQ(lay("one\ntwo", {0, 0, 500, 500}, DT_LEFT).lines.size(), 2u);
    EXPECT_EQ(lay("one\r\ntwo\rthree", {0, 0, 500, 500}, DT_LEFT).lines.size(), 3u);
    EXPECT_EQ(lay("one\ntwo", {0, 0, 500, 500}, DT_SINGLELINE).lines.size(), 1u);

    // Word breaking: two words fit, the third goes to the next line, trailing blanks are dropped.
    int room = width("alpha beta");
    d3dx::Layout wrapped = lay("alpha beta gamma", {0, 0, room, 500}, DT_WORDBREAK);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(wrapped.lines[0].end - wrapped.lines[0].begin, 10u);
    EXPECT_EQ(wrapped.lines[0].width, room);
    EXPECT_EQ(wrapped.lines[1].begin, 11u);
    EXPECT_EQ(wrapped.height, 2 * face_->line_height());
    // A word wider than the room stays whole on its own line.
    d3dx::Layout narrow = lay("unbreakable word", {0, 0, 5, 500}, DT_WORDBREAK);
    ASSERT_EQ(narrow.lines.size(), 2u);
    EXPECT_EQ(narrow.lines[0].end, 11u);
    EXPECT_EQ(narrow.bounds.right, width("unbreakable"));
}

TEST_F(Layouts, CodePage1252TextHasItsGlyphs) {
    // "Resolução" and the fractions the menu font draws: every byte has a glyph of its own.
    for (unsigned char c : {0xE7u, 0xE3u, 0xBCu, 0xBDu, 0x80u /* euro */}) {
        const d3dx::Glyph& g = face_->glyph(c);
        EXPECT_GT(g.advance, 0) << int(c);
        EXPECT_GT(g.width, 0) << int(c);
    }
    EXPECT_EQ(face_->glyph('\n').advance, 0);
}

}  // namespace
