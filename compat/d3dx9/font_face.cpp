// FreeType faces for ID3DXFont: GDI's sizes and line metrics, glyphs of code page 1252 packed into
// alpha pages with stb_rect_pack, and DrawText's line breaking and placement.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <stb_rect_pack.h>

#include "compat/d3dx9/font_face.h"
#include "compat/win32/codepage.h"
#include "compat/win32/font_registry.h"

namespace d3dx {

// Opens a font file, works out its pixel size and metrics, and then serves glyphs and line
// positions on demand. open() must succeed first, as it sets the sizes that everything else reads.
// layout() measures text through advance(), which calls glyph(), so measuring already renders each
// new character and place() packs it into the last atlas page or a fresh one. Pages touched that
// way are marked dirty for the drawing code to upload. Glyphs are cached per byte value and are
// not rendered twice.
struct AtlasPage::Packer {
    stbrp_context context;
    std::vector<stbrp_node> nodes;
};

// Defined here because Packer is complete only in this file, and destroying or moving its owner
// needs the full type.
AtlasPage::AtlasPage() = default;
AtlasPage::~AtlasPage() = default;
AtlasPage::AtlasPage(AtlasPage&&) noexcept = default;
AtlasPage& AtlasPage::operator=(AtlasPage&&) noexcept = default;

struct FontFace::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool symbol = false;  // a symbol font: characters sit at U+F000 + byte
    // The face must go first: FT_Done_FreeType also destroys the library's remaining faces, and
    // freeing one after that would be a double free.
    ~FreeType() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FontFace::~FontFace() = default;

namespace {

constexpr int kPadding = 1;  // empty texels around each glyph, so that filtering never reaches a neighbour

// FreeType counts in 64ths of a pixel. Adding 32 rounds to the nearest: 1000 is 15.625 pixels and
// gives 1032 >> 6 = 16.
int round26_6(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// Smallest power of two not below n: 100 gives 128, 128 stays 128, and zero or less gives 1.
int next_pow2(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

std::unique_ptr<FontFace> FontFace::open(const LOGFONTA& logfont) {
    // One byte longer than the field and zeroed, so a name that fills the whole field still ends
    // in a terminator.
    char family[LF_FACESIZE + 1] = {};
    std::memcpy(family, logfont.lfFaceName, strnlen(logfont.lfFaceName, LF_FACESIZE));
    bool bold = logfont.lfWeight >= 600;
    bool italic = logfont.lfItalic != 0;
    win32::RegisteredFace found;
    if (!win32::find_registered_face(family, bold, italic, &found)) found = {kFallbackFontPath, 0};

    std::unique_ptr<FontFace> font(new FontFace);
    // Attached before FreeType starts, so every early return below frees the library and face
    // through the destructor.
    font->ft_ = std::make_unique<FreeType>();
    FreeType& ft = *font->ft_;
    if (FT_Init_FreeType(&ft.library) != 0) return nullptr;
    if (FT_New_Face(ft.library, found.path.c_str(), found.face_index, &ft.face) != 0) {
        ft.face = nullptr;
        return nullptr;
    }
    FT_Face face = ft.face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        ft.symbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;

    // Null for fonts without an OS/2 table, hence the tests of os2 below.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    bool scalable = FT_IS_SCALABLE(face);
    // GDI's cell is the Windows ascent plus descent; the em is what a negative height gives.
    double units_per_em = scalable && face->units_per_EM ? face->units_per_EM : 1.0;
    double cell_units = os2 && os2->usWinAscent + os2->usWinDescent > 0 ? double(os2->usWinAscent) + os2->usWinDescent
                        : scalable ? double(face->ascender - face->descender)
                                   : units_per_em;
    double em_pixels;
    // A negative height is the em itself, so -24 gives 24 pixels. A positive one is the cell: with
    // 2048 units per em and a cell of 2288 units, 32 gives 32 * 2048 / 2288 = 28.6. Zero is
    // treated as a cell of 16.
    if (logfont.lfHeight < 0) em_pixels = -double(logfont.lfHeight);
    else if (logfont.lfHeight > 0) em_pixels = logfont.lfHeight * units_per_em / cell_units;
    else em_pixels = 16.0 * units_per_em / cell_units;
    em_pixels = std::clamp(em_pixels, 1.0, 1024.0);
    if (scalable) {
        // At 72 dpi a point equals a pixel, so the size can be passed directly in 64ths of a
        // pixel.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em_pixels * 64.0 + 0.5), 72, 72) != 0) return nullptr;
    } else if (face->num_fixed_sizes > 0) {
        int best = 0;  // the strike nearest the size asked for
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - em_pixels) < std::abs(face->available_sizes[best].height - em_pixels))
                best = i;
        if (FT_Select_Size(face, best) != 0) return nullptr;
    }

    const FT_Size_Metrics& metrics = face->size->metrics;
    if (scalable && os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        font->ascent_ = round26_6(FT_MulFix(os2->usWinAscent, metrics.y_scale));
        font->descent_ = round26_6(FT_MulFix(os2->usWinDescent, metrics.y_scale));
    } else {
        font->ascent_ = round26_6(metrics.ascender);
        // FreeType's descender is negative below the baseline, while descent_ counts downwards as
        // positive.
        font->descent_ = round26_6(-metrics.descender);
    }
    if (font->ascent_ + font->descent_ <= 0) font->ascent_ = std::max(1, round26_6(metrics.height));
    font->average_width_ = scalable && os2 && os2->xAvgCharWidth > 0
                               ? round26_6(FT_MulFix(os2->xAvgCharWidth, metrics.x_scale))
                               : std::max(1, round26_6(metrics.max_advance) / 2);
    // tab_advance() divides by a multiple of this, so it must not be zero.
    font->average_width_ = std::max(1, font->average_width_);

    font->antialiased_ = logfont.lfQuality != NONANTIALIASED_QUALITY;
    // Bold and slant are imitated only where the face found does not have them already, or they
    // would be applied twice.
    font->embolden_ = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    font->slant_ = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    // Room for the whole code page at this size, in one page for most sizes.
    int cell = font->line_height() + 2 * kPadding;
    // 224 is the number of byte values from 0x20 to 0xFF. For a line height of 16 the cell is 18,
    // the root of 224 * 18 * 18 * 0.7 is 225, and the side becomes 256.
    font->page_side_ = std::clamp(next_pow2(static_cast<int>(std::sqrt(224.0 * cell * cell * 0.7))), 128, 4096);
    return font;
}

// Tries the newest page, then one new page; older pages are not searched again. If neither takes
// the glyph, g.page is left as it was, which glyph() checks.
void FontFace::place(Glyph& g, const std::uint8_t* pixels, int pitch, bool mono, int w, int h) {
    int need = std::max(w, h) + 2 * kPadding;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (pages_.empty() || attempt == 1) {
            AtlasPage page;
            // A glyph too big for the usual side gets a larger page: 150 texels need 152, so the
            // side is 256 even if page_side_ is 128.
            page.side = std::max(page_side_, next_pow2(need));
            page.coverage.assign(std::size_t(page.side) * page.side, 0);
            page.packer = std::make_unique<AtlasPage::Packer>();
            page.packer->nodes.resize(page.side);
            // The context keeps pointers to the nodes and into itself. Both therefore sit in the
            // separately allocated Packer, which stays put when the page moves, and nodes must not
            // be resized after this.
            stbrp_init_target(&page.packer->context, page.side, page.side, page.packer->nodes.data(), page.side);
            pages_.push_back(std::move(page));
        }
        AtlasPage& page = pages_.back();
        stbrp_rect rect{};
        rect.w = w + 2 * kPadding;
        rect.h = h + 2 * kPadding;
        stbrp_pack_rects(&page.packer->context, &rect, 1);
        if (!rect.was_packed) continue;
        g.page = static_cast<int>(pages_.size()) - 1;
        // The packed rectangle includes the border, so the image starts one texel inside it and
        // the zeroed texels around it remain empty.
        g.x = rect.x + kPadding;
        g.y = rect.y + kPadding;
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* from = pixels + std::ptrdiff_t(row) * pitch;
            std::uint8_t* to = &page.coverage[std::size_t(g.y + row) * page.side + g.x];
            // Mono bitmaps hold eight pixels a byte, highest bit first: x = 10 reads bit 5 of byte
            // 1 and becomes 255 or 0.
            for (int x = 0; x < w; ++x) to[x] = mono ? ((from[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : from[x];
        }
        page.dirty = true;
        return;
    }
}

const Glyph& FontFace::glyph(unsigned char c) {
    Glyph& g = glyphs_[c];
    if (g.ready) return g;
    // Set before the work, so a character that fails to load stays blank and is not tried again at
    // every use.
    g.ready = true;
    if (c < 0x20) return g;  // control characters draw nothing
    FT_Face face = ft_->face;
    std::uint32_t code = win32::cp1252_to_unicode(c);
    FT_UInt index = FT_Get_Char_Index(face, ft_->symbol ? 0xF000 + c : code);
    // Some symbol fonts map the plain byte instead. If this fails too, index 0 loads the font's
    // missing-glyph image.
    if (index == 0 && ft_->symbol) index = FT_Get_Char_Index(face, c);
    FT_Int32 load = FT_LOAD_DEFAULT | (antialiased_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, index, load) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    if (slant_) FT_GlyphSlot_Oblique(slot);
    // Read after emboldening, which widens the advance, and before rendering, so a blank or failed
    // glyph still moves the pen.
    g.advance = round26_6(slot->advance.x);
    if (FT_Render_Glyph(slot, antialiased_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    // A space normally ends here, with an advance but no image.
    if (g.width <= 0 || g.height <= 0 || !bitmap.buffer) {
        g.width = g.height = 0;
        return g;
    }
    bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        g.width = g.height = 0;
        return g;
    }
    place(g, bitmap.buffer, bitmap.pitch, mono, g.width, g.height);
    if (g.page < 0) g.width = g.height = 0;
    return g;
}

// Goes to the next stop strictly beyond the pen. With an average width of 7 the stops are 56
// apart, so both 56 and 60 lead to 112.
int FontFace::tab_advance(int pen) const {
    int stop = 8 * average_width_;
    return (pen / stop + 1) * stop;
}

int FontFace::advance(int pen, unsigned char c, DWORD format) {
    if (c == '\t') return (format & DT_EXPANDTABS) ? tab_advance(pen) : pen;
    return pen + glyph(c).advance;
}

int FontFace::width_of(const unsigned char* text, std::size_t begin, std::size_t end, DWORD format) {
    int pen = 0;
    for (std::size_t i = begin; i < end; ++i) pen = advance(pen, text[i], format);
    return pen;
}

// Splits the text into spans first, because vertical placement needs their number, and then
// measures and aligns each one. Empty text gives no lines, zero height and bounds of no width.
Layout FontFace::layout(const unsigned char* text, std::size_t length, const RECT& rect, DWORD format) {
    Layout out;
    out.line_height = line_height();
    bool single = (format & DT_SINGLELINE) != 0;
    bool wrap = (format & DT_WORDBREAK) && !single;
    int room = rect.right - rect.left;

    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t start = 0;
    while (length > 0) {
        std::size_t end = start;
        // Line breaks stay inside the span here and do not start a new line.
        if (single) end = length;
        else
            while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
        if (!wrap) {
            spans.emplace_back(start, end);
        } else {
            // Greedy breaking at blanks; a word wider than the room stays whole on its own line.
            std::size_t from = start;
            for (;;) {
                int pen = 0;
                std::size_t blank = std::string::npos, stop = end, i = from;
                for (; i < end; ++i) {
                    unsigned char c = text[i];
                    if (c == ' ') {
                        // Reached when an overlong word or a run of blanks has already passed the
                        // edge, so the line ends at this blank.
                        if (pen > room) break;
                        blank = i;
                    }
                    pen = advance(pen, c, format);
                    // Goes back to the last blank that fitted. With room 50 and characters 10
                    // wide, "aaa bbb" reaches 60 at the last b and breaks at index 3, giving "aaa"
                    // and "bbb".
                    if (pen > room && c != ' ' && blank != std::string::npos) {
                        i = blank;
                        break;
                    }
                }
                stop = i < end ? i : end;
                std::size_t trimmed = stop;
                // Blanks are trimmed only where a line was broken; those at the end of a paragraph
                // count towards its width.
                if (stop < end)
                    while (trimmed > from && text[trimmed - 1] == ' ') --trimmed;
                spans.emplace_back(from, trimmed);
                if (stop >= end) break;
                // A break always lies on a blank, so this moves forward at least one character and
                // the loop must end.
                std::size_t next = stop;
                while (next < end && text[next] == ' ') ++next;
                if (next >= end) break;
                from = next;
            }
        }
        if (end >= length) break;
        // CR LF counts as one break: in "a\r\nb" the next line starts at 3. A break at the very
        // end leaves start equal to length, which adds an empty last line.
        start = end + ((text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1);
    }

    out.height = static_cast<int>(spans.size()) * out.line_height;
    int box = rect.bottom - rect.top;
    // Bottom wins over centre. Text taller than the box starts above the rectangle in both cases.
    out.top = (format & DT_BOTTOM) ? rect.bottom - out.height
              : (format & DT_VCENTER) ? rect.top + (box - out.height) / 2
                                      : rect.top;
    out.bounds = {rect.left, out.top, rect.left, out.top + out.height};
    bool first = true;
    // The first line sets the bounds outright. Merging it with the initial rect.left would stretch
    // the box of right-aligned text across the empty space.
    for (const auto& [begin, end] : spans) {
        int width = width_of(text, begin, end, format);
        int x = (format & DT_RIGHT) ? rect.right - width
                : (format & DT_CENTER) ? rect.left + (room - width) / 2
                                       : rect.left;
        out.lines.push_back({begin, end, width, x});
        if (first) {
            out.bounds.left = x;
            out.bounds.right = x + width;
            first = false;
        } else {
            out.bounds.left = std::min<LONG>(out.bounds.left, x);
            out.bounds.right = std::max<LONG>(out.bounds.right, x + width);
        }
    }
    return out;
}

}  // namespace d3dx
