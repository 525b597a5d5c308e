// main.cpp: pellmoor-stage, the stage makers' tool: build, check, dump and map a stage.
#include "stage_tool.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

// Runs one stage command, chosen by the first argument, and returns its result as the exit status.
// main checks how many paths were given before it calls a Run function; only playtest receives its
// arguments unchecked, as a list. Build and dump are opposite directions through a StageFiles:
// build parses source text into one and encodes it as two files, while dump decodes two files into
// one and writes text. Both stop with status 1 at the first step that fails. Messages go to
// standard error, so a dump sent to standard output holds source text alone.
int RunCheck(const std::string& blockPath, const std::string& placementPath);
int RunMap(const std::string& blockPath, const std::string& placementPath, const std::string& outPath);
int RunPlaytest(const std::vector<std::string>& args);

static const char kUsage[] =
    "usage: pellmoor-stage COMMAND ARGUMENTS\n"
    "\n"
    "  build SOURCE OUTDIR       compile the stage source NAME.<ext> into OUTDIR/NAME.bd1 and\n"
    "                            OUTDIR/NAME.pd1\n"
    "  check BD1 PD1             read a stage pair as the game reads it and report its faults\n"
    "                            (findings) and what is worth knowing (notes)\n"
    "  dump BD1 PD1 [SOURCE]     write the stage as source text (to standard output when no SOURCE\n"
    "                            is given) that build turns back into the same files\n"
    "  map BD1 PD1 OUT.png       draw the stage from above: blocks shaded by height, the player's\n"
    "                            start and heading, the enemies, the goal and a scale bar\n"
    "  playtest BD1 PD1 --route SOURCE [--runs N] [--seed N] [--errors F] [--seconds S]\n"
    "           [--map OUT.png] [--keys OUT.keys] [--trace FILE] [--quiet]\n"
    "                            play the stage N times (100) along the source's route as a person\n"
    "                            would, and report the win rate, where runs failed, the longest\n"
    "                            camera jam and when the goal comes into view\n"
    "\n"
    "Exit status: 0 on success; 1 on findings (check), on bytes that a dump cannot keep, or on\n"
    "errors. The source format is described in docs/stage-format.md.\n";

// Returns 1 whatever it is given, so main can return it directly for a bad command line. A null
// problem means help was asked for: the text then goes to standard output, and main ignores the
// result and returns 0.
static int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "pellmoor-stage: %s\n\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return 1;
}

static int RunBuild(const std::string& sourcePath, const std::string& outDir)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(sourcePath, &bytes, &error)) {
        std::fprintf(stderr, "pellmoor-stage: %s\n", error.c_str());
        return 1;
    }
    StageFiles stage;
    StageSourceInfo info;
    std::vector<std::string> errors;
    // Parsing comes before any folder or file is made, so a source with errors leaves OUTDIR
    // untouched. Every error is printed, not just the first.
    if (!ParseStageSource(std::string(bytes.begin(), bytes.end()), sourcePath, &stage, &info, &errors)) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    // Only the last extension is dropped: stages/cove.txt built into out gives out/cove.bd1 and
    // out/cove.pd1.
    const std::string name = std::filesystem::path(sourcePath).stem().string();
    std::error_code made;
    // The error_code form keeps a failure from throwing. The code is not read here; a folder that
    // could not be made shows up as a failed write below.
    std::filesystem::create_directories(outDir, made);
    const std::string base = (std::filesystem::path(outDir) / name).string();
    // The block file is written first: if it fails the placement file is not tried, and if the
    // second write fails the first file is already on disk.
    if (!WriteWholeFile(base + ".bd1", EncodeBlockFile(stage), &error) ||
        !WriteWholeFile(base + ".pd1", EncodePlacementFile(stage), &error)) {
        std::fprintf(stderr, "pellmoor-stage: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

static int RunDump(const std::string& blockPath, const std::string& placementPath, const char* outPath)
{
    std::vector<uint8_t> blockBytes, placementBytes;
    std::string error;
    if (!ReadWholeFile(blockPath, &blockBytes, &error) || !ReadWholeFile(placementPath, &placementBytes, &error)) {
        std::fprintf(stderr, "pellmoor-stage: %s\n", error.c_str());
        return 1;
    }
    StageFiles stage;
    std::vector<std::string> lost;
    if (!DecodeStageFiles(blockBytes, placementBytes, &stage, &lost, &error)) {
        std::fprintf(stderr, "pellmoor-stage: %s: %s\n", blockPath.c_str(), error.c_str());
        return 1;
    }
    const std::string title = std::filesystem::path(blockPath).stem().string();
    const std::string text = DumpStageSource(stage, title);
    if (outPath) {
        if (!WriteWholeFile(outPath, std::vector<uint8_t>(text.begin(), text.end()), &error)) {
            std::fprintf(stderr, "pellmoor-stage: %s\n", error.c_str());
            return 1;
        }
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // The text is already written by now; each loss is only reported, and makes the status 1
    // below.
    for (const std::string& l : lost)
        std::fprintf(stderr, "pellmoor-stage: will not survive: %s\n", l.c_str());
    // A stage the game would refuse is dumped all the same (to be mended), with the game's reason.
    std::string refusal, startFault;
    // Reads the pair a second time, through the game's readers, just to learn its verdict. The
    // verdict does not change the exit status. An empty refusal below means the load succeeded and
    // the player's start was at fault.
    if (!LoadStageForTool(blockPath, placementPath, &refusal, &startFault) || !startFault.empty()) {
        std::fprintf(stderr, "pellmoor-stage: note: %s (the game refuses the stage)\n",
                     refusal.empty() ? startFault.c_str() : refusal.c_str());
    }
    return lost.empty() ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        Usage(nullptr);
        return 0;
    }
    // Help is honoured at any position and before any command runs, so "build a.txt --help" writes
    // nothing.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(nullptr);
            return 0;
        }
    }
    const int args = argc - 2;
    if (command == "build")
        return args == 2 ? RunBuild(argv[2], argv[3]) : Usage("build takes SOURCE OUTDIR");
    if (command == "check")
        return args == 2 ? RunCheck(argv[2], argv[3]) : Usage("check takes BD1 PD1");
    if (command == "dump") {
        if (args == 2 || args == 3)
            return RunDump(argv[2], argv[3], args == 3 ? argv[4] : nullptr);
        return Usage("dump takes BD1 PD1 [SOURCE]");
    }
    if (command == "map")
        return args == 3 ? RunMap(argv[2], argv[3], argv[4]) : Usage("map takes BD1 PD1 OUT.png");
    if (command == "playtest")
        return RunPlaytest(std::vector<std::string>(argv + 2, argv + argc));
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // Usage to print it.
    return Usage(("unknown command \"" + command + "\"").c_str());
}
