// bench_device.h: the presentation parameters the game makes its device with (640 by 480,
// windowed, a 16-bit depth buffer), for the benchmarks and tests that make one of their own.
#pragma once

#include <d3d8.h>

#include <cstring>

inline D3DPRESENT_PARAMETERS GamePresentParameters()
{
    D3DPRESENT_PARAMETERS params;
    std::memset(&params, 0, sizeof params);
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return params;
}
