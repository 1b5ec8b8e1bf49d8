/*
 * Runs the D3DX matrix and vector functions and the overloaded operators, and compares the results
 * with values worked out by hand, element by element within 1e-5. Matrices follow the row-vector
 * convention, so translation sits in the fourth row and the left factor of a product applies
 * first. One test collects named results in a table and compares them at the end; the others check
 * an inverse by multiplying it back and check vectors directly.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/d3dx9/d3dx9.h"

namespace {

// At a quarter turn sine is 1 and cosine nearly 0, so the expected rotations hold just 0, 1 and
// -1. As a field of view its half angle is 45 degrees, whose cotangent is 1.
const float kHalfPi = 1.5707963f;

struct MatrixCase {
    std::string name;
    D3DXMATRIX got;
    D3DXMATRIX expected;
};

// The failure text numbers elements from 1, as the _11 to _44 members do: r = 1, c = 2 prints
// "element 23".
void expect_near(const D3DXMATRIX& got, const D3DXMATRIX& expected, const std::string& name) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], expected.m[r][c], 1e-5f) << name << " element " << r + 1 << c + 1;
}

void expect_near(const D3DXVECTOR3& got, float x, float y, float z, const std::string& name) {
    EXPECT_NEAR(got.x, x, 1e-5f) << name;
    EXPECT_NEAR(got.y, y, 1e-5f) << name;
    EXPECT_NEAR(got.z, z, 1e-5f) << name;
}

TEST(D3dxMath, MatricesMatchHandComputedValues) {
    std::vector<MatrixCase> cases;
    D3DXMATRIX m, a, b;
    // Copies the present value of m, which is captured by reference, so call it straight after the
    // function that fills m and before the next one overwrites it.
    auto add = [&](const std::string& name, const D3DXMATRIX& expected) { cases.push_back({name, m, expected}); };

    D3DXMatrixIdentity(&m);
    add("identity", D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    D3DXMatrixScaling(&m, 2, 3, 4);
    add("scaling", D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));
    D3DXMatrixTranslation(&m, 1, 2, 3);
    add("translation", D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));

    // Row vectors: translate first, then scale, so the translation is scaled too.
    D3DXMatrixTranslation(&a, 1, 2, 3);
    D3DXMatrixScaling(&b, 2, 3, 4);
    D3DXMatrixMultiply(&m, &a, &b);
    add("translation x scaling", D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1));
    m = a;
    D3DXMatrixMultiply(&m, &m, &b);  // output aliasing the first input
    add("multiply in place", D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1));
    m = a * b;
    add("operator *", D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1));

    // Sixteen different values make any misplaced element show up.
    D3DXMATRIX counting(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMatrixTranspose(&m, &counting);
    add("transpose", D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));

    D3DXMatrixRotationX(&m, kHalfPi);
    add("rotation x", D3DXMATRIX(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1));
    D3DXMatrixRotationY(&m, kHalfPi);
    add("rotation y", D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    D3DXMatrixRotationZ(&m, kHalfPi);
    add("rotation z", D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));

    // The menu camera: from (0, 6, 0) looking down at (0, 5, 0), z up on the screen.
    D3DXVECTOR3 eye(0, 6, 0), at(0, 5, 0), up(0, 0, 1);
    // Forward is (0, -1, 0), right is up x forward = (1, 0, 0) and the screen's up is (0, 0, 1);
    // these form the columns. The last row holds minus the eye's dot products, giving 6 for depth.
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    add("look-at", D3DXMATRIX(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 6, 1));

    // Height scale is cot(45 degrees) = 1 and width scale 1 / 2. Depth uses 11 / (11 - 1) = 1.1
    // and -1 x 1.1.
    D3DXMatrixPerspectiveFovLH(&m, kHalfPi, 2.0f, 1.0f, 11.0f);
    add("perspective", D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0));

    // Used as it stands, the length of 2 would give 1 - 2 x 2 x 2 = -7 in the middle instead of
    // -1.
    D3DXPLANE ground(0, 2, 0, 0);  // not normalised: the reflection normalises it
    D3DXMatrixReflect(&m, &ground);
    add("reflect y = 0", D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    D3DXPLANE raised(0, 1, 0, -1);  // y = 1
    // Mirroring in y = 1 maps y to 2 - y, hence the 2 in the translation row.
    D3DXMatrixReflect(&m, &raised);
    add("reflect y = 1", D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1));

    // inverse(scaling(2, 4, 8) x translation(1, 2, 3)) = translation(-1, -2, -3) x scaling(1/2, 1/4, 1/8)
    D3DXMatrixScaling(&a, 2, 4, 8);
    D3DXMatrixTranslation(&b, 1, 2, 3);
    D3DXMATRIX scaled_moved = a * b;
    float determinant = 0;
    ASSERT_NE(D3DXMatrixInverse(&m, &determinant, &scaled_moved), nullptr);
    // The translation leaves the determinant at 2 x 4 x 8 = 64.
    EXPECT_NEAR(determinant, 64.0f, 1e-4f);
    add("inverse", D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1));

    for (const MatrixCase& c : cases) expect_near(c.got, c.expected, c.name);
}

TEST(D3dxMath, InverseOfAGeneralMatrixGivesTheIdentityAndRefusesSingularOnes) {
    D3DXMATRIX rx, ry, t, general, inverse, product, identity;
    D3DXMatrixRotationX(&rx, 0.7f);
    D3DXMatrixRotationY(&ry, -1.3f);
    D3DXMatrixTranslation(&t, 4, -2, 9);
    general = rx * ry * t;
    // With this the fourth column is no longer 0, 0, 0, 1, so a shortcut inverse for affine
    // matrices would fail here.
    general._14 = 0.25f;  // a projective column as well
    ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &general), nullptr);
    D3DXMatrixMultiply(&product, &general, &inverse);
    expect_near(product, *D3DXMatrixIdentity(&identity), "M x inverse(M)");

    // The second row is twice the first, so the determinant is zero. The call must return null and
    // leave its output as it was.
    D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX untouched = identity;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_TRUE(untouched == identity);
}

TEST(D3dxMath, VectorsNormaliseAndTransformAsPoints) {
    D3DXVECTOR3 v(3, 0, 4), out;
    expect_near(*D3DXVec3Normalize(&out, &v), 0.6f, 0, 0.8f, "normalise");
    D3DXVECTOR3 zero(0, 0, 0);
    expect_near(*D3DXVec3Normalize(&out, &zero), 0, 0, 0, "zero stays zero");

    D3DXMATRIX projection, translation;
    D3DXMatrixPerspectiveFovLH(&projection, kHalfPi, 2.0f, 1.0f, 11.0f);
    D3DXVECTOR3 near_point(0, 0, 1), far_point(2, 1, 11);
    expect_near(*D3DXVec3TransformCoord(&out, &near_point, &projection), 0, 0, 0, "near plane at depth 0");
    // x' = 2 x 0.5 / 11, y' = 1 / 11, depth 1 at the far plane (divided by w = z)
    expect_near(*D3DXVec3TransformCoord(&out, &far_point, &projection), 1.0f / 11, 1.0f / 11, 1.0f, "far plane");

    D3DXMatrixTranslation(&translation, 1, 2, 3);
    D3DXVECTOR3 p(1, 1, 1);
    expect_near(*D3DXVec3TransformCoord(&p, &p, &translation), 2, 3, 4, "in place");
    // The call above overwrote p, so the direction tested here is (2, 3, 4).
    expect_near(*D3DXVec3TransformNormal(&out, &p, &translation), 2, 3, 4, "directions ignore translation");

    D3DXVECTOR3 sum = D3DXVECTOR3(1, 2, 3) + 2.0f * D3DXVECTOR3(1, 1, 1) - D3DXVECTOR3(0, 0, 5);
    expect_near(sum, 3, 4, 0, "operators");
}

}  // namespace
