// Reads a screenshot of the whole X screen (the XWD file that `xwd -root` writes) and checks that
// the game's picture fills its window: inside the window, the picture's place (the window itself,
// or for a window of another shape than the picture the largest place of the picture's shape,
// centred) is drawn up to its four edges, and everything else on screen is black (the bars, and
// the screen outside the window).
//
//   window_picture_check FILE X Y WIDTH HEIGHT PICTURE_WIDTH PICTURE_HEIGHT
//
// X, Y, WIDTH, HEIGHT: the window on screen; PICTURE_WIDTH x PICTURE_HEIGHT: the game's back
// buffer. Exit status 0 when the screenshot passes, 1 when it does not (with the reason on
// standard output), 2 for a file that cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/win32/picture_fit.h"

namespace {

struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row 0 at the top
    std::uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

std::uint32_t big_endian(const std::vector<unsigned char>& d, size_t at) {
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

int shift_of(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

// The XWD header's 25 big-endian words, then the window name, then the colour map, then the
// pixels; only 24- and 32-bit true-colour ZPixmaps are read (what Xvfb gives at depth 24).
bool read_xwd(const char* path, Screen* out, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return *why = "too short for an XWD header", false;
    const std::uint32_t header_size = big_endian(d, 0), format = big_endian(d, 8), width = big_endian(d, 16),
                        height = big_endian(d, 20), byte_order = big_endian(d, 28), bits = big_endian(d, 44),
                        line = big_endian(d, 48), red = big_endian(d, 56), green = big_endian(d, 60),
                        blue = big_endian(d, 64), colours = big_endian(d, 76);
    if (format != 2 || (bits != 32 && bits != 24)) return *why = "not a 24- or 32-bit ZPixmap", false;
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || line < width * (bits / 8))
        return *why = "an impossible size", false;
    const size_t pixels = size_t(header_size) + size_t(colours) * 12;
    if (pixels > d.size() || d.size() - pixels < size_t(line) * height) return *why = "pixels missing", false;
    out->width = int(width), out->height = int(height);
    out->rgb.resize(size_t(width) * height);
    const int rs = shift_of(red), gs = shift_of(green), bs = shift_of(blue);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &d[pixels + size_t(y) * line + size_t(x) * (bits / 8)];
            std::uint32_t v = 0;
            for (std::uint32_t b = 0; b < bits / 8; ++b)
                v |= std::uint32_t(p[b]) << (byte_order == 0 ? 8 * b : 8 * (bits / 8 - 1 - b));
            out->rgb[size_t(y) * width + x] = ((v & red) >> rs) << 16 | ((v & green) >> gs) << 8 | ((v & blue) >> bs);
        }
    return true;
}

int brightness(std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

struct Rect {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The mean brightness of a band of the screen.
int mean_brightness(const Screen& s, Rect r) {
    long long sum = 0, n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) sum += brightness(s.at(x, y)), ++n;
    return n ? int(sum / n) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::printf("usage: %s FILE X Y WIDTH HEIGHT PICTURE_WIDTH PICTURE_HEIGHT\n", argv[0]);
        return 2;
    }
    Screen screen;
    std::string why;
    if (!read_xwd(argv[1], &screen, &why)) {
        std::printf("%s: %s\n", argv[1], why.c_str());
        return 2;
    }
    const int wx = std::atoi(argv[2]), wy = std::atoi(argv[3]), ww = std::atoi(argv[4]), wh = std::atoi(argv[5]);
    const int pw = std::atoi(argv[6]), ph = std::atoi(argv[7]);
    const Rect window = {wx, wy, wx + ww, wy + wh};
    if (window.x0 < 0 || window.y0 < 0 || window.x1 > screen.width || window.y1 > screen.height || ww < 8 || wh < 8) {
        std::printf("the window %dx%d at %d,%d is not on the %dx%d screen\n", ww, wh, wx, wy, screen.width,
                    screen.height);
        return 1;
    }
    const win32::PictureArea fit = win32::fit_picture(pw, ph, ww, wh);
    const Rect picture = {wx + fit.x, wy + fit.y, wx + fit.x + fit.width, wy + fit.y + fit.height};
    std::printf("screen %dx%d, window %dx%d at %d,%d, picture %dx%d at %d,%d\n", screen.width, screen.height, ww, wh, wx,
                wy, fit.width, fit.height, picture.x0, picture.y0);

    bool ok = true;
    // The picture reaches its four edges: bands two pixels in from each, three wide, are drawn.
    const Rect edges[4] = {{picture.x0 + 2, picture.y0 + 2, picture.x1 - 2, picture.y0 + 5},
                           {picture.x0 + 2, picture.y1 - 5, picture.x1 - 2, picture.y1 - 2},
                           {picture.x0 + 2, picture.y0 + 2, picture.x0 + 5, picture.y1 - 2},
                           {picture.x1 - 5, picture.y0 + 2, picture.x1 - 2, picture.y1 - 2}};
    const char* edge_names[4] = {"top", "bottom", "left", "right"};
    for (int i = 0; i < 4; ++i) {
        const int mean = mean_brightness(screen, edges[i]);
        if (mean < 30) {
            std::printf("the picture's %s edge is not drawn (mean brightness %d)\n", edge_names[i], mean);
            ok = false;
        }
    }
    // Everything outside the picture is black: the bars inside the window and the rest of the screen.
    long long lit = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (!picture.contains(x, y) && brightness(screen.at(x, y)) > 24) {
                if (!lit) first_x = x, first_y = y;
                ++lit;
            }
    if (lit) {
        std::printf("%lld pixels outside the picture are not black, the first at %lld,%lld (%s the window)\n", lit,
                    first_x, first_y, window.contains(int(first_x), int(first_y)) ? "inside" : "outside");
        ok = false;
    }
    std::printf("%s\n", ok ? "the picture fills its place" : "the picture does not fill its place");
    return ok ? 0 : 1;
}
