// The particle kinds' buffers on a real device: what each generator writes for a small record
// made by the writers, the emitter path and ribbon segments, the beam, projectile and shot hit
// tests, puff emission and compaction, and the HUD panel's quads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "compat/crt/rand.h"
#include "compat/win32/windows.h"
#include "content/scene_writers.h"
#include "platform/main_window.h"
#include "render/device.h"
#include "scene/particle_generators.h"
#include "scene/particle_system.h"
#include "tests/scene/scene_test_support.h"
#include "tests/render/device_window.h"

namespace {

class ParticleGenerators : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(create_device(device_test_window(), 64, 64, true));
        crt::srand(7);
    }
    void TearDown() override {
        object.reset();
        shutdown_device();
    }

    // A one-part object whose part carries a copy of the record, with its buffers made.
    ParticleSystem& make(const content::ParticleRecordRecipe& recipe) {
        std::vector<u8> bytes = content::write_particle_record(recipe);
        BytesStream stream(bytes);
        ParticleSystem tmpl;
        EXPECT_TRUE(tmpl.read(stream)) << scene_read_failure();
        object = std::make_unique<SceneObject>();
        object->alloc_parts(1);
        object->parts[0].attach_particle_copy(&tmpl);
        ParticleSystem& s = *object->parts[0].particle_system;
        EXPECT_TRUE(s.recreate_buffers());
        return s;
    }

    std::unique_ptr<SceneObject> object;
};

// The vertex buffer as floats.
std::vector<f32> vertices(ParticleSystem& s) {
    f32* v = lock_particle_vertices(s);
    D3DVERTEXBUFFER_DESC desc;
    s.vertex_buffer->GetDesc(&desc);
    std::vector<f32> out(v, v + desc.Size / 4);
    unlock_particle_vertices(s);
    return out;
}
// Float k of vertex i.
f32 at(const std::vector<f32>& v, const ParticleSystem& s, u32 i, u32 k) { return v[i * (s.vertex_stride / 4) + k]; }
u32 bits(f32 f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

using content::set_param_f32;
using content::set_param_u32;

TEST_F(ParticleGenerators, LayoutsAndCountsOfEveryKind) {
    struct Case {
        u32 kind, count, stride, capacity;
    };
    const Case cases[] = {{1, 8, 28, 8},    {2, 8, 28, 8},    {3, 8, 44, 8},    {4, 8, 28, 8},
                          {5, 8, 36, 8},    {6, 8, 24, 8},    {1000, 8, 32, 8}, {1001, 13, 52, 10},
                          {1002, 1, 52, 22}, {1003, 8, 40, 8}, {1004, 8, 64, 8}, {1005, 8, 32, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        content::ParticleRecordRecipe r = content::minimal_particle_record(c.kind);
        r.capacity = c.count;
        ParticleSystem& s = make(r);
        EXPECT_EQ(s.vertex_stride, c.stride);
        EXPECT_EQ(s.capacity, c.capacity);
        ASSERT_NE(s.vertex_buffer, nullptr);
        // Kinds filled by emissions start with nothing alive.
        const bool emitted = c.kind == 1001 || c.kind == 1003 || c.kind == 1004;
        EXPECT_EQ(s.active_count, emitted ? 0u : c.kind == 3 ? c.capacity : c.capacity);
    }
}

TEST_F(ParticleGenerators, SpriteFeaturesPickTheOptionalElements) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(1);
    set_param_u32(r, 1012, 1);         // world space: position element
    set_param_u32(r, 252 + 4 * 8, 3);  // record 1, vector A by the seed
    set_param_f32(r, 4 * 56, 0.5f);    // record 0 word 56: spin element
    set_param_u32(r, 1008, 1);         // single life (flag only)
    ParticleSystem& s = make(r);
    EXPECT_EQ(s.shader_features, 1u | 2u | 16u | 32u);
    EXPECT_EQ(s.declaration_index, 1u | 2u | 16u);
    EXPECT_EQ(s.vertex_stride, 4 * (7 + 3 + 3 + 2));
    EXPECT_EQ(get_feature_offset(1, s.shader_features, 4), 13u);
    EXPECT_EQ(get_feature_offset(1, s.shader_features, 2), 0u);
}

TEST_F(ParticleGenerators, SpriteChainsFollowTheirHead) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(1);
    set_param_f32(r, 0, 1.0f);           // record 0 takes every draw
    set_param_f32(r, 4 * 19, 2.0f);      // life 2
    set_param_f32(r, 4 * 20, 2.0f);
    set_param_f32(r, 4 * 21, 0.5f);      // start phase 0.5
    set_param_f32(r, 4 * 22, 0.5f);
    set_param_f32(r, 4 * 23, 4.0f);      // chains of 4
    set_param_f32(r, 4 * 24, 0.3f);
    set_param_f32(r, 4 * 25, 8.0f);
    for (u32 w : {34u, 35u, 36u, 37u}) set_param_f32(r, 4 * w, w >= 36 ? 1.0f : 0.1f);
    ParticleSystem& s = make(r);
    std::vector<f32> v = vertices(s);
    const f32 uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (u32 q = 0; q < 8; ++q) {
        const u32 n = q % 4;
        EXPECT_NEAR(at(v, s, 4 * q, 0), 0.5f - 0.075f * n, 1e-5f) << q;
        EXPECT_FLOAT_EQ(at(v, s, 4 * q, 1), 0.5f);
        EXPECT_NEAR(at(v, s, 4 * q + 3, 5), 0.1f * std::pow(2.0f, f32(n)), 1e-5f) << q;
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(at(v, s, 4 * q + i, 3), uv[i][0]);
            EXPECT_EQ(at(v, s, 4 * q + i, 4), uv[i][1]);
        }
    }
    EXPECT_FLOAT_EQ(at(v, s, 0, 5), -0.1f);
    EXPECT_FLOAT_EQ(at(v, s, 1, 6), 0.1f);
}

TEST_F(ParticleGenerators, AtlasCellsMeshCopiesAndOrientedQuads) {
    {
        content::ParticleRecordRecipe r = content::minimal_particle_record(2);
        set_param_f32(r, 0, 1.0f);
        set_param_u32(r, 872, 4);
        set_param_u32(r, 876, 2);
        set_param_u32(r, 4 * 52, 5);
        set_param_u32(r, 4 * 53, 5);
        ParticleSystem& s = make(r);
        std::vector<f32> v = vertices(s);
        EXPECT_FLOAT_EQ(at(v, s, 0, 3), 0.25f);
        EXPECT_FLOAT_EQ(at(v, s, 0, 4), 0.5f);
        EXPECT_FLOAT_EQ(at(v, s, 3, 3), 0.5f);
        EXPECT_FLOAT_EQ(at(v, s, 3, 4), 1.0f);
    }
    {
        content::ParticleRecordRecipe r = content::minimal_particle_record(3);
        r.capacity = 4;  // 24 indices: four copies of the 6-index square
        set_param_f32(r, 0, 1.0f);
        set_param_f32(r, 4 * 19, 1.0f);  // a life of a second
        set_param_f32(r, 4 * 20, 1.0f);
        for (u32 w : {34u, 35u, 36u, 37u}) set_param_f32(r, 4 * w, w >= 36 ? 1.0f : 2.0f);
        ParticleSystem& s = make(r);
        EXPECT_EQ(s.shape_repeat, 4u);
        std::vector<f32> v = vertices(s);
        ASSERT_EQ(v.size(), 4u * 4 * 11);
        f32 shape[8];
        for (u32 j = 0; j < 4; ++j) {
            std::memcpy(shape, s.shape_vertices + 32 * j, 32);
            EXPECT_FLOAT_EQ(at(v, s, 4 + j, 5), shape[0] * 2.0f);  // copy 1, scaled by 2
            EXPECT_FLOAT_EQ(at(v, s, 4 + j, 7), shape[2] * 2.0f);
            EXPECT_FLOAT_EQ(at(v, s, 4 + j, 9), shape[4]);  // the normal, not rotated
            EXPECT_FLOAT_EQ(at(v, s, 4 + j, 3), shape[6]);
        }
    }
    for (f32 pivot : {0.5f, 0.0f}) {
        content::ParticleRecordRecipe r = content::minimal_particle_record(4);
        set_param_f32(r, 0, 1.0f);
        set_param_u32(r, 4, 1);  // direction record: fixed (0, 0, 1)
        set_param_f32(r, 4 * 8, 1.0f);  // a life of a second
        set_param_f32(r, 4 * 9, 1.0f);
        for (u32 w : {22u, 23u, 24u, 25u}) set_param_f32(r, 4 * w, w >= 24 ? 1.0f : 0.25f);
        set_param_u32(r, 1920, 1);
        set_param_u32(r, 1924, 1);
        set_param_f32(r, 1932, pivot);
        ParticleSystem& s = make(r);
        std::vector<f32> v = vertices(s);
        // Spanned along the direction of flight (z): -2 g h .. 2 (1 - g) h.
        EXPECT_NEAR(at(v, s, 0, 4), -2 * pivot * 0.25f, 1e-6f);
        EXPECT_NEAR(at(v, s, 1, 4), 2 * (1 - pivot) * 0.25f, 1e-6f);
        EXPECT_NEAR(std::fabs(at(v, s, 0, 2)), 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(s.emitter_vector.y, 1.0f);
    }
}

// A life of 0 is over as it starts (its rate 1 / life is infinite): such particles are never
// drawn. Each quad keeps a finite rate and collapses to a point; a life of 1 keeps its size.
TEST_F(ParticleGenerators, ParticlesWithoutLifeHaveNoSize) {
    struct Case {
        u32 kind;
        u32 life_words[2];  // byte offsets of the life range
        u32 size_words[4];  // byte offsets of the size range and its two scales
        u32 rate_float;
        u32 point_floats[3];  // what the four vertices of a quad share once it has no size
        u32 point_count;
    };
    const Case cases[] = {
        {1, {4 * 19, 4 * 20}, {4 * 34, 4 * 35, 4 * 36, 4 * 37}, 1, {5, 6}, 2},     // the corner offsets
        {2, {4 * 19, 4 * 20}, {4 * 34, 4 * 35, 4 * 36, 4 * 37}, 1, {5, 6}, 2},
        {3, {4 * 19, 4 * 20}, {4 * 34, 4 * 35, 4 * 36, 4 * 37}, 1, {5, 6, 7}, 3},  // the shape's points
        {4, {4 * 8, 4 * 9}, {4 * 22, 4 * 23, 4 * 24, 4 * 25}, 1, {2, 3, 4}, 3},    // the placed corners
        {1001, {0, 4}, {12, 16, 20, 24}, 0, {5, 6}, 2},
    };
    for (const Case& c : cases) {
        for (f32 life : {0.0f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " life " << life);
            content::ParticleRecordRecipe r = content::minimal_particle_record(c.kind);
            if (c.kind <= 4) set_param_f32(r, 0, 1.0f);  // record 0 takes every draw
            if (c.kind == 4) set_param_u32(r, 4, 1);      // flying along (0, 0, 1)
            for (u32 w : c.life_words) set_param_f32(r, w, life);
            for (u32 w : c.size_words) set_param_f32(r, w, 0.5f);
            ParticleSystem& s = make(r);
            if (c.kind == 1001) s.emit_projectile(0, 3.5f, 0, 0);
            const std::vector<f32> v = vertices(s);
            const u32 quads = c.kind == 1001 ? 5 : s.capacity;
            const u32 corners = c.kind == 3 ? s.shape_vertex_count : 4;
            for (u32 q = 0; q < quads; ++q) {
                EXPECT_TRUE(std::isfinite(at(v, s, corners * q, c.rate_float))) << q;
                bool one_point = true;
                for (u32 i = 1; i < corners; ++i)
                    for (u32 k = 0; k < c.point_count; ++k)
                        one_point = one_point && at(v, s, corners * q + i, c.point_floats[k]) ==
                                                     at(v, s, corners * q, c.point_floats[k]);
                EXPECT_EQ(one_point, life == 0.0f) << "quad " << q;
            }
        }
    }
}

TEST_F(ParticleGenerators, RibbonSegmentsFollowTheEmitter) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(5);
    r.capacity = 100;
    set_param_f32(r, 0, 2.0f);
    ParticleSystem& s = make(r);
    std::vector<f32> v = vertices(s);
    EXPECT_FLOAT_EQ(at(v, s, 4 * 3 + 1, 7), 0.04f);
    EXPECT_FLOAT_EQ(at(v, s, 4 * 3 + 2, 8), 1.0f);

    s.move_emitter({1, 0, 2}, {2, 0, 2});  // first call: no clock yet, nothing due
    EXPECT_EQ(s.ring_cursor, 0u);
    s.elapsed = 0.1f;
    s.move_emitter({2, 0, 2}, {3, 0, 2});
    EXPECT_EQ(s.ring_cursor, 5u);
    EXPECT_NEAR(s.last_emission_time, 0.1f, 1e-6f);
    v = vertices(s);
    // The first edge lies at the curve's start point, the first emitter position.
    EXPECT_FLOAT_EQ(at(v, s, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(v, s, 0, 2), 2.0f);
    EXPECT_FLOAT_EQ(at(v, s, 1, 6), 0.0f);
    // Quad 1: its far edge at t = 0.2 of the segment, laid 0.02 s in, with a side across x.
    EXPECT_NEAR(at(v, s, 4 + 1, 6), 0.02f, 1e-6f);
    EXPECT_NEAR(std::fabs(at(v, s, 4 + 3, 5)), 1.0f, 1e-5f);
    EXPECT_NEAR(at(v, s, 4 + 0, 0), at(v, s, 1, 0), 1e-6f);  // edges shared by neighbours

    s.ring_cursor = 98;
    s.elapsed = 0.2f;
    s.move_emitter({3, 0, 2}, {4, 0, 2});
    EXPECT_EQ(s.ring_cursor, 3u);  // wrapped from 99 to 0
}

// The ribbon emission written out step by step, every one of the n segments laid in turn, over
// a copy of the vertex buffer.
struct RibbonWalk {
    std::vector<f32> v;
    u32 cursor;
    Vec3 side_before, last_point;
    f32 last_time, clock;

    void lay(const ParticleSystem& s, const SegmentCurve& curve, u32 n) {
        const u32 capacity = s.capacity;
        const f32 span = s.elapsed - clock;
        for (u32 k = 0; k < n; ++k) {
            const f32 t = static_cast<f32>(k) / static_cast<f32>(n);
            const Vec3 p = curve.at(t);
            Vec3 d{last_point.x - p.x, last_point.y - p.y, last_point.z - p.z};
            const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (l > 0.0f) d = {d.x / l, d.y / l, d.z / l};
            const Vec3 side{-d.z, 0.0f, d.x};
            const f32 time = t * span + clock;
            f32* q = v.data() + 36 * cursor;
            const f32 edges[4][7] = {
                {last_point.x, last_point.y, last_point.z, -side_before.x, -side_before.y, -side_before.z, last_time},
                {p.x, p.y, p.z, -side.x, -side.y, -side.z, time},
                {last_point.x, last_point.y, last_point.z, side_before.x, side_before.y, side_before.z, last_time},
                {p.x, p.y, p.z, side.x, side.y, side.z, time}};
            for (u32 i = 0; i < 4; ++i) std::memcpy(q + 9 * i, edges[i], sizeof edges[i]);
            side_before = side;
            last_point = p;
            last_time = time;
            cursor = (cursor + 1) % capacity;
        }
        clock += static_cast<f32>(n) * particle_param_f32(s, 0) / static_cast<f32>(capacity);
    }
};

TEST_F(ParticleGenerators, RibbonDueManySegmentsLaysWhatTheRingKeeps) {
    struct Case {
        u32 capacity;
        f32 period;
        u32 cursor, n;
    };
    const Case cases[] = {
        {100, 2.0f, 0, 5},          // fewer than the ring holds
        {10, 1.0f, 3, 11},          // one more than the ring: its first quad is overwritten
        {10, 1.0f, 9, 12},          // two more
        {10, 1.0f, 4, 37},          // round the ring several times
        {10000, 1.0e-6f, 17, 10000000},  // a millisecond at a period of one microsecond
    };
    const SegmentCurve curve = SegmentCurve::through({0, 0, 0}, {0.5f, 0, 1}, {1, 0, 1.5f}, {2, 0, 1.7f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        content::ParticleRecordRecipe r = content::minimal_particle_record(5);
        r.capacity = c.capacity;
        set_param_f32(r, 0, c.period);
        ParticleSystem& s = make(r);
        // An edge already laid, half a second ago.
        s.ring_cursor = c.cursor;
        s.emitter_vector = {0.0f, 0.0f, 1.0f};
        s.last_point = {-0.5f, 0.0f, 0.2f};
        s.last_segment_time = 0.25f;
        s.last_emission_time = 0.5f;
        s.elapsed = 0.516f;
        RibbonWalk walk{vertices(s), s.ring_cursor, s.emitter_vector, s.last_point, s.last_segment_time,
                        s.last_emission_time};
        walk.lay(s, curve, c.n);
        s.emit_ribbon_segments(curve, c.n);
        EXPECT_EQ(s.ring_cursor, walk.cursor);
        EXPECT_EQ(s.last_emission_time, walk.clock);
        EXPECT_EQ(s.last_segment_time, walk.last_time);
        EXPECT_EQ(s.last_point.x, walk.last_point.x);
        EXPECT_EQ(s.emitter_vector.z, walk.side_before.z);
        const std::vector<f32> v = vertices(s);
        ASSERT_EQ(v.size(), walk.v.size());
        u32 differing = 0;
        for (std::size_t i = 0; i < v.size(); ++i) differing += std::fabs(v[i] - walk.v[i]) > 1e-6f;
        EXPECT_EQ(differing, 0u);
    }

    // A whole frame through the emitter: some 1.6e8 segments are due at once.
    content::ParticleRecordRecipe r = content::minimal_particle_record(5);
    r.capacity = 10000;
    set_param_f32(r, 0, 1.0e-6f);
    ParticleSystem& s = make(r);
    s.move_emitter({0, 0, 0}, {1, 0, 1});  // the path starts here
    s.elapsed = 0.016f;
    s.move_emitter({1, 0, 1}, {2, 0, 2});  // the segment from (0, 0, 0) to (1, 0, 1)
    EXPECT_NEAR(s.last_emission_time, 0.016f, 1e-4f);
    const std::vector<f32> v = vertices(s);
    const u32 newest = (s.ring_cursor + s.capacity - 1) % s.capacity;
    EXPECT_NEAR(at(v, s, 4 * newest + 1, 6), 0.016f, 1e-4f);  // laid at the end of the frame
    EXPECT_NEAR(at(v, s, 4 * newest + 1, 0), 1.0f, 1e-3f);      // at the segment's far end
    EXPECT_NEAR(at(v, s, 4 * newest + 1, 2), 1.0f, 1e-3f);
}

TEST_F(ParticleGenerators, BeamStrandsAndHitTest) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(6);
    r.capacity = 31;
    r.count = 31;
    set_param_u32(r, 132, 3);
    set_param_f32(r, 12, 0.1f);  // width k0
    set_param_f32(r, 16, 1.0f);
    r.params[36] = 255, r.params[39] = 255;  // colour A red, opaque
    set_param_f32(r, 56, 1.0f);              // colour mix: all A
    set_param_f32(r, 84, 1.0f);
    set_param_f32(r, 164 + 8, 1.0f);  // strand 0: x(t) = t, z(t) = 0
    ParticleSystem& s = make(r);
    std::vector<f32> v = vertices(s);
    const f32 registers[3] = {4, 8, 12};
    for (u32 strand = 0; strand < 3; ++strand)
        for (u32 k = 0; k < 10; ++k) EXPECT_EQ(at(v, s, 4 * (10 * strand + k), 5), registers[strand]);
    EXPECT_FLOAT_EQ(at(v, s, 4 * 9 + 1, 4), 1.0f);  // t of the strand's last edge
    EXPECT_FLOAT_EQ(at(v, s, 0, 0), 0.1f);
    EXPECT_FLOAT_EQ(at(v, s, 2, 1), 0.1f);
    EXPECT_EQ(bits(at(v, s, 0, 2)), 0xFFFF0000u);
    EXPECT_EQ(at(v, s, 4 * 30, 5), 0.0f);  // the quad left over by the division stays empty

    static Vec3 called;
    s.hit_callback = [](Vec3 p) { called = p; };
    EXPECT_EQ(s.hit_test({0.2f, 0, 0.1f}, 0.05f, 0.0f), 1);  // within the half width at t = 0
    EXPECT_FLOAT_EQ(particle_param_f32(s, 140), 0.0f);
    EXPECT_FLOAT_EQ(called.x, 0.0f);
    EXPECT_EQ(s.hit_test({0.2f, 0, 1.5f}, 0.05f, 0.0f), 0);
    EXPECT_FLOAT_EQ(particle_param_f32(s, 140), 1.0f);
    EXPECT_EQ(s.hit_test({1.2f, 0, 0.0f}, 0.1f, 0.1f), 1);  // rectangle test near t = 0.5 (X = 1.2)
    EXPECT_NEAR(particle_param_f32(s, 140), 15.0f / 31.0f, 1e-6f);
}

TEST_F(ParticleGenerators, StreaksAndGroundSprites) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(1000);
    r.capacity = 200;
    set_param_f32(r, 0, 3.0f);
    ParticleSystem& s = make(r);
    std::vector<f32> v = vertices(s);
    for (u32 q = 0; q < 200; ++q) {
        const f32 H = at(v, s, 4 * q, 2);
        const f32 x = (at(v, s, 4 * q, 3) + at(v, s, 4 * q + 2, 3)) / 2, z = (at(v, s, 4 * q, 5) + at(v, s, 4 * q + 2, 5)) / 2;
        ASSERT_GE(H, 0.0f);
        ASSERT_LE(H, 6.0f);
        EXPECT_NEAR(H, (2.2f - std::fmax(std::fabs(x), std::fabs(z))) * 2.7272727f, 1e-4f);
        EXPECT_NEAR(at(v, s, 4 * q + 1, 4) - at(v, s, 4 * q, 4), 0.16f, 1e-5f);
        if (H > 0) {
            EXPECT_NEAR(at(v, s, 4 * q, 1), 3.0f / H, 1e-3f);
        }
    }

    content::ParticleRecordRecipe g = content::minimal_particle_record(1005);
    set_param_f32(g, 0, 0.5f);   // type 0 below one half, type 1 above
    set_param_f32(g, 4, 1.0f);
    set_param_f32(g, 256 + 4, 10.0f);
    for (u32 t = 0; t < 2; ++t) {
        set_param_f32(g, 512 + 4 * t, 0.1f * (t + 1));
        set_param_f32(g, 768 + 4 * t, 0.1f * (t + 1));
        set_param_u32(g, 1792 + 4 * t, 1);  // square
        set_param_u32(g, 2048 + 4 * t, t);
        set_param_u32(g, 2304 + 4 * t, t);
    }
    set_param_u32(g, 2560, 2);
    g.capacity = 64;
    ParticleSystem& ground = make(g);
    v = vertices(ground);
    // The phase is a draw of its own, spread over the whole strip for both types.
    f32 lowest_phase[2] = {1, 1}, highest_phase[2] = {0, 0};
    for (u32 q = 0; q < 64; ++q) {
        const bool second = at(v, ground, 4 * q, 3) == 0.5f;  // frame 1 of two columns
        const f32 w = second ? 0.2f : 0.1f;
        EXPECT_NEAR(at(v, ground, 4 * q + 3, 0) - at(v, ground, 4 * q, 0), 2 * w, 1e-5f);
        EXPECT_NEAR(at(v, ground, 4 * q + 1, 2), 2.2f + w, 1e-5f);
        EXPECT_FLOAT_EQ(at(v, ground, 4 * q, 6), second ? 0.02f : 0.0f);
        EXPECT_FLOAT_EQ(at(v, ground, 4 * q, 7), 4.4f);
        const f32 phase = at(v, ground, 4 * q, 5);
        for (u32 k = 1; k < 4; ++k) EXPECT_EQ(at(v, ground, 4 * q + k, 5), phase);
        lowest_phase[second] = std::fmin(lowest_phase[second], phase);
        highest_phase[second] = std::fmax(highest_phase[second], phase);
    }
    for (u32 type = 0; type < 2; ++type) {
        EXPECT_LT(lowest_phase[type], 0.3f) << type;
        EXPECT_GT(highest_phase[type], 0.7f) << type;
    }
}

TEST_F(ParticleGenerators, ProjectilesAndShotsFlyAndAreHit) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(1001);
    set_param_f32(r, 0, 1.0f);
    set_param_f32(r, 4, 1.0f);
    set_param_f32(r, 8, 2.0f);  // speed
    ParticleSystem& p = make(r);
    for (int i = 0; i < 3; ++i) p.emit_projectile(0, 0.5f, 0, 0);  // two elements: the third changes nothing
    EXPECT_EQ(p.active_count, 2u);
    std::vector<f32> v = vertices(p);
    EXPECT_FLOAT_EQ(at(v, p, 19, 2), 1.0f);
    EXPECT_NEAR(at(v, p, 0, 11), 2.0f, 1e-5f);  // flying along +z at speed 2
    EXPECT_FLOAT_EQ(at(v, p, 0, 8), 0.5f);
    p.elapsed = 0.25f;  // both at z = 0.5, seen at Z = 1.2
    EXPECT_EQ(p.hit_test({0, 0, 1.2f}, 0.1f, 0), 2);
    EXPECT_EQ(p.active_count, 0u);
    p.emit_projectile(0.1f, 0, 0, 0);  // a removed element is reused
    EXPECT_EQ(p.active_count, 1u);

    content::ParticleRecordRecipe sr = content::minimal_particle_record(1003);
    set_param_f32(sr, 0, 1.0f);
    set_param_f32(sr, 8, 0.1f);
    set_param_f32(sr, 12, 0.2f);
    ParticleSystem& s = make(sr);
    static int calls;
    calls = 0;
    s.hit_callback = [](Vec3 point) {
        ++calls;
        EXPECT_FLOAT_EQ(point.y, 3.5f);
    };
    s.emit_shot(0, 9, 0, 1.5707964f);   // flying along -x
    s.emit_shot(0.5f, 9, 0, 0);          // along +z
    s.emit_shot(-0.3f, 9, 0.1f, 0);
    EXPECT_EQ(s.active_count, 3u);
    v = vertices(s);
    EXPECT_NEAR(at(v, s, 0, 6), -1.0f, 1e-5f);
    EXPECT_NEAR(at(v, s, 0, 8), 0.2f, 1e-5f);   // corner (-0.1, -0.2) turned a quarter
    EXPECT_NEAR(at(v, s, 0, 9), -0.1f, 1e-5f);
    s.elapsed = 1.0f;  // shot 0 at x = -1 (X = -2.4, off screen), shot 1 at (0.5, 1) -> (1.2, 2.4) off, shot 2 at (-0.72, 2.64) off
    EXPECT_EQ(s.hit_test({0, 0, 0}, 0.1f, 0), 0);  // removals off screen are not hits
    EXPECT_EQ(s.active_count, 0u);
    EXPECT_EQ(calls, 0);
    s.emit_shot(0, 9, 0, 0);
    s.emit_shot(0.5f, 9, 0, 0);
    s.elapsed = 1.2f;  // emitted at 1.0: z = 0.2 -> Z = 0.48
    EXPECT_EQ(s.hit_test({1.2f, 0, 0.48f}, 0.05f, 0.05f), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.active_count, 1u);
    v = vertices(s);
    EXPECT_FLOAT_EQ(at(v, s, 0, 4), 0.0f);  // the survivor moved to element 0
}

TEST_F(ParticleGenerators, PuffsLiveTheirLifeAndAreCompacted) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(1004);
    ParticleSystem& s = make(r);
    const Vec3 position{1, 2, 3}, direction{3, 0, 4};
    const f32 size[2] = {1.0f, 2.0f};
    s.elapsed = 10.0f;
    s.emit_puff(&position, &direction, size, -4.0f, 2.0f, nullptr, 0);
    std::vector<f32> v = vertices(s);
    // (c, s) = (0.8, 0.6): corner (-1, -2) becomes (-0.8 - 1.2, 0.6 - 1.6).
    EXPECT_NEAR(at(v, s, 0, 6), -2.0f, 1e-5f);
    EXPECT_NEAR(at(v, s, 0, 7), -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(at(v, s, 0, 10), -5.0f);
    EXPECT_FLOAT_EQ(at(v, s, 0, 11), 0.5f);
    EXPECT_EQ(bits(at(v, s, 0, 13)), 0xFFFFFFFFu);
    EXPECT_EQ(bits(at(v, s, 0, 14)), 0x00FFFFFFu);
    s.elapsed = 11.9f;
    s.compact_puffs();
    EXPECT_EQ(s.active_count, 1u);
    s.elapsed = 12.0f;
    s.compact_puffs();
    EXPECT_EQ(s.active_count, 0u);

    // Live pattern dead, live, dead, live: two live puffs end at 0 and 1.
    const f32 lives[4] = {1.0f, 100.0f, 1.0f, 200.0f};
    s.elapsed = 0.0f;
    for (f32 life : lives) s.emit_puff(&position, &direction, size, 0.0f, life, nullptr, 0);
    s.elapsed = 1.5f;
    s.compact_puffs();
    EXPECT_EQ(s.active_count, 2u);
    v = vertices(s);
    EXPECT_FLOAT_EQ(at(v, s, 0, 11), 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(at(v, s, 4, 11), 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(at(v, s, 8, 12), 0.0f);
}

TEST_F(ParticleGenerators, HudPanelQuads) {
    ParticleSystem& s = make(content::minimal_particle_record(1002));
    ASSERT_EQ(s.capacity, 22u);
    std::vector<f32> v = vertices(s);
    struct Corner {
        u32 vertex;
        f32 x, y, s, t, x2, s2, slot, parameter, bar;
    };
    const Corner corners[] = {
        {0, -0.1f, -0.0354f, 1.0f, 0.40625f, 0, 0, 0, 0, 0},
        {3, 0.1f, 0.0354f, 0.789f, 1.0f, 0, 0, 0, 0, 0},
        {4 * 3 + 2, -0.06052631f, -0.02608f, 0.044922f, 0.109375f, 0, 0, 0, 4, 0},
        {4 * 8 + 3, 0.095589f, 0.0003f, 0.3037f, 0.997f, -0.002684f, 0.0118f, 0, 1, 1},
        {4 * 12 + 1, 0.064357f - 0.007286f, -0.0252f, 0.657f, 0.8943f - 0.0216f, 0, 0, 3, 0, 0},
        {4 * 21 + 2, -0.249329f, 0.3353f, 0.912063f, 0.09082031f + 0.017f, -0.405871f, 0.416063f, 15, 0, 3},
    };
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.vertex);
        EXPECT_NEAR(at(v, s, c.vertex, 0), c.x, 1e-6f);
        EXPECT_NEAR(at(v, s, c.vertex, 1), c.y, 1e-6f);
        EXPECT_EQ(at(v, s, c.vertex, 2), 1.0f);
        EXPECT_NEAR(at(v, s, c.vertex, 3), c.s, 1e-6f);
        EXPECT_NEAR(at(v, s, c.vertex, 4), c.t, 1e-6f);
        EXPECT_NEAR(at(v, s, c.vertex, 5), c.x2, 1e-6f);
        EXPECT_NEAR(at(v, s, c.vertex, 8), c.s2, 1e-6f);
        EXPECT_EQ(at(v, s, c.vertex, 7), c.x2 != 0 ? 1.0f : 0.0f);
        EXPECT_EQ(at(v, s, c.vertex, 10), c.slot);
        EXPECT_EQ(at(v, s, c.vertex, 11), c.parameter);
        EXPECT_EQ(at(v, s, c.vertex, 12), c.bar);
    }
}

TEST_F(ParticleGenerators, WorldSpaceSpritesReemitAlongThePath) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(1);
    r.capacity = r.count = 4;
    set_param_u32(r, 1012, 1);
    set_param_f32(r, 0, 1.0f);
    set_param_f32(r, 4 * 19, 1.0f);
    set_param_f32(r, 4 * 20, 1.0f);
    ParticleSystem& s = make(r);
    object->transform.position[0] = 5.0f;
    s.recreate_buffers();  // particles start at the part's world position
    std::vector<f32> v = vertices(s);
    EXPECT_FLOAT_EQ(at(v, s, 0, 7), 5.0f);
    s.elapsed = 1.0f;  // every particle has run its life
    s.move_emitter({1, 0, 0}, {2, 0, 0});
    v = vertices(s);
    for (u32 q = 0; q < 4; ++q) {
        // The first segment starts and ends at `from` and only bulges towards `to` in between.
        EXPECT_LE(at(v, s, 4 * q, 7), 1.0f);
        EXPECT_GE(at(v, s, 4 * q, 7), 1.0f - 0.075f);
        EXPECT_FLOAT_EQ(at(v, s, 4 * q + 3, 0), -1.0f);  // life fraction 0 now
    }
}

}  // namespace
