// stage_bench.cpp: loading the shipped stage 4 (files, tables, ten textures, mesh) and playing
// whole frames of it (simulation, drawing, present) through the real game on the offscreen driver.
#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <d3d8_test.h>
#include <scripted.h>
#include <windows.h>

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <filesystem>

#ifndef PELLMOOR_DATA_PATH
#error "PELLMOOR_DATA_PATH names the build's data folder"
#endif

namespace {

// The game started once for the whole run, in the folder that holds the build's data/.
bool gameStarted;
double firstLoadMs;  // the process's first LoadStage, as a player meets it

bool StartGameOnce()
{
    if (gameStarted) {
        return true;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ScriptedReset();
    std::filesystem::current_path(std::filesystem::path(PELLMOOR_DATA_PATH).parent_path());
    if (!CreateMainWindow(GetModuleHandleA(NULL), SW_SHOWDEFAULT) || !InitGame()) {
        return false;
    }
    gameStarted = true;
    gameState = StatePlaying;
    stageNumber = 4;
    const auto start = std::chrono::steady_clock::now();
    LoadStage();
    firstLoadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

double ProcessCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// LoadStage of stage 4 again and again; the first load of the run is reported beside it.
void BM_LoadStage4(benchmark::State& state)
{
    if (!StartGameOnce()) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        stageNumber = 4;
        LoadStage();
    }
    state.counters["first_load_ms"] = firstLoadMs;
}
BENCHMARK(BM_LoadStage4)->Unit(benchmark::kMillisecond);

// A frame benchmark's start: the game up, the device drawing plainly with the argument 1, no
// key held. False (the benchmark skipped) when the game does not start.
bool StartFrameBenchmark(benchmark::State& state, BYTE (&keys)[256])
{
    if (!StartGameOnce()) {
        state.SkipWithError("the game did not start");
        return false;
    }
    D3DTestDrawPlainly(state.range(0) != 0);
    std::memset(keys, 0, sizeof keys);
    return true;
}

// The draw counters and the process's CPU time as a frame benchmark's timing starts.
struct FrameCounts {
    int draws;
    int blended;
    int depthUntested;
    double cpuSeconds;
};

FrameCounts CountsNow()
{
    return FrameCounts{D3DTestDrawCount(), D3DTestBlendedDrawCount(), D3DTestDepthLeftOutDrawCount(),
                       ProcessCpuSeconds()};
}

// Per frame since `start`: the process's CPU time, the driver's threads included (pauses and
// reloads too, a little), the draws, those blended and those spared the depth test; and back to
// lean drawing.
void ReportPerFrame(benchmark::State& state, const FrameCounts& start)
{
    const FrameCounts end = CountsNow();
    const double frames = double(state.iterations());
    state.counters["process_cpu_us"] = (end.cpuSeconds - start.cpuSeconds) * 1e6 / frames;
    state.counters["draws"] = double(end.draws - start.draws) / frames;
    state.counters["blended_draws"] = double(end.blended - start.blended) / frames;
    state.counters["depth_untested_draws"] = double(end.depthUntested - start.depthUntested) / frames;
    D3DTestDrawPlainly(false);
}

// One whole frame of stage 4 as the game runs it (the scripted clock makes the pacing wait
// end at once): the player walks forward and turns, the enemies chase or wander. CPU time per
// frame is the figure; every 200 frames the stage starts again so that the scene stays alike.
// With the argument 1 the device draws plainly (every state as asked, blending included), for
// the lean drawing's gain side by side; the draws per frame, and those blended, are counted.
void BM_Stage4Frame(benchmark::State& state)
{
    BYTE keys[256];
    if (!StartFrameBenchmark(state, keys)) {
        return;
    }
    keys[VK_UP] = 0x80;
    int frame = 0;
    stageNumber = 4;
    gameState = StatePlaying;
    LoadStage();
    randomState = 1;
    const FrameCounts start = CountsNow();
    for (auto _ : state) {
        if (++frame == 200 || gameState != StatePlaying) {
            state.PauseTiming();
            frame = 0;
            stageNumber = 4;
            gameState = StatePlaying;
            LoadStage();
            randomState = 1;
            state.ResumeTiming();
        }
        keys[VK_LEFT] = (frame / 40) % 2 == 0 ? 0x80 : 0;
        ScriptedSetKeyTable(keys);
        RunFrame();
    }
    ReportPerFrame(state, start);
}
BENCHMARK(BM_Stage4Frame)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One whole frame of the title screen (its picture over the whole screen, two lines of text),
// plainly or leanly as above: the process's CPU time per frame is what the title costs.
void BM_TitleFrame(benchmark::State& state)
{
    BYTE keys[256];
    if (!StartFrameBenchmark(state, keys)) {
        return;
    }
    ScriptedSetKeyTable(keys);
    gameState = StateTitle;
    const FrameCounts start = CountsNow();
    for (auto _ : state) {
        RunFrame();
    }
    ReportPerFrame(state, start);
}
BENCHMARK(BM_TitleFrame)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
