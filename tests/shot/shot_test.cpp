// shot_test.cpp: pellmoor-shot as its users run it: repeatable traces, saved frames, message
// box lines, and its exit status for bad scripts and options.
#include "support/picture_files.h"
#include "support/stage_files.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Runs the tool in the working folder with the arguments (already quoted for the shell).
ToolOutcome RunShot(const std::string& arguments, const std::string& environment = "")
{
    return RunTool(PELLMOOR_SHOT_PATH, arguments, environment);
}

// The shared pictures and a small stage with two wandering enemies.
void WriteGameData()
{
    WriteSolidGamePictures();
    TestStage stage;
    stage.blocks.push_back(BoxBlock({-10, -1, -10}, {10, 0, 10}));
    // Records take actor slots in file order, so the player is actor 0 and the enemies are 1 and 2
    // in the trace; the goal takes none. The block's top face is at height 0, where the player
    // stands.
    stage.placements.push_back(PlayerAt({0, 0, 0}));
    stage.placements.push_back(EnemyAt({6, 0, 6}, 1.0f));
    stage.placements.push_back(EnemyAt({-6, 0, 5}, -2.0f));
    stage.placements.push_back(GoalAt({8, 0, -8}));
    WriteStage(1, stage);
}

// Covers the script syntax: comment lines and trailing comments, single frames and ranges, tabs as
// separators, several keys on a line and overlapping ranges. Enter in frame 2 leaves the title, so
// the later keys reach a stage in play.
const char kWalkScript[] =
    "# start, walk, jump, turn and tilt\n"
    "2 RETURN\n"
    "5-30\tUP   # forward\n"
    "10-12 SHIFT\n"
    "20-25 A LEFT\n";

// Equal keys and seed must give traces equal byte for byte, and changing just the seed must change
// the trace. The searches in between fix the format: frame 1 is still the title, frame 2 already
// has actors, and the trace stops at the frame given by --run.
TEST(Shot, TheSameRunGivesTheSameTraceAndTheSeedChangesIt)
{
    ScopedStageFolder folder;
    WriteGameData();
    WriteText("walk.keys", kWalkScript);
    ToolOutcome first = RunShot("--keys walk.keys --seed 7 --run 40 --trace first.trace");
    ASSERT_EQ(first.status, 0) << first.err;
    ToolOutcome second = RunShot("--keys walk.keys --seed 7 --run 40 --trace second.trace");
    ASSERT_EQ(second.status, 0) << second.err;
    std::string trace = ReadText("first.trace");
    EXPECT_EQ(trace, ReadText("second.trace"));
    EXPECT_EQ(trace.rfind("frame 1 state 0 stage 0\ncamera eye ", 0), 0u) << trace.substr(0, 200);
    EXPECT_NE(trace.find("\nframe 2 state 1 stage 1\nactor 0 kind 1 pos 0 0 0 heading 0 vel "), std::string::npos);
    EXPECT_NE(trace.find("\nactor 2 kind 2 pos "), std::string::npos);
    EXPECT_NE(trace.find("\nframe 40 state 1 stage 1\n"), std::string::npos);
    EXPECT_EQ(trace.find("\nframe 41 "), std::string::npos);
    EXPECT_EQ(trace.find('\r'), std::string::npos);

    ToolOutcome other = RunShot("--keys walk.keys --seed 8 --run 40 --trace other.trace");
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(ReadText("other.trace"), trace);
}

// Without --run the length comes from the script: the last frame named is 6, so the run ends at 7.
// Escape in frame 4 ends a run of 50 early, yet that frame is still traced and the status is 0.
TEST(Shot, DefaultRunLengthAndEscape)
{
    ScopedStageFolder folder;
    WriteGameData();
    WriteText("short.keys", "2 RETURN\n6 UP\n");
    ASSERT_EQ(RunShot("--keys short.keys --trace short.trace").status, 0);
    std::string trace = ReadText("short.trace");
    EXPECT_NE(trace.find("\nframe 7 "), std::string::npos);  // the last frame named, plus one
    EXPECT_EQ(trace.find("\nframe 8 "), std::string::npos);

    WriteText("escape.keys", "2 RETURN\n4 ESCAPE\n");
    ASSERT_EQ(RunShot("--keys escape.keys --run 50 --trace escape.trace").status, 0);
    trace = ReadText("escape.trace");
    EXPECT_NE(trace.find("\nframe 4 "), std::string::npos);
    EXPECT_EQ(trace.find("\nframe 5 "), std::string::npos);
}

TEST(Shot, SavesTheChosenFramesAsPng)
{
    ScopedStageFolder folder;
    WriteGameData();
    WriteText("walk.keys", kWalkScript);
    ToolOutcome outcome = RunShot("--keys walk.keys --run 12 --frames 1,3-4 --out shots/new");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char* name : {"frame-1.png", "frame-3.png", "frame-4.png"}) {
        SCOPED_TRACE(name);
        std::string png = ReadText(std::string("shots/new/") + name);
        // The 8-byte signature and the 25-byte IHDR chunk (length 4, type 4, data 13, checksum 4)
        // make 33 bytes, so the offsets below are in range.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // PNG stores width and height as big-endian 32-bit numbers: 0x0280 is 640 and 0x01E0 is
        // 480. The explicit length of 8 is needed because the literal starts with zero bytes.
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8));  // 640 by 480
        EXPECT_EQ(png[24], 8);                                                     // 8 bits a channel
        EXPECT_EQ(png[25], 2);                                                     // RGB
    }
    // Frame 2 lies between the chosen ones and must be skipped; a file that isn't there reads as
    // empty.
    EXPECT_TRUE(ReadText("shots/new/frame-2.png").empty());
}

TEST(Shot, MessageBoxesArePrintedInUtf8)
{
    ScopedStageFolder folder;
    WriteGameData();
    // A stage with no ground: the player falls below height 0.
    TestStage stage;
    stage.placements.push_back(PlayerAt({0, 0, 0}));
    stage.placements.push_back(GoalAt({8, 0, -8}));
    WriteStage(1, stage);
    WriteText("fall.keys", "2 RETURN\n");
    // Sixty frames leave time for the fall after Enter in frame 2. Losing the game is a normal
    // outcome for the tool, so the status stays 0.
    ToolOutcome outcome = RunShot("--keys fall.keys --run 60");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("caption \"GAME OVER\" text \"あーノ(。Ｏ。)ヽれー\"\n"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.out.rfind("box frame ", 0), 0u);

    // No block file: the refusal names the file.
    std::remove("data/map/stage1.bd1");
    outcome = RunShot("--keys fall.keys");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Enter in frame 2 is what loads the stage, so the refusal carries that frame's number. The
    // status is 0 here too: the game reported the error, and the tool itself ran.
    EXPECT_EQ(outcome.out.rfind("box frame 2 caption \"ERROR\" text \"./data/map/stage1.bd1", 0), 0u) << outcome.out;
}

// Blank and comment lines count towards the number: in the first case the bad line is the fourth.
// Frames start at 1, ranges may not run backwards, key names are in capitals, a frame needs a key,
// and a number too large for 32 bits is refused. The empty standard output shows that no box was
// printed.
TEST(Shot, BadScriptLinesAreNamedWithTheirLineNumber)
{
    struct Case {
        const char* script;
        int line;
    };
    const Case cases[] = {
        {"2 RETURN\n\n# nothing here\n0 UP\n", 4},
        {"1-x UP\n", 1},
        {"3 UP\n5-3 UP\n", 2},
        {"3 JUMP\n", 1},
        {"3 up\n", 1},
        {"# first\n7\n", 2},
        {"4 UP\n-3 UP\n", 2},
        {"2 RETURN\n99999999999 UP\n", 2},
    };
    ScopedStageFolder folder;
    WriteGameData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        WriteText("bad.keys", c.script);
        ToolOutcome outcome = RunShot("--keys bad.keys");
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.rfind("bad.keys:" + std::to_string(c.line) + ": ", 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
}

TEST(Shot, BadOptionsAndAFailedStartUp)
{
    ScopedStageFolder folder;
    WriteGameData();
    // Each entry breaks one rule. 4294967296 is 2^32, one more than a 32-bit seed can hold;
    // --frames and --out are refused without each other; and --trace lacks its value.
    const char* const badOptions[] = {
        "--seed 4294967296",
        "--seed -1",
        "--run 0",
        "--run x",
        "--frames 1",
        "--out shots",
        "--frames 3-1 --out shots",
        "--frames 1,,2 --out shots",
        "--keys missing.keys",
        "--bogus",
        "--trace",
    };
    for (const char* options : badOptions) {
        SCOPED_TRACE(options);
        ToolOutcome outcome = RunShot(options);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_FALSE(outcome.err.empty());
    }
    // Frames the run will not reach are refused before it starts, and nothing is written.
    WriteText("walk.keys", "2 RETURN\n10-40 UP\n");
    // The end is the last frame named plus one, here 40 + 1 = 41, unless --run sets it; with
    // neither script nor --run it is frame 1. The message names the frame out of reach, not the
    // whole list: 45 from 3,45 and 42 from 40-42.
    const struct {
        const char* options;
        const char* message;
    } unreachable[] = {
        {"--keys walk.keys --frames 3,45 --out late", "pellmoor-shot: --frames 45: the run ends at frame 41\n"},
        {"--keys walk.keys --frames 40-42 --out late", "pellmoor-shot: --frames 42: the run ends at frame 41\n"},
        {"--frames 5 --out late", "pellmoor-shot: --frames 5: the run ends at frame 1\n"},
        {"--keys walk.keys --run 10 --frames 11 --out late", "pellmoor-shot: --frames 11: the run ends at frame 10\n"},
    };
    for (const auto& c : unreachable) {
        SCOPED_TRACE(c.options);
        ToolOutcome outcome = RunShot(c.options);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists("late"));
    // Frame 41 is the last one reachable, so it must be accepted: the limit includes the final
    // frame.
    ToolOutcome reached = RunShot("--keys walk.keys --frames 41 --out late");
    EXPECT_EQ(reached.status, 0) << reached.err;
    EXPECT_FALSE(ReadText("late/frame-41.png").empty());

    // With no OpenGL to be had, the game's start-up fails.
    ToolOutcome failed = RunShot("--run 3", "SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so");
    // Status 1 means the game could not start, which keeps it apart from the 2 given for bad
    // scripts and options.
    EXPECT_EQ(failed.status, 1) << failed.err;
}

}  // namespace
