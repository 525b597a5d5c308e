// stage_play_test.cpp: every shipped stage can be won: its key script, played by
// pellmoor-shot through the real game with the seed 1, reaches the goal in the frame the script
// names; and the four scripts in a row play the whole game to "ALL CLEAR".
#include "support/stage_files.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ScriptPath(int n)
{
    return std::string(PELLMOOR_STAGES_PATH) + "/stage" + std::to_string(n) + ".keys";
}

// The frames of the trace whose state line shows the stage-clear state, with the stage number.
struct Clear {
    int frame;
    int stage;
};
std::vector<Clear> ClearFrames(const std::string& trace)
{
    std::vector<Clear> clears;
    std::istringstream lines(trace);
    std::string line;
    bool wasClear = false;
    while (std::getline(lines, line)) {
        int frame, state, stage;
        if (std::sscanf(line.c_str(), "frame %d state %d stage %d", &frame, &state, &stage) != 3)
            continue;
        if (state == 2 && !wasClear)
            clears.push_back(Clear{frame, stage});
        wasClear = state == 2;
    }
    return clears;
}

// Shifts every frame number of a key script by `offset`; comments and blank lines are dropped.
std::string ShiftScript(const std::string& script, int offset)
{
    std::string shifted;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string range, key, keys;
        if (!(words >> range))
            continue;
        while (words >> key)
            keys += " " + key;
        int first = 0, last = 0;
        if (std::sscanf(range.c_str(), "%d-%d", &first, &last) != 2)
            last = first = std::atoi(range.c_str());
        shifted += std::to_string(first + offset) + "-" + std::to_string(last + offset) + keys + "\n";
    }
    return shifted;
}

class StageScript : public ::testing::TestWithParam<int> {};

// Played as the first stage of a folder whose data/map/stage1 files are this stage's.
TEST_P(StageScript, WinsItsStage)
{
    ScopedStageFolder folder;
    const int n = GetParam();
    CopyGameDataWithStageFirst(PELLMOOR_DATA_PATH, n);
    const std::string script = ReadText(ScriptPath(n));
    const int stated = StatedClearFrame(script);
    ASSERT_GT(stated, 0) << "the script names no frame for the goal";

    ToolOutcome played =
        RunTool(PELLMOOR_SHOT_PATH,
                "--keys '" + ScriptPath(n) + "' --seed 1 --run " + std::to_string(stated + 1) + " --trace play.trace",
                "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, "") << "no message box: neither caught nor fallen";
    const std::vector<Clear> clears = ClearFrames(ReadText("play.trace"));
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].frame, stated);
    EXPECT_EQ(clears[0].stage, 1);
}

INSTANTIATE_TEST_SUITE_P(OneToFour, StageScript, ::testing::Values(1, 2, 3, 4));

// The four scripts in a row: each stage starts with the Enter pressed in the frame after the
// one before was cleared (the stage-clear state takes Enter as the title does), so script k is
// shifted to put its Enter, frame 2, there. The enemies draw on from the stages before.
TEST(StageScripts, PlayTheWholeGameToAllClear)
{
    ScopedStageFolder folder;
    CopyGameData(PELLMOOR_DATA_PATH);
    std::string chained;
    int offset = 0, lastClear = 0;
    for (int n = 1; n <= 4; ++n) {
        const std::string script = ReadText(ScriptPath(n));
        const int stated = StatedClearFrame(script);
        ASSERT_GT(stated, 0);
        chained += ShiftScript(script, offset);
        lastClear = stated + offset;
        offset = lastClear + 1 - 2;
    }
    chained += std::to_string(lastClear + 1) + " RETURN\n";
    WriteText("game.keys", chained);

    ToolOutcome played = RunTool(
        PELLMOOR_SHOT_PATH, "--keys game.keys --seed 1 --run " + std::to_string(lastClear + 3) + " --trace game.trace",
        "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<Clear> clears = ClearFrames(ReadText("game.trace"));
    ASSERT_EQ(clears.size(), 4u) << played.out;
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(clears[size_t(n - 1)].stage, n);
    EXPECT_EQ(clears[3].frame, lastClear);
    // The only box is the one for the whole game, shown by the Enter after the fourth stage.
    EXPECT_EQ(played.out.rfind("box frame " + std::to_string(lastClear + 1) + " caption \"ALL CLEAR\"", 0), 0u)
        << played.out;
    EXPECT_EQ(played.out.find("GAME OVER"), std::string::npos) << played.out;
    EXPECT_EQ(std::count(played.out.begin(), played.out.end(), '\n'), 1);
}

}  // namespace
