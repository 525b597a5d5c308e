// road_test.cpp: whole games through RunFrame on the scripted backend, on tiny stages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <scripted.h>

#include "shell/shell.h"
#include "world.h"

namespace {

// Each stage: a floor with its top at height 1, the player at (x, 1, 0) facing +z, the goal a
// step ahead. Stage n puts the player at x = n, so that a test can tell the stages apart.
TestStage WalkToGoalStage(int n)
{
    TestStage stage;
    stage.blocks.push_back(BoxBlock({-10, 0, -10}, {10, 1, 10}));
    stage.placements.push_back(PlayerAt({float(n), 1, 0}));
    stage.placements.push_back(EnemyAt({-8, 1, -8}));  // far away: it only turns in place
    stage.placements.push_back(GoalAt({float(n), 1, 1}));
    return stage;
}

class Road : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedReset();
        ClearWorld();
        std::memset(keys, 0, sizeof keys);
        std::memset(keyState, 0, sizeof keyState);
        std::memset(prevKeyState, 0, sizeof prevKeyState);
        gameState = StateTitle;
        stageNumber = 0;
        randomState = 12345;
    }

    // One frame with these keys held.
    void Frame(std::initializer_list<int> held)
    {
        std::memset(keys, 0, sizeof keys);
        for (int key : held) {
            keys[key] = 0x80;
        }
        ScriptedSetKeyTable(keys);
        RunFrame();
    }

    // Holds Up until the stage is cleared; the number of frames it took, or -1.
    int WalkToGoal()
    {
        for (int frame = 1; frame <= 100; frame++) {
            Frame({VK_UP});
            if (gameState != StatePlaying) {
                return gameState == StateStageClear ? frame : -1;
            }
        }
        return -1;
    }

    const Actor& Player() const
    {
        return actors[playerIndex];
    }

    ScopedStageFolder folder;
    BYTE keys[256];
};

TEST_F(Road, TitleToAllClearAndBack)
{
    for (int n = 1; n <= 4; n++) {
        WriteStage(n, WalkToGoalStage(n));
    }

    Frame({});
    EXPECT_EQ(gameState, StateTitle);
    Frame({VK_RETURN});
    ASSERT_EQ(gameState, StatePlaying);
    EXPECT_EQ(stageNumber, 1);
    EXPECT_EQ(playerIndex, 0);
    // Loaded and not yet moved in the frame of the load.
    EXPECT_EQ(Player().pos, D3DXVECTOR3(1, 1, 0));

    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE("stage " + std::to_string(n));
        // Enter still held counts once: nothing happens while it stays down.
        Frame({VK_RETURN});
        ASSERT_EQ(gameState, StatePlaying);
        EXPECT_EQ(stageNumber, n);
        EXPECT_EQ(Player().pos.x, float(n));
        EXPECT_EQ(actors[1].kind, KindEnemy);

        int frames = WalkToGoal();
        ASSERT_GT(frames, 5);  // a few steps: 0.02, 0.036, 0.049, ... to within 0.3 of the goal
        EXPECT_LT(frames, 20);
        EXPECT_GT(Player().pos.z, 0.7f);

        // The stage-clear screen waits for Enter; the actors stand still.
        const D3DXVECTOR3 standing = Player().pos;
        Frame({VK_UP});
        Frame({});
        EXPECT_EQ(gameState, StateStageClear);
        EXPECT_EQ(Player().pos, standing);
        Frame({VK_RETURN});
        if (n < 4) {
            ASSERT_EQ(gameState, StatePlaying);
            EXPECT_EQ(stageNumber, n + 1);
            EXPECT_EQ(Player().pos, D3DXVECTOR3(float(n + 1), 1, 0));
        }
    }

    // Enter after the fourth: the box, then the title in the same frame.
    EXPECT_EQ(gameState, StateTitle);
    EXPECT_EQ(stageNumber, 5);
    ASSERT_EQ(ScriptedBoxCount(), 1);
    EXPECT_STREQ(ScriptedBoxAt(0)->caption, "ALL CLEAR");
    // "全クリヽ(´おめ｀)ノ全クリ" in code page 932.
    EXPECT_STREQ(ScriptedBoxAt(0)->text,
                 "\x91\x53\x83\x4E\x83\x8A\x81\x52(\x81\x4C\x82\xA8\x82\xDF\x81\x4D)\x83\x6D\x91\x53\x83\x4E\x83\x8A");
    // The last stage stays loaded on the title.
    EXPECT_EQ(Player().pos.x, 4.0f);

    // A new game starts from stage 1.
    Frame({});
    Frame({VK_RETURN});
    EXPECT_EQ(gameState, StatePlaying);
    EXPECT_EQ(stageNumber, 1);
    EXPECT_EQ(Player().pos, D3DXVECTOR3(1, 1, 0));
}

TEST_F(Road, GameOverThenANewGameFromStageOne)
{
    WriteStage(1, WalkToGoalStage(1));
    // Stage 2: an enemy next to the player's start (listed first, it takes slot 0).
    TestStage caught = WalkToGoalStage(2);
    caught.placements.insert(caught.placements.begin(), EnemyAt({2, 1, 0.1f}));
    WriteStage(2, caught);

    Frame({VK_RETURN});
    ASSERT_GT(WalkToGoal(), 0);
    Frame({});
    Frame({VK_RETURN});
    ASSERT_EQ(gameState, StatePlaying);
    EXPECT_EQ(stageNumber, 2);
    EXPECT_EQ(playerIndex, 1);
    ASSERT_EQ(ScriptedBoxCount(), 0);

    // The first playing frame of stage 2 finds the player caught; the rest of it still runs.
    const uint32_t seedBefore = randomState;
    Frame({VK_UP});
    EXPECT_EQ(gameState, StateTitle);
    ASSERT_EQ(ScriptedBoxCount(), 1);
    EXPECT_STREQ(ScriptedBoxAt(0)->caption, "GAME OVER");
    EXPECT_STREQ(ScriptedBoxAt(0)->text, "\x82\xAC\x82\xE1\x82\xD0\x82\xA1(;\x81\x4C;\x84\x44;`)");
    EXPECT_NE(randomState, seedBefore);  // the enemies drew
    EXPECT_GT(Player().pos.z, 0.0f);     // and the player moved
    EXPECT_EQ(stageNumber, 2);

    // On the title nothing is simulated; Enter starts again from stage 1.
    const D3DXVECTOR3 standing = Player().pos;
    Frame({});
    EXPECT_EQ(gameState, StateTitle);
    EXPECT_EQ(Player().pos, standing);
    EXPECT_EQ(ScriptedBoxCount(), 1);
    Frame({VK_RETURN});
    EXPECT_EQ(gameState, StatePlaying);
    EXPECT_EQ(stageNumber, 1);
    EXPECT_EQ(playerIndex, 0);
    EXPECT_EQ(Player().pos, D3DXVECTOR3(1, 1, 0));
}

TEST_F(Road, FallingBelowHeightZeroEndsTheGame)
{
    // The player starts at height 0.5 over nothing. After k moves it is at
    // 0.5 - 0.008 (0 + 1 + ... + (k - 1)): 0.06 after 11, -0.028 after 12, so the check at
    // the start of the 13th playing frame finds it fallen.
    TestStage stage;
    stage.blocks.push_back(BoxBlock({5, 0, 5}, {6, 1, 6}));
    stage.placements.push_back(PlayerAt({0, 0.5f, 0}));
    stage.placements.push_back(GoalAt({9, 9, 9}));
    WriteStage(1, stage);

    Frame({VK_RETURN});
    ASSERT_EQ(gameState, StatePlaying);
    int frames = 0;
    while (gameState == StatePlaying && frames < 50) {
        Frame({});
        frames++;
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(gameState, StateTitle);
    ASSERT_EQ(ScriptedBoxCount(), 1);
    EXPECT_STREQ(ScriptedBoxAt(0)->caption, "GAME OVER");
    EXPECT_STREQ(ScriptedBoxAt(0)->text, "\x82\xA0\x81\x5B\x83\x6D(\x81\x42\x82\x6E\x81\x42)\x81\x52\x82\xEA\x81\x5B");
    EXPECT_EQ(stageNumber, 1);
}

}  // namespace
