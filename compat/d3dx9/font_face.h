// The device-free half of ID3DXFont: a FreeType face at the LOGFONT's size, its code-page-1252
// glyphs rasterised into alpha atlas pages, and DrawText's line layout.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/d3dx9/d3dx9.h"

namespace d3dx {

struct Glyph {
    bool ready = false;
    int advance = 0;  // pixels to the next pen position
    int left = 0;     // bitmap offset right of the pen
    int top = 0;      // bitmap offset above the baseline
    int width = 0;
    int height = 0;
    int page = -1;    // atlas page, -1 for a glyph with no pixels
    int x = 0;        // bitmap position inside the page
    int y = 0;
};

struct AtlasPage {
    int side = 0;
    std::vector<std::uint8_t> coverage;  // side x side bytes, rows from the top
    bool dirty = true;                   // changed since the device copy was made
    struct Packer;
    std::unique_ptr<Packer> packer;
    AtlasPage();
    ~AtlasPage();
    AtlasPage(AtlasPage&&) noexcept;
    AtlasPage& operator=(AtlasPage&&) noexcept;
};

// One placed line of a layout: bytes [begin, end) of the text, drawn from pixel x.
struct LayoutLine {
    std::size_t begin;
    std::size_t end;
    int width;
    int x;
};

struct Layout {
    std::vector<LayoutLine> lines;
    int top = 0;           // y of the first line's top
    int line_height = 0;
    int height = 0;        // lines x line height
    RECT bounds{};         // the box the lines occupy
};

class FontFace {
public:
    ~FontFace();

    // Opens the face that the registered fonts give for the LOGFONT (see font_registry.h), or the
    // system's DejaVu Sans when no font file is registered. Null when no face can be opened.
    static std::unique_ptr<FontFace> open(const LOGFONTA& logfont);

    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int line_height() const { return ascent_ + descent_; }

    // The glyph of a code-page-1252 byte, rasterised into the atlas on first use.
    const Glyph& glyph(unsigned char c);

    // The pen position after drawing c from pen (tabs go to the next stop with DT_EXPANDTABS).
    int advance(int pen, unsigned char c, DWORD format);

    // Lines and their positions for DrawText with this format inside the rectangle.
    Layout layout(const unsigned char* text, std::size_t length, const RECT& rect, DWORD format);

    std::vector<AtlasPage>& pages() { return pages_; }

private:
    FontFace() = default;
    int width_of(const unsigned char* text, std::size_t begin, std::size_t end, DWORD format);
    int tab_advance(int pen) const;
    void place(Glyph& g, const std::uint8_t* pixels, int pitch, bool mono, int w, int h);

    struct FreeType;
    std::unique_ptr<FreeType> ft_;
    int ascent_ = 0;
    int descent_ = 0;
    int average_width_ = 0;
    bool antialiased_ = true;
    bool embolden_ = false;
    bool slant_ = false;
    int page_side_ = 256;
    std::array<Glyph, 256> glyphs_{};
    std::vector<AtlasPage> pages_;
};

// The font used when no registered file can be had.
inline const char* kFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace d3dx
