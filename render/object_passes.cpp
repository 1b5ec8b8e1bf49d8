// The object draw passes: each sets the world of every part it touches, then hands the part to
// the part renderer, the special-mesh renderer or the shadow renderer.
#include "render/object_passes.h"

#include <cmath>

#include "render/part_renderer.h"
#include "render/planar_shadows.h"
#include "render/state_cache.h"

namespace {

// A particle system takes precedence over the blend mode: the passes below test for it first or
// exclude it, so such a part never reaches draw_part.
bool is_special(const ObjectPart& part) { return part.particle_system != nullptr; }
bool is_blended(const ObjectPart& part) { return part.block.blend_mode != 0; }

// The product of the three factors of a transform's vectors.
void local_matrix(D3DXMATRIX* out, const Transform& t) {
    D3DXMATRIX scaling, translation;
    make_rotation_matrix(out, t.rotation[0], t.rotation[1], t.rotation[2]);
    make_scaling_matrix(&scaling, t.scale[0], t.scale[1], t.scale[2]);
    make_translation_matrix(&translation, t.position[0], t.position[1], t.position[2]);
    // Vectors are rows, so the leftmost factor acts first: rotation, then scaling, then
    // translation. An uneven scale therefore stretches along the axes outside the rotation, and
    // another order would change the shape of rotated parts.
    multiply_matrices(out, out, &scaling);
    multiply_matrices(out, out, &translation);
}

}  // namespace

void set_object_part_world(const SceneObject* object, const ObjectPart* part) {
    // The offset goes into a copy: adding and taking it away again would not give back the
    // object's own position bit for bit.
    Transform shifted = object->transform;
    shifted.position[2] += world_z_offset;
    set_part_world(&shifted, &part->transform);
}

void draw_object(SceneObject* object, f32 dt) {
    if (!object || !object->parts) return;
    for (u32 i = 0; i < object->part_count; ++i) {
        ObjectPart* part = &object->parts[i];
        if (!part->visible) continue;
        set_object_part_world(object, part);
        if (is_special(*part)) {
            draw_special_part(part, dt);
            continue;
        }
        const bool blended = is_blended(*part);
        // A blended part gets its shadow before its own draw, an opaque part after it. The world
        // is copied and set again in between, so that draw_part has the part's own world whatever
        // the shadow draw set.
        if (shadows_enabled && blended) {
            const D3DXMATRIX world = world_matrix;
            draw_part_shadow(part, true);
            set_world_matrix(&world);
        }
        draw_part(part, dt);
        if (shadows_enabled && !blended) draw_part_shadow(part, false);
    }
}

void draw_object_opaque_parts(SceneObject* object, f32 dt) {
    if (!object || !object->parts) return;
    for (u32 i = 0; i < object->part_count; ++i) {
        ObjectPart* part = &object->parts[i];
        // This test and the one in draw_object_blended_parts divide the visible parts: each is
        // drawn in exactly one of the two passes, with special parts in the blended one.
        if (!part->visible || is_blended(*part) || is_special(*part)) continue;
        set_object_part_world(object, part);
        draw_part(part, dt);
    }
}

void draw_object_blended_parts(SceneObject* object, f32 dt) {
    if (!object || !object->parts) return;
    for (u32 i = 0; i < object->part_count; ++i) {
        ObjectPart* part = &object->parts[i];
        if (!part->visible) continue;
        set_object_part_world(object, part);
        if (is_special(*part)) draw_special_part(part, dt);
        else if (is_blended(*part)) draw_part(part, dt);
    }
}

void draw_object_shadows(SceneObject* object) {
    if (!shadows_enabled || !object || !object->parts) return;
    for (u32 i = 0; i < object->part_count; ++i) {
        ObjectPart* part = &object->parts[i];
        // Special parts cast no planar shadow, here as in draw_object.
        if (!part->visible || is_special(*part)) continue;
        set_object_part_world(object, part);
        draw_part_shadow(part, is_blended(*part));
    }
}

void transform_part_point(Vec3* out, const ObjectPart* part, f32 x, f32 y, f32 z) {
    if (!part) {
        *out = {x, y, z};
        return;
    }
    D3DXMATRIX m;
    local_matrix(&m, part->transform);
    if (part->owner) {
        // The part's matrix stands on the left, so a point goes through the part's transform first
        // and then through the object's.
        D3DXMATRIX object_local;
        local_matrix(&object_local, part->owner->transform);
        multiply_matrices(&m, &m, &object_local);
    }
    // Row vector times matrix with w = 1: the fourth row is added whole as the translation, and
    // the fourth column is not needed.
    out->x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    out->y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    out->z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
}

Vec3* rotate_vector_degrees(Vec3* out, f32 pitch_degrees, f32 yaw_degrees, const Vec3* in) {
    // The copy lets `out` and `in` be the same vector.
    Vec3 v = in ? *in : Vec3{0.0f, 0.0f, 1.0f};
    f32 p = pitch_degrees * 0.0174444f;
    f32 w = yaw_degrees * 0.0174444f;
    // With pitch 90 and yaw 0 the default (0, 0, 1) becomes about (0, 1, 0.0008); the remainder
    // comes from the rounded degree factor. With pitch 0 and yaw 90 it becomes about (-1, 0,
    // 0.0008). The yaw has to use z1, the z already turned by the pitch.
    f32 y1 = std::cos(p) * v.y + std::sin(p) * v.z;
    f32 z1 = std::cos(p) * v.z - std::sin(p) * v.y;
    f32 x1 = std::cos(w) * v.x - std::sin(w) * z1;
    f32 z2 = std::cos(w) * z1 + std::sin(w) * v.x;
    *out = {x1, y1, z2};
    return out;
}

void make_rotation_matrix(D3DXMATRIX* out, f32 ax, f32 ay, f32 az) {
    D3DXMATRIX y, z;
    D3DXMatrixRotationX(out, ax);
    D3DXMatrixRotationZ(&z, az);
    D3DXMatrixRotationY(&y, ay);
    // `out` is both the running product and the left factor, which D3DXMatrixMultiply allows. Z is
    // multiplied in before Y, and swapping the two lines would give another orientation.
    multiply_matrices(out, out, &z);
    multiply_matrices(out, out, &y);
}

void make_translation_matrix(D3DXMATRIX* out, f32 x, f32 y, f32 z) { D3DXMatrixTranslation(out, x, y, z); }
void make_scaling_matrix(D3DXMATRIX* out, f32 x, f32 y, f32 z) { D3DXMatrixScaling(out, x, y, z); }
