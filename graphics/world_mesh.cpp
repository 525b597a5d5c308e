// world_mesh.cpp: the world mesh: the stage's drawn faces, one vertex buffer per stage
// texture slot, built at each stage load.
#include "graphics/graphics.h"

// One buffer per stage texture slot, or empty; owned here, from one stage load to the next.
IDirect3DVertexBuffer8* worldBuffers[kStageTextureCount];
// Faces in each buffer (six vertices each); rewritten by every build, kept after a release.
int32_t worldFaceCounts[kStageTextureCount];

// Creates buffer t for its faces and fills it; 0 when it cannot be created or locked, and
// then the slot is left empty.
static int FillWorldBuffer(int t, int faceCount, const D3DXVECTOR3& light)
{
    if (device == nullptr) {
        return 0;
    }
    UINT length = UINT(faceCount) * kWorldVerticesPerFace * sizeof(WorldVertex);
    IDirect3DVertexBuffer8* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(length, 0, kFvfWorld, D3DPOOL_MANAGED, &buffer)) || buffer == nullptr) {
        return 0;
    }
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
        buffer->Release();
        return 0;
    }
    WriteWorldVertices(t, light, reinterpret_cast<WorldVertex*>(data));
    buffer->Unlock();
    worldBuffers[t] = buffer;
    return 1;
}

void BuildWorldMesh(void)
{
    D3DXVECTOR3 light = ShadingLight();
    for (int t = 0; t < kStageTextureCount; ++t) {
        int count = CountWorldFaces(t);
        worldFaceCounts[t] = count;
        if (count == 0) {
            continue;
        }
        if (!FillWorldBuffer(t, count, light)) {
            worldFaceCounts[t] = 0;
        }
    }
}

void ReleaseWorldMesh(void)
{
    for (int t = 0; t < kStageTextureCount; ++t) {
        if (worldBuffers[t] != nullptr) {
            worldBuffers[t]->Release();
            worldBuffers[t] = nullptr;
        }
    }
}
