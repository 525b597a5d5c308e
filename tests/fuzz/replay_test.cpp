// replay_test.cpp: every committed regression input of the fuzz targets (fuzz/regressions/<target>/)
// through its target's code. A broken invariant aborts, as in the fuzzer.
#include "fuzz/fuzz_targets.h"
#include "support/stage_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The inputs of one target's folder, by name.
std::vector<std::filesystem::path> Inputs(const char* target)
{
    std::vector<std::filesystem::path> inputs;
    const std::filesystem::path folder = std::filesystem::path(PELLMOOR_FUZZ_REGRESSIONS) / target;
    if (!std::filesystem::is_directory(folder)) {
        return inputs;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<uint8_t> ReadInput(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every target keeps at least one input: a folder emptied or misnamed fails here rather than
// replaying nothing.
void Replay(const char* target, int (*body)(const uint8_t*, size_t))
{
    const std::vector<std::filesystem::path> inputs = Inputs(target);
    EXPECT_FALSE(inputs.empty()) << "no regression inputs in fuzz/regressions/" << target;
    for (const std::filesystem::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = ReadInput(input);
        ScopedStageFolder folder;
        EXPECT_EQ(body(bytes.data(), bytes.size()), 0);
    }
}

TEST(FuzzRegressions, BlockFile)
{
    Replay("block", FuzzBlockFile);
}

TEST(FuzzRegressions, PlacementFile)
{
    Replay("placement", FuzzPlacementFile);
}

TEST(FuzzRegressions, TextureFiles)
{
    for (const char* format : {"bmp", "png", "jpeg", "dds"}) {
        Replay(format, FuzzTextureFile);
    }
}

}  // namespace
