// image_decode.h: image files decoded into plain ARGB pictures, with no device involved, for
// the texture loader (and for fuzzing the readers on their own).
#pragma once

#include <d3dx8.h>

#include "d3d8/zeroed_memory.h"

#include <cstddef>
#include <vector>

// The largest width or height a picture may have: the largest texture the device takes.
constexpr UINT kMaxImageSide = 4096;

// Texels as the decoders make them; a loader may give the allocator the place to decode into.
using DecodedTexels = std::vector<DWORD, ZeroedAllocator<DWORD>>;

// A decoded picture: rows from the top, one ARGB word (0xAARRGGBB) per pixel.
struct DecodedImage {
    UINT width;
    UINT height;
    DecodedTexels pixels;
    D3DXIMAGE_FILEFORMAT fileFormat;
    D3DFORMAT fileTexelFormat;  // the file's own texel layout, as far as it has a Direct3D name
    UINT fileMipLevels;         // levels the file holds (DDS), else 1
};

// Decodes a whole BMP, PNG, JPEG or DDS file held in memory. Each picture's size is read
// before memory is spent on it, and no picture may take more than a fixed budget to decode.
// On failure the result is negative (E_OUTOFMEMORY when memory ran out, else
// D3DXERR_INVALIDDATA), *fault names what is wrong (a text valid until the next decode) and
// *image is unspecified. Never throws.
HRESULT DecodeImage(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault);

// Only what a picture's headers say (its size, file format and levels), after every check that
// comes before decoding: nothing is decoded and *image's pixels stay empty.
HRESULT InspectImage(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault);

// The DDS container: the first level of an uncompressed or DXT1/3/5 texture (dds.cpp); with
// `headerOnly`, its header alone.
HRESULT DecodeDds(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault);
HRESULT ReadDds(const BYTE* bytes, size_t size, bool headerOnly, DecodedImage* image, const char** fault);

// Refuses a picture too large in a direction, naming its size in the fault.
HRESULT RefuseImageSize(const char** fault, DWORD width, DWORD height);

// Bytes of one level of a DDS texture, from its size and layout alone (0 for an unknown layout).
size_t DdsLevelBytes(D3DFORMAT format, UINT width, UINT height);

// The next mip level below a width by height picture: max(1, floor(n / 2)) in each
// direction, each texel the rounded average of the 2 by 2 texels above it (at an odd size the
// last row or column above is left out; at size 1 in a direction only one is taken). Rows lie
// `aboveStride` and `belowStride` texels apart.
void BuildNextMipLevel(const DWORD* above, UINT width, UINT height, size_t aboveStride, DWORD* below,
                       size_t belowStride);
