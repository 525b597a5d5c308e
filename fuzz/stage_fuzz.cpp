// stage_fuzz.cpp: the block and placement file fuzz targets: the input written as a stage file,
// loaded by the game's own LoadStage, then checked through the geometry, queries and frames.
#include "fuzz/fuzz_targets.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"
#include <win32/scripted.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrames = 24;       // frames of play after a load
constexpr int kQueryBlocks = 12;  // blocks whose points are put to the queries

// ---- Little-endian file bytes ----

void PutInt16(std::vector<uint8_t>& bytes, size_t at, int value)
{
    bytes[at] = uint8_t(value & 0xFF);
    bytes[at + 1] = uint8_t((value >> 8) & 0xFF);
}

void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    const uint32_t u = uint32_t(value);
    for (int i = 0; i < 4; i++) {
        bytes[at + i] = uint8_t((u >> (8 * i)) & 0xFF);
    }
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    uint32_t u;
    std::memcpy(&u, &value, sizeof u);
    PutInt32(bytes, at, int32_t(u));
}

// A block record from eight corners in file units (0..3 the top ring, 4..7 below them).
void AppendBlock(std::vector<uint8_t>& bytes, const float (&corners)[8][3], int texture)
{
    const size_t at = bytes.size();
    bytes.resize(at + kBlockRecordSize, 0);
    for (int k = 0; k < 8; k++) {
        for (int axis = 0; axis < 3; axis++) {
            PutFloat(bytes, at + kBlockCornerXOffset + 32 * size_t(axis) + 4 * size_t(k), corners[k][axis]);
        }
    }
    for (int i = 0; i < 24; i++) {
        PutFloat(bytes, at + kBlockTexUOffset + 4 * size_t(i), float(i % 4) * 0.5f);
        PutFloat(bytes, at + kBlockTexVOffset + 4 * size_t(i), float(i % 3) * 0.5f);
    }
    for (int j = 0; j < 6; j++) {
        PutInt32(bytes, at + kBlockFaceTextureOffset + 4 * size_t(j), texture);
    }
    PutInt32(bytes, at + kBlockActiveOffset, 1);
}

void AppendBox(std::vector<uint8_t>& bytes, float x0, float y0, float z0, float x1, float y1, float z1, int texture)
{
    const float corners[8][3] = {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1},
                                 {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
    AppendBlock(bytes, corners, texture);
}

// The fixed block file of the placement target: a floor with its top at 0, a wall, a ramp.
std::vector<uint8_t> FixedBlockFile(void)
{
    std::vector<uint8_t> bytes(kBlockHeaderSize, 0);
    std::memcpy(&bytes[0], "floor.png", 9);
    PutInt16(bytes, kBlockCountOffset, 3);
    AppendBox(bytes, -80, -10, -80, 80, 0, 80, 0);
    AppendBox(bytes, 20, 0, -30, 25, 15, 30, 1);
    const float ramp[8][3] = {{-40, 0, 10}, {-20, 0, 10}, {-20, 10, 30}, {-40, 10, 30},
                              {-40, 0, 10}, {-20, 0, 10}, {-20, 0, 30},  {-40, 0, 30}};
    AppendBlock(bytes, ramp, 2);
    return bytes;
}

// The fixed placement file of the block target: the player, two enemies, the goal.
std::vector<uint8_t> FixedPlacementFile(void)
{
    const float records[4][5] = {{0, 5, 0, 0.5f, PlacePlayer},
                                 {10, 5, 10, 2.0f, PlaceEnemy},
                                 {-15, 20, 5, -1.0f, PlaceEnemy},
                                 {40, 0, 40, 0, PlaceGoal}};
    std::vector<uint8_t> bytes(kPlacementHeaderSize + kPlacementRecordSize * 4, 0);
    PutInt16(bytes, kPlacementCountOffset, 4);
    for (int i = 0; i < 4; i++) {
        const size_t at = kPlacementHeaderSize + kPlacementRecordSize * size_t(i);
        for (int f = 0; f < 4; f++) {  // x, y, z and heading, one float after the other
            PutFloat(bytes, at + kPlacementXOffset + 4 * size_t(f), records[i][f]);
        }
        bytes[at + kPlacementTypeOffset] = uint8_t(int(records[i][4]));
    }
    return bytes;
}

void WriteFile(const char* path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path);
        std::abort();
    }
}

// ---- Invariants ----

void Require(bool holds, const char* what, int index)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz: %s (%d)\n", what, index);
        std::abort();
    }
}

bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every table starts as at program start, so that an input does the same whatever ran before.
void ResetGame(void)
{
    std::memset(blocks, 0, sizeof blocks);
    std::memset(stageTextureNames, 0, sizeof stageTextureNames);
    std::memset(placements, 0, sizeof placements);
    placementCount = 0;
    goalPosition = D3DXVECTOR3(0, 0, 0);
    std::memset(faceNormals, 0, sizeof faceNormals);
    std::memset(faceCenters, 0, sizeof faceCenters);
    std::memset(facePlanes, 0, sizeof facePlanes);
    std::memset(blockQuadrant, 0, sizeof blockQuadrant);
    std::memset(actors, 0, sizeof actors);
    playerIndex = 0;
    std::memset(lastOutsideFace, 0, sizeof lastOutsideFace);
    cameraEye = D3DXVECTOR3(0, 0, 0);
    cameraYaw = 0;
    cameraPitch = 0;
    cameraTilt = 0;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(prevKeyState, 0, sizeof prevKeyState);
    ScriptedReset();
    randomState = 12345;
    stageNumber = 1;
    gameState = StatePlaying;  // the frame driver's state when it calls the load
}

// Loads stage 1. True when it was taken in; a refused stage must have named its fault in one
// "ERROR" box and gone back to the title.
bool LoadStageOne(void)
{
    LoadStage();
    if (gameState != StatePlaying) {
        Require(gameState == StateTitle, "a refused stage goes back to the title", gameState);
        Require(ScriptedBoxCount() == 1, "a refused stage shows one box", ScriptedBoxCount());
        Require(std::strcmp(ScriptedBoxAt(0)->caption, "ERROR") == 0, "a refused stage's box is an ERROR", 0);
        return false;
    }
    Require(ScriptedBoxCount() == 0, "a stage taken in shows no box", ScriptedBoxCount());
    Require(playerIndex >= 0 && playerIndex < kMaxActors, "the player has a slot", playerIndex);
    Require(actors[playerIndex].kind == KindPlayer, "the player's slot holds the player", playerIndex);
    return true;
}

void CheckGeometry(void)
{
    for (int i = 0; i < kMaxBlocks; i++) {
        if (blocks[i].active == 0) {
            continue;
        }
        Require(blockQuadrant[i] >= 0 && blockQuadrant[i] <= kQuadrantMixed, "a quadrant code", i);
        for (int j = 0; j < 6; j++) {
            const D3DXVECTOR3& n = faceNormals[i][j];
            Require(IsFinite(n), "a finite normal", i);
            // Unit length, or zero for a face without a normal; a face measuring below single
            // precision's normal range gives a normal of some other length, every component
            // still within -1..1 (the length is rounded to single before it divides).
            const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
            const bool unit = length == 0.0 || std::fabs(length - 1.0) < 1e-5;
            const bool tiny = std::fabs(n.x) <= 1.0f && std::fabs(n.y) <= 1.0f && std::fabs(n.z) <= 1.0f;
            if (!unit && !tiny) {
                std::fprintf(stderr, "fuzz: block %d face %d normal (%.9g, %.9g, %.9g)\n", i, j, double(n.x),
                             double(n.y), double(n.z));
                Require(false, "a unit or zero normal", i);
            }
            Require(IsFinite(faceCenters[i][j]), "a finite centre", i);
            const D3DXPLANE& p = facePlanes[i][j];
            Require(std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c) && std::isfinite(p.d),
                    "a finite plane", i);
        }
    }
}

// The world mesh's vertices, slot by slot, as the buffers would hold them: the corners as
// read, the faces' grey levels.
void CheckWorldMesh(void)
{
    static WorldVertex vertices[kMaxBlocks * 6 * 6];
    const D3DXVECTOR3 light = ShadingLight();
    for (int t = 0; t < kStageTextureCount; t++) {
        const int faces = CountWorldFaces(t);
        Require(faces >= 0 && faces <= kMaxBlocks * 6, "a face count", faces);
        WriteWorldVertices(t, light, vertices);
        for (int v = 0; v < faces * 6; v++) {
            const WorldVertex& w = vertices[v];
            Require(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z), "a finite vertex", t);
            const uint32_t grey = w.diffuse & 0xFF;
            Require(w.diffuse == 0xFF000000u + grey * 0x010101u, "an opaque grey", t);
            Require(grey >= 130 && grey <= 255, "a grey level 130..255", int(grey));
        }
    }
}

void CheckCamera(void)
{
    Require(IsFinite(cameraEye) && std::isfinite(cameraYaw) && std::isfinite(cameraPitch) && std::isfinite(cameraTilt),
            "a finite camera", 0);
}

// A block's corner in world units.
D3DXVECTOR3 CornerOf(int block, int k)
{
    const Block& b = blocks[block];
    return D3DXVECTOR3(float(b.cornerX[k] * kWorldScale), float(b.cornerY[k] * kWorldScale),
                       float(b.cornerZ[k] * kWorldScale));
}

void CheckBlockResult(int found, int index)
{
    Require(found >= -1 && found < kMaxBlocks, "a block index or -1", found);
    if (found >= 0) {
        Require(blocks[found].active != 0, "only an active block holds a point", index);
    }
}

// Points of the first blocks (corners, face centres, the middle) put to every query.
void RunQueries(void)
{
    int probe = 0;
    int used = 0;
    for (int i = 0; i < kMaxBlocks && used < kQueryBlocks; i++) {
        if (blocks[i].active == 0) {
            continue;
        }
        used++;
        D3DXVECTOR3 points[8 + 6 + 1];
        D3DXVECTOR3 middle(0, 0, 0);
        for (int k = 0; k < 8; k++) {
            points[k] = CornerOf(i, k);
            middle.x = float(middle.x + points[k].x / 8.0);
            middle.y = float(middle.y + points[k].y / 8.0);
            middle.z = float(middle.z + points[k].z / 8.0);
        }
        for (int j = 0; j < 6; j++) {
            points[8 + j] = faceCenters[i][j];
        }
        points[14] = middle;
        for (int k = 0; k < 15; k++) {
            const D3DXVECTOR3& p = points[k];
            const int inside = IsPointInBlock(p.x, p.y, p.z);
            Require(inside == 0 || inside == 1, "inside or not", inside);
            int8_t face = -1;
            const int found = FindBlockAt(p.x, p.y, p.z, probe % kMaxProbeIds, &face);
            CheckBlockResult(found, i);
            if (found >= 0) {
                Require(face >= 0 && face < 6, "an entry face", face);
            }

            // A step into the point from a little way off, as movement makes it.
            const D3DXVECTOR3& from = points[(k + 5) % 15];
            float x = p.x;
            float y = p.y;
            float z = p.z;
            ResolveWallContact(p.x, p.y, p.z, &x, &y, &z, from.x, from.y, from.z, probe % kMaxProbeIds);
            Require(std::isfinite(x) && std::isfinite(y) && std::isfinite(z), "a finite wall contact", i);
            probe++;

            D3DXVECTOR3 hit(0, 0, 0);
            if (FindSegmentHit(from, p, &hit)) {
                Require(IsFinite(hit), "a finite segment hit", i);
            }
        }
    }
}

void CheckActors(int frame)
{
    for (int i = 0; i < kMaxActors; i++) {
        const Actor& a = actors[i];
        if (a.kind == KindEmpty) {
            continue;
        }
        Require(IsFinite(a.pos) && IsFinite(a.vel) && std::isfinite(a.heading), "a finite actor", frame);
    }
}

// Frames of play, the player walking, turning and jumping by turns.
void RunFrames(void)
{
    for (int frame = 0; frame < kFrames && gameState == StatePlaying; frame++) {
        std::memcpy(prevKeyState, keyState, sizeof keyState);
        std::memset(keyState, 0, sizeof keyState);
        keyState[VK_UP] = (frame % 8) < 6 ? 0x80 : 0;
        keyState[VK_LEFT] = (frame % 5) == 0 ? 0x80 : 0;
        keyState[VK_SHIFT] = (frame % 7) == 0 ? 0x80 : 0;
        CheckWinAndLoss();
        SetPlayerCommands();
        UpdateEnemies();
        MoveActors();
        CheckActors(frame);
    }
}

}  // namespace

int FuzzBlockFile(const uint8_t* data, size_t size)
{
    ResetGame();
    static const std::vector<uint8_t> placementFile = FixedPlacementFile();
    WriteFile("data/map/stage1.bd1", data, size);
    WriteFile("data/map/stage1.pd1", placementFile.data(), placementFile.size());
    if (!LoadStageOne()) {
        return 0;
    }
    CheckGeometry();
    CheckWorldMesh();
    CheckCamera();
    RunQueries();
    RunFrames();
    return 0;
}

int FuzzPlacementFile(const uint8_t* data, size_t size)
{
    ResetGame();
    static const std::vector<uint8_t> blockFile = FixedBlockFile();
    WriteFile("data/map/stage1.bd1", blockFile.data(), blockFile.size());
    WriteFile("data/map/stage1.pd1", data, size);
    if (!LoadStageOne()) {
        return 0;
    }
    CheckActors(-1);
    CheckCamera();
    Require(IsFinite(goalPosition), "a finite goal", 0);
    RunFrames();
    return 0;
}
