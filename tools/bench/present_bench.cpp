// present_bench.cpp: what showing a frame costs at each way the window shows it: as it is, at
// whole factors, and fullscreen on common displays (letterboxed, whole or smoothed).
#include "bench_device.h"

#include <d3d8.h>
#include <scripted.h>
#include <windows.h>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>

namespace {

LRESULT CALLBACK PresentWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Arguments: the whole factor, or 0 with a fullscreen display's width and height.
void Present(benchmark::State& state)
{
    // The hint must be set before SDL first opens its video driver, which is why it comes ahead of
    // the window and the device.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ScriptedReset();
    int factor = int(state.range(0));
    if (factor > 0) {
        ScriptedSetWindowScale(factor);
    } else {
        ScriptedSetFullscreenDisplay(int(state.range(1)), int(state.range(2)));
    }
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PresentWindowProcedure;
    wc.lpszClassName = "present";
    RegisterClassExA(&wc);
    // The frame and caption sizes are added on so that the client area comes out at 640 by 480,
    // the size of the picture.
    HWND window = CreateWindowExA(0, "present", "present", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                  640 + 2 * GetSystemMetrics(SM_CXDLGFRAME),
                                  480 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION), nullptr,
                                  nullptr, nullptr, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params = GamePresentParameters();
    IDirect3DDevice8* device = nullptr;
    if (window == nullptr || d3d == nullptr ||
        FAILED(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device))) {
        state.SkipWithError("no device");
        return;
    }
    RECT dest = {0, 0, 640, 480};
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF004040, 1.0f, 0);
        device->Present(nullptr, &dest, window, nullptr);
        // Waits until OpenGL has finished, so that an iteration counts the drawing itself and not
        // just the queueing of commands.
        glFinish();
    }
    // The device goes before the object that created it, and the reset ends the scale or display
    // scripted for this set of arguments.
    device->Release();
    d3d->Release();
    ScriptedReset();
}

BENCHMARK(Present)
    ->ArgNames({"factor", "fullscreen_w", "h"})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({3, 0, 0})
    ->Args({0, 1920, 1080})
    ->Args({0, 1280, 1024})
    ->Args({0, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace
