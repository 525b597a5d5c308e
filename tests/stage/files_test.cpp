// files_test.cpp: the block and placement file readers, field by field, and their clamps.
// Bad files of both formats are in bad_files_test.cpp.
#include "stage/stage.h"
#include "support/stage_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Static: a block file's records are too large for a test's stack frame.
BlockFileData blockData;
// Both data buffers and the fault text are shared by all the tests here and keep what the last
// read left in them, so each test reads its own file before it checks anything.
PlacementFileData placementData;
char fault[kFileFaultSize];

// Turns the stage number into a file name, so 2 gives "stage2.bd1", and passes on the reader's
// result, which the tests expect to be 1 on success. The test must have written that stage's file
// first.
int ReadBlocks(int stage)
{
    const std::string name = "stage" + std::to_string(stage) + ".bd1";
    return ReadBlockFile(kDataDirectory, kStageDirectory, name.c_str(), &blockData, fault, sizeof fault);
}

int ReadPlacements(int stage)
{
    const std::string name = "stage" + std::to_string(stage) + ".pd1";
    return ReadPlacementFile(kDataDirectory, kStageDirectory, name.c_str(), &placementData, fault, sizeof fault);
}

TEST(BlockFile, EveryFieldAtItsOffset)
{
    ScopedStageFolder folder;
    // Written by hand: the header, then one record with a distinct value in every field.
    std::vector<uint8_t> bytes(312 + 316, 0);
    const char* first = "floor.png";
    const char* fourth = "wall.bmp";
    // Texture names sit in ten slots of 31 bytes, 310 in all, with the two count bytes after them.
    // The copy leaves out the terminator; the zero-filled buffer supplies it.
    std::memcpy(&bytes[0], first, std::strlen(first));
    std::memcpy(&bytes[31 * 3], fourth, std::strlen(fourth));
    bytes[310] = 1;  // count 1, little-endian
    bytes[311] = 0;
    // Start of the record. Its 316 bytes are corner X, Y and Z at 0, 32 and 64, texture U and V at
    // 96 and 192, six face textures at 288 and the active value at 312.
    const size_t r = 312;
    for (int k = 0; k < 8; k++) {
        PutFloat(bytes, r + 4 * k, 100.0f + k);
        PutFloat(bytes, r + 32 + 4 * k, 200.0f + k);
        PutFloat(bytes, r + 64 + 4 * k, -300.0f - k);
    }
    for (int i = 0; i < 24; i++) {
        PutFloat(bytes, r + 96 + 4 * i, 0.5f + i);
        PutFloat(bytes, r + 192 + 4 * i, -0.25f - i);
    }
    // 10 and -1 lie outside the ten name slots and must still come through unchanged. 0x01020304
    // has four different bytes, so a wrong byte order would show.
    const int32_t textures[6] = {0, 9, 10, -1, 0x01020304, 5};
    for (int j = 0; j < 6; j++) {
        PutInt32(bytes, r + 288 + 4 * j, textures[j]);
    }
    PutInt32(bytes, r + 312, 7);  // any nonzero value is active
    WriteFileBytes(BlockFilePath(1), bytes);

    // An assert, because after a failed read the checks below would look at stale data.
    ASSERT_EQ(ReadBlocks(1), 1) << fault;
    EXPECT_EQ(blockData.recordCount, 1);
    EXPECT_STREQ(blockData.textureNames[0], "floor.png");
    EXPECT_STREQ(blockData.textureNames[3], "wall.bmp");
    EXPECT_STREQ(blockData.textureNames[9], "");
    const Block& b = blockData.records[0];
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(b.cornerX[k], 100.0f + k);
        EXPECT_EQ(b.cornerY[k], 200.0f + k);
        EXPECT_EQ(b.cornerZ[k], -300.0f - k);
    }
    for (int i = 0; i < 24; i++) {
        EXPECT_EQ(b.texU[i], 0.5f + i);
        EXPECT_EQ(b.texV[i], -0.25f - i);
    }
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(b.faceTexture[j], textures[j]);
    }
    EXPECT_EQ(b.active, 7);

    // Taken in, the corners stay in file units.
    TakeBlockFile(blockData);
    EXPECT_EQ(blocks[0].cornerX[7], 107.0f);
    EXPECT_EQ(blocks[0].faceTexture[4], 0x01020304);
    EXPECT_STREQ(stageTextureNames[3], "wall.bmp");
}

TEST(PlacementFile, EveryFieldAtItsOffsetAndPositionsInWorldUnits)
{
    ScopedStageFolder folder;
    // A two-byte count, then 20 bytes per record: x, y, z and heading as floats, the type in byte
    // 16 and three reserved bytes.
    std::vector<uint8_t> bytes(2 + 20 * 3, 0xEE);  // the reserved bytes hold anything
    PutInt16(bytes, 0, 3);
    const float fileValues[3][4] = {{10, 5, -20, 0.75f}, {9, 13, 4.5f, -1e30f}, {0, -0.0f, 1e6f, 3.0f}};
    const int8_t types[3] = {PlaceEnemy, PlaceGoal, -3};
    for (int i = 0; i < 3; i++) {
        for (int f = 0; f < 4; f++) {
            PutFloat(bytes, 2 + 20 * i + 4 * f, fileValues[i][f]);
        }
        // -3 is stored as 0xFD and must be read back as signed, not as 253.
        bytes[2 + 20 * i + 16] = uint8_t(types[i]);
    }
    WriteFileBytes(PlacementFilePath(1), bytes);

    ASSERT_EQ(ReadPlacements(1), 1) << fault;
    ASSERT_EQ(placementData.recordCount, 3);
    EXPECT_EQ(placementData.records[0].pos.z, -20.0f);  // still file units before it is taken in
    EXPECT_EQ(placementData.records[1].heading, -1e30f);
    EXPECT_EQ(placementData.records[2].type, -3);

    TakePlacementFile(placementData);
    EXPECT_EQ(placementCount, 3);
    // Each product with the double 0.1 is rounded to single: file 9 gives 0.9f (0.899999976),
    // where the single 0.1f would give 0.900000036.
    EXPECT_EQ(placements[0].pos, D3DXVECTOR3(1.0f, 0.5f, -2.0f));
    EXPECT_EQ(placements[1].pos, D3DXVECTOR3(0.9f, 1.3f, 0.45f));
    // Shows that this input really tells the two roundings apart, so the check above cannot pass
    // with a single-precision factor.
    EXPECT_NE(placements[1].pos.x, 9.0f * 0.1f);
    // The file's y is -0.0f, which compares equal to 0.0f.
    EXPECT_EQ(placements[2].pos, D3DXVECTOR3(0.0f, 0.0f, 100000.0f));
    EXPECT_EQ(placements[0].heading, 0.75f);  // headings are not scaled
    EXPECT_EQ(placements[1].heading, -1e30f);
    EXPECT_EQ(placements[0].type, PlaceEnemy);
    EXPECT_EQ(placements[1].type, PlaceGoal);
}

TEST(BlockFile, CountAbove100TakesTheFirst100Records)
{
    ScopedStageFolder folder;
    TestStage stage;
    for (int i = 0; i < 150; i++) {
        stage.blocks.push_back(BoxBlock({float(i), 0, 0}, {float(i) + 1, 1, 1}));
    }
    WriteFileBytes(BlockFilePath(1), BlockFileBytes(stage));
    ASSERT_EQ(ReadBlocks(1), 1) << fault;
    EXPECT_EQ(blockData.recordCount, 100);
    // Box 99 starts at x = 99, which is 990 in file units, so the records kept are the first
    // hundred in their order.
    EXPECT_EQ(blockData.records[99].cornerX[0], 990.0f);
    TakeBlockFile(blockData);
    EXPECT_EQ(blocks[99].cornerX[0], 990.0f);
    EXPECT_NE(blocks[99].active, 0);
}

TEST(PlacementFile, CountAbove50Gives50)
{
    ScopedStageFolder folder;
    TestStage stage;
    for (int i = 0; i < 60; i++) {
        stage.placements.push_back(EnemyAt({float(i), 0, 0}));
    }
    WriteFileBytes(PlacementFilePath(1), PlacementFileBytes(stage));
    ASSERT_EQ(ReadPlacements(1), 1) << fault;
    TakePlacementFile(placementData);
    // Checked only after the data is taken in, so the test doesn't fix which of the two steps
    // applies the limit.
    EXPECT_EQ(placementCount, 50);
    EXPECT_EQ(placements[49].pos.x, 49.0f);
}

TEST(BlockFile, RecordsBeyondTheNewCountKeepTheirContentsInactive)
{
    ScopedStageFolder folder;
    TestStage big;
    for (int i = 0; i < 40; i++) {
        // Varying the texture by index lets the last loop recognise each old record.
        big.blocks.push_back(BoxBlock({float(i), 0, 0}, {float(i) + 1, 1, 1}, i % 10));
    }
    WriteFileBytes(BlockFilePath(1), BlockFileBytes(big));
    ASSERT_EQ(ReadBlocks(1), 1) << fault;
    TakeBlockFile(blockData);

    TestStage small;
    for (int i = 0; i < 10; i++) {
        // These boxes advance along y, not x, so new records can't be mistaken for the old ones.
        small.blocks.push_back(BoxBlock({0, float(i), 0}, {1, float(i) + 1, 1}));
    }
    small.blocks[4].active = 0;  // inside the count but no block
    WriteFileBytes(BlockFilePath(2), BlockFileBytes(small));
    ASSERT_EQ(ReadBlocks(2), 1) << fault;
    TakeBlockFile(blockData);

    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(blocks[i].cornerY[4], float(10 * i)) << "block " << i;
        EXPECT_EQ(blocks[i].active, i == 4 ? 0 : 1) << "block " << i;
    }
    // Only the active value is cleared past the new count: block 27 still has corner x 270 and
    // texture 7 from the first stage.
    for (int i = 10; i < 40; i++) {
        EXPECT_EQ(blocks[i].active, 0) << "block " << i;
        EXPECT_EQ(blocks[i].cornerX[0], float(10 * i)) << "block " << i;
        EXPECT_EQ(blocks[i].faceTexture[2], i % 10) << "block " << i;
    }
}

}  // namespace
