// Kinds 5, 6, 1000 and 1005: the ribbon trail written in a ring as the emitter moves, the beam
// of strands with its width profile, colour ramp and hit test, streaks in a pyramid volume and
// sprites scattered on a strip of ground.
#include <cmath>
#include <cstring>

#include "compat/crt/rand.h"
#include "render/particle_elements.h"
#include "scene/particle_generators.h"
#include "scene/particle_system.h"
#include "scene/play_state.h"

namespace {

// These routines fill the vertex buffers of four particle kinds, four vertices to a quad. Each
// generator locks the buffer, gives up with false and the system untouched if the lock fails,
// writes every quad and unlocks. The ribbon is then continued by emit_ribbon_segments, which
// overwrites the ring quad by quad and carries the last point, side and time from one call to the
// next. The beam's shape comes from curves and waves in the parameter block; the generator and the
// hit test share beam_half_width, so a change there moves both the drawn and the tested width.
constexpr f32 TWO_PI = 6.2831855f;

void put(f32* v, Vec3 a) { v[0] = a.x, v[1] = a.y, v[2] = a.z; }

// The four coefficients lie in consecutive words from a byte offset, highest power first. At t = 0
// the result is the word at offset + 12, at t = 1 the sum of all four.
f32 cubic_at(const ParticleSystem& s, u32 offset, f32 t) {
    const f32 k3 = particle_param_f32(s, offset), k2 = particle_param_f32(s, offset + 4);
    const f32 k1 = particle_param_f32(s, offset + 8), k0 = particle_param_f32(s, offset + 12);
    return ((k3 * t + k2) * t + k1) * t + k0;
}

// The sine wave term (sin((t f + phase) 2 pi) + 1) x 0.5 x amplitude of three block words.
f32 wave(const ParticleSystem& s, u32 offset, f32 t) {
    const f32 f = particle_param_f32(s, offset), phase = particle_param_f32(s, offset + 4);
    // Adding 1 and halving moves the sine into 0..1, so the term swings between 0 and the
    // amplitude and does not change sign. With f = 0 and phase = 0.25 it stays at the full
    // amplitude.
    return (std::sin((t * f + phase) * TWO_PI) + 1.0f) * 0.5f * particle_param_f32(s, offset + 8);
}

// An infinite or NaN input gives 0, even positive infinity, which a plain clamp would turn into 1.
f32 clamp01(f32 x) { return std::isfinite(x) ? std::fmin(std::fmax(x, 0.0f), 1.0f) : 0.0f; }

u32 beam_colour(const ParticleSystem& s, f32 t) {
    // This weight blends bytes 0 to 2 of the two colours, and the next one blends byte 3 alone.
    // Clamping keeps each mixed byte within 0..255 before the cast.
    const f32 alpha = clamp01(cubic_at(s, 44, t) - wave(s, 60, t));
    const f32 beta = clamp01(cubic_at(s, 72, t) - wave(s, 88, t));
    const u8* a = s.params + 36;
    const u8* b = s.params + 40;
    // A weight of 1 gives the first colour and 0 the second: k = 0.25 with bytes 200 and 100 gives
    // 50 + 75 = 125.
    auto mix = [](f32 k, u8 x, u8 y) { return static_cast<u32>(k * x + (1.0f - k) * y) & 0xFF; };
    return mix(beta, a[3], b[3]) << 24 | mix(alpha, a[0], b[0]) << 16 | mix(alpha, a[1], b[1]) << 8 |
           mix(alpha, a[2], b[2]);
}

// The constant register of strand s, where the draw loads its placement.
u32 strand_register(u32 s) {
    // Each strand owns four registers, in three blocks that do not overlap: strands 0-4 start at 4
    // to 20, 5-13 at 60 to 92 and 14-20 at 28 to 52. The draw must use the same mapping, since the
    // vertices carry the number.
    if (s <= 4) return 4 * s + 4;
    if (s <= 13) return 4 * s + 40;
    if (s <= 20) return 4 * s - 28;
    return 4;
}

}  // namespace

f32 beam_half_width(const ParticleSystem& s, f32 t) {
    const f32 scale = particle_param_f32(s, 16);
    f32 w = wave(s, 20, t);
    // The flag decides whether the wave grows with the beam. With curve 0.5, scale 2 and wave 0.3
    // the half width is 1.6 when it is set and 1.3 when it is clear.
    if (particle_param_u32(s, 32)) w *= scale;
    return cubic_at(s, 0, t) * scale + w;
}

// ---- kind 5 -------------------------------------------------------------------------------

bool generate_ribbon(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    const f32 n = static_cast<f32>(system.capacity);
    for (u32 i = 0; i < system.capacity; ++i) {
        f32* q = v + 36 * i;
        // Zeroed positions and sides keep a quad collapsed to a point until the emitter reaches
        // it.
        std::memset(q, 0, 4 * 36);
        // The texture spans the whole ring once, and these coordinates are written only here:
        // emit_ribbon_segments leaves floats 7 and 8 of each vertex alone.
        const f32 u0 = static_cast<f32>(i) / n, u1 = static_cast<f32>(i + 1) / n;
        const f32 uv[4][2] = {{u0, 0.0f}, {u1, 0.0f}, {u0, 1.0f}, {u1, 1.0f}};
        for (u32 k = 0; k < 4; ++k) q[9 * k + 7] = uv[k][0], q[9 * k + 8] = uv[k][1];
    }
    unlock_particle_vertices(system);
    system.ring_cursor = 0;
    system.last_emission_time = 0.0f;
    system.elapsed = 0.0f;
    return true;
}

// Samples the curve at k / n for k below n, so t = 1 is left to the start of the next segment.
// Each quad joins the remembered point, side and time to the new ones.
void ParticleSystem::emit_ribbon_segments(const SegmentCurve& curve, u32 n) {
    if (kind != PARTICLE_RIBBON || n == 0 || capacity == 0) return;
    f32* v = lock_particle_vertices(*this);
    if (!v) return;
    if (last_segment_time == 9999.0f) {
        // The oldest edge has no direction yet: it starts the ribbon at zero width.
        emitter_vector = {0.0f, 0.0f, 0.0f};
        last_point = curve.at(0.0f);
        // Replacing the 9999 marker makes this setup run once per ribbon.
        last_segment_time = 0.0f;
    }
    const f32 span = elapsed - last_emission_time;
    // A tiny period makes n huge, but the ring keeps only the last `capacity` quads: the
    // segments before them are passed over, except the two that give the first kept quad its
    // near edge (the previous point and side). What is left is what the whole walk leaves.
    const u32 first_kept = n > capacity ? n - capacity : 0;
    // With n = 10 and capacity 4, passes 4 and 5 only update the remembered state and passes 6 to
    // 9 write. Two are needed because a side is computed from two successive points.
    const u32 first = first_kept >= 2 ? first_kept - 2 : 0;
    if (ring_cursor >= capacity) ring_cursor = 0;
    // The cursor also moves past the skipped segments, so the quads land where a full walk would
    // put them. The sum is taken in 64 bits so that it cannot wrap.
    ring_cursor = static_cast<u32>((u64(ring_cursor) + first) % capacity);
    for (u32 k = first; k < n; ++k) {
        const f32 t = static_cast<f32>(k) / static_cast<f32>(n);
        const Vec3 p = curve.at(t);
        Vec3 d{last_point.x - p.x, last_point.y - p.y, last_point.z - p.z};
        const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A repeated point has no direction. Its zero vector is kept, which gives a side of zero
        // width instead of a division by zero.
        if (l > 0.0f) d = {d.x / l, d.y / l, d.z / l};
        // Perpendicular to the direction within the x-z plane: (1, 0, 0) gives a side along z. A
        // steep direction yields a shorter side, because only its horizontal part counts.
        const Vec3 side{-d.z, 0.0f, d.x};
        const f32 time = t * span + last_emission_time;
        if (k >= first_kept) {
            f32* q = v + 36 * ring_cursor;
            // The near edge reuses the far edge of the previous quad exactly, so neighbouring
            // quads meet without a gap. Vertices 0 and 2 are near, 1 and 3 far, matching the order
            // of the texture coordinates.
            const Vec3 negative_edge{-emitter_vector.x, -emitter_vector.y, -emitter_vector.z};
            put(q + 0, last_point), put(q + 3, negative_edge), q[6] = last_segment_time;
            put(q + 18, last_point), put(q + 21, emitter_vector), q[24] = last_segment_time;
            put(q + 9, p), put(q + 12, {-side.x, -side.y, -side.z}), q[15] = time;
            put(q + 27, p), put(q + 30, side), q[33] = time;
        }
        emitter_vector = side;
        last_point = p;
        last_segment_time = time;
        ring_cursor = (ring_cursor + 1) % capacity;
    }
    unlock_particle_vertices(*this);
    // Advances by whole segment periods, not to elapsed, so the unused fraction carries over. With
    // word 0 at 2, capacity 100 and n = 3 the step is 0.06.
    last_emission_time += static_cast<f32>(n) * particle_param_f32(*this, 0) / static_cast<f32>(capacity);
}

// ---- kind 6 -------------------------------------------------------------------------------

bool generate_beam(ParticleSystem& system) {
    u32 strands = particle_param_u32(system, 132);
    // Zero strands would divide by zero below, and the upper limit keeps every strand within the
    // register table.
    if (strands < 1) strands = 1;
    if (strands > 20) strands = 20;
    const u32 n = system.capacity / strands;
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    // The division by strands may leave quads over, such as 10 of 50 with 20 strands; they stay
    // zeroed.
    std::memset(v, 0, u64(system.capacity) * 4 * 24);
    for (u32 s = 0; s < strands; ++s) {
        const f32 reg = static_cast<f32>(strand_register(s));
        for (u32 k = 0; k < n; ++k) {
            const f32 t0 = static_cast<f32>(k) / static_cast<f32>(n), t1 = static_cast<f32>(k + 1) / static_cast<f32>(n);
            // Both ends are evaluated from the same functions, so the end of quad k has the width
            // and colour that quad k + 1 starts with.
            const f32 h0 = beam_half_width(system, t0), h1 = beam_half_width(system, t1);
            const u32 c0 = beam_colour(system, t0), c1 = beam_colour(system, t1);
            const f32 rows[4][5] = {{h0, -h0, 0, 1.0f, t0}, {h1, -h1, 0, 1.0f, t1}, {-h0, h0, 0, 0.0f, t0},
                                    {-h1, h1, 0, 0.0f, t1}};
            f32* q = v + (u64(s) * n + k) * 24;
            for (u32 i = 0; i < 4; ++i) {
                std::memcpy(q + 6 * i, rows[i], sizeof rows[i]);
                // The colour replaces the row's third float as raw bits; a numeric conversion
                // would destroy the packed bytes. Odd rows are the far end.
                std::memcpy(q + 6 * i + 2, (i & 1) ? &c1 : &c0, 4);
                q[6 * i + 5] = reg;
            }
        }
    }
    unlock_particle_vertices(system);
    return true;
}

int ParticleSystem::hit_test_beam(Vec3 point, f32 radius_x, f32 radius_z) {
    const f32 one = 1.0f;
    // The block reports where the beam is cut: 1 means unobstructed, and a hit replaces it with
    // the fraction reached.
    std::memcpy(params + 140, &one, 4);
    const u32 count = live_quads(*this);
    const f32 scale = particle_param_f32(*this, 16);
    // Tests the amplitude word of the width wave, so a beam with a negligible wave skips the sine
    // on each step.
    const bool waving = particle_param_f32(*this, 28) > 0.001f;
    for (u32 u = 0; u < count; ++u) {
        const f32 t = static_cast<f32>(u) / static_cast<f32>(count);
        // Scales x by 2.4 about the view centre, while z scales about zero. A curve value of 1
        // with the centre at 0.5 gives 1.7.
        const f32 X = (cubic_at(*this, 164, t) - view_centre_x) * 2.4f + view_centre_x;
        const f32 Z = cubic_at(*this, 180, t) * 2.4f;
        const f32 W = waving ? beam_half_width(*this, t) : cubic_at(*this, 0, t) * scale;
        bool hit;
        // A zero radius_z selects the round test, which counts the beam's width: radius 3 and
        // reach 4 hit within distance 5. The box test below ignores the width.
        if (radius_z == 0.0f) {
            const f32 reach = 2.4f * W;
            hit = (point.z - Z) * (point.z - Z) + (point.x - X) * (point.x - X) < radius_x * radius_x + reach * reach;
        } else {
            hit = std::fabs(X - point.x) < radius_x && std::fabs(Z - point.z) < radius_z;
        }
        if (hit) {
            if (hit_callback) hit_callback(Vec3{X, 0.0f, Z});
            std::memcpy(params + 140, &t, 4);
            // The walk runs from t = 0, so the hit nearest the beam's start wins.
            return 1;
        }
    }
    return 0;
}

// ---- kind 1000 ----------------------------------------------------------------------------

bool generate_streaks(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    const f32 speed = particle_param_f32(system, 0);
    for (u32 i = 0; i < system.capacity; ++i) {
        const f32 phase = random_unit();
        f32 x, y, z;
        do {
            x = random_signed();
            z = random_signed();
            // Here y only filters the draw: a point is kept when y reaches both |x| and |z|, which
            // makes points far from the centre rarer.
            y = random_unit();
        } while (y < std::fabs(x) || y < std::fabs(z));
        x *= 2.2f;
        z *= 2.2f;
        const f32 m = std::fmax(std::fabs(x), std::fabs(z));
        // H falls linearly from 6 at the centre to 0 at the rim; m = 1.1 gives 3. Dividing the
        // speed by H gives every streak the same rate times H.
        const f32 H = (2.2f - m) * 2.7272727f;
        const f32 rate = H > 0.0f ? speed / H : 0.0f;
        f32 nx = x, nz = z;
        const f32 l = std::sqrt(x * x + z * z);
        if (l > 0.0f) nx /= l, nz /= l;
        // The offset is perpendicular to the direction from the centre, making the streak 0.005
        // wide. A point exactly at the centre gets no width.
        const f32 ox = nz * 0.0025f, oz = -nx * 0.0025f;
        const f32 rows[4][8] = {{phase, rate, H, x - ox, H - 0.08f, z - oz, 0.0f, 1.0f},
                                {phase, rate, H, x - ox, H + 0.08f, z - oz, 0.0f, 0.0f},
                                {phase, rate, H, x + ox, H - 0.08f, z + oz, 1.0f, 1.0f},
                                {phase, rate, H, x + ox, H + 0.08f, z + oz, 1.0f, 0.0f}};
        std::memcpy(v + 32 * i, rows, sizeof rows);
    }
    unlock_particle_vertices(system);
    system.ring_cursor = 0;
    system.last_emission_time = 0.0f;
    system.elapsed = 0.0f;
    return true;
}

// ---- kind 1005 ----------------------------------------------------------------------------

bool generate_ground_sprites(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    const u32 K = particle_param_divisor(system, 2560), R = particle_param_divisor(system, 2564);
    auto f = [&](u32 offset) { return particle_param_f32(system, offset); };
    auto w32 = [&](u32 offset) { return particle_param_u32(system, offset); };
    for (u32 i = 0; i < system.capacity; ++i) {
        // The first threshold not below u picks the type, so the words at 0 must rise: with 0.2
        // and 1.0, a draw of 0.5 takes type 1.
        const f32 u = random_unit();
        // A draw above every threshold takes the last type instead of reading past the arrays.
        u32 t = 0;
        while (t < 63 && !(f(4 * t) >= u)) ++t;
        const f32 cx = 2.2f * random_signed();
        const f32 w = random_range(f(512 + 4 * t), f(768 + 4 * t));
        // A set flag reuses the first half size, giving a square sprite without a second draw.
        const f32 d = w32(1792 + 4 * t) ? w : random_range(f(1024 + 4 * t), f(1280 + 4 * t));
        f32 corners[4][2] = {{cx - w, 2.2f - d}, {cx - w, 2.2f + d}, {cx + w, 2.2f - d}, {cx + w, 2.2f + d}};
        if (w32(1536 + 4 * t)) {
            const f32 theta = static_cast<f32>(crt::rand()) * 0.00019175345f;
            const f32 s = std::sin(theta), c = std::cos(theta);
            // Turns the corners about (cx, 2.2) in their original order, so the texture
            // coordinates below still match.
            const f32 turned[4][2] = {{cx - c * w - s * d, 2.2f + s * w - c * d},
                                      {cx - c * w + s * d, 2.2f + s * w + c * d},
                                      {cx + c * w - s * d, 2.2f - s * w - c * d},
                                      {cx + c * w + s * d, 2.2f - s * w + c * d}};
            std::memcpy(corners, turned, sizeof corners);
        }
        const u32 frame = random_frame(w32(2048 + 4 * t), w32(2304 + 4 * t));
        // The frame counts along rows of K cells: with K = 4 and R = 2, frame 5 covers 0.25..0.5
        // across and 0.5..1 down.
        const f32 c0 = f32(frame % K) / f32(K), c1 = f32(frame % K + 1) / f32(K);
        const f32 r0 = f32(frame / K) / f32(R), r1 = f32(frame / K + 1) / f32(R);
        const f32 uv[4][2] = {{c0, r1}, {c0, r0}, {c1, r1}, {c1, r0}};
        // A draw of its own: the one that chose the type would put each type in its own band of
        // the strip.
        const f32 phase = random_unit();
        const f32 speed = f(256 + 4 * t) * 0.002f;
        for (u32 k = 0; k < 4; ++k) {
            const f32 row[8] = {corners[k][0], 0.0f, corners[k][1], uv[k][0], uv[k][1], phase, speed, 4.4f};
            std::memcpy(v + 32 * i + 8 * k, row, sizeof row);
        }
    }
    unlock_particle_vertices(system);
    system.ring_cursor = 0;
    system.last_emission_time = 0.0f;
    system.elapsed = 0.0f;
    return true;
}
