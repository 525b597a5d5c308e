// files.cpp: writes a picture as BMP (SDL_SaveBMP), PNG (IMG_SavePNG), JPEG (IMG_SaveJPG) or
// DDS (our own writer: A8R8G8B8, or DXT5 through libsquish), chosen by the file's extension.
#include "artgen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <squish.h>

#include <cmath>
#include <cstdio>

namespace {

// Clamping comes before the cast, so a channel outside 0..1 saturates rather than wrapping round
// in 8 bits. Halves round up: 0.5 becomes 127.5 and is stored as 128.
uint8_t Byte(float v)
{
    return uint8_t(std::lround(Clamp01(v) * 255));
}

// Tests the rounded byte, not the float, so an alpha of 0.999 (254.7, stored as 255) still counts
// as opaque.
bool HasAlpha(const Image& image)
{
    for (const Colour& c : image.pixels) {
        if (Byte(c.a) != 255)
            return true;
    }
    return false;
}

// Returns a new surface that the caller must free, or null with the reason left in SDL_GetError.
// Both pixel formats name a byte order in memory (R, G, B and then A), which is why the loop can
// store single bytes on either endianness.
SDL_Surface* ToSurface(const Image& image, bool alpha)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, alpha ? 32 : 24,
                                                          alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (!surface)
        return nullptr;
    for (int y = 0; y < image.height; ++y) {
        // Rows are found through the pitch because SDL may pad them: 5 pixels of RGB24 take 15
        // bytes, but the next row starts at byte 16.
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        for (int x = 0; x < image.width; ++x) {
            const Colour& c = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            uint8_t* p = row + size_t(x) * (alpha ? 4 : 3);
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            if (alpha)
                p[3] = Byte(c.a);
        }
    }
    return surface;
}

// The next smaller level: max(1, n / 2) each way, each texel the mean of the 2 by 2 above it.
Image HalfSize(const Image& image)
{
    // Halving rounds down, so an odd side loses its last column or row: a width of 5 gives 2
    // texels, made from columns 0 to 3.
    const int w = image.width > 1 ? image.width / 2 : 1, h = image.height > 1 ? image.height / 2 : 1;
    Image half = MakeImage(w, h, Colour{0, 0, 0, 0});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour sum{0, 0, 0, 0};
            int n = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // The clamp matters when a side is already 1: 2 * 0 + 1 would lie outside, so
                    // the only row or column is read twice and the mean still divides by 4.
                    const int sx = std::min(2 * x + dx, image.width - 1), sy = std::min(2 * y + dy, image.height - 1);
                    const Colour& c = image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)];
                    sum = Colour{sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                    ++n;
                }
            }
            PixelAt(half, x, y) = Colour{sum.r / n, sum.g / n, sum.b / n, sum.a / n};
        }
    }
    return half;
}

// Appends the low byte first whatever the host's byte order, as DDS requires: 124 becomes 7C 00 00
// 00.
void PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}

// Header flags telling a reader which of the fields written by EncodeDds hold a value.
constexpr uint32_t kDdsCaps = 0x1, kDdsHeight = 0x2, kDdsWidth = 0x4, kDdsPitch = 0x8, kDdsPixelFormat = 0x1000,
                   kDdsMipMapCount = 0x20000, kDdsLinearSize = 0x80000;
constexpr uint32_t kPixelAlpha = 0x1, kPixelFourCc = 0x4, kPixelRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;

}  // namespace

// Builds the whole file in memory: 4 magic bytes, a 124-byte header, then the levels from largest
// to smallest with no padding between them. Any format other than "dxt5" is written as A8R8G8B8;
// SavePicture turns unknown names away beforehand.
std::vector<uint8_t> EncodeDds(const Image& image, const std::string& format)
{
    const bool dxt5 = format == "dxt5";
    // The chain runs until both sides are 1: 8 by 2 is followed by 4 by 1, 2 by 1 and 1 by 1, four
    // levels in all.
    std::vector<Image> levels{image};
    while (levels.back().width > 1 || levels.back().height > 1)
        levels.push_back(HalfSize(levels.back()));
    // DXT5 stores blocks of 4 by 4 texels, so a part block at an edge takes a full one: a width of
    // 10 needs 3 blocks.
    const uint32_t blocksWide = uint32_t(std::max(1, (image.width + 3) / 4));
    const uint32_t blocksHigh = uint32_t(std::max(1, (image.height + 3) / 4));

    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    PutU32(&out, 124);
    PutU32(&out,
           kDdsCaps | kDdsHeight | kDdsWidth | kDdsPixelFormat | kDdsMipMapCount | (dxt5 ? kDdsLinearSize : kDdsPitch));
    PutU32(&out, uint32_t(image.height));
    PutU32(&out, uint32_t(image.width));
    // This field changes its meaning with the format: the byte size of the whole top level for
    // DXT5, the bytes in one row otherwise. For 10 by 6 that is 3 * 2 * 16 = 96 against 40.
    PutU32(&out, dxt5 ? blocksWide * blocksHigh * 16 : uint32_t(image.width) * 4);
    PutU32(&out, 0);  // depth
    PutU32(&out, uint32_t(levels.size()));
    for (int i = 0; i < 11; ++i)
        PutU32(&out, 0);
    // Pixel format.
    PutU32(&out, 32);
    if (dxt5) {
        PutU32(&out, kPixelFourCc);
        // Packed so that PutU32 writes the letters D, X, T, 5 in reading order.
        PutU32(&out, uint32_t('D') | uint32_t('X') << 8 | uint32_t('T') << 16 | uint32_t('5') << 24);
        for (int i = 0; i < 5; ++i)
            PutU32(&out, 0);
    } else {
        PutU32(&out, kPixelRgb | kPixelAlpha);
        PutU32(&out, 0);
        PutU32(&out, 32);
        // The red, green, blue and alpha masks, in that order. They must agree with the B, G, R, A
        // byte order in which the texels are written below.
        PutU32(&out, 0x00FF0000);
        PutU32(&out, 0x0000FF00);
        PutU32(&out, 0x000000FF);
        PutU32(&out, 0xFF000000);
    }
    // A 1 by 1 picture has a single level and so isn't marked as a mipmap chain.
    PutU32(&out, kCapsTexture | (levels.size() > 1 ? kCapsComplex | kCapsMipMap : 0));
    for (int i = 0; i < 4; ++i)
        PutU32(&out, 0);

    for (const Image& level : levels) {
        std::vector<uint8_t> rgba;
        for (const Colour& c : level.pixels) {
            rgba.push_back(Byte(c.r));
            rgba.push_back(Byte(c.g));
            rgba.push_back(Byte(c.b));
            rgba.push_back(Byte(c.a));
        }
        if (dxt5) {
            // The same flags must go to both squish calls, since they decide the size of the
            // buffer that CompressImage fills. Even a 1 by 1 level takes one 16-byte block.
            const int flags = squish::kDxt5 | squish::kColourIterativeClusterFit;
            std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(level.width, level.height, flags)));
            squish::CompressImage(rgba.data(), level.width, level.height, blocks.data(), flags);
            out.insert(out.end(), blocks.begin(), blocks.end());
        } else {
            for (size_t i = 0; i < rgba.size(); i += 4) {  // a DWORD 0xAARRGGBB, low byte first
                out.push_back(rgba[i + 2]);
                out.push_back(rgba[i + 1]);
                out.push_back(rgba[i]);
                out.push_back(rgba[i + 3]);
            }
        }
    }
    return out;
}

// Returns false with a reason in *error on failure and leaves *error alone on success. The
// extension is matched by case, so "PNG" is refused.
bool SavePicture(const Image& image, const std::string& path, const Params& params, std::string* error)
{
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (extension == "dds") {
        const std::string format = params.Text("format", "argb");
        if (format != "argb" && format != "dxt5") {
            *error = "format must be argb or dxt5";
            return false;
        }
        // Encoding is finished before the file is opened, because "wb" empties an existing file at
        // once.
        const std::vector<uint8_t> bytes = EncodeDds(image, format);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            *error = "cannot be written";
            return false;
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose stands first so that the file is closed even after a short write, and its result
        // counts because buffered bytes may only fail to reach the disk then.
        return (std::fclose(file) == 0 && ok) || (*error = "cannot be written", false);
    }
    if (extension != "bmp" && extension != "png" && extension != "jpg") {
        *error = "the file name must end in .bmp, .png, .jpg or .dds";
        return false;
    }
    // Only a PNG with some transparency gets a fourth channel; the other cases drop alpha and keep
    // the colour as it is, without blending it onto a background.
    const bool alpha = extension == "png" && HasAlpha(image);
    SDL_Surface* surface = ToSurface(image, alpha);
    if (!surface) {
        *error = SDL_GetError();
        return false;
    }
    int result;
    if (extension == "bmp")
        result = SDL_SaveBMP(surface, path.c_str());
    else if (extension == "png")
        result = IMG_SavePNG(surface, path.c_str());
    else
        result = IMG_SaveJPG(surface, path.c_str(), int(params.Number("quality", 90)));
    SDL_FreeSurface(surface);
    if (result != 0)
        *error = SDL_GetError();
    return result == 0;
}
