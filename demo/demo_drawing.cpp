// Shapes for the demo pictures. Coverage is worked out per pixel (exactly for rectangles, from
// the distance to the edge for rounded shapes, from 4 x 4 samples for polygons), so that small
// pictures keep clean edges when the game scales them.
#include "demo/demo_drawing.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Coverages and mixing weights pass through here, so callers can hand over raw distances or sums
// that run below 0 or above 1.
f32 clamp01(f32 v) { return std::clamp(v, 0.0f, 1.0f); }

// The pixel range that a span from a to b touches, clipped to the picture's size.
void pixel_span(f32 a, f32 b, u32 size, i32* first, i32* last) {
    *first = std::max(0, static_cast<i32>(std::floor(std::min(a, b))));
    *last = std::min(static_cast<i32>(size) - 1, static_cast<i32>(std::ceil(std::max(a, b))));
}

// How much of the pixel [p, p + 1) lies inside [a, b].
f32 overlap(f32 p, f32 a, f32 b) { return clamp01(std::min(p + 1.0f, b) - std::max(p, a)); }

}  // namespace

// Pixels lie row by row, so (x, y) is at y * width + x, and every function here relies on the
// array holding exactly width * height words. The cast widens the product before it can overflow
// 32 bits.
content::Image blank_image(u32 width, u32 height, u32 colour) {
    content::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, colour);
    return image;
}

// Source-over blending of colours that are not premultiplied; coverage scales the colour's own
// alpha. 0x80FFFFFF over opaque black gives 0xFF808080, while over transparent black it stays
// 0x80FFFFFF, so a clear background does not darken smoothed edges.
void blend_pixel(content::Image& image, i32 x, i32 y, u32 colour, f32 coverage) {
    if (x < 0 || y < 0 || x >= static_cast<i32>(image.width) || y >= static_cast<i32>(image.height)) return;
    const f32 a = clamp01(coverage) * static_cast<f32>(colour >> 24) / 255.0f;
    if (a <= 0.0f) return;
    u32& dst = image.pixels[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)];
    const f32 da = static_cast<f32>(dst >> 24) / 255.0f;
    const f32 out_a = a + da * (1.0f - a);
    u32 result = static_cast<u32>(std::lround(clamp01(out_a) * 255.0f)) << 24;
    for (u32 shift : {0u, 8u, 16u}) {
        const f32 s = static_cast<f32>((colour >> shift) & 0xFF), d = static_cast<f32>((dst >> shift) & 0xFF);
        const f32 v = out_a > 0.0f ? (s * a + d * da * (1.0f - a)) / out_a : 0.0f;
        result |= static_cast<u32>(std::lround(std::clamp(v, 0.0f, 255.0f))) << shift;
    }
    // Stored only after the loop, because each channel is still read from the old pixel.
    dst = result;
}

// The corners may come in either order. Coverage is the product of the horizontal and vertical
// overlaps, the exact area: with x from 1.25 to 3, column 1 gets 0.75, column 2 gets 1 and column
// 3 gets 0.
void fill_rect(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, u32 colour) {
    i32 xa, xb, ya, yb;
    pixel_span(x0, x1, image.width, &xa, &xb);
    pixel_span(y0, y1, image.height, &ya, &yb);
    for (i32 y = ya; y <= yb; ++y) {
        const f32 cy = overlap(static_cast<f32>(y), std::min(y0, y1), std::max(y0, y1));
        if (cy <= 0.0f) continue;
        for (i32 x = xa; x <= xb; ++x)
            blend_pixel(image, x, y, colour, cy * overlap(static_cast<f32>(x), std::min(x0, x1), std::max(x0, x1)));
    }
}

namespace {

// How much of the pixel whose centre is (fx, fy) lies inside the rounded rectangle, smoothed
// over one pixel from the signed distance to its edge.
f32 rounded_coverage(f32 fx, f32 fy, f32 x0, f32 y0, f32 x1, f32 y1, f32 radius) {
    // At most half the shorter side, so that the corner arcs' centres cannot pass each other.
    radius = std::clamp(radius, 0.0f, std::max(0.0f, 0.5f * std::min(x1 - x0, y1 - y0)));
    // (cx, cy) is the nearest point of the rectangle shrunk by the radius. It differs from the
    // pixel on both axes only in a corner, where the distance to the arc counts; elsewhere the
    // nearest side does. For a 20 x 20 square at the origin with radius 5, the pixel centre (1.5,
    // 1.5) is 4.95 from (5, 5), so it lies 0.05 inside and gets coverage 0.55.
    const f32 cx = std::clamp(fx, x0 + radius, x1 - radius), cy = std::clamp(fy, y0 + radius, y1 - radius);
    const f32 inside = (fx != cx && fy != cy) ? radius - std::hypot(fx - cx, fy - cy)
                                              : std::min({fx - x0, x1 - fx, fy - y0, y1 - fy});
    return clamp01(inside + 0.5f);
}

// Gives `a` at t = 0 and `b` at t = 1, mixing alpha like the other channels.
u32 mix_colours(u32 a, u32 b, f32 t) {
    u32 out = 0;
    for (u32 shift : {0u, 8u, 16u, 24u}) {
        const f32 va = static_cast<f32>((a >> shift) & 0xFF), vb = static_cast<f32>((b >> shift) & 0xFF);
        out |= static_cast<u32>(std::lround(va + (vb - va) * clamp01(t))) << shift;
    }
    return out;
}

}  // namespace

// With no border the inner coverage is 1 throughout, so the panel is all fill.
void fill_rounded_rect(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, f32 radius, u32 colour) {
    draw_panel(image, x0, y0, x1, y1, colour, colour, 0.0f, radius);
}

// Needs x0 <= x1 and y0 <= y1, unlike fill_rect, and a border that fits inside the panel. Each
// pixel is blended just once, in a colour mixed from rim and fill.
void draw_panel(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, u32 fill, u32 edge, f32 border, f32 radius) {
    i32 xa, xb, ya, yb;
    pixel_span(x0, x1, image.width, &xa, &xb);
    pixel_span(y0, y1, image.height, &ya, &yb);
    // Taking the border off the radius keeps both arcs on the same centre: radius 5 and border 2
    // leave 3. A border wider than the radius gives square inner corners.
    const f32 inner_radius = std::max(0.0f, radius - border);
    for (i32 y = ya; y <= yb; ++y)
        for (i32 x = xa; x <= xb; ++x) {
            const f32 fx = static_cast<f32>(x) + 0.5f, fy = static_cast<f32>(y) + 0.5f;
            const f32 outer = rounded_coverage(fx, fy, x0, y0, x1, y1, radius);
            if (outer <= 0.0f) continue;
            // Inside the rim the fill takes the rim's place, so a translucent fill does not
            // show the rim through it.
            const f32 inner = border > 0.0f
                                  ? rounded_coverage(fx, fy, x0 + border, y0 + border, x1 - border, y1 - border, inner_radius)
                                  : 1.0f;
            blend_pixel(image, x, y, mix_colours(edge, fill, inner), outer);
        }
}

void fill_gradient_rect(content::Image& image, f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom) {
    i32 ya, yb;
    pixel_span(y0, y1, image.height, &ya, &yb);
    for (i32 y = ya; y <= yb; ++y) {
        // Taken at the row's centre, so a height of 4 gives 0.125, 0.375, 0.625 and 0.875 and the
        // end colours are only approached. The minimum of 1 avoids dividing by zero.
        const f32 t = clamp01((static_cast<f32>(y) + 0.5f - y0) / std::max(1.0f, y1 - y0));
        const u32 colour = mix_colours(top, bottom, t);
        fill_rect(image, x0, std::max(y0, static_cast<f32>(y)), x1, std::min(y1, static_cast<f32>(y + 1)), colour);
    }
}

// The corners may run either way round and the outline closes itself. Concave shapes work, but
// where an outline crosses itself, doubly enclosed areas stay empty.
void fill_polygon(content::Image& image, const std::vector<Point>& corners, u32 colour) {
    if (corners.size() < 3) return;
    f32 left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const Point& p : corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    i32 xa, xb, ya, yb;
    pixel_span(left, right, image.width, &xa, &xb);
    pixel_span(top, bottom, image.height, &ya, &yb);
    // Even-odd rule at each sample.
    auto inside = [&](f32 x, f32 y) {
        bool in = false;
        // j trails i by one corner and starts at the last, which supplies the closing edge.
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point& a = corners[i];
            const Point& b = corners[j];
            // Flips for each edge crossed to the right of the sample. The one-sided comparison
            // counts a shared corner consistently and skips horizontal edges, so the division
            // never meets b.y == a.y.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    for (i32 y = ya; y <= yb; ++y)
        for (i32 x = xa; x <= xb; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(static_cast<f32>(x) + (static_cast<f32>(sx) + 0.5f) / 4.0f,
                                   static_cast<f32>(y) + (static_cast<f32>(sy) + 0.5f) / 4.0f);
            if (hits) blend_pixel(image, x, y, colour, static_cast<f32>(hits) / 16.0f);
        }
}

namespace {

// Signed distance, in pixels, of a point from the ellipse's rim (positive inside), good near it.
f32 ellipse_depth(f32 x, f32 y, f32 cx, f32 cy, f32 rx, f32 ry) {
    // Scaled so that the rim is the unit circle: r is 1 on it and below 1 inside.
    const f32 nx = (x - cx) / rx, ny = (y - cy) / ry;
    const f32 r = std::hypot(nx, ny);
    // The centre has no gradient direction and would divide zero by zero; the shorter radius is
    // its true depth.
    if (r == 0.0f) return std::min(rx, ry);
    // The gradient's length turns the normalised distance into pixels.
    const f32 g = std::hypot(nx / rx, ny / ry) / r;
    // With radii 10 and 5, a point 9 to the right of the centre has r = 0.9 and g = 0.1, hence a
    // depth of 1 pixel.
    return (1.0f - r) / std::max(g, 1e-6f);
}

}  // namespace

// No depth exceeds the longer radius, so a ring twice that wide leaves no hole.
void fill_ellipse(content::Image& image, f32 cx, f32 cy, f32 rx, f32 ry, u32 colour) {
    draw_ring(image, cx, cy, rx, ry, std::max(rx, ry) * 2.0f, colour);
}

// rx and ry are the outer radii; the width grows inwards from there.
void draw_ring(content::Image& image, f32 cx, f32 cy, f32 rx, f32 ry, f32 width, u32 colour) {
    if (rx <= 0.0f || ry <= 0.0f) return;
    i32 xa, xb, ya, yb;
    // The extra pixel makes room for the smoothing, which reaches half a pixel beyond the rim.
    pixel_span(cx - rx - 1, cx + rx + 1, image.width, &xa, &xb);
    pixel_span(cy - ry - 1, cy + ry + 1, image.height, &ya, &yb);
    for (i32 y = ya; y <= yb; ++y)
        for (i32 x = xa; x <= xb; ++x) {
            const f32 d = ellipse_depth(static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f, cx, cy, rx, ry);
            // The first term fades the outer edge, the second the inner one. At width 2, depths 0,
            // 1 and 2 give 0.5, 1 and 0.5.
            const f32 coverage = std::min(clamp01(d + 0.5f), clamp01(width - d + 0.5f));
            if (coverage > 0.0f) blend_pixel(image, x, y, colour, coverage);
        }
}

// The line is a four-cornered polygon with square ends exactly at a and b; a line of no length
// draws nothing.
void draw_line(content::Image& image, Point a, Point b, f32 width, u32 colour) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (length <= 0.0f) return;
    // The line's normal at half the width: from (0, 5) to (10, 5) at width 2 it is (0, 1), so the
    // corners lie at y = 6 and y = 4.
    const f32 nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
    fill_polygon(image, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
                 colour);
}

// A fighter seen from above, nose up: hull and wings in `hull`, canopy and trim in `trim`.
void draw_fighter_from_above(content::Image& image, f32 cx, f32 cy, f32 size, u32 hull, u32 trim) {
    // The outline is in fractions of the size around the centre, with negative y towards the nose.
    auto at = [&](f32 x, f32 y) { return Point{cx + x * size, cy + y * size}; };
    fill_polygon(image, {at(0, -0.5f), at(0.08f, -0.3f), at(0.1f, 0.1f), at(0.5f, 0.25f), at(0.5f, 0.33f),
                         at(0.12f, 0.3f), at(0.14f, 0.45f), at(-0.14f, 0.45f), at(-0.12f, 0.3f), at(-0.5f, 0.33f),
                         at(-0.5f, 0.25f), at(-0.1f, 0.1f), at(-0.08f, -0.3f)},
                 hull);
    // Canopy and wing tips come after the hull because later shapes blend over earlier ones.
    fill_polygon(image, {at(0, -0.3f), at(0.045f, -0.18f), at(0.04f, -0.05f), at(-0.04f, -0.05f), at(-0.045f, -0.18f)},
                 trim);
    fill_rect(image, cx + 0.44f * size, cy + 0.12f * size, cx + 0.5f * size, cy + 0.3f * size, trim);
    fill_rect(image, cx - 0.5f * size, cy + 0.12f * size, cx - 0.44f * size, cy + 0.3f * size, trim);
}

// Overwrites alpha too, so clear source pixels erase what lies beneath. x and y may be negative;
// whatever falls outside the target is dropped.
void paste(content::Image& target, const content::Image& source, i32 x, i32 y) {
    for (u32 row = 0; row < source.height; ++row) {
        const i32 ty = y + static_cast<i32>(row);
        if (ty < 0 || ty >= static_cast<i32>(target.height)) continue;
        for (u32 col = 0; col < source.width; ++col) {
            const i32 tx = x + static_cast<i32>(col);
            if (tx < 0 || tx >= static_cast<i32>(target.width)) continue;
            target.pixels[static_cast<size_t>(ty) * target.width + static_cast<size_t>(tx)] =
                source.pixels[static_cast<size_t>(row) * source.width + col];
        }
    }
}

content::Image flipped_vertically(const content::Image& image) {
    content::Image out = image;
    for (u32 y = 0; y < image.height; ++y)
        std::copy_n(&image.pixels[static_cast<size_t>(image.height - 1 - y) * image.width], image.width,
                    &out.pixels[static_cast<size_t>(y) * image.width]);
    return out;
}

// Reversing the whole array sends (x, y) to (width - 1 - x, height - 1 - y): in a 3 x 2 picture,
// index 0 goes to 5, the opposite corner.
content::Image turned_half_round(const content::Image& image) {
    content::Image out = image;
    std::reverse(out.pixels.begin(), out.pixels.end());
    return out;
}

}  // namespace demo
