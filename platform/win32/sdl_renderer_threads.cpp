// sdl_renderer_threads.cpp: the thread count of Mesa's software renderer for the window's shown
// size (SDL backend).
#include "win32/scaling.h"
#include "win32/win32_private.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

// The game draws a 640 by 480 picture at 33 frames a second; the renderer's default (a thread per
// processor) spends more on handing the work between its threads than a picture this size
// needs. The renderer reads the count once, when it starts, so it also covers the window gone
// fullscreen on the display it opens on. Only Mesa's software renderer reads LP_NUM_THREADS; a
// hardware driver ignores it.
void Win32ChooseRendererThreads(int shownWidth, int shownHeight)
{
    if (std::getenv("LP_NUM_THREADS") != nullptr) {
        return;  // the user's own setting, or the one already chosen
    }
    SDL_DisplayMode display = {};
    if (SDL_GetDesktopDisplayMode(0, &display) != 0) {
        display.w = 0;
        display.h = 0;
    }
    char count[16];
    std::snprintf(count, sizeof count, "%d",
                  Win32RendererThreads(shownWidth, shownHeight, display.w, display.h, SDL_GetCPUCount()));
    setenv("LP_NUM_THREADS", count, 0);
}
