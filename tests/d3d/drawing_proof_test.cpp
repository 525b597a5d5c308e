// drawing_proof_test.cpp: the device's lean drawing makes every frame of the game exactly as the
// plain drawing does: each shipped stage's winning key script played by pellmoor-shot twice at
// once, plainly and leanly, and every frame's back buffer compared pixel by pixel as it comes.
#include "support/stage_files.h"
#include "support/tool_run.h"

#include <d3d8_test.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string ScriptPath(int n)
{
    return std::string(PELLMOOR_STAGES_PATH) + "/stage" + std::to_string(n) + ".keys";
}

// The frame a script says its stage's goal is reached in ("# The goal is reached in frame N.").
int StatedClearFrame(const std::string& script)
{
    const std::string marker = "# The goal is reached in frame ";
    const size_t at = script.find(marker);
    return at == std::string::npos ? -1 : std::atoi(script.c_str() + at + marker.size());
}

// One run of pellmoor-shot whose frames arrive through a pipe; its own output goes to files.
FILE* StartRun(const std::string& name, const std::string& script, int frames, bool plain)
{
    const std::string command = "SDL_VIDEODRIVER=offscreen '" + std::string(PELLMOOR_SHOT_PATH) + "' --keys '" +
                                script + "' --seed 1 --run " + std::to_string(frames) + " --pixels /dev/fd/3 --trace " +
                                name + ".trace" + (plain ? " --plain" : "") + " 3>&1 >" + name + ".out 2>" + name +
                                ".err";
    return popen(command.c_str(), "r");
}

class DrawingProof : public ::testing::TestWithParam<int> {};

// Played as the first stage of a folder whose data/map/stage1 files are this stage's, from the
// title to a few frames past the goal (the stage-clear texts included).
TEST_P(DrawingProof, EveryFrameOfTheStageScriptIsTheSamePlainOrLean)
{
    ScopedStageFolder folder;
    const int n = GetParam();
    CopyGameData(PELLMOOR_DATA_PATH);
    namespace fs = std::filesystem;
    if (n != 1) {
        const std::string from = "data/map/stage" + std::to_string(n);
        fs::copy_file(from + ".bd1", "data/map/stage1.bd1", fs::copy_options::overwrite_existing);
        fs::copy_file(from + ".pd1", "data/map/stage1.pd1", fs::copy_options::overwrite_existing);
    }
    const int stated = StatedClearFrame(ReadText(ScriptPath(n)));
    ASSERT_GT(stated, 0) << "the script names no frame for the goal";
    const int frames = stated + 15;

    FILE* plain = StartRun("plain", ScriptPath(n), frames, true);
    FILE* lean = StartRun("lean", ScriptPath(n), frames, false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(lean, nullptr);
    const size_t pixels = size_t(D3DTEST_BACKBUFFER_WIDTH) * D3DTEST_BACKBUFFER_HEIGHT;
    std::vector<DWORD> plainFrame(pixels);
    std::vector<DWORD> leanFrame(pixels);
    int compared = 0;
    int differingFrames = 0;
    while (true) {
        const size_t gotPlain = std::fread(plainFrame.data(), sizeof(DWORD), pixels, plain);
        const size_t gotLean = std::fread(leanFrame.data(), sizeof(DWORD), pixels, lean);
        if (gotPlain != pixels || gotLean != pixels) {
            EXPECT_EQ(gotPlain, gotLean) << "one run ended before the other, after frame " << compared;
            EXPECT_EQ(gotPlain % pixels, 0u) << "a frame was cut short";
            break;
        }
        ++compared;
        if (std::memcmp(plainFrame.data(), leanFrame.data(), pixels * sizeof(DWORD)) == 0) {
            continue;
        }
        // Shown for the first few frames that differ: how many pixels, and the first of them.
        if (++differingFrames <= 5) {
            size_t count = 0;
            size_t first = pixels;
            for (size_t i = 0; i < pixels; ++i) {
                if (plainFrame[i] != leanFrame[i]) {
                    first = count++ == 0 ? i : first;
                }
            }
            ADD_FAILURE() << "frame " << compared << ": " << count << " pixels differ, the first at ("
                          << first % D3DTEST_BACKBUFFER_WIDTH << ", " << first / D3DTEST_BACKBUFFER_WIDTH << "): plain "
                          << std::hex << plainFrame[first] << ", lean " << leanFrame[first];
        }
    }
    EXPECT_EQ(pclose(plain), 0) << ReadText("plain.err");
    EXPECT_EQ(pclose(lean), 0) << ReadText("lean.err");
    EXPECT_EQ(compared, frames);
    EXPECT_EQ(differingFrames, 0);
    // Both runs played the same game, and it reached the goal.
    const std::string trace = ReadText("lean.trace");
    EXPECT_EQ(ReadText("plain.trace"), trace);
    EXPECT_NE(trace.find("frame " + std::to_string(stated) + " state 2 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(OneToFour, DrawingProof, ::testing::Values(1, 2, 3, 4));

}  // namespace
