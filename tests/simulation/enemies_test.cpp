// enemies_test.cpp: the enemies' command bits, draw by draw, for fixed seeds.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "world.h"

namespace {

// The draws of a seed are r = (state = state * 214013 + 2531011) >> 16 & 0x7FFF; the seeds
// and the states after 2 or 3 draws below were worked out on their own from that formula:
//   seed 1:    41, 18467, 6334     (41 mod 20 = 1: a reset)
//   seed 2:    45, 29216, 24198    (no reset, no step, no turn)
//   seed 9:    68, 6151, 18175     (6151 mod 50 = 1 and mod 30 = 1)
//   seed 358:  1207, 21793, 26851  (26851 mod 50 = 1)
//   seed 1289: 4247, 1551, 12251   (1551 and 12251 mod 50 = 1)
struct EnemyCase {
    const char* what;
    uint32_t seed;
    D3DXVECTOR3 pos;  // the player stands at the origin
    float heading;
    int cmdBefore;
    int cmdAfter;
    uint32_t stateAfter;
};

class EnemyDraws : public ::testing::TestWithParam<EnemyCase> {};

TEST_P(EnemyDraws, SetTheBits)
{
    const EnemyCase& c = GetParam();
    ClearWorld();
    playerIndex = 0;
    PutActor(0, {0, 0, 0}, 0.0f, KindPlayer, CmdForward);
    PutActor(1, c.pos, c.heading, KindEnemy, c.cmdBefore);
    randomState = c.seed;
    UpdateEnemies();
    EXPECT_EQ(actors[1].cmd, c.cmdAfter) << c.what;
    EXPECT_EQ(randomState, c.stateAfter) << c.what;
    EXPECT_EQ(actors[0].cmd, CmdForward);  // the player's bits are not the enemies' business
    EXPECT_EQ(actors[1].heading, c.heading);
    EXPECT_EQ(actors[1].pos, c.pos);
}

constexpr uint32_t kSeed1After2 = 0xc823f683, kSeed1After3 = 0x18be873a;
constexpr uint32_t kSeed2After2 = 0x72205e8c;
constexpr uint32_t kSeed9After2 = 0x180736cb, kSeed9After3 = 0x46ffe662;
constexpr uint32_t kSeed358After3 = 0x68e3bd93;
constexpr uint32_t kSeed1289After3 = 0x2fdb5f62;

INSTANTIATE_TEST_SUITE_P(
    Cases, EnemyDraws,
    ::testing::Values(
        // Wandering: three draws, turn bits only, added to what is there.
        EnemyCase{"far, left draw", 9, {5, 0, 0}, 0.0f, CmdForward, CmdForward | CmdTurnLeft, kSeed9After3},
        EnemyCase{"far, right draw", 358, {0, 0, 5}, 0.0f, 0, CmdTurnRight, kSeed358After3},
        EnemyCase{"far, both draws", 1289, {0, 0, -5}, 0.0f, 0, CmdTurnLeft | CmdTurnRight, kSeed1289After3},
        EnemyCase{"exactly 3.0 away wanders", 358, {0, 0, 3}, 0.0f, 0, CmdTurnRight, kSeed358After3},
        // 2 across and 2.5 below: 3.2 away in three dimensions
        EnemyCase{"height counts", 9, {2, -2.5f, 0}, 0.0f, 0, CmdTurnLeft, kSeed9After3},
        // Chasing: two draws; the turn towards facing the player, and maybe a step.
        EnemyCase{"just inside 3.0 chases", 9, {0, 0, 2.999f}, 0.0f, 0, CmdForward, kSeed9After2},
        EnemyCase{"+z side, facing away: no turn", 2, {0, 0, 2}, 0.0f, 0, 0, kSeed2After2},
        EnemyCase{"+z side, heading 0.5", 2, {0, 0, 2}, 0.5f, 0, CmdTurnRight, kSeed2After2},
        EnemyCase{"+z side, heading -0.5", 2, {0, 0, 2}, -0.5f, 0, CmdTurnLeft, kSeed2After2},
        EnemyCase{"+x side, heading 0 turns towards -x", 2, {2, 0, 0}, 0.0f, 0, CmdTurnLeft, kSeed2After2},
        EnemyCase{"a turn and a half: wrapped first", 2, {0, 0, 2}, 6.783184f, 0, CmdTurnRight, kSeed2After2},
        EnemyCase{"heading -3.5: the shorter way is right", 2, {0, 0, 2}, -3.5f, 0, CmdTurnRight, kSeed2After2},
        EnemyCase{"straight above the player: target 0", 2, {0, 1, 0}, 0.5f, 0, CmdTurnRight, kSeed2After2},
        EnemyCase{"chase keeps the bits it has",
                  2,
                  {0, 0, 2},
                  0.5f,
                  CmdTurnLeft | CmdForward,
                  CmdTurnLeft | CmdTurnRight | CmdForward,
                  kSeed2After2},
        // The reset comes first: a chase adds its fresh turn bit after it.
        EnemyCase{"reset, then a chase turn",
                  1,
                  {0, 0, 2},
                  0.5f,
                  CmdForward | CmdTurnLeft | CmdTurnRight,
                  CmdTurnRight,
                  kSeed1After2},
        EnemyCase{"reset while wandering", 1, {5, 0, 5}, 0.0f, CmdForward | CmdTurnLeft, 0, kSeed1After3}));

TEST(EnemyOrder, DrawsGoSlotBySlotAndOnlyEnemiesDraw)
{
    // Seed 616 draws 2050, 9601, 15519, 14302, 5641: slot 0 wanders (9601 mod 50 = 1: left),
    // slot 3 chases (5641 mod 30 = 1: forward); the player, the extra player-kind actor and
    // the empty slot take no draws.
    ClearWorld();
    playerIndex = 1;
    PutActor(0, {10, 0, 10}, 0.0f, KindEnemy, 0);
    PutActor(1, {0, 0, 0}, 0.0f, KindPlayer, 0);
    PutActor(3, {0, 0, 2}, 0.5f, KindEnemy, 0);
    PutActor(4, {0, 0, 1}, 0.0f, KindPlayer, 0);
    randomState = 616;
    UpdateEnemies();
    EXPECT_EQ(actors[0].cmd, CmdTurnLeft);
    EXPECT_EQ(actors[3].cmd, CmdTurnRight | CmdForward);
    EXPECT_EQ(actors[4].cmd, 0);
    EXPECT_EQ(randomState, 0x960923bfu);
}

TEST(EnemyOrder, NoEnemyNoDraw)
{
    ClearWorld();
    PutActor(0, {0, 0, 0}, 0.0f, KindPlayer, 0);
    randomState = 77;
    UpdateEnemies();
    EXPECT_EQ(randomState, 77u);
}

}  // namespace
