// rules_test.cpp: caught, fallen and goal, in their order, with the boxes they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <scripted.h>

#include "shell/shell.h"
#include "world.h"

namespace {

// The texts' code page 932 bytes, character by character.
const std::string kCaught =
    "\x82\xAC"  // gi
    "\x82\xE1"  // small ya
    "\x82\xD0"  // hi
    "\x82\xA1"  // small i
    "(;"
    "\x81\x4C"  // acute accent
    ";"
    "\x84\x44"  // Cyrillic capital De
    ";`)";
const std::string kFallen =
    "\x82\xA0"  // a
    "\x81\x5B"  // long vowel mark
    "\x83\x6D"  // katakana no
    "("
    "\x81\x42"  // ideographic full stop
    "\x82\x6E"  // full-width O
    "\x81\x42"
    ")"
    "\x81\x52"  // katakana iteration mark
    "\x82\xEA"  // re
    "\x81\x5B";

struct RulesCase {
    const char* what;
    D3DXVECTOR3 player;
    std::vector<D3DXVECTOR3> enemies;
    D3DXVECTOR3 goal;
    std::vector<std::string> boxes;  // texts, in order; every caption is "GAME OVER"
    GameState after;
};

class WinAndLoss : public ::testing::TestWithParam<RulesCase> {};

TEST_P(WinAndLoss, ShowTheBoxesAndSetTheState)
{
    const RulesCase& c = GetParam();
    ScriptedReset();
    ClearWorld();
    playerIndex = 2;
    PutActor(2, c.player, 0.0f, KindPlayer);
    int slot = 0;
    for (const D3DXVECTOR3& e : c.enemies) {
        if (slot == 2) {
            slot++;
        }
        PutActor(slot++, e, 0.0f, KindEnemy);
    }
    goalPosition = c.goal;
    gameState = StatePlaying;
    CheckWinAndLoss();
    EXPECT_EQ(gameState, c.after) << c.what;
    ASSERT_EQ(ScriptedBoxCount(), int(c.boxes.size())) << c.what;
    for (int i = 0; i < ScriptedBoxCount(); i++) {
        EXPECT_STREQ(ScriptedBoxAt(i)->caption, "GAME OVER");
        EXPECT_EQ(std::string(ScriptedBoxAt(i)->text), c.boxes[i]) << c.what << ", box " << i;
        EXPECT_EQ(ScriptedBoxAt(i)->style, UINT(MB_OK));
    }
}

const D3DXVECTOR3 kFar(50, 50, 50);

INSTANTIATE_TEST_SUITE_P(
    Cases, WinAndLoss,
    ::testing::Values(
        RulesCase{"nothing", {0, 1, 0}, {{1, 1, 0}}, kFar, {}, StatePlaying},
        RulesCase{"exactly 0.2 across", {0, 1, 0}, {{0.2f, 1, 0}}, kFar, {}, StatePlaying},
        RulesCase{"0.19 across, 0.49 up", {0, 1, 0}, {{0.19f, 1.49f, 0}}, kFar, {kCaught}, StateTitle},
        RulesCase{"0.19 across, 0.5 up", {0, 1, 0}, {{0.19f, 1.5f, 0}}, kFar, {}, StatePlaying},
        RulesCase{"0.4 straight above", {0, 1, 0}, {{0, 1.4f, 0}}, kFar, {kCaught}, StateTitle},
        RulesCase{"0.6 straight above", {0, 1, 0}, {{0, 1.6f, 0}}, kFar, {}, StatePlaying},
        RulesCase{"0.4 straight below", {0, 1, 0}, {{0, 0.6f, 0}}, kFar, {kCaught}, StateTitle},
        RulesCase{"two catch: two boxes",
                  {0, 1, 0},
                  {{0.1f, 1, 0}, {5, 1, 5}, {0, 1, -0.1f}},
                  kFar,
                  {kCaught, kCaught},
                  StateTitle},
        RulesCase{"y exactly 0 has not fallen", {0, 0, 0}, {}, kFar, {}, StatePlaying},
        RulesCase{"just below 0 has", {0, -1e-7f, 0}, {}, kFar, {kFallen}, StateTitle},
        RulesCase{
            "caught and fallen: the catch first", {0, -1, 0}, {{0, -1, 0.1f}}, kFar, {kCaught, kFallen}, StateTitle},
        RulesCase{"goal 0.25 below", {3, 1, 3}, {}, {3, 1.25f, 3}, {}, StateStageClear},
        RulesCase{"goal 0.35 below: too far", {3, 1, 3}, {}, {3, 1.35f, 3}, {}, StatePlaying},
        RulesCase{"goal 0.29 across", {3, 1, 3}, {}, {3.29f, 1, 3}, {}, StateStageClear},
        RulesCase{"caught at the goal ends at the stage clear",
                  {3, 1, 3},
                  {{3, 1, 3.1f}},
                  {3, 1, 3},
                  {kCaught},
                  StateStageClear},
        RulesCase{"fallen at the goal too", {3, -0.5f, 3}, {}, {3, -0.5f, 3}, {kFallen}, StateStageClear}));

TEST(WinAndLossTexts, AreTheCodePage932Bytes)
{
    // Independent of the table above: the bytes one by one.
    const unsigned char caught[] = {0x82, 0xAC, 0x82, 0xE1, 0x82, 0xD0, 0x82, 0xA1, 0x28,
                                    0x3B, 0x81, 0x4C, 0x3B, 0x84, 0x44, 0x3B, 0x60, 0x29};
    const unsigned char fallen[] = {0x82, 0xA0, 0x81, 0x5B, 0x83, 0x6D, 0x28, 0x81, 0x42, 0x82,
                                    0x6E, 0x81, 0x42, 0x29, 0x81, 0x52, 0x82, 0xEA, 0x81, 0x5B};
    EXPECT_EQ(kCaught, std::string(reinterpret_cast<const char*>(caught), sizeof caught));
    EXPECT_EQ(kFallen, std::string(reinterpret_cast<const char*>(fallen), sizeof fallen));
}

}  // namespace
