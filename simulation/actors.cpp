// actors.cpp: the actor table and the placing of an actor into it.
#include "simulation/simulation.h"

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
