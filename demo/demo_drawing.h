// Shapes for the demo pictures: filled and framed rectangles, polygons and ellipses with smooth
// edges, blended over what the picture already holds, and the turns a picture needs before it
// is written for a draw that maps it upside down.
#pragma once

#include <vector>

#include "content/image_writers.h"
#include "platform/types.h"

namespace demo {

struct Point {
    f32 x, y;
};

// A picture of one colour (ARGB; transparent black by default).
content::Image blank_image(u32 width, u32 height, u32 colour = 0);

// Blends the ARGB colour over one pixel with the coverage 0..1; pixels outside are skipped.
void blend_pixel(content::Image& image, i32 x, i32 y, u32 colour, f32 coverage = 1.0f);

// Shapes in pixel coordinates from the top-left corner, edges smoothed over one pixel.
void fill_rect(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, u32 colour);
void fill_rounded_rect(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, f32 radius, u32 colour);
// A rounded panel: `fill` inside a rim of `edge` that is `border` pixels wide.
void draw_panel(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, u32 fill, u32 edge, f32 border = 2.0f,
                f32 radius = 5.0f);
// Top to bottom from `top` to `bottom`, blended over the rectangle.
void fill_gradient_rect(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom);
void fill_polygon(content::Image& image, const std::vector<Point>& corners, u32 colour);
void fill_ellipse(content::Image& image, f32 cx, f32 cy, f32 rx, f32 ry, u32 colour);
// The rim of an ellipse, `width` pixels wide.
void draw_ring(content::Image& image, f32 cx, f32 cy, f32 rx, f32 ry, f32 width, u32 colour);
void draw_line(content::Image& image, Point a, Point b, f32 width, u32 colour);

// A fighter seen from above, nose up, `size` pixels long and wide: hull and wings in `hull`,
// canopy and wing tips in `trim`.
void draw_fighter_from_above(content::Image& image, f32 cx, f32 cy, f32 size, u32 hull, u32 trim);

// Copies `source` into `target` with its top-left corner at (x, y), replacing what is there.
void paste(content::Image& target, const content::Image& source, i32 x, i32 y);
// The same picture with its rows in the other order.
content::Image flipped_vertically(const content::Image& image);
// The same picture turned by half a turn (upside down and mirrored).
content::Image turned_half_round(const content::Image& image);

}  // namespace demo
