// simulation_bench.cpp: timings of one playing frame's simulation and of the collision queries.
#include <benchmark/benchmark.h>

#include <cstring>

#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

namespace {

// A box from (x0, y0, z0) to (x1, y1, z1) in world units, into block slot `index`.
void PutBox(int index, float x0, float y0, float z0, float x1, float y1, float z1)
{
    Block& block = blocks[index];
    std::memset(&block, 0, sizeof block);
    const float xs[8] = {x0, x1, x1, x0, x0, x1, x1, x0};
    const float ys[8] = {y1, y1, y1, y1, y0, y0, y0, y0};
    const float zs[8] = {z0, z0, z1, z1, z0, z0, z1, z1};
    for (int k = 0; k < 8; k++) {
        block.cornerX[k] = xs[k] * 10.0f;
        block.cornerY[k] = ys[k] * 10.0f;
        block.cornerZ[k] = zs[k] * 10.0f;
    }
    block.active = 1;
}

// A stage of 100 blocks over all four quadrants: 64 floor tiles of 2.5 by 2.5 covering
// [-10, 10] in x and z with their tops at height 0 (those with an edge on x = 0 or z = 0 on
// the positive side are mixed), and 36 pillars, 9 to a quadrant.
void BuildBenchStage()
{
    std::memset(blocks, 0, sizeof blocks);
    int index = 0;
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
            const float x = -10.0f + 2.5f * float(i);
            const float z = -10.0f + 2.5f * float(j);
            PutBox(index++, x, -1.0f, z, x + 2.5f, 0.0f, z + 2.5f);
        }
    }
    const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& sign : signs) {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                const float x = sign[0] * (2.0f + 2.8f * float(i));
                const float z = sign[1] * (2.0f + 2.8f * float(j));
                PutBox(index++, x - 0.25f, -1.0f, z - 0.25f, x + 0.25f, 1.5f, z + 0.25f);
            }
        }
    }
    BuildCollisionTables();
    goalPosition = D3DXVECTOR3(100.0f, 100.0f, 100.0f);
}

// 20 actors walking in circles, five to a quadrant: the player (slot 0, Up and Right held)
// and 19 enemies that start walking and turning; some near the player (chasing), most not.
Actor startActors[kMaxActors];

void PlaceBenchActors()
{
    std::memset(actors, 0, sizeof actors);
    const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int slot = 0; slot < kMaxActors; slot++) {
        const float* sign = signs[slot % 4];
        const float step = float(slot / 4);
        Actor& actor = actors[slot];
        actor.pos = D3DXVECTOR3(sign[0] * (1.2f + 1.4f * step), 0.0f, sign[1] * (1.0f + 1.3f * step));
        actor.heading = 0.7f * float(slot);
        actor.vel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        actor.kind = slot == 0 ? KindPlayer : KindEnemy;
        actor.cmd = CmdForward | (slot % 2 == 0 ? CmdTurnLeft : CmdTurnRight);
    }
    playerIndex = 0;
    std::memcpy(startActors, actors, sizeof actors);
    std::memset(keyState, 0, sizeof keyState);
    keyState[VK_UP] = 0x80;
    keyState[VK_RIGHT] = 0x80;
}

// One playing frame's simulation per iteration, as the frame driver runs it. Every 64 frames the
// actors and the random source go back to their start, so that the enemies keep walking and
// nobody walks off the floor.
void RunPlayingFrames(benchmark::State& state)
{
    randomState = 12345;
    gameState = StatePlaying;
    int frame = 0;
    for (auto _ : state) {
        if (++frame == 64) {
            frame = 0;
            std::memcpy(actors, startActors, sizeof actors);
            randomState = 12345;
        }
        CheckWinAndLoss();
        SetPlayerCommands();
        UpdateEnemies();
        MoveActors();
        benchmark::ClobberMemory();
    }
}

// Twenty actors on the hundred blocks.
void BM_PlayingFrame(benchmark::State& state)
{
    BuildBenchStage();
    PlaceBenchActors();
    RunPlayingFrames(state);
    state.counters["actors"] = kMaxActors;
}
BENCHMARK(BM_PlayingFrame)->Unit(benchmark::kMicrosecond);

// The same frame with fewer actors and fewer blocks: the first `actors` actors (the player
// among them), and `blocks` of the 100 spread evenly over the stage (every 100/blocks-th one
// left active), for the table of how the frame grows with both.
void BM_PlayingFrameScaling(benchmark::State& state)
{
    const int actorCount = int(state.range(0));
    const int blockCount = int(state.range(1));
    BuildBenchStage();
    for (int b = 0; b < kMaxBlocks; b++) {
        blocks[b].active = b % (kMaxBlocks / blockCount) == 0 ? 1 : 0;
    }
    PrepareFaceTests();
    PlaceBenchActors();
    for (int slot = actorCount; slot < kMaxActors; slot++) {
        startActors[slot].kind = KindEmpty;
    }
    std::memcpy(actors, startActors, sizeof actors);
    RunPlayingFrames(state);
    state.counters["actors"] = actorCount;
    state.counters["blocks"] = blockCount;
}
BENCHMARK(BM_PlayingFrameScaling)
    ->ArgNames({"actors", "blocks"})
    ->ArgsProduct({{1, 5, 10, 20}, {10, 50, 100}})
    ->Unit(benchmark::kMicrosecond);

// The ground test of an actor standing on a tile of the last quadrant: inside.
void BM_IsPointInBlock_Ground(benchmark::State& state)
{
    BuildBenchStage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsPointInBlock(6.3f, -0.05f, 6.1f));
    }
}
BENCHMARK(BM_IsPointInBlock_Ground);

// A body probe in the open: every block of its quadrant and every mixed block is examined.
void BM_IsPointInBlock_Open(benchmark::State& state)
{
    BuildBenchStage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsPointInBlock(6.3f, 0.2f, 6.1f));
    }
}
BENCHMARK(BM_IsPointInBlock_Open);

// A body probe that has entered a pillar at an angle: the blended correction.
void BM_ResolveWallContact_Slide(benchmark::State& state)
{
    BuildBenchStage();
    // The pillar at (4.8, 4.8): seen outside its -z face first.
    int8_t face = 0;
    FindBlockAt(4.8f, 0.2f, 4.4f, 0, &face);
    for (auto _ : state) {
        float x = 4.75f, y = 0.0f, z = 4.6f;
        benchmark::DoNotOptimize(ResolveWallContact(4.78f, 0.2f, 4.63f, &x, &y, &z, 4.7f, 0.0f, 4.52f, 0));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(z);
    }
}
BENCHMARK(BM_ResolveWallContact_Slide);

// A probe in the open: the scan finds nothing and the position stays.
void BM_ResolveWallContact_Open(benchmark::State& state)
{
    BuildBenchStage();
    for (auto _ : state) {
        float x = 6.3f, y = 0.0f, z = 6.1f;
        benchmark::DoNotOptimize(ResolveWallContact(6.34f, 0.2f, 6.1f, &x, &y, &z, 6.24f, 0.0f, 6.1f, 0));
    }
}
BENCHMARK(BM_ResolveWallContact_Open);

// The camera's segment from its eye to the player over open floor: every plane of all 100
// blocks is tried (no quadrant pruning), and none is crossed.
void BM_FindSegmentHit_Miss(benchmark::State& state)
{
    BuildBenchStage();
    const D3DXVECTOR3 eye(6.3f, 0.4f, 5.1f), at(6.3f, 0.4f, 6.1f);
    D3DXVECTOR3 hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindSegmentHit(eye, at, &hit));
    }
}
BENCHMARK(BM_FindSegmentHit_Miss);

// A segment through a pillar of the last quadrant (one of the last blocks).
void BM_FindSegmentHit_Pillar(benchmark::State& state)
{
    BuildBenchStage();
    const D3DXVECTOR3 eye(7.6f, 0.4f, 6.6f), at(7.6f, 0.4f, 8.6f);
    D3DXVECTOR3 hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindSegmentHit(eye, at, &hit));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_FindSegmentHit_Pillar);

}  // namespace
