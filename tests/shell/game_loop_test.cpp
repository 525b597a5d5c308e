// game_loop_test.cpp: the whole program on the scripted backend: exit codes, the one message
// per pass, Escape, Enter held, the foreground, the pacing and keys around message boxes.
#include "game_run.h"
#include "stage/stage.h"
#include "support/stage_files.h"

#include <d3d8_test.h>
#include <gtest/gtest.h>
#include <win32/scripted.h>

namespace {

class GameLoop : public StageOneLoaded {};

LRESULT CALLBACK OtherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// How a run is brought to its end.
enum class Ending { EscapeAtFrame3, CloseAtFrame3, CloseBeforeFirstFrame, ClassTaken, NoWindow, NoDirect3D, NoDevice };

void PressEscapeAtFrame3(int frame)
{
    if (frame == 3) {
        SetKeysDown({VK_ESCAPE});
    }
}

void CloseAtFrame3(int frame)
{
    if (frame == 3) {
        ScriptedRequestClose();
    }
}

TEST_F(GameLoop, ExitCodes)
{
    struct Case {
        const char* name;
        Ending ending;
        int exitCode;
        int frames;
    };
    const Case cases[] = {
        {"Escape held", Ending::EscapeAtFrame3, 1, 3},
        // The close request is queued during frame 3 and taken by the next pass, which then
        // runs no frame: the window is gone.
        {"close button", Ending::CloseAtFrame3, 1, 3},
        {"close button before any frame", Ending::CloseBeforeFirstFrame, 1, 0},
        {"class name already registered", Ending::ClassTaken, 0, 0},
        {"window cannot be made", Ending::NoWindow, 0, 0},
        {"Direct3DCreate8 fails", Ending::NoDirect3D, 0, 0},
        {"every CreateDevice attempt fails", Ending::NoDevice, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShell();
        D3DTestResetControls();
        GameScript script;
        switch (c.ending) {
        case Ending::EscapeAtFrame3:
            script.onFrame = PressEscapeAtFrame3;
            break;
        case Ending::CloseAtFrame3:
            script.onFrame = CloseAtFrame3;
            break;
        case Ending::CloseBeforeFirstFrame:
            ScriptedRequestClose();
            break;
        case Ending::ClassTaken: {
            WNDCLASSEXA other = {};
            other.cbSize = sizeof other;
            other.lpfnWndProc = OtherProcedure;
            other.lpszClassName = "template";
            ASSERT_NE(RegisterClassExA(&other), 0);
            break;
        }
        case Ending::NoWindow:
            ScriptedSetWindowCreationFails(true);
            break;
        case Ending::NoDirect3D:
            D3DTestFailDirect3DCreate(true);
            break;
        case Ending::NoDevice:
            D3DTestFailCreateDevice(-1);
            break;
        }
        EXPECT_EQ(RunGame(script), c.exitCode);
        EXPECT_EQ(frameCounter, c.frames);
    }
    D3DTestResetControls();
}

TEST_F(GameLoop, EscapeHeldEndsTheProgramAfterItsFrameCompletes)
{
    GameScript script;
    // Escape and Enter together in frame 2: the state step still runs, and so does the wait.
    script.onFrame = [](int frame) {
        if (frame == 2) {
            SetKeysDown({VK_ESCAPE, VK_RETURN});
        }
    };
    EXPECT_EQ(RunGame(script), 1);
    ASSERT_EQ(frameRecords.size(), 2u);
    const FrameRecord& last = frameRecords[1];
    EXPECT_EQ(last.state, StatePlaying);
    EXPECT_EQ(last.stage, 1);
    EXPECT_GE(DWORD(last.endTime - frameRecords[0].endTime), kFrameInterval);
    EXPECT_EQ(isRunning, 0);
}

TEST_F(GameLoop, EnterHeldCountsOnce)
{
    // Enter goes down in frame 2 and stays down; the goal is reached in frame 4 (the state is
    // set as if the playing step had found it); Enter is let go in frame 7 and pressed again
    // in frame 8; Escape in frame 9.
    GameScript script;
    script.onFrame = [](int frame) {
        if (frame >= 2 && frame <= 6) {
            SetKeysDown({VK_RETURN});
        }
        if (frame == 4) {
            gameState = StateStageClear;
        }
        if (frame == 7) {
            SetKeysDown({});
        }
        if (frame == 8) {
            SetKeysDown({VK_RETURN});
        }
        if (frame == 9) {
            SetKeysDown({VK_ESCAPE});
        }
    };
    EXPECT_EQ(RunGame(script), 1);
    ASSERT_EQ(frameRecords.size(), 9u);
    const struct {
        GameState state;
        int stage;
    } expected[] = {
        {StateTitle, 0},      {StatePlaying, 1},    {StatePlaying, 1}, {StateStageClear, 1}, {StateStageClear, 1},
        {StateStageClear, 1}, {StateStageClear, 1}, {StatePlaying, 2}, {StatePlaying, 2},
    };
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(frameRecords[i].state, expected[i].state);
        EXPECT_EQ(frameRecords[i].stage, expected[i].stage);
        EXPECT_EQ(frameRecords[i].pressed[VK_RETURN], i == 1 || i == 7);
        EXPECT_EQ(frameRecords[i].keys[VK_RETURN] & 0x80, (i >= 1 && i <= 5) || i == 7 ? 0x80 : 0);
    }
}

TEST_F(GameLoop, OneQueuedMessageIsTakenPerPass)
{
    // Three key downs queued before start reach the table one pass, and so one frame, apiece.
    ScriptedQueueKey('A', true);
    ScriptedQueueKey('B', true);
    ScriptedQueueKey('C', true);
    ScriptedQueueKey(VK_ESCAPE, true);
    GameScript script;
    EXPECT_EQ(RunGame(script), 1);
    ASSERT_EQ(frameRecords.size(), 4u);
    EXPECT_EQ(passCount, 4);
    const int keys[] = {'A', 'B', 'C', VK_ESCAPE};
    for (int frame = 0; frame < 4; frame++) {
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(testing::Message() << "frame " << frame + 1 << ", key " << keys[k]);
            EXPECT_EQ(frameRecords[frame].keys[keys[k]] & 0x80, k <= frame ? 0x80 : 0);
            EXPECT_EQ(frameRecords[frame].pressed[keys[k]], k == frame);
        }
    }
}

TEST_F(GameLoop, NothingAdvancesInTheBackground)
{
    // Enter goes down in frame 2; after it the window loses the foreground; five passes later,
    // each taking a second of real time, it comes back; Escape in frame 4.
    static bool wentAway;
    static int backgroundPasses;
    wentAway = false;
    backgroundPasses = 0;
    GameScript script;
    script.onFrame = [](int frame) {
        if (frame == 2) {
            SetKeysDown({VK_RETURN});
        }
        if (frame == 4) {
            SetKeysDown({VK_ESCAPE});
        }
    };
    script.onPass = [](int) {
        if (frameCounter == 2 && !wentAway) {
            wentAway = true;
            ScriptedSetForeground(false);
        }
        if (GetForegroundWindow() != NULL) {
            return;
        }
        EXPECT_EQ(frameCounter, 2);
        backgroundPasses++;
        ScriptedAdvanceClock(1000);
        if (backgroundPasses == 5) {
            ScriptedSetForeground(true);
        }
    };
    EXPECT_EQ(RunGame(script), 1);
    EXPECT_EQ(backgroundPasses, 5);
    ASSERT_EQ(frameRecords.size(), 4u);
    // Frame 2 waited out its 30 ms; frame 3, the first after the return, did not wait.
    EXPECT_GE(DWORD(frameRecords[1].endTime - frameRecords[1].sampleTime), kFrameInterval - 1);
    EXPECT_LT(DWORD(frameRecords[2].endTime - frameRecords[2].sampleTime), kFrameInterval / 2);
    // Enter counted as pressed in frame 2; the loss of the foreground released it.
    EXPECT_TRUE(frameRecords[1].pressed[VK_RETURN]);
    EXPECT_EQ(frameRecords[2].keys[VK_RETURN], 0);
    EXPECT_EQ(frameRecords[2].state, StatePlaying);
}

// Pacing: when each frame ends, for a start clock and a frame that runs slow.
TEST_F(GameLoop, PacingWaits)
{
    struct Case {
        const char* name;
        DWORD startClock;
        int slowFrame;   // the frame whose work takes 100 ms, 0 for none
        bool waited[5];  // whether each frame's wait had to poll out its 30 ms
    };
    const Case cases[] = {
        {"first frame", 100000, 0, {false, true, true, true, true}},
        // lastFrameTime starts at 0: a clock at 10 ms after start makes the first frame wait too.
        {"first frame, clock near zero", 10, 0, {true, true, true, true, true}},
        {"across the wrap of the clock", 0xFFFFFFC0u, 0, {false, true, true, true, true}},
        {"slow frame, no catch-up", 100000, 3, {false, true, false, true, true}},
    };
    static int slowFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShell();
        ScriptedSetClock(c.startClock);
        slowFrame = c.slowFrame;
        GameScript script;
        script.onFrame = [](int frame) {
            if (frame == slowFrame) {
                ScriptedAdvanceClock(100);
            }
            if (frame == 5) {
                SetKeysDown({VK_ESCAPE});
            }
        };
        EXPECT_EQ(RunGame(script), 1);
        ASSERT_EQ(frameRecords.size(), 5u);
        bool wrapped = false;
        for (int i = 0; i < 5; i++) {
            SCOPED_TRACE(i + 1);
            const FrameRecord& frame = frameRecords[i];
            DWORD previousEnd = i == 0 ? 0 : frameRecords[i - 1].endTime;
            // Never less than 30 ms from one frame's end to the next.
            EXPECT_GE(DWORD(frame.endTime - previousEnd), kFrameInterval);
            if (c.waited[i]) {
                // The poll ends at the first reading 30 ms on; the fresh reading is 1 ms later.
                EXPECT_EQ(DWORD(frame.endTime - previousEnd), kFrameInterval + 1);
            } else {
                EXPECT_LT(DWORD(frame.endTime - frame.sampleTime), kFrameInterval / 2);
            }
            wrapped = wrapped || frame.endTime < previousEnd;
        }
        EXPECT_EQ(wrapped, c.startClock > 0xF0000000u);
    }
}

void DownAndUpInABox(const ScriptedBox*)
{
    ScriptedBoxKey('A', true);
    ScriptedBoxKey('A', false);
}

void QueuedDownAndUpInABox(const ScriptedBox*)
{
    ScriptedQueueKey('A', true);
    ScriptedQueueKey('A', false);
}

TEST_F(GameLoop, KeyDownAndUpBetweenTwoSamplesIsNeverSeen)
{
    // Between the samples of frames 1 and 2 the "ALL CLEAR" box is up (Enter at the stage-clear
    // screen after stage 4); in it, A goes down and up, either directly or as queued messages
    // that the box's own loop takes.
    void (*hooks[])(const ScriptedBox*) = {DownAndUpInABox, QueuedDownAndUpInABox};
    for (auto hook : hooks) {
        ResetShell();
        ScriptedSetBoxHook(hook);
        GameScript script;
        script.onFrame = [](int frame) {
            if (frame == 1) {
                gameState = StateStageClear;
                stageNumber = 4;
                SetKeysDown({VK_RETURN});
            }
            if (frame == 4) {
                SetKeysDown({VK_ESCAPE});
            }
        };
        EXPECT_EQ(RunGame(script), 1);
        ASSERT_EQ(ScriptedBoxCount(), 1);
        ASSERT_EQ(frameRecords.size(), 4u);
        for (const FrameRecord& frame : frameRecords) {
            EXPECT_EQ(frame.keys['A'], 0);
            EXPECT_FALSE(frame.pressed['A']);
        }
    }
}

TEST_F(GameLoop, KeyThatWentDownWhileABoxWasUpCountsAsPressedAfterIt)
{
    // Enter at the stage-clear screen after stage 4 shows "ALL CLEAR". While it is up, A goes
    // down, and Enter is let go and pressed again.
    ScriptedSetBoxHook([](const ScriptedBox*) {
        ScriptedBoxKey('A', true);
        ScriptedBoxKey(VK_RETURN, false);
        ScriptedBoxKey(VK_RETURN, true);
    });
    GameScript script;
    script.onFrame = [](int frame) {
        if (frame == 1) {
            gameState = StateStageClear;
            stageNumber = 4;
            SetKeysDown({VK_RETURN});
        }
        if (frame == 3) {
            SetKeysDown({'A', VK_RETURN, VK_ESCAPE});
        }
    };
    EXPECT_EQ(RunGame(script), 1);
    ASSERT_EQ(ScriptedBoxCount(), 1);
    EXPECT_STREQ(ScriptedBoxAt(0)->caption, "ALL CLEAR");
    ASSERT_EQ(frameRecords.size(), 3u);
    EXPECT_EQ(frameRecords[0].state, StateTitle);
    EXPECT_EQ(frameRecords[0].stage, 5);
    // Frame 2 compares with frame 1's sample, taken before the box: A is new, Enter is not,
    // so the title stays.
    EXPECT_TRUE(frameRecords[1].pressed['A']);
    EXPECT_FALSE(frameRecords[1].pressed[VK_RETURN]);
    EXPECT_EQ(frameRecords[1].keys[VK_RETURN], 0x80);
    EXPECT_EQ(frameRecords[1].state, StateTitle);
    EXPECT_FALSE(frameRecords[2].pressed['A']);
}

TEST_F(GameLoop, ClosingTheWindowWhileABoxIsUpEndsAfterTheFrame)
{
    ScriptedSetBoxHook([](const ScriptedBox*) { ScriptedRequestClose(); });
    GameScript script;
    script.onFrame = [](int frame) {
        if (frame == 2) {
            gameState = StateStageClear;
            stageNumber = 4;
            SetKeysDown({VK_RETURN});
        }
    };
    EXPECT_EQ(RunGame(script), 1);
    // The frame that showed the box completed: back at the title, its wait done.
    ASSERT_EQ(frameRecords.size(), 2u);
    EXPECT_EQ(frameRecords[1].state, StateTitle);
    EXPECT_GE(DWORD(frameRecords[1].endTime - frameRecords[0].endTime), kFrameInterval);
}

}  // namespace
