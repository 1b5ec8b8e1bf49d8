// Words drawn into the demo data's pictures (button labels, panel titles, the credits) with the
// DejaVu faces that the build already installs.
#pragma once

#include <string>

#include "content/image_writers.h"
#include "platform/types.h"

namespace demo {

enum class TextFace { Sans, SansBold, Mono, MonoBold };
enum class TextAlign { Left, Centre, Right };

struct TextStyle {
    TextFace face = TextFace::SansBold;
    u32 pixel_height = 16;        // the em size in pixels
    u32 colour = 0xFFFFFFFFu;     // ARGB
    u32 outline = 0;              // ARGB of a one-pixel rim around each glyph; 0 draws none
    u32 pixel_width = 0;          // the em width in pixels, for narrowed glyphs; 0 is pixel_height
};

// The advance width of the UTF-8 text in pixels.
i32 text_width(const std::string& text, const TextStyle& style);
// The height of one line (ascent plus descent) in pixels.
i32 text_line_height(const TextStyle& style);

// Draws one line of UTF-8 text whose top is at y and whose left edge is at x, blended over the
// picture; pixels outside the picture are skipped.
void draw_text(content::Image& image, const std::string& text, i32 x, i32 y, const TextStyle& style);

// Draws the text inside the box, placed by `align` across and centred from top to bottom. Lines
// are split at '\n'.
void draw_text_in_box(content::Image& image, const std::string& text, i32 x, i32 y, i32 width, i32 height,
                      const TextStyle& style, TextAlign align = TextAlign::Centre);

// draw_text_in_box at the largest size up to `style.pixel_height` at which every line fits the
// box's width.
void draw_text_fitted(content::Image& image, const std::string& text, i32 x, i32 y, i32 width, i32 height,
                      TextStyle style, TextAlign align = TextAlign::Centre);

// The largest pixel height, up to `style.pixel_height`, at which every line of the text fits
// `width` pixels across.
u32 fitting_pixel_height(const std::string& text, i32 width, TextStyle style);

// The largest em width, up to `style.pixel_height`, at which every line of the text fits `width`
// pixels across at its full height: glyphs narrowed to keep small words tall.
u32 fitting_pixel_width(const std::string& text, i32 width, TextStyle style);

}  // namespace demo
