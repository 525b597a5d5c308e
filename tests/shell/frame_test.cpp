// frame_test.cpp: one frame's state step, the message box text, the random source and the
// game window as start-up makes it.
#include "game_run.h"
#include "stage/stage.h"
#include "support/stage_files.h"

#include <gtest/gtest.h>
#include <win32/scripted.h>
#include <win32/win32_sdl.h>

#include <SDL.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Steps the shell by hand, without its main loop: a test sets the shared globals or the scripted
// key table, makes a call or two, and compares the globals, boxes or window left behind. The
// fixture writes and loads real stages first, because Enter can start one, then resets the shell,
// so a test begins at the title with both key samples empty. Tables with several cases reset again
// per case, since one case would otherwise leak its keys, counters and boxes into the next.
class Frame : public StageOneLoaded {};

// "全クリヽ(´おめ｀)ノ全クリ" in code page 932.
const char kAllClearText[] =
    "\x91\x53\x83\x4e\x83\x8a\x81\x52(\x81\x4c\x82\xa8\x82\xdf\x81\x4d)\x83\x6d\x91\x53\x83\x4e\x83\x8a";

// Enter acts on the change from up to down, so each transition also has a held case or a no-key
// case that must leave the state alone. Starting from the title sets the stage to 1 whatever was
// played before, while clearing a stage adds one: 3 becomes 4, and 4 becomes 5, which ends the
// game at the title with a box.
TEST_F(Frame, StateStep)
{
    struct Case {
        const char* name;
        GameState state;
        int32_t stage;
        bool enterBefore;  // Enter down in the previous sample
        bool enterNow;     // Enter down in this frame's sample
        GameState stateAfter;
        int32_t stageAfter;
        bool allClearBox;
    };
    const Case cases[] = {
        {"title, Enter pressed", StateTitle, 0, false, true, StatePlaying, 1, false},
        {"title after a lost stage 3, Enter pressed", StateTitle, 3, false, true, StatePlaying, 1, false},
        {"title, Enter held", StateTitle, 0, true, true, StateTitle, 0, false},
        {"title, no key", StateTitle, 0, false, false, StateTitle, 0, false},
        {"title, Enter let go", StateTitle, 0, true, false, StateTitle, 0, false},
        {"playing, Enter pressed", StatePlaying, 2, false, true, StatePlaying, 2, false},
        {"stage 1 cleared, Enter pressed", StateStageClear, 1, false, true, StatePlaying, 2, false},
        {"stage 3 cleared, Enter pressed", StateStageClear, 3, false, true, StatePlaying, 4, false},
        {"stage 3 cleared, Enter held", StateStageClear, 3, true, true, StateStageClear, 3, false},
        {"stage 4 cleared, Enter pressed", StateStageClear, 4, false, true, StateTitle, 5, true},
        {"stage 4 cleared, no key", StateStageClear, 4, false, false, StateStageClear, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShell();
        gameState = c.state;
        stageNumber = c.stage;
        // The earlier sample goes into keyState, not prevKeyState: the frame's own keyboard read
        // makes the current table the previous one before it samples again.
        keyState[VK_RETURN] = c.enterBefore ? 0x80 : 0;
        SetKeysDown(c.enterNow ? std::initializer_list<int>{VK_RETURN} : std::initializer_list<int>{});
        RunFrame();
        EXPECT_EQ(gameState, c.stateAfter);
        EXPECT_EQ(stageNumber, c.stageAfter);
        EXPECT_EQ(frameCounter, 1);
        EXPECT_EQ(isRunning, 0);  // no loop runs here; nothing else sets it
        // Asserted rather than expected, because the box is read by index just below.
        ASSERT_EQ(ScriptedBoxCount(), c.allClearBox ? 1 : 0);
        if (c.allClearBox) {
            const ScriptedBox* box = ScriptedBoxAt(0);
            EXPECT_STREQ(box->caption, "ALL CLEAR");
            EXPECT_STREQ(box->text, kAllClearText);
            // Twelve two-byte characters and two parentheses: 12 * 2 + 2 = 26 bytes.
            EXPECT_EQ(std::strlen(box->text), 26u);
            EXPECT_EQ(box->style, UINT(MB_OK));
        }
    }
}

TEST_F(Frame, EscapeHeldStopsTheLoopInEveryState)
{
    const GameState states[] = {StateTitle, StatePlaying, StateStageClear};
    for (GameState state : states) {
        ResetShell();
        // Set by hand because ResetShell leaves it at 0, and the check below would then pass
        // without Escape doing anything.
        isRunning = 1;
        gameState = state;
        keyState[VK_ESCAPE] = 0x80;  // held since the previous frame: held is enough
        SetKeysDown({VK_ESCAPE});
        RunFrame();
        EXPECT_EQ(isRunning, 0) << state;
        EXPECT_EQ(gameState, state);
    }
}

// The reset leaves the earlier sample all zero, so a key down in the first read counts as a
// change. The second read sees the same table: Enter is still down but no longer pressed.
TEST_F(Frame, FirstSampleCountsAsPressed)
{
    SetKeysDown({VK_RETURN, VK_SHIFT});
    ReadKeyboard();
    EXPECT_TRUE(IsKeyPressed(VK_RETURN));
    EXPECT_TRUE(IsKeyDown(VK_SHIFT));
    ReadKeyboard();
    EXPECT_FALSE(IsKeyPressed(VK_RETURN));
    EXPECT_TRUE(IsKeyDown(VK_RETURN));
    EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
}

// Down means bit 7 is set: 0x01 & 0x80 is 0, while 0x81 & 0x80 is 0x80. The table is built here
// because SetKeysDown can't set the low bit.
TEST_F(Frame, KeyBitsOtherThanSevenAreNotLookedAt)
{
    BYTE table[256] = {};
    table['A'] = 0x01;  // the toggle bit alone
    table['Z'] = 0x81;
    ScriptedSetKeyTable(table);
    ReadKeyboard();
    EXPECT_FALSE(IsKeyDown('A'));
    EXPECT_FALSE(IsKeyPressed('A'));
    EXPECT_TRUE(IsKeyPressed('Z'));
}

// The shown text is at most 255 bytes and never ends in half a two-byte character. With 300 x's
// the formatted text is 302 bytes, so the bracket and 254 x's remain and the closing bracket is
// lost. In the wide case a 127th character would end at byte 256, so the text stops at 254 bytes
// rather than 255.
TEST_F(Frame, ShowMessageFormatsAndCutsSafely)
{
    std::string ascii(300, 'x');
    // 127 two-byte characters and one more: the 128th would end at byte 256.
    std::string wide;
    wide.push_back('a');
    for (int i = 0; i < 130; i++) {
        wide += "\x82\xa0";  // "あ"
    }
    struct Case {
        const char* name;
        std::string argument;
        std::string shown;
    };
    const Case cases[] = {
        {"short", "stage 3", "[stage 3]"},
        {"cut at 255 bytes", ascii, std::string(1, '[').append(ascii, 0, 254)},
        // '[' 'a' and 126 characters make 254 bytes; half of the next one is left out.
        {"cut before a split character", wide, std::string(1, '[').append(wide, 0, 1 + 2 * 126)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShell();
        EXPECT_EQ(ShowMessage("caption", "[%s]", c.argument.c_str()), IDOK);
        ASSERT_EQ(ScriptedBoxCount(), 1);
        EXPECT_STREQ(ScriptedBoxAt(0)->caption, "caption");
        EXPECT_EQ(std::string(ScriptedBoxAt(0)->text), c.shown);
        EXPECT_EQ(ScriptedBoxAt(0)->style, UINT(MB_OK));
    }
}

// Draws share one global state, so the five values depend on their order. For seed 1 the first
// state is 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41. Fifteen bits are kept, so a value
// lies in 0 to 32767.
TEST(NextRandom, FirstValuesForAFixedSeed)
{
    // state = state * 214013 + 2531011 (mod 2^32); the value is bits 16 to 30 of the state.
    struct Case {
        uint32_t seed;
        int values[5];
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
        // 0xFFFFFFFF * 214013 + 2531011 = 2316998 (mod 2^32), and 2316998 >> 16 = 35.
        {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308}},
        {1700000000u, {28462, 1027, 22663, 25444, 9533}},
    };
    for (const Case& c : cases) {
        randomState = c.seed;
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(NextRandom(), c.values[i]) << "seed " << c.seed << ", draw " << i + 1;
        }
    }
}

TEST_F(Frame, InitGameSeedsFromTheCalendarClockAndStartsAtTheTitle)
{
    ASSERT_EQ(CreateMainWindow(GetModuleHandleA(NULL), SW_SHOWDEFAULT), 1);  // the device's window
    // Moved off the title first, so that the check below shows InitGame setting the state and not
    // the reset.
    gameState = StatePlaying;
    // The clock is read on both sides of the call, so a second that ticks over during start-up
    // doesn't fail the test.
    uint32_t before = uint32_t(std::time(nullptr));
    EXPECT_EQ(InitGame(), 1);
    uint32_t after = uint32_t(std::time(nullptr));
    EXPECT_GE(randomState, before);
    EXPECT_LE(randomState, after);
    EXPECT_EQ(gameState, StateTitle);
    ShutdownGame();
}

TEST_F(Frame, MainWindowHasAClientAreaOf640By480)
{
    ASSERT_EQ(CreateMainWindow(GetModuleHandleA(NULL), SW_SHOWDEFAULT), 1);
    ASSERT_NE(mainWindow, nullptr);
    SDL_Window* window = SdlWindowFromHandle(mainWindow);
    ASSERT_NE(window, nullptr);
    int width = 0;
    int height = 0;
    // SDL reports the size without borders and title bar, which is the client area the test is
    // about.
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "pellmoor");
    Uint32 flags = SDL_GetWindowFlags(window);
    EXPECT_EQ(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_NE(flags & SDL_WINDOW_SHOWN, 0u);
    EXPECT_EQ(GetForegroundWindow(), mainWindow);
    // A second start-up in the same process finds the class taken.
    EXPECT_EQ(CreateMainWindow(GetModuleHandleA(NULL), SW_SHOWDEFAULT), 0);
}

}  // namespace
