// The particle kinds' vertex shaders run on the device: one quad of known vertices per case,
// drawn into a 32 x 32 target through an orthographic projection of one world plane, and the
// covered pixels, the output colour and the texture coordinates at the quad's centre compared
// with the formulas the shaders implement.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/device.h"
#include "render/shader_library.h"
#include "tests/render/render_fixture.h"

namespace {

// A table of cases drives one loop. Each case carries its vertices, a function that fills its
// shader constants, and the results worked out by hand; the test uploads both, fetches the
// matching shader and vertex declaration, and draws into a fresh target for each quantity it
// checks. Coverage is judged first, and a case that expects a hidden quad stops there. The
// constant array starts from zero for each case and is uploaded whole, so no case inherits
// registers from the one before. The second test builds shaders without drawing and looks at which
// feature keys yield one.
constexpr u32 N = 32;
constexpr f32 PI = 3.14159265f;

struct Rect {
    // a runs along world x in both planes; b runs along y when the case sets plane_xy and along z
    // otherwise.
    f32 a0, a1, b0, b1;  // world extent along the plane's two axes
};

struct Case {
    std::string name;
    u32 kind;
    u32 features;
    // The stride is derived from the length, so each of the four vertices must have the same
    // number of floats, laid out as the kind's declaration expects for these features.
    std::vector<f32> vertices;  // four vertices, in strip order 0, 1, 2, 3
    // Runs on a zeroed array before the test writes registers 0 to 3, so anything a case puts into
    // those four is overwritten by the projection.
    std::function<void(f32 (&)[96][4])> constants;
    bool plane_xy;             // else x-z
    // With nothing here a single covered pixel fails the case, and the colour and uv fields are
    // not looked at.
    std::optional<Rect> rect;  // nothing: the quad is hidden
    std::optional<Colour> colour;
    std::optional<std::array<f32, 2>> uv;
};

void set4(f32 (&c)[96][4], u32 r, f32 x, f32 y, f32 z, f32 w) { c[r][0] = x, c[r][1] = y, c[r][2] = z, c[r][3] = w; }

// Four vertices from a function of the vertex index; corners in the quads' order:
// (-, -), (-, +), (+, -), (+, +).
std::vector<f32> quad(const std::function<std::vector<f32>(f32 sx, f32 sy, u32 i)>& vertex) {
    // In this order a two-triangle strip covers the whole rectangle: 0, 1, 2 is one half and 1, 2,
    // 3 the other.
    const f32 sx[4] = {-1, -1, 1, 1}, sy[4] = {-1, 1, -1, 1};
    std::vector<f32> out;
    for (u32 i = 0; i < 4; ++i) {
        std::vector<f32> v = vertex(sx[i], sy[i], i);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}
// Reinterprets the four bytes instead of converting the value, so a packed ARGB word can sit in
// the float vertex array. A conversion would turn 0xFFFF0000 into about 4.29e9, whose bytes are no
// longer the colour.
f32 colour_bits(u32 argb) {
    f32 f;
    std::memcpy(&f, &argb, 4);
    return f;
}

// The kind-1 frame table for an atlas of A x B and the first and last frame of record 0.
void frame_table(f32 (&c)[96][4], f32 A, f32 B, f32 first, f32 last) {
    // Entry j holds the left edge of column j and the v offset 1 - j / B of row j. This must come
    // before the lines below, which replace single components of registers 8 and 12.
    for (u32 j = 0; j < 8; ++j) set4(c, 8 + j, j / A, 1 - j / B, 1 / A, 1 / B);
    const f32 d = last - first;
    // The frame count is signed and includes both ends. Frames 0 to 3 with A = 2 give a count of 4
    // and a start of 2, so t = 0.25 reaches 2 + 0.25 x 4 = 3. A backward range 3 to 0 gives -4 and
    // a start of 6, and the value falls from there.
    c[8][2] = d >= 0 ? d + 1 : d - 1;
    c[8][3] = d >= 0 ? first + A : first + 1 + A;
    // Overwrites the 1 / B written into this slot by the loop.
    c[12][3] = A;
}

// Identity world, an ambient, a sun from above and a point light far above.
void lights(f32 (&c)[96][4]) {
    // The comparisons convert to 1 or 0, which writes the rows of an identity matrix into
    // registers 4 to 7.
    for (u32 i = 0; i < 4; ++i) set4(c, 4 + i, i == 0, i == 1, i == 2, i == 3);
    // A surface facing up receives ambient, sun and point light in full: (0.1, 0.1, 0.1) + (0.3,
    // 0.2, 0.1) + (0.2, 0.1, 0) = (0.6, 0.4, 0.2). One facing down keeps only the ambient 0.1.
    set4(c, 27, 0.1f, 0.1f, 0.1f, 0);
    set4(c, 28, 0, -1, 0, 0);
    set4(c, 36, 0.3f, 0.2f, 0.1f, 0);
    // At a height of 1000 the direction to the light is practically vertical for every quad in the
    // view, so the sideways distance does not show in the result.
    set4(c, 29, 0.3f, 1000, 0.2f, 0);
    set4(c, 37, 0.2f, 0.1f, 0.0f, 0);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // Kind 1: t = frac(2 x 1 + 0.25) = 0.25; m = VA t + VB t^2 = (0.15, 0, 0.1).
    const auto kind1_vertex = [](f32 phase, std::vector<f32> extra) {
        return quad([=](f32 sx, f32 sy, u32) {
            // The phase and the rate 1 come first, then the 0 or 1 texture corner and the corner
            // offset. The extra floats follow at the end, in the order the enabled features need
            // them.
            std::vector<f32> v = {phase, 1, 0, sx > 0 ? 1.0f : 0.0f, sy > 0 ? 1.0f : 0.0f, 0.1f * sx, 0.05f * sy};
            v.insert(v.end(), extra.begin(), extra.end());
            return v;
        });
    };
    const auto kind1_constants = [](f32 split_low, f32 split_high) {
        return [=](f32 (&c)[96][4]) {
            // Time 2 in x, then the two bounds of the frame split that the first and second draw
            // cases vary.
            set4(c, 55, 2.0f, split_low, split_high, 1);
            set4(c, 60, 0.4f, 0, 0.8f, 0);
            set4(c, 64, 0.8f, 0, -1.6f, 0);
            set4(c, 72, 0, 0, 0, 1);
            // Alpha is a polynomial in t with the square's factor in x and the constant in w: 2 x
            // 0.25 x 0.25 + 0.1 = 0.225.
            set4(c, 68, 2, 0, 0, 0.1f);
            // Colour is this start plus t times register 20: 0.2 + 0.25 x 0.4 = 0.3, 0.4 + 0.1 =
            // 0.5 and 0.6 - 0.1 = 0.5.
            set4(c, 16, 0.2f, 0.4f, 0.6f, 0);
            set4(c, 20, 0.4f, 0.4f, -0.4f, 0);
            frame_table(c, 2, 2, 0, 3);
        };
    };
    // The centre (0.15, 0.1) widened by the corner offsets 0.1 and 0.05.
    const Rect kind1_rect{0.05f, 0.25f, 0.05f, 0.15f};
    // Frame 3 in a 2 x 2 atlas lies in column 3 mod 2 = 1 and row 1, whose cell starts at (0.5, 1
    // - 1/2); half a cell further is (0.75, 0.75).
    out.push_back({"kind 1 recycled", 1, 0, kind1_vertex(0.25f, {}), kind1_constants(0, 99), false, kind1_rect,
                   Colour{0.3f, 0.5f, 0.5f, 0.225f}, std::array<f32, 2>{0.75f, 0.75f}});
    // Feature 32 drops the wrap-around: the unwrapped life is 2 x 1 + 0.25 = 2.25, past 1, so the
    // quad must vanish where the recycled case shows it at t = 0.25.
    out.push_back({"kind 1 single life, born long ago", 1, 32, kind1_vertex(0.25f, {}), kind1_constants(0, 99), false,
                   std::nullopt, std::nullopt, std::nullopt});
    // 2 x 1 - 2.5 = -0.5, before birth. Wrapped it would be 0.5 and visible, so this case tells
    // the two modes apart.
    out.push_back({"kind 1 single life, not yet born", 1, 32, kind1_vertex(-2.5f, {}), kind1_constants(0, 99), false,
                   std::nullopt, std::nullopt, std::nullopt});
    // This and the next case share the bound 3: the frame must be drawn with 3 as the upper bound
    // and hidden with 3 as the lower one, so a particle on the seam appears in exactly one of the
    // two draws.
    out.push_back({"kind 1 frame 3 in the first draw", 1, 0, kind1_vertex(0.25f, {}), kind1_constants(0, 3), false,
                   kind1_rect, std::nullopt, std::nullopt});
    out.push_back({"kind 1 frame 3 not in the second", 1, 0, kind1_vertex(0.25f, {}), kind1_constants(3, 99), false,
                   std::nullopt, std::nullopt, std::nullopt});
    // Wobble: a = 2 pi t = pi / 2, X = 0.2 sin a, amplitude 1.
    out.push_back({"kind 1 wobble", 1, 8, kind1_vertex(0.25f, {1, 1}),
                   [=](f32 (&c)[96][4]) {
                       // Starts from the common constants and overrides a few, so the call must
                       // come first. The offset 0.2 moves the rectangle from 0.05..0.25 to
                       // 0.25..0.45 in x.
                       kind1_constants(0, 99)(c);
                       set4(c, 76, 0.2f, 0, 0, 2 * PI);
                       set4(c, 84, 0, 0, 0, 1);
                   },
                   false, Rect{0.25f, 0.45f, 0.05f, 0.15f}, std::nullopt, std::nullopt});
    // Start position and a spin at angle 0: the corners (0.1, 0.05) become (0.05, -0.1).
    out.push_back({"kind 1 position and spin", 1, 1 | 16, kind1_vertex(0.25f, {0.3f, 0, 0, 0, 0}),
                   [=](f32 (&c)[96][4]) {
                       kind1_constants(0, 99)(c);
                       // Both motion vectors are cleared so that the particle stays at its start x
                       // of 0.3 and only the turn shows: the extents swap to 0.05 in x and 0.1 in
                       // z.
                       set4(c, 60, 0, 0, 0, 0);
                       set4(c, 64, 0, 0, 0, 0);
                   },
                   false, Rect{0.25f, 0.35f, -0.1f, 0.1f}, std::nullopt, std::nullopt});

    // Wobble along the flight path: flying along +z, the sideways term X lands on -x.
    out.push_back({"kind 1 wobble along the path", 1, 8 | 64, kind1_vertex(0.25f, {1, 1}),
                   [=](f32 (&c)[96][4]) {
                       kind1_constants(0, 99)(c);
                       // With no square term the path is a straight 0.4 x 0.25 = 0.1 along z. The
                       // sideways 0.1 then puts the centre at x = -0.1, which gives -0.2..0.
                       set4(c, 60, 0, 0, 0.4f, 0);
                       set4(c, 64, 0, 0, 0, 0);
                       set4(c, 76, 0.1f, 0, 0, 2 * PI);
                       set4(c, 84, 0, 0, 0, 1);
                   },
                   false, Rect{-0.2f, 0.0f, 0.05f, 0.15f}, std::nullopt, std::nullopt});
    // Per-particle vectors A (NORMAL0) and B (TEXCOORD3) instead of the records' constants.
    out.push_back({"kind 1 own vectors", 1, 2 | 4, kind1_vertex(0.25f, {0.4f, 0, 0.8f, 0.8f, 0, -1.6f}),
                   [=](f32 (&c)[96][4]) {
                       kind1_constants(0, 99)(c);
                       // Deliberately absurd values: a shader still reading them would move the
                       // quad by 9 x 0.25 + 9 x 0.0625 = 2.8 and out of view, while the vertex's
                       // own vectors repeat the usual numbers and land on the usual rectangle.
                       set4(c, 60, 9, 9, 9, 0);
                       set4(c, 64, 9, 9, 9, 0);
                   },
                   false, kind1_rect, std::nullopt, std::nullopt});

    // Kind 2 at (0.3, 0, 0.2), lit by ambient, sun and one point light: 0.6, 0.4, 0.2.
    const auto kind2_vertex = [](std::vector<f32> extra) {
        return quad([=](f32 sx, f32 sy, u32) {
            // The texture coordinates span 0..0.5 and 0.25..0.75, so their centres differ and
            // swapped axes would be noticed.
            std::vector<f32> v = {0.5f, 0, 0, 0.25f + 0.25f * sx, 0.5f + 0.25f * sy, 0.1f * sx, 0.1f * sy, 0.3f, 0, 0.2f};
            v.insert(v.end(), extra.begin(), extra.end());
            return v;
        });
    };
    const auto kind2_constants = [](f32 (&c)[96][4]) {
        lights(c);
        // Time is 0, so the phase 0.5 in the vertex is t itself.
        set4(c, 55, 0, 0, 99, 1);
        set4(c, 72, 0, 0, 0, 1);
        set4(c, 68, 0, 0, 0, 0.8f);
    };
    out.push_back({"kind 2 lit", 2, 1, kind2_vertex({}), kind2_constants, false, Rect{0.2f, 0.4f, 0.1f, 0.3f},
                   Colour{0.6f, 0.4f, 0.2f, 0.8f}, std::array<f32, 2>{0.25f, 0.5f}});
    // The square has equal half sizes and turns about its centre, so its rectangle cannot reveal
    // the turn. The colour does: the full 0.6, 0.4, 0.2 shows that the light still counts as
    // falling on the visible side.
    out.push_back({"kind 2 turned over is lit from above", 2, 1 | 8, kind2_vertex({0, PI}), kind2_constants, false,
                   Rect{0.2f, 0.4f, 0.1f, 0.3f}, Colour{0.6f, 0.4f, 0.2f, 0.8f}, std::nullopt});

    // Kind 3: the shape square scaled by 2, moved by VA t = (0.1, 0, 0).
    const auto kind3_vertex = [](f32 normal_y) {
        return quad([=](f32 sx, f32 sy, u32) {
            return std::vector<f32>{0.5f, 0, 0, 0.5f, 0.5f, 0.1f * sx, 0, 0.05f * sy, 0, normal_y, 0};
        });
    };
    const auto kind3_constants = [=](f32 (&c)[96][4]) {
        kind2_constants(c);
        // Replaces the size 1 set by the kind 2 constants, so the half sizes 0.1 and 0.05 become
        // 0.2 and 0.1 around x = 0.2 x 0.5 = 0.1.
        set4(c, 72, 0, 0, 0, 2);
        set4(c, 60, 0.2f, 0, 0, 0);
    };
    out.push_back({"kind 3 lit", 3, 0, kind3_vertex(1), kind3_constants, false, Rect{-0.1f, 0.3f, -0.1f, 0.1f},
                   Colour{0.6f, 0.4f, 0.2f, 0.8f}, std::nullopt});
    // A half turn about x at rate 2 pi (t = 0.5): the square flips in z, the normal points down.
    out.push_back({"kind 3 spun about x", 3, 8,
                   quad([](f32 sx, f32 sy, u32) {
                       // The square is shifted to z 0..0.1 on purpose: centred on the axis it
                       // would cover the same pixels after the half turn. Scaled by 2 and flipped
                       // it must cover -0.2..0.
                       return std::vector<f32>{0.5f, 0, 0, 0.5f, 0.5f, 0.1f * sx, 0, 0.05f * sy + 0.05f, 0, 1, 0, 2 * PI};
                   }),
                   kind3_constants, false, Rect{-0.1f, 0.3f, -0.2f, 0.0f}, Colour{0.1f, 0.1f, 0.1f, 0.8f}, std::nullopt});
    // Unlike the turned-over kind 2 quad, this one keeps its downward normal and so receives the
    // ambient alone.
    out.push_back({"kind 3 facing down is not turned", 3, 0, kind3_vertex(-1), kind3_constants, false,
                   Rect{-0.1f, 0.3f, -0.1f, 0.1f}, Colour{0.1f, 0.1f, 0.1f, 0.8f}, std::nullopt});

    // Kind 4: the alpha rises to 1 at half life.
    for (f32 t : {0.5f, 0.25f}) {
        out.push_back({"kind 4 at t " + std::to_string(t), 4, 0,
                       quad([=](f32 sx, f32 sy, u32) {
                           return std::vector<f32>{t, 0, 0.2f * sx, 0, 0.1f * sy, 0.5f, 0.5f};
                       }),
                       [](f32 (&c)[96][4]) { set4(c, 56, 0.2f, 0.5f, 0.8f, 1); }, false, Rect{-0.2f, 0.2f, -0.1f, 0.1f},
                       Colour{0.2f, 0.5f, 0.8f, 0.5f * std::cos(2 * PI * t - PI) + 0.5f}, std::nullopt});
    }

    // Kind 5: edges emitted at tau in periods a = 3; s = min(3 - tau, 1) widens 0.05 + 0.1 s.
    for (f32 tau : {1.0f, 2.5f, 4.0f}) {
        // The three values of tau give s = 1 (capped), 0.5 and -1, so the cap, the plain slope and
        // the range below zero each get a case.
        const f32 s = std::fmin(3 - tau, 1);
        // At tau = 4 the width is 0.05 - 0.1 = -0.05: the two edges change sides, but the covered
        // strip is still 0.05 either way, hence the absolute value.
        const f32 w = std::fabs(0.05f + 0.1f * s);
        Colour colour;
        const f32 a[4] = {0.1f, 0.2f, 0.3f, 0.4f}, d[4] = {0.5f, 0.4f, 0.3f, 0.2f};
        // Clamped like a colour output. At s = -1 the first three channels fall to 0 or below and
        // only alpha keeps 0.4 - 0.2 = 0.2.
        for (int i = 0; i < 4; ++i) colour[i] = std::fmin(std::fmax(a[i] + s * d[i], 0.0f), 1.0f);
        out.push_back({"kind 5 emitted at " + std::to_string(tau), 5, 0,
                       quad([=](f32 sx, f32 sy, u32) {
                           // sy places the vertex along x, while sx is only the side, which the
                           // shader multiplies by the width to spread the strip in z.
                           return std::vector<f32>{0.2f * sy, 0, 0, 0, 0, sx, tau, 0.5f, 0.5f};
                       }),
                       [](f32 (&c)[96][4]) {
                           set4(c, 55, 3, 1, 0.05f, 0.1f);
                           set4(c, 60, 0.1f, 0.2f, 0.5f, 0.5f);
                           set4(c, 61, 0.1f, 0.2f, 0.3f, 0.4f);
                           set4(c, 62, 0.5f, 0.4f, 0.3f, 0.2f);
                       },
                       false, Rect{-0.2f, 0.2f, -w, w}, colour,
                       s == 1 ? std::optional<std::array<f32, 2>>{{0.15f, 0.05f}} : std::nullopt});
    }

    // Kind 6: one strand x(s) = 0.4 s - 0.2 at z = 0.1, edges 0.05 either side.
    out.push_back({"kind 6 strand", 6, 0,
                   quad([](f32 sx, f32 sy, u32) {
                       const f32 h = -0.05f * sx;
                       // The packed colour unpacks to about 0.5, 0.25, 0.75, 1; register 52 scales
                       // it by 1, 1, 0.5, 0.5 to the expected 0.5, 0.25, 0.375, 0.5.
                       return std::vector<f32>{-h, h, colour_bits(0xFF8040C0), sx < 0 ? 1.0f : 0.0f, sy > 0 ? 1.0f : 0.0f, 4};
                   }),
                   [](f32 (&c)[96][4]) {
                       // The rows hold polynomial coefficients with the linear factor in z and the
                       // constant in w, so x runs from -0.2 at s = 0 to 0.2 at s = 1.
                       set4(c, 4, 0, 0, 0.4f, -0.2f);
                       set4(c, 5, 0, 0, 0, 0.1f);
                       set4(c, 6, 0, 0, 0, 0);
                       set4(c, 7, 0, 0, 0, 0.4f);
                       set4(c, 52, 1, 1, 0.5f, 0.5f);
                       set4(c, 24, 0.1f, 0.5f, 0.25f, 0.5f);
                   },
                   false, Rect{-0.2f, 0.2f, 0.05f, 0.15f}, Colour{0.5f, 0.25f, 0.75f * 0.5f, 0.5f},
                   std::array<f32, 2>{0.5f, 0.35f}});

    // Kind 1000: a quarter of the fall of height 2.
    out.push_back({"kind 1000 falls", 1000, 0,
                   quad([](f32 sx, f32 sy, u32) {
                       // The corners start around y = 0.7 and fall by 0.25 x 2 = 0.5, which leaves
                       // 0.2 with 0.1 on either side. The fall is along y, so the case uses the
                       // x-y plane.
                       return std::vector<f32>{0.25f, 0, 2, 0.1f * sx, 0.7f + 0.1f * sy, 0, 0.5f, 0.5f};
                   }),
                   [](f32 (&)[96][4]) {}, true, Rect{-0.1f, 0.1f, 0.1f, 0.3f}, Colour{1, 1, 1, 1}, std::nullopt});

    // Kind 1001: age 1, t = 0.75, the corners turned a quarter by a zero random value.
    for (f32 alive : {1.0f, 0.0f}) {
        out.push_back({"kind 1001 alive " + std::to_string(alive), 1001, 0,
                       quad([=](f32 sx, f32 sy, u32) {
                           // The start (0.1, 0.2) and the velocity (0.2, -0.1) in x and z put the
                           // centre at (0.3, 0.1) after one second. The quarter turn swaps the
                           // half sizes, so x gets 0.05 and z gets 0.1.
                           return std::vector<f32>{0.5f, 0.5f, alive, 0.5f, 0.5f, 0.1f * sx, 0.05f * sy, 0.1f, 0, 0.2f, 0.2f, -0.1f, 0};
                       }),
                       [](f32 (&c)[96][4]) {
                           set4(c, 55, 1.5f, 0, 0, 0);
                           // Alpha follows -4 t t + 4 t, which at t = 0.75 is -2.25 + 3 = 0.75.
                           set4(c, 68, -4, 4, 0, 0);
                       },
                       false, alive ? std::optional<Rect>(Rect{0.25f, 0.35f, 0.0f, 0.2f}) : std::nullopt,
                       alive ? std::optional<Colour>(Colour{1, 1, 1, 0.75f}) : std::nullopt, std::nullopt});
    }

    // Kind 1002: layer 1 alone, then a bar weighed 1/4 : 3/4 towards layer 2 (0.4 to the right).
    for (f32 bar : {0.0f, 1.0f}) {
        out.push_back({"kind 1002 bar " + std::to_string(bar), 1002, 0,
                       quad([=](f32 sx, f32 sy, u32) {
                           const f32 x = 0.2f * sx, y = 0.05f + 0.05f * sy, s = 0.25f + 0.25f * sx, t = 0.25f + 0.25f * sy;
                           // The two layers differ only in x, by 0.4. Weights of 1/4 and 3/4
                           // therefore shift the quad by 0.75 x 0.4 = 0.3, from -0.2..0.2 to
                           // 0.1..0.5, and leave the texture coordinates alone.
                           return std::vector<f32>{x, y, 1, s, t, x + 0.4f, y, 1, s, t, 2, 1, bar};
                       }),
                       [](f32 (&c)[96][4]) {
                           // bar selects the weights: 0 takes this register, with layer 1 at full
                           // weight, and 1 takes the next.
                           set4(c, 81, 1, 0, 0, 0);
                           set4(c, 82, 0.25f, 0.75f, 0, 0);
                           set4(c, 72, 0.3f, 0.6f, 0.9f, 0.5f);
                           // A scroll added to the texture coordinates: the centre (0.25, 0.25)
                           // becomes (0.35, 0.45).
                           set4(c, 61, 0.1f, 0.2f, 0, 0);
                       },
                       true, bar ? Rect{0.1f, 0.5f, 0, 0.1f} : Rect{-0.2f, 0.2f, 0, 0.1f}, Colour{0.3f, 0.6f, 0.9f, 0.5f},
                       std::array<f32, 2>{0.35f, 0.45f}});
    }

    // Kind 1003: age 1 from (0.1, -0.1) at (0.1, 0.2) a second; dead shots collapse to a point.
    for (f32 alive : {1.0f, 0.0f}) {
        out.push_back({"kind 1003 alive " + std::to_string(alive), 1003, 0,
                       quad([=](f32 sx, f32 sy, u32) {
                           // Fired at time 1 and drawn at time 2, so the centre is (0.1 + 0.1,
                           // -0.1 + 0.2) = (0.2, 0.1).
                           return std::vector<f32>{1, alive, sx > 0 ? 1.0f : 0.0f, sy > 0 ? 1.0f : 0.0f, 0.1f, -0.1f, 0.1f, 0.2f, 0.1f * sx, 0.05f * sy};
                       }),
                       [](f32 (&c)[96][4]) {
                           set4(c, 55, 2, 0, 3.5f, 0);
                           // An atlas of a single frame, so the quad shows the whole texture and
                           // its centre is at (0.5, 0.5).
                           frame_table(c, 1, 1, 0, 0);
                       },
                       false, alive ? std::optional<Rect>(Rect{0.1f, 0.3f, 0.05f, 0.15f}) : std::nullopt, std::nullopt,
                       alive ? std::optional<std::array<f32, 2>>({0.5f, 0.5f}) : std::nullopt});
    }

    // Kind 1004 at a = 1: Q saturates at 1, R = 0.5, S = 0.25.
    out.push_back({"kind 1004 puff", 1004, 0,
                   quad([](f32 sx, f32 sy, u32) {
                       // R = 0.5 halves the corner offsets 0.2 and 0.1. S = 0.25 weighs the first
                       // colour against the second, so red gets 0.25, green 0.75, and alpha 0.25
                       // because the second colour's alpha is 0.
                       return std::vector<f32>{0.1f, 0, 0, 0, 0, 0.2f, 0.2f * sx, 0.1f * sy, 0.5f, 0.5f, 0, 1, 1,
                                               colour_bits(0xFFFF0000), colour_bits(0x0000FF00), 0};
                   }),
                   [](f32 (&c)[96][4]) {
                       set4(c, 55, 1, 0, 3.5f, 0);
                       set4(c, 60, 2, 1, 1, 1);
                       set4(c, 61, 0.1f, 0, 0, 0);
                       set4(c, 62, 0.1f, 0.2f, 0.1f, 0.1f);
                       set4(c, 63, 0.25f, 0, 0, 0);
                   },
                   false, Rect{0.1f, 0.3f, 0.15f, 0.25f}, Colour{0.25f, 0.75f, 0, 0.25f}, std::nullopt});

    // Kind 1005: a quarter of the drift of 0.8.
    out.push_back({"kind 1005 drifts", 1005, 0,
                   quad([](f32 sx, f32 sy, u32) {
                       // The drift runs towards -z: 0.25 x 0.8 = 0.2 moves the centre to z = -0.2.
                       return std::vector<f32>{0.1f * sx, 0, 0.1f * sy, 0.5f, 0.5f, 0.25f, 0, 0.8f};
                   }),
                   [](f32 (&)[96][4]) {}, false, Rect{-0.1f, 0.1f, -0.3f, -0.1f}, std::nullopt,
                   std::array<f32, 2>{0.5f, 0.5f}});
    return out;
}

// Turns a kind code into the index shared by the single kinds' tables. An unlisted code also gives
// 0, the slot of kind 4, so a kind used in a case has to be listed in single_particle_kind_codes.
u32 single_index(u32 kind) {
    for (u32 i = 0; i < SINGLE_PARTICLE_KINDS; ++i)
        if (single_particle_kind_codes[i] == kind) return i;
    return 0;
}

// The ensure call must precede the table reads, since it is what fills the entry. The masks drop
// the features that change the shader but not the vertex layout: 32 and 64 for kind 1, 64 for
// kinds 2 and 3. The pointers are borrowed from the library's tables and the test does not release
// them.
void shader_and_declaration(const Case& c, IDirect3DVertexShader9** shader, IDirect3DVertexDeclaration9** decl) {
    switch (c.kind) {
    case 1: ensure_kind1_shader(c.features); *shader = kind1_shaders[c.features]; *decl = kind1_declarations[c.features & 31]; break;
    case 2: ensure_kind2_shader(c.features); *shader = kind2_shaders[c.features]; *decl = kind2_declarations[c.features & 63]; break;
    case 3: ensure_kind3_shader(c.features); *shader = kind3_shaders[c.features]; *decl = kind3_declarations[c.features & 63]; break;
    default: {
        const u32 i = single_index(c.kind);
        using Ensure = void (*)();
        // One index serves this list, the shader table and the declaration table, so the order
        // here must match single_particle_kind_codes.
        const Ensure ensure[SINGLE_PARTICLE_KINDS] = {ensure_kind4_shader,    ensure_kind5_shader,    ensure_kind6_shader,
                                                      ensure_kind1000_shader, ensure_kind1001_shader, ensure_kind1002_shader,
                                                      ensure_kind1003_shader, ensure_kind1004_shader, ensure_kind1005_shader};
        ensure[i]();
        *shader = single_particle_shaders[i];
        *decl = single_particle_declarations[i];
    }
    }
}

// An N x N target whose pixels are read back as colours.
struct Target {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* previous = nullptr;
    Target() {
        d3d_device->CreateTexture(N, N, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
        texture->GetSurfaceLevel(0, &surface);
        // Takes a reference to the old target, which the destructor gives back after restoring it.
        d3d_device->GetRenderTarget(0, &previous);
        // Setting a render target in Direct3D 9 also resets the viewport to its full size, so clip
        // space maps onto exactly N x N pixels.
        d3d_device->SetRenderTarget(0, surface);
        d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    ~Target() {
        // Restored before the releases, so the device no longer has this surface bound when the
        // object lets go of it.
        d3d_device->SetRenderTarget(0, previous);
        if (previous) previous->Release();
        surface->Release();
        texture->Release();
    }
    std::vector<Colour> read() {
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData needs a system memory surface of the same size and format; the
        // render target itself cannot be locked.
        d3d_device->CreateOffscreenPlainSurface(N, N, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        d3d_device->GetRenderTargetData(surface, copy);
        D3DLOCKED_RECT r;
        copy->LockRect(&r, nullptr, D3DLOCK_READONLY);
        std::vector<Colour> out(N * N);
        for (u32 y = 0; y < N; ++y)
            for (u32 x = 0; x < N; ++x) {
                // Rows are stepped by the pitch, which may exceed N x 4. The bytes of A8R8G8B8 lie
                // in memory as blue, green, red, alpha, hence the order 2, 1, 0, 3.
                const u8* p = static_cast<const u8*>(r.pBits) + y * r.Pitch + x * 4;
                out[y * N + x] = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
            }
        copy->UnlockRect();
        copy->Release();
        return out;
    }
};

using ParticleShadersTest = RenderTest;

TEST_F(ParticleShadersTest, EachKindComputesItsFormulas) {
    ASSERT_TRUE(create());
    // Some cases mirror their quad and so reverse its winding; culling would hide them.
    d3d_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // With blending off the target receives the shader's alpha and colour unmixed, which the
    // comparison relies on.
    d3d_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // A constant white marks coverage independently of the vertex colour, which may be dark or not
    // compared at all.
    IDirect3DPixelShader9* cover = make_pixel_shader("void main() { oC0 = vec4(1.0); }");
    IDirect3DPixelShader9* colour = make_pixel_shader("void main() { oC0 = v0; }");
    IDirect3DPixelShader9* uv = make_pixel_shader("void main() { oC0 = vec4(t0.xy, 0.0, 1.0); }");
    // The plane's centre and scale: world (a, b) to clip ((a - 0.1) S, (b - 0.1) S).
    const f32 S = 2.5f, centre = 0.1f, pixel = 2.0f / (N * S);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        f32 k[96][4] = {};
        // Default identity rows in registers 93 to 95, written before the case's own constants so
        // that a case can replace them.
        for (u32 i = 0; i < 3; ++i) k[93 + i][i] = 1.0f;
        c.constants(k);
        // Written after the case's constants so that the projection holds whatever they set. At
        // world x = 0.5 it gives 2.5 x 0.5 - 0.25 = 1, the right edge.
        set4(k, 0, S, 0, 0, -S * centre);
        if (c.plane_xy) set4(k, 1, 0, S, 0, -S * centre);
        else set4(k, 1, 0, 0, S, -S * centre);
        // Depth is a constant 0.5 and w is 1, so no quad is clipped by depth or distorted by
        // perspective.
        set4(k, 2, 0, 0, 0, 0.5f);
        set4(k, 3, 0, 0, 0, 1);
        d3d_device->SetVertexShaderConstantF(0, &k[0][0], 96);
        IDirect3DVertexShader9* shader = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        shader_and_declaration(c, &shader, &declaration);
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(declaration, nullptr);
        d3d_device->SetVertexDeclaration(declaration);
        d3d_device->SetVertexShader(shader);
        // Bytes per vertex: floats times 4 bytes, divided by 4 vertices. A kind 1 vertex without
        // extras has 7 floats, and the 28 in total give a stride of 28.
        const UINT stride = static_cast<UINT>(c.vertices.size() * 4 / 4);
        const auto draw = [&](IDirect3DPixelShader9* ps) {
            // A new cleared target for each draw, read before its destructor restores the old one,
            // so one pixel shader's output cannot leak into the next check.
            Target target;
            d3d_device->SetPixelShader(ps);
            d3d_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c.vertices.data(), stride);
            return target.read();
        };
        const std::vector<Colour> covered = draw(cover);
        // Pixel centres in world units (clip y points to row 0).
        const auto world_a = [&](u32 x) { return centre + (-1.0f + (x + 0.5f) * 2.0f / N) / S; };
        // Row 0 is the top of the target, so b falls as y grows: row 0 lies at 0.1 + 0.96875 / 2.5
        // = 0.4875.
        const auto world_b = [&](u32 y) { return centre + (1.0f - (y + 0.5f) * 2.0f / N) / S; };
        int wrong = 0, inside = 0;
        for (u32 y = 0; y < N; ++y)
            for (u32 x = 0; x < N; ++x) {
                const bool drawn = covered[y * N + x][0] > 0.5f;
                if (!c.rect) {
                    wrong += drawn;
                    continue;
                }
                const Rect& r = *c.rect;
                const f32 a = world_a(x), b = world_b(y);
                // A band of one pixel on each side of every edge is left undecided, so
                // rasterisation rules and rounding there cannot fail a case. For 0.05..0.25 only
                // 0.075..0.225 must be covered.
                const bool surely_in = a > r.a0 + pixel && a < r.a1 - pixel && b > r.b0 + pixel && b < r.b1 - pixel;
                const bool surely_out = a < r.a0 - pixel || a > r.a1 + pixel || b < r.b0 - pixel || b > r.b1 + pixel;
                inside += surely_in;
                if ((surely_in && !drawn) || (surely_out && drawn)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        if (!c.rect) continue;
        // Guards against a rectangle so thin that the undecided bands swallow it, which would let
        // a missing quad pass.
        EXPECT_GT(inside, 0);
        // The pixel nearest the rectangle's centre.
        const f32 ma = (c.rect->a0 + c.rect->a1) / 2, mb = (c.rect->b0 + c.rect->b1) / 2;
        // The inverse of world_a: a centre at 0.15 gives (0.05 x 2.5 + 1) x 16 = 18. The row below
        // inverts world_b in the same way.
        const u32 px = static_cast<u32>(std::floor(((ma - centre) * S + 1.0f) * N / 2.0f));
        const u32 py = static_cast<u32>(std::floor((1.0f - (mb - centre) * S) * N / 2.0f));
        // Both values index the pixel vector, so a centre outside the view must stop the test
        // here.
        ASSERT_LT(px, N);
        ASSERT_LT(py, N);
        // Interpolated values at that pixel differ from the centre's by at most half a pixel's slope.
        const f32 tolerance = 0.03f;
        if (c.colour) {
            const Colour got = draw(colour)[py * N + px];
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], (*c.colour)[i], tolerance) << "colour " << i;
        }
        if (c.uv) {
            const Colour got = draw(uv)[py * N + px];
            const f32 slope = 0.08f;  // uv changes by up to 1 across a quad about 8 pixels wide
            EXPECT_NEAR(got[0], (*c.uv)[0], slope) << "u";
            EXPECT_NEAR(got[1], (*c.uv)[1], slope) << "v";
        }
    }
    // Unbound first, so the device drops its hold on the pixel shaders before they are released.
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    cover->Release();
    colour->Release();
    uv->Release();
}

TEST_F(ParticleShadersTest, KeysWithoutCodeStayEmpty) {
    ASSERT_TRUE(create());
    // Feature 64 only steers the wobble of feature 8, so the key without 8 must leave its table
    // entry null, while the key below, which includes 8, must produce a shader.
    ensure_kind1_shader(64);  // wobble along the path without the wobble
    EXPECT_EQ(kind1_shaders[64], nullptr);
    ensure_kind1_shader(64 | 8 | 4 | 2 | 1);
    EXPECT_NE(kind1_shaders[64 | 8 | 4 | 2 | 1], nullptr);
    // 127 sets all seven feature bits at once, the key with the most vertex inputs and code to fit
    // into one shader.
    ensure_kind2_shader(127);
    ensure_kind3_shader(127);
    EXPECT_NE(kind2_shaders[127], nullptr);
    EXPECT_NE(kind3_shaders[127], nullptr);
}

}  // namespace
