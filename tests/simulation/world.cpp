// world.cpp: tiny worlds put straight into the stage and actor tables for the simulation tests.
#include "world.h"

#include <cstring>

void ClearWorld()
{
    std::memset(blocks, 0, sizeof blocks);
    std::memset(faceNormals, 0, sizeof faceNormals);
    std::memset(faceCenters, 0, sizeof faceCenters);
    std::memset(facePlanes, 0, sizeof facePlanes);
    std::memset(blockQuadrant, 0, sizeof blockQuadrant);
    std::memset(lastOutsideFace, 0, sizeof lastOutsideFace);
    std::memset(actors, 0, sizeof actors);
    playerIndex = 0;
    // A zeroed goal would lie at the origin, where a player placed there would count as having
    // reached it.
    goalPosition = D3DXVECTOR3(1000.0f, 1000.0f, 1000.0f);
}

// Slots past the end of the list keep their old blocks, so call ClearWorld first for a world of
// these alone.
void PutBlocks(std::initializer_list<Block> list)
{
    int index = 0;
    for (const Block& block : list) {
        blocks[index++] = block;
    }
    BuildCollision();
}

void BuildCollision()
{
    BuildCollisionTables();
}

// Overwrites whatever the slot held and returns the table entry itself for further changes.
// playerIndex stays as it was, even for KindPlayer.
Actor& PutActor(int slot, D3DXVECTOR3 pos, float heading, int kind, int cmd)
{
    Actor& actor = actors[slot];
    actor.pos = pos;
    actor.heading = heading;
    actor.vel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    actor.kind = kind;
    actor.cmd = cmd;
    return actor;
}

void MoveFrames(int frames)
{
    for (int i = 0; i < frames; i++) {
        MoveActors();
    }
}
