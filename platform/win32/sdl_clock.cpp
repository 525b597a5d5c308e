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
//
// A sleep now and then wakes late, by up to half a millisecond; that only matters in the
// millisecond before the one a poll waits for. A poll run ends where the caller goes on to other
// work, seen as a pause between two reads; a caller that waits periodically (a frame every 30 ms)
// ends its runs a period apart, so the clock predicts the next end from the last two, and in the
// millisecond before it sleeps only until kWakeBeforeEndNs before that millisecond's end. Without
// a prediction it sleeps as above.
constexpr Uint64 kWakeBeforeNs = 60000;      // how early a sleep ends, for the timer's lateness
constexpr Uint64 kWakeBeforeEndNs = 300000;  // the same in the millisecond before a predicted end
constexpr Uint64 kShortestSleepNs = 40000;   // a shorter sleep costs more than polling
constexpr int kReadsBeforeSleeping = 2;      // reads of one millisecond that never sleep
constexpr Uint64 kPauseNs = 200000;          // a pause this long between reads ends a poll run
constexpr Uint64 kLongestPeriod = 1000;      // ms; runs further apart predict nothing

Uint64 lastMillisecond = ~Uint64(0);  // the millisecond of the latest read, in 64 bits
int readsOfLastMillisecond;           // how many reads in a row have seen it
Uint64 lastReturnTicks;               // the counter when the latest read returned
Uint64 lastRunEnd;                    // the millisecond the latest poll run ended in (0: none)
Uint64 runEndBefore;                  // the one before it (0: none)

// The latest sleeps, for the tests, in a ring: the millisecond (32-bit count) each began in and
// how long before that millisecond's end it was to end, in ns.
constexpr int kSleepRecordSize = 128;
DWORD sleptMilliseconds[kSleepRecordSize];
Uint64 sleepMarginsNs[kSleepRecordSize];
int sleepCount;  // sleeps since the start, the ring's next slot modulo its size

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

// How long before this millisecond's end a sleep in it must end, in ns: longer in the
// millisecond before the end of the next poll run, when the runs so far predict one.
Uint64 WakeBeforeIn(Uint64 millisecond)
{
    if (lastRunEnd == 0 || runEndBefore == 0 || lastRunEnd <= runEndBefore) {
        return kWakeBeforeNs;
    }
    const Uint64 period = lastRunEnd - runEndBefore;
    if (period > kLongestPeriod) {
        return kWakeBeforeNs;
    }
    Uint64 predicted = lastRunEnd + period;
    while (predicted < millisecond) {
        predicted += period;  // the caller went on polling past the prediction: the next one
    }
    return predicted - millisecond == 1 ? kWakeBeforeEndNs : kWakeBeforeNs;
}

Uint64 Now()
{
    return SDL_GetPerformanceCounter();
}

}  // namespace

int Win32ClockSleepMarginIn(DWORD millisecond)
{
    const int recorded = sleepCount < kSleepRecordSize ? sleepCount : kSleepRecordSize;
    int margin = -1;
    for (int i = 0; i < recorded; i++) {
        const int us = int(sleepMarginsNs[i] / 1000u);
        if (sleptMilliseconds[i] == millisecond && (margin < 0 || us < margin)) {
            margin = us;
        }
    }
    return margin;
}

DWORD WINAPI timeGetTime(void)
{
    // Milliseconds of the monotonic clock, which counts from system start as the platform's
    // does, so the first frame's wait ends at once; the count wraps at 32 bits.
    const Uint64 frequency = Frequency();
    const Uint64 ticksPerMillisecond = frequency / 1000;
    Uint64 ticks = Now();
    Uint64 millisecond = ticks / ticksPerMillisecond;
    if (lastReturnTicks != 0 && (ticks - lastReturnTicks) * 1000000000u / frequency > kPauseNs) {
        runEndBefore = lastRunEnd;
        lastRunEnd = lastMillisecond;
    }
    if (millisecond != lastMillisecond) {
        lastMillisecond = millisecond;
        readsOfLastMillisecond = 1;
        lastReturnTicks = Now();
        return DWORD(millisecond);
    }
    readsOfLastMillisecond++;
    if (readsOfLastMillisecond > kReadsBeforeSleeping) {
        const Uint64 left = (millisecond + 1) * ticksPerMillisecond - ticks;
        const Uint64 leftNs = left * 1000000000u / frequency;
        const Uint64 wakeBeforeNs = WakeBeforeIn(millisecond);
        if (leftNs > wakeBeforeNs + kShortestSleepNs) {
            sleptMilliseconds[sleepCount % kSleepRecordSize] = DWORD(millisecond);
            sleepMarginsNs[sleepCount % kSleepRecordSize] = wakeBeforeNs;
            sleepCount++;
            SleepNanoseconds(leftNs - wakeBeforeNs);
            ticks = Now();
            millisecond = ticks / ticksPerMillisecond;
            if (millisecond != lastMillisecond) {
                lastMillisecond = millisecond;
                readsOfLastMillisecond = 1;
            }
        }
    }
    lastReturnTicks = Now();
    return DWORD(millisecond);
}
