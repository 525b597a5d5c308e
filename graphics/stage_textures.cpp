// stage_textures.cpp: the stage's ten textures, loaded from the names in its block file into texture
// slots 0..9, within the stage's texture memory budget.
#include "graphics/graphics.h"

#include <cstdio>
#include <vector>

namespace {

// Texture memory the stage's ten slots may hold together, in bytes. A managed texture's
// levels are held twice, the pool's copy in system memory beside the device's own, and both
// count.
constexpr size_t kStageTextureBudget = size_t(512) << 20;
constexpr size_t kCopiesPerTexture = 2;

size_t TextureBytes(IDirect3DTexture8* texture)
{
    if (texture == nullptr) {
        return 0;
    }
    size_t bytes = 0;
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(texture->GetLevelDesc(level, &desc))) {
            bytes += desc.Size;
        }
    }
    return bytes * kCopiesPerTexture;
}

// What a width by height 32-bit texture with its full chain will take.
size_t PictureBytes(UINT width, UINT height)
{
    size_t bytes = 0;
    for (;;) {
        bytes += size_t(width) * height * 4;
        if (width == 1 && height == 1) {
            return bytes * kCopiesPerTexture;
        }
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

// Whether `bytes` more in slot t keeps the stage's textures within the budget: the other slots
// count with what they hold now.
bool FitsBudget(int t, size_t bytes, const char* path)
{
    size_t held = 0;
    for (int other = 0; other < kStageTextureCount; ++other) {
        held += other == t ? 0 : TextureBytes(textures[kTexStageFirst + other]);
    }
    if (held + bytes <= kStageTextureBudget) {
        return true;
    }
    std::fprintf(stderr, "%s: %zu MB of texture would take the stage's textures past %zu MB\n", path,
                 (bytes + (size_t(1) << 20) - 1) >> 20, kStageTextureBudget >> 20);
    return false;
}

}  // namespace

int ReadPictureFile(const char* path, std::vector<unsigned char>* bytes)
{
    const char* fault = nullptr;
    if (!ReadDataFile(kDataDirectory, path, kMaxPictureFileBytes, bytes, &fault)) {
        std::fprintf(stderr, "%s: %s\n", path, fault);
        return 0;
    }
    return 1;
}

void LoadStageTextures(const char* directory)
{
    if (device == nullptr) {
        return;
    }
    for (int t = 0; t < kStageTextureCount; ++t) {
        // A name whose path would leave ./data/ is never opened; its slot keeps its texture.
        // The file is read once, through the handle that was checked.
        std::vector<unsigned char> bytes;
        char path[256];
        if (!StageTexturePath(kDataDirectory, directory, stageTextureNames[t], path, sizeof path) ||
            !ReadPictureFile(path, &bytes)) {
            continue;
        }
        // The picture's size, from its headers, must fit the budget before it is decoded; a
        // picture that would pass it is refused, and its slot keeps what it had.
        D3DXIMAGE_INFO info;
        if (FAILED(D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), &info)) ||
            !FitsBudget(t, PictureBytes(info.Width, info.Height), path)) {
            continue;
        }
        // The slot's texture (the start-up placeholder or the previous stage's) goes only when
        // the new one has loaded.
        IDirect3DTexture8* loaded = nullptr;
        HRESULT result = D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), 0, 0, 0, 0,
                                                             D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                             D3DX_FILTER_LINEAR, 0, NULL, NULL, &loaded);
        std::vector<unsigned char>().swap(bytes);
        if (FAILED(result) || loaded == nullptr) {
            continue;
        }
        // The texture made is what counts, whatever the headers said.
        if (!FitsBudget(t, TextureBytes(loaded), path)) {
            loaded->Release();
            continue;
        }
        if (textures[kTexStageFirst + t] != nullptr) {
            textures[kTexStageFirst + t]->Release();
        }
        textures[kTexStageFirst + t] = loaded;
    }
}
