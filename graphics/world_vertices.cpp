// world_vertices.cpp: the world mesh's vertices without a device: each drawn face of the
// stage as two triangles, shaded once per load by its angle to the light.
#include "graphics/graphics.h"

#include "simulation/simulation.h"

#include <cmath>

static_assert(sizeof(WorldVertex) == 24, "a world vertex is 24 bytes");

// Shading constants, single precision.
constexpr float kShadeRadiansPerDegree = 0.017453289f;
constexpr float kShadeHalfTurnDegrees = 180.0f;
constexpr float kShadeFactor = 0.7f;
constexpr int kFullGrey = 255;

D3DXVECTOR3 ShadingLight(void)
{
    D3DXVECTOR3 light(6.0f, -10.0f, 2.0f);
    Normalize(&light);
    return light;
}

int FaceBrightness(const D3DXVECTOR3& light, const D3DXVECTOR3& normal)
{
    // A normal within rounding of the light's direction can give a dot product just beyond
    // +-1, whose arc cosine is NaN: such a face is taken as lying exactly along the light
    // (angle 0 or 180 degrees). A zero normal (a face with no area) gives 90 degrees.
    double theta = AngleBetween(light, normal);
    if (std::isnan(theta)) {
        double dot = double(light.x) * normal.x + double(light.y) * normal.y + double(light.z) * normal.z;
        theta = dot > 0.0 ? 0.0 : std::acos(-1.0);
    }
    double level = (double(kShadeHalfTurnDegrees) - theta / double(kShadeRadiansPerDegree)) * double(kShadeFactor);
    return kFullGrey - int(std::trunc(level));
}

void BuildFaceVertices(int block, int face, const D3DXVECTOR3& light, WorldVertex out[6])
{
    const Block& b = blocks[block];
    uint32_t grey = uint32_t(FaceBrightness(light, faceNormals[block][face]));
    uint32_t diffuse = 0xFF000000u + grey * 0x010101u;
    // The quadrilateral t0..t3 as the triangles (t3, t2, t1) and (t3, t1, t0); texture
    // coordinate slot m belongs to corner t(3 - m).
    static const int kCornerSlot[kWorldVerticesPerFace] = {3, 2, 1, 3, 1, 0};
    static const int kTexSlot[kWorldVerticesPerFace] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < kWorldVerticesPerFace; ++k) {
        int corner = kFaceCorners[face][kCornerSlot[k]];
        WorldVertex& v = out[k];
        v.x = b.cornerX[corner];
        v.y = b.cornerY[corner];
        v.z = b.cornerZ[corner];
        v.diffuse = diffuse;
        v.u = b.texU[4 * face + kTexSlot[k]];
        v.v = b.texV[4 * face + kTexSlot[k]];
    }
}

int CountWorldFaces(int t)
{
    int count = 0;
    for (int i = 0; i < kMaxBlocks; ++i) {
        if (blocks[i].active == 0) {
            continue;
        }
        for (int j = 0; j < 6; ++j) {
            if (blocks[i].faceTexture[j] == t) {
                ++count;
            }
        }
    }
    return count;
}

// Faces by ascending block index, and within a block by ascending face index.
void WriteWorldVertices(int t, const D3DXVECTOR3& light, WorldVertex* out)
{
    for (int i = 0; i < kMaxBlocks; ++i) {
        if (blocks[i].active == 0) {
            continue;
        }
        for (int j = 0; j < 6; ++j) {
            if (blocks[i].faceTexture[j] != t) {
                continue;
            }
            BuildFaceVertices(i, j, light, out);
            out += kWorldVerticesPerFace;
        }
    }
}
