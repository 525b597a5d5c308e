// sdl_clock.cpp: the millisecond clock (SDL backend).
#include <mmsystem.h>

#include <SDL.h>

DWORD WINAPI timeGetTime(void)
{
    // Milliseconds of the monotonic clock, which counts from system start as the platform's
    // does, so the first frame's wait ends at once; the count wraps at 32 bits.
    static const Uint64 ticksPerMillisecond =
        SDL_GetPerformanceFrequency() >= 1000 ? SDL_GetPerformanceFrequency() / 1000 : 1;
    return DWORD(SDL_GetPerformanceCounter() / ticksPerMillisecond);
}
