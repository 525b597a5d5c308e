// literal_faces.h: the collision queries written out as plainly as they read, with the six-face
// test's arc cosine (normalise, arc cosine, round to single, compare with the limit), for the
// checks that the game's quick tests give the same answers: the tests and
// pellmoor-quick-face-check.
#pragma once

#include "simulation/simulation.h"
#include "stage/stage.h"

#include <cmath>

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

// ResolveWallContact over LiteralFindBlockAt: the step from the frame's start that shortens
// and turns away from the entry face.
inline int LiteralResolveWallContact(float px, float py, float pz, float* x, float* y, float* z, float ox, float oy,
                                     float oz, int probe, int8_t (*memory)[kMaxProbeIds])
{
    int8_t face = 0;
    const int block = LiteralFindBlockAt(px, py, pz, probe, &face, memory);
    if (block < 0) {
        return 0;
    }
    D3DXVECTOR3 motion(*x - ox, *y - oy, *z - oz);
    if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
        return 1;
    }
    const float len =
        float(std::sqrt(double(motion.x) * motion.x + double(motion.y) * motion.y + double(motion.z) * motion.z));
    D3DXVECTOR3 u = motion;
    Normalize(&u);
    const D3DXVECTOR3& n = faceNormals[block][face];
    const float angle = float(AngleBetween(u, n));
    const float k = angle != 0.0f && !std::isnan(angle) ? float(double(kPi) / angle - 1.0) : 0.0f;
    D3DXVECTOR3 s(u.x + n.x, u.y + n.y, u.z + n.z);
    D3DXVECTOR3 w = n;
    if (s.x != 0.0f || s.y != 0.0f || s.z != 0.0f) {
        Normalize(&s);
        w = D3DXVECTOR3(float((1.0 - k) * s.x + double(k) * u.x), float((1.0 - k) * s.y + double(k) * u.y),
                        float((1.0 - k) * s.z + double(k) * u.z));
        if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) {
            w = n;
        }
    }
    if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) {
        return 1;
    }
    Normalize(&w);
    const double step = double(len) * k;
    *x = float(ox + w.x * step);
    *y = float(oy + w.y * step);
    *z = float(oz + w.z * step);
    return 1;
}

// FindSegmentHit over LiteralFirstOutsideFace: the first crossing in block and face order
// just beyond which lies the inside of that block.
inline int LiteralFindSegmentHit(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3* out)
{
    const D3DXVECTOR3 along(b.x - a.x, b.y - a.y, b.z - a.z);
    if (along.x == 0.0f && along.y == 0.0f && along.z == 0.0f) {
        return 0;
    }
    const float length =
        float(std::sqrt(double(along.x) * along.x + double(along.y) * along.y + double(along.z) * along.z));
    D3DXVECTOR3 step = along;
    Normalize(&step);
    step = D3DXVECTOR3(step.x * 0.01f, step.y * 0.01f, step.z * 0.01f);
    for (int block = 0; block < kMaxBlocks; block++) {
        if (blocks[block].active == 0) {
            continue;
        }
        for (int face = 0; face < 6; face++) {
            const D3DXVECTOR3& n = faceNormals[block][face];
            D3DXVECTOR3 hit;
            if ((n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) ||
                D3DXPlaneIntersectLine(&hit, &facePlanes[block][face], &a, &b) == nullptr) {
                continue;
            }
            const double ax = double(hit.x) - a.x, ay = double(hit.y) - a.y, az = double(hit.z) - a.z;
            const double bx = double(hit.x) - b.x, by = double(hit.y) - b.y, bz = double(hit.z) - b.z;
            if (std::sqrt(ax * ax + ay * ay + az * az) > length || std::sqrt(bx * bx + by * by + bz * bz) > length) {
                continue;
            }
            if (LiteralFirstOutsideFace(block, hit.x + step.x, hit.y + step.y, hit.z + step.z) < 0) {
                if (out != nullptr) {
                    *out = hit;
                }
                return 1;
            }
        }
    }
    return 0;
}
