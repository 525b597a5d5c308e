// shapes.cpp: block corners of the parameter shapes, face geometry and the well-formed test,
// and texture coordinates made from the world position.
#include "stage_tool.h"

#include <cmath>
#include <cstdio>

Vec3d CornerOf(const Block& block, int corner)
{
    return Vec3d{block.cornerX[corner], block.cornerY[corner], block.cornerZ[corner]};
}

static Vec3d Sub(Vec3d a, Vec3d b)
{
    return Vec3d{a.x - b.x, a.y - b.y, a.z - b.z};
}
static Vec3d Cross(Vec3d a, Vec3d b)
{
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static double Dot(Vec3d a, Vec3d b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// (B - C) x (A - B), the game's triangle normal of corners A, B, C.
static Vec3d TripleNormal(const Block& block, int a, int b, int c)
{
    const Vec3d A = CornerOf(block, a), B = CornerOf(block, b), C = CornerOf(block, c);
    return Cross(Sub(B, C), Sub(A, B));
}

// Extents of the block's corners along x, y and z, file units.
static void BlockExtents(const Block& block, double extents[3])
{
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int k = 0; k < 8; ++k) {
        const double v[3] = {block.cornerX[k], block.cornerY[k], block.cornerZ[k]};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], v[a]);
            hi[a] = std::fmax(hi[a], v[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
        extents[a] = hi[a] - lo[a];
}

bool FaceNormal(const Block& block, int face, Vec3d* normal)
{
    const int8_t* t = kFaceCorners[face];
    const int triples[4][3] = {{t[1], t[2], t[3]}, {t[2], t[3], t[0]}, {t[3], t[0], t[1]}, {t[0], t[1], t[2]}};
    for (const auto& triple : triples) {
        // A triple has a direction unless its two edges are (nearly) parallel or empty.
        const Vec3d a = CornerOf(block, triple[0]), b = CornerOf(block, triple[1]), c = CornerOf(block, triple[2]);
        const Vec3d e1 = Sub(b, c), e2 = Sub(a, b);
        const double edges = std::sqrt(Dot(e1, e1)) * std::sqrt(Dot(e2, e2));
        const Vec3d n = TripleNormal(block, triple[0], triple[1], triple[2]);
        if (edges > 0 && std::sqrt(Dot(n, n)) > 1e-9 * edges) {
            *normal = n;
            return true;
        }
    }
    return false;
}

bool FaceUnitNormal(const Block& block, int face, Vec3d* normal)
{
    Vec3d n;
    if (!FaceNormal(block, face, &n))
        return false;
    const double length = std::sqrt(Dot(n, n));
    *normal = Vec3d{n.x / length, n.y / length, n.z / length};
    return true;
}

static Vec3d FaceCentre(const Block& block, int face)
{
    Vec3d c{0, 0, 0};
    for (int m = 0; m < 4; ++m) {
        const Vec3d v = CornerOf(block, kFaceCorners[face][m]);
        c = Vec3d{c.x + v.x / 4, c.y + v.y / 4, c.z + v.z / 4};
    }
    return c;
}

// Volume enclosed by the faces' drawn triangles (t3, t2, t1) and (t3, t1, t0), positive
// when they face outwards.
static double SignedVolume(const Block& block)
{
    double volume = 0;
    for (int j = 0; j < 6; ++j) {
        const int8_t* t = kFaceCorners[j];
        const Vec3d v0 = CornerOf(block, t[0]), v1 = CornerOf(block, t[1]);
        const Vec3d v2 = CornerOf(block, t[2]), v3 = CornerOf(block, t[3]);
        volume += Dot(v3, Cross(v2, v1)) / 6 + Dot(v3, Cross(v1, v0)) / 6;
    }
    return volume;
}

std::string FindShapeFault(const Block& block)
{
    char text[160];
    for (int k = 0; k < 8; ++k) {
        if (!std::isfinite(block.cornerX[k]) || !std::isfinite(block.cornerY[k]) || !std::isfinite(block.cornerZ[k])) {
            std::snprintf(text, sizeof text, "corner %d is not a finite number", k);
            return text;
        }
    }
    double extents[3];
    BlockExtents(block, extents);
    const double extent = std::fmax(extents[0], std::fmax(extents[1], extents[2]));
    const double tolerance = 1e-4 * extent;
    int facesWithArea = 0;
    for (int j = 0; j < 6; ++j) {
        Vec3d n;
        if (FaceNormal(block, j, &n))
            ++facesWithArea;
    }
    if (extent == 0 || facesWithArea < 4) {
        std::snprintf(text, sizeof text, "only %d of its faces have area", facesWithArea);
        return text;
    }
    const double volume = SignedVolume(block);
    if (std::fabs(volume) <= 1e-6 * extents[0] * extents[1] * extents[2])
        return "it encloses no volume";
    if (volume < 0)
        return "its faces point into it (its corner rings are exchanged or run the wrong way round)";
    for (int j = 0; j < 6; ++j) {
        Vec3d n;
        if (!FaceUnitNormal(block, j, &n))
            continue;
        const Vec3d centre = FaceCentre(block, j);
        for (int m = 0; m < 4; ++m) {
            const int k = kFaceCorners[j][m];
            if (std::fabs(Dot(n, Sub(CornerOf(block, k), centre))) > tolerance) {
                std::snprintf(text, sizeof text, "face %d is not flat (corner %d lies off its plane)", j, k);
                return text;
            }
        }
        for (int k = 0; k < 8; ++k) {
            if (Dot(n, Sub(CornerOf(block, k), centre)) > tolerance) {
                std::snprintf(text, sizeof text,
                              "face %d does not point out of the block (corner %d lies on its outer side)", j, k);
                return text;
            }
        }
    }
    return std::string();
}

void SetAutomaticTexCoords(Block* block, int face, float scale)
{
    Vec3d n{0, 1, 0};
    FaceUnitNormal(*block, face, &n);
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    for (int m = 0; m < 4; ++m) {
        const int k = kFaceCorners[face][3 - m];
        const double x = block->cornerX[k], y = block->cornerY[k], z = block->cornerZ[k];
        double u, v;
        if (ay >= ax && ay >= az) {  // floor or ceiling
            u = x / scale;
            v = n.y > 0 ? z / scale : -z / scale;
        } else if (ax >= az) {  // a wall facing along x, upright
            u = n.x > 0 ? z / scale : -z / scale;
            v = -y / scale;
        } else {  // a wall facing along z, upright
            u = n.z > 0 ? -x / scale : x / scale;
            v = -y / scale;
        }
        block->texU[4 * face + m] = float(u);
        block->texV[4 * face + m] = float(v);
    }
}

// The unit cube's layout: corners 0..3 the top ring, 4..7 the bottom ring below them.
static void SetCorners(Block* block, const double x[8], const double y[8], const double z[8])
{
    for (int k = 0; k < 8; ++k) {
        block->cornerX[k] = float(x[k]);
        block->cornerY[k] = float(y[k]);
        block->cornerZ[k] = float(z[k]);
    }
}

void MakeBox(Block* block, float x, float y, float z, float sx, float sy, float sz)
{
    MakeRamp(block, x, y, z, sx, sz, sy, sy, 0);
}

void MakeRamp(Block* block, float x, float y, float z, float sx, float sz, float h0, float h1, int axis)
{
    const double x0 = x, x1 = double(x) + sx, z0 = z, z1 = double(z) + sz;
    const double y0 = y, top0 = double(y) + h0, top1 = double(y) + h1;
    // Along x the top rises from the x0 side (corners 0, 3) to the x1 side (1, 2); along z
    // from the z0 side (0, 1) to the z1 side (2, 3).
    const double tops[8] = {top0, axis == 0 ? top1 : top0, top1, axis == 0 ? top0 : top1, y0, y0, y0, y0};
    const double xs[8] = {x0, x1, x1, x0, x0, x1, x1, x0};
    const double zs[8] = {z0, z0, z1, z1, z0, z0, z1, z1};
    SetCorners(block, xs, tops, zs);
}
