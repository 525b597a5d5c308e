// vector_test.cpp: the vector and angle helpers, their edge cases and the bounded WrapAngle.
#include "simulation/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The turn-by-turn loop alone, single-precision steps.
float WrapByTurns(float a)
{
    while (a > kPi || a < -kPi) {
        a = a > kPi ? a - kTwoPi : a + kTwoPi;
    }
    return a;
}

// The residual of whole turns nearest zero, from the exact fmod (a different road than the helper's).
float NearestResidual(float a)
{
    double r = std::fmod(double(a), double(kTwoPi));
    if (r > double(kPi)) {
        r -= double(kTwoPi);
    } else if (r < -double(kPi)) {
        r += double(kTwoPi);
    }
    return float(r);
}

TEST(WrapAngle, SmallAnglesTakeOneTurnPerStep)
{
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {
        {4.0f, 4.0f - kTwoPi},       {10.0f, (10.0f - kTwoPi) - kTwoPi}, {-4.0f, -4.0f + kTwoPi},
        {3.141592f, 3.141592f},      {-3.141592f, -3.141592f},           {0.0f, 0.0f},
        {3.1416f, 3.1416f - kTwoPi},  // just above kPi, still below pi's float
    };
    for (const Case& c : cases) {
        float a = c.in;
        WrapAngle(&a);
        EXPECT_EQ(a, c.out) << "in " << c.in;
    }
}

TEST(WrapAngle, ManyTurnsUpTo1e5KeepTheLoopsRounding)
{
    // Each single-precision subtraction rounds, so the loop's answer differs from the exact
    // residual: angles up to 1e5 must keep the loop's answer.
    for (float in : {100.0f, -2500.5f, 99999.0f, 1e5f, -1e5f}) {
        float a = in;
        WrapAngle(&a);
        EXPECT_EQ(a, WrapByTurns(in)) << "in " << in;
        EXPECT_LE(AbsValue(a), kPi);
    }
    EXPECT_NE(WrapByTurns(1e5f), NearestResidual(1e5f));  // the rounding above is real
}

TEST(WrapAngle, LargeAnglesAreFirstReducedByWholeTurns)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float in : {100000.0078125f, 2e5f, -2e5f, 1.3e8f, 3e9f, 1e20f, 1e30f, -1e30f, 3.4e38f}) {
        float a = in;
        WrapAngle(&a);  // must return: the loop alone never ends from 1.3e8 on
        EXPECT_EQ(a, NearestResidual(in)) << "in " << in;
        EXPECT_LE(AbsValue(a), kPi) << "in " << in;
    }
    EXPECT_NE(WrapByTurns(2e5f), NearestResidual(2e5f));  // the reduction changes the answer there

    // For angles up to a few 1e9 the whole turns in double are exact: a - kTwoPi * n.
    const float mid = 123456.789f;
    float a = mid;
    WrapAngle(&a);
    EXPECT_EQ(a, float(double(mid) - double(kTwoPi) * std::nearbyint(double(mid) / kTwoPi)));

    for (float in : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        float b = in;
        WrapAngle(&b);
        EXPECT_EQ(b, 0.0f) << "in " << in;
    }
}

TEST(WrapAngle, AHugeAngleLandsOnItsExactResidual)
{
    float a = 1e30f;
    WrapAngle(&a);
    EXPECT_NEAR(a, 2.3355, 1e-4);  // 1e30 less the nearest whole number of 6.283184 turns
}

TEST(SafeAtan2, ZeroPairAndQuarterTurn)
{
    EXPECT_EQ(SafeAtan2(0.0f, 0.0f), 0.0);
    EXPECT_EQ(SafeAtan2(-0.0f, -0.0f), 0.0);
    EXPECT_EQ(SafeAtan2(1.0f, 0.0f), std::acos(0.0));  // pi / 2 in double: the heading facing +x
    EXPECT_EQ(SafeAtan2(0.0f, -1.0f), std::acos(-1.0));
    EXPECT_EQ(SafeAtan2(0.1f, 0.3f), std::atan2(double(0.1f), double(0.3f)));  // not rounded to single
}

TEST(RotatePair, ZeroPairStaysWhateverTheAngle)
{
    for (float angle : {0.0f, 1.0f, -2.5f, 100.0f}) {
        float p = 0.0f;
        float q = 0.0f;
        RotatePair(&p, &q, angle);
        EXPECT_EQ(p, 0.0f);
        EXPECT_EQ(q, 0.0f);
    }
}

TEST(RotatePair, TurnsFromQTowardsPKeepingTheLength)
{
    float p = 0.0f;
    float q = 2.0f;
    RotatePair(&p, &q, 0.5f);
    EXPECT_EQ(p, float(std::sin(0.5) * 2.0));
    EXPECT_EQ(q, float(std::cos(0.5) * 2.0));

    // The new angle is rounded to single before its sine and cosine.
    p = 1.0f;
    q = 1.0f;
    RotatePair(&p, &q, 0.1f);
    const float t = float(std::atan2(1.0, 1.0) + 0.1f);
    const float r = float(std::sqrt(2.0));
    EXPECT_EQ(p, float(std::sin(double(t)) * r));
    EXPECT_EQ(q, float(std::cos(double(t)) * r));
}

TEST(RotateVector, PitchThenYawOfForward)
{
    const float pitches[] = {0.0f, 0.3f, -0.7f};
    const float yaws[] = {0.0f, 1.2f, -2.0f, 3.0f};
    for (float pitch : pitches) {
        for (float yaw : yaws) {
            D3DXVECTOR3 v(0.0f, 0.0f, 1.0f);
            RotateVector(&v, 0.0f, pitch, yaw);
            EXPECT_NEAR(v.x, std::cos(pitch) * std::sin(yaw), 3e-7);
            EXPECT_NEAR(v.y, std::sin(pitch), 3e-7);
            EXPECT_NEAR(v.z, std::cos(pitch) * std::cos(yaw), 3e-7);
        }
    }
}

TEST(TriangleNormal, CrossOfTheTwoEdges)
{
    D3DXVECTOR3 n;
    TriangleNormal(&n, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(n, D3DXVECTOR3(0, 1, 0));
}

TEST(TriangleNormal, ProductsAreFormedInDouble)
{
    // B - C = (1 + 2^-12, 1, 0), A - B = (1 + 2^-11, 1 + 2^-12, 0): z = (1 + 2^-12)^2 - (1 + 2^-11)
    // = 2^-24, which float products would round away to 0.
    const float e12 = std::ldexp(1.0f, -12);
    const float e11 = std::ldexp(1.0f, -11);
    const D3DXVECTOR3 c(0, 0, 0);
    const D3DXVECTOR3 b(1 + e12, 1, 0);
    const D3DXVECTOR3 a(b.x + (1 + e11), b.y + (1 + e12), 0);
    D3DXVECTOR3 n;
    TriangleNormal(&n, a, b, c);
    EXPECT_EQ(n.z, std::ldexp(1.0f, -24));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
}

TEST(Normalize, DividesByTheLengthRoundedToSingle)
{
    D3DXVECTOR3 v(3, 4, 0);
    Normalize(&v);
    EXPECT_EQ(v, D3DXVECTOR3(0.6f, 0.8f, 0.0f));

    // 1 / float(sqrt 17) is 0.242535636; dividing by the double length would give 0.242535621.
    D3DXVECTOR3 w(1, 4, 0);
    Normalize(&w);
    EXPECT_EQ(w.x, 0.242535636f);
    EXPECT_EQ(w.y, 4.0f / float(std::sqrt(17.0)));
}

TEST(AngleBetween, DoubleArcCosineOfTheDot)
{
    const D3DXVECTOR3 x(1, 0, 0);
    const D3DXVECTOR3 y(0, 1, 0);
    EXPECT_EQ(AngleBetween(x, y), std::acos(0.0));
    EXPECT_EQ(AngleBetween(x, x), 0.0);
    EXPECT_EQ(AngleBetween(x, -x), std::acos(-1.0));
    EXPECT_GT(float(AngleBetween(x, y)), 1.570796f);  // rounded to single, above the truncated half turn
}

TEST(AbsValue, NegativesFlipOthersStay)
{
    EXPECT_EQ(AbsValue(-0.5f), 0.5f);
    EXPECT_EQ(AbsValue(0.5f), 0.5f);
    EXPECT_TRUE(std::signbit(AbsValue(-0.0f)));  // -0 is not below 0, so it stays as it is
}

}  // namespace
