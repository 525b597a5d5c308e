// loading.cpp: the stage loading sequence: both stage files read and checked, then taken in.
#include "stage/stage.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"

#include <cstdio>

namespace {

// The stage being loaded, read and checked before it replaces the current one. Written by
// each LoadStage; only LoadStage reads them.
BlockFileData stagedBlockFile;
PlacementFileData stagedPlacementFile;

// Actor records (player and enemy) take slots 0, 1, 2, ... in file order, and the rest of the
// game needs the player in one of them: a stage with no player start, or with one past the
// last slot, cannot be played.
int CheckPlayerStart(const PlacementFileData& data, const char* name, char* fault, int faultSize)
{
    int actorRecords = 0;
    int playerRecords = 0;
    for (int i = 0; i < data.recordCount; i++) {
        const int8_t type = data.records[i].type;
        if (type != PlacePlayer && type != PlaceEnemy) {
            continue;
        }
        if (type == PlacePlayer) {
            playerRecords++;
            if (actorRecords >= kMaxActors) {
                std::snprintf(fault, size_t(faultSize),
                              "%s%s: the player start (placement %d) finds no free actor slot", kStageDirectory, name,
                              i);
                return 0;
            }
        }
        actorRecords++;
    }
    if (playerRecords == 0) {
        std::snprintf(fault, size_t(faultSize), "%s%s: no player start", kStageDirectory, name);
        return 0;
    }
    return 1;
}

}  // namespace

// Normals first: everything after them (and the world mesh's shading) reads them.
void BuildStageGeometry(void)
{
    ComputeFaceNormals();
    ComputeFaceCenters();
    ComputeFacePlanes();
    ComputeBlockQuadrants();
    BuildWorldMesh();
}

// Every slot freed, then the actors in file order: the k-th actor record takes slot k; the
// last goal placement sets the goal point.
void SpawnStageActors(void)
{
    for (int i = 0; i < kMaxActors; i++) {
        actors[i].kind = KindEmpty;
    }
    for (int i = 0; i < placementCount; i++) {
        const Placement& placement = placements[i];
        switch (placement.type) {
        case PlacePlayer:
            playerIndex = SpawnActor(placement.pos, placement.heading, KindPlayer);
            break;
        case PlaceGoal:
            goalPosition = placement.pos;
            break;
        case PlaceEnemy:
            SpawnActor(placement.pos, placement.heading, KindEnemy);
            break;
        default:
            break;
        }
    }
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
    if (!ReadBlockFile(kStageDirectory, blockName, &stagedBlockFile, fault, sizeof fault) ||
        !ReadPlacementFile(kStageDirectory, placementName, &stagedPlacementFile, fault, sizeof fault) ||
        !CheckPlayerStart(stagedPlacementFile, placementName, fault, sizeof fault)) {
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
