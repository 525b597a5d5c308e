// world.h: tiny worlds put straight into the stage and actor tables for the simulation tests.
#pragma once

#include "simulation/simulation.h"
#include "stage/stage.h"
#include "support/stage_files.h"

#include <initializer_list>

// No block, no actor, no entry-face memory, the goal far away.
void ClearWorld();

// Puts the blocks into slots 0, 1, ... (world units, see BoxBlock and CornerBlock) and builds
// their collision tables.
void PutBlocks(std::initializer_list<Block> list);

// Rebuilds the collision tables of every active block.
void BuildCollision();

// An actor in `slot`, at rest, with the given command bits.
Actor& PutActor(int slot, D3DXVECTOR3 pos, float heading, int kind, int cmd = 0);

// Runs MoveActors `frames` times.
void MoveFrames(int frames);
