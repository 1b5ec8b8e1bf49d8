// Text for the demo pictures through FreeType: each glyph's coverage is blended over the image,
// with an optional rim so that words stay legible on light and dark art alike.
#include "demo/demo_text.h"

#include "demo/demo_drawing.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace demo {

namespace {

const char* face_path(TextFace face) {
    switch (face) {
        case TextFace::Sans: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        case TextFace::SansBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        case TextFace::Mono: return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        case TextFace::MonoBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    }
    // Reached only by a value outside the enumerators, since each enumerator returns above.
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// One library and the four faces for the life of the program (the recipe runs once).
struct Faces {
    FT_Library library = nullptr;
    FT_Face faces[4] = {};
    Faces() {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType did not start");
    }
    // The faces belong to the library, so they are closed before it; slots that were never opened
    // are still null and are skipped.
    ~Faces() {
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        FT_Done_FreeType(library);
    }
    // Opens a face on first use and keeps it. Styles that share a face share one FT_Face, and its
    // size is set again on each call, so finish with one style before asking for another. The
    // array is indexed by the enum's value, so a new TextFace needs a larger array as well as a
    // path.
    FT_Face get(const TextStyle& style) {
        FT_Face& f = faces[static_cast<int>(style.face)];
        if (!f && FT_New_Face(library, face_path(style.face), 0, &f) != 0) {
            f = nullptr;
            throw std::runtime_error(std::string("Impossivel ler ") + face_path(style.face));
        }
        // FreeType reads a width of 0 as "same as the height", which is how the default
        // pixel_width works.
        FT_Set_Pixel_Sizes(f, style.pixel_width, std::max(1u, style.pixel_height));
        return f;
    }
};

Faces& faces() {
    static Faces instance;
    return instance;
}

// Code points of UTF-8 text; a byte that does not start a whole sequence stands for itself.
std::vector<u32> code_points(const std::string& text) {
    std::vector<u32> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of bytes that follow. For C3 A7, extra is 1, the mask
        // 0x3F >> 1 keeps 3 of the lead, and (3 << 6) | 0x27 gives U+00E7.
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra == 0 || i + extra >= text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        u32 cp = c & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Measuring and drawing both walk the text here, so their pen positions agree. The visitor gets
// the slot, the pen offset and the ascent in whole pixels; the next load overwrites the slot, so
// it must be used before the visitor returns. FreeType's metrics are in 64ths of a pixel, hence
// the shifts: 640 >> 6 is 10.
template <typename Visit>
void for_each_glyph(const std::string& text, const TextStyle& style, Visit visit) {
    FT_Face face = faces().get(style);
    i32 pen = 0;
    FT_UInt previous = 0;
    for (u32 cp : code_points(text)) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) pen += static_cast<i32>(kern.x >> 6);
        }
        // A glyph that fails to load adds no advance and does not become the left side of the next
        // kerning pair.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        visit(face->glyph, pen, static_cast<i32>(face->size->metrics.ascender >> 6));
        pen += static_cast<i32>(face->glyph->advance.x >> 6);
        previous = index;
    }
}

}  // namespace

i32 text_width(const std::string& text, const TextStyle& style) {
    i32 width = 0;
    for_each_glyph(text, style, [&](FT_GlyphSlot slot, i32 pen, i32) {
        // Kerning can move the pen back, so the furthest advance end is kept; empty text gives 0.
        width = std::max(width, pen + static_cast<i32>(slot->advance.x >> 6));
    });
    return width;
}

i32 text_line_height(const TextStyle& style) {
    FT_Face face = faces().get(style);
    // The descender is negative below the baseline, so subtracting it adds: (960 + 256) >> 6 is
    // 19.
    return static_cast<i32>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
}

void draw_text(content::Image& image, const std::string& text, i32 x, i32 y, const TextStyle& style) {
    auto draw_pass = [&](u32 colour, i32 dx, i32 dy) {
        for_each_glyph(text, style, [&](FT_GlyphSlot slot, i32 pen, i32 ascent) {
            const FT_Bitmap& bitmap = slot->bitmap;
            // bitmap_top counts up from the baseline while image rows count down: with y 10,
            // ascent 15 and bitmap_top 12, the glyph starts at row 13.
            const i32 left = x + pen + slot->bitmap_left + dx, top = y + ascent - slot->bitmap_top + dy;
            for (u32 row = 0; row < bitmap.rows; ++row)
                for (u32 col = 0; col < bitmap.width; ++col) {
                    const u8 value = bitmap.buffer[static_cast<size_t>(row) * static_cast<size_t>(std::abs(bitmap.pitch)) + col];
                    if (value) blend_pixel(image, left + static_cast<i32>(col), top + static_cast<i32>(row), colour, value / 255.0f);
                }
        });
    };
    // The rim is the whole line drawn at the eight neighbouring offsets. The fill comes last, so
    // no letter's rim covers the letter beside it.
    if (style.outline >> 24)
        for (i32 dy = -1; dy <= 1; ++dy)
            for (i32 dx = -1; dx <= 1; ++dx)
                if (dx || dy) draw_pass(style.outline, dx, dy);
    draw_pass(style.colour, 0, 0);
}

void draw_text_in_box(content::Image& image, const std::string& text, i32 x, i32 y, i32 width, i32 height,
                      const TextStyle& style, TextAlign align) {
    std::vector<std::string> lines;
    // Empty text still gives one line, and a trailing '\n' adds a blank one that counts in the
    // centring.
    for (size_t begin = 0;;) {
        const size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    const i32 line = text_line_height(style);
    // Two lines of 20 in a height of 60 start 10 down; a block taller than the box starts above
    // it.
    i32 top = y + (height - line * static_cast<i32>(lines.size())) / 2;
    for (const std::string& l : lines) {
        const i32 w = text_width(l, style);
        const i32 left = align == TextAlign::Left ? x : align == TextAlign::Right ? x + width - w : x + (width - w) / 2;
        draw_text(image, l, left, top, style);
        top += line;
    }
}

void draw_text_fitted(content::Image& image, const std::string& text, i32 x, i32 y, i32 width, i32 height,
                      TextStyle style, TextAlign align) {
    // Only the width is fitted, so many lines can still overrun the box's height.
    style.pixel_height = fitting_pixel_height(text, width, style);
    draw_text_in_box(image, text, x, y, width, height, style, align);
}

namespace {

i32 widest_line(const std::string& text, const TextStyle& style) {
    i32 widest = 0;
    for (size_t begin = 0;;) {
        const size_t end = text.find('\n', begin);
        widest = std::max(widest, text_width(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin), style));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return widest;
}

}  // namespace

// Shrinking stops at 6, where the text may still be too wide; a smaller starting height is
// returned unchanged.
u32 fitting_pixel_height(const std::string& text, i32 width, TextStyle style) {
    while (style.pixel_height > 6 && widest_line(text, style) > width) --style.pixel_height;
    return style.pixel_height;
}

u32 fitting_pixel_width(const std::string& text, i32 width, TextStyle style) {
    // The caller's pixel_width is ignored: the search starts at the full height and goes down to 1
    // at the least.
    style.pixel_width = std::max(1u, style.pixel_height);
    while (style.pixel_width > 1 && widest_line(text, style) > width) --style.pixel_width;
    return style.pixel_width;
}

}  // namespace demo
