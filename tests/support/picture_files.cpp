// picture_files.cpp: writes tiny BMP and DDS files, byte by byte, for the graphics tests.
#include "support/picture_files.h"

#include "support/fuzz_seeds.h"

#include <cstdio>

namespace {

// Appends the low byte first, as both formats need whatever the host's byte order; bits above the
// lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Low half first, so 0x20534444 comes out as the bytes 44 44 53 20.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The seed is kept before the file is opened, so it does not depend on `path` being writable.
    // A file that cannot be opened is skipped silently.
    KeepAsFuzzSeed(path, bytes);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

Picture SolidPicture(int width, int height, uint32_t argb)
{
    return Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), argb)};
}

void WriteBmp(const std::string& path, const Picture& picture)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while a width of 4 needs 12 and takes 12.
    uint32_t rowBytes = (uint32_t(picture.width) * 3 + 3) & ~3u;
    uint32_t imageBytes = rowBytes * uint32_t(picture.height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The pixels begin after a 14 byte file header and a 40 byte info header, hence 54 both in the
    // file size here and as the pixel offset below.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uint32_t(picture.width));
    Put32(out, uint32_t(picture.height));  // bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height in the header means the bottom row comes first, while Picture starts at
    // the top, so the rows are walked backwards.
    for (int y = picture.height - 1; y >= 0; --y) {
        uint32_t written = 0;
        for (int x = 0; x < picture.width; ++x) {
            uint32_t p = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            // The order in the file is blue, green, red; alpha has no place in 24 bits.
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
            written += 3;
        }
        for (; written < rowBytes; ++written) {
            out.push_back(0);
        }
    }
    WriteBytes(path, out);
}

void WriteDds(const std::string& path, const Picture& picture)
{
    std::vector<uint8_t> out;
    Put32(out, 0x20534444);  // "DDS "
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
    // A DDS header holds the height before the width, the other way round from the BMP above.
    Put32(out, uint32_t(picture.height));
    Put32(out, uint32_t(picture.width));
    // The pitch, in bytes per row: 16 pixels of four bytes give 64.
    Put32(out, uint32_t(picture.width) * 4);
    Put32(out, 0);
    Put32(out, 0);
    for (int i = 0; i < 11; ++i) {
        Put32(out, 0);
    }
    // The nested pixel format starts here with its own size of 32 bytes: flags, no four character
    // code, 32 bits per pixel, then the red, green, blue and alpha masks.
    Put32(out, 32);
    Put32(out, 0x40 | 0x1);  // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000);  // a texture
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // DDS rows run from the top and four byte pixels need no padding, so the words go out in
    // Picture's own order. There must be width times height of them to agree with the header.
    for (uint32_t p : picture.pixels) {
        Put32(out, p);
    }
    WriteBytes(path, out);
}

void WriteSolidGamePictures()
{
    WriteBmp("data/null.bmp", SolidPicture(4, 4, 0xFFFFFFFF));
    WriteBmp("data/title.bmp", SolidPicture(4, 4, 0xFF404080));
    WriteDds("data/quillan.dds", SolidPicture(4, 4, 0xFFE00000));
    WriteDds("data/quillan2.dds", SolidPicture(4, 4, 0xFFE0E000));
    WriteDds("data/fai.dds", SolidPicture(4, 4, 0xFF00E000));
}
