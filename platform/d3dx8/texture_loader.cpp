// texture_loader.cpp: D3DXCreateTextureFromFileExA: reads a picture file, decodes it and makes
// a D3DFMT_A8R8G8B8 texture with its full box-filtered mip chain. A picture that cannot be
// loaded is named on standard error with its fault, as the debug runtime reports it.
#include "d3dx8/image_decode.h"

#include "d3d8/d3d8_private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// No picture file the loader accepts comes near this (4096 by 4096 uncompressed with a full
// chain of stored levels is about 90 MB); it bounds what a bad file can make it read.
constexpr off_t kMaxFileBytes = 96 << 20;

// The whole file, or a negative result with the fault written. The file is opened without
// waiting (a FIFO or a device never blocks the caller) and must be a regular file on the
// handle that is read, not merely by its name beforehand.
HRESULT ReadWholeFile(const char* path, std::vector<BYTE>* bytes, const char** fault)
{
    int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        *fault = errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be opened";
        return D3DERR_NOTFOUND;
    }
    struct stat status;
    HRESULT result = D3D_OK;
    if (fstat(file, &status) != 0) {
        *fault = "cannot be opened";
        result = D3DERR_NOTFOUND;
    } else if (!S_ISREG(status.st_mode)) {
        *fault = "not a regular file";
        result = D3DERR_NOTFOUND;
    } else if (status.st_size > kMaxFileBytes) {
        *fault = "file larger than any picture the loader takes (96 MB)";
        result = D3DXERR_INVALIDDATA;
    } else if (!ResizeOrFail(bytes, size_t(status.st_size))) {
        *fault = "file does not fit in memory";
        result = E_OUTOFMEMORY;
    }
    size_t done = 0;
    while (SUCCEEDED(result) && done < bytes->size()) {
        ssize_t got = read(file, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            *fault = "cannot be read";
            result = D3DERR_NOTFOUND;
            break;
        }
        done += size_t(got);
    }
    // Nothing more than the size said (the file may not grow under us).
    BYTE more = 0;
    if (SUCCEEDED(result) && read(file, &more, 1) != 0) {
        *fault = "changed while it was read";
        result = D3DERR_NOTFOUND;
    }
    close(file);
    return result;
}

// One line on standard error for a picture that could not be loaded.
HRESULT Report(const char* path, HRESULT result, const char* fault)
{
    std::fprintf(stderr, "%s: %s\n", path, fault != nullptr ? fault : "cannot be loaded");
    return result;
}

bool FillLevel(IDirect3DTexture8* texture, UINT level, const DWORD* pixels, UINT width, UINT height)
{
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
        return false;
    }
    for (UINT y = 0; y < height; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch);
        std::copy(pixels + size_t(y) * width, pixels + size_t(y + 1) * width, row);
    }
    return SUCCEEDED(texture->UnlockRect(level));
}

void FillInfo(const DecodedImage& image, D3DXIMAGE_INFO* info)
{
    info->Width = image.width;
    info->Height = image.height;
    info->Depth = 1;
    info->MipLevels = image.fileMipLevels;
    info->Format = image.fileTexelFormat;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = image.fileFormat;
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    if (pSrcFile == nullptr || pSrcInfo == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<BYTE> bytes;
    const char* fault = nullptr;
    HRESULT result = ReadWholeFile(pSrcFile, &bytes, &fault);
    if (FAILED(result)) {
        return Report(pSrcFile, result, fault);
    }
    DecodedImage image;
    result = InspectImage(bytes.data(), bytes.size(), &image, &fault);
    if (FAILED(result)) {
        return Report(pSrcFile, result, fault);
    }
    FillInfo(image, pSrcInfo);
    return D3D_OK;
}

// Width, height and mip levels of 0 or D3DX_DEFAULT come from the file (the chain in full);
// the stand-in does not resample, so any other width or height must be the file's own.
// A colour key turns the texels equal to it (alpha included) into transparent black.
HRESULT WINAPI D3DXCreateTextureFromFileExA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture8** ppTexture)
{
    (void)Filter;
    (void)MipFilter;
    (void)pPalette;
    if (pDevice == nullptr || pSrcFile == nullptr || ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if ((Format != D3DFMT_A8R8G8B8 && Format != D3DFMT_UNKNOWN && Format != D3DFORMAT(D3DX_DEFAULT)) || Usage != 0 ||
        (Pool != D3DPOOL_MANAGED && Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_SYSTEMMEM)) {
        return D3DERR_INVALIDCALL;
    }
    // The device's largest texture bounds every picture, before a byte of it is decoded.
    D3DCAPS8 caps;
    if (FAILED(pDevice->GetDeviceCaps(&caps))) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<BYTE> bytes;
    const char* fault = nullptr;
    HRESULT result = ReadWholeFile(pSrcFile, &bytes, &fault);
    if (FAILED(result)) {
        return Report(pSrcFile, result, fault);
    }
    DecodedImage image;
    result = DecodeImage(bytes.data(), bytes.size(), &image, &fault);
    if (FAILED(result)) {
        return Report(pSrcFile, result, fault);
    }
    // The file goes before the texture is made: one decoded copy at a time.
    std::vector<BYTE>().swap(bytes);
    if (image.width > caps.MaxTextureWidth || image.height > caps.MaxTextureHeight) {
        RefuseImageSize(&fault, image.width, image.height);
        return Report(pSrcFile, D3DXERR_INVALIDDATA, fault);
    }
    if ((Width != 0 && Width != D3DX_DEFAULT && Width != image.width) ||
        (Height != 0 && Height != D3DX_DEFAULT && Height != image.height)) {
        return D3DERR_INVALIDCALL;
    }
    UINT fullChain = 1;
    for (UINT larger = image.width > image.height ? image.width : image.height; larger > 1; larger >>= 1) {
        ++fullChain;
    }
    UINT levels = MipLevels == 0 || MipLevels == D3DX_DEFAULT || MipLevels > fullChain ? fullChain : MipLevels;
    if (ColorKey != 0) {
        for (DWORD& texel : image.pixels) {
            if (texel == ColorKey) {
                texel = 0;
            }
        }
    }

    IDirect3DTexture8* texture = nullptr;
    result = pDevice->CreateTexture(image.width, image.height, levels, 0, D3DFMT_A8R8G8B8, Pool, &texture);
    if (FAILED(result)) {
        return Report(pSrcFile, result,
                      result == E_OUTOFMEMORY ? "texture does not fit in memory" : "texture cannot be made");
    }
    std::vector<DWORD> below;
    UINT width = image.width;
    UINT height = image.height;
    bool filled = FillLevel(texture, 0, image.pixels.data(), width, height);
    bool allocated = true;
    for (UINT level = 1; filled && level < levels; ++level) {
        // Each level is built from the one above, in a buffer a quarter its size.
        allocated = ResizeOrFail(&below, size_t(width > 1 ? width / 2 : 1) * (height > 1 ? height / 2 : 1));
        if (!allocated) {
            break;
        }
        BuildNextMipLevel(image.pixels.data(), width, height, below.data());
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        image.pixels.swap(below);
        filled = FillLevel(texture, level, image.pixels.data(), width, height);
    }
    if (!allocated) {
        texture->Release();
        return Report(pSrcFile, E_OUTOFMEMORY, "mip levels do not fit in memory");
    }
    if (!filled) {
        texture->Release();
        return Report(pSrcFile, D3DERR_INVALIDCALL, "texture cannot be filled");
    }
    if (pSrcInfo != nullptr) {
        FillInfo(image, pSrcInfo);
    }
    *ppTexture = texture;
    return D3D_OK;
}
