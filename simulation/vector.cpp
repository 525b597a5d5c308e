// vector.cpp: the small vector and angle helpers shared by stage building, simulation and camera.
#include "simulation/simulation.h"

#include <cmath>

// Only a non-zero vector may be passed; the length is rounded to single before the divisions.
void Normalize(D3DXVECTOR3* v)
{
    const float length = float(std::sqrt(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z));
    v->x = v->x / length;
    v->y = v->y / length;
    v->z = v->z / length;
}

// The dot product is not clamped: for unit vectors it stays within [-1, 1] up to rounding.
double AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return std::acos(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

// out = (B - C) x (A - B): both differences are single vectors, their cross product is formed
// in double and stored in single. Not normalised.
void TriangleNormal(D3DXVECTOR3* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    const D3DXVECTOR3 u(b.x - c.x, b.y - c.y, b.z - c.z);
    const D3DXVECTOR3 w(a.x - b.x, a.y - b.y, a.z - b.z);
    out->x = float(double(u.y) * w.z - double(u.z) * w.y);
    out->y = float(double(u.z) * w.x - double(u.x) * w.z);
    out->z = float(double(u.x) * w.y - double(u.y) * w.x);
}

// Turns the pair (q, p) by the angle from the q axis towards the p axis, keeping its length.
// The length r and the new angle t are single values.
void RotatePair(float* p, float* q, float angle)
{
    if (*p == 0.0f && *q == 0.0f) {
        return;
    }
    const float r = float(std::sqrt(double(*p) * *p + double(*q) * *q));
    const float t = float(std::atan2(double(*p), double(*q)) + angle);
    *p = float(std::sin(double(t)) * r);
    *q = float(std::cos(double(t)) * r);
}

void RotateVector(D3DXVECTOR3* v, float a, float b, float c)
{
    RotatePair(&v->x, &v->y, a);
    RotatePair(&v->y, &v->z, b);
    RotatePair(&v->x, &v->z, c);
}

float AbsValue(float x)
{
    return x < 0.0f ? -x : x;
}

// The heading that points along (y, x) when y is the x offset and x the z offset; 0 for (0, 0).
double SafeAtan2(float y, float x)
{
    if (y == 0.0f && x == 0.0f) {
        return 0.0;
    }
    return std::atan2(double(y), double(x));
}

// Brings an angle into [-kPi, kPi] one turn at a time. An angle beyond 1e5 (a heading from a
// stage file, or one grown for far too long) is first brought near 0 by a whole number of
// turns, a - kTwoPi * n with n the whole number nearest a / kTwoPi: the loop alone would never
// end once subtracting kTwoPi stops changing the float. remainder() forms that difference
// exactly (a multiple of 2^-21 below 4 in magnitude, so exact in single too); up to 3.4e9 it
// equals the product and difference formed in double, and beyond that it stays exact where
// the rounded product would leave up to 1e14 and hang the loop again. Adding 0.0 makes an
// exact 0 positive, as the difference gives it. A non-finite angle becomes 0.
void WrapAngle(float* a)
{
    if (!std::isfinite(*a)) {
        *a = 0.0f;
        return;
    }
    if (std::fabs(*a) > 1e5f) {
        *a = float(std::remainder(double(*a), double(kTwoPi)) + 0.0);
    }
    for (;;) {
        if (*a > kPi) {
            *a -= kTwoPi;
        } else if (*a < -kPi) {
            *a += kTwoPi;
        } else {
            break;
        }
    }
}
