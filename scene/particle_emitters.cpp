// Kinds 1001 to 1004: projectiles of five quads and single-quad shots flying over the ground,
// both hit-testable; billboard puffs with a lifetime, compacted by their draw (in render/); and
// the 22 fixed quads of the HUD panel.
#include <cmath>
#include <cstring>
#include <utility>

#include "render/object_passes.h"
#include "scene/particle_generators.h"
#include "scene/particle_system.h"
#include "scene/play_state.h"

namespace {

// Floats per vertex. For projectiles: 0 life rate, 1 emission time, 2 alive flag, 3 and 4 texture
// position, 5 and 6 corner offset, 7 to 9 origin, 10 and 11 velocity in x and z, 12 a random
// value.
constexpr u32 PROJECTILE_FLOATS = 13;
// For shots: 0 emission time, 1 alive flag, 2 and 3 texture position, 4 and 5 origin x and z, 6
// and 7 velocity, 8 and 9 the turned corner offset.
constexpr u32 SHOT_FLOATS = 10;
// For the panel: position in 0 to 2 and texture position in 3 and 4, the same five for the second
// layer in 5 to 9, then slot, parameter and bar.
constexpr u32 HUD_FLOATS = 13;

// The x and z of the unit flight direction at the angle (radians).
std::pair<f32, f32> flight_direction(f32 angle) {
    Vec3 d;
    rotate_vector_degrees(&d, 0.0f, angle * 57.29578f, nullptr);
    return {d.x, d.z};
}

// Picks one cell of a grid of K columns and R rows, counted row by row. Frame 5 with K = 4 and R =
// 2 is column 1, row 1: u from 0.25 to 0.5, v from 0.5 to 1. K and R must not be 0. The corner
// order has to match that of the position offsets.
void write_cell_uv(f32* quad, u32 floats, u32 at, u32 frame, u32 K, u32 R) {
    const u32 column = frame % K, row = frame / K;
    const f32 u0 = f32(column) / f32(K), u1 = f32(column + 1) / f32(K);
    const f32 v0 = f32(row) / f32(R), v1 = f32(row + 1) / f32(R);
    const f32 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
    for (u32 i = 0; i < 4; ++i) quad[i * floats + at] = uv[i][0], quad[i * floats + at + 1] = uv[i][1];
}

// Shared by the hit tests of kinds 1001 and 1003: the removed elements' count of hits.
struct FlightLayout {
    // Float indices within a vertex, which let one hit test serve both vertex layouts.
    u32 emission, origin_x, origin_z, velocity_x, velocity_z;
};

// Finds where each live element is now, removes those that hit or have left the view, and returns
// only the number of hits. The caller must hold the vertex lock. Reading the first vertex is
// enough, because emission writes the same flight data to all vertices of an element.
int hit_test_flying(ParticleSystem& system, const ParticleElements& elements, u32 element_count, const FlightLayout& at,
                    Vec3 point, f32 radius_x, f32 radius_z, bool call_back) {
    const u32 count = system.active_count < element_count ? system.active_count : element_count;
    int hits = 0;
    bool removed = false;
    for (u32 e = 0; e < count; ++e) {
        if (!elements.alive(e)) continue;
        const f32* v = elements.element(e);
        // Positions are never stored, only derived: emitted at time 2 from x = 0.5 with velocity
        // 0.2, an element is at x = 0.7 when elapsed is 3.
        const f32 age = system.elapsed - v[at.emission];
        const f32 x = v[at.origin_x] + v[at.velocity_x] * age;
        const f32 z = v[at.origin_z] + v[at.velocity_z] * age;
        // The test works in coordinates enlarged 2.4 times, x about the view centre and z about 0.
        // With the centre at 0.2, x = 0.7 becomes 0.5 * 2.4 + 0.2 = 1.4. The point and radii must
        // be given in the same scale.
        const f32 X = (x - view_centre_x) * 2.4f + view_centre_x;
        const f32 Z = z * 2.4f;
        const bool off_screen = std::fabs(X) > 1.92f || std::fabs(Z) > 1.92f;
        bool hit;
        // A zero radius_z selects a circle of radius_x; otherwise the two radii are the half sizes
        // of a box. Touching the edge exactly is no hit.
        if (radius_z == 0.0f)
            hit = (point.z - Z) * (point.z - Z) + (point.x - X) * (point.x - X) < radius_x * radius_x;
        else
            hit = std::fabs(X - point.x) < radius_x && std::fabs(Z - point.z) < radius_z;
        if (!hit && !off_screen) continue;
        elements.kill(e);
        removed = true;
        if (hit) {
            ++hits;
            // The callback runs while the vertices are still locked and before the list is
            // compacted.
            if (call_back && system.hit_callback) system.hit_callback(Vec3{X, 3.5f, Z});
        }
    }
    // Compaction waits until the loop is over, so that element indices stay valid during it.
    if (removed) system.active_count = elements.compact(count);
    return hits;
}

}  // namespace

// ---- kind 1001 ----------------------------------------------------------------------------

bool generate_projectiles(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    auto f = [&](u32 offset) { return particle_param_f32(system, offset); };
    const u32 K = particle_param_divisor(system, 52), R = particle_param_divisor(system, 56);
    // Zeroing also clears the alive flags, so every element starts out free. The size is quads * 4
    // vertices * 4 bytes * floats: a capacity of 10 gives 2080 bytes.
    std::memset(v, 0, u64(system.capacity) * 4 * 4 * PROJECTILE_FLOATS);
    // Capacity counts quads, five to a projectile. A capacity of 12 makes two projectiles and
    // leaves the last two quads zeroed.
    for (u32 e = 0; e < system.capacity / 5; ++e) {
        const f32 w = random_range(f(12), f(16));
        // The size is drawn once for all five quads. Height repeats the width unless the word at
        // 32 is set; the two scale factors are applied after that.
        const f32 h = particle_param_u32(system, 32) ? random_range(f(12), f(16)) : w;
        const f32 sx = w * f(20), sy = h * f(24);
        const f32 corners[4][2] = {{-sx, -sy}, {-sx, sy}, {sx, -sy}, {sx, sy}};
        for (u32 q = 0; q < 5; ++q) {
            f32* quad = v + (u64(e) * 5 + q) * 4 * PROJECTILE_FLOATS;
            // Life, frame and value are drawn anew for each quad, so the five quads of one
            // projectile differ. They are fixed here and kept when the slot is used again.
            const ParticleLife life = particle_life(f(4) + random_unit() * (f(0) - f(4)));
            const u32 frame = random_frame(particle_param_u32(system, 60), particle_param_u32(system, 64));
            const f32 value = random_range(f(36), f(40));
            for (u32 i = 0; i < 4; ++i) {
                f32* vertex = quad + i * PROJECTILE_FLOATS;
                vertex[0] = life.rate;
                // A spent quad flies with its element but has no size.
                vertex[5] = life.spent ? 0.0f : corners[i][0];
                vertex[6] = life.spent ? 0.0f : corners[i][1];
                vertex[12] = value;
            }
            write_cell_uv(quad, PROJECTILE_FLOATS, 3, frame, K, R);
        }
    }
    unlock_particle_vertices(system);
    system.active_count = 0;
    system.ring_cursor = 0;
    system.last_emission_time = 0.0f;
    system.elapsed = 0.0f;
    return true;
}

// Launches a projectile in the first free slot and does nothing if all are taken. Only the flight
// data is written; the look of the quads comes from generate_projectiles, which must have run
// before.
void ParticleSystem::emit_projectile(f32 x, f32 y, f32 z, f32 angle) {
    if (kind != PARTICLE_PROJECTILES || !vertex_buffer) return;
    f32* v = lock_particle_vertices(*this);
    if (!v) return;
    // Five quads per element, with the alive flag in float 2.
    const ParticleElements elements{v, 5, PROJECTILE_FLOATS, 2};
    const u32 count = capacity / 5;
    u32 e = 0;
    while (e < count && elements.alive(e)) ++e;
    if (e < count) {
        const auto [dx, dz] = flight_direction(angle);
        const f32 speed = particle_param_f32(*this, 8);
        // Five quads of four vertices: all 20 get the same start and velocity, so the projectile
        // moves as one.
        for (u32 k = 0; k < 20; ++k) {
            f32* vertex = elements.element(e) + k * PROJECTILE_FLOATS;
            vertex[1] = elapsed;
            vertex[2] = 1.0f;
            vertex[7] = x, vertex[8] = y, vertex[9] = z;
            vertex[10] = dx * speed;
            vertex[11] = dz * speed;
        }
        // active_count is an upper bound for the scans, not a tally of live elements. Filling slot
        // 2 while it is 6 leaves it at 6; filling slot 6 raises it to 7.
        if (active_count < e + 1) active_count = e + 1;
    }
    unlock_particle_vertices(*this);
}

int ParticleSystem::hit_test_projectiles(Vec3 point, f32 radius_x, f32 radius_z) {
    f32* v = lock_particle_vertices(*this);
    if (!v) return 0;
    // The indices name the emission time, origin x and z, and velocity x and z in the projectile
    // layout. The final false means that hits are counted but not reported to the callback.
    const int hits = hit_test_flying(*this, {v, 5, PROJECTILE_FLOATS, 2}, capacity / 5, {1, 7, 9, 10, 11}, point,
                                     radius_x, radius_z, false);
    unlock_particle_vertices(*this);
    return hits;
}

// ---- kind 1003 ----------------------------------------------------------------------------

bool generate_shots(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    // Only the texture corners are set in advance. Everything else about a shot is written by
    // emit_shot, and the zeroed alive flags mark all slots as free.
    std::memset(v, 0, u64(system.capacity) * 4 * 4 * SHOT_FLOATS);
    const f32 uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (u32 q = 0; q < system.capacity; ++q)
        for (u32 i = 0; i < 4; ++i) {
            f32* vertex = v + (u64(q) * 4 + i) * SHOT_FLOATS;
            vertex[2] = uv[i][0], vertex[3] = uv[i][1];
        }
    unlock_particle_vertices(system);
    system.active_count = 0;
    system.ring_cursor = 0;
    system.last_emission_time = 0.0f;
    system.elapsed = 0.0f;
    return true;
}

// Works like emit_projectile with one quad per element, but takes no account of the height passed
// in: the layout stores only x and z.
void ParticleSystem::emit_shot(f32 x, f32, f32 z, f32 angle) {
    if (kind != PARTICLE_SHOTS || !vertex_buffer) return;
    f32* v = lock_particle_vertices(*this);
    if (!v) return;
    const ParticleElements elements{v, 1, SHOT_FLOATS, 1};
    u32 e = 0;
    while (e < capacity && elements.alive(e)) ++e;
    if (e < capacity) {
        const auto [dx, dz] = flight_direction(angle);
        const f32 speed = particle_param_f32(*this, 0);
        // The quad is turned to its flight angle once, here, since a shot never changes course. At
        // a quarter turn s is -1 and c about 0, so the corner (hx, hz) becomes (-hz, hx).
        const f32 s = std::sin(-angle), c = std::cos(-angle);
        const f32 hx = particle_param_f32(*this, 8), hz = particle_param_f32(*this, 12);
        const f32 corners[4][2] = {{-hx, -hz}, {-hx, hz}, {hx, -hz}, {hx, hz}};
        for (u32 k = 0; k < 4; ++k) {
            f32* vertex = elements.element(e) + k * SHOT_FLOATS;
            vertex[0] = elapsed;
            vertex[1] = 1.0f;
            vertex[4] = x, vertex[5] = z;
            vertex[6] = dx * speed, vertex[7] = dz * speed;
            vertex[8] = c * corners[k][0] + s * corners[k][1];
            vertex[9] = -s * corners[k][0] + c * corners[k][1];
        }
        if (active_count < e + 1) active_count = e + 1;
    }
    unlock_particle_vertices(*this);
}

int ParticleSystem::hit_test_shots(Vec3 point, f32 radius_x, f32 radius_z) {
    f32* v = lock_particle_vertices(*this);
    if (!v) return 0;
    // Same order of indices as for projectiles, in the shot layout. Here hits do reach the
    // callback.
    const int hits = hit_test_flying(*this, {v, 1, SHOT_FLOATS, 1}, capacity, {0, 4, 5, 6, 7}, point, radius_x,
                                     radius_z, true);
    unlock_particle_vertices(*this);
    return hits;
}

// ---- kind 1004 ----------------------------------------------------------------------------

bool generate_puffs(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    // No part of a puff is prepared in advance: emit_puff writes all of its floats.
    std::memset(v, 0, u64(system.capacity) * 4 * 4 * PUFF_FLOATS);
    unlock_particle_vertices(system);
    system.active_count = 0;
    system.ring_cursor = 0;
    system.last_emission_time = 0.0f;
    system.elapsed = 0.0f;
    return true;
}

// Appends a puff at active_count instead of searching for a free slot, which relies on the live
// puffs being packed at the front. Once the buffer is full, new puffs are dropped until compaction
// lowers the count.
void ParticleSystem::emit_puff(const Vec3* position, const Vec3* direction, const f32 size[2], f32 angle, f32 life,
                               const u32* colours, u32) {
    if (kind != PARTICLE_PUFFS || !vertex_buffer || !position || !direction || !size) return;
    // A puff without a positive lifetime would never expire (or expire before it is seen).
    if (!(life > 0.0f) || !std::isfinite(1.0f / life)) return;
    if (active_count >= capacity) return;
    f32* v = lock_particle_vertices(*this);
    if (!v) return;
    f32 c = std::cos(angle), s = std::sin(angle);
    // An angle below -pi asks for the quad to be aligned with its direction instead. Direction (3,
    // 0, 4) has length 5 and gives c = 0.8, s = 0.6. A zero direction keeps the cosine and sine of
    // the angle as passed.
    if (angle < -3.14159265f) {
        const f32 l = std::sqrt(direction->x * direction->x + direction->y * direction->y + direction->z * direction->z);
        if (l > 0.0f) c = direction->z / l, s = direction->x / l;
    }
    const f32 w = size[0], h = size[1];
    const f32 corners[4][2] = {{-w, -h}, {-w, h}, {w, -h}, {w, h}};
    const f32 uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Without colours a puff goes from 0xFFFFFFFF to 0x00FFFFFF, which differ only in the top
    // byte.
    const u32 start = colours ? colours[0] : 0xFFFFFFFFu;
    const u32 end = colours ? colours[1] : 0x00FFFFFFu;
    f32* quad = v + u64(active_count) * 4 * PUFF_FLOATS;
    for (u32 k = 0; k < 4; ++k) {
        f32* vertex = quad + k * PUFF_FLOATS;
        vertex[0] = position->x, vertex[1] = position->y, vertex[2] = position->z;
        vertex[3] = direction->x, vertex[4] = direction->y, vertex[5] = direction->z;
        vertex[6] = c * corners[k][0] + s * corners[k][1];
        vertex[7] = -s * corners[k][0] + c * corners[k][1];
        vertex[8] = uv[k][0], vertex[9] = uv[k][1];
        // With the next float this makes elapsed * rate + offset run from 0 to 1 over the life.
        // Emitted at 6 with a life of 2, the pair is -3 and 0.5: the result is 0 at time 6, 0.5 at
        // 7 and 1 at 8.
        vertex[10] = -elapsed / life;
        vertex[11] = 1.0f / life;
        vertex[12] = 1.0f;
        // The colours are copied as raw bits into float slots; assigning them would convert the
        // numbers and change the bits.
        std::memcpy(vertex + 13, &start, 4);
        std::memcpy(vertex + 14, &end, 4);
    }
    unlock_particle_vertices(*this);
    active_count += 1;
}

void ParticleSystem::compact_puffs() { compact_expired_puffs(*this); }

// ---- kind 1002 ----------------------------------------------------------------------------

namespace {

// Positions here are ten times the size of those written to the vertices; generate_hud_panel
// scales them down.
struct HudQuad {
    f32 x0, x1, y0, y1;
    f32 s[4], t[4];  // layer 1, per vertex in the order (low x, low y), (low x, high y), (high x, low y), (high x, high y)
    bool layer2;
    f32 x2[4], s2[4];  // layer 2 x and s per vertex (same y and t as layer 1)
    f32 slot, parameter, bar;
};

// s or t that follows x (varies between the low-x and the high-x vertices) or y.
void with_x(f32 out[4], f32 lo, f32 hi) { out[0] = out[1] = lo, out[2] = out[3] = hi; }
void with_y(f32 out[4], f32 lo, f32 hi) { out[0] = out[2] = lo, out[1] = out[3] = hi; }

// Describes panel quad q: 0 the large quad, 1 to 7 a row of cells, 8 and 9 two bars, 10 to 19 two
// sets of five, 20 and 21 the last pair. Fields a branch does not set stay 0.
HudQuad hud_quad(u32 q) {
    HudQuad h{};
    if (q == 0) {
        h = {-1.0f, 1.0f, -0.354f, 0.354f, {}, {}, false, {}, {}, 0, 0, 0};
        // s follows y and t follows x, so the image lies a quarter turn round in the texture.
        with_y(h.s, 1.0f, 0.789f);
        with_x(h.t, 0.40625f, 1.0f);
    } else if (q <= 7) {
        // The cells are 1/19 apart and each half width is half of that, so neighbours touch. The
        // centres run from -0.7368 for q = 1 to -0.4211 for q = 7, and the parameter from 2 to 8.
        const f32 centre = f32(q - 1) * 0.05263158f - 0.7368421f;
        h = {centre - 0.02631579f, centre + 0.02631579f, -0.2608f, -0.1681f, {}, {}, false, {}, {}, 0, f32(q + 1), 0};
        with_x(h.s, 0.003906f, 0.044922f);
        with_y(h.t, 0.109375f, 0.181641f);
    } else if (q == 8 || q == 9) {
        const bool energy = q == 8;
        h.x0 = energy ? -0.043f : -0.063f;
        h.x1 = energy ? 0.95589f : 0.95912f;
        h.y0 = energy ? -0.111f : 0.033f;
        h.y1 = energy ? 0.003f : 0.147f;
        with_x(h.s, energy ? 0.007f : 0.317f, energy ? 0.3037f : 0.6206f);
        with_y(h.t, 0.963f, 0.997f);
        h.layer2 = true;
        // The second layer is a narrow strip at the low-x end: for q = 8 it spans -0.043 to
        // -0.02684, where the first layer reaches 0.95589. Its texture range is cut down in the
        // same way.
        with_x(h.x2, h.x0, energy ? -0.02684f : -0.025226f);
        with_x(h.s2, h.s[0], energy ? 0.0118f : 0.32822f);
        h.slot = 0, h.parameter = 1, h.bar = energy ? 1.0f : 2.0f;
    } else if (q <= 19) {
        const bool lit = q >= 15;
        // Both sets share the index 0 to 4 and get separate slots: q = 12 gives i = 2 and slot 3,
        // q = 17 gives i = 2 and slot 8.
        const u32 i = lit ? q - 15 : q - 10;
        const f32 centres[2][5] = {{0.35009f, 0.4948f, 0.64357f, 0.78828f, 0.92946f},
                                   {0.35343f, 0.49483f, 0.64279f, 0.78722f, 0.92963f}};
        const f32 halves[2][5] = {{0.06881f, 0.07589f, 0.07286f, 0.07185f, 0.06932f},
                                  {0.06665f, 0.07473f, 0.07322f, 0.0712f, 0.0712f}};
        const f32 t_centres[2][5] = {{0.8073f, 0.8502f, 0.8943f, 0.9372f, 0.97905f},
                                     {0.8079f, 0.8499f, 0.89385f, 0.93675f, 0.97905f}};
        const f32 t_halves[2][5] = {{0.02039f, 0.0225f, 0.0216f, 0.02129f, 0.02055f},
                                    {0.0198f, 0.02219f, 0.02175f, 0.02114f, 0.02114f}};
        // The tables hold centres and half widths: the first unlit quad spans 0.35009 - 0.06881 =
        // 0.28128 to 0.4189.
        h.x0 = centres[lit][i] - halves[lit][i];
        h.x1 = centres[lit][i] + halves[lit][i];
        h.y0 = lit ? -0.367f : -0.366f;
        h.y1 = lit ? -0.253f : -0.252f;
        with_y(h.s, lit ? 0.742f : 0.691f, lit ? 0.708f : 0.657f);
        with_x(h.t, t_centres[lit][i] - t_halves[lit][i], t_centres[lit][i] + t_halves[lit][i]);
        h.slot = f32(lit ? 6 + i : 1 + i);
    } else {
        const f32 centre = q == 20 ? 0.15917969f : 0.09082031f;
        h.x0 = -4.08671f, h.x1 = -2.49329f, h.y0 = 3.353f, h.y1 = 3.467f;
        with_x(h.s, 0.416063f, 0.912063f);
        with_y(h.t, centre + 0.017f, centre - 0.017f);
        h.layer2 = true;
        // Both ends are equal, so the second layer has no width at all here.
        with_x(h.x2, -4.05871f, -4.05871f);
        with_x(h.s2, 0.416063f, 0.416063f);
        h.slot = 15, h.bar = q == 21 ? 3.0f : 0.0f;
    }
    return h;
}

}  // namespace

bool generate_hud_panel(ParticleSystem& system) {
    f32* v = lock_particle_vertices(system);
    if (!v) return false;
    // A smaller capacity keeps the first quads and omits the rest; a larger one leaves the extra
    // quads unwritten.
    for (u32 q = 0; q < system.capacity && q < 22; ++q) {
        const HudQuad h = hud_quad(q);
        const f32 xs[4] = {h.x0, h.x0, h.x1, h.x1};
        const f32 ys[4] = {h.y0, h.y1, h.y0, h.y1};
        for (u32 i = 0; i < 4; ++i) {
            // The initialiser zeroes the floats it does not list, so a quad without a second layer
            // gets zeros there and no old buffer contents survive in it.
            f32 vertex[HUD_FLOATS] = {xs[i] * 0.1f, ys[i] * 0.1f, 1.0f, h.s[i], h.t[i]};
            if (h.layer2) {
                vertex[5] = h.x2[i] * 0.1f, vertex[6] = ys[i] * 0.1f, vertex[7] = 1.0f;
                vertex[8] = h.s2[i], vertex[9] = h.t[i];
            }
            vertex[10] = h.slot, vertex[11] = h.parameter, vertex[12] = h.bar;
            std::memcpy(v + (u64(q) * 4 + i) * HUD_FLOATS, vertex, sizeof vertex);
        }
    }
    unlock_particle_vertices(system);
    return true;
}
