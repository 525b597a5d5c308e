// image_decode.cpp: tells BMP, PNG, JPEG and DDS files apart, checks their headers' sizes and
// extents, decodes the first three through SDL2_image, and builds mip levels.
#include "d3dx8/image_decode.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdint>

namespace {

DWORD ReadU32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

DWORD ReadU16(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8);
}

DWORD ReadBigU32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

DWORD ReadBigU16(const BYTE* p)
{
    return (DWORD(p[0]) << 8) | DWORD(p[1]);
}

HRESULT Refuse(const char** fault, const char* text)
{
    *fault = text;
    return D3DXERR_INVALIDDATA;
}

// What the header of a BMP file says, as far as the checks before decoding need it.
struct BmpFacts {
    bool alphaMask;  // an explicit, non-zero alpha mask: only then do texels carry alpha
};

// BMP: "BM", the 14-byte file header, then an info header of 12 (core) or 40 and more bytes.
// Uncompressed pixel rows must all lie in the file.
HRESULT CheckBmp(const BYTE* bytes, size_t size, BmpFacts* facts, const char** fault)
{
    if (size < 26) {
        return Refuse(fault, "BMP header cut short");
    }
    DWORD dataAt = ReadU32(bytes + 10);
    DWORD headerSize = ReadU32(bytes + 14);
    int64_t width = 0;
    int64_t height = 0;
    DWORD bits = 0;
    DWORD compression = 0;
    if (headerSize == 12) {
        width = ReadU16(bytes + 18);
        height = ReadU16(bytes + 20);
        bits = ReadU16(bytes + 24);
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (size < 14 + size_t(headerSize)) {
            return Refuse(fault, "BMP header cut short");
        }
        width = int32_t(ReadU32(bytes + 18));
        height = int32_t(ReadU32(bytes + 22));
        bits = ReadU16(bytes + 28);
        compression = ReadU32(bytes + 30);
    } else {
        return Refuse(fault, "BMP info header size unknown");
    }
    if (height < 0) {
        height = -height;  // rows stored from the top
    }
    if (width <= 0 || height == 0) {
        return Refuse(fault, "BMP width or height is 0 or negative");
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return Refuse(fault, "BMP picture larger than 8192 in a direction");
    }
    // Bit fields with an alpha mask: in a version 3 or later header, or after a 40-byte one
    // for BI_ALPHABITFIELDS; both put the alpha mask at byte 66.
    facts->alphaMask = false;
    const DWORD biBitFields = 3;
    const DWORD biAlphaBitFields = 6;
    if ((compression == biBitFields && headerSize >= 56) || compression == biAlphaBitFields) {
        if (size < 70) {
            return Refuse(fault, "BMP bit masks cut short");
        }
        facts->alphaMask = ReadU32(bytes + 66) != 0;
    }
    const DWORD biRgb = 0;
    if (compression == biRgb || compression == biBitFields || compression == biAlphaBitFields) {
        if (bits == 0 || bits > 32) {
            return Refuse(fault, "BMP bit count unknown");
        }
        uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
        if (uint64_t(dataAt) + rowBytes * uint64_t(height) > size) {
            return Refuse(fault, "BMP file holds fewer bytes than its rows need");
        }
    } else if (dataAt >= size) {
        return Refuse(fault, "BMP pixel data beyond the end of the file");
    }
    return D3D_OK;
}

// PNG: the signature, then the IHDR chunk with the size, big-endian.
HRESULT CheckPng(const BYTE* bytes, size_t size, const char** fault)
{
    if (size < 33) {
        return Refuse(fault, "PNG header cut short");
    }
    if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
        return Refuse(fault, "PNG does not start with its IHDR chunk");
    }
    DWORD width = ReadBigU32(bytes + 16);
    DWORD height = ReadBigU32(bytes + 20);
    if (width == 0 || height == 0) {
        return Refuse(fault, "PNG width or height is 0");
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return Refuse(fault, "PNG picture larger than 8192 in a direction");
    }
    return D3D_OK;
}

// JPEG: segments up to the first start-of-frame give the size; the end-of-image marker must
// follow the scan data (a cut file would be decoded as grey otherwise).
HRESULT CheckJpeg(const BYTE* bytes, size_t size, const char** fault)
{
    size_t at = 2;
    bool sized = false;
    for (;;) {
        if (at + 4 > size) {
            return Refuse(fault, "JPEG cut short before its scan");
        }
        if (bytes[at] != 0xff) {
            return Refuse(fault, "JPEG segment marker missing");
        }
        BYTE marker = bytes[at + 1];
        if (marker == 0xff) {
            ++at;  // fill byte
            continue;
        }
        size_t length = ReadBigU16(bytes + at + 2);
        if (length < 2 || at + 2 + length > size) {
            return Refuse(fault, "JPEG segment runs past the end of the file");
        }
        bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (length < 8) {
                return Refuse(fault, "JPEG frame header cut short");
            }
            DWORD height = ReadBigU16(bytes + at + 5);
            DWORD width = ReadBigU16(bytes + at + 7);
            if (width == 0 || height == 0) {
                return Refuse(fault, "JPEG width or height is 0");
            }
            if (width > kMaxImageSide || height > kMaxImageSide) {
                return Refuse(fault, "JPEG picture larger than 8192 in a direction");
            }
            sized = true;
        }
        at += 2 + length;
        if (marker == 0xda) {
            break;  // start of scan: entropy-coded data follows
        }
    }
    if (!sized) {
        return Refuse(fault, "JPEG scan before any frame header");
    }
    // Inside scan data a 0xff byte is followed by 0x00 or a restart marker, never 0xd9.
    for (size_t i = at; i + 1 < size; ++i) {
        if (bytes[i] == 0xff && bytes[i + 1] == 0xd9) {
            return D3D_OK;
        }
    }
    return Refuse(fault, "JPEG cut short: no end-of-image marker");
}

HRESULT DecodeWithSdl(const BYTE* bytes, size_t size, const char* type, bool forceOpaque, DecodedImage* image,
                      const char** fault)
{
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, int(size));
    if (stream == nullptr) {
        return Refuse(fault, "file too large to decode");
    }
    SDL_Surface* decoded = IMG_LoadTyped_RW(stream, 1, type);
    if (decoded == nullptr) {
        return Refuse(fault, "picture data cannot be decoded");
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (argb == nullptr) {
        return Refuse(fault, "picture cannot be converted to 32-bit ARGB");
    }
    if (argb->w <= 0 || argb->h <= 0 || argb->w > int(kMaxImageSide) || argb->h > int(kMaxImageSide)) {
        SDL_FreeSurface(argb);
        return Refuse(fault, "decoded picture has a size out of range");
    }
    image->width = UINT(argb->w);
    image->height = UINT(argb->h);
    image->fileMipLevels = 1;
    image->pixels.resize(size_t(argb->w) * argb->h);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const BYTE*>(argb->pixels) + y * argb->pitch);
        DWORD* out = image->pixels.data() + size_t(y) * argb->w;
        for (int x = 0; x < argb->w; ++x) {
            out[x] = forceOpaque ? (row[x] | 0xff000000u) : row[x];
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return D3D_OK;
}

}  // namespace

HRESULT DecodeImage(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault)
{
    static const char* unused = nullptr;
    if (fault == nullptr) {
        fault = &unused;
    }
    *fault = nullptr;
    if (bytes == nullptr || size < 4) {
        return Refuse(fault, "file too short to be a picture");
    }
    if (size > size_t(INT32_MAX)) {
        return Refuse(fault, "file too large to be a picture");
    }
    if (bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' && bytes[3] == ' ') {
        return DecodeDds(bytes, size, image, fault);
    }
    if (bytes[0] == 'B' && bytes[1] == 'M') {
        BmpFacts facts;
        HRESULT result = CheckBmp(bytes, size, &facts, fault);
        if (FAILED(result)) {
            return result;
        }
        image->fileFormat = D3DXIFF_BMP;
        image->fileTexelFormat = facts.alphaMask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        // Every texel is opaque unless the file gives an alpha mask of its own.
        return DecodeWithSdl(bytes, size, "BMP", !facts.alphaMask, image, fault);
    }
    const BYTE pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (size >= 8 && std::equal(pngSignature, pngSignature + 8, bytes)) {
        HRESULT result = CheckPng(bytes, size, fault);
        if (FAILED(result)) {
            return result;
        }
        image->fileFormat = D3DXIFF_PNG;
        image->fileTexelFormat = D3DFMT_A8R8G8B8;
        return DecodeWithSdl(bytes, size, "PNG", false, image, fault);
    }
    if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        HRESULT result = CheckJpeg(bytes, size, fault);
        if (FAILED(result)) {
            return result;
        }
        image->fileFormat = D3DXIFF_JPG;
        image->fileTexelFormat = D3DFMT_X8R8G8B8;
        return DecodeWithSdl(bytes, size, "JPG", true, image, fault);
    }
    return Refuse(fault, "not a BMP, PNG, JPEG or DDS file");
}

void BuildNextMipLevel(const DWORD* above, UINT width, UINT height, DWORD* below)
{
    UINT nextWidth = width > 1 ? width / 2 : 1;
    UINT nextHeight = height > 1 ? height / 2 : 1;
    UINT across = width > 1 ? 2 : 1;
    UINT down = height > 1 ? 2 : 1;
    UINT count = across * down;
    for (UINT y = 0; y < nextHeight; ++y) {
        for (UINT x = 0; x < nextWidth; ++x) {
            DWORD sums[4] = {0, 0, 0, 0};
            for (UINT j = 0; j < down; ++j) {
                const DWORD* row = above + size_t(y * down + j) * width;
                for (UINT i = 0; i < across; ++i) {
                    DWORD texel = row[x * across + i];
                    for (int c = 0; c < 4; ++c) {
                        sums[c] += (texel >> (8 * c)) & 255;
                    }
                }
            }
            DWORD out = 0;
            for (int c = 0; c < 4; ++c) {
                out |= ((sums[c] + count / 2) / count) << (8 * c);
            }
            below[size_t(y) * nextWidth + x] = out;
        }
    }
}
