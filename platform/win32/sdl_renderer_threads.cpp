// sdl_renderer_threads.cpp: the thread count of Mesa's software renderer for the window's shown
// size (SDL backend).
#include "win32/scaling.h"
#include "win32/win32_private.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

// The game draws a 640 by 480 picture at 33 frames a second; the renderer's default (a thread per
// processor) spends more on handing the work between its threads than a picture this size
// needs. Only Mesa's software renderer reads LP_NUM_THREADS; a hardware driver ignores it. The
// count is taken once, for the first window: the renderer reads it when it starts.
void Win32ChooseRendererThreads(int shownWidth, int shownHeight)
{
    if (std::getenv("LP_NUM_THREADS") != nullptr) {
        return;  // the user's own setting, or the one already chosen
    }
    char count[16];
    std::snprintf(count, sizeof count, "%d", Win32RendererThreads(shownWidth, shownHeight, SDL_GetCPUCount()));
    setenv("LP_NUM_THREADS", count, 0);
}
