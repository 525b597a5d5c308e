// tables.cpp: the stage tables that the loader fills and the simulation and drawing read.
#include "stage/stage.h"

// The corners t0..t3 of faces 0..5: face 0 the ring 0-1-2-3, face 1 the ring 4-5-6-7, faces
// 2 to 5 the sides, corner k + 4 being joined to corner k.
const int8_t kFaceCorners[6][4] = {
    {0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3},
};

// The current stage's blocks by block index, corners in file units; written by each stage
// load, records beyond the file's count keep their old contents with active 0.
Block blocks[kMaxBlocks];
// The current stage's ten texture file names, relative to the stage directory.
char stageTextureNames[kStageTextureCount][kTextureNameLength];
// The current stage's placements in file order, world units; placementCount of them in use.
Placement placements[kMaxPlacements];
int32_t placementCount;
// The goal point in world units; written only by a goal record, so it outlives a stage without one.
D3DXVECTOR3 goalPosition;
