// dxt_decode_test.cpp: the shipped DXT pictures decode on the calling thread alone, texel for
// texel as libsquish's whole-image call decodes them.
#include "d3dx8/image_decode.h"

#include <squish.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef PELLMOOR_DATA_PATH
#error "PELLMOOR_DATA_PATH names the build's data folder"
#endif

namespace {

// The DXT blocks begin here, after 4 bytes of magic and the 124-byte header. libsquish takes bare
// blocks, so the test must step over both itself.
constexpr size_t kDdsDataAt = 128;  // magic and header

// Looks in the data folder and its map folder and no deeper, in whatever order the file system
// gives. A missing folder throws, which fails the test.
std::vector<std::string> ShippedDdsFiles(void)
{
    std::vector<std::string> paths;
    for (const char* folder : {"", "/map"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(PELLMOOR_DATA_PATH) + folder)) {
            if (entry.path().extension() == ".dds") {
                paths.push_back(entry.path().string());
            }
        }
    }
    return paths;
}

// A file that cannot be opened gives an empty vector, not an error of its own.
std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Linux keeps one entry in /proc/self/task for each live thread of the process, so counting
// entries counts threads.
int ThreadCount(void)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        count++;
    }
    return count;
}

// The game runs on one thread: loading its compressed pictures starts no others.
TEST(DxtDecoding, StartsNoThreads)
{
    const std::vector<std::string> paths = ShippedDdsFiles();
    ASSERT_FALSE(paths.empty());
    // The later count is held against this one, not against 1, so threads already running do not
    // matter.
    const int before = ThreadCount();
    int compressed = 0;
    for (const std::string& path : paths) {
        const std::vector<BYTE> bytes = ReadFile(path);
        DecodedImage image;
        const char* fault = nullptr;
        ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), &image, &fault), D3D_OK) << path;
        // Adds 1 for a DXT picture and 0 for another; the check after the loop fails a run that
        // met none and so proved nothing.
        compressed += image.fileTexelFormat == D3DFMT_DXT1 || image.fileTexelFormat == D3DFMT_DXT3 ||
                      image.fileTexelFormat == D3DFMT_DXT5;
    }
    EXPECT_GT(compressed, 0);
    EXPECT_EQ(ThreadCount(), before);
}

TEST(DxtDecoding, EqualsTheWholeImageCall)
{
    int compared = 0;
    for (const std::string& path : ShippedDdsFiles()) {
        const std::vector<BYTE> bytes = ReadFile(path);
        DecodedImage image;
        const char* fault = nullptr;
        ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), &image, &fault), D3D_OK) << path;
        const D3DFORMAT format = image.fileTexelFormat;
        if (format != D3DFMT_DXT1 && format != D3DFMT_DXT3 && format != D3DFMT_DXT5) {
            continue;
        }
        const int flags = format == D3DFMT_DXT1 ? squish::kDxt1 : format == D3DFMT_DXT3 ? squish::kDxt3 : squish::kDxt5;
        std::vector<squish::u8> rgba(size_t(image.width) * image.height * 4);
        squish::DecompressImage(rgba.data(), int(image.width), int(image.height), bytes.data() + kDdsDataAt, flags);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const squish::u8* p = &rgba[4 * i];
            // libsquish writes bytes in the order R, G, B, A, while a decoded pixel has alpha in
            // its top byte: bytes 10 20 30 FF (hex) become 0xFF102030.
            const DWORD want = (DWORD(p[3]) << 24) | (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | DWORD(p[2]);
            ASSERT_EQ(image.pixels[i], want) << path << " texel " << i;
        }
        compared++;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
