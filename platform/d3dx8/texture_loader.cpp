// texture_loader.cpp: D3DXCreateTextureFromFileExA: reads a picture file, decodes it and makes
// a D3DFMT_A8R8G8B8 texture with its full box-filtered mip chain.
#include "d3dx8/image_decode.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// No picture file the loader accepts comes near this (8192 by 8192 uncompressed with a
// full chain is about 360 MB); it bounds what a bad file can make it allocate.
constexpr std::uintmax_t kMaxFileBytes = 512u << 20;

// The whole file, or false when it is missing, not a regular file, too large or unreadable.
bool ReadWholeFile(const char* path, std::vector<BYTE>* bytes)
{
    std::error_code error;
    std::filesystem::path p(path);
    if (!std::filesystem::is_regular_file(p, error)) {
        return false;
    }
    std::uintmax_t size = std::filesystem::file_size(p, error);
    if (error || size > kMaxFileBytes) {
        return false;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bytes->resize(size_t(size));
    size_t read = size > 0 ? std::fread(bytes->data(), 1, bytes->size(), file) : 0;
    // Nothing more than the size said (the file may not grow under us).
    bool whole = read == bytes->size() && std::fgetc(file) == EOF;
    std::fclose(file);
    return whole;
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

}  // namespace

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
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(pSrcFile, &bytes)) {
        return D3DERR_NOTFOUND;
    }
    DecodedImage image;
    const char* fault = nullptr;
    HRESULT result = DecodeImage(bytes.data(), bytes.size(), &image, &fault);
    if (FAILED(result)) {
        return result;
    }
    bytes.clear();
    bytes.shrink_to_fit();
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
        return result;
    }
    std::vector<DWORD> below;
    UINT width = image.width;
    UINT height = image.height;
    bool filled = FillLevel(texture, 0, image.pixels.data(), width, height);
    for (UINT level = 1; filled && level < levels; ++level) {
        below.resize(size_t(width > 1 ? width / 2 : 1) * (height > 1 ? height / 2 : 1));
        BuildNextMipLevel(image.pixels.data(), width, height, below.data());
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        image.pixels.swap(below);
        filled = FillLevel(texture, level, image.pixels.data(), width, height);
    }
    if (!filled) {
        texture->Release();
        return D3DERR_INVALIDCALL;
    }
    if (pSrcInfo != nullptr) {
        pSrcInfo->Width = image.width;
        pSrcInfo->Height = image.height;
        pSrcInfo->Depth = 1;
        pSrcInfo->MipLevels = image.fileMipLevels;
        pSrcInfo->Format = image.fileTexelFormat;
        pSrcInfo->ResourceType = D3DRTYPE_TEXTURE;
        pSrcInfo->ImageFileFormat = image.fileFormat;
    }
    *ppTexture = texture;
    return D3D_OK;
}
