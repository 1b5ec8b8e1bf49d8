// Kinds 1 to 4: particle clouds of up to four sub-emitters, written once when the buffers are
// made and animated by the vertex shaders; kind 1's re-emission along the emitter path; the
// random draws, direction records and shapes that the generators share.
#include <cmath>
#include <cstring>
#include <vector>

#include "compat/crt/rand.h"
#include "compat/d3d9/d3d9.h"
#include "render/object_passes.h"
#include "scene/particle_generators.h"
#include "scene/particle_system.h"

namespace {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
f32 dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
bool is_zero(Vec3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// A zero vector comes back unchanged instead of being divided by its length, so callers that need
// a direction must test for zero themselves.
Vec3 normalised(Vec3 v) {
    f32 l = std::sqrt(dot(v, v));
    return l > 0.0f ? v * (1.0f / l) : v;
}
// Three separate declarations fix the draws in the order x, y, z, so the same rand sequence yields
// the same vector.
Vec3 signed_vector() {
    f32 x = random_signed(), y = random_signed(), z = random_signed();
    return {x, y, z};
}

constexpr f32 RADIANS_TO_DEGREES = 57.29578f;

// Sub-emitter records: size in bytes and count (four), by kind.
u32 record_bytes(u32 kind) {
    // Must agree with the literal sizes the generators pass to Records: 252 for kind 1, 216 for
    // kinds 2 and 3, 120 in generate_oriented.
    switch (kind) {
    case PARTICLE_SPRITES: return 252;
    case PARTICLE_ATLAS_SPRITES:
    case PARTICLE_MESHES: return 216;
    default: return 120;
    }
}

// A view of the sub-emitter records at the start of the parameter block. Word w of record s lies
// at byte s * size + 4 * w, so word 23 of record 2 in kind 1 is at 2 * 252 + 92 = 596. It holds a
// reference and must not outlive the system.
struct Records {
    const ParticleSystem& system;
    u32 size;
    f32 f(u32 s, u32 word) const { return particle_param_f32(system, s * size + 4 * word); }
    u32 u(u32 s, u32 word) const { return particle_param_u32(system, s * size + 4 * word); }
    // The first record whose cumulative threshold is at least u. A draw above all four takes
    // the last record rather than reading the words after the fourth as a fifth.
    u32 pick() const {
        // One draw serves the whole search: with thresholds 0.25, 0.5, 0.75 and 1, a draw of 0.6
        // picks record 2. The thresholds have to ascend for a record's share to be the gap to the
        // one before.
        f32 draw = random_unit();
        for (u32 s = 0; s < 4; ++s)
            if (f(s, 0) >= draw) return s;
        return 3;
    }
    // Seven consecutive words, an integer mode followed by six floats. With first word 1 the last
    // two are words 6 and 7, bytes 24 and 28 of the record, which generate_oriented sets before it
    // calls this.
    DirectionRecord direction(u32 s, u32 first_word) const {
        return {u(s, first_word),       f(s, first_word + 1), f(s, first_word + 2), f(s, first_word + 3),
                f(s, first_word + 4),   f(s, first_word + 5), f(s, first_word + 6)};
    }
};

// A count from a float word, after a finiteness check and a clamp.
u32 float_count(f32 value, u32 limit) {
    // The tests come before the conversion because casting a float outside the range of u32 is
    // undefined. NaN, infinities and negatives give 0, 3.9 gives 3, and finite values from the
    // limit up give the limit.
    if (!std::isfinite(value) || value <= 0.0f) return 0;
    return value >= static_cast<f32>(limit) ? limit : static_cast<u32>(value);
}

// A zero becomes 1 because the result divides a frame number into column and row.
u32 atlas_divisor(const ParticleSystem& system, u32 offset) {
    u32 n = particle_param_u32(system, offset);
    return n ? n : 1;
}

// The four vertices of one quad, built side by side before they go to the locked buffer. Elements
// shared by the corners are set through all(); positions and texture coordinates differ by corner.
struct Quad {
    std::vector<f32> v[4];
    explicit Quad(u32 floats) {
        for (auto& vertex : v) vertex.assign(floats, 0.0f);
    }
    void all(u32 at, f32 value) {
        for (auto& vertex : v) vertex[at] = value;
    }
    void all(u32 at, Vec3 value) {
        for (auto& vertex : v) vertex[at] = value.x, vertex[at + 1] = value.y, vertex[at + 2] = value.z;
    }
    // Quad q starts at float 4 * q * floats: with 10 floats a vertex, quad 3 has its corners at
    // floats 120, 130, 140 and 150. The floats count must match the buffer's stride.
    void write(f32* out, u32 q) const {
        const u32 floats = static_cast<u32>(v[0].size());
        for (u32 i = 0; i < 4; ++i) std::memcpy(out + (4 * q + i) * floats, v[i].data(), 4 * floats);
    }
};

// Whether any of the four records has a nonzero float in the words.
bool any_float(const Records& r, std::initializer_list<u32> words) {
    for (u32 s = 0; s < 4; ++s)
        for (u32 w : words)
            if (r.f(s, w) != 0.0f) return true;
    return false;
}
// The comparison is strict: with above 1 the modes 0 and 1 do not count, with above 0 a nonzero
// word is enough.
bool any_u32(const Records& r, u32 word, u32 above) {
    for (u32 s = 0; s < 4; ++s)
        if (r.u(s, word) > above) return true;
    return false;
}

// Element sizes in floats per bit, by kind.
const u32 element_floats[3][7] = {{3, 3, 3, 2, 2, 0, 0}, {3, 3, 3, 2, 2, 2, 0}, {3, 3, 3, 1, 1, 1, 0}};

// The corner order is lower left, upper left, lower right, upper right in the element's own axes.
// write_cell_uv uses the same order, and the index pattern 0, 1, 3, 0, 3, 2 in create_buffers
// depends on it.
void write_corners(Quad& quad, u32 at, f32 sx, f32 sy) {
    const f32 corners[4][2] = {{-sx, -sy}, {-sx, sy}, {sx, -sy}, {sx, sy}};
    for (u32 i = 0; i < 4; ++i) quad.v[i][at] = corners[i][0], quad.v[i][at + 1] = corners[i][1];
}

// Column 1, row 0 of an atlas with K 4 and R 2 covers u from 0.25 to 0.5 and v from 0 to 0.5. K
// and R must not be 0, which atlas_divisor sees to.
void write_cell_uv(Quad& quad, u32 at, u32 column, u32 row, u32 K, u32 R) {
    const f32 u0 = f32(column) / f32(K), u1 = f32(column + 1) / f32(K);
    const f32 v0 = f32(row) / f32(R), v1 = f32(row + 1) / f32(R);
    const f32 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
    for (u32 i = 0; i < 4; ++i) quad.v[i][at] = uv[i][0], quad.v[i][at + 1] = uv[i][1];
}

// What kinds 1-3 share per particle: the seed, the two vectors and their elements.
struct SpriteMotion {
    // A member whose feature bit is clear stays zero, and put_motion then writes no element for
    // it.
    Vec3 stored_position{};
    Vec3 vector_a{};
    Vec3 vector_b{};
};

// Both vectors start from one seed, so their directions relate to the same point of the emitter
// shape. The seed is that point when there is one away from the centre, else a random vector. The
// number of rand draws therefore varies with features and shape.
SpriteMotion draw_motion(const Records& r, u32 s, u32 features, Vec3 origin) {
    SpriteMotion m;
    Vec3 seed{};
    bool seeded = false;
    if (features & 1) {
        Vec3 p;
        random_shape_point(&p, r.u(s, 15));
        // The extents are stored in the order x, z, y: word 17 scales z and word 18 scales y.
        p = {p.x * r.f(s, 16), p.y * r.f(s, 18), p.z * r.f(s, 17)};
        // The origin goes into the stored position but not into the seed, so directions depend on
        // the place within the shape and not on where the part stands.
        m.stored_position = p + origin;
        // A point at the centre has no direction to normalise, and modes 3 to 6 would turn it into
        // a zero vector; the random seed below takes over then. Shape codes outside 1 to 6 end
        // here too.
        if (!is_zero(p)) seed = p, seeded = true;
    }
    if (!seeded) seed = signed_vector();
    if (features & 2) {
        // Work on a copy: random_direction replaces its argument by direction times speed, and the
        // second vector still needs the untouched seed.
        Vec3 v = seed;
        DirectionRecord d = r.direction(s, 8);
        random_direction(&d, &v);
        m.vector_a = v;
    }
    if (features & 4) {
        Vec3 v = seed;
        DirectionRecord d = r.direction(s, 1);
        random_direction(&d, &v);
        m.vector_b = v;
    }
    return m;
}

void put_motion(Quad& quad, u32 kind, u32 features, const SpriteMotion& m) {
    // The bit must be tested before the offset is used. get_feature_offset returns 0 for an absent
    // element, and a write there would overwrite the phase in slot 0.
    if (features & 1) quad.all(get_feature_offset(kind, features, 0), m.stored_position);
    if (features & 2) quad.all(get_feature_offset(kind, features, 1), m.vector_a);
    if (features & 4) quad.all(get_feature_offset(kind, features, 2), m.vector_b);
}

// A pair element (two draws) of the bit, from words w .. w+3.
void put_pair(Quad& quad, const Records& r, u32 s, u32 kind, u32 features, u32 bit, u32 w) {
    if (!(features & (1u << bit))) return;
    const u32 at = get_feature_offset(kind, features, bit);
    // One draw for the quad, stored in its four vertices alike, so the corners cannot drift apart
    // in the shader.
    quad.all(at, random_range(r.f(s, w), r.f(s, w + 1)));
    quad.all(at + 1, random_range(r.f(s, w + 2), r.f(s, w + 3)));
}

}  // namespace

// ---- random draws -------------------------------------------------------------------------

f32 random_unit() { return static_cast<f32>(crt::rand()) * 3.051851e-5f; }
// The factor is 2 / 32767, so a rand value of 0 gives -1 and 32767 gives 1.
f32 random_signed() { return static_cast<f32>(crt::rand()) * 6.103702e-5f - 1.0f; }
// The bounds may come in either order. A draw is used up even when they are equal, so equal bounds
// do not shift the later draws.
f32 random_range(f32 a, f32 b) { return a + random_unit() * (b - a); }

// A life of 4 gives a rate of 0.25. A life of 0 gives an infinite rate, which is replaced by 0 and
// marked spent; the generators then give the particle zero size instead of letting infinity reach
// the vertices.
ParticleLife particle_life(f32 life) {
    const f32 rate = 1.0f / life;
    if (!std::isfinite(rate)) return {0.0f, true};
    return {rate, false};
}

u32 random_frame(u32 a, u32 b) {
    // Both ends are included: 2 and 5 give values from 2 up to 5.999, truncated to one of the
    // frames 2 to 5. Without the 0.999 the last frame would come up only on the very largest draw.
    f32 value = static_cast<f32>(a) + random_unit() * (static_cast<f32>(b) + 0.999f - static_cast<f32>(a));
    if (!std::isfinite(value) || value <= 0.0f) return 0;
    // The cap lies below the largest u32, which keeps the cast defined for huge frame words.
    return value >= 4.0e9f ? 4000000000u : static_cast<u32>(value);
}

// A point of a unit shape centred on zero: 1 is the filled cube, 2 its surface, 3 the filled ball,
// 4 the sphere, 5 the filled cylinder about y and 6 its wall. Callers scale it by their extents.
// Other codes give the centre, though the three draws are still used up.
void random_shape_point(Vec3* out, u32 shape_code) {
    Vec3 p = signed_vector();
    switch (shape_code) {
    case 1: break;
    case 2: {
        // The coordinate of largest magnitude is pushed out to its face: (0.2, -0.7, 0.5) becomes
        // (0.2, -1, 0.5). The magnitudes are taken beforehand so that moving one axis cannot
        // affect the next test; an exact tie leaves the point inside.
        f32 ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
        if (ax > ay && ax > az) p.x = p.x < 0 ? -1.0f : 1.0f;
        if (ay > ax && ay > az) p.y = p.y < 0 ? -1.0f : 1.0f;
        if (az > ax && az > ay) p.z = p.z < 0 ? -1.0f : 1.0f;
        break;
    }
    // Points of the cube outside the ball are drawn again rather than pulled in, which keeps the
    // density even. The number of draws is therefore not fixed.
    case 3:
    case 4:
        while (dot(p, p) > 1.0f) p = signed_vector();
        // Normalising a point of the even ball gives an even spread over the sphere; from the
        // cube, points would gather towards its corners.
        if (shape_code == 4) p = normalised(p);
        break;
    // Here x and z alone decide the rejection, so y keeps its full range from -1 to 1 and the
    // shape is a cylinder of height 2.
    case 5:
    case 6:
        while (p.x * p.x + p.z * p.z > 1.0f) p = signed_vector();
        if (shape_code == 6) {
            f32 l = std::sqrt(p.x * p.x + p.z * p.z);
            if (l > 0.0f) p.x /= l, p.z /= l;
        }
        break;
    default: p = {0.0f, 0.0f, 0.0f};
    }
    *out = p;
}

// Replaces the seed by a direction times a speed. Modes 1 and 2 take the direction from the record
// and ignore the seed's value; modes 3 to 6 derive it from the seed. Another mode yields the zero
// vector.
void random_direction(const DirectionRecord* record, Vec3* seed_in_out) {
    Vec3 dir{};
    f32 speed = 0.0f;
    switch (record->mode) {
    // A fixed direction: the record's angles are radians and are converted to degrees for the
    // rotation. The speed is the minimum itself, with no draw.
    case 1:
        rotate_vector_degrees(&dir, record->pitch * RADIANS_TO_DEGREES, record->yaw * RADIANS_TO_DEGREES, nullptr);
        speed = record->speed_min;
        break;
    case 2: {
        f32 c = random_range(std::cos(record->cone_b * 0.01745329f), std::cos(record->cone_a * 0.01745329f));
        f32 theta = std::tan(c) * RADIANS_TO_DEGREES;
        f32 phi = 360.0f * random_unit();
        Vec3 cone;
        rotate_vector_degrees(&cone, theta, phi, nullptr);
        cone = {cone.x, cone.z, cone.y};
        rotate_vector_degrees(&dir, record->pitch * RADIANS_TO_DEGREES, record->yaw * RADIANS_TO_DEGREES, &cone);
        speed = random_range(record->speed_min, record->speed_max);
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        Vec3 v = normalised(*seed_in_out);
        // Modes 5 and 6 turn the seed a quarter about y, in opposite senses, for motion around the
        // axis. Dropping y shortens the result: (0.6, 0.8, 0) in mode 5 becomes (0, 0, 0.6) and is
        // not normalised again.
        if (record->mode == 5) v = {-v.z, 0.0f, v.x};
        if (record->mode == 6) v = {v.z, 0.0f, -v.x};
        dir = v;
        speed = random_range(record->speed_min, record->speed_max);
        // Mode 3 moves away from the centre and mode 4 towards it. The sign is flipped for modes 5
        // and 6 as well, so their turning sense is the reverse of the vectors above when the
        // speeds are positive.
        if (record->mode != 3) speed = -speed;
        break;
    }
    default: break;
    }
    *seed_in_out = dir * speed;
}

// Angles are radians, applied about x, then y, then z; another order gives another orientation. A
// quarter turn about y takes (0, 0, 1) to (1, 0, 0). The new vector is complete before it is
// assigned, so its components are computed from the old ones. Zero angles are skipped.
void rotate_xyz(f32 ax, f32 ay, f32 az, Vec3* v) {
    if (ax != 0.0f) {
        f32 c = std::cos(ax), s = std::sin(ax);
        *v = {v->x, c * v->y - s * v->z, c * v->z + s * v->y};
    }
    if (ay != 0.0f) {
        f32 c = std::cos(ay), s = std::sin(ay);
        *v = {s * v->z + c * v->x, v->y, c * v->z - s * v->x};
    }
    if (az != 0.0f) {
        f32 c = std::cos(az), s = std::sin(az);
        *v = {c * v->x - s * v->y, s * v->x + c * v->y, v->z};
    }
}

// ---- layouts ------------------------------------------------------------------------------

u32 sprite_shader_features(const ParticleSystem& system) {
    // One vertex format serves the whole buffer, so a bit is set as soon as one of the four
    // records needs the element, even if the draw rarely picks that record. Particles from the
    // other records then carry the element too.
    const Records r{system, record_bytes(system.kind)};
    u32 f = 0;
    switch (system.kind) {
    case PARTICLE_SPRITES:
        // World space forces the position element even without a shape, because reemit_along_path
        // moves particles by rewriting it.
        if (particle_param_u32(system, 1012) != 0 || any_u32(r, 15, 0)) f |= 1;
        if (any_u32(r, 8, 1)) f |= 2;
        if (any_u32(r, 1, 1)) f |= 4;
        if (any_float(r, {40, 41})) f |= 8;
        if (any_float(r, {55, 56, 57, 58})) f |= 16;
        // Byte 1008 is the first word after the four records of 252 bytes. This bit and the next
        // have no vertex element: their entries in element_floats are 0 for kind 1.
        if (particle_param_u32(system, 1008) != 0) f |= 32;
        if (r.u(0, 50) != 0) f |= 64;
        break;
    case PARTICLE_ATLAS_SPRITES:
    case PARTICLE_MESHES: {
        const bool meshes = system.kind == PARTICLE_MESHES;
        // These blocks have four records of 216 bytes, so their common words start at byte 864.
        if (particle_param_u32(system, 868) != 0 || any_u32(r, 15, 0)) f |= 1;
        if (any_u32(r, 8, 1)) f |= 2;
        if (any_u32(r, 1, 1)) f |= 4;
        // For meshes the other two words of each group bound the starting angles that
        // generate_meshes turns into vertex positions. They need no element, so they must not set
        // a bit here.
        if (meshes ? any_float(r, {40, 41}) : any_float(r, {40, 41, 42, 43})) f |= 8;
        if (meshes ? any_float(r, {44, 45}) : any_float(r, {44, 45, 46, 47})) f |= 16;
        if (meshes ? any_float(r, {48, 49}) : any_float(r, {48, 49, 50, 51})) f |= 32;
        if (particle_param_u32(system, 864) != 0) f |= 64;
        break;
    }
    default: break;
    }
    return f;
}

// Keeps the bits that own vertex elements, five for kind 1 and six for kinds 2 and 3. For kind 1,
// features 47 and 15 differ by a bit without vertex data and share declaration 15.
u32 sprite_declaration_index(u32 kind, u32 features) { return kind == PARTICLE_SPRITES ? features & 31 : features & 63; }

// The 7 base floats are phase, rate, record index, two texture coordinates and two corner
// coordinates. Meshes have 11: a third coordinate and a normal are added. Kind 2 with bits 0 and 3
// has 7 + 3 + 2 = 12.
u32 sprite_vertex_floats(u32 kind, u32 features) {
    if (kind < 1 || kind > 3) return 7;
    u32 floats = kind == PARTICLE_MESHES ? 11 : 7;
    for (u32 bit = 0; bit < 6; ++bit)
        if (features & (1u << bit)) floats += element_floats[kind - 1][bit];
    return floats;
}

// Elements follow the base floats in bit order: in kind 1 with bits 0 and 3 set, bit 3 starts at 7
// + 3 = 10. An absent element gives 0, which is also the slot of the phase, so callers test the
// bit first. It must stay in step with sprite_vertex_floats.
u32 get_feature_offset(u32 kind, u32 features, u32 bit) {
    if (kind < 1 || kind > 3 || bit > 5 || !(features & (1u << bit))) return 0;
    u32 at = kind == PARTICLE_MESHES ? 11 : 7;
    for (u32 b = 0; b < bit; ++b)
        if (features & (1u << b)) at += element_floats[kind - 1][b];
    return at;
}

// ---- generators ---------------------------------------------------------------------------

bool generate_sprites(ParticleSystem& system) {
    const Records r{system, 252};
    // Features, stride and capacity must be set before the generator runs; create_buffers stores
    // them first.
    const u32 features = system.shader_features;
    const u32 floats = system.vertex_stride / 4;
    const bool world_space = particle_param_u32(system, 1012) != 0;
    // The owner part's origin in world space, as the object draw passes place the part.
    Vec3 origin{0.0f, 0.0f, 0.0f};
    // World-space positions are fixed when written, so the part's place at this moment is added to
    // them. Otherwise the origin stays zero and positions are relative to the part.
    if (world_space) transform_part_point(&origin, system.owner_part, 0.0f, 0.0f, 0.0f);
    f32* out = lock_particle_vertices(system);
    if (!out) return false;
    Quad quad(floats);
    // How many quads of the current chain are written; 0 makes the next quad a new head. The quad
    // outlives the loop body because a follower is derived from the one before it.
    u32 chain = 0;
    for (u32 q = 0; q < system.capacity; ++q) {
        if (chain > 0) {
            const u32 s = static_cast<u32>(quad.v[0][2]);
            // The record index is read back from slot 2, so a follower uses its head's record
            // without a new draw. A length below 2 means no chain, and the quad becomes a head.
            const u32 length = float_count(r.f(s, 23), system.capacity);
            if (length >= 2) {
                // Word 25 is the size of the last follower relative to the head. With 0.25 and
                // length 3 the step is the square root, 0.5, and the sizes run 1, 0.5, 0.25 as
                // each quad scales its predecessor.
                const f32 step = std::pow(r.f(s, 25), 1.0f / static_cast<f32>(length - 1));
                // Each follower starts a little later than the one before: with word 24 at 0.6 and
                // length 3, the phases lie 0.2 and 0.4 behind the head's.
                quad.all(0, quad.v[0][0] - r.f(s, 24) / static_cast<f32>(length));
                for (auto& vertex : quad.v) vertex[5] *= step, vertex[6] *= step;
                quad.write(out, q);
                // The count includes the head, so length 3 means two followers. The capacity may
                // cut the last chain short.
                if (++chain >= length) chain = 0;
                continue;
            }
        }
        chain = 1;
        const u32 s = r.pick();
        quad = Quad(floats);
        // Slot 0 is the phase and slot 1 the rate. The age as a fraction of the life is rate *
        // elapsed + phase, and reemit_along_path treats 1 as the end.
        quad.all(0, random_range(r.f(s, 21), r.f(s, 22)));
        const ParticleLife life = particle_life(random_range(r.f(s, 19), r.f(s, 20)));
        quad.all(1, life.rate);
        quad.all(2, static_cast<f32>(s));
        write_cell_uv(quad, 3, 0, 0, 1, 1);
        const f32 w = random_range(r.f(s, 34), r.f(s, 35));
        // Without word 39 the height repeats the width's draw, so only the factors in words 36 and
        // 37 can make the quad oblong.
        const f32 h = r.u(s, 39) ? random_range(r.f(s, 34), r.f(s, 35)) : w;
        // A spent head leaves its whole chain without size: the followers scale its corners.
        if (life.spent) write_corners(quad, 5, 0.0f, 0.0f);
        else write_corners(quad, 5, w * r.f(s, 36), h * r.f(s, 37));
        const SpriteMotion m = draw_motion(r, s, features, origin);
        put_motion(quad, 1, features, m);
        const u32 mode_a = r.u(s, 8);
        if ((features & 2) && (mode_a == 3 || mode_a == 4)) {
            // Corners turned to the direction of flight.
            const f32 length = std::sqrt(dot(m.vector_a, m.vector_a));
            if (length > 0.0f) {
                // A vector along +z leaves the corners as they are; one along +x takes corner (x,
                // y) to (y, -x). The turn happens once on the head, and followers inherit it by
                // copying.
                const f32 dx = m.vector_a.x / length, dz = m.vector_a.z / length;
                for (auto& vertex : quad.v) {
                    const f32 x = vertex[5], y = vertex[6];
                    vertex[5] = x * dz + y * dx;
                    vertex[6] = y * dz - x * dx;
                }
            }
        }
        if (features & 8) {
            const u32 at = get_feature_offset(1, features, 3);
            quad.all(at, random_range(r.f(s, 40), r.f(s, 41)));
            quad.all(at + 1, random_range(r.f(s, 42), r.f(s, 43)));
        }
        if (features & 16) {
            const u32 at = get_feature_offset(1, features, 4);
            quad.all(at, random_range(r.f(s, 55), r.f(s, 56)));
            quad.all(at + 1, random_range(r.f(s, 57), r.f(s, 58)));
        }
        quad.write(out, q);
    }
    unlock_particle_vertices(system);
    return true;
}

bool generate_atlas_sprites(ParticleSystem& system) {
    const Records r{system, 216};
    const u32 features = system.shader_features;
    const u32 floats = system.vertex_stride / 4;
    const u32 K = atlas_divisor(system, 872), R = atlas_divisor(system, 876);
    f32* out = lock_particle_vertices(system);
    if (!out) return false;
    for (u32 q = 0; q < system.capacity; ++q) {
        Quad quad(floats);
        const u32 s = r.pick();
        quad.all(0, random_range(r.f(s, 21), r.f(s, 22)));
        const ParticleLife life = particle_life(random_range(r.f(s, 19), r.f(s, 20)));
        quad.all(1, life.rate);
        quad.all(2, static_cast<f32>(s));
        const u32 frame = random_frame(r.u(s, 52), r.u(s, 53));
        // Frames run along the rows: with K 4, frame 6 is column 2 of row 1.
        write_cell_uv(quad, 3, frame % K, frame / K, K, R);
        const f32 w = random_range(r.f(s, 34), r.f(s, 35));
        const f32 h = r.u(s, 39) ? random_range(r.f(s, 34), r.f(s, 35)) : w;
        if (life.spent) write_corners(quad, 5, 0.0f, 0.0f);
        else write_corners(quad, 5, w * r.f(s, 36), h * r.f(s, 37));
        // The origin is zero, so this kind's positions stay relative to the part.
        put_motion(quad, 2, features, draw_motion(r, s, features, {0.0f, 0.0f, 0.0f}));
        put_pair(quad, r, s, 2, features, 3, 40);
        put_pair(quad, r, s, 2, features, 4, 44);
        put_pair(quad, r, s, 2, features, 5, 48);
        quad.write(out, q);
    }
    unlock_particle_vertices(system);
    return true;
}

bool generate_meshes(ParticleSystem& system) {
    // Without a shape there is nothing to write, and that counts as success. create_buffers has
    // set shape_repeat before this call.
    if (system.shape_repeat == 0 || !system.shape_vertices) return true;
    const Records r{system, 216};
    const u32 features = system.shader_features;
    const u32 floats = system.vertex_stride / 4;
    const u32 K = atlas_divisor(system, 872), R = atlas_divisor(system, 876);
    f32* out = lock_particle_vertices(system);
    if (!out) return false;
    std::vector<f32> vertex(floats);
    // The draws are made once per copy of the shape, so its vertices move, age and show the same
    // atlas cell together.
    for (u32 i = 0; i < system.shape_repeat; ++i) {
        std::fill(vertex.begin(), vertex.end(), 0.0f);
        const u32 s = r.pick();
        vertex[0] = random_range(r.f(s, 21), r.f(s, 22));
        const ParticleLife life = particle_life(random_range(r.f(s, 19), r.f(s, 20)));
        vertex[1] = life.rate;
        vertex[2] = static_cast<f32>(s);
        const u32 frame = random_frame(r.u(s, 52), r.u(s, 53));
        const u32 column = frame % K, row = frame / K;
        const f32 r1 = random_range(r.f(s, 34), r.f(s, 35));
        f32 r2 = r1, r3 = r1;
        if (r.u(s, 39)) {
            r2 = random_range(r.f(s, 34), r.f(s, 35));
            r3 = random_range(r.f(s, 34), r.f(s, 35));
        }
        const Vec3 scale = life.spent ? Vec3{0.0f, 0.0f, 0.0f} : Vec3{r1 * r.f(s, 36), r2 * r.f(s, 37), r3 * r.f(s, 37)};
        const SpriteMotion m = draw_motion(r, s, features, {0.0f, 0.0f, 0.0f});
        auto put3 = [&](u32 bit, Vec3 v) {
            if (features & (1u << bit)) {
                const u32 at = get_feature_offset(3, features, bit);
                vertex[at] = v.x, vertex[at + 1] = v.y, vertex[at + 2] = v.z;
            }
        };
        put3(0, m.stored_position);
        put3(1, m.vector_a);
        put3(2, m.vector_b);
        // Each mesh element takes one float, from the first two words of its group, where kind 2
        // stores a pair.
        const u32 words[3] = {40, 44, 48};
        for (u32 bit = 3; bit < 6; ++bit)
            if (features & (1u << bit))
                vertex[get_feature_offset(3, features, bit)] = random_range(r.f(s, words[bit - 3]), r.f(s, words[bit - 3] + 1));
        // Starting angles in radians, applied to the vertices here once rather than stored for the
        // shader.
        const f32 ax = random_range(r.f(s, 42), r.f(s, 43));
        const f32 ay = random_range(r.f(s, 46), r.f(s, 47));
        const f32 az = random_range(r.f(s, 50), r.f(s, 51));
        for (u32 j = 0; j < system.shape_vertex_count; ++j) {
            f32 shape[8];
            // A shape vertex is 32 bytes: position, normal and texture coordinates. The array is
            // made of bytes, so the floats are copied out rather than read through a cast pointer.
            std::memcpy(shape, system.shape_vertices + 32 * j, 32);
            Vec3 p{shape[0] * scale.x, shape[1] * scale.y, shape[2] * scale.z};
            Vec3 n{shape[3], shape[4], shape[5]};
            rotate_xyz(ax, ay, az, &p);
            // The normal gets the rotation but not the scale, so it keeps its length even when a
            // spent particle's scale is zero.
            rotate_xyz(ax, ay, az, &n);
            // The shape's own coordinates are squeezed into the cell: column 1, u 0.5 and K 4 give
            // 0.375.
            vertex[3] = (static_cast<f32>(column) + shape[6]) / static_cast<f32>(K);
            vertex[4] = (static_cast<f32>(row) + shape[7]) / static_cast<f32>(R);
            vertex[5] = p.x, vertex[6] = p.y, vertex[7] = p.z;
            vertex[8] = n.x, vertex[9] = n.y, vertex[10] = n.z;
            // Copy i starts at vertex i * shape_vertex_count, the same base create_buffers adds to
            // the indices of that copy.
            std::memcpy(out + (u64(i) * system.shape_vertex_count + j) * floats, vertex.data(), 4 * floats);
        }
    }
    unlock_particle_vertices(system);
    return true;
}

// Writes finished vertices of 7 floats: phase, rate, position, texture coordinates. The stride
// registered for this kind must therefore be 28 bytes. Orientation and place are worked out here.
bool generate_oriented(ParticleSystem& system) {
    const Records r{system, 120};
    const u32 K = atlas_divisor(system, 1920), R = atlas_divisor(system, 1924);
    const f32 pivot = particle_param_f32(system, 1932);
    f32* out = lock_particle_vertices(system);
    if (!out) return false;
    for (u32 q = 0; q < system.capacity; ++q) {
        Quad quad(7);
        const u32 s = r.pick();
        quad.all(0, random_range(r.f(s, 10), r.f(s, 11)));
        const ParticleLife life = particle_life(random_range(r.f(s, 8), r.f(s, 9)));
        quad.all(1, life.rate);
        Vec3 p{};
        switch (r.u(s, 15)) {
        // A rectangle standing through the centre, with half-width in word 19 and half-height in
        // word 20. Word 21 counts half turns: 0.5 makes the angle a right one and lays the width
        // along z.
        case 1: {
            const f32 a = random_range(-r.f(s, 19), r.f(s, 19));
            const f32 y = random_range(-r.f(s, 20), r.f(s, 20));
            const f32 theta = r.f(s, 21) * 3.14159265f;
            p = {a * std::cos(theta), y, a * std::sin(theta)};
            break;
        }
        case 2: {
            f32 lo = r.f(s, 20), hi = r.f(s, 21);
            // The arc is in degrees and may cross zero: 350 to 10 differs by 340, so the end
            // becomes 370 and the arc spans 20 degrees. 100 to 40 differs by 60 and is merely
            // swapped.
            if (hi < lo) {
                if (lo - hi >= 180.0f) hi += 360.0f;
                if (lo >= hi) std::swap(lo, hi);
            }
            const f32 phi = random_range(lo, hi) * 0.01745329f;
            p = {r.f(s, 19) * std::sin(phi), 0.0f, r.f(s, 19) * std::cos(phi)};
            break;
        }
        case 3: {
            // A point on the unit sphere, folded to positive y, so the shape is a dome stretched
            // by the three extents.
            random_shape_point(&p, 4);
            p = {p.x * r.f(s, 19), std::fabs(p.y) * r.f(s, 21), p.z * r.f(s, 20)};
            break;
        }
        case 4: {
            // The circle of shape 6 supplies x and z. Its y is discarded for a fresh draw.
            random_shape_point(&p, 6);
            p = {p.x * r.f(s, 19), random_signed() * r.f(s, 21), p.z * r.f(s, 20)};
            break;
        }
        default: break;
        }
        f32 w = random_range(r.f(s, 22), r.f(s, 23));
        f32 h = r.u(s, 27) ? random_range(r.f(s, 22), r.f(s, 23)) : w;
        w = life.spent ? 0.0f : w * r.f(s, 24);
        h = life.spent ? 0.0f : h * r.f(s, 25);
        // The pivot slides the quad along its local z: 0 spans 0 to 2h, 0.5 spans -h to h, and 1
        // spans -2h to 0.
        const Vec3 corners[4] = {{-w, 0.0f, -2.0f * pivot * h},
                                 {-w, 0.0f, 2.0f * (1.0f - pivot) * h},
                                 {w, 0.0f, -2.0f * pivot * h},
                                 {w, 0.0f, 2.0f * (1.0f - pivot) * h}};
        Vec3 d = is_zero(p) ? signed_vector() : p;
        // The record's speed range is made 1 in the block itself, as the draw then reads it.
        const f32 one = 1.0f;
        // Must come before r.direction, which reads these words. A speed of 0 would give a zero
        // vector and lose the orientation. The change stays in the parameter block after this
        // call.
        std::memcpy(system.params + s * 120 + 24, &one, 4);
        std::memcpy(system.params + s * 120 + 28, &one, 4);
        DirectionRecord direction = r.direction(s, 1);
        random_direction(&direction, &d);
        d = normalised(d);
        const Vec3 a = normalised({-d.z, 0.0f, d.x});
        const Vec3 b = cross(d, a);
        const Vec3 offset{r.f(s, 16), r.f(s, 18), r.f(s, 17)};
        for (u32 i = 0; i < 4; ++i) {
            const Vec3 c = corners[i];
            // The quad is turned first and moved afterwards, so the offset shifts it without
            // affecting the way it faces. Like the shape extents, the offset is stored in the
            // order x, z, y.
            const Vec3 placed = Vec3{dot(a, c), dot(b, c), dot(d, c)} + p + offset;
            quad.v[i][2] = placed.x, quad.v[i][3] = placed.y, quad.v[i][4] = placed.z;
        }
        const u32 frame = random_frame(r.u(s, 28), r.u(s, 29));
        write_cell_uv(quad, 5, frame % K, frame / K, K, R);
        quad.write(out, q);
    }
    unlock_particle_vertices(system);
    system.emitter_vector = {1.0f, 1.0f, 1.0f};
    return true;
}

// Moves particles whose life is over to random points of the path just travelled and restarts
// them. It needs world-space positions and their vertex element; other systems return before the
// lock.
void ParticleSystem::reemit_along_path(const SegmentCurve& curve) {
    if (kind != PARTICLE_SPRITES || particle_param_u32(*this, 1012) == 0 || !(shader_features & 1)) return;
    const u32 floats = vertex_stride / 4;
    const u32 at = get_feature_offset(1, shader_features, 0);
    const u32 count = live_quads(*this);
    // The pointer is read as well as written, since phase, rate and record live only in the
    // vertices. particle_vertices_rewritten must keep selecting a readable buffer for this case.
    f32* v = lock_particle_vertices(*this);
    if (!v) return;
    const Records r{*this, 252};
    auto quad = [&](u32 i) { return v + u64(4) * i * floats; };
    auto set_all = [&](u32 i, u32 offset, f32 value) {
        for (u32 k = 0; k < 4; ++k) quad(i)[k * floats + offset] = value;
    };
    for (u32 i = 0; i < count; ++i) {
        // The phase is saved now because the head's slot 0 is overwritten before its followers
        // need the old value.
        const f32 phase = quad(i)[0], rate = quad(i)[1];
        if (rate * elapsed + phase < 1.0f) continue;
        const Vec3 p = curve.at(random_unit());
        // The clamp keeps the index within the four records; NaN ends up as 0.
        const u32 s = static_cast<u32>(std::fmin(std::fmax(quad(i)[2], 0.0f), 3.0f));
        const u32 length = float_count(r.f(s, 23), capacity);
        for (u32 k = 0; k < 4; ++k) {
            f32* vertex = quad(i) + k * floats;
            vertex[at] = p.x, vertex[at + 1] = p.y, vertex[at + 2] = p.z;
        }
        // Makes rate * elapsed + phase equal 0 at this moment: with rate 0.5 and elapsed 3, the
        // phase becomes -1.5 and the life starts anew.
        set_all(i, 0, -rate * elapsed);
        // The followers of its chain keep their offset behind the head.
        u32 j = i + 1;
        for (u32 n = 1; n < length && j + 1 < count; ++n, ++j) {
            for (u32 k = 0; k < 4; ++k) {
                f32* vertex = quad(j) + k * floats;
                vertex[at] = p.x, vertex[at + 1] = p.y, vertex[at + 2] = p.z;
            }
            // The old distance to the head is kept: with head phase 0.2, follower 0.1, rate 0.5
            // and elapsed 2, the head gets -1 and the follower -1.1.
            set_all(j, 0, quad(j)[0] - phase - quad(j)[1] * elapsed);
        }
        // The loop's own increment then moves on to the first quad after those handled, which
        // would otherwise be examined again.
        i = j - 1;
    }
    unlock_particle_vertices(*this);
}
