// startup_test.cpp: the process start-up before WinMain: its options, and the folder it picks
// for the game's data wherever the program is started from.
#include <win32/startup.h>

#include "support/stage_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Startup, FindsTheDataFolderFromAnyWorkingFolder)
{
    // Below a fresh folder: the working folder "here/", an install with the program in
    // "prefix/games/" and its data in "prefix/share/games/pellmoor/data/".
    struct Case {
        const char* name;
        bool hereHolds, besideHolds, installedHolds;
        const char* chosen;  // the working folder afterwards, below the fresh folder
        int found;
    };
    const Case cases[] = {
        {"a stage maker's folder wins", true, true, true, "here", 1},
        {"the program's own folder (a build)", false, true, true, "prefix/games", 1},
        {"the installed data", false, false, true, "prefix/share/games/pellmoor", 1},
        {"none holds data", false, false, false, "here", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStageFolder folder;  // its own data/ lies above every candidate and is never looked at
        fs::path root = fs::current_path();
        fs::create_directories(root / "here");
        fs::create_directories(root / "prefix/games");
        if (c.hereHolds)
            fs::create_directories(root / "here/data");
        if (c.besideHolds)
            fs::create_directories(root / "prefix/games/data");
        if (c.installedHolds)
            fs::create_directories(root / "prefix/share/games/pellmoor/data/map");
        fs::current_path(root / "here");

        testing::internal::CaptureStderr();
        int found = StartupFindDataFrom("pellmoor", (root / "prefix/games/").c_str());
        std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(found, c.found);
        EXPECT_EQ(fs::current_path(), root / c.chosen);
        if (c.found) {
            EXPECT_EQ(said, "");
        } else {
            // One line naming every folder looked in.
            std::string expected =
                "pellmoor: no data/ folder in " + (root / "here").string() + ", " + (root / "prefix/games").string() +
                ", " + (root / "prefix/share/games/pellmoor").string() + "; the game's data cannot be found\n";
            EXPECT_EQ(said, expected);
        }
    }
}

TEST(Startup, OptionsAreReadBeforeTheGameStarts)
{
    struct Case {
        std::vector<const char*> arguments;
        int result;
        const char* out;  // the start of standard output
        const char* err;  // the start of standard error
    };
    const Case cases[] = {
        {{}, kStartupGoOn, "", ""},
        {{"--help"}, 0, "usage: pellmoor [OPTION]...\n", ""},
        {{"--version"}, 0, "pellmoor " PELLMOOR_TEST_VERSION "\n", ""},
        {{"--bogus"}, kStartupBadUsage, "", "pellmoor: unknown option '--bogus'"},
        {{"--version", "--bogus"}, 0, "pellmoor ", ""},
        {{"stage1"}, kStartupBadUsage, "", "pellmoor: unknown option 'stage1'"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("pellmoor")};
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int result = StartupReadOptions(int(argv.size()), argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        EXPECT_EQ(std::string(c.out).empty(), out.empty()) << out;
        EXPECT_EQ(std::string(c.err).empty(), err.empty()) << err;
    }
}

}  // namespace
