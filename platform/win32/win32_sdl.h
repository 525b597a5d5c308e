// win32_sdl.h: what the rest of the platform layer may ask of the window service.
#pragma once

#include <windows.h>

struct SDL_Window;

// The SDL window behind a window handle, or null for a null or unknown one. A destroyed
// window's SDL window stays (hidden) until the end of the process, so that what draws on it
// can still be released after the close button.
SDL_Window* SdlWindowFromHandle(HWND window);
