// Special parts: particle systems drawn from their own buffers. The CPU wrote the vertices once
// (or at each emission); here each drawer only uploads the kind's constants from its parameter
// block and the system's clock, and draws. Every state change goes through the caches.
#include "render/special_parts.h"

#include <cmath>
#include <cstring>

#include "plugin_api/scene_records.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/object_passes.h"
#include "render/particle_elements.h"
#include "render/particle_params.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"

namespace {

constexpr f32 RADIANS_TO_DEGREES = 57.29578f;
constexpr f32 TWO_PI = 6.2831855f;

// The block readers under the short names the drawers use.
constexpr auto param_f32 = particle_param_f32;
constexpr auto param_u32 = particle_param_u32;
// Writes four bytes at a byte offset, the counterpart of the readers above. The block is raw
// bytes, so memcpy avoids any alignment or aliasing demand on the address.
void set_param_f32(ParticleSystem& s, u32 offset, f32 v) { std::memcpy(s.params + offset, &v, 4); }

void set_c(u32 reg, f32 x, f32 y, f32 z, f32 w) {
    const f32 v[4] = {x, y, z, w};
    set_vs_constants(reg, v, 1);
}

// Truncation of a float that may be anything, clamped into the range first.
i64 truncated(f32 x, f32 limit = 2.0e9f) {
    // NaN and the infinities give 0, and the clamp keeps the rest inside the integer range,
    // because casting such values directly is undefined. The cast cuts towards zero: 2.9 gives 2,
    // -1.7 gives -1.
    if (!std::isfinite(x)) return 0;
    return static_cast<i64>(std::fmax(std::fmin(x, limit), -limit));
}

// Four colour bytes r, g, b, a of the block as floats.
void colour_floats(const ParticleSystem& s, u32 offset, f32 out[4]) {
    for (u32 i = 0; i < 4; ++i) out[i] = static_cast<f32>(s.params[offset + i]) * BYTE_TO_FLOAT;
}

// A quad is four vertices and two triangles, so 3 quads span 12 vertices and 6 triangles. The
// index buffer must hold six indices per quad from its start.
void draw_quads(u32 quads) {
    if (quads == 0) return;
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quads * 4, 0, quads * 2);
}

// The identity world with the level's z offset: the vertices are world positions.
void set_world_identity_plus_offset() {
    // Matrices here multiply row vectors, so row 3 holds the translation and [3][2] is its z. The
    // shared identity is copied first and stays untouched.
    D3DXMATRIX m = identity_matrix;
    m.m[3][2] = world_z_offset;
    set_world_matrix(&m);
}

// blend_type 0 alpha, 1 additive; others: false (kinds that then draw nothing) or the mode
// already set (kinds that keep it).
bool apply_blend_type(u32 blend_type, bool others_keep_mode) {
    // The result tells the caller whether to draw. For a type other than 0 or 1 the blend mode
    // stays whatever the previous draw left, and others_keep_mode decides if that is acceptable.
    if (blend_type == 0) set_blend_mode(BLEND_ALPHA);
    else if (blend_type == 1) set_blend_mode(BLEND_ADD);
    else return others_keep_mode;
    return true;
}

// The drawers fill this by position in braces, so the field order is part of the contract:
// swapping two of the flags would still compile and change every drawer's states.
struct Setup {
    bool clamp = true;
    bool modulate = true;
    // When set, begin_special leaves depth writing and culling alone, and the drawer must then
    // skip end_special, which would force depth writing on.
    bool keep_depth_and_cull = false;  // kind 3
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexShader9* shader = nullptr;
};

// The arguments run operation, first argument, second argument, for colour and then for alpha.
// Each state has its own cache array indexed by stage, so the value, the array and the D3DTSS name
// on a line must agree.
void set_stage(u32 stage, u32 colour_op, u32 colour_arg1, u32 colour_arg2, u32 alpha_op, u32 alpha_arg1, u32 alpha_arg2) {
    set_texture_stage_state_cached(colour_op, cached_colour_op, stage, D3DTSS_COLOROP);
    set_texture_stage_state_cached(colour_arg1, cached_colour_arg1, stage, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(colour_arg2, cached_colour_arg2, stage, D3DTSS_COLORARG2);
    set_texture_stage_state_cached(alpha_op, cached_alpha_op, stage, D3DTSS_ALPHAOP);
    set_texture_stage_state_cached(alpha_arg1, cached_alpha_arg1, stage, D3DTSS_ALPHAARG1);
    set_texture_stage_state_cached(alpha_arg2, cached_alpha_arg2, stage, D3DTSS_ALPHAARG2);
}

// The common set-up; returns the cull mode to restore.
u32 begin_special(const ParticleSystem& s, const Setup& setup) {
    D3DMATERIAL9 material;
    std::memset(&material, 0, sizeof material);
    d3d_device->SetMaterial(&material);
    set_render_state_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
    // The fixed-function pixel stages run here, and they would still apply a projection flag left
    // by an earlier draw to the coordinates the vertex shader puts out.
    for (u32 stage = 0; stage < 4; ++stage)
        set_texture_stage_state_cached(D3DTTFF_DISABLE, cached_texture_transform_flags, stage,
                                       D3DTSS_TEXTURETRANSFORMFLAGS);
    bind_texture(0, s.texture, setup.clamp, true);
    if (setup.modulate)
        set_stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    else
        set_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Disabling stage 1 ends the texture cascade after stage 0. Kind 6 opens it again when it
    // blends two frames, which is why its stage changes come after this call.
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_colour_op, 1, D3DTSS_COLOROP);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_alpha_op, 1, D3DTSS_ALPHAOP);
    if (!setup.keep_depth_and_cull) set_z_write_enable(false);
    set_vertex_declaration(setup.declaration);
    d3d_device->SetVertexShader(setup.shader);
    // Without a pixel shader the stage operations set above do the colour combining.
    d3d_device->SetPixelShader(nullptr);
    // Read before the next line changes the cached value; taken later it would be D3DCULL_NONE and
    // the caller would restore the wrong mode.
    const u32 cull = cached_cull_mode;
    if (!setup.keep_depth_and_cull) set_cull_mode(D3DCULL_NONE);
    d3d_device->SetStreamSource(0, s.vertex_buffer, 0, s.vertex_stride);
    d3d_device->SetIndices(s.index_buffer);
    return cull;
}

// Pairs with begin_special, whose return value must be passed in. Depth writing is switched on
// whatever it was before; the blend mode, shader, texture and stream stay as the drawer left them.
void end_special(u32 cull) {
    set_z_write_enable(true);
    set_cull_mode(cull);
}

// Indices 0..2 belong to kinds 4..6 and 3..8 to kinds 1000..1005, the same numbering as
// single_particle_declarations. A drawer calls the matching ensure function first and gives up if
// the entry is still null.
IDirect3DVertexShader9* single_shader(u32 index) { return single_particle_shaders[index]; }

// ---- kinds 1-3: sub-emitter constants ------------------------------------------------------

// c60.. c75 (and for kind 1 c76.. c87) from the four records of `record_bytes` bytes.
void upload_emitter_constants(ParticleSystem& s, u32 record_bytes, bool wobble, u32 world_space_offset) {
    // A nonzero word replaces the part's rotation rows and world matrix by the identity, plus the
    // level's z offset. With zero, whatever is already in those registers and the world matrix is
    // used.
    if (param_u32(s, world_space_offset) != 0) {
        set_c(VS_PART_ROTATION, 1, 0, 0, 0);
        set_c(VS_PART_ROTATION + 1, 0, 1, 0, 0);
        set_c(VS_PART_ROTATION + 2, 0, 0, 1, 0);
        set_world_identity_plus_offset();
    }
    for (u32 i = 0; i < 4; ++i) {
        const u32 base = i * record_bytes;
        // Word numbers count four-byte steps inside record i: with 252-byte records, word 13 of
        // record 2 lies at byte 504 + 52 = 556.
        auto w = [&](u32 word) { return param_f32(s, base + 4 * word); };
        Vec3 d;
        // The block keeps angles in radians while the helper takes degrees. The rotated vector is
        // then scaled by word 13, and the second one below by word 6.
        rotate_vector_degrees(&d, w(10) * RADIANS_TO_DEGREES, w(9) * RADIANS_TO_DEGREES, nullptr);
        set_c(60 + i, d.x * w(13), d.y * w(13), d.z * w(13), 0);
        rotate_vector_degrees(&d, w(3) * RADIANS_TO_DEGREES, w(2) * RADIANS_TO_DEGREES, nullptr);
        set_c(64 + i, d.x * w(6), d.y * w(6), d.z * w(6), 0);
        // The first word of the group moves to z: words 26, 27, 28, 29 go out as 27, 28, 26, 29.
        // Words 30..33 and 51..54 follow the same pattern.
        set_c(68 + i, w(27), w(28), w(26), w(29));
        set_c(72 + i, w(31), w(32), w(30), w(33));
        // Needs the 252-byte records. Word 54 starts at byte 216, so with 216-byte records it
        // would already read from the next record. Words 44 and 47 are stored in turns and go up
        // in radians.
        if (wobble) {
            set_c(76 + i, w(45), w(48), 0, w(44) * TWO_PI);
            set_c(80 + i, w(46), w(49), 0, w(47) * TWO_PI);
            set_c(84 + i, w(52), w(53), w(51), w(54));
        }
    }
}

// c8..c15: the atlas frame table of A columns and B rows, with the first and last frame of
// each of the four slots j = 0..3.
void upload_frame_constants(f32 A, f32 B, const u32 first[4], const u32 last[4]) {
    for (u32 j = 0; j < 8; ++j) {
        f32 z = 1.0f / A, w = 1.0f / B;
        if (j < 4) {
            // The difference is taken in signed 64 bits, since the unsigned words would wrap when
            // the range runs backwards. With A = 8, frames 3 to 10 give z = 8, w = 11; frames 10
            // to 3 give z = -8, w = 19. The sign of z thus carries the direction and its size the
            // frame count.
            const i64 d = i64(last[j]) - i64(first[j]);
            z = d >= 0 ? f32(d + 1) : f32(d - 1);
            w = d >= 0 ? f32(first[j]) + A : f32(first[j]) + 1.0f + A;
        } else if (j == 4) {
            w = A;
        }
        set_c(8 + j, f32(j) / A, 1.0f - f32(j) / B, z, w);
    }
}

f32 atlas_count(const ParticleSystem& s, u32 offset) {
    // A zero count becomes 1, because upload_frame_constants divides by both counts.
    const u32 n = param_u32(s, offset);
    return n ? static_cast<f32>(n) : 1.0f;
}

// Kinds 2 and 3: ambient, the directional light and the point-light slots.
void upload_sprite_lights(const ObjectPart* part) {
    // A part without an owner is lit as if it stood at coordinate 0.
    const f32 h = part->owner ? part->owner->transform.position[1] : 0.0f;
    const int n = upload_light_positions(h);
    upload_ambient_constant();
    upload_light_colours();
    set_render_state_cached(FALSE, &cached_local_viewer, D3DRS_LOCALVIEWER);
    // Clears the registers past the count, so that no light of an earlier draw stays in them. A
    // count of 2 clears c38..c41, a negative count clears c36..c41, and 6 or more clears nothing.
    for (int r = 36 + (n < 0 ? 0 : n); r <= 41 && n < 6; ++r) set_c(static_cast<u32>(r), 0, 0, 0, 0);
}

}  // namespace

// The drawers dereference the particle system and the device without checking, so the tests here
// are their precondition. The clock is advanced inside the drawers; an unknown kind draws nothing
// and its clock stands still.
void draw_special_part(ObjectPart* part, f32 dt) {
    if (!part || !part->particle_system || !d3d_device) return;
    const ParticleSystem& s = *part->particle_system;
    if (!s.vertex_buffer) return;
    switch (s.kind) {
    case PARTICLE_SPRITES: draw_particle_kind_1(part, dt); break;
    case PARTICLE_ATLAS_SPRITES: draw_particle_kind_2(part, dt); break;
    case PARTICLE_MESHES: draw_particle_kind_3(part, dt); break;
    case PARTICLE_ORIENTED: draw_particle_kind_4(part, dt); break;
    case PARTICLE_RIBBON: draw_particle_kind_5(part, dt); break;
    case PARTICLE_BEAM: draw_particle_kind_6(part, dt); break;
    case PARTICLE_STREAKS: draw_particle_kind_1000(part, dt); break;
    case PARTICLE_PROJECTILES: draw_particle_kind_1001(part, dt); break;
    case PARTICLE_HUD_PANEL: draw_particle_kind_1002(part, dt); break;
    case PARTICLE_SHOTS: draw_particle_kind_1003(part, dt); break;
    case PARTICLE_PUFFS: draw_particle_kind_1004(part, dt); break;
    case PARTICLE_GROUND_SPRITES: draw_particle_kind_1005(part, dt); break;
    default: break;
    }
}

void draw_particle_kind_1(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    // With no live quads the clock does not advance for this kind, whereas kinds 1001 and 1003 to
    // 1005 keep it running.
    if (quads == 0) return;
    // The mask keeps the key to seven bits. The same key must go to the ensure call and to the
    // lookup, or the lookup could find an entry that was never created.
    const u32 features = s.shader_features & 127;
    ensure_kind1_shader(features);
    // A key without code (kind 1: bit 6 without bit 3) or a refused creation draws nothing.
    if (!kind1_shaders[features]) return;
    const u32 cull = begin_special(s, {true, true, false, kind1_declarations[s.declaration_index & 31], kind1_shaders[features]});
    // Four records of 252 bytes fill bytes 0..1007. The words the whole system shares follow them:
    // the world-space flag at 1012, the atlas size at 1016 and 1020, the blend type at 1024.
    upload_emitter_constants(s, 252, true, 1012);
    const f32 A = atlas_count(s, 1016), B = atlas_count(s, 1020);
    u32 first[4], last[4];
    for (u32 j = 0; j < 4; ++j) first[j] = param_u32(s, 252 * j + 4 * 59), last[j] = param_u32(s, 252 * j + 4 * 60);
    upload_frame_constants(A, B, first, last);
    for (u32 i = 0; i < 4; ++i) {
        f32 a[4], b[4];
        colour_floats(s, 252 * i + 4 * 61, a);
        colour_floats(s, 252 * i + 4 * 62, b);
        set_c(16 + i, a[0], a[1], a[2], a[3]);
        // The second colour goes up as its difference from the first, the form of a linear blend:
        // start + t * difference. A byte pair of 255 and 0 gives a difference of about -1.
        set_c(20 + i, b[0] - a[0], b[1] - a[1], b[2] - a[2], b[3] - a[3]);
    }
    const f32 T = s.elapsed;
    const f32 K = static_cast<f32>(param_u32(s, 1028));
    // Types 0 and 1 draw once with the full 0..99 range in c55.yz. Types 2 and 3 draw the same
    // quads twice, with 0..K and then K..99, and switch the blend mode in between. Both passes see
    // the same time because the clock moves on only afterwards.
    switch (param_u32(s, 1024)) {
    case 0:
    case 1:
        set_c(55, T, 0, 99, 1);
        set_blend_mode(param_u32(s, 1024) == 0 ? BLEND_ALPHA : BLEND_ADD);
        draw_quads(quads);
        break;
    case 2:
    case 3: {
        const bool alpha_first = param_u32(s, 1024) == 2;
        set_c(55, T, 0, K, 1);
        set_blend_mode(alpha_first ? BLEND_ALPHA : BLEND_ADD);
        draw_quads(quads);
        set_c(55, T, K, 99, 1);
        set_blend_mode(alpha_first ? BLEND_ADD : BLEND_ALPHA);
        draw_quads(quads);
        break;
    }
    // Another type draws nothing, but the clock still advances and the states are still restored.
    default: break;
    }
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_2(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    if (quads == 0) return;
    const u32 features = s.shader_features & 127;
    ensure_kind2_shader(features);
    // A key without code (kind 1: bit 6 without bit 3) or a refused creation draws nothing.
    if (!kind2_shaders[features]) return;
    const u32 cull = begin_special(s, {true, true, false, kind2_declarations[s.declaration_index & 63], kind2_shaders[features]});
    // The records are 216 bytes here and end at byte 864, so the shared words lie at other offsets
    // than in kind 1: the flag at 868 and the blend type at 880.
    upload_emitter_constants(s, 216, false, 868);
    upload_sprite_lights(part);
    set_c(55, s.elapsed, 0, 99, 1);
    if (apply_blend_type(param_u32(s, 880), false)) draw_quads(quads);
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_3(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    // Any zero count would make an empty draw call. The shape is repeated in the buffers, so both
    // the vertex and the index range are the product of repeat and per-shape count.
    if (s.shape_repeat == 0 || s.shape_vertex_count == 0 || s.shape_index_count == 0) return;
    const u32 features = s.shader_features & 127;
    ensure_kind3_shader(features);
    // A key without code (kind 1: bit 6 without bit 3) or a refused creation draws nothing.
    if (!kind3_shaders[features]) return;
    const u32 cull = begin_special(s, {true, true, true, kind3_declarations[s.declaration_index & 63], kind3_shaders[features]});
    upload_emitter_constants(s, 216, false, 868);
    upload_sprite_lights(part);
    set_c(55, s.elapsed, 0, 99, 1);
    // The division by three turns indices into triangles after the product: 10 copies of 36
    // indices are 360 / 3 = 120 triangles.
    if (apply_blend_type(param_u32(s, 880), false))
        d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, s.shape_repeat * s.shape_vertex_count, 0,
                                         s.shape_repeat * s.shape_index_count / 3);
    s.elapsed += dt;
    // Kind 3 leaves depth writing and culling as they were.
    (void)cull;
}

void draw_particle_kind_4(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    if (quads == 0) return;
    ensure_kind4_shader();
    if (!single_shader(0)) return;
    const u32 cull = begin_special(s, {true, true, false, single_particle_declarations[0], single_shader(0)});
    set_c(55, s.elapsed, 0, 99, 1);
    // The system's own vector goes into c56 at each draw, so a change to it acts on particles
    // already in the buffer.
    set_c(56, s.emitter_vector.x, s.emitter_vector.y, s.emitter_vector.z, 1);
    if (apply_blend_type(param_u32(s, 1928), false)) draw_quads(quads);
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_5(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    if (quads == 0) return;
    ensure_kind5_shader();
    if (!single_shader(1)) return;
    const u32 cull = begin_special(s, {false, true, false, single_particle_declarations[1], single_shader(1)});
    f32 period = param_f32(s, 0);
    // The negated comparison also catches NaN, which a plain period <= 0 would let through. Zero,
    // negative and non-finite periods all become 1, since the period is a divisor below.
    if (!(period > 0.0f) || !std::isfinite(period)) period = 1.0f;
    const f32 a = s.elapsed / period;
    const f32 ramp_start = param_f32(s, 4), ramp_end = param_f32(s, 8), scale = param_f32(s, 24);
    // The time goes up in periods: 1 second into a period of 4 gives 0.25. The ramp is sent as its
    // start and its length, not its end.
    set_c(55, a, 1.0f / period, ramp_start, ramp_end - ramp_start);
    // A nonzero word at 28 holds the x shift at zero; otherwise it grows with the clock without a
    // bound, which is why this kind binds its texture without clamping.
    set_c(60, (param_u32(s, 28) ? 0.0f : a) * scale, 0, scale, 1);
    f32 ca[4], cb[4];
    colour_floats(s, 12, ca);
    colour_floats(s, 16, cb);
    set_c(61, ca[0], ca[1], ca[2], ca[3]);
    set_c(62, cb[0] - ca[0], cb[1] - ca[1], cb[2] - ca[2], cb[3] - ca[3]);
    set_world_identity_plus_offset();
    if (apply_blend_type(param_u32(s, 20), false)) draw_quads(quads);
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_6(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 active = live_quads(s);
    if (active == 0) return;
    ensure_kind6_shader();
    if (!single_shader(2)) return;
    const bool two_frames = param_u32(s, 128) != 0;
    const u32 cull = begin_special(s, {param_u32(s, 808) != 0, true, false, single_particle_declarations[2], single_shader(2)});
    const f32 T = s.elapsed;
    // The strands' curves in the registers their vertices name (at most the 20 the block holds).
    u32 strands = param_u32(s, 132);
    // Twenty strands of 32 bytes from byte 164 end at byte 804, where the scroll offset read below
    // begins. A larger count would take other parameters for curves.
    if (strands > 20) strands = 20;
    for (u32 k = 0; k < strands; ++k) {
        // Strands take four registers each, in three runs: 0..4 use c4..c23, 5..13 use c60..c95,
        // 14..19 use c28..c51. The gaps keep c24, c25 and c52 free for the frame and colour
        // constants set below.
        const u32 r = k <= 4 ? 4 * k + 4 : (k <= 13 ? 4 * k + 40 : 4 * k - 28);
        const u32 at = 164 + 32 * k;
        f32 X[4], Z[4];
        for (u32 i = 0; i < 4; ++i) X[i] = param_f32(s, at + 4 * i), Z[i] = param_f32(s, at + 16 + 4 * i);
        set_c(r, X[0], X[1], X[2], X[3]);
        set_c(r + 1, Z[0], Z[1], Z[2], Z[3]);
        // The derivatives of the two cubics: a t^3 + b t^2 + c t + d becomes 3a t^2 + 2b t + c,
        // with 0 in the unused cubic place. The Z derivative comes before the X one, the reverse
        // of the curves themselves.
        set_c(r + 2, 0, 3 * Z[0], 2 * Z[1], Z[2]);
        set_c(r + 3, 0, 3 * X[0], 2 * X[1], X[2]);
    }
    const u32 first = param_u32(s, 104);
    // The last frame is included, so frames 4 to 7 give 4. Signed 64 bits let a reversed range
    // come out below 1, and it then counts as one frame.
    const i64 span = i64(param_u32(s, 108)) - i64(first) + 1;
    const f32 n = span >= 1 ? static_cast<f32>(span) : 1.0f;
    const f32 p = T * param_f32(s, 124) / n;
    // Only the fraction of the cycle is kept, so the animation loops. With frames 4 to 7, a rate
    // of 2 and T = 1.5, p is 0.75 and the frame is 4 + 3 = 7. A non-finite p starts the loop over.
    const f32 f = std::isfinite(p) ? p - std::floor(p) : 0.0f;
    const f32 frame = static_cast<f32>(truncated(static_cast<f32>(first) + n * f));
    const u32 columns_word = param_u32(s, 100);
    const f32 columns = columns_word ? static_cast<f32>(columns_word) : 1.0f;
    const f32 scroll = param_f32(s, 120) * T + param_f32(s, 804);
    const f32 row = param_f32(s, 116);
    set_c(24, scroll, row, frame / columns, 1.0f / columns);
    f32 g = 1.0f;
    if (two_frames) {
        const f32 q = static_cast<f32>(first) + n * f + 1.0f;
        const f32 next = static_cast<f32>(truncated(q));
        // The weight of the current frame falls from 1 to 0 as the next one nears. With frames 4
        // to 7, a rate of 2 and T = 0.625, q is 6.25: frame 5 shows at 0.75 and frame 6 gets the
        // remaining 0.25.
        g = 1.0f - (q - std::floor(q));
        set_c(25, scroll, row, next / columns, 1.0f / columns);
    }
    // The colour is scaled by the current frame's weight; with a single frame g is 1 and the
    // colour goes up unchanged.
    set_c(52, g * param_f32(s, 148), g * param_f32(s, 152), g * param_f32(s, 156), g * param_f32(s, 160));
    if (two_frames) {
        bind_texture(1, s.texture, false, true);
        const f32 weight = std::fmin(std::fmax(1.0f - g, 0.0f), 1.0f);
        // The multiplication copies one byte into all four channels: a weight of 0.25 gives 63,
        // hence 0x3F3F3F3F. The clamp above matters because a value over 255 would carry into the
        // neighbouring channels.
        set_texture_factor(static_cast<u32>(255.0f * weight) * 0x01010101u);
        set_texture_stage_state_cached(D3DTOP_MODULATE, cached_colour_op, 0, D3DTSS_COLOROP);
        // MULTIPLYADD computes arg0 + arg1 * arg2: the stage 0 result, already weighted by g, plus
        // the next frame's texel times the texture factor. Alpha comes from the stage 0 texture
        // and passes through stage 1 unchanged.
        set_texture_stage_state_cached(D3DTOP_MULTIPLYADD, cached_colour_op, 1, D3DTSS_COLOROP);
        set_texture_stage_state_cached(D3DTA_CURRENT, cached_colour_arg0, 1, D3DTSS_COLORARG0);
        set_texture_stage_state_cached(D3DTA_TEXTURE, cached_colour_arg1, 1, D3DTSS_COLORARG1);
        set_texture_stage_state_cached(D3DTA_TFACTOR, cached_colour_arg2, 1, D3DTSS_COLORARG2);
        set_texture_stage_state_cached(D3DTOP_DISABLE, cached_colour_op, 2, D3DTSS_COLOROP);
        set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_alpha_op, 0, D3DTSS_ALPHAOP);
        set_texture_stage_state_cached(D3DTA_TEXTURE, cached_alpha_arg1, 0, D3DTSS_ALPHAARG1);
        set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_alpha_op, 1, D3DTSS_ALPHAOP);
        set_texture_stage_state_cached(D3DTA_CURRENT, cached_alpha_arg1, 1, D3DTSS_ALPHAARG1);
        set_texture_stage_state_cached(D3DTOP_DISABLE, cached_alpha_op, 2, D3DTSS_ALPHAOP);
    }
    u32 m = active;
    if (param_u32(s, 136) != 0) {
        const f32 fraction = param_f32(s, 140);
        // Draws only the leading part of the quads: 10 active at 0.35 give 3. A negative or NaN
        // fraction gives none, and one above 1 gives them all.
        const i64 partial = truncated(static_cast<f32>(active) * fraction);
        m = partial <= 0 ? 0 : (partial >= i64(active) ? active : static_cast<u32>(partial));
        // The fraction holds for a single draw. It goes back to 1 here, so whoever wants a partial
        // beam has to write it again before the next draw.
        set_param_f32(s, 140, 1.0f);
    }
    if (apply_blend_type(param_u32(s, 112), false)) draw_quads(m);
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_1000(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    ensure_kind1000_shader();
    if (!single_shader(3)) return;
    const u32 cull = begin_special(s, {false, true, false, single_particle_declarations[3], single_shader(3)});
    set_c(55, s.elapsed, 0, 0, 0);
    set_c(56, param_f32(s, 4), 0, param_f32(s, 8), 0);
    set_world_identity_plus_offset();
    set_blend_mode(BLEND_ADD);
    // There is no early return in this kind: with no live quads the states are set, draw_quads
    // does nothing and the clock advances.
    draw_quads(live_quads(s));
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_1001(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    // One element is five quads while the capacity counts quads, so a capacity of 52 holds 10
    // whole elements and the remainder is not used.
    const u32 elements = s.active_count < s.capacity / 5 ? s.active_count : s.capacity / 5;
    if (elements == 0) {
        s.elapsed += dt;
        return;
    }
    ensure_kind1001_shader();
    if (!single_shader(4)) return;
    const u32 cull = begin_special(s, {false, true, false, single_particle_declarations[4], single_shader(4)});
    set_c(55, s.elapsed, 0, 0, 0);
    set_c(68, -4, 4, 0, 0);
    set_blend_mode(BLEND_ADD);
    draw_quads(5 * elements);
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_1002(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    ensure_kind1002_shader();
    if (!single_shader(5)) return;
    const u32 cull = begin_special(s, {true, true, false, single_particle_declarations[5], single_shader(5)});
    // The panel must cover the scene whatever depth lies there, so the depth test goes off too.
    // end_special does not turn it back on, and the drawer therefore restores its states itself.
    set_z_enable(false);
    set_z_write_enable(false);
    const f32 T = s.elapsed;
    const f32 alpha = param_f32(s, 32);
    set_c(55, T, 0, 0, 0);
    set_c(60, 0, 0, 0, 0);
    // Steps through 19 offsets at 20 per second, so the cycle lasts 0.95 seconds: at T = 1 the
    // step is 20 % 19 = 1 and the shift -0.04296875.
    set_c(61, 0, -0.04296875f * static_cast<f32>(truncated(T * 20.0f) % 19), 0, 0);
    const u32 score = param_u32(s, 12);
    u32 D = 10000000;
    // One register per decimal digit, the millions in c62 and the units in c68. A score of 1234
    // puts 0, 0, 0, 1, 2, 3, 4 there, each times the digit width. Beyond seven digits only the
    // lowest seven show.
    for (u32 j = 0; j < 7; ++j, D /= 10) set_c(62 + j, static_cast<f32>((score % D) / (D / 10)) * 0.041015625f, 0, 0, 0);
    set_c(70, 1, 1, 1, alpha);
    // A division, so that 60 units give exactly 0.6 (x 0.01 falls a hair short and would pulse the
    // third slot instead of lighting it).
    const f32 v = std::fmin(param_f32(s, 8) / 100.0f, 0.6f);
    const f32 filled = 5.0f * v;
    const i64 full = truncated(filled);
    // Slot 0 stands for level 1.0 and slot 4 for 0.2; the two above 0.6 stay hidden. At 50 units v
    // is 0.5 and filled 2.5: slots 4 and 3 are lit, and slot 2 pulses, faster the fuller it is.
    for (u32 i = 0; i < 5; ++i) {
        const f32 level = static_cast<f32>(5 - i) * 0.2f;
        const f32 shown = level > 0.6f ? 0.0f : 1.0f;
        f32 lit = level <= v ? 1.0f : 0.0f;
        if (i64(4 - i) == full) lit = (std::sin(T * (3.14f + 62.8f * (filled - std::floor(filled)))) + 1.0f) * 0.5f;
        set_c(71 + i, 1, 1, 1, shown * alpha);
        set_c(76 + i, 1, 1, 1, lit * shown * alpha);
    }
    // Percentages become fractions, and each goes up together with its complement: 75 gives 0.75
    // and 0.25.
    const f32 e = param_f32(s, 4) * 0.01f, h = param_f32(s, 0) * 0.01f, b = param_f32(s, 24) * 0.01f;
    set_c(81, 1, 0, 0, 0);
    set_c(82, e, 1 - e, 0, 0);
    set_c(83, h, 1 - h, 0, 0);
    set_c(84, b, 1 - b, 0, 0);
    const f32 boss_visible = param_f32(s, 28);
    set_c(85, 1, 1, 1, boss_visible);
    // Must be a copy, not a reference, as the view is replaced by the identity for this draw and
    // put back after it.
    const D3DXMATRIX saved_view = view_matrix;
    set_view_matrix(&identity_matrix);
    if (part->owner) {
        Transform& t = part->owner->transform;
        // This writes into the owner's own transform, so its z stays zero after the draw. Scaling
        // comes before translation, so the position itself is not scaled.
        t.position[2] = 0.0f;
        D3DXMATRIX scaling, translation, world;
        D3DXMatrixScaling(&scaling, t.scale[0], t.scale[1], t.scale[2]);
        D3DXMatrixTranslation(&translation, t.position[0], t.position[1], t.position[2]);
        D3DXMatrixMultiply(&world, &scaling, &translation);
        set_world_matrix(&world);
    }
    // The quads beyond the twentieth are the boss bar's, so they have to sit at the end of the
    // panel's buffer to be dropped by a smaller count.
    set_blend_mode(BLEND_ALPHA);
    // Twenty-two quads while the boss bar shows, else twenty.
    draw_quads(quads_held(s, boss_visible >= 0.01f ? 22 : 20));
    s.elapsed += dt;
    set_z_enable(true);
    set_z_write_enable(true);
    set_view_matrix(&saved_view);
    set_cull_mode(cull);
}

void draw_particle_kind_1003(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    if (quads == 0) {
        s.elapsed += dt;
        return;
    }
    ensure_kind1003_shader();
    if (!single_shader(6)) return;
    // Modulation is off, so the texture's colour and alpha are used alone and the diffuse value
    // has no effect.
    const u32 cull = begin_special(s, {false, false, false, single_particle_declarations[6], single_shader(6)});
    set_c(55, s.elapsed, param_f32(s, 4), 3.5f, 0);
    // The four slots of the frame table get the same range, since this kind has one animation for
    // all its quads.
    const u32 first[4] = {param_u32(s, 24), param_u32(s, 24), param_u32(s, 24), param_u32(s, 24)};
    const u32 last[4] = {param_u32(s, 28), param_u32(s, 28), param_u32(s, 28), param_u32(s, 28)};
    upload_frame_constants(atlas_count(s, 16), atlas_count(s, 20), first, last);
    set_world_identity_plus_offset();
    // The result is ignored on purpose: with an unknown type the quads are still drawn, in the
    // blend mode already set.
    apply_blend_type(param_u32(s, 32), true);
    draw_quads(quads);
    s.elapsed += dt;
    end_special(cull);
}

void draw_particle_kind_1004(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    if (quads == 0) {
        s.elapsed += dt;
        return;
    }
    ensure_kind1004_shader();
    if (!single_shader(7)) return;
    const u32 cull = begin_special(s, {false, true, false, single_particle_declarations[7], single_shader(7)});
    set_c(55, s.elapsed, 0, 3.5f, 0);
    // c55 already holds the time before this step, so the draw is not affected.
    // compact_expired_puffs at the end sees the advanced clock.
    s.elapsed += dt;
    auto reordered = [&](u32 reg, u32 at) {
        // Swaps the first and last of four consecutive floats: for offset 24 the register receives
        // the values at bytes 36, 28, 32 and 24.
        set_c(reg, param_f32(s, at + 12), param_f32(s, at + 4), param_f32(s, at + 8), param_f32(s, at));
    };
    reordered(60, 24);
    set_c(61, param_f32(s, 0), param_f32(s, 4), param_f32(s, 8), 0);
    reordered(62, 40);
    reordered(63, 56);
    set_world_identity_plus_offset();
    apply_blend_type(param_u32(s, 80), true);
    draw_quads(quads);
    end_special(cull);
    // Comes after the draw because the quad count was taken at the top; compacting earlier could
    // leave that count out of step with the buffer.
    compact_expired_puffs(s);
}

void draw_particle_kind_1005(ObjectPart* part, f32 dt) {
    ParticleSystem& s = *part->particle_system;
    const u32 quads = live_quads(s);
    if (quads == 0) {
        s.elapsed += dt;
        return;
    }
    ensure_kind1005_shader();
    if (!single_shader(8)) return;
    const u32 cull = begin_special(s, {false, false, false, single_particle_declarations[8], single_shader(8)});
    set_c(55, s.elapsed, 0, 3.5f, 0);
    set_world_identity_plus_offset();
    // The clock may advance before the draw because c55 was filled with the old time above;
    // swapping the two would show the sprites one step ahead.
    s.elapsed += dt;
    apply_blend_type(param_u32(s, 2568), true);
    draw_quads(quads);
    end_special(cull);
}
