// literal_faces.h: the collision queries' six-face test written out as plainly as it reads
// (normalise, arc cosine, round to single, compare with the limit), for the checks that the
// game's quick tests give the same answers: the tests and pellmoor-quick-face-check.
#pragma once

#include "simulation/simulation.h"
#include "stage/stage.h"

// The first face, in order 0..5, that the point is outside of, or -1 inside the block.
inline int LiteralFirstOutsideFace(int block, float x, float y, float z)
{
    for (int face = 0; face < 6; face++) {
        const D3DXVECTOR3& normal = faceNormals[block][face];
        if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) {
            continue;
        }
        const D3DXVECTOR3& center = faceCenters[block][face];
        D3DXVECTOR3 toCenter(center.x - x, center.y - y, center.z - z);
        if (toCenter.x == 0.0f && toCenter.y == 0.0f && toCenter.z == 0.0f) {
            continue;
        }
        Normalize(&toCenter);
        if (float(AngleBetween(toCenter, normal)) > kFaceAngleLimit) {
            return face;
        }
    }
    return -1;
}

// A block IsPointInBlock and FindBlockAt examine for the point: active, of its quadrant or
// mixed, with at least four faces that have a normal.
inline bool LiteralExamined(int block, float x, float z)
{
    const int8_t code = int8_t((x > 0.0f ? 1 : 0) | (z > 0.0f ? 2 : 0));
    if (blocks[block].active == 0 || (blockQuadrant[block] != code && blockQuadrant[block] != kQuadrantMixed)) {
        return false;
    }
    int faces = 0;
    for (int face = 0; face < 6; face++) {
        const D3DXVECTOR3& n = faceNormals[block][face];
        faces += n.x == 0.0f && n.y == 0.0f && n.z == 0.0f ? 0 : 1;
    }
    return faces >= 4;
}

inline int LiteralIsPointInBlock(float x, float y, float z)
{
    for (int block = 0; block < kMaxBlocks; block++) {
        if (LiteralExamined(block, x, z) && LiteralFirstOutsideFace(block, x, y, z) < 0) {
            return 1;
        }
    }
    return 0;
}

// FindBlockAt with its own entry-face memory.
inline int LiteralFindBlockAt(float x, float y, float z, int probe, int8_t* face, int8_t (*memory)[kMaxProbeIds])
{
    for (int block = 0; block < kMaxBlocks; block++) {
        if (!LiteralExamined(block, x, z)) {
            continue;
        }
        const int outside = LiteralFirstOutsideFace(block, x, y, z);
        if (outside >= 0) {
            memory[block][probe] = int8_t(outside);
            continue;
        }
        *face = memory[block][probe];
        return block;
    }
    return -1;
}
