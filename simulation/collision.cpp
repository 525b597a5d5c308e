// collision.cpp: collision queries against the blocks' face tables: points, probes, segments.
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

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

// Four faces side by side, lane by lane, as the float test below reads them.
struct alignas(16) FaceLanes {
    float centerX[4];
    float centerY[4];
    float centerZ[4];
    float normalX[4];
    float normalY[4];
    float normalZ[4];
};

void SetLane(FaceLanes* f, int lane, const D3DXVECTOR3& normal, const D3DXVECTOR3& center)
{
    f->centerX[lane] = center.x;
    f->centerY[lane] = center.y;
    f->centerZ[lane] = center.z;
    f->normalX[lane] = normal.x;
    f->normalY[lane] = normal.y;
    f->normalZ[lane] = normal.z;
}

// The queries' copy of every block's faces: its sides, faces 2..5, in the four lanes of one
// group, and its ends, faces 0 and 1, in the first two of another (the other two are padding
// and never decide anything). Rebuilt by PrepareFaceTests for all 100 blocks from the tables;
// the exact test reads the tables.
struct QuickFaceBlock {
    FaceLanes sides;
    FaceLanes ends;
    uint8_t quickFaces;  // bit f: face f's normal has a length within 2^-21 of 1 (the quick tests may decide it)
};
QuickFaceBlock quickFaceBlocks[kMaxBlocks];  // owned here, rebuilt with the collision tables

// The blocks that IsPointInBlock and FindBlockAt examine for a point of each quadrant code, in
// index order (active, of that quadrant or mixed, and able to hold a point), four to a group
// with each face of the four side by side: faces 0 and 1 first, the top and the bottom of most
// blocks, which settle most points; then the sides of the blocks whose ends hold the point.
// Rebuilt by PrepareFaceTests from the tables as they then stand.
struct ExaminedGroup {
    FaceLanes faces[6];  // face f of the four blocks
    int16_t block[4];
    uint8_t quick[6];  // bit lane: that block's face f may be decided by the quick tests
    uint8_t lanes;     // bit lane: the lane holds a block
};
constexpr int kMaxExaminedGroups = (kMaxBlocks + 3) / 4;
ExaminedGroup examinedGroups[4][kMaxExaminedGroups];
int examinedGroupCount[4];

// Two quick tests, sufficient conditions taken before the exact one; both start from the
// direction t = centre - P, the same float differences as the exact test, and
// r = n . t / |t| (the exact cosine of the angle, times |n|), on a face whose normal has a
// length within 2^-21 of 1. Write L for the limit above, u = 2^-24 and v = 2^-53.
//
// What decides: the exact test's dot product lies within u (1 + 2^-25) (|r| + |n|) of r, for
// 2^-200 <= |t|^2 <= 2^250 (so that its length is a normal float). Its length is
// |t| (1 + d0), |d0| <= u (1 + 2^-27) (the double sum, the root, the rounding to single), which
// scales r by 1 / (1 + d0); each unit component is t_i / length (1 + d_i), |d_i| <= u (or off
// by at most 2^-150 where it is subnormal), which adds at most u |t| |n| / length by
// Cauchy-Schwarz; its double dot product adds at most 2.01 v |n|. So
//   r >= L + 2^-23 gives a dot product above L + 2^-24: not outside;
//   -(1 - 2^-21) <= r <= L - 2^-23 (L - 2^-23 is about 1.1e-7, above 0) gives one below
//   L - 2^-24 and above -1 + 2^-22: outside, since the threshold test is -1 <= dot < L.
// Everything else (a band of about 1e-7 about the limit, a cone of about 1e-3 radians about
// the outward normal line, no normal, t of 0, far out of range, NaN) takes the exact test.
//
// The double test: e = n . t and s = |t|^2 in double (every product exact, two roundings per
// sum, within 2.01 v |t| |n| and 2.01 v s), compared squared with a margin that covers those and
// the comparisons' own roundings (about 5 v in r in all): inside when e > 0 and
// e^2 >= (L + 2^-23)^2 s, outside when e^2 <= (L - 2^-23)^2 s for e > 0 and
// e^2 <= (1 - 2^-21)^2 s for e <= 0.
constexpr double kLimitMargin = 0x1p-23;
constexpr double kAntiparallel = 1.0 - 0x1p-21;
constexpr double kMinSquaredLength = 0x1p-200;
constexpr double kMaxSquaredLength = 0x1p250;
const double insideSquared = (faceDotLimit + kLimitMargin) * (faceDotLimit + kLimitMargin);
const double outsideSquared = (faceDotLimit - kLimitMargin) * (faceDotLimit - kLimitMargin);
constexpr double kAntiparallelSquared = kAntiparallel * kAntiparallel;
constexpr double kMinSquaredNormal = (1.0 - 0x1p-21) * (1.0 - 0x1p-21);
constexpr double kMaxSquaredNormal = (1.0 + 0x1p-21) * (1.0 + 0x1p-21);

// The float test, on four faces at once: e and s in float, each within 3.001 u |t| and
// 3.001 u s of n . t and |t|^2 (three roundings each, for 2^-60 <= s <= 2^60, where the
// subnormal products are far too small to count), and their squares and products within u.
//   inside when e > 0 and e^2 >= (L + 2^-21)^2 s: then r >= (L + 8u)(1 - 2.6u) - 3.001u,
//   more than L + 2^-23;
//   outside when e <= 0 and e^2 <= (1 - 2^-19)^2 s: the first gives r <= 3.001u, so that the
//   exact test's dot product is at most 3.001u + u (1 + 2^-25)(3.001u + |n|) < 4.01u, below
//   L (4.27u); the second gives r >= -(1 - 2^-19)(1 + 2.6u) - 3.001u > -(1 - 2^-21), so that
//   the dot product stays above -1 as above.
// It claims nothing for e > 0 short of inside: a point just inside a face's plane goes on to the
// double test.
constexpr float kFloatMinSquaredLength = 0x1p-60f;
constexpr float kFloatMaxSquaredLength = 0x1p60f;
constexpr float kFloatAntiparallelSquared = float((1.0 - 0x1p-19) * (1.0 - 0x1p-19));
const float floatInsideSquared = float((faceDotLimit + 0x1p-21) * (faceDotLimit + 0x1p-21) * (1.0 + 0x1p-20));
// The outside test needs the limit above 3.001u + u (1 + 2^-25)(3.001u + 1 + 2^-21).
static_assert(0x1p-24 * 4.01 < 2.5e-7, "the float test's margin below the limit");

// The exact test of one face: the literal one, the angle compared through its threshold. A
// point at the face's centre, and a face left without a normal (collapsed to a line or a
// point), never report outside.
bool IsOutsideFace(int block, int face, float x, float y, float z)
{
    const D3DXVECTOR3& normal = faceNormals[block][face];
    const D3DXVECTOR3& center = faceCenters[block][face];
    D3DXVECTOR3 toCenter(center.x - x, center.y - y, center.z - z);
    if (IsZeroVector(normal) || IsZeroVector(toCenter)) {
        return false;
    }
    Normalize(&toCenter);
    const double dot = double(toCenter.x) * normal.x + double(toCenter.y) * normal.y + double(toCenter.z) * normal.z;
    return dot >= -1.0 && dot < faceDotLimit;
}

// One face the float test left open: the double test, else the exact one.
bool IsOutsideFaceSlowly(int block, int face, float x, float y, float z)
{
    const QuickFaceBlock& q = quickFaceBlocks[block];
    if (((q.quickFaces >> face) & 1u) != 0) {
        const FaceLanes& f = face < 2 ? q.ends : q.sides;
        const int lane = face < 2 ? face : face - 2;
        const double tx = float(f.centerX[lane] - x);
        const double ty = float(f.centerY[lane] - y);
        const double tz = float(f.centerZ[lane] - z);
        const double e = tx * f.normalX[lane] + ty * f.normalY[lane] + tz * f.normalZ[lane];
        const double s = tx * tx + ty * ty + tz * tz;
        if (s >= kMinSquaredLength && s <= kMaxSquaredLength) {
            const double e2 = e * e;
            if (e > 0.0 && e2 >= insideSquared * s) {
                return false;
            }
            if (e2 <= (e > 0.0 ? outsideSquared : kAntiparallelSquared) * s) {
                return true;
            }
        }
    }
    return IsOutsideFace(block, face, x, y, z);
}

// The float test of four faces: bit lane of *inside and *outside.
inline void TestFourFaces(const FaceLanes& f, __m128 px, __m128 py, __m128 pz, unsigned* inside, unsigned* outside)
{
    const __m128 tx = _mm_sub_ps(_mm_load_ps(f.centerX), px);
    const __m128 ty = _mm_sub_ps(_mm_load_ps(f.centerY), py);
    const __m128 tz = _mm_sub_ps(_mm_load_ps(f.centerZ), pz);
    const __m128 e =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, _mm_load_ps(f.normalX)), _mm_mul_ps(ty, _mm_load_ps(f.normalY))),
                   _mm_mul_ps(tz, _mm_load_ps(f.normalZ)));
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty)), _mm_mul_ps(tz, tz));
    const __m128 e2 = _mm_mul_ps(e, e);
    const __m128 ranged = _mm_and_ps(_mm_cmpge_ps(s, _mm_set1_ps(kFloatMinSquaredLength)),
                                     _mm_cmple_ps(s, _mm_set1_ps(kFloatMaxSquaredLength)));
    const __m128 ahead = _mm_cmpgt_ps(e, _mm_setzero_ps());
    const __m128 in = _mm_and_ps(ahead, _mm_cmpge_ps(e2, _mm_mul_ps(_mm_set1_ps(floatInsideSquared), s)));
    const __m128 out = _mm_andnot_ps(ahead, _mm_cmple_ps(e2, _mm_mul_ps(_mm_set1_ps(kFloatAntiparallelSquared), s)));
    *inside = unsigned(_mm_movemask_ps(_mm_and_ps(ranged, in)));
    *outside = unsigned(_mm_movemask_ps(_mm_and_ps(ranged, out)));
}

// The faces in order among `open` that the float test's masks do not find inside: the first
// found outside by its mask, or else by the double and the exact test; -1 when none is.
int FirstOpenFaceOutside(int block, unsigned open, unsigned outside, float x, float y, float z)
{
    for (; open != 0; open &= open - 1) {
        const int face = std::countr_zero(open);
        if (((outside >> face) & 1u) != 0 || IsOutsideFaceSlowly(block, face, x, y, z)) {
            return face;
        }
    }
    return -1;
}

// The six-face test: the first face, in order 0..5, that the point lies outside of, or -1 when
// it lies inside the block. The point is outside a face when the direction from it to the
// face's centre makes more than a right angle with the face's outward normal (the angle
// rounded to single, against kFaceAngleLimit). The float test runs on all six faces first; the
// faces it does not find inside are taken in order, each settled by its "outside" or else by
// the double and the exact test.
int FirstOutsideFace(int block, float x, float y, float z)
{
    const QuickFaceBlock& q = quickFaceBlocks[block];
    const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), pz = _mm_set1_ps(z);
    unsigned endsInside, endsOutside, sidesInside, sidesOutside;
    TestFourFaces(q.ends, px, py, pz, &endsInside, &endsOutside);
    TestFourFaces(q.sides, px, py, pz, &sidesInside, &sidesOutside);
    const unsigned inside = ((endsInside & 3u) | (sidesInside << 2)) & q.quickFaces;
    const unsigned outside = ((endsOutside & 3u) | (sidesOutside << 2)) & q.quickFaces;
    return FirstOpenFaceOutside(block, ~inside & 0x3Fu, outside, x, y, z);
}

// The same for a point already found inside faces 0 and 1: only the sides are left.
int FirstOutsideSide(int block, float x, float y, float z)
{
    const QuickFaceBlock& q = quickFaceBlocks[block];
    unsigned sidesInside, sidesOutside;
    TestFourFaces(q.sides, _mm_set1_ps(x), _mm_set1_ps(y), _mm_set1_ps(z), &sidesInside, &sidesOutside);
    const unsigned inside = (sidesInside << 2) & q.quickFaces;
    const unsigned outside = (sidesOutside << 2) & q.quickFaces;
    return FirstOpenFaceOutside(block, ~inside & 0x3Cu, outside, x, y, z);
}

// The six-face test of an examined block, from what the group's test of its ends found.
inline int FirstOutsideFaceAfterEnds(int block, int lane, unsigned firstIsTop, unsigned firstIsBottom,
                                     unsigned insideEnds, float x, float y, float z)
{
    if (((firstIsTop >> lane) & 1u) != 0) {
        return 0;
    }
    if (((firstIsBottom >> lane) & 1u) != 0) {
        return 1;
    }
    if (((insideEnds >> lane) & 1u) != 0) {
        return FirstOutsideSide(block, x, y, z);
    }
    return FirstOutsideFace(block, x, y, z);
}

}  // namespace

double FaceDotLimit(void)
{
    return faceDotLimit;
}

// A block with fewer than four faces that have area (a stored normal) encloses nothing: its
// faces cannot close a region, so no point lies inside it. Its faces with area can still be
// crossed by a segment.
void PrepareFaceTests(void)
{
    std::memset(examinedGroups, 0, sizeof examinedGroups);
    int examinedCount[4] = {0, 0, 0, 0};
    for (int block = 0; block < kMaxBlocks; block++) {
        QuickFaceBlock& q = quickFaceBlocks[block];
        q.quickFaces = 0;
        int faces = 0;
        for (int face = 0; face < 6; face++) {
            const D3DXVECTOR3& n = faceNormals[block][face];
            const D3DXVECTOR3& c = faceCenters[block][face];
            SetLane(face < 2 ? &q.ends : &q.sides, face < 2 ? face : face - 2, n, c);
            const double squaredNormal = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
            if (squaredNormal >= kMinSquaredNormal && squaredNormal <= kMaxSquaredNormal) {
                q.quickFaces = uint8_t(q.quickFaces | (1u << face));
            }
            faces += IsZeroVector(n) ? 0 : 1;
        }
        if (blocks[block].active == 0 || faces < 4) {
            continue;
        }
        for (int code = 0; code < 4; code++) {
            if (!QuadrantMatches(block, int8_t(code))) {
                continue;
            }
            ExaminedGroup& group = examinedGroups[code][examinedCount[code] / 4];
            const int lane = examinedCount[code] % 4;
            examinedCount[code]++;
            group.block[lane] = int16_t(block);
            group.lanes = uint8_t(group.lanes | (1u << lane));
            for (int face = 0; face < 6; face++) {
                SetLane(&group.faces[face], lane, faceNormals[block][face], faceCenters[block][face]);
                group.quick[face] = uint8_t(group.quick[face] | (((q.quickFaces >> face) & 1u) << lane));
            }
        }
    }
    for (int code = 0; code < 4; code++) {
        examinedGroupCount[code] = (examinedCount[code] + 3) / 4;
    }
}

// Faces 0 and 1 of a group of examined blocks: the lanes whose first outside face is 0, is 1,
// or lies among the sides (inside both).
struct EndsFound {
    unsigned firstIsTop, firstIsBottom, insideEnds;
};

inline EndsFound TestEnds(const ExaminedGroup& group, __m128 px, __m128 py, __m128 pz)
{
    unsigned topInside, topOutside, bottomInside, bottomOutside;
    TestFourFaces(group.faces[0], px, py, pz, &topInside, &topOutside);
    topInside &= group.quick[0];
    topOutside &= group.quick[0];
    if ((topOutside & group.lanes) == group.lanes) {
        // Outside face 0 of every block of the group (a point on or above a row of floors):
        // face 1 decides nothing.
        return EndsFound{topOutside, 0, 0};
    }
    TestFourFaces(group.faces[1], px, py, pz, &bottomInside, &bottomOutside);
    bottomInside &= group.quick[1];
    bottomOutside &= group.quick[1];
    return EndsFound{topOutside, topInside & bottomOutside, topInside & bottomInside};
}

// The sides, faces 2..5 in order, of the group's lanes in `need` (those inside both ends): a
// lane outside a side, and inside every side before it, has that side as its first outside
// face; a lane inside all four lies in its block (-1). Those lanes are returned, their faces in
// first[lane]; a lane the float test leaves open on a face it reaches goes to its own test.
inline unsigned TestSides(const ExaminedGroup& group, unsigned need, __m128 px, __m128 py, __m128 pz, uint32_t* first)
{
    unsigned insideSoFar = need;
    unsigned settled = 0;
    for (int face = 2; face < 6 && insideSoFar != 0; face++) {
        unsigned inside, outside;
        TestFourFaces(group.faces[face], px, py, pz, &inside, &outside);
        const unsigned outsideHere = insideSoFar & outside & group.quick[face];
        for (unsigned lanes = outsideHere; lanes != 0; lanes &= lanes - 1) {
            *first |= uint32_t(face) << (8 * std::countr_zero(lanes));
        }
        settled |= outsideHere;
        insideSoFar &= inside & group.quick[face];
    }
    for (unsigned lanes = insideSoFar; lanes != 0; lanes &= lanes - 1) {
        *first |= 0xFFu << (8 * std::countr_zero(lanes));
    }
    return settled | insideSoFar;
}

// What the group's side test settled for the lanes the ends leave open.
struct OpenLanes {
    uint32_t first;  // byte lane: the lane's first outside face, 0xFF for none
    unsigned settled;
};

inline OpenLanes TestOpenLanes(const ExaminedGroup& group, const EndsFound& ends, unsigned open, __m128 px, __m128 py,
                               __m128 pz)
{
    OpenLanes lanes = {0, 0};
    if ((open & ends.insideEnds) != 0) {
        lanes.settled = TestSides(group, open & ends.insideEnds, px, py, pz, &lanes.first);
    }
    return lanes;
}

// The first outside face of an open lane: as the side test settled it, else the lane's own test.
inline int OpenLaneFirstOutside(const ExaminedGroup& group, const EndsFound& ends, const OpenLanes& sides, int lane,
                                float x, float y, float z)
{
    if (((sides.settled >> lane) & 1u) != 0) {
        return int(int8_t(uint8_t(sides.first >> (8 * lane))));
    }
    return FirstOutsideFaceAfterEnds(group.block[lane], lane, 0, 0, ends.insideEnds, x, y, z);
}

int IsPointInBlock(float x, float y, float z)
{
    const int8_t code = QuadrantOf(x, z);
    const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), pz = _mm_set1_ps(z);
    for (int g = 0; g < examinedGroupCount[code]; g++) {
        const ExaminedGroup& group = examinedGroups[code][g];
        const EndsFound ends = TestEnds(group, px, py, pz);
        const unsigned openLanes = group.lanes & ~(ends.firstIsTop | ends.firstIsBottom);
        const OpenLanes sides = TestOpenLanes(group, ends, openLanes, px, py, pz);
        for (unsigned open = openLanes; open != 0; open &= open - 1) {
            const int lane = std::countr_zero(open);
            if (OpenLaneFirstOutside(group, ends, sides, lane, x, y, z) < 0) {
                return 1;
            }
        }
    }
    return 0;
}

int FindBlockAt(float x, float y, float z, int probeId, int8_t* face)
{
    const int8_t code = QuadrantOf(x, z);
    const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), pz = _mm_set1_ps(z);
    for (int g = 0; g < examinedGroupCount[code]; g++) {
        const ExaminedGroup& group = examinedGroups[code][g];
        const EndsFound ends = TestEnds(group, px, py, pz);
        // The lanes the ends leave open, in order, up to the first block that holds the point;
        // every lane before that one is outside its block, and only those record their face.
        unsigned recorded = group.lanes;
        int found = -1;
        const unsigned openLanes = group.lanes & ~(ends.firstIsTop | ends.firstIsBottom);
        const OpenLanes sides = TestOpenLanes(group, ends, openLanes, px, py, pz);
        for (unsigned open = openLanes; open != 0; open &= open - 1) {
            const int lane = std::countr_zero(open);
            const int block = group.block[lane];
            const int outside = OpenLaneFirstOutside(group, ends, sides, lane, x, y, z);
            if (outside < 0) {
                recorded &= (1u << lane) - 1;
                found = block;
                break;
            }
            lastOutsideFace[block][probeId] = int8_t(outside);
        }
        for (unsigned lanes = recorded & (ends.firstIsTop | ends.firstIsBottom); lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            lastOutsideFace[group.block[lane]][probeId] = int8_t(((ends.firstIsTop >> lane) & 1u) != 0 ? 0 : 1);
        }
        if (found >= 0) {
            *face = lastOutsideFace[found][probeId];
            return found;
        }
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
