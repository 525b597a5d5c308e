// image_decode.cpp: tells BMP, PNG, JPEG and DDS files apart, reads their sizes before any
// memory is spent on them, decodes PNG through libpng, JPEG through libjpeg-turbo and BMP
// through SDL2_image, each within a memory budget, and builds mip levels.
#include "d3dx8/image_decode.h"

#include "d3d8/d3d8_private.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <png.h>
// libjpeg's header needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

HRESULT Refuse(const char** fault, const char* text)
{
    *fault = text;
    return D3DXERR_INVALIDDATA;
}

// The largest input an image library may use for itself while decoding one picture: far above
// what a 4096 by 4096 picture needs (libjpeg's whole-image coefficients for a progressive one
// are some 100 MB), and the bound on what a hostile file can make it ask for.
constexpr size_t kLibraryBudget = 160u << 20;
// The text of a fault that carries numbers: valid until the next decode.
char faultText[160];

}  // namespace

HRESULT RefuseImageSize(const char** fault, DWORD width, DWORD height)
{
    std::snprintf(faultText, sizeof faultText, "%lux%lu is larger than %u texels on a side", (unsigned long)width,
                  (unsigned long)height, kMaxImageSide);
    *fault = faultText;
    return D3DXERR_INVALIDDATA;
}

namespace {

// What the header of a BMP file says, as far as the checks before decoding need it.
struct BmpFacts {
    bool alphaMask;  // an explicit, non-zero alpha mask: only then do texels carry alpha
    DWORD compression;
    DWORD bits;
    DWORD dataAt;
    DWORD colours;  // palette entries the texels may index (0: no palette)
    DWORD width;
    DWORD height;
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
        return RefuseImageSize(fault, DWORD(width), DWORD(height));
    }
    facts->width = DWORD(width);
    facts->height = DWORD(height);
    facts->compression = compression;
    facts->bits = bits;
    facts->dataAt = dataAt;
    facts->colours = 0;
    if (bits <= 8 && bits > 0) {
        DWORD used = headerSize >= 40 ? ReadU32(bytes + 46) : 0;
        DWORD all = 1u << bits;
        facts->colours = used == 0 || used > all ? all : used;
    }
    const DWORD biRle8 = 1;
    const DWORD biRle4 = 2;
    if ((compression == biRle8 && bits != 8) || (compression == biRle4 && bits != 4)) {
        return Refuse(fault, "BMP run-length coding does not match its bit count");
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

HRESULT RefuseWith(const char** fault, const char* what, const char* detail)
{
    std::snprintf(faultText, sizeof faultText, "%s (%s)", what, detail);
    return Refuse(fault, faultText);
}

// The first width * height words of `pixels`, or false when the memory cannot be had.
bool MakePixels(DecodedImage* image, UINT width, UINT height)
{
    image->width = width;
    image->height = height;
    image->pixels.clear();
    return ResizeOrFail(&image->pixels, size_t(width) * height);
}

// Widens a channel of `bits` bits to 8, rounding to the nearest (v * 255 / max).
DWORD WidenChannel(DWORD value, int bits)
{
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    if (bits <= 0) {
        return 0;
    }
    DWORD max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

// PNG: the signature, then the IHDR chunk with the size, big-endian. The size is checked here
// to name it in the fault; libpng's own limits refuse it again.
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
        return RefuseImageSize(fault, width, height);
    }
    return D3D_OK;
}

// libpng's reading state: the file in memory, and what its allocator has handed out.
struct PngSource {
    const BYTE* bytes;
    size_t size;
    size_t at;
    size_t allocated;  // bytes held by libpng now, headers included
    bool outOfMemory;
    char message[96];  // libpng's last error
    std::vector<png_bytep> rows;
};

// Every block libpng asks for carries its size in front, so that the budget is kept exactly.
constexpr size_t kBlockHeader = 16;

png_voidp PngAllocate(png_structp png, png_alloc_size_t bytes)
{
    PngSource* source = static_cast<PngSource*>(png_get_mem_ptr(png));
    if (bytes > kLibraryBudget || source->allocated + bytes + kBlockHeader > kLibraryBudget ||
        !TestAllocationAllowed(bytes)) {
        source->outOfMemory = true;
        return nullptr;
    }
    void* block = std::malloc(bytes + kBlockHeader);
    if (block == nullptr) {
        source->outOfMemory = true;
        return nullptr;
    }
    *static_cast<size_t*>(block) = bytes + kBlockHeader;
    source->allocated += bytes + kBlockHeader;
    return static_cast<BYTE*>(block) + kBlockHeader;
}

void PngFree(png_structp png, png_voidp pointer)
{
    if (pointer == nullptr) {
        return;
    }
    PngSource* source = static_cast<PngSource*>(png_get_mem_ptr(png));
    void* block = static_cast<BYTE*>(pointer) - kBlockHeader;
    source->allocated -= *static_cast<size_t*>(block);
    std::free(block);
}

void PngError(png_structp png, png_const_charp message)
{
    PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) {
        png_error(png, "file cut short");
    }
    std::memcpy(out, source->bytes + source->at, length);
    source->at += length;
}

// Decodes through libpng into 8-bit BGRA rows (0xAARRGGBB words): palettes and grey widened,
// transparency to alpha, 16-bit samples rounded to 8. Nothing here has a destructor, as an
// error returns through longjmp.
HRESULT ReadPng(PngSource* source, DecodedImage* image, const char** fault)
{
    png_structp png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, source, PngError, PngWarning, source, PngAllocate, PngFree);
    if (png == nullptr) {
        return Refuse(fault, "PNG reader cannot be made (out of memory)");
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Refuse(fault, "PNG reader cannot be made (out of memory)");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (source->outOfMemory) {
            *fault = "PNG needs more memory than a picture may take";
            return E_OUTOFMEMORY;
        }
        return RefuseWith(fault, "PNG cannot be decoded", source->message);
    }
    png_set_read_fn(png, source, PngRead);
    // Nothing before the image may cost more than a little: no chunk above 1 MB, few ancillary
    // chunks, and the texts and profiles not even read.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, 1u << 20);
    png_set_chunk_cache_max(png, 128);
    static const png_byte kIgnored[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                        'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        return RefuseImageSize(fault, width, height);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_scale_16(png);  // v * 255 / 65535, rounded
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Refuse(fault, "PNG layout cannot be turned into 32-bit texels");
    }
    if (!MakePixels(image, width, height) || !ResizeOrFail(&source->rows, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *fault = "PNG picture does not fit in memory";
        return E_OUTOFMEMORY;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        source->rows[y] = reinterpret_cast<png_bytep>(image->pixels.data() + size_t(y) * width);
    }
    png_read_image(png, source->rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return D3D_OK;
}

HRESULT DecodePng(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault)
{
    PngSource source = {bytes, size, 0, 0, false, {0}, {}};
    return ReadPng(&source, image, fault);
}

// libjpeg's error handling: faults end the decode through longjmp; a warning that the data ran
// out is remembered (the library would go on and show the rest as grey).
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool cutShort;
    char message[JMSG_LENGTH_MAX];
};

// A progressive file may hold any number of scans, each a pass over the whole picture.
constexpr int kMaxJpegScans = 256;

void JpegFail(j_common_ptr common)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(common->err);
    (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegMessage(j_common_ptr common, int level)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(common->err);
    if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF) {
        errors->cutShort = true;
    }
}

void JpegProgress(j_common_ptr common)
{
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaxJpegScans) {
        JpegErrors* errors = reinterpret_cast<JpegErrors*>(common->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(errors->jump, 1);
    }
}

// Decodes through libjpeg-turbo: the header first, then the size check, then the texels as
// 8-bit BGRA (CMYK pictures, stored inverted as most writers do, converted here).
HRESULT ReadJpeg(const BYTE* bytes, size_t size, bool headerOnly, DecodedImage* image, const char** fault)
{
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    JpegErrors errors;
    jpeg_progress_mgr progress;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.emit_message = JpegMessage;
    errors.cutShort = false;
    errors.message[0] = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        if (errors.cutShort) {
            return Refuse(fault, "JPEG cut short: no end-of-image marker");
        }
        if (errors.manager.msg_code == JERR_OUT_OF_MEMORY) {
            *fault = "JPEG needs more memory than a picture may take";
            return E_OUTOFMEMORY;
        }
        return RefuseWith(fault, "JPEG cannot be decoded", errors.message);
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = long(kLibraryBudget);
    progress.progress_monitor = JpegProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0) {
        jpeg_destroy_decompress(&info);
        return Refuse(fault, "JPEG width or height is 0");
    }
    if (info.image_width > kMaxImageSide || info.image_height > kMaxImageSide) {
        jpeg_destroy_decompress(&info);
        return RefuseImageSize(fault, info.image_width, info.image_height);
    }
    if (headerOnly) {
        image->width = info.image_width;
        image->height = info.image_height;
        jpeg_destroy_decompress(&info);
        return D3D_OK;
    }
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (!MakePixels(image, info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        *fault = "JPEG picture does not fit in memory";
        return E_OUTOFMEMORY;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(image->pixels.data() + size_t(info.output_scanline) * info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (errors.cutShort) {
        jpeg_destroy_decompress(&info);
        return Refuse(fault, "JPEG cut short: no end-of-image marker");
    }
    jpeg_destroy_decompress(&info);
    if (cmyk) {
        for (DWORD& texel : image->pixels) {
            const BYTE* p = reinterpret_cast<const BYTE*>(&texel);
            DWORD k = p[3];
            DWORD r = (DWORD(p[0]) * k + 127) / 255;
            DWORD g = (DWORD(p[1]) * k + 127) / 255;
            DWORD b = (DWORD(p[2]) * k + 127) / 255;
            texel = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    // JCS_EXT_BGRA writes the fourth byte as 0xFF: the texels are opaque as they stand.
    return D3D_OK;
}

// The palette entries a BMP may index: its colour count, or all that its bit count allows.
// RLE8 and RLE4 streams are walked to refuse an index past them, as the uncompressed rows are.
HRESULT CheckBmpRle(const BYTE* bytes, size_t size, DWORD dataAt, DWORD bits, DWORD colours, const char** fault)
{
    size_t at = dataAt;
    bool four = bits == 4;
    while (at + 1 < size) {
        BYTE count = bytes[at];
        BYTE value = bytes[at + 1];
        at += 2;
        if (count > 0) {
            // A run: one index (RLE8) or two alternating ones (RLE4).
            DWORD first = four ? DWORD(value >> 4) : value;
            DWORD second = four ? DWORD(value & 15) : value;
            if (first >= colours || (count > 1 && second >= colours)) {
                return Refuse(fault, "BMP run uses a colour beyond its palette");
            }
            continue;
        }
        if (value == 0) {
            continue;  // end of line
        }
        if (value == 1) {
            return D3D_OK;  // end of picture
        }
        if (value == 2) {
            at += 2;  // a jump right and down
            continue;
        }
        // Absolute: `value` indices, the bytes padded to an even count.
        size_t indexBytes = four ? (size_t(value) + 1) / 2 : value;
        if (at + indexBytes > size) {
            return D3D_OK;  // the decoder ends the picture where the data ends
        }
        for (size_t i = 0; i < value; ++i) {
            DWORD index = four ? DWORD((bytes[at + i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15) : bytes[at + i];
            if (index >= colours) {
                return Refuse(fault, "BMP run uses a colour beyond its palette");
            }
        }
        at += indexBytes + (indexBytes & 1);
    }
    return D3D_OK;
}

// Through SDL's BMP reader; palettes are expanded by blitting into the texels, every other
// layout converted here by its masks, each channel widened to 8 bits by rounding.
HRESULT DecodeBmpWithSdl(const BYTE* bytes, size_t size, bool forceOpaque, DecodedImage* image, const char** fault)
{
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, int(size));
    if (stream == nullptr) {
        return Refuse(fault, "file too large to decode");
    }
    SDL_Surface* decoded = IMG_LoadTyped_RW(stream, 1, "BMP");
    if (decoded == nullptr) {
        return RefuseWith(fault, "BMP cannot be decoded", SDL_GetError());
    }
    if (decoded->w <= 0 || decoded->h <= 0 || decoded->w > int(kMaxImageSide) || decoded->h > int(kMaxImageSide)) {
        SDL_FreeSurface(decoded);
        return Refuse(fault, "decoded picture has a size out of range");
    }
    if (!MakePixels(image, UINT(decoded->w), UINT(decoded->h))) {
        SDL_FreeSurface(decoded);
        *fault = "BMP picture does not fit in memory";
        return E_OUTOFMEMORY;
    }
    const SDL_PixelFormat* format = decoded->format;
    bool converted = true;
    if (format->palette != nullptr) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels.data(), decoded->w, decoded->h, 32,
                                                                 decoded->w * 4, SDL_PIXELFORMAT_ARGB8888);
        converted = target != nullptr && SDL_SetSurfaceBlendMode(decoded, SDL_BLENDMODE_NONE) == 0 &&
                    SDL_BlitSurface(decoded, nullptr, target, nullptr) == 0;
        SDL_FreeSurface(target);
    } else {
        SDL_LockSurface(decoded);
        const int step = format->BytesPerPixel;
        const Uint32 masks[4] = {format->Amask, format->Rmask, format->Gmask, format->Bmask};
        const int shifts[4] = {format->Ashift, format->Rshift, format->Gshift, format->Bshift};
        const int widths[4] = {8 - format->Aloss, 8 - format->Rloss, 8 - format->Gloss, 8 - format->Bloss};
        for (int y = 0; y < decoded->h; ++y) {
            const BYTE* row = static_cast<const BYTE*>(decoded->pixels) + size_t(y) * decoded->pitch;
            DWORD* out = image->pixels.data() + size_t(y) * decoded->w;
            for (int x = 0; x < decoded->w; ++x) {
                Uint32 value = 0;
                for (int i = 0; i < step; ++i) {
                    value |= Uint32(row[x * step + i]) << (8 * i);
                }
                DWORD texel = 0;
                for (int c = 0; c < 4; ++c) {
                    DWORD channel =
                        masks[c] == 0 ? (c == 0 ? 255 : 0) : WidenChannel((value & masks[c]) >> shifts[c], widths[c]);
                    texel |= channel << (24 - 8 * c);
                }
                out[x] = texel;
            }
        }
        SDL_UnlockSurface(decoded);
    }
    SDL_FreeSurface(decoded);
    if (!converted) {
        return Refuse(fault, "BMP cannot be converted to 32-bit ARGB");
    }
    if (forceOpaque) {
        for (DWORD& texel : image->pixels) {
            texel |= 0xff000000u;
        }
    }
    return D3D_OK;
}

}  // namespace

namespace {

HRESULT ReadImage(const BYTE* bytes, size_t size, bool headerOnly, DecodedImage* image, const char** fault)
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
    image->fileMipLevels = 1;
    if (bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' && bytes[3] == ' ') {
        return ReadDds(bytes, size, headerOnly, image, fault);
    }
    if (bytes[0] == 'B' && bytes[1] == 'M') {
        BmpFacts facts;
        HRESULT result = CheckBmp(bytes, size, &facts, fault);
        if (SUCCEEDED(result) && (facts.compression == 1 || facts.compression == 2)) {
            result = CheckBmpRle(bytes, size, facts.dataAt, facts.bits, facts.colours, fault);
        }
        if (FAILED(result)) {
            return result;
        }
        image->fileFormat = D3DXIFF_BMP;
        image->fileTexelFormat = facts.alphaMask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        if (headerOnly) {
            image->width = facts.width;
            image->height = facts.height;
            return D3D_OK;
        }
        // Every texel is opaque unless the file gives an alpha mask of its own.
        return DecodeBmpWithSdl(bytes, size, !facts.alphaMask, image, fault);
    }
    const BYTE pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (size >= 8 && std::equal(pngSignature, pngSignature + 8, bytes)) {
        HRESULT result = CheckPng(bytes, size, fault);
        if (FAILED(result)) {
            return result;
        }
        image->fileFormat = D3DXIFF_PNG;
        image->fileTexelFormat = D3DFMT_A8R8G8B8;
        if (headerOnly) {
            image->width = ReadBigU32(bytes + 16);
            image->height = ReadBigU32(bytes + 20);
            return D3D_OK;
        }
        return DecodePng(bytes, size, image, fault);
    }
    if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        image->fileFormat = D3DXIFF_JPG;
        image->fileTexelFormat = D3DFMT_X8R8G8B8;
        return ReadJpeg(bytes, size, headerOnly, image, fault);
    }
    return Refuse(fault, "not a BMP, PNG, JPEG or DDS file");
}

}  // namespace

HRESULT DecodeImage(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault)
{
    return ReadImage(bytes, size, false, image, fault);
}

HRESULT InspectImage(const BYTE* bytes, size_t size, DecodedImage* image, const char** fault)
{
    image->pixels.clear();
    return ReadImage(bytes, size, true, image, fault);
}

void BuildNextMipLevel(const DWORD* above, UINT width, UINT height, size_t aboveStride, DWORD* below,
                       size_t belowStride)
{
    UINT nextWidth = width > 1 ? width / 2 : 1;
    UINT nextHeight = height > 1 ? height / 2 : 1;
    UINT across = width > 1 ? 2 : 1;
    UINT down = height > 1 ? 2 : 1;
    UINT count = across * down;
    if (count == 4) {
        // Two channels at a time in 16-bit lanes (four sums of at most 255 and the rounding
        // fit): the same (sum + 2) / 4 per channel as below.
        for (UINT y = 0; y < nextHeight; ++y) {
            const DWORD* top = above + size_t(2 * y) * aboveStride;
            const DWORD* bottom = top + aboveStride;
            DWORD* out = below + size_t(y) * belowStride;
            for (UINT x = 0; x < nextWidth; ++x) {
                const DWORD a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
                const DWORD even =
                    (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu) + 0x00020002u;
                const DWORD odd = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                                  ((d >> 8) & 0x00FF00FFu) + 0x00020002u;
                out[x] = ((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8);
            }
        }
        return;
    }
    for (UINT y = 0; y < nextHeight; ++y) {
        for (UINT x = 0; x < nextWidth; ++x) {
            DWORD sums[4] = {0, 0, 0, 0};
            for (UINT j = 0; j < down; ++j) {
                const DWORD* row = above + size_t(y * down + j) * aboveStride;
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
            below[size_t(y) * belowStride + x] = out;
        }
    }
}
