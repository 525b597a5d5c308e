// dds.cpp: reads the DDS container: header checks, the level sizes it claims, and the first
// level's texels (uncompressed layouts by their masks, DXT1/3/5 through libsquish).
#include "d3dx8/image_decode.h"

#include "d3d8/d3d8_private.h"

#include <squish.h>

#include <cstdint>

namespace {

// Header flags and pixel-format flags.
constexpr DWORD kFlagMipMapCount = 0x20000;
constexpr DWORD kFlagDepth = 0x800000;
constexpr DWORD kPixelAlphaPixels = 0x1;
constexpr DWORD kPixelFourCC = 0x4;
constexpr DWORD kPixelRgb = 0x40;
constexpr DWORD kCaps2CubeMap = 0x200;
constexpr DWORD kCaps2Volume = 0x200000;

// Byte offsets in the file: the magic, the 124-byte header, its 32-byte pixel format.
constexpr size_t kHeaderSizeAt = 4;
constexpr size_t kFlagsAt = 8;
constexpr size_t kHeightAt = 12;
constexpr size_t kWidthAt = 16;
constexpr size_t kDepthAt = 24;
constexpr size_t kMipCountAt = 28;
constexpr size_t kPixelSizeAt = 76;
constexpr size_t kPixelFlagsAt = 80;
constexpr size_t kFourCCAt = 84;
constexpr size_t kBitCountAt = 88;
constexpr size_t kRedMaskAt = 92;
constexpr size_t kGreenMaskAt = 96;
constexpr size_t kBlueMaskAt = 100;
constexpr size_t kAlphaMaskAt = 104;
constexpr size_t kCaps2At = 112;
constexpr size_t kDataAt = 128;

DWORD ReadU32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// The uncompressed layouts, known by bit count and masks.
struct MaskLayout {
    D3DFORMAT format;
    DWORD bits;
    DWORD red;
    DWORD green;
    DWORD blue;
    DWORD alpha;
};

const MaskLayout kMaskLayouts[] = {
    {D3DFMT_A8R8G8B8, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
    {D3DFMT_X8R8G8B8, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0x00000000},
    {D3DFMT_R8G8B8, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0x00000000},
    {D3DFMT_A1R5G5B5, 16, 0x00007c00, 0x000003e0, 0x0000001f, 0x00008000},
    {D3DFMT_X1R5G5B5, 16, 0x00007c00, 0x000003e0, 0x0000001f, 0x00000000},
    {D3DFMT_R5G6B5, 16, 0x0000f800, 0x000007e0, 0x0000001f, 0x00000000},
    {D3DFMT_A4R4G4B4, 16, 0x00000f00, 0x000000f0, 0x0000000f, 0x0000f000},
};

// Which layout the pixel format describes; D3DFMT_UNKNOWN when none the reader knows.
D3DFORMAT LayoutOf(const BYTE* file)
{
    DWORD flags = ReadU32(file + kPixelFlagsAt);
    if (flags & kPixelFourCC) {
        switch (ReadU32(file + kFourCCAt)) {
        case D3DFMT_DXT1:
            return D3DFMT_DXT1;
        case D3DFMT_DXT3:
            return D3DFMT_DXT3;
        case D3DFMT_DXT5:
            return D3DFMT_DXT5;
        default:
            return D3DFMT_UNKNOWN;
        }
    }
    if (!(flags & kPixelRgb)) {
        return D3DFMT_UNKNOWN;
    }
    DWORD bits = ReadU32(file + kBitCountAt);
    DWORD red = ReadU32(file + kRedMaskAt);
    DWORD green = ReadU32(file + kGreenMaskAt);
    DWORD blue = ReadU32(file + kBlueMaskAt);
    DWORD alpha = (flags & kPixelAlphaPixels) ? ReadU32(file + kAlphaMaskAt) : 0;
    for (const MaskLayout& layout : kMaskLayouts) {
        if (layout.bits == bits && layout.red == red && layout.green == green && layout.blue == blue &&
            layout.alpha == alpha) {
            return layout.format;
        }
    }
    return D3DFMT_UNKNOWN;
}

// A field of `bits` bits widened to 8, rounding to the nearest (v * 255 / max), as the BMP
// reader does.
DWORD Widen(DWORD value, int bits)
{
    DWORD max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

DWORD ArgbOf(D3DFORMAT format, const BYTE* p)
{
    DWORD v16 = DWORD(p[0]) | (DWORD(p[1]) << 8);
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return ReadU32(p);
    case D3DFMT_X8R8G8B8:
        return ReadU32(p) | 0xff000000;
    case D3DFMT_R8G8B8:
        return 0xff000000 | (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | DWORD(p[0]);
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: {
        DWORD a = format == D3DFMT_A1R5G5B5 ? Widen(v16 >> 15, 1) : 255;
        return (a << 24) | (Widen((v16 >> 10) & 31, 5) << 16) | (Widen((v16 >> 5) & 31, 5) << 8) | Widen(v16 & 31, 5);
    }
    case D3DFMT_R5G6B5:
        return 0xff000000 | (Widen(v16 >> 11, 5) << 16) | (Widen((v16 >> 5) & 63, 6) << 8) | Widen(v16 & 31, 5);
    case D3DFMT_A4R4G4B4:
        return (Widen(v16 >> 12, 4) << 24) | (Widen((v16 >> 8) & 15, 4) << 16) | (Widen((v16 >> 4) & 15, 4) << 8) |
               Widen(v16 & 15, 4);
    default:
        return 0;
    }
}

UINT BytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5:
    case D3DFMT_A4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

HRESULT Refuse(const char** fault, const char* text)
{
    *fault = text;
    return D3DXERR_INVALIDDATA;
}

// The blocks of a DXT1/3/5 level, in rows of 4 by 4 texels from the top left, decoded one at a
// time on the calling thread (libsquish's whole-image call would start a thread team); the texels
// of the last row and column of blocks that fall beyond the picture are dropped.
void DecodeDxtBlocks(D3DFORMAT format, const BYTE* blocks, UINT width, UINT height, DWORD* pixels)
{
    const int flags = format == D3DFMT_DXT1 ? squish::kDxt1 : format == D3DFMT_DXT3 ? squish::kDxt3 : squish::kDxt5;
    const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (UINT top = 0; top < height; top += 4) {
        for (UINT left = 0; left < width; left += 4) {
            squish::u8 rgba[16 * 4];
            squish::Decompress(rgba, blocks, flags);
            blocks += blockBytes;
            for (UINT row = 0; row < 4 && top + row < height; ++row) {
                for (UINT column = 0; column < 4 && left + column < width; ++column) {
                    const squish::u8* p = &rgba[4 * (4 * row + column)];
                    pixels[size_t(top + row) * width + left + column] =
                        (DWORD(p[3]) << 24) | (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | DWORD(p[2]);
                }
            }
        }
    }
}

}  // namespace

size_t DdsLevelBytes(D3DFORMAT format, UINT width, UINT height)
{
    size_t blocksWide = (size_t(width) + 3) / 4;
    size_t blocksHigh = (size_t(height) + 3) / 4;
    switch (format) {
    case D3DFMT_DXT1:
        return blocksWide * blocksHigh * 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return blocksWide * blocksHigh * 16;
    default:
        return size_t(width) * height * BytesPerTexel(format);
    }
}

// The pitch and linear-size fields are ignored: writers fill them in differently, and each
// level's size follows from width, height and layout alone. Stored mip levels are checked to
// be present but not read; the loader rebuilds the chain from the first level.
HRESULT ReadDds(const BYTE* bytes, size_t size, bool headerOnly, DecodedImage* image, const char** fault)
{
    if (size < 4 || bytes[0] != 'D' || bytes[1] != 'D' || bytes[2] != 'S' || bytes[3] != ' ') {
        return Refuse(fault, "not a DDS file (no \"DDS \" magic)");
    }
    if (size < kDataAt) {
        return Refuse(fault, "DDS header cut short");
    }
    if (ReadU32(bytes + kHeaderSizeAt) != 124) {
        return Refuse(fault, "DDS header size is not 124");
    }
    if (ReadU32(bytes + kPixelSizeAt) != 32) {
        return Refuse(fault, "DDS pixel format size is not 32");
    }
    DWORD flags = ReadU32(bytes + kFlagsAt);
    DWORD width = ReadU32(bytes + kWidthAt);
    DWORD height = ReadU32(bytes + kHeightAt);
    if (width == 0 || height == 0) {
        return Refuse(fault, "DDS width or height is 0");
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return RefuseImageSize(fault, width, height);
    }
    DWORD caps2 = ReadU32(bytes + kCaps2At);
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) != 0 || ((flags & kFlagDepth) && ReadU32(bytes + kDepthAt) > 1)) {
        return Refuse(fault, "DDS cube map or volume texture, not a flat one");
    }
    D3DFORMAT format = LayoutOf(bytes);
    if (format == D3DFMT_UNKNOWN) {
        return Refuse(fault, "DDS texel layout unknown");
    }
    // A count of 0, or one without its flag, means one level.
    DWORD levels = (flags & kFlagMipMapCount) ? ReadU32(bytes + kMipCountAt) : 0;
    if (levels == 0) {
        levels = 1;
    }
    DWORD fullChain = 1;
    for (DWORD larger = width > height ? width : height; larger > 1; larger >>= 1) {
        ++fullChain;
    }
    if (levels > fullChain) {
        return Refuse(fault, "DDS claims more mip levels than its size allows");
    }
    size_t needed = 0;
    for (DWORD level = 0; level < levels; ++level) {
        DWORD w = width >> level;
        DWORD h = height >> level;
        needed += DdsLevelBytes(format, w > 0 ? w : 1, h > 0 ? h : 1);
    }
    if (needed > size - kDataAt) {
        return Refuse(fault, "DDS file holds fewer bytes than its levels need");
    }

    const BYTE* texels = bytes + kDataAt;
    image->width = width;
    image->height = height;
    image->fileFormat = D3DXIFF_DDS;
    image->fileTexelFormat = format;
    image->fileMipLevels = levels;
    if (headerOnly) {
        return D3D_OK;
    }
    image->pixels.clear();
    if (!ResizeOrFail(&image->pixels, size_t(width) * height)) {
        *fault = "DDS picture does not fit in memory";
        return E_OUTOFMEMORY;
    }
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
        DecodeDxtBlocks(format, texels, width, height, image->pixels.data());
    } else {
        UINT step = BytesPerTexel(format);
        for (size_t i = 0; i < image->pixels.size(); ++i) {
            image->pixels[i] = ArgbOf(format, texels + i * step);
        }
    }
    return D3D_OK;
}

HRESULT DecodeDds(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault)
{
    return ReadDds(bytes, size, false, image, fault);
}
