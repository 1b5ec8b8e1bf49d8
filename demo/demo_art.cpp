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

content::Image water_image(u32 size, f32 phase) {
    content::Image image = blank(size, size);
    const f32 s = static_cast<f32>(size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            // Whole periods across the tile, so the sea tiles without seams.
            const f32 u = static_cast<f32>(x) / s * 2.0f * kPi, v = static_cast<f32>(y) / s * 2.0f * kPi;
            const f32 p = phase * 2.0f * kPi;
            const f32 w = 0.5f + 0.25f * std::sin(2.0f * u + p) + 0.25f * std::sin(3.0f * v - p + std::sin(u));
            at(image, x, y) = mix(0xFF0A3050u, 0xFF5AB0D8u, w * w);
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
