// stage_files.cpp: builds block and placement file bytes for tests and writes tiny stages.
#include "support/stage_files.h"

#include "support/fuzz_seeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

float FileUnits(float world)
{
    return float(double(world) * 10.0);
}

// The new bytes are zero, so whatever part of a record is not written afterwards reads as 0.
void AppendBytes(std::vector<uint8_t>& bytes, size_t size)
{
    bytes.resize(bytes.size() + size, 0);
}

}  // namespace

Block CornerBlock(const D3DXVECTOR3 (&corners)[8], int texture)
{
    Block block;
    // Clears the texture coordinates along with everything else not set below.
    std::memset(&block, 0, sizeof block);
    for (int k = 0; k < 8; k++) {
        // The conversion to file units happens here, so a finished Block already holds what the
        // file holds.
        block.cornerX[k] = FileUnits(corners[k].x);
        block.cornerY[k] = FileUnits(corners[k].y);
        block.cornerZ[k] = FileUnits(corners[k].z);
    }
    for (int j = 0; j < 6; j++) {
        block.faceTexture[j] = texture;
    }
    block.active = 1;
    return block;
}

Block BoxBlock(D3DXVECTOR3 min, D3DXVECTOR3 max, int texture)
{
    // CornerBlock takes the corners by position, so this order must stay as it is: the top ring
    // first, then the bottom ring in the same turn.
    const D3DXVECTOR3 corners[8] = {
        {min.x, max.y, min.z}, {max.x, max.y, min.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z},
        {min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, min.y, max.z}, {min.x, min.y, max.z},
    };
    return CornerBlock(corners, texture);
}

TestPlacement PlayerAt(D3DXVECTOR3 pos, float heading)
{
    return TestPlacement{pos, heading, PlacePlayer};
}

TestPlacement EnemyAt(D3DXVECTOR3 pos, float heading)
{
    return TestPlacement{pos, heading, PlaceEnemy};
}

TestPlacement GoalAt(D3DXVECTOR3 pos)
{
    return TestPlacement{pos, 0.0f, PlaceGoal};
}

void PutInt16(std::vector<uint8_t>& bytes, size_t offset, int16_t value)
{
    // Shifting is done on the unsigned form, so negative values have a fixed result: -2 becomes
    // 0xFFFE and is written as FE FF.
    const uint16_t u = uint16_t(value);
    // at() throws when the field does not fit in the vector, so a wrong offset cannot write past
    // the end.
    bytes.at(offset) = uint8_t(u & 0xFF);
    bytes.at(offset + 1) = uint8_t(u >> 8);
}

void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    const uint32_t u = uint32_t(value);
    for (int i = 0; i < 4; i++) {
        bytes.at(offset + i) = uint8_t((u >> (8 * i)) & 0xFF);
    }
}

void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    uint32_t u;
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is written as
    // 00 00 80 3F.
    std::memcpy(&u, &value, sizeof u);
    PutInt32(bytes, offset, int32_t(u));
}

std::vector<uint8_t> BlockFileBytes(const TestStage& stage)
{
    // The zero fill ends names shorter than 31 bytes and leaves the slots of empty names blank.
    std::vector<uint8_t> bytes(kTestBlockHeaderSize, 0);
    for (int t = 0; t < kStageTextureCount; t++) {
        const std::string& name = stage.textureNames[t];
        // A longer name is cut at 31 bytes, so it cannot run into the next slot.
        for (size_t i = 0; i < name.size() && i < 31; i++) {
            // Slot t starts at 31 * t, so slot 2 starts at 62, and the tenth slot ends at 310,
            // where the count begins.
            bytes[31 * t + i] = uint8_t(name[i]);
        }
    }
    PutInt16(bytes, kTestBlockCountOffset, int16_t(stage.blocks.size()));
    for (const Block& block : stage.blocks) {
        // The record is addressed by its offset, not by a pointer, because growing the vector may
        // move its storage.
        const size_t at = bytes.size();
        AppendBytes(bytes, kTestBlockRecordSize);
        for (int k = 0; k < 8; k++) {
            // Corners are written unscaled because they are in file units already; a Block filled
            // by hand must use file units too.
            PutFloat(bytes, at + 4 * k, block.cornerX[k]);
            PutFloat(bytes, at + 32 + 4 * k, block.cornerY[k]);
            PutFloat(bytes, at + 64 + 4 * k, block.cornerZ[k]);
        }
        // The three corner arrays take 3 * 32 = 96 bytes and each texture coordinate array 24 * 4
        // = 96, which puts texU at 96, texV at 192, the face textures at 288 and the active flag
        // at 312.
        for (int i = 0; i < 24; i++) {
            PutFloat(bytes, at + 96 + 4 * i, block.texU[i]);
            PutFloat(bytes, at + 192 + 4 * i, block.texV[i]);
        }
        for (int j = 0; j < 6; j++) {
            PutInt32(bytes, at + 288 + 4 * j, block.faceTexture[j]);
        }
        PutInt32(bytes, at + 312, block.active);
    }
    return bytes;
}

std::vector<uint8_t> PlacementFileBytes(const TestStage& stage)
{
    std::vector<uint8_t> bytes(kTestPlacementHeaderSize, 0);
    PutInt16(bytes, 0, int16_t(stage.placements.size()));
    for (const TestPlacement& p : stage.placements) {
        const size_t at = bytes.size();
        AppendBytes(bytes, kTestPlacementRecordSize);
        // Placements stay in world units until this point, unlike blocks, so the position is
        // scaled here: 3 is written as 30. The heading is an angle and is not scaled.
        PutFloat(bytes, at, FileUnits(p.pos.x));
        PutFloat(bytes, at + 4, FileUnits(p.pos.y));
        PutFloat(bytes, at + 8, FileUnits(p.pos.z));
        PutFloat(bytes, at + 12, p.heading);
        // The type takes one byte, and the three reserved bytes after it keep their zeros.
        bytes[at + 16] = uint8_t(p.type);
    }
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    KeepAsFuzzSeed(path, bytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A failed ASSERT_TRUE marks the test as failed but returns from this function only, so the
    // caller carries on.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string BlockFilePath(int stageNumber)
{
    return "data/map/stage" + std::to_string(stageNumber) + ".bd1";
}

std::string PlacementFilePath(int stageNumber)
{
    return "data/map/stage" + std::to_string(stageNumber) + ".pd1";
}

// Both files carry the same number, as a stage is the pair of them; existing files of that number
// are replaced.
void WriteStage(int stageNumber, const TestStage& stage)
{
    WriteFileBytes(BlockFilePath(stageNumber), BlockFileBytes(stage));
    WriteFileBytes(PlacementFilePath(stageNumber), PlacementFileBytes(stage));
}

TestStage TinyStage(void)
{
    TestStage stage;
    stage.blocks.push_back(BoxBlock({-5, -1, -5}, {5, 0, 5}));
    stage.placements.push_back(PlayerAt({0, 0, 0}));
    stage.placements.push_back(GoalAt({4, 0, 4}));
    return stage;
}

TestStage FirstOfTwoStages(void)
{
    TestStage s;
    s.blocks.push_back(BoxBlock({-5, -1, -5}, {5, 0, 5}));
    s.blocks.push_back(BoxBlock({1, 0, 1}, {2, 1, 2}, 1));
    s.blocks.push_back(BoxBlock({-3, 0, 2}, {-2, 2, 3}, 1));
    s.placements.push_back(EnemyAt({3, 0, 3}, 1.0f));
    s.placements.push_back(PlayerAt({0, 0, 0}, 0.5f));
    s.placements.push_back(GoalAt({4, 0, -4}));
    s.placements.push_back(EnemyAt({-4, 0, -4}, 2.0f));
    return s;
}

TestStage SecondOfTwoStages(int floorSlot, int pillarSlot)
{
    TestStage s;
    s.blocks.push_back(BoxBlock({-8, -1, -8}, {8, 0, 8}, floorSlot));
    s.blocks.push_back(BoxBlock({2, 0, -3}, {3, 3, -2}, pillarSlot));
    s.placements.push_back(PlayerAt({1, 0, 1}, 0.25f));
    s.placements.push_back(EnemyAt({-2, 0, 3}, 3.0f));
    s.placements.push_back(GoalAt({6, 0, 6}));
    return s;
}

void WriteTinyStages(int count)
{
    // One stage is built and written under each number, so the stages differ in file name only. A
    // count below 1 writes nothing.
    const TestStage stage = TinyStage();
    for (int n = 1; n <= count; n++) {
        WriteStage(n, stage);
    }
}

ScopedStageFolder::ScopedStageFolder()
{
    namespace fs = std::filesystem;
    // Must be read before the working folder changes below, since the destructor goes back to it.
    previous = fs::current_path().string();
    std::random_device seed;
    std::mt19937_64 pick(seed());
    for (;;) {
        fs::path candidate = fs::temp_directory_path() / ("pellmoor-test-" + std::to_string(pick()));
        // Gives false when the name is already taken, for instance by a test running at the same
        // time, and the loop then picks another. Other errors throw, so they do not loop for ever.
        if (fs::create_directory(candidate)) {
            root = candidate.string();
            break;
        }
    }
    fs::create_directories(fs::path(root) / "data" / "map");
    // The move comes last, once data/map exists, so relative paths work as soon as the constructor
    // returns.
    fs::current_path(root);
}

ScopedStageFolder::~ScopedStageFolder()
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Leaves the folder before removing it, because Windows does not delete a process's current
    // folder. The error codes keep the destructor from throwing. Nested objects must end in
    // reverse order for the right folder to come back.
    fs::current_path(previous, ignored);
    fs::remove_all(root, ignored);
}
