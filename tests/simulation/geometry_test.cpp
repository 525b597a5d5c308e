// geometry_test.cpp: face normals, centres, planes and quadrant codes derived from the blocks.
#include "stage/stage.h"
#include "simulation/simulation.h"
#include "support/stage_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

void ExpectPlane(const D3DXPLANE& got, const D3DXPLANE& want, const char* what, int face)
{
    EXPECT_EQ(got.a, want.a) << what << " face " << face;
    EXPECT_EQ(got.b, want.b) << what << " face " << face;
    EXPECT_EQ(got.c, want.c) << what << " face " << face;
    EXPECT_EQ(got.d, want.d) << what << " face " << face;
}

// Only the given blocks active, in slots 0, 1, ...
void SetBlocks(std::initializer_list<Block> list)
{
    for (Block& b : blocks) {
        b.active = 0;
    }
    int i = 0;
    for (const Block& b : list) {
        blocks[i++] = b;
    }
}

void Derive()
{
    BuildCollisionTables();
}

// For a box of unequal sides away from the origin, each face's corner ring lies on one side of
// the box, goes round it edge by edge, and its corners t1, t2, t3 give the outward normal of
// that side; together the six faces are the six sides, top first and bottom second.
TEST(FaceCorners, EachRingIsOneSideWithItsOutwardNormal)
{
    const Block box = BoxBlock({1, 2, 3}, {1.5f, 4, 3.25f});
    const D3DXVECTOR3 outward[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int j = 0; j < 6; j++) {
        SCOPED_TRACE("face " + std::to_string(j));
        D3DXVECTOR3 ring[4];
        for (int m = 0; m < 4; m++) {
            const int k = kFaceCorners[j][m];
            ring[m] = D3DXVECTOR3(box.cornerX[k], box.cornerY[k], box.cornerZ[k]);
        }
        // On the side: every corner at the box's extreme along the outward axis.
        for (int m = 0; m < 4; m++) {
            const float along = ring[m].x * outward[j].x + ring[m].y * outward[j].y + ring[m].z * outward[j].z;
            const float first = ring[0].x * outward[j].x + ring[0].y * outward[j].y + ring[0].z * outward[j].z;
            EXPECT_EQ(along, first) << "corner slot " << m;
        }
        // Round it: neighbours in the ring differ in exactly one coordinate, and all four differ.
        for (int m = 0; m < 4; m++) {
            const D3DXVECTOR3& a = ring[m];
            const D3DXVECTOR3& b = ring[(m + 1) % 4];
            EXPECT_EQ(int(a.x != b.x) + int(a.y != b.y) + int(a.z != b.z), 1) << "edge " << m;
        }
        EXPECT_NE(ring[0], ring[2]);
        EXPECT_NE(ring[1], ring[3]);
        // The normal as the game forms it, from t1, t2, t3.
        D3DXVECTOR3 n;
        TriangleNormal(&n, ring[1], ring[2], ring[3]);
        Normalize(&n);
        EXPECT_EQ(n, outward[j]);
    }
}

TEST(CollisionGeometry, UnitCube)
{
    SetBlocks({BoxBlock({0, 0, 0}, {1, 1, 1})});
    EXPECT_EQ(blocks[0].cornerY[0], 10.0f);  // file units
    Derive();
    const D3DXVECTOR3 normals[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    const D3DXVECTOR3 centers[6] = {{0.5f, 1, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0},
                                    {1, 0.5f, 0.5f}, {0.5f, 0.5f, 1}, {0, 0.5f, 0.5f}};
    const D3DXPLANE planes[6] = {{0, -1, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 1}, {0, 0, -1, 1}, {1, 0, 0, 0}};
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(faceNormals[0][j], normals[j]) << "face " << j;
        EXPECT_EQ(faceCenters[0][j], centers[j]) << "face " << j;
        ExpectPlane(facePlanes[0][j], planes[j], "cube", j);
    }
    EXPECT_EQ(blockQuadrant[0], kQuadrantMixed);  // corner 0 has code 0, corner 1 code 1
}

TEST(CollisionGeometry, QuadrantCodes)
{
    struct Case {
        D3DXVECTOR3 min, max;
        int8_t code;
    };
    const Case cases[] = {
        {{0.5f, 0, 0.5f}, {1.5f, 1, 1.5f}, 3},       // the cube moved by +5 file units in x and z
        {{-1, 0, -1}, {0, 1, 0}, 0},                 // every corner x <= 0 and z <= 0, some exactly 0
        {{0.1f, 0, -2}, {1, 1, 0}, 1},               // x > 0, z <= 0
        {{-3, 0, 0.1f}, {0, 5, 2}, 2},               // x <= 0, z > 0
        {{-1, 0, 0.5f}, {1, 1, 1}, kQuadrantMixed},  // across x = 0
        {{0.5f, 0, -1}, {1, 1, 1}, kQuadrantMixed},  // across z = 0
    };
    for (const Case& c : cases) {
        SetBlocks({BoxBlock(c.min, c.max)});
        Derive();
        EXPECT_EQ(blockQuadrant[0], c.code) << c.min.x << " " << c.min.z;
    }

    // A block with one corner across: mixed, whichever corner it is.
    Block b = BoxBlock({1, 0, 1}, {2, 1, 2});
    b.cornerZ[6] = -0.5f;
    SetBlocks({b});
    Derive();
    EXPECT_EQ(blockQuadrant[0], kQuadrantMixed);
}

TEST(CollisionGeometry, CentresAndPlanesInWorldUnitsRoundedOnce)
{
    // A slanted face: its centre is the mean of four corners formed in double and scaled by the
    // double 0.1, its plane from the corners each scaled and rounded to single first.
    Block b = BoxBlock({0, 0, 0}, {1, 1, 1});
    b.cornerY[2] = 13.0f;  // the top ring's corner 2 raised
    b.cornerX[1] = 9.0f;
    SetBlocks({b});
    Derive();
    const int8_t* t = kFaceCorners[0];
    const double sum = double(b.cornerY[t[0]]) + b.cornerY[t[1]] + b.cornerY[t[2]] + b.cornerY[t[3]];
    EXPECT_EQ(faceCenters[0][0].y, float(sum / 4.0 * 0.1));
    EXPECT_EQ(faceCenters[0][0].x, float((0.0 + 9 + 10 + 0) / 4.0 * 0.1));

    const D3DXVECTOR3 p1(0.9f, 1.0f, 0.0f);  // 0.1 * V[t1], each coordinate rounded to single
    const D3DXVECTOR3 p2(1.0f, 1.3f, 1.0f);
    const D3DXVECTOR3 p3(0.0f, 1.0f, 1.0f);
    D3DXPLANE want;
    D3DXPlaneFromPoints(&want, &p1, &p2, &p3);
    ExpectPlane(facePlanes[0][0], want, "slanted top", 0);
    // The plane's normal is the face normal turned round.
    EXPECT_NEAR(facePlanes[0][0].a, -faceNormals[0][0].x, 1e-7);
    EXPECT_NEAR(facePlanes[0][0].b, -faceNormals[0][0].y, 1e-7);
    EXPECT_NEAR(facePlanes[0][0].c, -faceNormals[0][0].z, 1e-7);
}

TEST(CollisionGeometry, InactiveBlocksKeepTheirEntries)
{
    SetBlocks({BoxBlock({0, 0, 0}, {1, 1, 1}), BoxBlock({2, 0, 2}, {3, 1, 3})});
    Derive();
    blocks[1].active = 0;
    blocks[1].cornerX[0] = 50;  // the corners change, the entries must not
    faceNormals[1][3] = D3DXVECTOR3(7, 7, 7);
    faceCenters[1][2] = D3DXVECTOR3(8, 8, 8);
    facePlanes[1][5] = D3DXPLANE(9, 9, 9, 9);
    blockQuadrant[1] = 2;
    Derive();
    EXPECT_EQ(faceNormals[1][3], D3DXVECTOR3(7, 7, 7));
    EXPECT_EQ(faceCenters[1][2], D3DXVECTOR3(8, 8, 8));
    ExpectPlane(facePlanes[1][5], D3DXPLANE(9, 9, 9, 9), "inactive", 5);
    EXPECT_EQ(blockQuadrant[1], 2);
}

TEST(CollisionGeometry, FacesWhoseCornersMeet)
{
    // A wedge: the top's +z edge (corners 2, 3) lowered onto the bottom's (6, 7). The +x side
    // (5, 6, 2, 1) is a triangle whose t1 and t2 meet, so its normal and plane come from
    // (t2, t3, t0); the +z side (6, 7, 3, 2) is a line and has neither.
    const D3DXVECTOR3 wedge[8] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1},
                                  {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // A roof: the top ring's corners 2 and 3 meet above the +z edge. The top (0, 1, 2, 3) has
    // t2 = t3, so both (t1, t2, t3) and (t2, t3, t0) are lines and (t3, t0, t1) stands in.
    const D3DXVECTOR3 roof[8] = {{0, 1, 0}, {1, 1, 0}, {0.5f, 2, 1}, {0.5f, 2, 1},
                                 {0, 0, 0}, {1, 0, 0}, {1, 0, 1},    {0, 0, 1}};
    SetBlocks({CornerBlock(wedge), CornerBlock(roof)});
    Derive();

    EXPECT_EQ(faceNormals[0][3], D3DXVECTOR3(1, 0, 0));
    ExpectPlane(facePlanes[0][3], D3DXPLANE(-1, 0, 0, 1), "wedge +x side", 3);
    EXPECT_EQ(faceNormals[0][4], D3DXVECTOR3(0, 0, 0));
    ExpectPlane(facePlanes[0][4], D3DXPLANE(0, 0, 0, 0), "wedge +z side", 4);
    EXPECT_EQ(faceCenters[0][4], D3DXVECTOR3(0.5f, 0, 1));  // the centre is still the corners' mean
    // The untouched faces as the rule forms them; the slope (face 0) points up and back.
    EXPECT_EQ(faceNormals[0][1], D3DXVECTOR3(0, -1, 0));
    EXPECT_EQ(faceNormals[0][5], D3DXVECTOR3(-1, 0, 0));
    const float h = float(1.0 / std::sqrt(2.0));
    EXPECT_NEAR(faceNormals[0][0].y, h, 1e-7);
    EXPECT_NEAR(faceNormals[0][0].z, h, 1e-7);

    // Roof top from (t3, t0, t1) = corners 3, 0, 1: (V0 - V1) x (V3 - V0), made unit length.
    D3DXVECTOR3 want;
    TriangleNormal(&want, D3DXVECTOR3(5, 20, 10), D3DXVECTOR3(0, 10, 0), D3DXVECTOR3(10, 10, 0));
    Normalize(&want);
    EXPECT_EQ(faceNormals[1][0], want);
    EXPECT_GT(faceNormals[1][0].y, 0.0f);  // outwards: up, and towards -z as the roof rises to +z
    EXPECT_LT(faceNormals[1][0].z, 0.0f);
    const D3DXVECTOR3 p1(0.5f, 2, 1);
    const D3DXVECTOR3 p2(0, 1, 0);
    const D3DXVECTOR3 p3(1, 1, 0);
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &p1, &p2, &p3);
    ExpectPlane(facePlanes[1][0], plane, "roof top", 0);
    // Its +z side (6, 7, 3, 2) also has t2 = t3 and stands on (t3, t0, t1) = 2, 6, 7.
    EXPECT_EQ(faceNormals[1][4], D3DXVECTOR3(0, 0, 1));
}

TEST(CollisionGeometry, FacesWhoseCornersMeetKeepTheBlockSolid)
{
    const D3DXVECTOR3 wedge[8] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1},
                                  {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const D3DXVECTOR3 spike[8] = {{3, 2, 3}, {3, 2, 3}, {3, 2, 3}, {3, 2, 3},
                                  {2, 0, 2}, {4, 0, 2}, {4, 0, 4}, {2, 0, 4}};
    SetBlocks({CornerBlock(wedge), CornerBlock(spike)});
    Derive();
    struct Case {
        D3DXVECTOR3 point;
        int inside;
    };
    const Case cases[] = {
        {{0.5f, 0.25f, 0.3f}, 1}, {{0.5f, 0.45f, 0.5f}, 1}, {{0.5f, 0.55f, 0.5f}, 0},  // under and over the slope
        {{0.5f, 0.1f, 1.1f}, 0},                                                       // past the collapsed edge
        {{3, 0.5f, 3}, 1},        {{3, 1.9f, 3}, 1},        {{3.9f, 1.5f, 3}, 0},      // the spike
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPointInBlock(c.point.x, c.point.y, c.point.z), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    // Straight down onto the slope: the first crossing is on it, never on the collapsed face.
    D3DXVECTOR3 hit;
    ASSERT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 2, 0.5f), D3DXVECTOR3(0.5f, -0.5f, 0.5f), &hit), 1);
    EXPECT_NEAR(hit.y, 0.5f, 1e-6);
    // Level, from +z over the collapsed edge: it enters through the slope.
    EXPECT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 0.1f, 3), D3DXVECTOR3(0.5f, 0.1f, 1.05f), nullptr), 0);
    ASSERT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 0.1f, 3), D3DXVECTOR3(0.5f, 0.1f, 0.5f), &hit), 1);
    EXPECT_NEAR(hit.z, 0.9f, 1e-6);
}

}  // namespace
