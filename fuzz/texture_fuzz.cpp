// texture_fuzz.cpp: the texture fuzz targets: the input decoded by the texture loader's own
// device-free decoder (BMP, PNG, JPEG or DDS, told apart by its contents), then its mip chain
// built as the loader builds it.
#include "fuzz/fuzz_targets.h"

#include <image_decode.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

int FuzzTextureFile(const uint8_t* data, size_t size)
{
    DecodedImage image;
    const char* fault = nullptr;
    if (FAILED(DecodeImage(data, size, &image, &fault))) {
        Require(fault != nullptr && fault[0] != 0, "a refused picture names its fault");
        return 0;
    }
    Require(image.width >= 1 && image.width <= kMaxImageSide, "a width within the limit");
    Require(image.height >= 1 && image.height <= kMaxImageSide, "a height within the limit");
    Require(image.pixels.size() == size_t(image.width) * image.height, "one texel per pixel");

    // Every level down to 1 by 1, each from the one above.
    DecodedTexels above = std::move(image.pixels);  // taken, not copied: a 4096 by 4096 picture is 64 MB
    DecodedTexels below;
    UINT width = image.width;
    UINT height = image.height;
    while (width > 1 || height > 1) {
        const UINT nextWidth = width > 1 ? width / 2 : 1;
        const UINT nextHeight = height > 1 ? height / 2 : 1;
        below.assign(size_t(nextWidth) * nextHeight, 0);
        BuildNextMipLevel(above.data(), width, height, width, below.data(), nextWidth);
        above.swap(below);
        width = nextWidth;
        height = nextHeight;
    }
    return 0;
}
