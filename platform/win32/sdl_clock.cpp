// sdl_clock.cpp: the millisecond clock (SDL backend).
#include <mmsystem.h>

#include <SDL.h>

#include <sys/prctl.h>
#include <time.h>

namespace {

// A caller that reads the same millisecond for the third time in a row is polling for the
// next one: the clock then sleeps until kWakeBeforeNs before that millisecond begins and
// answers with the time it wakes at, so the poll goes on for only the last moments of each
// millisecond. The first read of a millisecond (the one that ends a wait) and the one right
// after it (the read that follows such a loop) never sleep.
constexpr Uint64 kWakeBeforeNs = 60000;      // how early the sleep ends, for the timer's lateness
constexpr Uint64 kShortestSleepNs = 100000;  // below this, polling is cheaper than a sleep
constexpr int kReadsBeforeSleeping = 2;      // reads of one millisecond that never sleep

Uint64 lastMillisecond = ~Uint64(0);  // the millisecond of the latest read, in 64 bits
int readsOfLastMillisecond;           // how many reads in a row have seen it

Uint64 Frequency()
{
    static const Uint64 frequency = SDL_GetPerformanceFrequency() >= 1000 ? SDL_GetPerformanceFrequency() : 1000;
    return frequency;
}

void SleepNanoseconds(Uint64 ns)
{
    // The timer's own slack would add 50 us to every sleep; ask for none.
    static const int slackSet = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    (void)slackSet;
    timespec span;
    span.tv_sec = time_t(ns / 1000000000u);
    span.tv_nsec = long(ns % 1000000000u);
    nanosleep(&span, nullptr);
}

}  // namespace

DWORD WINAPI timeGetTime(void)
{
    // Milliseconds of the monotonic clock, which counts from system start as the platform's
    // does, so the first frame's wait ends at once; the count wraps at 32 bits.
    const Uint64 frequency = Frequency();
    const Uint64 ticksPerMillisecond = frequency / 1000;
    Uint64 ticks = SDL_GetPerformanceCounter();
    Uint64 millisecond = ticks / ticksPerMillisecond;
    if (millisecond != lastMillisecond) {
        lastMillisecond = millisecond;
        readsOfLastMillisecond = 1;
        return DWORD(millisecond);
    }
    readsOfLastMillisecond++;
    if (readsOfLastMillisecond > kReadsBeforeSleeping) {
        const Uint64 left = (millisecond + 1) * ticksPerMillisecond - ticks;
        const Uint64 leftNs = left * 1000000000u / frequency;
        if (leftNs > kShortestSleepNs) {
            SleepNanoseconds(leftNs - kWakeBeforeNs);
            ticks = SDL_GetPerformanceCounter();
            millisecond = ticks / ticksPerMillisecond;
            if (millisecond != lastMillisecond) {
                lastMillisecond = millisecond;
                readsOfLastMillisecond = 1;
            }
        }
    }
    return DWORD(millisecond);
}
