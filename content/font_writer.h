// TrueType fonts made from an installed one: renamed to the family a screen asks for, with some
// characters drawn by other glyphs of the same font (the menus' icon characters).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace content {

// A character code and the code whose glyph it takes.
struct BorrowedGlyph {
    u32 code;
    u32 from;
};

// The font with its family, full, unique and PostScript names replaced by `family` (printable
// ASCII) and its Unicode character map rebuilt with every code kept and each `borrowed` code
// mapped to the glyph of its `from` code. The glyphs, metrics and other names (copyright and
// licence) stay as they are. Empty when the font is not a single TrueType or OpenType font, has
// no Unicode map, or lacks a glyph that a borrowed code asks for.
std::vector<u8> write_renamed_font(const std::vector<u8>& font, const std::string& family,
                                   const std::vector<BorrowedGlyph>& borrowed = {});

}  // namespace content
