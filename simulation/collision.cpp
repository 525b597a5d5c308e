// collision.cpp: collision queries against the blocks' face tables: points, probes, segments.
#include <cmath>
#include <cstring>

#include "simulation/simulation.h"
#include "stage/stage.h"

// Entry-face memory per block and probe id; owned here, zero at start, never cleared.
int8_t lastOutsideFace[kMaxBlocks][kMaxProbeIds];

namespace {

constexpr float kSegmentNudge = 0.01f;  // how far past a crossing FindSegmentHit looks

bool IsZeroVector(const D3DXVECTOR3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool QuadrantMatches(int block, int8_t code)
{
    return blockQuadrant[block] == code || blockQuadrant[block] == kQuadrantMixed;
}

// A block with fewer than four faces that have area (a stored normal) encloses nothing: its
// faces cannot close a region, so no point lies inside it. Its faces with area can still be
// crossed by a segment.
bool HasVolume(int block)
{
    int faces = 0;
    for (int face = 0; face < 6; face++) {
        faces += IsZeroVector(faceNormals[block][face]) ? 0 : 1;
    }
    return faces >= 4;
}

// The angle test `float(acos(d)) > kFaceAngleLimit` on the dot product d of two unit vectors
// holds exactly when -1 <= d < faceDotLimit (below -1 and above 1 acos gives no angle, and NaN
// compares false). The arc cosine falls as d grows, so the d for which the rounded angle still
// exceeds the limit are those below one double, found here once by bisection over the doubles
// between 0 (an angle of pi/2, outside) and 0.001 (well inside): about 2.54e-7.
bool AngleExceedsLimit(double dot)
{
    return float(std::acos(dot)) > kFaceAngleLimit;
}

double FindFaceDotLimit(void)
{
    uint64_t outside = 0;  // the bits of 0.0
    double inside = 0.001;
    uint64_t insideBits;
    std::memcpy(&insideBits, &inside, sizeof insideBits);
    // Positive doubles order as their bit patterns do.
    while (insideBits - outside > 1) {
        uint64_t middleBits = outside + (insideBits - outside) / 2;
        double middle;
        std::memcpy(&middle, &middleBits, sizeof middle);
        if (AngleExceedsLimit(middle)) {
            outside = middleBits;
        } else {
            insideBits = middleBits;
        }
    }
    double limit;
    std::memcpy(&limit, &insideBits, sizeof limit);
    return limit;
}

// The smallest dot product that is not outside; set before main, read by every face test.
const double faceDotLimit = FindFaceDotLimit();

// Before the exact test, a cheap one that decides most faces without the square root and the
// divisions: e = n . t and s = |t|^2 from the unnormalised direction t (exact products, one
// rounding per sum). The exact test's d differs from e / |t| by less than 2^-21 when
// 0.5 <= |n| <= 2 and 1e-30 <= |t| <= 1e38 (the length rounded to single, each component of
// the unit vector rounded, the double sum: each at most about 2^-24 relative, times |n|). So
// when e / |t| lies at least kDotMargin = 2^-16 above the limit, d is above it too: not outside;
// when it lies at least kDotMargin below the limit and also above -(1 - kDotMargin), d lies
// within (-1, limit): outside. Both are compared squared, without the root. Everything else
// (near the face's plane, near its normal line, odd lengths, NaN) takes the exact test.
constexpr double kDotMargin = 1.0 / 65536.0;
constexpr double kMinSquaredLength = 1e-60;
constexpr double kMaxSquaredLength = 1e76;
const double insideSquared = (faceDotLimit + kDotMargin) * (faceDotLimit + kDotMargin);
const double outsideSquared = (kDotMargin - faceDotLimit) * (kDotMargin - faceDotLimit);
constexpr double kAntiparallelSquared = (1.0 - kDotMargin) * (1.0 - kDotMargin);

// The six-face test: the first face, in order 0..5, that the point lies outside of, or -1 when
// it lies inside the block. The point is outside a face when the direction from it to the
// face's centre makes more than a right angle with the face's outward normal (the angle
// rounded to single, against kFaceAngleLimit). A point at a face's centre, and a face left
// without a normal (collapsed to a line or a point), never report outside; both fail the
// cheap test's length bounds and are settled on the exact path.
int FirstOutsideFace(int block, float x, float y, float z)
{
    for (int face = 0; face < 6; face++) {
        const D3DXVECTOR3& normal = faceNormals[block][face];
        const D3DXVECTOR3& center = faceCenters[block][face];
        D3DXVECTOR3 toCenter(center.x - x, center.y - y, center.z - z);

        // The cheap test; the comparisons are joined with & so that only its answer branches.
        const double squaredNormal =
            double(normal.x) * normal.x + double(normal.y) * normal.y + double(normal.z) * normal.z;
        const double squaredLength =
            double(toCenter.x) * toCenter.x + double(toCenter.y) * toCenter.y + double(toCenter.z) * toCenter.z;
        const double e = double(toCenter.x) * normal.x + double(toCenter.y) * normal.y + double(toCenter.z) * normal.z;
        const double e2 = e * e;
        const bool bounded = (squaredNormal >= 0.25) & (squaredNormal <= 4.0) & (squaredLength >= kMinSquaredLength) &
                             (squaredLength <= kMaxSquaredLength);
        if (bounded & (e > 0.0) & (e2 >= insideSquared * squaredLength)) {
            continue;
        }
        if (bounded & (e < 0.0) & (e2 >= outsideSquared * squaredLength) &
            (e2 <= kAntiparallelSquared * squaredLength)) {
            return face;
        }

        // The exact test.
        if (IsZeroVector(normal) || IsZeroVector(toCenter)) {
            continue;
        }
        Normalize(&toCenter);
        const double dot =
            double(toCenter.x) * normal.x + double(toCenter.y) * normal.y + double(toCenter.z) * normal.z;
        if (dot >= -1.0 && dot < faceDotLimit) {
            return face;
        }
    }
    return -1;
}

}  // namespace

double FaceDotLimit(void)
{
    return faceDotLimit;
}

int IsPointInBlock(float x, float y, float z)
{
    int8_t code = QuadrantOf(x, z);
    for (int block = 0; block < kMaxBlocks; block++) {
        if (blocks[block].active == 0 || !QuadrantMatches(block, code) || !HasVolume(block)) {
            continue;
        }
        if (FirstOutsideFace(block, x, y, z) < 0) {
            return 1;
        }
    }
    return 0;
}

int FindBlockAt(float x, float y, float z, int probeId, int8_t* face)
{
    int8_t code = QuadrantOf(x, z);
    for (int block = 0; block < kMaxBlocks; block++) {
        if (blocks[block].active == 0 || !QuadrantMatches(block, code) || !HasVolume(block)) {
            continue;
        }
        int outside = FirstOutsideFace(block, x, y, z);
        if (outside >= 0) {
            lastOutsideFace[block][probeId] = int8_t(outside);
            continue;
        }
        *face = lastOutsideFace[block][probeId];
        return block;
    }
    return -1;
}

// When the probe point lies in a block, the position is put back on a step from the frame's
// start that shortens and turns away from the face the probe entered by: full length along the
// motion when it grazes the face, none when it runs straight in.
int ResolveWallContact(float px, float py, float pz, float* x, float* y, float* z, float ox, float oy, float oz,
                       int probeId)
{
    int8_t face = 0;
    int block = FindBlockAt(px, py, pz, probeId, &face);
    if (block < 0) {
        return 0;
    }

    // This frame's motion so far; none, and there is nothing to correct.
    D3DXVECTOR3 motion(*x - ox, *y - oy, *z - oz);
    if (IsZeroVector(motion)) {
        return 1;
    }
    float len =
        float(std::sqrt(double(motion.x) * motion.x + double(motion.y) * motion.y + double(motion.z) * motion.z));
    D3DXVECTOR3 u = motion;
    Normalize(&u);
    const D3DXVECTOR3& n = faceNormals[block][face];

    // k runs from about 1 (grazing) to about 0 (head-on); with the truncated pi a head-on
    // motion gives a k a hair below 0. No angle (u.n rounded past +-1) or a zero angle: no step.
    float angle = float(AngleBetween(u, n));
    float k = 0.0f;
    if (angle != 0.0f && !std::isnan(angle)) {
        k = float(double(kPi) / angle - 1.0);
    }

    // The blend of the motion and the half-way direction between motion and normal.
    D3DXVECTOR3 s(u.x + n.x, u.y + n.y, u.z + n.z);
    bool haveHalfway = !IsZeroVector(s);
    D3DXVECTOR3 w = n;
    if (haveHalfway) {
        Normalize(&s);
        w.x = float((1.0 - k) * s.x + double(k) * u.x);
        w.y = float((1.0 - k) * s.y + double(k) * u.y);
        w.z = float((1.0 - k) * s.z + double(k) * u.z);
        if (IsZeroVector(w)) {
            w = n;
        }
    }
    if (IsZeroVector(w)) {
        // Only a face without a normal could leave nothing to turn towards; keep the motion.
        return 1;
    }
    Normalize(&w);

    double stepLength = double(len) * k;
    *x = float(ox + w.x * stepLength);
    *y = float(oy + w.y * stepLength);
    *z = float(oz + w.z * stepLength);
    return 1;
}

// The first crossing in block and face order (not the nearest): a point where the segment
// meets a face plane and just beyond which lies the inside of that block.
int FindSegmentHit(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3* out)
{
    D3DXVECTOR3 along(b.x - a.x, b.y - a.y, b.z - a.z);
    if (IsZeroVector(along)) {
        return 0;  // a point meets no plane
    }
    float length = float(std::sqrt(double(along.x) * along.x + double(along.y) * along.y + double(along.z) * along.z));
    D3DXVECTOR3 step = along;
    Normalize(&step);
    step.x = step.x * kSegmentNudge;
    step.y = step.y * kSegmentNudge;
    step.z = step.z * kSegmentNudge;

    for (int block = 0; block < kMaxBlocks; block++) {
        if (blocks[block].active == 0) {
            continue;
        }
        for (int face = 0; face < 6; face++) {
            if (IsZeroVector(faceNormals[block][face])) {
                continue;  // a face without a normal has no plane to cross
            }
            D3DXVECTOR3 hit;
            if (D3DXPlaneIntersectLine(&hit, &facePlanes[block][face], &a, &b) == nullptr) {
                continue;
            }
            double ax = double(hit.x) - a.x, ay = double(hit.y) - a.y, az = double(hit.z) - a.z;
            double bx = double(hit.x) - b.x, by = double(hit.y) - b.y, bz = double(hit.z) - b.z;
            if (std::sqrt(ax * ax + ay * ay + az * az) > length || std::sqrt(bx * bx + by * by + bz * bz) > length) {
                continue;
            }
            if (FirstOutsideFace(block, hit.x + step.x, hit.y + step.y, hit.z + step.z) < 0) {
                if (out != nullptr) {
                    *out = hit;
                }
                return 1;
            }
        }
    }
    return 0;
}
