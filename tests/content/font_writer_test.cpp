// Renamed fonts read back through FreeType: every character keeps its glyph in every Unicode map
// the font carries, the borrowed codes take theirs, the names are the new family's with the
// licence kept, and the checksums hold.
#include "content/font_writer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

std::vector<u8> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// FreeType reads a memory face in place: the face keeps its own copy of the bytes.
struct Face {
    std::vector<u8> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Face(std::vector<u8> font) : bytes(std::move(font)) {
        FT_Init_FreeType(&library);
        if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) face = nullptr;
    }
    ~Face() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Every code of the selected map with its glyph.
    std::map<FT_ULong, FT_UInt> codes() const {
        std::map<FT_ULong, FT_UInt> all;
        FT_UInt glyph;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
            all[c] = glyph;
        return all;
    }
    std::vector<std::string> names(FT_UShort id) const {
        std::vector<std::string> texts;
        for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
            FT_SfntName name;
            if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
            std::string text;
            const bool wide = name.platform_id == TT_PLATFORM_MICROSOFT;
            for (FT_UInt k = wide ? 1 : 0; k < name.string_len; k += wide ? 2 : 1) text.push_back(char(name.string[k]));
            texts.push_back(text);
        }
        return texts;
    }
};

u32 be32(const std::vector<u8>& b, size_t at) {
    return (u32(b[at]) << 24) | (u32(b[at + 1]) << 16) | (u32(b[at + 2]) << 8) | b[at + 3];
}

u32 sum_words(const std::vector<u8>& b, size_t at, size_t length) {
    u32 sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        u32 word = 0;
        for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < length ? b[at + i + k] : 0);
        sum += word;
    }
    return sum;
}

TEST(FontWriter, EveryCodeKeepsItsGlyphInEveryMapAndTheBorrowedCodesTakeTheirs) {
    // BMP codes taking glyphs of BMP codes and of a code past the BMP, a code the font lacks
    // (private use) taking one, and a code past the BMP taking a BMP glyph; the Serif face has
    // neither the burst nor the faces past the BMP.
    const std::vector<content::BorrowedGlyph> basic = {{0xBC, 0x266B}, {0xBD, 0x266A}, {0xE000, 0x266A}};
    const std::vector<content::BorrowedGlyph> wide = {{0xBD, 0x2739}, {0x41, 0x1F600}, {0x1F601, 0x42}};
    const struct {
        const char* file;
        bool wide;
    } fonts[] = {{"DejaVuSans.ttf", true}, {"DejaVuSansMono.ttf", false}, {"DejaVuSerif-Bold.ttf", false}};
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.file);
        const std::vector<u8> source = read_file(kFonts + font.file);
        ASSERT_FALSE(source.empty());
        Face original(source);
        ASSERT_TRUE(original.face);
        std::vector<content::BorrowedGlyph> asked = basic;
        if (font.wide) asked.insert(asked.end(), wide.begin(), wide.end());

        const std::vector<u8> written = content::write_renamed_font(source, "Korvan Main Menu", asked);
        ASSERT_FALSE(written.empty());
        Face renamed(written);
        ASSERT_TRUE(renamed.face);
        EXPECT_STREQ(renamed.face->family_name, "Korvan Main Menu");
        EXPECT_STREQ(renamed.face->style_name, original.face->style_name);
        EXPECT_EQ(renamed.face->num_glyphs, original.face->num_glyphs);

        std::map<FT_ULong, FT_UInt> expected = original.codes();
        for (const content::BorrowedGlyph& b : asked) {
            ASSERT_NE(FT_Get_Char_Index(original.face, b.from), 0u) << std::hex << b.from;
            expected[b.code] = FT_Get_Char_Index(original.face, b.from);
        }
        // The BMP map (format 4) and the full one, under each platform that carries them.
        int unicode_maps = 0;
        for (int i = 0; i < renamed.face->num_charmaps; ++i) {
            FT_CharMap map = renamed.face->charmaps[i];
            ASSERT_EQ(map->encoding, FT_ENCODING_UNICODE) << map->platform_id << "/" << map->encoding_id;
            ASSERT_EQ(FT_Set_Charmap(renamed.face, map), 0);
            ++unicode_maps;
            const bool bmp_only = FT_Get_CMap_Format(map) == 4;
            std::map<FT_ULong, FT_UInt> wanted;
            for (const auto& [c, g] : expected)
                if (!bmp_only || c < 0x10000) wanted[c] = g;
            EXPECT_EQ(renamed.codes(), wanted) << "map " << map->platform_id << "/" << map->encoding_id;
        }
        EXPECT_EQ(unicode_maps, expected.rbegin()->first > 0xFFFF ? 4 : 2);

        // Each table's checksum (head's taken with its adjustment at 0), and the whole font
        // summing to the fixed value through that adjustment.
        const u32 tables = (u32(written[4]) << 8) | written[5];
        for (u32 t = 0; t < tables; ++t) {
            const size_t record = 12 + 16 * t;
            std::vector<u8> data(written.begin() + be32(written, record + 8),
                                 written.begin() + be32(written, record + 8) + be32(written, record + 12));
            if (be32(written, record) == 0x68656164u) std::fill(data.begin() + 8, data.begin() + 12, u8(0));
            EXPECT_EQ(be32(written, record + 4), sum_words(data, 0, data.size())) << "table " << t;
        }
        EXPECT_EQ(sum_words(written, 0, written.size()), 0xB1B0AFBAu);
    }
}

TEST(FontWriter, TheNamesAreTheNewFamilysAndTheLicenceStays) {
    const std::vector<u8> source = read_file(kFonts + "DejaVuSans.ttf");
    Face original(source);
    Face renamed(content::write_renamed_font(source, "Korvan Main Menu"));
    ASSERT_TRUE(renamed.face);
    const std::vector<std::pair<FT_UShort, std::string>> replaced = {
        {TT_NAME_ID_FONT_FAMILY, "Korvan Main Menu"},
        {TT_NAME_ID_FULL_NAME, "Korvan Main Menu"},
        {TT_NAME_ID_UNIQUE_ID, "Korvan Main Menu"},
        {TT_NAME_ID_PS_NAME, "KorvanMainMenu"}};
    for (const auto& [id, text] : replaced) {
        const std::vector<std::string> names = renamed.names(id);
        ASSERT_FALSE(names.empty()) << id;
        for (const std::string& name : names) EXPECT_EQ(name, text) << id;
    }
    EXPECT_TRUE(renamed.names(TT_NAME_ID_TYPOGRAPHIC_FAMILY).empty());
    for (FT_UShort id : {TT_NAME_ID_COPYRIGHT, TT_NAME_ID_FONT_SUBFAMILY, TT_NAME_ID_VERSION_STRING, TT_NAME_ID_LICENSE})
        EXPECT_EQ(renamed.names(id), original.names(id)) << id;
}

TEST(FontWriter, WhatCannotBeRewrittenGivesNothing) {
    const std::vector<u8> font = read_file(kFonts + "DejaVuSans.ttf");
    const std::vector<u8> cut(font.begin(), font.begin() + 200);
    std::vector<u8> table_past_end = font;
    table_past_end[12 + 12] = 0x7F;  // the first table's length
    struct Case {
        const char* what;
        const std::vector<u8>* bytes;
        std::string family;
        std::vector<content::BorrowedGlyph> borrowed;
    };
    const std::vector<u8> nothing, text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', 0, 0, 0, 0};
    const Case cases[] = {
        {"no bytes", &nothing, "Korvan", {}},
        {"not a font", &text, "Korvan", {}},
        {"cut after its table records", &cut, "Korvan", {}},
        {"a table past the end", &table_past_end, "Korvan", {}},
        {"a glyph the font lacks", &font, "Korvan", {{0xBC, 0x10FFFD}}},
        {"an empty family", &font, "", {}},
        {"a family outside ASCII", &font, "Korv\xE3n", {}},
    };
    for (const Case& c : cases) EXPECT_TRUE(content::write_renamed_font(*c.bytes, c.family, c.borrowed).empty()) << c.what;
}

}  // namespace
