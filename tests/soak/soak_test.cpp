// soak_test.cpp: the real game, rendering on, for a long run of random keys through each
// shipped stage and a set of bad stage files, each played as stage 1 of the working folder,
// entering stages again and again. Nothing may crash, no actor or camera value may stop being
// a finite number, and the stand-in's live textures, vertex buffers and fonts may not grow.
#include "support/game_fixture.h"
#include "support/tool_run.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// What stage 1 of the working folder is for one part of the run.
struct StageFolder {
    std::string what;
    std::vector<uint8_t> blockFile;
    std::vector<uint8_t> placementFile;  // empty with `noPlacementFile`
    bool noPlacementFile;
};

std::vector<uint8_t> ShippedBytes(int stage, const char* extension)
{
    return ReadBytes(std::string(PELLMOOR_DATA_PATH) + "/map/stage" + std::to_string(stage) + extension);
}

// The shipped stages, then each of them spoilt in one of the ways stage files go bad.
std::vector<StageFolder> StageFolders(void)
{
    std::vector<StageFolder> folders;
    for (int n = 1; n <= 4; n++) {
        folders.push_back(
            {"shipped stage " + std::to_string(n), ShippedBytes(n, ".bd1"), ShippedBytes(n, ".pd1"), false});
    }
    const std::vector<uint8_t> block = ShippedBytes(4, ".bd1");
    const std::vector<uint8_t> placement = ShippedBytes(4, ".pd1");
    const float nan = std::numeric_limits<float>::quiet_NaN();

    StageFolder f{"block file cut inside its third record", block, placement, false};
    f.blockFile.resize(BlockRecordOffset(2) + 100);
    folders.push_back(f);

    f = {"negative block count", block, placement, false};
    PutInt16(f.blockFile, kTestBlockCountOffset, -2);
    folders.push_back(f);

    f = {"a corner that is not a number", block, placement, false};
    PutFloat(f.blockFile, BlockRecordOffset(1) + 40, nan);
    folders.push_back(f);

    f = {"a corner beyond any stage", block, placement, false};
    PutFloat(f.blockFile, BlockRecordOffset(0) + 4, 3e7f);
    folders.push_back(f);

    f = {"no placement file", block, {}, true};
    folders.push_back(f);

    f = {"placement file too short for its header", block, {0x05}, false};
    folders.push_back(f);

    f = {"no player start", block, placement, false};
    for (size_t at = PlacementRecordOffset(0) + 16; at < f.placementFile.size(); at += kTestPlacementRecordSize) {
        if (f.placementFile[at] == uint8_t(PlacePlayer)) {
            f.placementFile[at] = uint8_t(PlaceEnemy);
        }
    }
    folders.push_back(f);

    // Loads and plays: unterminated and climbing texture names, faces whose corners meet, more
    // actors than slots, a placement count beyond the records held.
    TestStage odd;
    odd.textureNames[0] = std::string(27, 'x') + ".png";
    odd.textureNames[1] = "..\\..\\..\\etc\\passwd";
    odd.textureNames[2] = "..\\NULL.BMP";
    odd.blocks.push_back(BoxBlock({-20, -1, -20}, {20, 0, 20}, 0));
    const D3DXVECTOR3 wedge[8] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1},
                                  {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const D3DXVECTOR3 spike[8] = {{3, 2, 3}, {3, 2, 3}, {3, 2, 3}, {3, 2, 3},
                                  {2, 0, 2}, {4, 0, 2}, {4, 0, 4}, {2, 0, 4}};
    const D3DXVECTOR3 flat[8] = {{5, 0, 5}, {5, 0, 5}, {5, 0, 5}, {5, 0, 5},
                                 {5, 0, 5}, {5, 0, 5}, {5, 0, 5}, {5, 0, 5}};
    odd.blocks.push_back(CornerBlock(wedge, 1));
    odd.blocks.push_back(CornerBlock(spike, 2));
    odd.blocks.push_back(CornerBlock(flat, 7));
    odd.blocks.push_back(BoxBlock({-3, 0, 6}, {3, 4, 7}, 42));  // a slot no texture has
    odd.placements.push_back(PlayerAt({0, 0, 0}, 1e30f));
    for (int e = 0; e < 25; e++) {
        odd.placements.push_back(EnemyAt({float(e % 5) * 3 - 6, 0, float(e / 5) * 3 - 6}, float(e)));
    }
    odd.placements.push_back(GoalAt({15, 0, 15}));
    f = {"odd but playable", BlockFileBytes(odd), PlacementFileBytes(odd), false};
    PutInt16(f.placementFile, 0, 50);  // 27 records held
    folders.push_back(f);

    // The fuzz targets' regression inputs as block files.
    const std::filesystem::path regressions = std::filesystem::path(PELLMOOR_FUZZ_REGRESSIONS) / "block";
    if (std::filesystem::is_directory(regressions)) {
        std::vector<std::filesystem::path> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(regressions)) {
            inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& input : inputs) {
            folders.push_back(
                {"fuzz regression " + input.filename().string(), ReadBytes(input.string()), placement, false});
        }
    }
    return folders;
}

void WriteStageFolder(const StageFolder& folder)
{
    WriteFileBytes("data/map/stage1.bd1", folder.blockFile);
    std::filesystem::remove("data/map/stage1.pd1");
    if (!folder.noPlacementFile) {
        WriteFileBytes("data/map/stage1.pd1", folder.placementFile);
    }
}

bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int LiveWorldBuffers(void)
{
    int count = 0;
    for (int t = 0; t < kStageTextureCount; t++) {
        count += worldBuffers[t] != nullptr ? 1 : 0;
    }
    return count;
}

// Random keys: each held for a while; Enter now and then (to start and go on), never Escape.
void PickKeys(std::mt19937& random, BYTE table[256])
{
    static const int kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SHIFT, 'A', 'Z', VK_RETURN};
    std::memset(table, 0, 256);
    for (int key : kKeys) {
        const unsigned chance = key == VK_RETURN ? 12 : key == VK_UP ? 2 : 4;
        if (random() % chance == 0) {
            table[key] = 0x80;
        }
    }
}

// Boxes captioned "ERROR" (refused stages) shown so far; counted by the box hook.
int refusals;

void CountRefusal(const ScriptedBox* box)
{
    if (std::strcmp(box->caption, "ERROR") == 0) {
        refusals++;
    }
}

// With PELLMOOR_SOAK_TRACE naming a file, the state after every frame goes there, as
// pellmoor-shot writes its traces: to compare two builds' runs byte for byte.
void TraceFrame(FILE* trace)
{
    if (trace == nullptr) {
        return;
    }
    std::fprintf(trace, "frame %d state %d stage %d\n", frameCounter, int(gameState), stageNumber);
    for (int a = 0; a < kMaxActors; a++) {
        const Actor& actor = actors[a];
        if (actor.kind != KindEmpty) {
            std::fprintf(trace, "actor %d kind %d pos %.9g %.9g %.9g heading %.9g vel %.9g %.9g %.9g cmd %d\n", a,
                         actor.kind, double(actor.pos.x), double(actor.pos.y), double(actor.pos.z),
                         double(actor.heading), double(actor.vel.x), double(actor.vel.y), double(actor.vel.z),
                         actor.cmd);
        }
    }
    std::fprintf(trace, "camera eye %.9g %.9g %.9g yaw %.9g pitch %.9g tilt %.9g\n", double(cameraEye.x),
                 double(cameraEye.y), double(cameraEye.z), double(cameraYaw), double(cameraPitch), double(cameraTilt));
}

class Soak : public GameFixture {};

TEST_F(Soak, ShippedStagesAndBadFilesUnderRandomKeys)
{
    D3DTestSetPresentHook(nullptr, nullptr);  // frames are drawn and presented, not read back
    CopyGameData(PELLMOOR_DATA_PATH);
    const std::vector<StageFolder> folders = StageFolders();
    ASSERT_TRUE(StartGame());
    isRunning = 1;  // as the main loop holds it; only Escape or a closed window clear it

    std::mt19937 random(20261218);
    const int framesPerFolder = PELLMOOR_SOAK_FRAMES / int(folders.size()) + 1;
    int frames = 0;
    int loads = 0;
    refusals = 0;
    ScriptedSetBoxHook(CountRefusal);
    bool counted = false;
    int liveTextures = 0;
    int liveFonts = 0;
    BYTE keys[256] = {};
    const char* tracePath = std::getenv("PELLMOOR_SOAK_TRACE");
    FILE* trace = tracePath != nullptr ? std::fopen(tracePath, "w") : nullptr;
    if (trace != nullptr) {
        randomState = 20261218;  // not the start-up's calendar second: two runs draw alike
    }
    for (size_t round = 0; frames < PELLMOOR_SOAK_FRAMES; round++) {
        const StageFolder& folder = folders[round % folders.size()];
        SCOPED_TRACE(folder.what);
        WriteStageFolder(folder);
        for (int i = 0; i < framesPerFolder && frames < PELLMOOR_SOAK_FRAMES; i++, frames++) {
            if (i % 6 == 0) {
                PickKeys(random, keys);
            }
            ScriptedSetKeyTable(keys);
            const GameState before = gameState;
            RunFrame();
            TraceFrame(trace);
            ASSERT_EQ(isRunning, 1) << "frame " << frames;
            if (before != StatePlaying && gameState == StatePlaying) {
                loads++;
            }

            for (int a = 0; a < kMaxActors; a++) {
                const Actor& actor = actors[a];
                ASSERT_TRUE(IsFinite(actor.pos) && IsFinite(actor.vel) && std::isfinite(actor.heading))
                    << "actor " << a << " in frame " << frames;
            }
            ASSERT_TRUE(IsFinite(cameraEye) && std::isfinite(cameraYaw) && std::isfinite(cameraPitch) &&
                        std::isfinite(cameraTilt))
                << "camera in frame " << frames;

            // From the first stage load on, the same textures and fonts, and only the world
            // buffers of the stage in play.
            if (!counted && loads > 0) {
                counted = true;
                liveTextures = D3DTestLiveCount(D3DTestTexture);
                liveFonts = D3DTestLiveCount(D3DTestFont);
                EXPECT_EQ(liveTextures, kTextureCount);
                EXPECT_EQ(liveFonts, kFontCount);
            }
            if (counted) {
                ASSERT_EQ(D3DTestLiveCount(D3DTestTexture), liveTextures) << "frame " << frames;
                ASSERT_EQ(D3DTestLiveCount(D3DTestFont), liveFonts) << "frame " << frames;
                ASSERT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), LiveWorldBuffers()) << "frame " << frames;
            }
        }
    }

    if (trace != nullptr) {
        std::fclose(trace);
    }
    // The run went through stage loads and refusals alike.
    EXPECT_GT(loads, int(folders.size()));
    EXPECT_GT(refusals, 0);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("soak: %d frames, %d stage loads, %d refused, peak resident memory %ld MiB\n", frames, loads, refusals,
                usage.ru_maxrss / 1024);
}

}  // namespace
