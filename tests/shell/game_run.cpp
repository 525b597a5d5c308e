// game_run.cpp: runs the real WinMain on the scripted backend under a script, recording frames.
#include "game_run.h"

#include <gtest/gtest.h>
#include <win32/scripted.h>

#include <cstring>

// Drives a whole run from two hooks that RunGame installs around WinMain. The keyboard hook lets
// the script change keys or state just before a sample is taken; the pass hook first stores the
// frame that the pass before it finished, then calls the script. The hooks take no context, so the
// script and the recording position are file statics, and one run is active at a time.
std::vector<FrameRecord> frameRecords;
int passCount;

static GameScript activeScript;
static int recordedFrames;    // frames already in frameRecords
static DWORD lastSampleTime;  // clock at the newest frame's keyboard sample

void ResetShell(void)
{
    ScriptedReset();
    isRunning = 0;
    mainWindow = NULL;
    randomState = 0;
    gameState = StateTitle;
    stageNumber = 0;
    frameCounter = 0;
    lastFrameTime = 0;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(prevKeyState, 0, sizeof prevKeyState);
    frameRecords.clear();
    passCount = 0;
}

static void RecordFinishedFrame(void)
{
    // Passes that ran no frame, as in the background, leave the counter unchanged and add no
    // record.
    if (frameCounter == recordedFrames) {
        return;
    }
    recordedFrames = frameCounter;
    FrameRecord record;
    record.frame = frameCounter;
    record.sampleTime = lastSampleTime;
    record.endTime = lastFrameTime;
    std::memcpy(record.keys, keyState, sizeof keyState);
    for (int key = 0; key < 256; key++) {
        record.pressed[key] = IsKeyPressed(key);
    }
    record.state = gameState;
    record.stage = stageNumber;
    frameRecords.push_back(record);
}

static void OnKeyboardRead(void)
{
    if (activeScript.onFrame != nullptr) {
        activeScript.onFrame(frameCounter);
    }
    // Read after the script, so time that onFrame adds to the clock falls before the sample.
    lastSampleTime = ScriptedClock();
}

static void OnPass(void)
{
    RecordFinishedFrame();
    passCount++;
    if (passCount > activeScript.maxPasses) {
        ADD_FAILURE() << "the game did not end within " << activeScript.maxPasses << " passes";
        isRunning = 0;
        return;
    }
    if (activeScript.onPass != nullptr) {
        activeScript.onPass(passCount);
    }
}

int RunGame(const GameScript& script)
{
    activeScript = script;
    recordedFrames = frameCounter;
    frameRecords.clear();
    passCount = 0;
    ScriptedSetKeyboardHook(OnKeyboardRead);
    ScriptedSetPassHook(OnPass);
    char commandLine[] = "";
    int result = WinMain(GetModuleHandleA(NULL), NULL, commandLine, SW_SHOWDEFAULT);
    // The last frame has no later pass to store it.
    RecordFinishedFrame();
    ScriptedSetKeyboardHook(nullptr);
    ScriptedSetPassHook(nullptr);
    return result;
}

void SetKeysDown(std::initializer_list<int> keys)
{
    // The new table replaces the old one whole: keys not listed are up, and an empty list releases
    // everything.
    BYTE table[256] = {};
    for (int key : keys) {
        table[key] = 0x80;
    }
    ScriptedSetKeyTable(table);
}
