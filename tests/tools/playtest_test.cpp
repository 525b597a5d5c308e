// playtest_test.cpp: pellmoor-stage playtest on tiny stages built to show each of its figures:
// a walk it always wins, a gap it always loses at the gap, the person's reaction delay and
// whole taps, the camera jam of a low roof, and when the goal comes into view.
#include "support/stage_files.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

ToolOutcome Stage(const std::string& arguments)
{
    return RunTool(PELLMOOR_STAGE_PATH, arguments);
}

// Builds NAME.stage beside its files and plays it; the report is the outcome's out.
ToolOutcome Playtest(const std::string& name, const std::string& source, const std::string& options)
{
    WriteText(name + ".stage", source);
    ToolOutcome built = Stage("build " + name + ".stage .");
    if (built.status != 0)
        return built;
    return Stage("playtest " + name + ".bd1 " + name + ".pd1 --route " + name + ".stage --quiet " + options);
}

// One line of --trace: the keys held in a frame, where the player and the eye are after it.
struct TraceFrame {
    std::string keys;  // U L R J or - at each place
    double x, y, z, heading, eyeX, eyeY, eyeZ, yaw, pitch;
};
std::map<int, TraceFrame> ReadTrace(const std::string& path)
{
    std::map<int, TraceFrame> frames;
    std::istringstream lines(ReadText(path));
    std::string line;
    while (std::getline(lines, line)) {
        int frame;
        char keys[8];
        TraceFrame t;
        if (std::sscanf(line.c_str(), "frame %d keys %7s pos %lf %lf %lf heading %lf eye %lf %lf %lf look %lf %lf",
                        &frame, keys, &t.x, &t.y, &t.z, &t.heading, &t.eyeX, &t.eyeY, &t.eyeZ, &t.yaw,
                        &t.pitch) == 11) {
            t.keys = keys;
            frames[frame] = t;
        }
    }
    return frames;
}

// The failure lines of a report: kind and place (file units).
struct Failure {
    std::string kind;
    double x, z;
};
std::vector<Failure> Failures(const std::string& report)
{
    std::vector<Failure> failures;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find("): ");
        if (line.rfind("  run ", 0) != 0 || colon == std::string::npos)
            continue;
        char kind[16];
        Failure f;
        if (std::sscanf(line.c_str() + colon + 3, "%15s at %lf %lf", kind, &f.x, &f.z) == 3) {
            f.kind = kind;
            failures.push_back(f);
        }
    }
    return failures;
}

int FigureAfter(const std::string& report, const std::string& label)
{
    const size_t at = report.find(label);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + label.size());
}

// A floor 6 across and 23 long (file units -30..30, -30..200), its top at 1.
const char kFloor[] = "texture 0 floor.bmp\nbox -30 0 -30 60 10 230\nplayer 0 10 -20 0deg\n";

// Route lines are for the play-tester alone: the files are the same without them; a bad one is
// refused with its line, and a stage with no route cannot be play-tested.
TEST(Playtest, RouteLinesLeaveTheFilesAsTheyAre)
{
    ScopedStageFolder folder;
    const std::string stage = std::string(kFloor) + "goal 0 11 150\n";
    WriteText("plain.stage", stage);
    WriteText("routed.stage", stage + "waypoint 0 50\njump 0 60\nbeacon 0 40 150\nwaypoint 0 150\n");
    ASSERT_EQ(Stage("build plain.stage .").status, 0);
    ASSERT_EQ(Stage("build routed.stage .").status, 0);
    EXPECT_EQ(ReadBytes("plain.bd1"), ReadBytes("routed.bd1"));
    EXPECT_EQ(ReadBytes("plain.pd1"), ReadBytes("routed.pd1"));

    const ToolOutcome none = Stage("playtest plain.bd1 plain.pd1 --route plain.stage");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no route"), std::string::npos) << none.err;
    EXPECT_EQ(Stage("playtest plain.bd1 plain.pd1").status, 1);

    const struct {
        const char* line;
        const char* message;
    } bad[] = {
        {"waypoint 1", "routed.stage:5: waypoint needs 2 numbers"},
        {"jump 1 x", "routed.stage:5: \"x\" is not a number"},
        {"waypoint 1 2 3", "a route point is x z only"},
        {"waypoint inf 2", "within 1e6"},
        {"beacon 1 2", "beacon needs 3 numbers"},
    };
    for (const auto& b : bad) {
        WriteText("routed.stage", stage + b.line + "\n");
        const ToolOutcome built = Stage("build routed.stage .");
        EXPECT_EQ(built.status, 1) << b.line;
        EXPECT_NE(built.err.find(b.message), std::string::npos) << b.line << ": " << built.err;
    }
}

TEST(Playtest, AlwaysWinsAStraightWalkToTheGoal)
{
    ScopedStageFolder folder;
    const ToolOutcome played =
        Playtest("walk", std::string(kFloor) + "goal 0 11 150\nwaypoint 0 150\n", "--runs 30 --errors 2");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("30 of 30 runs won"), std::string::npos) << played.out;
    EXPECT_TRUE(Failures(played.out).empty());
}

// 5 world units of void between two floors; every run falls, from the near edge (z 70).
TEST(Playtest, AlwaysLosesAGapNoJumpClearsAndLocatesTheFalls)
{
    ScopedStageFolder folder;
    const ToolOutcome played = Playtest("gap",
                                        "texture 0 floor.bmp\nbox -30 0 -30 60 10 100\nbox -30 0 120 60 10 100\n"
                                        "player 0 10 -20 0deg\ngoal 0 11 180\njump 0 66\nwaypoint 0 180\n",
                                        "--runs 20 --map falls.png");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("0 of 20 runs won"), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("failures: fell 20, caught 0, stuck 0, time-out 0"), std::string::npos);
    const std::vector<Failure> failures = Failures(played.out);
    ASSERT_EQ(failures.size(), 20u);
    for (const Failure& f : failures) {
        EXPECT_EQ(f.kind, "fell");
        EXPECT_NEAR(f.x, 0, 15);
        EXPECT_GT(f.z, 50);  // where it last stood: at the near edge, not on the way or beyond
        EXPECT_LT(f.z, 71);
    }
    // The picture marks the falls (orange) at the edge: map rows run from the far end down.
    SDL_Surface* loaded = IMG_Load("falls.png");
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int orange = 0;
    for (int y = 0; y < picture->h; ++y) {
        for (int x = 0; x < picture->w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch + x * 4;
            orange += p[0] > 230 && p[1] > 120 && p[1] < 160 && p[2] < 60;
        }
    }
    SDL_FreeSurface(picture);
    EXPECT_GT(orange, 20);
}

// Keys change only in whole taps, and only 7 frames after what they answer: two stages alike
// but for a wall across the way, played with the same errors, have the same keys until 7
// frames after the frame the wall first stops the player.
TEST(Playtest, AnswersAWallSevenFramesLateInWholeTaps)
{
    ScopedStageFolder folder;
    const std::string route = "goal 90 11 55\nwaypoint 0 64\nwaypoint 90 55\n";
    const std::string open = "texture 0 floor.bmp\nbox -30 0 -30 140 10 230\nplayer 0 10 -20 0deg\n" + route;
    const std::string walled = open + "box -30 5 60 140 30 20\n";
    ASSERT_EQ(Playtest("open", open, "--runs 1 --trace open.trace").status, 0);
    ASSERT_EQ(Playtest("walled", walled, "--runs 1 --trace walled.trace").status, 0);
    const std::map<int, TraceFrame> a = ReadTrace("open.trace"), b = ReadTrace("walled.trace");
    ASSERT_GT(a.size(), 60u);
    ASSERT_GT(b.size(), 60u);

    int firstApart = -1, firstKeysApart = -1;
    for (const auto& [frame, t] : a) {
        if (!b.count(frame))
            break;
        const TraceFrame& u = b.at(frame);
        if (firstApart < 0 && (t.x != u.x || t.z != u.z))
            firstApart = frame;
        if (firstKeysApart < 0 && t.keys != u.keys)
            firstKeysApart = frame;
    }
    ASSERT_GT(firstApart, 0) << "the wall stops the player";
    ASSERT_GT(firstKeysApart, 0) << "the person answers the wall";
    EXPECT_GE(firstKeysApart, firstApart + 7) << firstApart << " " << firstKeysApart;
    EXPECT_LE(firstKeysApart, firstApart + 40);

    // Every press of a key lasts at least 2 frames (the last frame of a run may cut one).
    for (const std::map<int, TraceFrame>* trace : {&a, &b}) {
        for (int place = 0; place < 4; ++place) {
            int held = 0;
            for (const auto& [frame, t] : *trace) {
                if (t.keys[size_t(place)] != '-') {
                    ++held;
                } else {
                    if (held > 0) {
                        EXPECT_GE(held, 2) << "key " << place << " released in frame " << frame;
                    }
                    held = 0;
                }
            }
        }
    }
}

// A roof 0.7 above the floor over part of the way: the eye, kept under it, comes within 0.5 of
// the head point for as long as the player walks under it; with no roof, never.
TEST(Playtest, MeasuresTheCameraJamUnderALowRoof)
{
    ScopedStageFolder folder;
    const std::string walk = std::string(kFloor) + "goal 0 11 190\nwaypoint 0 190\n";
    const ToolOutcome open = Playtest("open", walk, "--runs 3");
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.out.find("longest camera jam: 0 frames"), std::string::npos) << open.out;

    const ToolOutcome low = Playtest("low", walk + "box -30 17 60 60 10 60\n", "--runs 3");
    ASSERT_EQ(low.status, 0) << low.err;
    EXPECT_NE(low.out.find("3 of 3 runs won"), std::string::npos) << low.out;
    const int jam = FigureAfter(low.out, "longest camera jam: ");
    EXPECT_GE(jam, 40) << low.out;  // 60 file units at up to 0.8 a frame
    EXPECT_LE(jam, 110);
    double x = 0, z = 0;
    const size_t at = low.out.find("frames (run ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(low.out.c_str() + low.out.find(", at ", at) + 5, "%lf %lf", &x, &z), 2);
    EXPECT_GT(z, 60);  // the jam's longest run ends under the roof
    EXPECT_LT(z, 125);
}

// The goal comes into view when it comes within the view's reach, 20 world units deep; a
// tall wall hides it until the way leaves the wall behind, and a beacon above the wall shows
// it from the start.
TEST(Playtest, FindsTheFrameTheGoalComesIntoView)
{
    ScopedStageFolder folder;
    const std::string far =
        "texture 0 floor.bmp\nbox -30 0 -30 60 10 330\nplayer 0 10 -20 0deg\ngoal 0 11 290\nwaypoint 0 290\n";
    const ToolOutcome reach = Playtest("far", far, "--runs 1 --errors 0 --trace far.trace");
    ASSERT_EQ(reach.status, 0) << reach.err;
    const int seen = FigureAfter(reach.out, "goal in view: from frame ");
    ASSERT_GT(seen, 0) << reach.out;
    const std::map<int, TraceFrame> trace = ReadTrace("far.trace");
    ASSERT_TRUE(trace.count(seen) && trace.count(seen - 1));
    auto reachOf = [&](int frame) {  // the goal's depth along the view
        const TraceFrame& t = trace.at(frame);
        return (0 - t.eyeX) * std::cos(t.pitch) * std::sin(t.yaw) + (1.1 - t.eyeY) * std::sin(t.pitch) +
               (29 - t.eyeZ) * std::cos(t.pitch) * std::cos(t.yaw);
    };
    EXPECT_LT(reachOf(seen), 20.0);
    EXPECT_GE(reachOf(seen - 1), 20.0);

    // A wall 3 high across the floor's middle, with a door at its east end: the goal behind it
    // shows once the player has turned through the door.
    const std::string walled =
        "texture 0 floor.bmp\nbox -60 0 -30 120 10 200\nbox -60 5 60 100 30 6\n"
        "player -20 10 -20 0deg\ngoal -20 11 120\n"
        "waypoint -20 40\nwaypoint 50 50\nwaypoint 50 80\nwaypoint -20 120\n";
    const ToolOutcome hidden = Playtest("hidden", walled, "--runs 1 --errors 0 --trace hidden.trace");
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_NE(hidden.out.find("1 of 1 runs won"), std::string::npos) << hidden.out;
    const int late = FigureAfter(hidden.out, "goal in view: from frame ");
    const std::map<int, TraceFrame> walk = ReadTrace("hidden.trace");
    ASSERT_TRUE(walk.count(late)) << hidden.out;
    EXPECT_GT(walk.at(late).x, 3.0) << "seen only through the door";

    const ToolOutcome beacon = Playtest("beacon", walled + "beacon -20 60 120\n", "--runs 1 --errors 0");
    ASSERT_EQ(beacon.status, 0) << beacon.err;
    EXPECT_NE(beacon.out.find("goal or beacon in view: from frame 0 "), std::string::npos) << beacon.out;
}

}  // namespace
