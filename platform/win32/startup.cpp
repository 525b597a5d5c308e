// startup.cpp: the process start-up before WinMain: the platform's option table and reader, and
// the search for the folder that holds the game's data.
#include "win32/startup.h"
#include "win32/win32_private.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef PELLMOOR_VERSION
#define PELLMOOR_VERSION "unknown"
#endif
// The installed data folder (the one holding data/) as seen from the installed program's folder.
#ifndef PELLMOOR_DATA_FROM_PROGRAM
#define PELLMOOR_DATA_FROM_PROGRAM "../share/games/pellmoor"
#endif

namespace {

int ShowHelp(const char*);
int ShowVersion(const char*);
int StartRecording(const char* path);

// The start-up's options, in the order --help lists them; fixed for the run. An option with a
// value names it in valueName; its take function gets the value (else null).
const StartupOption startupOptions[] = {
    {"--help", nullptr, "show this help and end", ShowHelp},
    {"--version", nullptr, "show the version and end", ShowVersion},
    {"--record", "FILE", "write the run's keys to FILE, a key script pellmoor-shot replays", StartRecording},
};
constexpr int kStartupOptionCount = int(sizeof startupOptions / sizeof startupOptions[0]);

int ShowHelp(const char*)
{
    std::printf(
        "usage: pellmoor [OPTION]...\n"
        "A small 3D action game: steer one character through four stages of solid blocks to each\n"
        "stage's goal point, never falling below the ground, never caught by the enemies.\n"
        "\n"
        "Keys: Enter starts a game and goes on after a stage is cleared; Up and Down walk, Left and\n"
        "Right turn, Shift jumps, A and Z tilt the view; Escape or the window's close button ends\n"
        "the game.\n"
        "\n"
        "The game reads its pictures and stages from a data/ folder: the one in the folder it is\n"
        "started in when there is one (a stage maker's folder), else the one beside the program,\n"
        "else the installed one (" PELLMOOR_DATA_FROM_PROGRAM
        "/data from the program's folder).\n"
        "\n");
    for (int i = 0; i < kStartupOptionCount; i++) {
        const StartupOption& option = startupOptions[i];
        std::string left = std::string(option.name) + (option.valueName ? std::string(" ") + option.valueName : "");
        std::printf("  %-16s %s\n", left.c_str(), option.help);
    }
    std::printf(
        "\n"
        "Exit status: 1 after a normal end (Escape or closing the window), 0 when the game could\n"
        "not start (after its error box), 2 for a bad option.\n");
    return 0;
}

int ShowVersion(const char*)
{
    std::printf("pellmoor %s\n", PELLMOOR_VERSION);
    return 0;
}

// The run's keys go to the file from the first frame on (see the recording's first line for the
// seed to replay it with).
int StartRecording(const char* path)
{
    if (!Win32StartRecording(path)) {
        std::fprintf(stderr, "pellmoor: --record %s: cannot be written\n", path);
        return kStartupBadUsage;
    }
    return kStartupGoOn;
}

bool HoldsData(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder / "data", error);
}

}  // namespace

int StartupReadOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        const StartupOption* found = nullptr;
        for (int j = 0; j < kStartupOptionCount && found == nullptr; j++) {
            if (std::strcmp(argument, startupOptions[j].name) == 0) {
                found = &startupOptions[j];
            }
        }
        if (found == nullptr) {
            std::fprintf(stderr, "pellmoor: unknown option '%s' (pellmoor --help lists them)\n", argument);
            return kStartupBadUsage;
        }
        const char* value = nullptr;
        if (found->valueName != nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "pellmoor: %s needs a value (%s)\n", found->name, found->valueName);
                return kStartupBadUsage;
            }
            value = argv[++i];
        }
        int result = found->take(value);
        if (result != kStartupGoOn) {
            return result;
        }
    }
    return kStartupGoOn;
}

int StartupFindDataFrom(const char* programName, const char* programFolder)
{
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (HoldsData(".")) {
        return 1;
    }
    std::string looked = current.string();
    if (programFolder != nullptr && programFolder[0] != '\0') {
        std::filesystem::path own(programFolder);
        const std::filesystem::path candidates[] = {
            own,
            (own / PELLMOOR_DATA_FROM_PROGRAM).lexically_normal(),
        };
        for (const std::filesystem::path& candidate : candidates) {
            std::filesystem::path shown = candidate.lexically_normal();
            if (!shown.has_filename() && shown.has_parent_path() && shown != shown.root_path()) {
                shown = shown.parent_path();  // no trailing '/' in the message
            }
            if (HoldsData(candidate)) {
                std::filesystem::current_path(candidate, error);
                if (!error) {
                    return 1;
                }
            }
            looked += ", " + shown.string();
        }
    }
    std::fprintf(stderr, "%s: no data/ folder in %s; the game's data cannot be found\n", programName, looked.c_str());
    return 0;
}

int StartupFindData(const char* programName)
{
    // The folder of the running program itself (symbolic links followed), so that a moved or
    // unpacked install finds its data beside it.
    char* base = SDL_GetBasePath();
    int found = StartupFindDataFrom(programName, base);
    SDL_free(base);
    return found;
}
