// spawn_test.cpp: placing actors into the actor table.
#include "simulation/simulation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Resets just the kind, which marks a slot free; the other fields keep whatever an earlier test
// left in them.
void FreeAll()
{
    for (Actor& a : actors) {
        a.kind = KindEmpty;
    }
}

TEST(SpawnActor, TakesTheLowestFreeSlotAndSetsEveryField)
{
    // With slots 0 and 2 taken, the first spawn must land in 1 and the next in 3.
    FreeAll();
    actors[0].kind = KindEnemy;
    actors[2].kind = KindPlayer;
    // Stale values in the free slot, so the zero checks below fail if spawning leaves velocity or
    // command alone.
    actors[1].vel = D3DXVECTOR3(1, 2, 3);
    actors[1].cmd = CmdJump;
    EXPECT_EQ(SpawnActor(D3DXVECTOR3(4, 5, 6), 0.25f, KindEnemy), 1);
    EXPECT_EQ(actors[1].pos, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(actors[1].heading, 0.25f);
    EXPECT_EQ(actors[1].vel, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(actors[1].kind, KindEnemy);
    EXPECT_EQ(actors[1].cmd, 0);
    EXPECT_EQ(SpawnActor(D3DXVECTOR3(0, 0, 0), 0, KindPlayer), 3);
}

TEST(SpawnActor, FullTableChangesNothing)
{
    for (int i = 0; i < kMaxActors; i++) {
        actors[i].kind = (i % 2) != 0 ? KindEnemy : KindPlayer;
        actors[i].pos = D3DXVECTOR3(float(i), 0, 0);
    }
    // A copy of the whole table, so a stray write to any slot shows up.
    Actor before[kMaxActors];
    std::memcpy(before, actors, sizeof before);
    EXPECT_EQ(SpawnActor(D3DXVECTOR3(9, 9, 9), 1, KindEnemy), -1);
    EXPECT_EQ(std::memcmp(before, actors, sizeof before), 0);
    FreeAll();
}

}  // namespace
