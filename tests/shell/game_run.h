// game_run.h: runs the real WinMain on the scripted backend, with a script per frame and per
// pass of the main loop, and records what each frame left behind.
#pragma once

#include "shell/shell.h"
#include "support/stage_files.h"

#include <gtest/gtest.h>

#include <vector>

// The scripted backend and every shell global as at program start.
void ResetShell(void);

// What one frame left behind, recorded once it has ended.
struct FrameRecord {
    int frame;          // frameCounter
    DWORD sampleTime;   // the virtual clock as the frame sampled the keyboard, after onFrame
    DWORD endTime;      // lastFrameTime after its pacing wait
    BYTE keys[256];     // its keyboard sample
    bool pressed[256];  // IsKeyPressed as the frame saw it
    GameState state;    // gameState after the frame
    int32_t stage;      // stageNumber after the frame
};

struct GameScript {
    void (*onFrame)(int frame) = nullptr;  // as the frame samples the keyboard; frame = frameCounter
    void (*onPass)(int pass) = nullptr;    // at the start of every pass, from 1
    int maxPasses = 20000;                 // a run that goes on longer is stopped and fails
};

extern std::vector<FrameRecord> frameRecords;  // every frame of the last run, in order
extern int passCount;                          // passes of the last run

// WinMain(instance, NULL, "", SW_SHOWDEFAULT) with the script in place; its result.
int RunGame(const GameScript& script);

// A key table with the given keys down.
void SetKeysDown(std::initializer_list<int> keys);

// Enter starts a real game: four plain stages in a temporary working folder, and stage 1
// loaded so that a frame that starts in the playing state has a world to play.
class StageOneLoaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTinyStages();
        stageNumber = 1;
        LoadStage();
        ResetShell();
    }
    ScopedStageFolder folder;
};
