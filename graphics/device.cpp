// device.cpp: the Direct3D device with its 14 shared textures and two fonts, their creation
// and release, and the two text operations.
#include "graphics/graphics.h"

#include "shell/shell.h"
#include "stage/stage.h"

#include <cstring>

// The Direct3D object and the device: created by InitDirect3D, released by ReleaseDirect3D.
IDirect3D8* direct3D;
IDirect3DDevice8* device;
// The presentation parameters the device was created with; Reset passes them again.
D3DPRESENT_PARAMETERS presentParams;
// Shared textures, start-up to shut-down; slots 0..9 are replaced at every stage load.
IDirect3DTexture8* textures[kTextureCount];
// The small and the large font, created by InitGame, released by ShutdownGame.
ID3DXFont* fonts[kFontCount];

const char* const kTextureFiles[kTextureCount] = {
    "./data/null.bmp",    "./data/null.bmp",     "./data/null.bmp", "./data/null.bmp",  "./data/null.bmp",
    "./data/null.bmp",    "./data/null.bmp",     "./data/null.bmp", "./data/null.bmp",  "./data/null.bmp",
    "./data/quillan.dds", "./data/quillan2.dds", "./data/fai.dds",  "./data/title.bmp",
};

// "Direct3Dの作成に失敗しました", "Direct3Dの初期化に失敗しました" (code page 932).
static const char kCreateFailedText[] =
    "Direct3D"
    "\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
static const char kInitFailedText[] =
    "Direct3D"
    "\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// "ＭＳ ゴシック" (code page 932), the face the fonts ask for.
static const char kFontFaceName[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
static_assert(sizeof kFontFaceName == 14, "13 bytes and the terminating zero");

constexpr int kBackBufferWidth = 640;
constexpr int kBackBufferHeight = 480;

int InitDirect3D(void)
{
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (direct3D == nullptr) {
        MessageBoxA(NULL, kCreateFailedText, "ERROR", MB_ICONERROR);
        return 0;
    }

    // Without the display mode the back buffer's format is unknown: that ends start-up as a
    // failed device creation does.
    D3DDISPLAYMODE mode;
    std::memset(&mode, 0, sizeof mode);
    if (FAILED(direct3D->GetAdapterDisplayMode(0, &mode))) {
        MessageBoxA(NULL, kInitFailedText, "ERROR", MB_ICONERROR);
        return 0;
    }

    std::memset(&presentParams, 0, sizeof presentParams);
    presentParams.BackBufferWidth = kBackBufferWidth;
    presentParams.BackBufferHeight = kBackBufferHeight;
    presentParams.BackBufferFormat = mode.Format;
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParams.SwapEffect = D3DSWAPEFFECT_COPY;
    presentParams.hDeviceWindow = NULL;
    presentParams.Windowed = TRUE;
    presentParams.EnableAutoDepthStencil = TRUE;
    presentParams.AutoDepthStencilFormat = D3DFMT_D16;
    presentParams.Flags = 0;
    presentParams.FullScreen_RefreshRateInHz = 0;
    presentParams.FullScreen_PresentationInterval = 0;

    // Hardware vertex processing, then software, then the reference rasteriser.
    static const D3DDEVTYPE kTypes[3] = {D3DDEVTYPE_HAL, D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
    static const DWORD kBehaviour[3] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    int created = 0;
    for (int attempt = 0; attempt < 3 && !created; ++attempt) {
        if (!FAILED(
                direct3D->CreateDevice(0, kTypes[attempt], mainWindow, kBehaviour[attempt], &presentParams, &device))) {
            created = 1;
        }
    }
    if (!created) {
        MessageBoxA(NULL, kInitFailedText, "ERROR", MB_ICONERROR);
        return 0;
    }

    for (int slot = 0; slot < kTextureCount; ++slot) {
        // The file the name means in a data folder copied from Windows (its letter case may differ).
        const char* name = kTextureFiles[slot] + std::strlen(kDataDirectory);
        char path[256];
        if (!ResolveDataPath(kDataDirectory, kDataDirectory, name, int(std::strlen(name)), path, sizeof path)) {
            continue;
        }
        std::vector<unsigned char> bytes;
        if (ReadPictureFile(path, &bytes)) {
            D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, NULL, NULL,
                                                &textures[slot]);
        }
    }
    return 1;
}

void ReleaseDirect3D(void)
{
    for (int slot = 0; slot < kTextureCount; ++slot) {
        if (textures[slot] != nullptr) {
            textures[slot]->Release();
            textures[slot] = nullptr;
        }
    }
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
}

HRESULT CreateGameFont(int slot, int height)
{
    LOGFONTA description;
    std::memset(&description, 0, sizeof description);
    description.lfHeight = height;
    description.lfWidth = 0;
    description.lfEscapement = 0;
    description.lfOrientation = 0;
    description.lfWeight = 500;
    description.lfItalic = 0;
    description.lfUnderline = 0;
    description.lfStrikeOut = 0;
    description.lfCharSet = SHIFTJIS_CHARSET;
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DRAFT_QUALITY;
    description.lfPitchAndFamily = FIXED_PITCH;
    std::memcpy(description.lfFaceName, kFontFaceName, sizeof kFontFaceName);
    return D3DXCreateFontIndirect(device, &description, &fonts[slot]);
}

void DrawTextAt(const char* text, int x, int y, D3DCOLOR colour, int slot)
{
    if (fonts[slot] == nullptr) {
        return;
    }
    RECT area = {x, y, kBackBufferWidth, kBackBufferHeight};
    fonts[slot]->DrawTextA(text, -1, &area, DT_LEFT, colour);
}

void DrawTextCentered(const char* text, int left, int right, int top, D3DCOLOR colour, int slot)
{
    if (fonts[slot] == nullptr) {
        return;
    }
    RECT area = {left, top, right, kBackBufferHeight};
    fonts[slot]->DrawTextA(text, -1, &area, DT_CENTER, colour);
}
