// d3dx8_math_test.cpp: the D3DX matrices against hand-computed values, and the plane operations.
#include <d3dx8math.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Rows of a matrix written out by hand.
D3DXMATRIX Rows(const float (&r)[16])
{
    D3DXMATRIX m;
    for (int i = 0; i < 16; i++) {
        m.m[i / 4][i % 4] = r[i];
    }
    return m;
}

void ExpectMatrix(const D3DXMATRIX& got, const float (&want)[16])
{
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(got.m[i / 4][i % 4], want[i]) << "row " << i / 4 + 1 << " column " << i % 4 + 1;
    }
}

// v' = v * M for the row vector (x, y, z, w).
void Transform(const D3DXMATRIX& m, const float (&v)[4], float (&out)[4])
{
    for (int col = 0; col < 4; col++) {
        out[col] = v[0] * m.m[0][col] + v[1] * m.m[1][col] + v[2] * m.m[2][col] + v[3] * m.m[3][col];
    }
}

TEST(D3dxMatrix, TranslationScalingIdentity)
{
    D3DXMATRIX m;
    ExpectMatrix(*D3DXMatrixIdentity(&m), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    ExpectMatrix(*D3DXMatrixTranslation(&m, 1.5f, -2, 3), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2, 3, 1});
    ExpectMatrix(*D3DXMatrixScaling(&m, 2, 3, 0.25f), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1});
}

TEST(D3dxMatrix, RotationYTurnsForwardTowardsPlusX)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 0.5f);
    const float c = float(std::cos(0.5));
    const float s = float(std::sin(0.5));
    ExpectMatrix(m, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});

    D3DXMatrixRotationY(&m, 1.5707964f);  // a quarter turn: +z goes to +x, +x to -z
    float out[4];
    Transform(m, {0, 0, 1, 0}, out);
    EXPECT_NEAR(out[0], 1, 1e-7);
    EXPECT_NEAR(out[2], 0, 1e-7);
    Transform(m, {1, 0, 0, 0}, out);
    EXPECT_NEAR(out[2], -1, 1e-7);
}

TEST(D3dxMatrix, MultiplyActsLeftFirst)
{
    D3DXMATRIX t;
    D3DXMATRIX s;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMATRIX m;
    // Move, then scale: the translation is scaled too.
    ExpectMatrix(*D3DXMatrixMultiply(&m, &t, &s), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1});
    // Scale, then move.
    ExpectMatrix(*D3DXMatrixMultiply(&m, &s, &t), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});

    // A general product, with the output the same matrix as the first input.
    D3DXMATRIX a = Rows({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 0, 0, 0, 1});
    const D3DXMATRIX b = Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1});
    D3DXMatrixMultiply(&a, &a, &b);
    ExpectMatrix(a, {2, 1, 0, 0, 1, 0, 6, 0, 0, 4, 2, 0, 5, 6, 7, 1});
}

TEST(D3dxMatrix, PerspectiveFovLH)
{
    D3DXMATRIX m;
    // A quarter-turn field of view: cot(pi / 4) = 1; aspect 4:3; depth 1 to 101.
    D3DXMatrixPerspectiveFovLH(&m, 1.5707964f, 4.0f / 3.0f, 1.0f, 101.0f);
    ExpectMatrix(m, {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});

    // A near plane point maps to depth 0, a far one to depth 1 (after the divide by w = z).
    D3DXMatrixPerspectiveFovLH(&m, 0.8f, 1.0f, 2.0f, 50.0f);
    float out[4];
    Transform(m, {0, 0, 2, 1}, out);
    EXPECT_NEAR(out[2] / out[3], 0.0, 1e-6);
    Transform(m, {0, 0, 50, 1}, out);
    EXPECT_NEAR(out[2] / out[3], 1.0, 1e-6);
    EXPECT_FLOAT_EQ(m._22, float(1.0 / std::tan(0.4)));
}

TEST(D3dxMatrix, LookAtLH)
{
    D3DXMATRIX m;
    const D3DXVECTOR3 up(0, 1, 0);
    // Looking along +z from (0, 0, -5): the identity, moved 5 forward.
    D3DXVECTOR3 eye(0, 0, -5);
    D3DXVECTOR3 at(0, 0, 0);
    ExpectMatrix(*D3DXMatrixLookAtLH(&m, &eye, &at, &up), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});

    // Looking along +x from (2, 0, 0): view x is world -z, view z is world +x.
    eye = D3DXVECTOR3(2, 0, 0);
    at = D3DXVECTOR3(7, 0, 0);
    ExpectMatrix(*D3DXMatrixLookAtLH(&m, &eye, &at, &up), {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -2, 1});
    float out[4];
    Transform(m, {5, 0, 0, 1}, out);  // 3 straight ahead
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[2], 3);

    // Looking down at 45 degrees along +z: y = z x x tilts back.
    eye = D3DXVECTOR3(0, 1, 0);
    at = D3DXVECTOR3(0, 0, 1);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    const float h = float(1.0 / std::sqrt(2.0));
    ExpectMatrix(m, {1, 0, 0, 0, 0, h, -h, 0, 0, h, h, 0, 0, -h, h, 1});
}

TEST(D3dxPlane, FromPointsUnitNormalAndDistance)
{
    struct Case {
        D3DXVECTOR3 p1, p2, p3;
        D3DXPLANE want;
    };
    const float n1 = 1.0f / float(std::sqrt(17.0));  // the length is rounded to single first
    const float n4 = 4.0f / float(std::sqrt(17.0));
    const Case cases[] = {
        // The plane y = 1, normal up.
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0, -1}},
        // The same plane through other points: the cross (0, 12, 0) is made unit length.
        {{0, 1, 0}, {0, 1, 3}, {4, 1, 0}, {0, 1, 0, -1}},
        // The other winding turns the normal over.
        {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, -1, 0, 1}},
        // Cross (1, 4, 0): n = (0.242535636, 0.970142543, 0), d = -n.x.
        {{1, 0, 0}, {1, 0, 1}, {5, -1, 0}, {n1, n4, 0, -n1}},
        // Three points on a line: the zero plane.
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        D3DXPLANE p;
        EXPECT_EQ(D3DXPlaneFromPoints(&p, &c.p1, &c.p2, &c.p3), &p);
        EXPECT_EQ(p.a, c.want.a);
        EXPECT_EQ(p.b, c.want.b);
        EXPECT_EQ(p.c, c.want.c);
        EXPECT_EQ(p.d, c.want.d);
    }
}

TEST(D3dxPlane, DistanceFormedInDouble)
{
    // n . p1 in double: 0.1f * 3 + ... formed in float would round differently.
    const D3DXVECTOR3 p1(3, 0, 7);
    const D3DXVECTOR3 p2(3, 1, 7);
    const D3DXVECTOR3 p3(4, 0, 8);
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &p1, &p2, &p3);
    const float h = 1.0f / float(std::sqrt(2.0));
    EXPECT_EQ(p.a, h);
    EXPECT_EQ(p.b, 0.0f);
    EXPECT_EQ(p.c, -h);
    EXPECT_EQ(p.d, float(-(double(h) * 3 + double(-h) * 7)));
}

TEST(D3dxPlane, IntersectLine)
{
    const D3DXPLANE ground(0, 1, 0, -1);  // y = 1
    struct Case {
        D3DXVECTOR3 p1, p2;
        bool hit;
        D3DXVECTOR3 want;
    };
    const Case cases[] = {
        {{2, 3, 4}, {2, -1, 4}, true, {2, 1, 4}}, {{0, 0, 0}, {2, 4, 6}, true, {0.5f, 1, 1.5f}},
        {{0, 5, 0}, {0, 3, 0}, true, {0, 1, 0}},  // the infinite line, beyond the segment
        {{0, 1, 0}, {3, 2, 0}, true, {0, 1, 0}},  // p1 on the plane
        {{0, 5, 0}, {1, 5, 0}, false, {}},        // parallel
        {{1, 1, 1}, {1, 1, 1}, false, {}},        // no direction at all
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 out(9, 9, 9);
        D3DXVECTOR3* result = D3DXPlaneIntersectLine(&out, &ground, &c.p1, &c.p2);
        if (!c.hit) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(out, D3DXVECTOR3(9, 9, 9));
            continue;
        }
        EXPECT_EQ(result, &out);
        EXPECT_EQ(out, c.want) << out.x << " " << out.y << " " << out.z;
    }

    // t stays in double: p1 - t * dir rounded once per component.
    const D3DXPLANE tilted(0.6f, 0.8f, 0, -1.1f);
    const D3DXVECTOR3 a(0.3f, 0.7f, 0.2f);
    const D3DXVECTOR3 b(1.9f, 2.3f, -0.4f);
    D3DXVECTOR3 out;
    ASSERT_NE(D3DXPlaneIntersectLine(&out, &tilted, &a, &b), nullptr);
    const D3DXVECTOR3 dir(b.x - a.x, b.y - a.y, b.z - a.z);
    const double dot = double(0.6f) * dir.x + double(0.8f) * dir.y;
    const double t = (double(0.6f) * a.x + double(0.8f) * a.y - 1.1f) / dot;
    EXPECT_EQ(out.x, float(a.x - t * dir.x));
    EXPECT_EQ(out.y, float(a.y - t * dir.y));
    EXPECT_EQ(out.z, float(a.z - t * dir.z));
    EXPECT_NEAR(0.6 * out.x + 0.8 * out.y - 1.1, 0.0, 1e-6);
}

}  // namespace
