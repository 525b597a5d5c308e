// loading.cpp: the stage loading sequence: both stage files read and checked, then taken in.
#include "shell/shell.h"

#include "graphics/graphics.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <cstdio>

namespace {

// The stage being loaded, read and checked before it replaces the current one. Written by
// each LoadStage; only LoadStage reads them.
BlockFileData stagedBlockFile;
PlacementFileData stagedPlacementFile;

}  // namespace

// The world mesh's shading reads the face normals.
void BuildStageGeometry(void)
{
    BuildCollisionTables();
    BuildWorldMesh();
}

void LoadStage(void)
{
    char blockName[32];
    char placementName[32];
    std::snprintf(blockName, sizeof blockName, "stage%d.bd1", stageNumber);
    std::snprintf(placementName, sizeof placementName, "stage%d.pd1", stageNumber);

    // Both files are read and checked before anything of the current stage is replaced; a
    // stage that cannot be played is named with its fault and the game goes back to the title.
    char fault[kFileFaultSize];
    if (!ReadBlockFile(kDataDirectory, kStageDirectory, blockName, &stagedBlockFile, fault, sizeof fault) ||
        !ReadPlacementFile(kDataDirectory, kStageDirectory, placementName, &stagedPlacementFile, fault, sizeof fault) ||
        !CheckPlayerStart(stagedPlacementFile, kStageDirectory, placementName, fault, sizeof fault)) {
        ShowMessage("ERROR", "%s", fault);
        gameState = StateTitle;
        return;
    }

    ReleaseWorldMesh();

    // The blocks and the texture names, then everything derived from the blocks.
    TakeBlockFile(stagedBlockFile);
    LoadStageTextures(kStageDirectory);
    BuildStageGeometry();

    // The placements in world units.
    TakePlacementFile(stagedPlacementFile);

    SpawnStageActors();

    PlaceCameraBehindPlayer();
}
