// pacing.cpp: pellmoor-pacing: the game's frame pacing wait (read timeGetTime until 30 ms have
// passed since the last frame, then read it once more) on the real clock, against the same
// wait over a plain busy clock, in turns of 20 frames within one run. Prints for each the
// frame intervals (median, 95th percentile, largest), how late the wait ended after the
// millisecond it waited for, and the CPU time the waiting thread used per frame. Before each
// wait the thread pauses for WORK_MS, standing in for the frame's own work.
//   pellmoor-pacing [FRAMES_PER_KIND [WORK_MS]]     (default 600, that is 18 s of each; 2 ms)
#include <mmsystem.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr DWORD kFrameInterval = 30;  // ms, as the game waits
constexpr int kTurn = 20;             // frames of one kind before the other's turn
int frameWorkMs = 2;                  // the pause standing in for a frame's work, in ms

// The clock as it was: milliseconds of the performance counter, no sleeping.
DWORD PlainTimeGetTime()
{
    static const Uint64 perMillisecond = SDL_GetPerformanceFrequency() / 1000;
    return DWORD(SDL_GetPerformanceCounter() / perMillisecond);
}

double Seconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Figures {
    std::vector<double> intervalsMs;  // from one wait's end to the next's
    std::vector<double> lateUs;       // from the awaited millisecond's start to the wait's end
    double cpuSeconds = 0.0;
    int frames = 0;
};

// One frame's wait, exactly as the game writes it, over the given clock.
template <typename Clock>
void WaitLikeTheGame(Clock clock, DWORD* lastFrameTime)
{
    while (DWORD(clock() - *lastFrameTime) < kFrameInterval) {
    }
    *lastFrameTime = clock();
}

template <typename Clock>
void RunTurn(Clock clock, Figures* figures, double* previousEnd)
{
    static const double perMillisecond = double(SDL_GetPerformanceFrequency()) / 1000.0;
    DWORD lastFrameTime = clock();
    *previousEnd = double(SDL_GetPerformanceCounter()) / perMillisecond;
    const double cpuStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < kTurn; i++) {
        const DWORD awaited = lastFrameTime + kFrameInterval;
        if (frameWorkMs > 0) {
            SDL_Delay(Uint32(frameWorkMs));
        }
        WaitLikeTheGame(clock, &lastFrameTime);
        const double end = double(SDL_GetPerformanceCounter()) / perMillisecond;
        figures->intervalsMs.push_back(end - *previousEnd);
        // The awaited millisecond began at awaited (as a count of the 32-bit clock).
        const double awaitedStart = double(awaited) + std::floor(end / 4294967296.0) * 4294967296.0;
        figures->lateUs.push_back((end - awaitedStart) * 1000.0);
        *previousEnd = end;
    }
    figures->cpuSeconds += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    figures->frames += kTurn;
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1) + 0.5)];
}

void Report(const char* name, const Figures& f)
{
    std::printf(
        "%-13s frames %d  interval ms: median %.3f p95 %.3f max %.3f  ended after the awaited ms, us: "
        "median %.0f p95 %.0f  cpu per frame %.2f ms (%.1f%% of a core)\n",
        name, f.frames, Quantile(f.intervalsMs, 0.5), Quantile(f.intervalsMs, 0.95), Quantile(f.intervalsMs, 1.0),
        Quantile(f.lateUs, 0.5), Quantile(f.lateUs, 0.95), f.cpuSeconds * 1000.0 / f.frames,
        100.0 * f.cpuSeconds / (f.frames * kFrameInterval / 1000.0));
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kTurn, std::atoi(argv[1])) : 600;
    frameWorkMs = argc > 2 ? std::max(0, std::min(25, std::atoi(argv[2]))) : 2;
    Figures plain;
    Figures platform;
    double previousEnd = 0.0;
    while (plain.frames < frames) {
        RunTurn(PlainTimeGetTime, &plain, &previousEnd);
        RunTurn(timeGetTime, &platform, &previousEnd);
    }
    // The first interval of a turn spans the switch; leave each turn's first out.
    for (Figures* f : {&plain, &platform}) {
        std::vector<double> kept;
        for (size_t i = 0; i < f->intervalsMs.size(); i++) {
            if (i % kTurn != 0) {
                kept.push_back(f->intervalsMs[i]);
            }
        }
        f->intervalsMs = kept;
    }
    Report("plain poll", plain);
    Report("platform poll", platform);
    return 0;
}
