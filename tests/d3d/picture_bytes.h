// picture_bytes.h: tiny BMP, PNG and DDS files built byte by byte for the loader's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

void PutU16(Bytes& b, uint32_t v);
void PutU32(Bytes& b, uint32_t v);

// Pixels are ARGB words, rows from the top.
// A 24-bit bottom-up BMP with a 40-byte header (rows padded to 4 bytes).
Bytes Bmp24(int width, int height, const std::vector<uint32_t>& pixels);
// A 32-bit BMP: BI_RGB with the alpha byte filled in anyway, or a 108-byte header with bit
// fields including an alpha mask.
Bytes Bmp32(int width, int height, const std::vector<uint32_t>& pixels, bool alphaMask);
// An 8-bit RGBA PNG with stored (uncompressed) deflate blocks.
Bytes Png(int width, int height, const std::vector<uint32_t>& pixels);
// A PNG of any bit depth and colour type from its rows as stored (each a filter byte, then
// the samples, big-endian).
Bytes PngRows(int width, int height, int bitDepth, int colourType, const Bytes& raw);
// A BMP with a 40-byte header, a palette (its colour count written, none when empty) and
// the pixel data as given (rows or a run-length stream, by `compression`).
Bytes BmpWithData(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
                  const Bytes& data);

// A DDS header and the data after it. `fourCC` 0 means an uncompressed layout given by the
// bit count and masks (alpha mask 0: no alpha pixels flag).
struct DdsHeader {
    uint32_t headerSize = 124;
    uint32_t pixelFormatSize = 32;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t mipCount = 0;
    bool mipCountFlag = false;
    uint32_t fourCC = 0;
    uint32_t bitCount = 32;
    uint32_t masks[4] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};  // red, green, blue, alpha
    uint32_t pitch = 0;                                                    // ignored by the reader
};
Bytes Dds(const DdsHeader& header, const Bytes& data);
