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

// The player in slot 2, the enemies in the other slots from 0, a playing state; then the rules.
void RunRules(const D3DXVECTOR3& player, const std::vector<D3DXVECTOR3>& enemies, const D3DXVECTOR3& goal)
{
    ScriptedReset();
    ClearWorld();
    playerIndex = 2;
    PutActor(2, player, 0.0f, KindPlayer);
    int slot = 0;
    for (const D3DXVECTOR3& e : enemies) {
        if (slot == 2) {
            slot++;
        }
        PutActor(slot++, e, 0.0f, KindEnemy);
    }
    goalPosition = goal;
    gameState = StatePlaying;
    CheckWinAndLoss();
}

class WinAndLoss : public ::testing::TestWithParam<RulesCase> {};

TEST_P(WinAndLoss, ShowTheBoxesAndSetTheState)
{
    const RulesCase& c = GetParam();
    RunRules(c.player, c.enemies, c.goal);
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

// What a player reads in the boxes: the texts as the message box shows them, in UTF-8.
std::string ShownText(const char* text)
{
    WCHAR units[64];
    const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, units, 64);
    char utf8[192];
    const int length = WideCharToMultiByte(CP_UTF8, 0, units, count, utf8, int(sizeof utf8), nullptr, nullptr);
    return length > 0 ? std::string(utf8) : std::string();
}

TEST(WinAndLossTexts, ShowTheirJapanese)
{
    struct Case {
        const char* what;
        D3DXVECTOR3 player;
        std::vector<D3DXVECTOR3> enemies;
        const char* shown;
    };
    const Case cases[] = {
        {"caught",
         {0, 1, 0},
         {{0.1f, 1, 0}},
         "\xE3\x81\x8E\xE3\x82\x83\xE3\x81\xB2\xE3\x81\x83(;\xC2\xB4;\xD0\x94;`)"},  // gi ya hi i (;´;De;`)
        {"fallen",
         {0, -1, 0},
         {},
         "\xE3\x81\x82\xE3\x83\xBC\xE3\x83\x8E(\xE3\x80\x82\xEF\xBC\xAF\xE3\x80\x82)\xE3\x83\xBD\xE3\x82\x8C"
         "\xE3\x83\xBC"},  // a - no (. O .) iteration re -
    };
    for (const Case& c : cases) {
        RunRules(c.player, c.enemies, kFar);
        ASSERT_EQ(ScriptedBoxCount(), 1) << c.what;
        EXPECT_EQ(ShownText(ScriptedBoxAt(0)->text), c.shown) << c.what;
    }
}

}  // namespace
