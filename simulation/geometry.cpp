// geometry.cpp: the collision tables derived from the blocks at each stage load.
#include "simulation/simulation.h"

#include <cmath>

// Per active block and face, in the face order of kFaceCorners; rewritten for the active blocks
// at each stage load, the entries of other blocks keep their old values.
D3DXVECTOR3 faceNormals[kMaxBlocks][6];  // outward, unit length (zero for a collapsed face)
D3DXVECTOR3 faceCenters[kMaxBlocks][6];  // world units
D3DXPLANE facePlanes[kMaxBlocks][6];     // world units, normal into the block (zero for a collapsed face)
int8_t blockQuadrant[kMaxBlocks];        // quadrant of every corner, or kQuadrantMixed

namespace {

D3DXVECTOR3 Corner(const Block& block, int k)
{
    return D3DXVECTOR3(block.cornerX[k], block.cornerY[k], block.cornerZ[k]);
}

// A corner in world units, each coordinate rounded to single.
D3DXVECTOR3 WorldCorner(const Block& block, int k)
{
    return D3DXVECTOR3(float(block.cornerX[k] * kWorldScale), float(block.cornerY[k] * kWorldScale),
                       float(block.cornerZ[k] * kWorldScale));
}

// The three corners a face's normal and plane are formed from: t1, t2, t3 as a rule. Where
// corners meet (a wedge or a ramp) those three can lie on one line, and then the first of
// (t2, t3, t0), (t3, t0, t1), (t0, t1, t2) that spans a triangle stands in for them, taken in
// the same roles, so that the face is solid and shaded as it is drawn. A triple spans nothing
// when its TriangleNormal is zero or its length rounds to 0 in single precision. False when no
// triple spans anything: the face is a line or a point.
bool FaceTriple(const Block& block, int face, int triple[3])
{
    const int8_t* t = kFaceCorners[face];
    const int order[4][3] = {{t[1], t[2], t[3]}, {t[2], t[3], t[0]}, {t[3], t[0], t[1]}, {t[0], t[1], t[2]}};
    for (const auto& candidate : order) {
        D3DXVECTOR3 n;
        TriangleNormal(&n, Corner(block, candidate[0]), Corner(block, candidate[1]), Corner(block, candidate[2]));
        const float length = float(std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z));
        if (length != 0.0f) {
            triple[0] = candidate[0];
            triple[1] = candidate[1];
            triple[2] = candidate[2];
            return true;
        }
    }
    return false;
}

}  // namespace

int8_t QuadrantOf(float x, float z)
{
    return int8_t((x > 0.0f ? 1 : 0) | (z > 0.0f ? 2 : 0));
}

// The unit vector along (V[t2] - V[t3]) x (V[t1] - V[t2]), in file units (the direction is the
// same in world units).
void ComputeFaceNormals(void)
{
    for (int i = 0; i < kMaxBlocks; i++) {
        if (blocks[i].active == 0) {
            continue;
        }
        for (int j = 0; j < 6; j++) {
            int c[3];
            if (!FaceTriple(blocks[i], j, c)) {
                faceNormals[i][j] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                continue;
            }
            D3DXVECTOR3 n;
            TriangleNormal(&n, Corner(blocks[i], c[0]), Corner(blocks[i], c[1]), Corner(blocks[i], c[2]));
            Normalize(&n);
            faceNormals[i][j] = n;
        }
    }
}

// The mean of the four corners, scaled to world units, formed in double.
void ComputeFaceCenters(void)
{
    for (int i = 0; i < kMaxBlocks; i++) {
        if (blocks[i].active == 0) {
            continue;
        }
        const Block& b = blocks[i];
        for (int j = 0; j < 6; j++) {
            const int8_t* t = kFaceCorners[j];
            faceCenters[i][j].x = float(
                (double(b.cornerX[t[0]]) + b.cornerX[t[1]] + b.cornerX[t[2]] + b.cornerX[t[3]]) / 4.0 * kWorldScale);
            faceCenters[i][j].y = float(
                (double(b.cornerY[t[0]]) + b.cornerY[t[1]] + b.cornerY[t[2]] + b.cornerY[t[3]]) / 4.0 * kWorldScale);
            faceCenters[i][j].z = float(
                (double(b.cornerZ[t[0]]) + b.cornerZ[t[1]] + b.cornerZ[t[2]] + b.cornerZ[t[3]]) / 4.0 * kWorldScale);
        }
    }
}

// The plane through the world-unit corners t1, t2, t3 (or the stand-in triple), each rounded to
// single before the plane is formed; its normal points into the block.
void ComputeFacePlanes(void)
{
    for (int i = 0; i < kMaxBlocks; i++) {
        if (blocks[i].active == 0) {
            continue;
        }
        for (int j = 0; j < 6; j++) {
            int c[3];
            if (!FaceTriple(blocks[i], j, c)) {
                facePlanes[i][j] = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            const D3DXVECTOR3 p1 = WorldCorner(blocks[i], c[0]);
            const D3DXVECTOR3 p2 = WorldCorner(blocks[i], c[1]);
            const D3DXVECTOR3 p3 = WorldCorner(blocks[i], c[2]);
            D3DXPlaneFromPoints(&facePlanes[i][j], &p1, &p2, &p3);
        }
    }
}

// The code every corner shares, from the corners in file units, or kQuadrantMixed.
void ComputeBlockQuadrants(void)
{
    for (int i = 0; i < kMaxBlocks; i++) {
        if (blocks[i].active == 0) {
            continue;
        }
        int8_t q = QuadrantOf(blocks[i].cornerX[0], blocks[i].cornerZ[0]);
        for (int k = 1; k < 8; k++) {
            if (QuadrantOf(blocks[i].cornerX[k], blocks[i].cornerZ[k]) != q) {
                q = kQuadrantMixed;
                break;
            }
        }
        blockQuadrant[i] = q;
    }
}

void BuildCollisionTables(void)
{
    ComputeFaceNormals();
    ComputeFaceCenters();
    ComputeFacePlanes();
    ComputeBlockQuadrants();
    PrepareFaceTests();
}
