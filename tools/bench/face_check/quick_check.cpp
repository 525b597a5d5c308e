// quick_check.cpp: pellmoor-quick-face-check: compares the collision queries, with their quick
// face tests, with the six-face test written out with the arc cosine, on every float step
// across each face plane of a set of blocks (boxes near and far from the origin, a twisted
// block, a ramp, a spike with a face left without a normal), from points on a grid over each
// face, and on points up the normal lines, where rounding can leave no angle. These are the
// points where the quick tests come closest to their margins; elsewhere they decide by far.
// Prints what it checked; exit status 0 when every answer agrees, 1 otherwise.
#include "simulation/simulation.h"
#include "stage/stage.h"
#include "tools/bench/face_check/literal_faces.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// One block in slot 0, from eight corners in world units, with its collision tables.
void PutBlock(const float (&corners)[8][3])
{
    std::memset(blocks, 0, sizeof blocks);
    for (int k = 0; k < 8; k++) {
        blocks[0].cornerX[k] = corners[k][0] * 10.0f;
        blocks[0].cornerY[k] = corners[k][1] * 10.0f;
        blocks[0].cornerZ[k] = corners[k][2] * 10.0f;
    }
    blocks[0].active = 1;
    BuildCollisionTables();
}

// Corners 0..3 the top ring, 4..7 the bottom one, each ring x0 z0, x1 z0, x1 z1, x0 z1.
struct Shape {
    const char* name;
    float corners[8][3];
};

const Shape kShapes[] = {
    {"unit box", {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {"far box",
     {{-1000, 3, 700},
      {-990, 3, 700},
      {-990, 3, 712},
      {-1000, 3, 712},
      {-1000, 1, 700},
      {-990, 1, 700},
      {-990, 1, 712},
      {-1000, 1, 712}}},
    {"twisted block",
     {{0.1f, 1.3f, -0.2f},
      {1.2f, 0.9f, 0.1f},
      {0.9f, 1.1f, 1.3f},
      {-0.3f, 1.2f, 0.8f},
      {0.2f, -0.1f, 0.1f},
      {1.1f, 0.2f, -0.3f},
      {1.3f, -0.2f, 0.9f},
      {-0.1f, 0.1f, 1.1f}}},
    {"ramp", {{2, 1.5f, -1}, {4, 1.5f, -1}, {4, 0.5f, 1}, {2, 0.5f, 1}, {2, 0, -1}, {4, 0, -1}, {4, 0, 1}, {2, 0, 1}}},
    {"spike",
     {{-1.5f, 2, -1.5f},
      {-1.5f, 2, -1.5f},
      {-1.5f, 2, -1.5f},
      {-1.5f, 2, -1.5f},
      {-2, 0, -2},
      {-1, 0, -2},
      {-1, 0, -1},
      {-2, 0, -1}}},
};

int8_t memory[kMaxBlocks][kMaxProbeIds];
uint64_t checked = 0;
uint64_t mismatches = 0;

// One point through IsPointInBlock and FindBlockAt (whose entry for the block, when the point
// is outside, is the first outside face) against the written-out test.
void Check(const char* shape, int face, float x, float y, float z)
{
    checked++;
    int8_t found = 9, literalFound = 9;
    const int inside = IsPointInBlock(x, y, z);
    const int block = FindBlockAt(x, y, z, 0, &found);
    const int literalBlock = LiteralFindBlockAt(x, y, z, 0, &literalFound, memory);
    if (inside != LiteralIsPointInBlock(x, y, z) || block != literalBlock || found != literalFound ||
        lastOutsideFace[0][0] != memory[0][0]) {
        if (mismatches++ < 10) {
            std::printf("mismatch: %s, face %d, point %.9g %.9g %.9g\n", shape, face, double(x), double(y), double(z));
        }
    }
}

float Step(float v, int steps)
{
    const float towards = steps > 0 ? HUGE_VALF : -HUGE_VALF;
    for (int i = 0; i < (steps > 0 ? steps : -steps); i++) {
        v = std::nextafter(v, towards);
    }
    return v;
}

}  // namespace

int main()
{
    // Offsets along the face: 0 and +-2^-k for k = 0, 2, .., 24 of the face's size.
    double grid[27];
    int gridCount = 0;
    grid[gridCount++] = 0.0;
    for (int k = 0; k <= 24; k += 2) {
        grid[gridCount++] = std::ldexp(1.0, -k);
        grid[gridCount++] = -std::ldexp(1.0, -k);
    }
    constexpr int kSweep = 600;  // float steps to each side of the plane
    for (const Shape& shape : kShapes) {
        PutBlock(shape.corners);
        std::memset(lastOutsideFace, 0, sizeof lastOutsideFace);
        std::memset(memory, 0, sizeof memory);
        for (int face = 0; face < 6; face++) {
            const D3DXVECTOR3 n = faceNormals[0][face];
            const D3DXVECTOR3 c = faceCenters[0][face];
            if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
                continue;
            }
            // Two directions across the face, and the axis the normal leans on most.
            const double nx = n.x, ny = n.y, nz = n.z;
            double ax = 1, ay = 0, az = 0;
            if (std::fabs(nx) > 0.5) {
                ax = 0;
                ay = 1;
            }
            double ux = ny * az - nz * ay, uy = nz * ax - nx * az, uz = nx * ay - ny * ax;
            const double ul = std::sqrt(ux * ux + uy * uy + uz * uz);
            ux /= ul;
            uy /= ul;
            uz /= ul;
            const double vx = ny * uz - nz * uy, vy = nz * ux - nx * uz, vz = nx * uy - ny * ux;
            const int axis = std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz) ? 0
                             : std::fabs(ny) >= std::fabs(nz)                                 ? 1
                                                                                              : 2;
            for (int i = 0; i < gridCount; i++) {
                for (int j = 0; j < gridCount; j++) {
                    const double a = grid[i], b = grid[j];
                    float p[3] = {float(c.x + a * ux + b * vx), float(c.y + a * uy + b * vy),
                                  float(c.z + a * uz + b * vz)};
                    // Every float step of the leaning coordinate across the plane.
                    const float base = p[axis];
                    p[axis] = Step(base, -kSweep);
                    for (int k = -kSweep; k <= kSweep; k++) {
                        Check(shape.name, face, p[0], p[1], p[2]);
                        p[axis] = std::nextafter(p[axis], HUGE_VALF);
                    }
                    // Up and down the normal line through the grid point, 2^-40 to 2^4 away.
                    for (int k = -40; k <= 4; k++) {
                        for (double w : {std::ldexp(1.0, k), -std::ldexp(1.0, k)}) {
                            Check(shape.name, face, float(c.x + a * ux + b * vx + w * nx),
                                  float(c.y + a * uy + b * vy + w * ny), float(c.z + a * uz + b * vz + w * nz));
                        }
                    }
                }
            }
        }
        std::printf("%s: checked\n", shape.name);
    }
    std::printf("%" PRIu64 " points checked, %" PRIu64 " mismatches\n", checked, mismatches);
    return mismatches == 0 ? 0 : 1;
}
