// Pictures and sounds of the demo data. Everything is a pure function of its arguments, so two
// runs write the same bytes.
#include "demo/demo_art.h"

#include <algorithm>
#include <cmath>

#include "content/ogg_writer.h"
#include "content/wav_writer.h"

namespace demo {

namespace {

constexpr f32 kPi = 3.14159265f;

u32 channel(u32 colour, u32 shift) { return (colour >> shift) & 0xFF; }

u32 mix(u32 a, u32 b, f32 t) {
    t = std::clamp(t, 0.0f, 1.0f);
    u32 out = 0;
    for (u32 shift : {0u, 8u, 16u, 24u}) {
        const f32 v = static_cast<f32>(channel(a, shift)) * (1.0f - t) + static_cast<f32>(channel(b, shift)) * t;
        out |= static_cast<u32>(std::lround(v)) << shift;
    }
    return out;
}

u32 with_alpha(u32 colour, f32 alpha) {
    return (colour & 0x00FFFFFFu) | (static_cast<u32>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24);
}

// A hash noise in 0..1 for the cell.
f32 noise(u32 x, u32 y, u32 seed) {
    u32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<f32>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

content::Image blank(u32 width, u32 height, u32 colour = 0) {
    content::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, colour);
    return image;
}

u32& at(content::Image& image, u32 x, u32 y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; }

i16 to_sample(f32 v) { return static_cast<i16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

content::Image gradient_image(u32 width, u32 height, u32 top, u32 bottom, u32 seed) {
    content::Image image = blank(width, height);
    const u32 spacing = 8 + seed % 24;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            u32 c = mix(top, bottom, static_cast<f32>(y) / static_cast<f32>(height - 1));
            if ((x + y) % spacing < 2) c = mix(c, 0xFFFFFFFFu, 0.12f);
            at(image, x, y) = c | 0xFF000000u;
        }
    return image;
}

content::Image frame_image(u32 width, u32 height, u32 fill, u32 edge, u32 border) {
    content::Image image = blank(width, height);
    const f32 radius = static_cast<f32>(std::min(width, height)) * 0.12f;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            // Distance inside the rounded rectangle.
            const f32 fx = static_cast<f32>(x) + 0.5f, fy = static_cast<f32>(y) + 0.5f;
            const f32 cx = std::clamp(fx, radius, static_cast<f32>(width) - radius);
            const f32 cy = std::clamp(fy, radius, static_cast<f32>(height) - radius);
            const f32 d = radius - std::hypot(fx - cx, fy - cy);
            const f32 inside = std::min({fx, fy, static_cast<f32>(width) - fx, static_cast<f32>(height) - fy, d + radius});
            if (d < 0.0f) continue;
            at(image, x, y) = inside < static_cast<f32>(border) ? edge : mix(fill, edge, 0.15f * fy / static_cast<f32>(height));
        }
    return image;
}

content::Image spot_image(u32 size, u32 colour) {
    content::Image image = blank(size, size);
    const f32 c = static_cast<f32>(size) * 0.5f;
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 r = std::hypot(static_cast<f32>(x) + 0.5f - c, static_cast<f32>(y) + 0.5f - c) / c;
            const f32 a = std::clamp(1.0f - r, 0.0f, 1.0f);
            at(image, x, y) = with_alpha(mix(colour, 0xFFFFFFFFu, a * a), std::sqrt(a));
        }
    return image;
}

content::Image face_image(u32 size, u32 skin, u32 back, u32 hair) {
    content::Image image = blank(size, size, back | 0xFF000000u);
    const f32 s = static_cast<f32>(size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 fx = (static_cast<f32>(x) + 0.5f) / s, fy = (static_cast<f32>(y) + 0.5f) / s;
            const f32 head = std::hypot((fx - 0.5f) / 0.26f, (fy - 0.45f) / 0.32f);
            const f32 body = std::hypot((fx - 0.5f) / 0.45f, (fy - 1.05f) / 0.3f);
            u32 c = back | 0xFF000000u;
            if (body < 1.0f) c = mix(hair, 0xFF202840u, 0.5f);
            if (head < 1.0f) c = fy < 0.3f ? hair : skin;
            const bool eye = (std::hypot(fx - 0.41f, fy - 0.43f) < 0.03f) || (std::hypot(fx - 0.59f, fy - 0.43f) < 0.03f);
            if (eye) c = 0xFF101010u;
            if (head < 1.0f && std::fabs(fy - 0.6f) < 0.012f && std::fabs(fx - 0.5f) < 0.08f) c = 0xFF803030u;
            at(image, x, y) = c | 0xFF000000u;
        }
    return image;
}

namespace {

// The ripple pattern's height 0..1 at a texel; whole periods across the tile, so the sea tiles
// without seams.
f32 ripple(u32 size, u32 x, u32 y, f32 phase) {
    const f32 s = static_cast<f32>(size);
    const f32 u = static_cast<f32>(x) / s * 2.0f * kPi, v = static_cast<f32>(y) / s * 2.0f * kPi;
    const f32 p = phase * 2.0f * kPi;
    return 0.5f + 0.25f * std::sin(2.0f * u + p) + 0.25f * std::sin(3.0f * v - p + std::sin(u));
}

}  // namespace

content::Image water_image(u32 size, f32 phase) {
    content::Image image = blank(size, size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 w = ripple(size, x, y, phase);
            at(image, x, y) = mix(0xFF0A3050u, 0xFF5AB0D8u, w * w);
        }
    return image;
}

content::Image sea_frame_image(u32 size, f32 phase) {
    content::Image image = blank(size, size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            // The drawing adds the alpha to each channel: a faint glint on the crests only, as an
            // opaque alpha would wash the whole sea out to white.
            const f32 w = ripple(size, x, y, phase);
            const f32 glint = std::max(0.0f, w - 0.75f) * 4.0f;
            // Lighter and softer than the floor: the lights darken it, and no refraction breaks it up.
            at(image, x, y) = with_alpha(mix(0xFF0C4C8Cu, 0xFF64BCF0u, w), 0.16f * glint * glint);
        }
    return image;
}

content::Image hull_image(u32 size, u32 colour) {
    content::Image image = blank(size, size);
    const u32 panel = std::max(4u, size / 4);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            u32 c = colour | 0xFF000000u;
            if (x % panel == 0 || y % panel == 0) c = mix(c, 0xFF000000u, 0.5f);
            if (x % panel == 2 && y % panel == 2) c = mix(c, 0xFFFFFFFFu, 0.6f);
            c = mix(c, 0xFF000000u, 0.15f * noise(x, y, 7));
            at(image, x, y) = c;
        }
    return image;
}

content::Image ground_image(u32 size, u32 seed) {
    content::Image image = blank(size, size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 n = 0.6f * noise(x / 8, y / 8, seed) + 0.4f * noise(x, y, seed + 1);
            at(image, x, y) = n < 0.45f ? mix(0xFF5C7A34u, 0xFF3E5A22u, n) : mix(0xFFC8B07Au, 0xFF9C8458u, n);
        }
    return image;
}

content::Image blocks_image(u32 width, u32 height, u32 count, u32 colour) {
    content::Image image = blank(width, height, 0x80101418u);
    const u32 cell = width / std::max(1u, count);
    for (u32 y = 1; y + 1 < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            const u32 k = x % std::max(1u, cell);
            if (k < 2 || k + 2 > cell) continue;
            at(image, x, y) = mix(colour, 0xFFFFFFFFu, 0.3f * static_cast<f32>(y) / static_cast<f32>(height)) | 0xFF000000u;
        }
    return image;
}

namespace {

// Fills the texels whose centres lie in the box u0..u1 x v0..v1 of the picture (texture
// coordinates, v down from the top row) with paint(fu, fv), fu and fv the position in the box
// from 0 to 1.
template <typename Paint>
void fill_box(content::Image& image, f32 u0, f32 u1, f32 v0, f32 v1, Paint paint) {
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) {
            const f32 u = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(image.width);
            const f32 v = (static_cast<f32>(y) + 0.5f) / static_cast<f32>(image.height);
            if (u < std::min(u0, u1) || u > std::max(u0, u1) || v < std::min(v0, v1) || v > std::max(v0, v1)) continue;
            at(image, x, y) = paint((u - u0) / (u1 - u0), (v - v0) / (v1 - v0));
        }
}

// A rounded panel at fx, fy of its box (0..1 each): the edge colour within `rim` of the border.
u32 panel_at(f32 fx, f32 fy, f32 aspect, f32 rim, u32 fill, u32 edge) {
    const f32 x = fx * aspect, y = fy, r = 0.25f;
    const f32 cx = std::clamp(x, r, aspect - r), cy = std::clamp(y, r, 1.0f - r);
    const f32 d = r - std::hypot(x - cx, y - cy);
    if (d < 0.0f) return 0;
    return d < rim ? edge : fill;
}

// Seven-segment digits: which of the segments a..g (bits 0..6) each digit lights.
constexpr u8 kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Whether the point (fx, fy) of a digit's cell, fy up, lies on a lit segment of the digit.
bool digit_lit(u32 digit, f32 fx, f32 fy) {
    struct Box {
        f32 x0, x1, y0, y1;
    };
    static const Box boxes[7] = {
        {0.22f, 0.78f, 0.80f, 0.92f}, {0.66f, 0.86f, 0.50f, 0.90f}, {0.66f, 0.86f, 0.10f, 0.50f},
        {0.22f, 0.78f, 0.08f, 0.20f}, {0.14f, 0.34f, 0.10f, 0.50f}, {0.14f, 0.34f, 0.50f, 0.90f},
        {0.22f, 0.78f, 0.44f, 0.56f},
    };
    for (u32 s = 0; s < 7; ++s)
        if ((kSegments[digit] >> s & 1) && fx >= boxes[s].x0 && fx <= boxes[s].x1 && fy >= boxes[s].y0 && fy <= boxes[s].y1)
            return true;
    return false;
}

}  // namespace

content::Image hud_panel_image() {
    content::Image image = blank(256, 256);
    // The frame lies turned: its x runs down the texture from v 0.40625, its y to the left from u 1.
    fill_box(image, 1.0f, 0.789f, 0.40625f, 1.0f, [](f32 fy, f32 fx) {
        u32 c = panel_at(fx, fy, 2.83f, 0.05f, 0xB0102030u, 0xFF70B8F0u);
        // Troughs under the two bars and the score (quads 8, 9 and 1..7 in panel units).
        const f32 x = fx * 2.0f - 1.0f, y = fy * 0.708f - 0.354f;
        if (c && x > -0.07f && x < 0.98f && ((y > -0.125f && y < 0.017f) || (y > 0.019f && y < 0.161f))) c = 0xE0000810u;
        if (c && x > -0.78f && x < -0.35f && y > -0.275f && y < -0.154f) c = 0xE0000810u;
        return c;
    });
    // The ten digits side by side, 0.041015625 apart; a digit's cell is shown with its y going
    // down the texture, so each glyph is drawn upside down in the picture.
    for (u32 d = 0; d < 10; ++d) {
        const f32 u0 = 0.003906f + 0.041015625f * static_cast<f32>(d);
        fill_box(image, u0, u0 + 0.041016f, 0.109375f, 0.181641f,
                 [d](f32 fx, f32 fy) { return digit_lit(d, fx, fy) ? 0xFFFFF4B0u : 0u; });
    }
    // The energy and hull bars, 19 frames of a light sweeping along them, 0.04296875 apart up the
    // texture; each bar is filled from its left end to the shown fraction.
    for (u32 k = 0; k < 19; ++k) {
        const f32 t0 = 0.963f - 0.04296875f * static_cast<f32>(k);
        const f32 sweep = static_cast<f32>(k) / 19.0f;
        const struct {
            f32 s0, s1;
            u32 dark, light;
        } bars[2] = {{0.007f, 0.3037f, 0xFF0A6090u, 0xFF60E8FFu}, {0.317f, 0.6206f, 0xFF903010u, 0xFFFFB040u}};
        for (const auto& bar : bars)
            fill_box(image, bar.s0, bar.s1, t0, t0 + 0.034f, [&](f32 fx, f32 fy) {
                const f32 glow = std::max(0.0f, 1.0f - std::fabs(fx - sweep) * 8.0f);
                u32 c = mix(bar.dark, bar.light, 0.35f + 0.4f * fx + 0.5f * glow);
                if (fy < 0.2f || fy > 0.8f) c = mix(c, 0xFF000000u, 0.35f);
                return c;
            });
    }
    // The ammunition gauge: five slots and their lit overlays, both turned like the frame.
    const f32 slot_centres[2][5] = {{0.8073f, 0.8502f, 0.8943f, 0.9372f, 0.97905f},
                                    {0.8079f, 0.8499f, 0.89385f, 0.93675f, 0.97905f}};
    const f32 slot_halves[2][5] = {{0.02039f, 0.0225f, 0.0216f, 0.02129f, 0.02055f},
                                   {0.0198f, 0.02219f, 0.02175f, 0.02114f, 0.02114f}};
    for (u32 lit = 0; lit < 2; ++lit)
        for (u32 i = 0; i < 5; ++i) {
            const f32 c = slot_centres[lit][i], h = slot_halves[lit][i];
            fill_box(image, lit ? 0.742f : 0.691f, lit ? 0.708f : 0.657f, c - h, c + h, [lit](f32 fy, f32 fx) {
                return lit ? panel_at(fx, fy, 1.2f, 0.12f, 0xFFFFC040u, 0xFFFFF0B0u)
                           : panel_at(fx, fy, 1.2f, 0.12f, 0xC0202830u, 0xFF708090u);
            });
        }
    // The boss bar: its frame, then its fill; both with y going up the texture.
    fill_box(image, 0.416063f, 0.912063f, 0.17617969f, 0.14217969f,
             [](f32 fx, f32 fy) { return panel_at(fx, fy, 14.0f, 0.2f, 0xC0300008u, 0xFFE06060u); });
    fill_box(image, 0.416063f, 0.912063f, 0.10782031f, 0.07382031f, [](f32 fx, f32 fy) {
        return mix(mix(0xFFA00010u, 0xFFFF5040u, fx), 0xFFFFFFFFu, 0.3f * (1.0f - std::fabs(fy - 0.5f) * 2.0f));
    });
    return image;
}

content::Image loading_image(u32 top, u32 bottom, u32 bar, u32 seed) {
    // The picture fills the left 0.625 of the texture (320 of 512 pixels); the bar's strip lies to
    // its right at the top, u 0.636424..0.834776 and v 0.0078..0.0626.
    content::Image image = blank(512, 256);
    const content::Image picture = gradient_image(320, 256, top, bottom, seed);
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 320; ++x) at(image, x, y) = picture.pixels[static_cast<size_t>(y) * 320 + x];
    fill_box(image, 0.636424f, 0.834776f, 0.0078f, 0.0626f, [bar](f32 fx, f32 fy) {
        const f32 core = 1.0f - std::fabs(fy - 0.5f) * 2.0f;
        return mix(mix(bar, 0xFF000000u, 0.4f), mix(bar, 0xFFFFFFFFu, 0.5f), 0.3f * fx + 0.7f * core) | 0xFF000000u;
    });
    return image;
}

content::Image fighter_image(u32 size, u32 body, u32 stripe) {
    content::Image image = blank(size, size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 fx = static_cast<f32>(x) / static_cast<f32>(size), fy = static_cast<f32>(y) / static_cast<f32>(size);
            u32 c = mix(body | 0xFF000000u, 0xFFFFFFFFu, 0.25f * (1.0f - fy));
            if (std::fabs(fx - 0.5f) < 0.12f || std::fabs(fx + fy - 1.2f) < 0.06f) c = stripe | 0xFF000000u;
            if (x % (size / 4) == 0) c = mix(c, 0xFF000000u, 0.25f);
            at(image, x, y) = mix(c, 0xFF000000u, 0.08f * noise(x, y, 17));
        }
    return image;
}

// A band across v: bright in the middle, clear at both edges; the same along u (beams, trails).
content::Image band_image(u32 size, u32 colour) {
    content::Image image = blank(size, size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 d = std::fabs((static_cast<f32>(y) + 0.5f) / static_cast<f32>(size) - 0.5f) * 2.0f;
            const f32 a = std::clamp(1.0f - d, 0.0f, 1.0f);
            at(image, x, y) = with_alpha(mix(colour, 0xFFFFFFFFu, a * a), a * (0.85f + 0.15f * noise(x / 4, 0, 3)));
        }
    return image;
}

std::vector<i16> chirp(f32 seconds, f32 from, f32 to, f32 amplitude) {
    const u32 n = static_cast<u32>(seconds * kSoundRate);
    std::vector<i16> out(n);
    f32 phase = 0.0f;
    for (u32 i = 0; i < n; ++i) {
        const f32 t = static_cast<f32>(i) / static_cast<f32>(n);
        phase += 2.0f * kPi * (from + (to - from) * t) / kSoundRate;
        const f32 envelope = std::min(1.0f, t * 40.0f) * (1.0f - t);
        out[i] = to_sample(amplitude * envelope * (std::sin(phase) + 0.3f * std::sin(2.0f * phase)) / 1.3f);
    }
    return out;
}

std::vector<i16> burst(f32 seconds, f32 brightness, f32 amplitude, u32 seed) {
    const u32 n = static_cast<u32>(seconds * kSoundRate);
    std::vector<i16> out(n);
    f32 low = 0.0f;
    u32 state = seed * 2654435761u + 1;
    for (u32 i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const f32 white = static_cast<f32>(state >> 8) / 8388608.0f - 1.0f;
        low += (white - low) * brightness;  // one-pole low-pass: darker for a bigger blast
        const f32 t = static_cast<f32>(i) / static_cast<f32>(n);
        out[i] = to_sample(amplitude * low * std::min(1.0f, t * 200.0f) * std::exp(-4.0f * t) * 2.0f);
    }
    return out;
}

std::vector<i16> hum(f32 seconds, f32 frequency, f32 amplitude) {
    // Whole periods of both tones, so that the loop joins without a click.
    const f32 f1 = std::round(frequency * seconds) / seconds, f2 = std::round(frequency * 1.01f * seconds) / seconds;
    const u32 n = static_cast<u32>(seconds * kSoundRate);
    std::vector<i16> out(n);
    for (u32 i = 0; i < n; ++i) {
        const f32 t = static_cast<f32>(i) / kSoundRate;
        out[i] = to_sample(amplitude * 0.5f * (std::sin(2.0f * kPi * f1 * t) + std::sin(2.0f * kPi * f2 * t)));
    }
    return out;
}

std::vector<u8> wav_bytes(const std::vector<i16>& samples) {
    WavFormat format;
    format.rate = kSoundRate;
    return write_wav(format, samples);
}

std::vector<u8> tune_ogg(f32 seconds, i32 key, f32 tempo) {
    const u32 frames = static_cast<u32>(seconds * kSoundRate);
    std::vector<i16> stereo(static_cast<size_t>(frames) * 2);
    // Semitones above A2 of the roots of i - vi - IV - V, and the chord's intervals.
    const i32 roots[4] = {3, 0, -4, -2};
    const i32 chord[3] = {0, 4, 7};
    const f32 beat = 60.0f / tempo;
    auto pitch = [&](i32 semitone) { return 110.0f * std::pow(2.0f, static_cast<f32>(semitone + key) / 12.0f); };
    f32 bass_phase = 0.0f, lead_phase = 0.0f;
    for (u32 i = 0; i < frames; ++i) {
        const f32 t = static_cast<f32>(i) / kSoundRate;
        const u32 beat_index = static_cast<u32>(t / beat);
        const f32 in_beat = t / beat - static_cast<f32>(beat_index);
        const i32 root = roots[(beat_index / 4) % 4];
        const i32 note = root + chord[beat_index % 3] + 12 * (1 + static_cast<i32>((beat_index / 3) % 2));
        bass_phase += 2.0f * kPi * pitch(root) / kSoundRate;
        lead_phase += 2.0f * kPi * pitch(note) / kSoundRate;
        const f32 bass = 0.35f * std::sin(bass_phase) * (0.6f + 0.4f * std::exp(-3.0f * in_beat));
        const f32 lead = 0.22f * (std::sin(lead_phase) + 0.25f * std::sin(3.0f * lead_phase)) * std::exp(-2.5f * in_beat);
        // Fade in and out over half a second so that the ends do not click.
        const f32 edge = std::min({1.0f, t * 2.0f, (seconds - t) * 2.0f});
        stereo[2 * i] = to_sample(edge * (bass + lead * 0.8f));
        stereo[2 * i + 1] = to_sample(edge * (bass * 0.9f + lead));
    }
    return encode_ogg_vorbis(stereo, 2, kSoundRate, 0.1f);
}

}  // namespace demo
