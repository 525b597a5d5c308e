// loading_test.cpp: LoadStage: a good stage taken in, the spawn rule, the goal. Bad stage files
// are in bad_files_test.cpp.
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"
#include "support/stage_files.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Loads stage n as the frame driver does: the state is already playing when LoadStage runs.
void Load(int n)
{
    gameState = StatePlaying;
    stageNumber = n;
    LoadStage();
}

class LoadStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedReset();
    }
    ScopedStageFolder folder;
};

// Stage 1, played before each bad stage 2: three blocks, a player, two enemies and a goal.
TestStage FirstStage()
{
    TestStage s = FirstOfTwoStages();
    s.textureNames[0] = "grass.png";
    s.textureNames[1] = "stone.png";
    return s;
}

// A good stage 2 that each case spoils: two blocks, a player, an enemy, a goal.
TestStage SecondStage()
{
    TestStage s = SecondOfTwoStages();
    s.textureNames[0] = "sand.png";
    return s;
}

TEST_F(LoadStageTest, AGoodStageIsTakenIn)
{
    WriteStage(1, FirstStage());
    Load(1);
    EXPECT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(gameState, StatePlaying);
    EXPECT_STREQ(stageTextureNames[1], "stone.png");
    EXPECT_NE(blocks[2].active, 0);
    EXPECT_EQ(blocks[3].active, 0);
    EXPECT_EQ(blocks[1].cornerX[1], 20.0f);  // file units
    EXPECT_EQ(faceNormals[1][3], D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(faceCenters[1][0], D3DXVECTOR3(1.5f, 1, 1.5f));
    EXPECT_EQ(blockQuadrant[1], 3);
    EXPECT_EQ(blockQuadrant[0], kQuadrantMixed);
    EXPECT_EQ(placementCount, 4);
    EXPECT_EQ(placements[0].pos, D3DXVECTOR3(3, 0, 3));
    EXPECT_EQ(goalPosition, D3DXVECTOR3(4, 0, -4));
    EXPECT_EQ(playerIndex, 1);
    EXPECT_EQ(actors[0].kind, KindEnemy);
    EXPECT_EQ(actors[1].kind, KindPlayer);
    EXPECT_EQ(actors[1].pos, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(actors[1].heading, 0.5f);
    EXPECT_EQ(actors[2].kind, KindEnemy);
    EXPECT_EQ(actors[2].heading, 2.0f);
    EXPECT_EQ(actors[3].kind, KindEmpty);

    // Loading the same stage again gives the same actors in the same slots.
    actors[0].pos = D3DXVECTOR3(9, 9, 9);
    actors[0].cmd = CmdJump;
    Load(1);
    EXPECT_EQ(actors[0].pos, D3DXVECTOR3(3, 0, 3));
    EXPECT_EQ(actors[0].cmd, 0);
    EXPECT_EQ(playerIndex, 1);
}

TEST_F(LoadStageTest, ActorRecordsTakeSlotsInFileOrder)
{
    TestStage s = SecondStage();
    s.placements = {EnemyAt({1, 0, 0}), EnemyAt({2, 0, 0}), GoalAt({0, 0, 9}), PlayerAt({3, 0, 0}), EnemyAt({4, 0, 0})};
    WriteStage(1, s);
    Load(1);
    EXPECT_EQ(playerIndex, 2);
    const int kinds[5] = {KindEnemy, KindEnemy, KindPlayer, KindEnemy, KindEmpty};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(actors[i].kind, kinds[i]) << "slot " << i;
    }
    EXPECT_EQ(actors[3].pos.x, 4.0f);

    // A player and then 25 enemies: player in slot 0, the first 19 enemies in 1..19, no
    // actor for the last 6.
    s.placements = {PlayerAt({0, 0, 0})};
    for (int e = 0; e < 25; e++) {
        s.placements.push_back(EnemyAt({float(e + 1), 0, 0}));
    }
    WriteStage(2, s);
    Load(2);
    EXPECT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(playerIndex, 0);
    EXPECT_EQ(actors[0].kind, KindPlayer);
    for (int i = 1; i < kMaxActors; i++) {
        EXPECT_EQ(actors[i].kind, KindEnemy) << "slot " << i;
        EXPECT_EQ(actors[i].pos.x, float(i)) << "slot " << i;
    }

    // Two player records: both spawn, the later one is the player.
    s.placements = {PlayerAt({1, 0, 0}), EnemyAt({2, 0, 0}), PlayerAt({3, 0, 0})};
    WriteStage(3, s);
    Load(3);
    EXPECT_EQ(actors[0].kind, KindPlayer);
    EXPECT_EQ(actors[2].kind, KindPlayer);
    EXPECT_EQ(playerIndex, 2);
    // Slots past the spawned ones are freed but keep their other fields.
    EXPECT_EQ(actors[3].kind, KindEmpty);
    EXPECT_EQ(actors[3].pos.x, 3.0f);  // the enemy of the stage before
}

TEST_F(LoadStageTest, GoalPointKeptWithoutAGoalRecordAndTheLaterOfTwo)
{
    TestStage s = SecondStage();
    s.placements = {PlayerAt({0, 0, 0}), GoalAt({1, 2, 3}), GoalAt({-4, 0.5f, 6})};
    WriteStage(1, s);
    Load(1);
    EXPECT_EQ(goalPosition, D3DXVECTOR3(-4, 0.5f, 6));

    s.placements = {PlayerAt({0, 0, 0}), EnemyAt({1, 0, 1})};
    WriteStage(2, s);
    Load(2);
    EXPECT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(goalPosition, D3DXVECTOR3(-4, 0.5f, 6));
}

}  // namespace
