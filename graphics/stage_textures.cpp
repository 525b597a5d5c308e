// stage_textures.cpp: the stage's ten textures, loaded from the names in its block file into texture
// slots 0..9.
#include "graphics/graphics.h"

void LoadStageTextures(const char* directory)
{
    if (device == nullptr) {
        return;
    }
    for (int t = 0; t < kStageTextureCount; ++t) {
        // A name whose path would leave ./data/ is never opened; its slot keeps its texture.
        char path[256];
        if (!StageTexturePath(directory, stageTextureNames[t], path, sizeof path)) {
            continue;
        }
        // The slot's texture (the start-up placeholder or the previous stage's) goes only when
        // the new one has loaded.
        IDirect3DTexture8* loaded = nullptr;
        HRESULT result = D3DXCreateTextureFromFileExA(device, path, 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, NULL, NULL, &loaded);
        if (FAILED(result) || loaded == nullptr) {
            continue;
        }
        if (textures[kTexStageFirst + t] != nullptr) {
            textures[kTexStageFirst + t]->Release();
        }
        textures[kTexStageFirst + t] = loaded;
    }
}
