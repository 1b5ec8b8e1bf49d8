// D3DX's vector and matrix maths: row vectors (v x M), matrices stored row by row, left-handed
// cameras, with the formulas D3DX documents. Every function returns its output pointer, and the
// output may be one of the inputs.
#pragma once

#include "compat/d3d9/d3d9.h"

// Gives vectors, planes and matrices as plain float structs with operators, plus free functions
// that take pointers. The conversions to float* let a value be indexed or handed to calls that
// want a float array. Binary matrix operators copy the left operand and apply the compound
// operator to the copy, so the compound forms carry the arithmetic. Default construction leaves
// the components of a local variable unset.
struct D3DXVECTOR2 {
    float x, y;

    D3DXVECTOR2() = default;
    D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
    // Explicit, so a float pointer never turns into a vector silently; f must point to at least
    // two floats.
    explicit D3DXVECTOR2(const float* f) : x(f[0]), y(f[1]) {}

    // There is no operator[], so v[1] goes through this pointer and reaches y. The pointer is good
    // only while the vector lives.
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(float s) const { return {x * s, y * s}; }
    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN does not equal
    // itself.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
};

// Adds no data to D3DVECTOR, so a pointer to one can be passed where the device interface wants
// the base type.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
    // Implicit on purpose of use: a D3DVECTOR from a device structure can go straight into the
    // operators below.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    explicit D3DXVECTOR3(const float* f) : D3DVECTOR{f[0], f[1], f[2]} {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // One division, then three multiplications; the result can differ in the last bit from
    // dividing each component. A zero s gives infinities, or NaN for a component that is 0.
    D3DXVECTOR3& operator/=(float s) { float r = 1.0f / s; x *= r; y *= r; z *= r; return *this; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
    D3DXVECTOR3 operator/(float s) const { float r = 1.0f / s; return {x * r, y * r, z * r}; }
    // Lets the scalar stand on the left, which a member operator cannot do.
    friend D3DXVECTOR3 operator*(float s, const D3DXVECTOR3& v) { return {s * v.x, s * v.y, s * v.z}; }

    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

// Here w is an ordinary component: the operators add, scale and compare it like the others, so the
// sum of two points with w = 1 has w = 2.
struct D3DXVECTOR4 {
    float x, y, z, w;

    D3DXVECTOR4() = default;
    D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit D3DXVECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    D3DXVECTOR4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};

// The plane a x + b y + c z + d = 0.
struct D3DXPLANE {
    // (a, b, c) is the normal, which need not have unit length.
    float a, b, c, d;

    D3DXPLANE() = default;
    D3DXPLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    explicit D3DXPLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }
    // Compares coefficients, not geometry: (0, 1, 0, 0) and (0, 2, 0, 0) describe the same plane
    // but are unequal.
    bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
};

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& m_) : D3DMATRIX(m_) {}
    explicit D3DXMATRIX(const float* f) {
        // Reads sixteen floats row by row: f[6] lands in m[1][2], which is _23.
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];
    }
    // Arguments come row by row; with row vectors, f41, f42 and f43 are the translation.
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24, float f31,
               float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }

    // Indices start at 0 while the member names start at 1, so (3, 0) is _41. Neither index is
    // range-checked.
    float& operator()(UINT row, UINT col) { return m[row][col]; }
    float operator()(UINT row, UINT col) const { return m[row][col]; }
    // The flat index is row * 4 + column, so elements 12 to 14 hold the translation.
    operator float*() { return &m[0][0]; }
    operator const float*() const { return &m[0][0]; }

    D3DXMATRIX& operator*=(const D3DXMATRIX& other);
    D3DXMATRIX& operator+=(const D3DXMATRIX& other);
    D3DXMATRIX& operator-=(const D3DXMATRIX& other);
    D3DXMATRIX& operator*=(float s);
    // Scales by the reciprocal, so a zero s multiplies by infinity.
    D3DXMATRIX& operator/=(float s) { return *this *= 1.0f / s; }

    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const { D3DXMATRIX r = *this; return r *= -1.0f; }
    // Works on a copy and leaves both operands unchanged. Order matters: this matrix is the left
    // factor.
    D3DXMATRIX operator*(const D3DXMATRIX& other) const { D3DXMATRIX r = *this; return r *= other; }
    D3DXMATRIX operator+(const D3DXMATRIX& other) const { D3DXMATRIX r = *this; return r += other; }
    D3DXMATRIX operator-(const D3DXMATRIX& other) const { D3DXMATRIX r = *this; return r -= other; }
    D3DXMATRIX operator*(float s) const { D3DXMATRIX r = *this; return r *= s; }
    D3DXMATRIX operator/(float s) const { D3DXMATRIX r = *this; return r /= s; }
    friend D3DXMATRIX operator*(float s, const D3DXMATRIX& mat) { return mat * s; }

    bool operator==(const D3DXMATRIX& other) const;
    bool operator!=(const D3DXMATRIX& other) const { return !(*this == other); }
};

using LPD3DXMATRIX = D3DXMATRIX*;
using LPD3DXVECTOR3 = D3DXVECTOR3*;
using LPD3DXPLANE = D3DXPLANE*;

inline float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
// Avoids the square root; compare it with a squared distance, for example 25 for a radius of 5.
inline float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }
float D3DXVec3Length(const D3DXVECTOR3* v);
// Swapping a and b flips the sign of the result.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (x, y, z, 1) x M, divided by the resulting w (no division when w is 0).
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 0) x M: directions, without the translation row.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Takes w from the input and does not divide by the resulting w, unlike D3DXVec3TransformCoord.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m);
// out = a x b: a applies first to a row vector.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// For a pure rotation the transpose is also the inverse.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Null (and *out untouched) when m is singular; determinant may be null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// The offsets go into the fourth row, as row vectors require.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Angles in radians, clockwise when looking along the axis towards the origin (left-handed).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
// A quarter turn takes +z to +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
// A quarter turn takes +x to +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// Moves eye to the origin and puts at on the +z axis. The direction to at must not be zero or
// parallel to up, or the camera's axes cannot be formed.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
// Depth 0 at zn and 1 at zf; fovy is the vertical field of view in radians.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
// Mirror in the plane, which is normalised first.
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);

// Divides all four coefficients by the length of (a, b, c), so the plane itself stays put: (0, 2,
// 0, 4) becomes (0, 1, 0, 2).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
