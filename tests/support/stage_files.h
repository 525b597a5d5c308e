// stage_files.h: tiny stages for tests, written as real block and placement files into a
// temporary working folder's data/map/.
//
// Typical use, inside a test:
//
//     ScopedStageFolder folder;                  // cwd is now a fresh folder with data/map/
//     TestStage stage;
//     stage.blocks.push_back(BoxBlock({-5, -1, -5}, {5, 0, 5}));   // a floor, top at y = 0
//     stage.placements.push_back(PlayerAt({0, 0, 0}));
//     stage.placements.push_back(EnemyAt({3, 0, 3}, 1.5f));
//     stage.placements.push_back(GoalAt({4, 0, -4}));
//     WriteStage(1, stage);                      // data/map/stage1.bd1 and stage1.pd1
//     stageNumber = 1;
//     LoadStage();
//
// Everything here takes world units (one world unit is ten file units) and writes file units,
// each coordinate formed as double(world) * 10 and rounded to single. For faults, take the bytes
// (BlockFileBytes, PlacementFileBytes), change them with the Put* helpers or resize them, and
// write them with WriteFileBytes.
#pragma once

#include "stage/stage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sizes and offsets of the two stage file formats, written out here on their own so that the
// tests check the readers against the format rather than against the readers' own constants.
constexpr size_t kTestBlockHeaderSize = 312;  // 10 names of 31 bytes, int16 count at 310
constexpr size_t kTestBlockCountOffset = 310;
constexpr size_t kTestBlockRecordSize =
    316;  // cornerX[8] cornerY[8] cornerZ[8] texU[24] texV[24] faceTexture[6] active
constexpr size_t kTestPlacementHeaderSize = 2;   // int16 count
constexpr size_t kTestPlacementRecordSize = 20;  // x y z heading (float32), type (int8), 3 reserved

// Byte offset of block record `index` in a block file, and of placement record `index` in a
// placement file.
constexpr size_t BlockRecordOffset(int index)
{
    return kTestBlockHeaderSize + kTestBlockRecordSize * size_t(index);
}
constexpr size_t PlacementRecordOffset(int index)
{
    return kTestPlacementHeaderSize + kTestPlacementRecordSize * size_t(index);
}

// A block in world units, corner order as in a unit cube: corners 0..3 are the top ring, 4..7
// the bottom one, corner k + 4 below corner k. A box from `min` to `max` has the corners
//   0 (min.x, max.y, min.z)   1 (max.x, max.y, min.z)   2 (max.x, max.y, max.z)   3 (min.x, max.y, max.z)
//   4 (min.x, min.y, min.z)   5 (max.x, min.y, min.z)   6 (max.x, min.y, max.z)   7 (min.x, min.y, max.z)
// which makes every face normal point outwards; faces 0..5 are top, bottom, -z, +x, +z, -x.
// `texture` goes to all six faces' faceTexture; the texture coordinates are 0. The block is active.
Block BoxBlock(D3DXVECTOR3 min, D3DXVECTOR3 max, int texture = 0);

// A block from eight corners in world units (the order above), e.g. a ramp or a wedge made by
// letting corners meet. Active, `texture` on all faces, texture coordinates 0.
Block CornerBlock(const D3DXVECTOR3 (&corners)[8], int texture = 0);

// A placement record as the file holds it, but with the position in world units.
struct TestPlacement {
    D3DXVECTOR3 pos;  // world units; written as file units
    float heading;    // radians, written as it is
    int8_t type;      // PlacePlayer, PlaceGoal, PlaceEnemy or anything else
};
TestPlacement PlayerAt(D3DXVECTOR3 pos, float heading = 0.0f);
TestPlacement EnemyAt(D3DXVECTOR3 pos, float heading = 0.0f);
TestPlacement GoalAt(D3DXVECTOR3 pos);

// One stage: ten texture names (each up to 31 bytes; a name of 31 bytes is written with no zero
// byte), the block records in file order and the placement records in file order.
struct TestStage {
    std::string textureNames[kStageTextureCount];
    std::vector<Block> blocks;
    std::vector<TestPlacement> placements;
};

// The two files' bytes: the counts are the vectors' sizes.
std::vector<uint8_t> BlockFileBytes(const TestStage& stage);
std::vector<uint8_t> PlacementFileBytes(const TestStage& stage);

// Little-endian field writers into a file's bytes (the vector must already hold the field).
void PutInt16(std::vector<uint8_t>& bytes, size_t offset, int16_t value);
void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value);
void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value);

// Writes bytes to a file (relative paths from the working folder); fails the test if it cannot.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Path of stage n's block or placement file: "data/map/stageN.bd1" / ".pd1".
std::string BlockFilePath(int stageNumber);
std::string PlacementFilePath(int stageNumber);

// Writes data/map/stageN.bd1 and stageN.pd1 for the stage.
void WriteStage(int stageNumber, const TestStage& stage);

// Stages 1..count, each a plain playable stage: a floor from (-5, -1, -5) to (5, 0, 5), the
// player at (0, 0, 0) facing +z, the goal at (4, 0, 4), no enemies. For tests that need Enter
// to start a real game but do not care about the stage.
TestStage TinyStage(void);
void WriteTinyStages(int count = 4);

// Two stages for tests that load one stage over another, without texture names. The first:
// three blocks (the floor on slot 0, two on slot 1), an enemy, the player, the goal and an
// enemy, in that order. The second: two blocks (the floor on `floorSlot`, a pillar on
// `pillarSlot`), the player, an enemy, the goal.
TestStage FirstOfTwoStages(void);
TestStage SecondOfTwoStages(int floorSlot = 0, int pillarSlot = 0);

// A fresh temporary folder holding data/map/, the working folder for the object's lifetime.
// The previous working folder is restored and the temporary folder removed at the end.
struct ScopedStageFolder {
    ScopedStageFolder();
    ~ScopedStageFolder();
    ScopedStageFolder(const ScopedStageFolder&) = delete;
    ScopedStageFolder& operator=(const ScopedStageFolder&) = delete;
    std::string root;      // the temporary folder
    std::string previous;  // the working folder before
};
