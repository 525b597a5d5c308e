// entry.cpp: the libFuzzer entry of one fuzz target; PELLMOOR_FUZZ_BODY names the function of
// fuzz_targets.h that it runs. The target works in a fresh folder of its own with data/map/
// (the game reads ./data/ from its working folder), so that no data of the folder it is started
// from is ever written; paths given on its command line are taken from where it was started.
#include "fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The working folder, removed at a normal exit (a crash leaves it for a look).
std::filesystem::path workingFolder;
// The command line with its paths made absolute; kept for the run, as libFuzzer reads it.
std::vector<std::string> arguments;
std::vector<char*> argumentPointers;

void RemoveWorkingFolder(void)
{
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
    std::filesystem::remove_all(workingFolder, ignored);
}

std::string Absolute(const std::string& path, const std::filesystem::path& from)
{
    return path.empty() || path[0] == '/' ? path : (from / path).string();
}

// Flags whose values are paths, and the artifact prefix (a path to which libFuzzer appends
// "crash-<hash>" and the like).
const char* const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::filesystem::path started = std::filesystem::current_path();
    bool artifactPrefix = false;
    for (int i = 0; i < *argc; i++) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.empty() && argument[0] != '-') {
            argument = Absolute(argument, started);  // a corpus folder or an input file
        }
        for (const char* flag : kPathFlags) {
            const size_t length = std::strlen(flag);
            if (argument.compare(0, length, flag) == 0) {
                argument = flag + Absolute(argument.substr(length), started);
                artifactPrefix = artifactPrefix || std::strcmp(flag, "-artifact_prefix=") == 0;
            }
        }
        arguments.push_back(argument);
    }
    if (!artifactPrefix) {
        arguments.push_back("-artifact_prefix=" + started.string() + "/");
    }
    for (std::string& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);
    *argc = int(arguments.size());
    *argv = argumentPointers.data();

    std::error_code error;
    std::filesystem::path base("/dev/shm");
    if (!std::filesystem::is_directory(base, error)) {
        base = std::filesystem::temp_directory_path();
    }
    std::random_device seed;
    for (int attempt = 0;; attempt++) {
        workingFolder = base / ("pellmoor-fuzz-" + std::to_string(seed()));
        if (std::filesystem::create_directory(workingFolder, error)) {
            break;
        }
        if (attempt == 100) {
            std::fprintf(stderr, "fuzz: cannot make a working folder in %s\n", base.c_str());
            std::exit(1);
        }
    }
    std::filesystem::create_directories(workingFolder / "data" / "map");
    std::filesystem::current_path(workingFolder);
    std::atexit(RemoveWorkingFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return PELLMOOR_FUZZ_BODY(data, size);
}
