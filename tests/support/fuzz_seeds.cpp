// fuzz_seeds.cpp: the files the tests write, kept as seeds for the fuzz targets.
#include "support/fuzz_seeds.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The fuzz target that reads a file with this extension, or null.
const char* TargetOf(const std::string& path)
{
    // The final extension alone decides, so "a.png.bmp" goes to "bmp".
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        // The cast to unsigned char keeps tolower defined for bytes above 0x7F; lowering first
        // makes "TITLE.BMP" match ".bmp".
        c = char(std::tolower((unsigned char)c));
    }
    if (extension == ".bd1") {
        return "block";
    }
    if (extension == ".pd1") {
        return "placement";
    }
    if (extension == ".bmp") {
        return "bmp";
    }
    if (extension == ".png") {
        return "png";
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return "jpeg";
    }
    if (extension == ".dds") {
        return "dds";
    }
    return nullptr;
}

}  // namespace

void KeepAsFuzzSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const char* seeds = std::getenv("PELLMOOR_SEED_DIR");
    const char* target = TargetOf(path);
    // An unset variable, an empty one and an extension without a target all end here before the
    // disk is touched, so the writers can call this for each file.
    if (seeds == nullptr || seeds[0] == 0 || target == nullptr) {
        return;
    }
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (uint8_t b : bytes) {
        // The name depends on the bytes alone, so writing the same content again overwrites one
        // seed instead of adding another.
        hash = (hash ^ b) * 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", (unsigned long long)hash);
    const std::filesystem::path folder = std::filesystem::path(seeds) / target;
    std::error_code error;
    // The error code overload reports failure without throwing. If the folder cannot be made, the
    // stream below fails to open and the write does nothing.
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
