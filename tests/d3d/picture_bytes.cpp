// picture_bytes.cpp: writes the loader tests' tiny picture files byte by byte.
#include "picture_bytes.h"

// Each builder appends a whole file to one byte vector, front to back, so sizes and offsets are
// worked out before the data they describe. BMP and DDS fields and the stored block's lengths go
// low byte first, PNG's own fields and checksums high byte first. PngRows wraps rows already laid
// out, and Png prepares such rows from ARGB pixels. Nothing checks the input: a pixel vector must
// hold at least width times height words.
void PutU16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

namespace {

void PutBigU32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

// Writes 54 bytes whatever headerSize says, while the file size and data offset count headerSize
// in full. A caller that passes more than 40 must append the rest itself before the pixels.
void BmpHeaders(Bytes& b, uint32_t headerSize, int width, int height, int bits, uint32_t compression,
                uint32_t dataBytes)
{
    b.push_back('B');
    b.push_back('M');
    // A 2 by 2 picture of 24 bits has 16 data bytes, so the file size is 14 + 40 + 16 = 70 and the
    // data offset 54.
    PutU32(b, 14 + headerSize + dataBytes);
    PutU32(b, 0);
    PutU32(b, 14 + headerSize);
    PutU32(b, headerSize);
    PutU32(b, uint32_t(width));
    PutU32(b, uint32_t(height));
    PutU16(b, 1);
    PutU16(b, uint32_t(bits));
    PutU32(b, compression);
    PutU32(b, dataBytes);
    PutU32(b, 2835);
    PutU32(b, 2835);
    PutU32(b, 0);
    PutU32(b, 0);
}

uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xffffffffu;
}

// The length counts the data alone, but the checksum covers the type and the data, hence the
// joined copy. The type must have four characters.
void PngChunk(Bytes& b, const char* type, const Bytes& data)
{
    PutBigU32(b, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    b.insert(b.end(), typed.begin(), typed.end());
    PutBigU32(b, Crc32(typed.data(), typed.size()));
}

}  // namespace

Bytes Bmp24(int width, int height, const std::vector<uint32_t>& pixels)
{
    // Rounds up to a multiple of 4: width 3 gives 9 bytes, padded to 12; width 4 gives 12 and no
    // padding.
    int rowBytes = (width * 3 + 3) / 4 * 4;
    Bytes b;
    BmpHeaders(b, 40, width, height, 24, 0, uint32_t(rowBytes * height));
    // A positive height in the header means the bottom row is stored first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            b.push_back(uint8_t(p));
            b.push_back(uint8_t(p >> 8));
            b.push_back(uint8_t(p >> 16));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad) {
            b.push_back(0);
        }
    }
    return b;
}

Bytes Bmp32(int width, int height, const std::vector<uint32_t>& pixels, bool alphaMask)
{
    Bytes b;
    uint32_t headerSize = alphaMask ? 108 : 40;
    BmpHeaders(b, headerSize, width, height, 32, alphaMask ? 3 : 0, uint32_t(width * height * 4));
    if (alphaMask) {
        // Four masks, the colour space and twelve zero words make 68 bytes, which fill the header
        // from 40 to 108.
        PutU32(b, 0x00ff0000);
        PutU32(b, 0x0000ff00);
        PutU32(b, 0x000000ff);
        PutU32(b, 0xff000000);
        PutU32(b, 0x73524742);  // "sRGB" colour space
        for (int i = 0; i < 12; ++i) {
            PutU32(b, 0);  // end points and gamma
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            PutU32(b, pixels[size_t(y) * width + x]);
        }
    }
    return b;
}

Bytes PngRows(int width, int height, int bitDepth, int colourType, const Bytes& raw)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    Bytes header;
    PutBigU32(header, uint32_t(width));
    PutBigU32(header, uint32_t(height));
    header.push_back(uint8_t(bitDepth));
    header.push_back(uint8_t(colourType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    PngChunk(b, "IHDR", header);

    Bytes zlib = {0x78, 0x01, 0x01};  // one final stored block (fits: the pictures are tiny)
    // The block's length is followed by its complement, 16 bits each, so raw may hold at most
    // 65535 bytes. Five bytes give 05 00 FA FF.
    PutU16(zlib, uint32_t(raw.size()));
    PutU16(zlib, uint32_t(~raw.size() & 0xffff));
    zlib.insert(zlib.end(), raw.begin(), raw.end());
    // Adler-32 of the uncompressed rows. For bytes 0 and 16, a goes 1, 17 and s goes 1, 18, giving
    // 0x00120011.
    uint32_t a = 1;
    uint32_t s = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        s = (s + a) % 65521;
    }
    PutBigU32(zlib, (s << 16) | a);
    PngChunk(b, "IDAT", zlib);
    PngChunk(b, "IEND", Bytes());
    return b;
}

Bytes Png(int width, int height, const std::vector<uint32_t>& pixels)
{
    Bytes raw;  // filter byte 0, then R, G, B, A per pixel
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
            raw.push_back(uint8_t(p >> 24));
        }
    }
    return PngRows(width, height, 8, 6, raw);
}

Bytes BmpWithData(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
                  const Bytes& data)
{
    Bytes b;
    BmpHeaders(b, 40, width, height, bits, compression, uint32_t(palette.size() * 4 + data.size()));
    // BmpHeaders counted the palette as data, so its offset points at the palette and its colour
    // count is 0. Both are overwritten in place, at bytes 10 and 46: two colours move the offset
    // from 54 to 62.
    const uint32_t dataAt = uint32_t(14 + 40 + palette.size() * 4);
    for (int i = 0; i < 4; ++i) {
        b[10 + i] = uint8_t(dataAt >> (8 * i));
        b[46 + i] = uint8_t(palette.size() >> (8 * i));
    }
    for (uint32_t colour : palette) {
        PutU32(b, colour & 0x00ffffff);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Dds(const DdsHeader& h, const Bytes& data)
{
    Bytes b = {'D', 'D', 'S', ' '};
    PutU32(b, h.headerSize);
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;  // caps, height, width, pixel format
    if (h.mipCountFlag) {
        flags |= 0x20000;
    }
    PutU32(b, flags);
    PutU32(b, h.height);
    PutU32(b, h.width);
    PutU32(b, h.pitch);
    PutU32(b, 0);  // depth
    PutU32(b, h.mipCount);
    for (int i = 0; i < 11; ++i) {
        PutU32(b, 0);
    }
    PutU32(b, h.pixelFormatSize);
    // A fourCC excludes the uncompressed layout, so the bit count and masks below are then written
    // as 0.
    uint32_t pixelFlags = h.fourCC != 0 ? 0x4 : (0x40 | (h.masks[3] != 0 ? 0x1 : 0));
    PutU32(b, pixelFlags);
    PutU32(b, h.fourCC);
    PutU32(b, h.fourCC != 0 ? 0 : h.bitCount);
    for (uint32_t mask : h.masks) {
        PutU32(b, h.fourCC != 0 ? 0 : mask);
    }
    // Follows mipCount alone, so a header can carry a mip count without the flag that announces
    // it.
    PutU32(b, 0x1000 | (h.mipCount > 1 ? 0x400008 : 0));  // caps: texture, mipmap, complex
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
