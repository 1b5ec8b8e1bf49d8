// Vector and matrix maths with Direct3D's row-vector conventions.
#include <cmath>

#include "compat/d3dx9/d3dx9math.h"

// These functions build and combine transforms for row vectors: a vector multiplies from the left,
// translation sits in the fourth row, and in a product the left matrix acts first. Those that read
// a vector, plane or matrix finish computing before they write the result, so the output may be
// the same object as an input. They return the output pointer so that calls can be nested; only
// the inverse can return null instead. Angles are in radians, and the view and projection builders
// are left-handed.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& other) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] += other.m[r][c];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& other) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] -= other.m[r][c];
    return *this;
}

// Scales all sixteen elements, the last one included. Doubling the identity thus leaves
// D3DXVec3TransformCoord unchanged, since w doubles too and is divided out.
D3DXMATRIX& D3DXMATRIX::operator*=(float s) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] *= s;
    return *this;
}

// Compares exactly, with no tolerance: results that differ by rounding are unequal, and a matrix
// holding a NaN is not even equal to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c]) return false;
    return true;
}

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    // Built in a temporary because each component needs two components of both inputs, which may
    // share storage with the output. For x cross y this gives (0, 0, 1).
    D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    float length = D3DXVec3Length(v);
    // A zero vector stays zero rather than turning into NaNs by division. Otherwise (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    }
    return out;
}

// Treats the input as a point with w = 1, so the translation row is added in full.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    // An affine matrix gives w = 1 and the division changes nothing; a perspective matrix gives
    // the view depth. When w is 0 the undivided values are returned.
    if (w != 0.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    *out = D3DXVECTOR3(x, y, z);
    return out;
}

// Treats the input as a direction with w = 0, so translation has no effect. The result is not
// normalised, and a matrix with scale changes its length.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31, v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                  v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    // Indexing from x relies on the four floats lying next to each other in D3DXVECTOR4. The
    // result keeps its w, with no perspective division.
    for (int c = 0; c < 4; ++c)
        (&r.x)[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
    return out;
}

// An exact test, so a product that should be the identity but carries rounding errors gives FALSE.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
    return TRUE;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // The temporary lets operator*= pass the same matrix as output and left operand; writing in
    // place would destroy elements still needed for the rest of the row.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // In place, the upper half would be overwritten before it was copied to the lower half.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Cofactor expansion through the 2x2 minors of the top and bottom row pairs, in double so that
    // the near-singular view and world matrices of the renderer keep their precision.
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = m->m[i][j];
    // The s values are the minors of the top two rows for column pairs 01, 02, 03, 12, 13 and 23.
    // The c values below use the same numbering for the bottom two rows.
    double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each top minor is multiplied by the bottom minor of the other two columns, so the indices
    // add up to 5. Scaling by 2, 2, 2 gives s0 = 4 and c5 = 2, hence 8.
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Stored before the singularity test, so the caller receives the determinant even when there
    // is no inverse.
    if (determinant) *determinant = static_cast<float>(det);
    // On null the output matrix has not been touched. The finite test also catches NaN or infinite
    // input.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    double k = 1.0 / det;
    double r[4][4];
    // Entries are cofactors in transposed position, divided by the determinant. The first two
    // columns use the bottom minors and the last two the top ones. In the scaling example this one
    // is 2 * 2 / 8 = 0.5.
    r[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    r[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    r[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    r[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    r[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    r[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    r[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    r[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    r[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    r[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    r[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    r[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    r[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    r[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    r[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    r[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(r[i][j]);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// The offsets go in the fourth row, where D3DXVec3TransformCoord adds them and
// D3DXVec3TransformNormal ignores them.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

// A quarter turn takes +y to +z. The sign of the sines follows from row vectors; swapping them
// would turn the other way.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// The minus sign is in the first row here, unlike the X and Z rotations, so that a quarter turn
// takes +z to +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// A quarter turn takes +x to +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis = *at - *eye;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVECTOR3 xaxis;
    // The order up cross forward makes x point right in a left-handed system. If up is parallel to
    // the view direction, or eye equals at, this axis is zero and the matrix cannot be inverted.
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVECTOR3 yaxis;
    // Needs no normalising, as both inputs are unit length and perpendicular. The axes become the
    // matrix columns, and the last row moves the eye to the origin: from (0, 0, -5) looking at the
    // origin with +y up, the origin lands at (0, 0, 5).
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                      xaxis.y, yaxis.y, zaxis.y, 0.0f,
                      xaxis.z, yaxis.z, zaxis.z, 0.0f,
                      -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    // The angle is the full vertical field of view. At 90 degrees the scale is 1, and an aspect of
    // 16:9 makes the horizontal scale 0.5625.
    float y_scale = 1.0f / std::tan(fovy * 0.5f);
    float x_scale = y_scale / aspect;
    // Maps depth to 0 at the near plane and 1 at the far plane after division by w, which is the
    // view z. With zn = 1 and zf = 101, q is 1.01: z = 1 gives 0, and z = 101 gives 101 / 101. The
    // two distances must differ.
    float q = zf / (zf - zn);
    *out = D3DXMATRIX(x_scale, 0.0f, 0.0f, 0.0f,
                      0.0f, y_scale, 0.0f, 0.0f,
                      0.0f, 0.0f, q, 1.0f,
                      0.0f, 0.0f, -zn * q, 0.0f);
    return out;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (length == 0.0f) {
        *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        // The distance term is scaled with the normal so that the plane stays where it was: (0, 2,
        // 0, -4) becomes (0, 1, 0, -2), still y = 2.
        float k = 1.0f / length;
        *out = D3DXPLANE(p->a * k, p->b * k, p->c * k, p->d * k);
    }
    return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
    D3DXPLANE p;
    // The formula below moves a point by twice its distance along the normal, which holds only for
    // a unit normal. For the plane y = 2 a point at y = 5 goes to -5 + 4 = -1. An all-zero normal
    // yields the identity.
    D3DXPlaneNormalize(&p, plane);
    float a = p.a, b = p.b, c = p.c, d = p.d;
    *out = D3DXMATRIX(1.0f - 2.0f * a * a, -2.0f * b * a, -2.0f * c * a, 0.0f,
                      -2.0f * a * b, 1.0f - 2.0f * b * b, -2.0f * c * b, 0.0f,
                      -2.0f * a * c, -2.0f * b * c, 1.0f - 2.0f * c * c, 0.0f,
                      -2.0f * a * d, -2.0f * b * d, -2.0f * c * d, 1.0f);
    return out;
}
