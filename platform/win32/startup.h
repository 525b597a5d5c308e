// startup.h: the process start-up before WinMain: the platform's own command-line options and
// finding the folder that holds the game's data. For the process entries, not for the game.
#pragma once

// What the start-up's option reader decides.
constexpr int kStartupGoOn = -1;     // start the game
constexpr int kStartupBadUsage = 2;  // exit status for an unknown option or a missing value

// One option of the start-up's table (startup.cpp): what its name, value and line of help are,
// and what taking it does.
struct StartupOption {
    const char* name;                // "--help"
    const char* valueName;           // the value's name in the help ("FILE"), null for none
    const char* help;                // one line for --help
    int (*take)(const char* value);  // kStartupGoOn to go on, else the exit status to end with
};

// Reads argv[1..] against the option table. Returns kStartupGoOn to start the game, or an exit
// status: 0 after --help or --version, kStartupBadUsage (with a line on standard error) for an
// unknown option or a missing value.
int StartupReadOptions(int argc, char** argv);

// The game reads ./data/: leaves the working folder alone when it holds a data/ folder, else
// changes to the first folder that holds one: the program's own folder, then the installed data
// folder relative to it. When none does, the working folder stays and one line on standard
// error, after "<programName>: ", names the folders looked in. Returns 1 when the working folder
// holds data/ at the end, else 0.
int StartupFindData(const char* programName);

// The same, with the program's folder given (for tests); the path ends with or without a '/'.
int StartupFindDataFrom(const char* programName, const char* programFolder);
