// direct3d.cpp: the Direct3D object: the entry point, the adapter's display mode, device creation.
#include "d3d8/d3d8_private.h"

#include <SDL2/SDL.h>

#include <new>

// Provides the root object from which devices are made, and keeps SDL's video subsystem running
// while it lives. Direct3DCreate8 starts video before allocating and stops it again if that fails;
// the last Release makes the matching stop. CreateDevice passes the work to DeviceCreate, whose
// device holds a reference on this object, so video outlasts each device even if the caller
// releases this object first.
IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion)
{
    if (SDKVersion != D3D_SDK_VERSION || TestDirect3DCreateFails()) {
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    D3D8Direct3D* d3d = new (std::nothrow) D3D8Direct3D();
    if (d3d == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    d3d->refs = 1;
    TestCountLive(D3DTestDirect3D, 1);
    return d3d;
}

ULONG WINAPI D3D8Direct3D::AddRef()
{
    return ++refs;
}

ULONG WINAPI D3D8Direct3D::Release()
{
    // Kept in a local, since refs cannot be read after delete.
    ULONG left = --refs;
    if (left == 0) {
        TestCountLive(D3DTestDirect3D, -1);
        delete this;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return left;
}

UINT WINAPI D3D8Direct3D::GetAdapterCount()
{
    return 1;
}

// Sixteen-bit desktops report D3DFMT_R5G6B5; every deeper one is D3DFMT_X8R8G8B8.
HRESULT WINAPI D3D8Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    // Only adapter 0 exists, in line with the count of 1.
    if (Adapter != 0 || pMode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return D3DERR_NOTAVAILABLE;
    }
    pMode->Width = UINT(mode.w);
    pMode->Height = UINT(mode.h);
    // SDL gives 0 for an unknown rate, and that is passed on as 0.
    pMode->RefreshRate = mode.refresh_rate > 0 ? UINT(mode.refresh_rate) : 0;
    pMode->Format = SDL_BITSPERPIXEL(mode.format) <= 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT WINAPI D3D8Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                          D3DPRESENT_PARAMETERS* pPresentationParameters,
                                          IDirect3DDevice8** ppReturnedDeviceInterface)
{
    // Comes before the argument checks, so a call with bad arguments also goes through the
    // requested-failure control.
    if (TestTakeCreateDeviceFailure(DeviceType, BehaviorFlags)) {
        return D3DERR_NOTAVAILABLE;
    }
    if (Adapter != 0 || pPresentationParameters == nullptr || ppReturnedDeviceInterface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3D8Device* device = nullptr;
    HRESULT result = DeviceCreate(this, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters, &device);
    // On failure the caller's pointer is left untouched.
    if (FAILED(result)) {
        return result;
    }
    *ppReturnedDeviceInterface = device;
    return D3D_OK;
}
