// texture_loader.cpp: D3DXCreateTextureFromFileExA and D3DXCreateTextureFromFileInMemoryEx:
// read a picture file (or take its bytes), decode it and make a D3DFMT_A8R8G8B8 texture with
// its full box-filtered mip chain. A picture that cannot be loaded is named on standard error
// with its fault, as the debug runtime reports it.
#include "d3dx8/image_decode.h"

#include "d3d8/d3d8_private.h"
#include "win32/win32_private.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// No picture file the loader accepts comes near this (4096 by 4096 uncompressed with a full
// chain of stored levels is about 90 MB); it bounds what a bad file can make it read.
constexpr DWORD kMaxFileBytes = 96 << 20;

// The whole file, or a negative result with the fault written. The file is opened without
// waiting (a FIFO or a device never blocks the caller) and must be a regular file on the
// handle that is read, not merely by its name beforehand.
HRESULT ReadWholeFile(const char* path, ZeroedBytes* bytes, const char** fault)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *fault = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "no such file" : "cannot be opened";
        return D3DERR_NOTFOUND;
    }
    HRESULT result = D3D_OK;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        *fault = "not a regular file";
        result = D3DERR_NOTFOUND;
    } else if (size == INVALID_FILE_SIZE) {
        *fault = "cannot be opened";
        result = D3DERR_NOTFOUND;
    } else if (high != 0 || size > kMaxFileBytes) {
        *fault = "file larger than any picture the loader takes (96 MB)";
        result = D3DXERR_INVALIDDATA;
    } else if (!ResizeOrFail(bytes, size)) {
        *fault = "file does not fit in memory";
        result = E_OUTOFMEMORY;
    }
    // One read of the size the file had; a file that shrank meanwhile is cut short.
    DWORD got = 0;
    if (SUCCEEDED(result) && (!ReadFile(file, bytes->data(), size, &got, NULL) || got != size)) {
        *fault = "cannot be read";
        result = D3DERR_NOTFOUND;
    }
    CloseHandle(file);
    return result;
}

// One line on standard error for a picture that could not be loaded.
HRESULT Report(const char* path, HRESULT result, const char* fault)
{
    std::fprintf(stderr, "%s: %s\n", path, fault != nullptr ? fault : "cannot be loaded");
    return result;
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

// The name a picture held in memory is reported by: the file its bytes were read from, when
// the platform read them.
const char* NameOfBytes(LPCVOID bytes, UINT size)
{
    const char* name = Win32NameOfBytesRead(bytes, size);
    return name != nullptr ? name : "picture in memory";
}

HRESULT GetInfo(const BYTE* bytes, size_t size, const char* name, D3DXIMAGE_INFO* info)
{
    DecodedImage image;
    const char* fault = nullptr;
    const HRESULT result = InspectImage(bytes, size, &image, &fault);
    if (FAILED(result)) {
        return Report(name, result, fault);
    }
    FillInfo(image, info);
    return D3D_OK;
}

// The levels below the first, each built from the one above straight into the texture's own
// memory while the one above is still locked. Level 0 is locked on entry; every level is
// unlocked (so sent to OpenGL) on return.
HRESULT FillLowerLevels(IDirect3DTexture8* texture, UINT levels, D3DLOCKED_RECT above, UINT width, UINT height)
{
    for (UINT level = 1; level < levels; ++level) {
        D3DLOCKED_RECT below;
        if (FAILED(texture->LockRect(level, &below, nullptr, 0))) {
            texture->UnlockRect(level - 1);
            return D3DERR_INVALIDCALL;
        }
        BuildNextMipLevel(static_cast<const DWORD*>(above.pBits), width, height, size_t(above.Pitch) / sizeof(DWORD),
                          static_cast<DWORD*>(below.pBits), size_t(below.Pitch) / sizeof(DWORD));
        texture->UnlockRect(level - 1);
        above = below;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return SUCCEEDED(texture->UnlockRect(levels - 1)) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Width, height and mip levels of 0 or D3DX_DEFAULT come from the file (the chain in full);
// the stand-in does not resample, so any other width or height must be the file's own.
// A colour key turns the texels equal to it (alpha included) into transparent black.
// The texture is made from the picture's headers, and the picture decoded straight into its
// first level: one decoded copy, and OpenGL's taken only after it. `file`, when given, holds
// `bytes` and goes once they are decoded.
HRESULT CreateTexture(IDirect3DDevice8* device, ZeroedBytes* file, const BYTE* bytes, size_t size, const char* name,
                      UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                      D3DCOLOR colorKey, D3DXIMAGE_INFO* info, IDirect3DTexture8** out)
{
    if ((format != D3DFMT_A8R8G8B8 && format != D3DFMT_UNKNOWN && format != D3DFORMAT(D3DX_DEFAULT)) || usage != 0 ||
        (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM)) {
        return D3DERR_INVALIDCALL;
    }
    // The device's largest texture bounds every picture, before a byte of it is decoded.
    D3DCAPS8 caps;
    if (FAILED(device->GetDeviceCaps(&caps))) {
        return D3DERR_INVALIDCALL;
    }
    DecodedImage headers;
    const char* fault = nullptr;
    HRESULT result = InspectImage(bytes, size, &headers, &fault);
    if (FAILED(result)) {
        return Report(name, result, fault);
    }
    if (headers.width > caps.MaxTextureWidth || headers.height > caps.MaxTextureHeight) {
        RefuseImageSize(&fault, headers.width, headers.height);
        return Report(name, D3DXERR_INVALIDDATA, fault);
    }
    if ((width != 0 && width != D3DX_DEFAULT && width != headers.width) ||
        (height != 0 && height != D3DX_DEFAULT && height != headers.height)) {
        return D3DERR_INVALIDCALL;
    }
    UINT fullChain = 1;
    for (UINT larger = headers.width > headers.height ? headers.width : headers.height; larger > 1; larger >>= 1) {
        ++fullChain;
    }
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels > fullChain ? fullChain : mipLevels;

    IDirect3DTexture8* texture = nullptr;
    result = device->CreateTexture(headers.width, headers.height, levels, 0, D3DFMT_A8R8G8B8, pool, &texture);
    if (FAILED(result)) {
        return Report(name, result,
                      result == E_OUTOFMEMORY ? "texture does not fit in memory" : "texture cannot be made");
    }
    D3DLOCKED_RECT first;
    if (FAILED(texture->LockRect(0, &first, nullptr, 0))) {
        texture->Release();
        return Report(name, D3DERR_INVALIDCALL, "texture cannot be filled");
    }
    // Rows without a gap between them take the picture as the decoder writes it.
    const size_t texels = size_t(headers.width) * headers.height;
    DWORD* const place =
        UINT(first.Pitch) == headers.width * sizeof(DWORD) ? static_cast<DWORD*>(first.pBits) : nullptr;
    DecodedImage image = {0, 0, DecodedTexels(ZeroedAllocator<DWORD>(place, texels)), D3DXIFF_BMP, D3DFMT_UNKNOWN, 1};
    result = DecodeImage(bytes, size, &image, &fault);
    if (SUCCEEDED(result) && (image.width != headers.width || image.height != headers.height)) {
        fault = "decoded picture differs in size from its headers";
        result = D3DXERR_INVALIDDATA;
    }
    if (FAILED(result)) {
        texture->UnlockRect(0);
        texture->Release();
        return Report(name, result, fault);
    }
    if (file != nullptr) {
        ZeroedBytes().swap(*file);
    }
    if (image.pixels.data() != first.pBits) {
        for (UINT y = 0; y < image.height; ++y) {
            std::memcpy(static_cast<BYTE*>(first.pBits) + size_t(y) * first.Pitch,
                        image.pixels.data() + size_t(y) * image.width, size_t(image.width) * sizeof(DWORD));
        }
        image.pixels.clear();
        image.pixels.shrink_to_fit();
    }
    if (colorKey != 0) {
        for (UINT y = 0; y < image.height; ++y) {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(first.pBits) + size_t(y) * first.Pitch);
            for (UINT x = 0; x < image.width; ++x) {
                row[x] = row[x] == colorKey ? 0 : row[x];
            }
        }
    }
    if (FAILED(FillLowerLevels(texture, levels, first, image.width, image.height))) {
        texture->Release();
        return Report(name, D3DERR_INVALIDCALL, "texture cannot be filled");
    }
    if (info != nullptr) {
        FillInfo(image, info);
    }
    *out = texture;
    return D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    if (pSrcFile == nullptr || pSrcInfo == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    ZeroedBytes bytes;  // read over at once: not zeroed first
    const char* fault = nullptr;
    HRESULT result = ReadWholeFile(pSrcFile, &bytes, &fault);
    if (FAILED(result)) {
        return Report(pSrcFile, result, fault);
    }
    return GetInfo(bytes.data(), bytes.size(), pSrcFile, pSrcInfo);
}

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo)
{
    if (pSrcData == nullptr || pSrcInfo == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return GetInfo(static_cast<const BYTE*>(pSrcData), SrcDataSize, NameOfBytes(pSrcData, SrcDataSize), pSrcInfo);
}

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
    ZeroedBytes bytes;  // read over at once: not zeroed first
    const char* fault = nullptr;
    HRESULT result = ReadWholeFile(pSrcFile, &bytes, &fault);
    if (FAILED(result)) {
        return Report(pSrcFile, result, fault);
    }
    return CreateTexture(pDevice, &bytes, bytes.data(), bytes.size(), pSrcFile, Width, Height, MipLevels, Usage, Format,
                         Pool, ColorKey, pSrcInfo, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   IDirect3DTexture8** ppTexture)
{
    (void)Filter;
    (void)MipFilter;
    (void)pPalette;
    if (pDevice == nullptr || pSrcData == nullptr || ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return CreateTexture(pDevice, nullptr, static_cast<const BYTE*>(pSrcData), SrcDataSize,
                         NameOfBytes(pSrcData, SrcDataSize), Width, Height, MipLevels, Usage, Format, Pool, ColorKey,
                         pSrcInfo, ppTexture);
}
