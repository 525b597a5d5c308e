// actors.cpp: the actor table, the placing of an actor into it, the check that a stage's
// placements give the player a slot, and the spawning of a stage's actors.
#include "simulation/simulation.h"

#include <cstdio>

// Every actor of the stage, slot = identity for the stage; freed and refilled by each stage
// load, lives for the run.
Actor actors[kMaxActors];
// The player's slot, set by the stage load.
int32_t playerIndex;

// Takes the lowest free slot; the other slots are not touched.
int SpawnActor(D3DXVECTOR3 position, float heading, int kind)
{
    for (int i = 0; i < kMaxActors; i++) {
        if (actors[i].kind == KindEmpty) {
            actors[i].pos = position;
            actors[i].heading = heading;
            actors[i].vel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            actors[i].kind = kind;
            actors[i].cmd = 0;
            return i;
        }
    }
    return -1;
}

int CheckPlayerStart(const PlacementFileData& data, const char* directory, const char* name, char* fault, int faultSize)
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
                              "%s%s: the player start (placement %d) finds no free actor slot", directory, name, i);
                return 0;
            }
        }
        actorRecords++;
    }
    if (playerRecords == 0) {
        std::snprintf(fault, size_t(faultSize), "%s%s: no player start", directory, name);
        return 0;
    }
    return 1;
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
