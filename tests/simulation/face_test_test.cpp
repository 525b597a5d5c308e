// face_test_test.cpp: the collision queries' quick face tests against the literal one (the
// angle from the arc cosine, rounded to single, against the limit), on sampled dot products and
// on random blocks and points that sit on planes, centres and normal lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tools/bench/face_check/literal_faces.h"
#include "world.h"

namespace {

bool LiteralAngleOutside(double dot)
{
    return float(std::acos(dot)) > kFaceAngleLimit;
}

bool ThresholdOutside(double dot)
{
    return dot >= -1.0 && dot < FaceDotLimit();
}

double FromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint64_t BitsOf(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Every 64th float in [-1, 1], the doubles near the limit and near +-1, and the odd values.
// (tools/bench/face_check goes through every float and a wide window of doubles.)
TEST(FaceDotLimit, EqualsTheArcCosineTest)
{
    EXPECT_GT(FaceDotLimit(), 2.5e-7);
    EXPECT_LT(FaceDotLimit(), 2.6e-7);
    for (uint32_t bits = 0; bits <= 0x3F800000u; bits += 64) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        ASSERT_EQ(ThresholdOutside(f), LiteralAngleOutside(f)) << f;
        ASSERT_EQ(ThresholdOutside(-f), LiteralAngleOutside(-f)) << -f;
    }
    for (double centre : {FaceDotLimit(), 1.0, -1.0}) {
        for (int64_t k = -(1 << 16); k <= (1 << 16); k++) {
            const double d =
                centre < 0 ? -FromBits(BitsOf(-centre) + uint64_t(k)) : FromBits(BitsOf(centre) + uint64_t(k));
            ASSERT_EQ(ThresholdOutside(d), LiteralAngleOutside(d)) << d;
        }
    }
    for (double d : {0.0, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e-300, -1e-300}) {
        EXPECT_EQ(ThresholdOutside(d), LiteralAngleOutside(d)) << d;
    }
}

// Blocks of every shape the tables can hold: boxes, tilted and twisted ones, wedges whose
// corners meet, all about the origin so that several quadrants and mixed blocks occur.
void PutRandomBlocks(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> place(-3.0f, 3.0f), size(0.2f, 2.0f), jitter(-0.4f, 0.4f);
    std::memset(blocks, 0, sizeof blocks);
    for (int b = 0; b < count; b++) {
        const D3DXVECTOR3 low(place(random), place(random), place(random));
        const D3DXVECTOR3 high(low.x + size(random), low.y + size(random), low.z + size(random));
        Block block = BoxBlock(low, high);
        const int shape = int(random() % 4);
        for (int k = 0; k < 8; k++) {
            if (shape == 1) {  // tilted and twisted: every corner moved
                block.cornerX[k] += jitter(random) * 10.0f;
                block.cornerY[k] += jitter(random) * 10.0f;
                block.cornerZ[k] += jitter(random) * 10.0f;
            } else if (shape == 2 && k < 4) {  // a ramp: the top corners at two heights
                block.cornerY[k] = (k < 2 ? high.y : low.y) * 10.0f;
            }
        }
        if (shape == 3) {  // top corners meeting in one point: a spike with a face left without a normal
            for (int k = 1; k < 4; k++) {
                block.cornerX[k] = block.cornerX[0];
                block.cornerY[k] = block.cornerY[0];
                block.cornerZ[k] = block.cornerZ[0];
            }
        }
        blocks[b] = block;
    }
    BuildCollision();
}

// Rows of floor tiles sharing the plane of their tops (at height 0, as stages are built), some
// tilted a hair, and pillars standing on them: points on and above the floors are outside the
// top of every tile of a group at once.
void PutFloors(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> hair(-1e-4f, 1e-4f);
    std::memset(blocks, 0, sizeof blocks);
    for (int b = 0; b < count; b++) {
        const float x = -3.0f + 1.5f * float(b % 4), z = -3.0f + 1.5f * float((b / 4) % 4);
        Block block = b < 16 ? BoxBlock(D3DXVECTOR3(x, -1.0f, z), D3DXVECTOR3(x + 1.5f, 0.0f, z + 1.5f))
                             : BoxBlock(D3DXVECTOR3(x + 0.5f, -1.0f, z + 0.5f), D3DXVECTOR3(x + 0.8f, 1.0f, z + 0.8f));
        if (random() % 4 == 0) {
            block.cornerY[int(random() % 4u)] += hair(random) * 10.0f;
        }
        blocks[b] = block;
    }
    BuildCollision();
}

// Points where the quick tests cannot decide as well as where they can: on face planes and a
// hair from them, at and around face centres, on and near the normal lines, near corners, very
// near and very far, anywhere.
D3DXVECTOR3 RandomPoint(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> anywhere(-5.0f, 5.0f), small(-1e-6f, 1e-6f), unit(-1.0f, 1.0f);
    const int b = int(random() % unsigned(count));
    const int f = int(random() % 6u);
    const D3DXVECTOR3& c = faceCenters[b][f];
    const D3DXVECTOR3& n = faceNormals[b][f];
    const float k = unit(random) * 2.0f;
    switch (random() % 9) {
    case 0:
        return D3DXVECTOR3(anywhere(random), anywhere(random), anywhere(random));
    case 1:  // on the normal line, in front of the face or behind it
        return D3DXVECTOR3(c.x + n.x * k, c.y + n.y * k, c.z + n.z * k);
    case 2:  // the centre itself, or a hair from it
        return D3DXVECTOR3(c.x + small(random), c.y + small(random), c.z + small(random));
    case 3: {  // in the face's plane (as far as rounding allows): a step along a face edge
        const int8_t* corners = kFaceCorners[f];
        const Block& block = blocks[b];
        const float s = unit(random);
        return D3DXVECTOR3(c.x + s * (block.cornerX[corners[1]] - block.cornerX[corners[0]]) * 0.1f,
                           c.y + s * (block.cornerY[corners[1]] - block.cornerY[corners[0]]) * 0.1f,
                           c.z + s * (block.cornerZ[corners[1]] - block.cornerZ[corners[0]]) * 0.1f);
    }
    case 4: {  // a corner, a hair off
        const int corner = int(random() % 8u);
        return D3DXVECTOR3(blocks[b].cornerX[corner] * 0.1f + small(random), blocks[b].cornerY[corner] * 0.1f,
                           blocks[b].cornerZ[corner] * 0.1f + small(random));
    }
    case 6: {  // a hair from a face's plane, off its centre: the band about the limit
        const D3DXVECTOR3 a(unit(random), unit(random), unit(random));
        const D3DXVECTOR3 along(n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x);
        const float hair = unit(random) * std::ldexp(1.0f, -18 - int(random() % 8u));
        return D3DXVECTOR3(c.x + along.x + n.x * hair, c.y + along.y + n.y * hair, c.z + along.z + n.z * hair);
    }
    case 7: {  // just off the outward normal line: the cone where rounding can leave no angle
        const float h = std::ldexp(1.0f, -int(random() % 12u));
        const float aside = std::ldexp(unit(random), -int(random() % 24u)) * h;
        return D3DXVECTOR3(c.x + n.x * h + aside, c.y + n.y * h - aside * 0.5f, c.z + n.z * h);
    }
    case 8: {  // very near and very far, where the quick tests' ranges end
        const float scale = std::ldexp(1.0f, int(random() % 140u) - 80);
        return D3DXVECTOR3(c.x + unit(random) * scale, c.y + unit(random) * scale, c.z + unit(random) * scale);
    }
    default:  // near a plane: the normal line pushed aside
        return D3DXVECTOR3(c.x + n.x * small(random) + unit(random), c.y + n.y * small(random),
                           c.z + n.z * small(random) + unit(random));
    }
}

// Every query (and the whole entry-face table) against the queries written out with the arc
// cosine, on random worlds.
TEST(FaceTests, QueriesEqualTheArcCosineForm)
{
    std::mt19937 random(20261219);
    static int8_t memory[kMaxBlocks][kMaxProbeIds];
    ClearWorld();
    std::memset(memory, 0, sizeof memory);
    for (int world = 0; world < 60; world++) {
        // Mostly small worlds; every tenth fills all 100 slots, so that every quadrant list has
        // full groups of four and a part-filled last one.
        int count = world % 10 == 9 ? kMaxBlocks : 4 + int(random() % 12u);
        if (world % 10 == 4) {
            count = 16 + int(random() % 9u);
            PutFloors(random, count);
        } else {
            PutRandomBlocks(random, count);
        }
        for (int i = 0; i < 3000; i++) {
            const D3DXVECTOR3 p = RandomPoint(random, count);
            ASSERT_EQ(IsPointInBlock(p.x, p.y, p.z), LiteralIsPointInBlock(p.x, p.y, p.z))
                << "world " << world << " point " << p.x << " " << p.y << " " << p.z;
            const int probe = int(random() % 40u);
            int8_t face = 9, literalFace = 9;
            ASSERT_EQ(FindBlockAt(p.x, p.y, p.z, probe, &face),
                      LiteralFindBlockAt(p.x, p.y, p.z, probe, &literalFace, memory))
                << "world " << world << " point " << p.x << " " << p.y << " " << p.z;
            ASSERT_EQ(face, literalFace);
            // A probe at the point after a motion from a point nearby, and a segment between them.
            const D3DXVECTOR3 from = RandomPoint(random, count);
            const D3DXVECTOR3 start(p.x + (from.x - p.x) * 0.1f, p.y + (from.y - p.y) * 0.1f,
                                    p.z + (from.z - p.z) * 0.1f);
            float x = p.x, y = p.y, z = p.z, lx = p.x, ly = p.y, lz = p.z;
            ASSERT_EQ(
                ResolveWallContact(p.x, p.y, p.z, &x, &y, &z, start.x, start.y, start.z, probe),
                LiteralResolveWallContact(p.x, p.y, p.z, &lx, &ly, &lz, start.x, start.y, start.z, probe, memory));
            ASSERT_TRUE(std::memcmp(&x, &lx, sizeof x) == 0 && std::memcmp(&y, &ly, sizeof y) == 0 &&
                        std::memcmp(&z, &lz, sizeof z) == 0)
                << x << " " << y << " " << z << " against " << lx << " " << ly << " " << lz;
            if (i % 4 == 0) {  // the segments cost the most: a quarter of the points
                D3DXVECTOR3 hit(7, 7, 7), literalHit(7, 7, 7);
                ASSERT_EQ(FindSegmentHit(from, p, &hit), LiteralFindSegmentHit(from, p, &literalHit));
                ASSERT_EQ(std::memcmp(&hit, &literalHit, sizeof hit), 0);
            }
        }
        ASSERT_EQ(std::memcmp(lastOutsideFace, memory, sizeof memory), 0) << "world " << world;
    }
}

}  // namespace
