// The world of one part of a scene object, and the part's rotation for the bump shaders.
#include <cmath>
#include <cstring>

#include "plugin_api/scene_records.h"
#include "render/device.h"
#include "render/state_cache.h"

namespace {

// Raw copy of all sixteen floats, so the override must already use the row-vector layout of the
// other matrices here, with its translation in the fourth row.
D3DXMATRIX from_override(const Matrix4x4* m) {
    D3DXMATRIX r;
    std::memcpy(r.m, m->m, sizeof r.m);
    return r;
}

// RotationX(ax) x RotationZ(az) x RotationY(ay), row vectors.
D3DXMATRIX rotation_of(const f32 angles[3]) {
    const f32 cx = std::cos(angles[0]), sx = std::sin(angles[0]);
    const f32 cy = std::cos(angles[1]), sy = std::sin(angles[1]);
    const f32 cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    D3DXMATRIX rx = identity_matrix, ry = identity_matrix, rz = identity_matrix;
    rx.m[1][1] = cx, rx.m[1][2] = sx, rx.m[2][1] = -sx, rx.m[2][2] = cx;
    ry.m[0][0] = cy, ry.m[0][2] = -sy, ry.m[2][0] = sy, ry.m[2][2] = cy;
    rz.m[0][0] = cz, rz.m[0][1] = sz, rz.m[1][0] = -sz, rz.m[1][1] = cz;
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, &rx, &rz);
    D3DXMatrixMultiply(&r, &r, &ry);
    return r;
}

// R x S x T of the three vectors.
D3DXMATRIX local_of(const Transform& t) {
    // Scale comes after rotation, so unequal factors stretch along the axes outside the rotation,
    // not the part's own. Position is added last and stays unscaled: x = 1 with scale 2 and
    // position 5 ends at 7.
    D3DXMATRIX r = rotation_of(t.rotation);
    D3DXMATRIX s = identity_matrix, m;
    s.m[0][0] = t.scale[0], s.m[1][1] = t.scale[1], s.m[2][2] = t.scale[2];
    D3DXMatrixMultiply(&m, &r, &s);
    m.m[3][0] += t.position[0];
    m.m[3][1] += t.position[1];
    m.m[3][2] += t.position[2];
    return m;
}

}  // namespace

// Row vectors meet the left factor first, so a vertex passes through the parent's transform and
// then the part's. The result stays in world_matrix, which draw_part_shadow later multiplies by
// its projection, so this must run before the part's shadow is drawn.
void set_part_world(const Transform* parent, const Transform* part) {
    const D3DXMATRIX parent_local = parent->matrix_override ? from_override(parent->matrix_override) : local_of(*parent);
    D3DXMATRIX part_local;
    if (part->matrix_override) {
        part_local = from_override(part->matrix_override);
        part_local.m[3][2] += world_z_offset;
    } else {
        part_local = local_of(*part);
    }
    D3DXMATRIX world;
    D3DXMatrixMultiply(&world, &parent_local, &part_local);
    world_matrix = world;
    if (d3d_device) d3d_device->SetTransform(D3DTS_WORLD, &world_matrix);
    // Transposed, so each register holds one column and a dot product with it yields one
    // coordinate; the translation lands in the fourth component of the first three registers.
    f32 rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[r * 4 + c] = world.m[c][r];
    set_vs_constants(VS_WORLD, rows, 4);
    upload_transform_constants();

    // Built again from the angles alone, which leaves out scale and position. An override is taken
    // whole, so any scale inside it stays in.
    const D3DXMATRIX parent_rotation =
        parent->matrix_override ? from_override(parent->matrix_override) : rotation_of(parent->rotation);
    const D3DXMATRIX part_rotation =
        part->matrix_override ? from_override(part->matrix_override) : rotation_of(part->rotation);
    D3DXMATRIX rotation;
    D3DXMatrixMultiply(&rotation, &parent_rotation, &part_rotation);
    // For a pure rotation the transpose is the inverse, so the shaders get both directions without
    // inverting.
    f32 straight[12], transposed[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            straight[r * 4 + c] = rotation.m[r][c];
            transposed[r * 4 + c] = rotation.m[c][r];
        }
    set_vs_constants(VS_PART_ROTATION_T, transposed, 3);
    set_vs_constants(VS_PART_ROTATION, straight, 3);
}
