// mesh_test.cpp: the world mesh: face shading, the six vertices of a face, one buffer per
// stage texture slot with its faces in block order.
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The unit cube, file units: corners 0..3 the top ring, 4..7 the bottom; faces 0..5 are top,
// bottom, -z, +x, +z, -x.
Block UnitCube(int texture)
{
    Block block;
    std::memset(&block, 0, sizeof block);
    const float corners[8][3] = {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
                                 {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    for (int k = 0; k < 8; ++k) {
        block.cornerX[k] = corners[k][0];
        block.cornerY[k] = corners[k][1];
        block.cornerZ[k] = corners[k][2];
    }
    // Distinct texture coordinates: u = face + slot / 10, v = -(face + slot / 10).
    for (int j = 0; j < 6; ++j) {
        for (int m = 0; m < 4; ++m) {
            block.texU[4 * j + m] = float(j) + float(m) / 10.0f;
            block.texV[4 * j + m] = -(float(j) + float(m) / 10.0f);
        }
        block.faceTexture[j] = texture;
    }
    block.active = 1;
    return block;
}

const D3DXVECTOR3 kCubeNormals[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};

// Block i becomes a unit cube moved by (i, 0, 0), its normals set, every other block inactive.
void PlaceCube(int index, int texture)
{
    blocks[index] = UnitCube(texture);
    for (int k = 0; k < 8; ++k) {
        blocks[index].cornerX[k] += float(index);
    }
    for (int j = 0; j < 6; ++j) {
        faceNormals[index][j] = kCubeNormals[j];
    }
}

void ClearBlocks()
{
    for (int i = 0; i < kMaxBlocks; ++i) {
        blocks[i].active = 0;
    }
}

std::vector<WorldVertex> BufferVertices(int slot)
{
    std::vector<WorldVertex> vertices;
    if (worldBuffers[slot] == nullptr) {
        return vertices;
    }
    BYTE* data = nullptr;
    if (FAILED(worldBuffers[slot]->Lock(0, 0, &data, 0)) || data == nullptr) {
        return vertices;
    }
    vertices.resize(size_t(worldFaceCounts[slot]) * 6);
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(WorldVertex));
    worldBuffers[slot]->Unlock();
    return vertices;
}

TEST(FaceBrightness, AxisFacesOfABox)
{
    struct Case {
        D3DXVECTOR3 normal;
        int grey;
    };
    const Case cases[] = {
        {{0, 1, 0}, 233}, {{0, -1, 0}, 152}, {{1, 0, 0}, 171}, {{-1, 0, 0}, 214},
        {{0, 0, 1}, 186}, {{0, 0, -1}, 199}, {{0, 0, 0}, 193},  // a face with no area: 90 degrees from the light
    };
    D3DXVECTOR3 light = ShadingLight();
    for (const Case& c : cases) {
        EXPECT_EQ(FaceBrightness(light, c.normal), c.grey)
            << "normal (" << c.normal.x << ", " << c.normal.y << ", " << c.normal.z << ")";
    }
}

TEST(FaceBrightness, TheLightIsTheUnitVectorOfSixMinusTenTwo)
{
    D3DXVECTOR3 light = ShadingLight();
    float length = float(std::sqrt(140.0));
    EXPECT_EQ(light.x, 6.0f / length);
    EXPECT_EQ(light.y, -10.0f / length);
    EXPECT_EQ(light.z, 2.0f / length);
}

// A normal along the light (or against it) whose dot product with it rounds beyond 1 (or -1):
// its level is that of 0 (or 180) degrees, not the truncation of a NaN.
TEST(FaceBrightness, DotProductBeyondOneIsClamped)
{
    D3DXVECTOR3 light = ShadingLight();
    for (float sign : {1.0f, -1.0f}) {
        D3DXVECTOR3 normal(sign * light.x, sign * light.y, sign * light.z);
        bool found = false;
        for (int step = 0; step < 64 && !found; ++step) {
            double dot = double(light.x) * normal.x + double(light.y) * normal.y + double(light.z) * normal.z;
            if (std::fabs(dot) > 1.0) {
                found = true;
                break;
            }
            // Lengthen the vector by one unit in the last place, component by component.
            float* component = step % 3 == 0 ? &normal.x : (step % 3 == 1 ? &normal.y : &normal.z);
            *component = std::nextafter(*component, *component * 2.0f);
        }
        ASSERT_TRUE(found);
        EXPECT_TRUE(std::isnan(AngleBetween(light, normal)));
        EXPECT_EQ(FaceBrightness(light, normal), sign > 0 ? 130 : 255);
    }
    EXPECT_EQ(FaceBrightness(light, light), 130);
    EXPECT_EQ(FaceBrightness(light, -light), 255);
}

TEST(WorldMesh, TopFaceOfTheUnitCube)
{
    PlaceCube(0, 0);
    WorldVertex vertices[6];
    BuildFaceVertices(0, 0, ShadingLight(), vertices);
    const float positions[6][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0}};
    const int slots[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vertices[k].x, positions[k][0]);
        EXPECT_EQ(vertices[k].y, positions[k][1]);
        EXPECT_EQ(vertices[k].z, positions[k][2]);
        EXPECT_EQ(vertices[k].diffuse, 0xFFE9E9E9u);  // opaque grey 233
        EXPECT_EQ(vertices[k].u, blocks[0].texU[slots[k]]);
        EXPECT_EQ(vertices[k].v, blocks[0].texV[slots[k]]);
    }
}

TEST(WorldMesh, SideFaceTakesItsOwnCornersAndSlots)
{
    PlaceCube(0, 0);
    WorldVertex vertices[6];
    // Face 3 (+x): t0..t3 = 5, 6, 2, 1; the triangles (t3, t2, t1) and (t3, t1, t0).
    BuildFaceVertices(0, 3, ShadingLight(), vertices);
    const int corners[6] = {1, 2, 6, 1, 6, 5};
    const int slots[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vertices[k].x, blocks[0].cornerX[corners[k]]);
        EXPECT_EQ(vertices[k].y, blocks[0].cornerY[corners[k]]);
        EXPECT_EQ(vertices[k].z, blocks[0].cornerZ[corners[k]]);
        EXPECT_EQ(vertices[k].diffuse, 0xFFABABABu);  // 171
        EXPECT_EQ(vertices[k].u, blocks[0].texU[12 + slots[k]]);
        EXPECT_EQ(vertices[k].v, blocks[0].texV[12 + slots[k]]);
    }
}

class WorldBuffers : public GameFixture {};

TEST_F(WorldBuffers, OneBufferPerUsedSlotWithFacesInBlockOrder)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    ClearBlocks();
    // Blocks 5 and 1 on texture 0, block 1's face 2 on texture 3; block 7 inactive on
    // texture 0; block 9's faces on 10 and -1, which no buffer takes.
    PlaceCube(5, 0);
    PlaceCube(1, 0);
    blocks[1].faceTexture[2] = 3;
    PlaceCube(7, 0);
    blocks[7].active = 0;
    PlaceCube(9, 10);
    blocks[9].faceTexture[4] = -1;
    ReleaseWorldMesh();
    BuildWorldMesh();

    for (int t = 0; t < kStageTextureCount; ++t) {
        SCOPED_TRACE(t);
        if (t == 0 || t == 3) {
            EXPECT_NE(worldBuffers[t], nullptr);
        } else {
            EXPECT_EQ(worldBuffers[t], nullptr);
            EXPECT_EQ(worldFaceCounts[t], 0);
        }
    }
    EXPECT_EQ(worldFaceCounts[0], 11);
    EXPECT_EQ(worldFaceCounts[3], 1);

    // Buffer 0: block 1's faces 0, 1, 3, 4, 5, then block 5's faces 0 to 5.
    std::vector<WorldVertex> zero = BufferVertices(0);
    ASSERT_EQ(zero.size(), 66u);
    struct Face {
        int block;
        int face;
    };
    const Face order[11] = {{1, 0}, {1, 1}, {1, 3}, {1, 4}, {1, 5}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}};
    D3DXVECTOR3 light = ShadingLight();
    for (int f = 0; f < 11; ++f) {
        WorldVertex expected[6];
        BuildFaceVertices(order[f].block, order[f].face, light, expected);
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "face " << f << " vertex " << k);
            EXPECT_EQ(std::memcmp(&zero[size_t(f) * 6 + size_t(k)], &expected[k], sizeof(WorldVertex)), 0);
        }
    }
    // The first face really is block 1's top: x from 1 to 2.
    EXPECT_EQ(zero[0].x, 1.0f);
    EXPECT_EQ(zero[0].diffuse, 0xFFE9E9E9u);

    std::vector<WorldVertex> three = BufferVertices(3);
    ASSERT_EQ(three.size(), 6u);
    WorldVertex expected[6];
    BuildFaceVertices(1, 2, light, expected);
    EXPECT_EQ(std::memcmp(three.data(), expected, sizeof expected), 0);
    EXPECT_EQ(three[0].diffuse, 0xFFC7C7C7u);  // -z side: 199
}

TEST_F(WorldBuffers, ABlockOnOneTextureFillsThirtySixVerticesInFaceOrder)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    ClearBlocks();
    PlaceCube(0, 2);
    ReleaseWorldMesh();
    BuildWorldMesh();
    std::vector<WorldVertex> two = BufferVertices(2);
    ASSERT_EQ(two.size(), 36u);
    const uint32_t greys[6] = {233, 152, 199, 171, 186, 214};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(two[size_t(j) * 6].diffuse, 0xFF000000u + greys[j] * 0x010101u) << "face " << j;
    }
}

TEST_F(WorldBuffers, ReleaseEmptiesEverySlotAndKeepsTheCounts)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    ClearBlocks();
    PlaceCube(0, 4);
    ReleaseWorldMesh();
    int before = D3DTestLiveCount(D3DTestVertexBuffer);
    BuildWorldMesh();
    EXPECT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), before + 1);
    ReleaseWorldMesh();
    EXPECT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), before);
    EXPECT_EQ(worldBuffers[4], nullptr);
    EXPECT_EQ(worldFaceCounts[4], 6);
    ReleaseWorldMesh();  // nothing left to release
    EXPECT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), before);
}

}  // namespace
