// win32_sdl.h: what the rest of the platform layer may ask of the window service.
#pragma once

#include <windows.h>

struct SDL_Window;

// The SDL window behind a window handle, or null for a null or unknown one. A destroyed
// window's SDL window stays (hidden) until the end of the process, so that what draws on it
// can still be released after the close button.
SDL_Window* SdlWindowFromHandle(HWND window);

// Where a rectangle of a window's client area (as the program sees it) lies in the window's
// drawable, in drawable pixels from the top left: enlarged by the window's whole factor, or in
// fullscreen placed as the picture fits the display. wholeFactor and smooth tell how it is
// enlarged (smooth: from wholeFactor on, smoothly). A window not known: the rectangle as it is.
void SdlPresentationRect(SDL_Window* window, int drawableWidth, int drawableHeight, const RECT* client, RECT* out,
                         int* wholeFactor, bool* smooth);
