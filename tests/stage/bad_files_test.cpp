// bad_files_test.cpp: every kind of bad stage file, in one table per file format, each case
// loaded through LoadStage as stage 2 after a good stage 1, with the device, its textures and
// the world buffers up. A refused stage shows one "ERROR" box naming the file and its fault and
// leaves everything as it was; a stage that loads is taken in and holds no number that is not
// finite.
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything a stage load writes, copied aside.
struct StageSnapshot {
    Block blocks[kMaxBlocks];
    char textureNames[kStageTextureCount][kTextureNameLength];
    Placement placements[kMaxPlacements];
    int32_t placementCount;
    D3DXVECTOR3 goalPosition;
    D3DXVECTOR3 faceNormals[kMaxBlocks][6];
    D3DXVECTOR3 faceCenters[kMaxBlocks][6];
    D3DXPLANE facePlanes[kMaxBlocks][6];
    int8_t blockQuadrant[kMaxBlocks];
    Actor actors[kMaxActors];
    int32_t playerIndex;
    IDirect3DTexture8* textures[kTextureCount];
    IDirect3DVertexBuffer8* worldBuffers[kStageTextureCount];
    int32_t worldFaceCounts[kStageTextureCount];
    D3DXVECTOR3 cameraEye;
    float cameraYaw;
    float cameraPitch;
    float cameraTilt;
    int liveTextures;
    int liveBuffers;
};

StageSnapshot before;

void TakeSnapshot(StageSnapshot* s)
{
    std::memcpy(s->blocks, blocks, sizeof blocks);
    std::memcpy(s->textureNames, stageTextureNames, sizeof stageTextureNames);
    std::memcpy(s->placements, placements, sizeof placements);
    s->placementCount = placementCount;
    s->goalPosition = goalPosition;
    std::memcpy(s->faceNormals, faceNormals, sizeof faceNormals);
    std::memcpy(s->faceCenters, faceCenters, sizeof faceCenters);
    std::memcpy(s->facePlanes, facePlanes, sizeof facePlanes);
    std::memcpy(s->blockQuadrant, blockQuadrant, sizeof blockQuadrant);
    std::memcpy(s->actors, actors, sizeof actors);
    s->playerIndex = playerIndex;
    std::memcpy(s->textures, textures, sizeof textures);
    std::memcpy(s->worldBuffers, worldBuffers, sizeof worldBuffers);
    std::memcpy(s->worldFaceCounts, worldFaceCounts, sizeof worldFaceCounts);
    s->cameraEye = cameraEye;
    s->cameraYaw = cameraYaw;
    s->cameraPitch = cameraPitch;
    s->cameraTilt = cameraTilt;
    s->liveTextures = D3DTestLiveCount(D3DTestTexture);
    s->liveBuffers = D3DTestLiveCount(D3DTestVertexBuffer);
}

// Each table compared on its own, so that a failure names it.
void ExpectUnchanged(const StageSnapshot& s)
{
    EXPECT_EQ(std::memcmp(s.blocks, blocks, sizeof blocks), 0) << "blocks";
    EXPECT_EQ(std::memcmp(s.textureNames, stageTextureNames, sizeof stageTextureNames), 0) << "names";
    EXPECT_EQ(std::memcmp(s.placements, placements, sizeof placements), 0) << "placements";
    EXPECT_EQ(s.placementCount, placementCount);
    EXPECT_EQ(s.goalPosition, goalPosition);
    EXPECT_EQ(std::memcmp(s.faceNormals, faceNormals, sizeof faceNormals), 0) << "faceNormals";
    EXPECT_EQ(std::memcmp(s.faceCenters, faceCenters, sizeof faceCenters), 0) << "faceCenters";
    EXPECT_EQ(std::memcmp(s.facePlanes, facePlanes, sizeof facePlanes), 0) << "facePlanes";
    EXPECT_EQ(std::memcmp(s.blockQuadrant, blockQuadrant, sizeof blockQuadrant), 0) << "blockQuadrant";
    EXPECT_EQ(std::memcmp(s.actors, actors, sizeof actors), 0) << "actors";
    EXPECT_EQ(s.playerIndex, playerIndex);
    EXPECT_EQ(std::memcmp(s.textures, textures, sizeof textures), 0) << "textures";
    EXPECT_EQ(std::memcmp(s.worldBuffers, worldBuffers, sizeof worldBuffers), 0) << "world buffers";
    EXPECT_EQ(std::memcmp(s.worldFaceCounts, worldFaceCounts, sizeof worldFaceCounts), 0) << "face counts";
    EXPECT_EQ(s.cameraEye, cameraEye);
    EXPECT_EQ(s.cameraYaw, cameraYaw);
    EXPECT_EQ(s.cameraPitch, cameraPitch);
    EXPECT_EQ(s.cameraTilt, cameraTilt);
    EXPECT_EQ(s.liveTextures, D3DTestLiveCount(D3DTestTexture));
    EXPECT_EQ(s.liveBuffers, D3DTestLiveCount(D3DTestVertexBuffer));
}

bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// No NaN or infinity in an actor, the camera or the derived entries of an active block.
void ExpectAllFinite()
{
    for (int i = 0; i < kMaxActors; i++) {
        if (actors[i].kind != KindEmpty) {
            EXPECT_TRUE(Finite(actors[i].pos) && Finite(actors[i].vel) && std::isfinite(actors[i].heading))
                << "actor " << i;
        }
    }
    for (int b = 0; b < kMaxBlocks; b++) {
        if (blocks[b].active == 0) {
            continue;
        }
        for (int f = 0; f < 6; f++) {
            const D3DXPLANE& p = facePlanes[b][f];
            EXPECT_TRUE(Finite(faceNormals[b][f]) && Finite(faceCenters[b][f]) && std::isfinite(p.a) &&
                        std::isfinite(p.b) && std::isfinite(p.c) && std::isfinite(p.d))
                << "block " << b << " face " << f;
        }
    }
    EXPECT_TRUE(Finite(cameraEye) && std::isfinite(cameraYaw) && std::isfinite(cameraPitch)) << "camera";
}

// Texture files of the working folder, by colour.
constexpr uint32_t kFirstStageColour = 0xFFFF0000;   // data/map/one.bmp, stage 1's slot 0
constexpr uint32_t kOtherColour = 0xFF00FF00;        // data/map/other.bmp, stage 2's slots 0 and 1
constexpr uint32_t kNearbyColour = 0xFF0000FF;       // wall.png, y.png and the like in data/map/
constexpr uint32_t kOutsideColour = 0xFFFFFF00;      // secret.png and x.png outside ./data/
constexpr uint32_t kPlaceholderColour = 0xFFFFFFFF;  // data/null.bmp

// Stage 1, played before each bad stage 2: three blocks, a player, two enemies and a goal.
TestStage FirstStage()
{
    TestStage s = FirstOfTwoStages();
    s.textureNames[0] = "one.bmp";
    return s;
}

// A good stage 2 that each case spoils: textures that would load, blocks on other slots than
// stage 1's, a player, an enemy, a goal.
TestStage SecondStage()
{
    TestStage s = SecondOfTwoStages(5, 6);
    s.textureNames[0] = "other.bmp";
    s.textureNames[1] = "other.bmp";
    return s;
}

// One case: how it spoils the good stage 2, and what loading it must give.
struct BadFileCase {
    const char* what;
    // Spoils the good stage 2; the files are written from the bytes afterwards unless the case
    // writes them itself (and returns false).
    bool (*spoil)(TestStage& stage, std::vector<uint8_t>& blockBytes, std::vector<uint8_t>& placementBytes);
    const char* message;  // the "ERROR" box's text; null: the stage loads
    void (*check)();      // for a stage that loads: what it holds
};

bool Rewrite(TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p)
{
    b = BlockFileBytes(s);
    p = PlacementFileBytes(s);
    return true;
}

// Where corner coordinate k of block i and field f of placement i lie in their files.
size_t CornerX(int block, int corner)
{
    return BlockRecordOffset(block) + 4 * size_t(corner);
}
size_t CornerZ(int block, int corner)
{
    return BlockRecordOffset(block) + 64 + 4 * size_t(corner);
}
size_t PlacementField(int index, int field)
{
    return PlacementRecordOffset(index) + 4 * size_t(field);
}

const float kNaN = std::nanf("");
const float kInfinity = INFINITY;

// Stage 2's texture names, slot by slot, with the path each opens (null: none) and whether its
// slot takes a new texture of the given colour (0: the slot keeps what stage 1 left in it).
struct NameCase {
    const char* name;
    const char* path;
    uint32_t colour;
};

void PutNames(TestStage& s, const NameCase (&names)[kStageTextureCount])
{
    for (int t = 0; t < kStageTextureCount; t++) {
        s.textureNames[t] = names[t].name;
    }
}

void CheckNames(const NameCase (&names)[kStageTextureCount])
{
    for (int t = 0; t < kStageTextureCount; t++) {
        SCOPED_TRACE(std::string("slot ") + std::to_string(t) + ": \"" + names[t].name + "\"");
        char path[256];
        const int opened = StageTexturePath(kDataDirectory, kStageDirectory, stageTextureNames[t], path, sizeof path);
        if (names[t].path == nullptr) {
            EXPECT_EQ(opened, 0);
            EXPECT_STREQ(path, "");
        } else {
            EXPECT_EQ(opened, 1);
            EXPECT_STREQ(path, names[t].path);
        }
        if (names[t].colour == 0) {
            EXPECT_EQ(textures[t], before.textures[t]);
        } else {
            EXPECT_NE(textures[t], before.textures[t]);
            EXPECT_EQ(FirstTexel(textures[t]), names[t].colour);
        }
    }
}

const NameCase kNamesInside[kStageTextureCount] = {
    {"wall.png", "./data/map/wall.png", kNearbyColour},
    {"../null.bmp", "./data/null.bmp", kPlaceholderColour},
    {"sub/../wall.png", "./data/map/wall.png", kNearbyColour},
    {"..\\null.bmp", "./data/null.bmp", kPlaceholderColour},
    {"./x/.././y.png", "./data/map/y.png", kNearbyColour},
    {"../map/../null.bmp", "./data/null.bmp", kPlaceholderColour},
    {"", nullptr, 0},  // the bare folder: no file
    {"sub\\", nullptr, 0},
    {"sub/..", nullptr, 0},
    {"missing.bmp", "./data/map/missing.bmp", 0},  // no such file
};

const NameCase kNamesLeaving[kStageTextureCount] = {
    {"../../secret.png", nullptr, 0},    {"..\\..\\secret.png", nullptr, 0}, {"../..", nullptr, 0},
    {"sub/../../../x.png", nullptr, 0},  {"./../.././x.png", nullptr, 0},    {"../map/../../x.png", nullptr, 0},
    {"..//..//x.png", nullptr, 0},       {"/../../x.png", nullptr, 0},       {"\\..\\..\\x.bmp", nullptr, 0},
    {"../../../etc/passwd", nullptr, 0},
};

// A name is joined to the stage folder: a leading separator stays in it; a drive letter is
// another disk.
const NameCase kNamesJoinedOrByDrive[kStageTextureCount] = {
    {"\\\\server\\share\\x.bmp", "./data/map/server/share/x.bmp", 0},
    {"C:\\x.bmp", nullptr, 0},
    {"c:x.bmp", nullptr, 0},
    {"/wall.png", "./data/map/wall.png", kNearbyColour},
    {"\\wall.png", "./data/map/wall.png", kNearbyColour},
    {"/etc/passwd", "./data/map/etc/passwd", 0},
    {"", nullptr, 0},
    {"", nullptr, 0},
    {"", nullptr, 0},
    {"", nullptr, 0},
};

// Special files and symlinks, made by the cases below in the working folder. Nothing of them
// may make a load wait, and a symlink leads only where its target, resolved, is in ./data/.
void MakeFifo(const std::string& path)
{
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

void MakeSocket(const std::string& path)
{
    std::filesystem::remove(path);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(s);  // the socket's file stays
}

void MakeLink(const std::string& target, const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::create_symlink(target, path);
}

const NameCase kNamesSpecial[kStageTextureCount] = {
    {"pipe.png", "./data/map/pipe.png", 0},                            // a FIFO: the slot keeps its texture
    {"socket.png", "./data/map/socket.png", 0},                        // a socket
    {"zero.png", nullptr, 0},                                          // a symlink to /dev/zero, out of ./data/
    {"out.png", nullptr, 0},                                           // a symlink to a picture beside ./data/
    {"outside/x.png", nullptr, 0},                                     // through a folder symlink that leads out
    {"linked.png", "./data/map/linked.png", kNearbyColour},            // a symlink within the folder
    {"shared/wall.png", "./data/map/shared/wall.png", kNearbyColour},  // a folder symlink to another stage folder
    {"loop.png", nullptr, 0},                                          // a symlink to itself
    {"", nullptr, 0},
    {"", nullptr, 0},
};

// ---- The block file ----

const BadFileCase kBadBlockFiles[] = {
    // Missing, unreadable, too short for the header.
    {"missing",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be opened", nullptr},
    {"a folder",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         std::filesystem::create_directory(BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be opened", nullptr},
    {"a FIFO",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         MakeFifo(BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: not a regular file", nullptr},
    {"a symlink to a FIFO",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         MakeFifo("data/map/pipe.bd1");
         MakeLink("pipe.bd1", BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: not a regular file", nullptr},
    {"a socket",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         MakeSocket(BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be opened", nullptr},
    {"a symlink to a device",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         MakeLink("/dev/zero", BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be opened", nullptr},
    {"a symlink out of ./data/ to a good block file",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         WriteFileBytes("outside.bd1", b);
         MakeLink("../../outside.bd1", BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be opened", nullptr},
    {"a symlink to a block file in another stage folder",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         std::filesystem::create_directories("data/other");
         WriteFileBytes("data/other/stage.bd1", b);
         MakeLink("../other/stage.bd1", BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     nullptr, [] {}},
    {"texture files that are special or lead out of ./data/",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         MakeFifo("data/map/pipe.png");
         MakeSocket("data/map/socket.png");
         MakeLink("/dev/zero", "data/map/zero.png");
         MakeLink("../../secret.png", "data/map/out.png");
         MakeLink("../..", "data/map/outside");
         MakeLink("wall.png", "data/map/linked.png");
         std::filesystem::create_directories("data/other");
         WriteBmp("data/other/wall.png", SolidPicture(4, 4, kNearbyColour));
         MakeLink("../other", "data/map/shared");
         MakeLink("loop.png", "data/map/loop.png");
         PutNames(s, kNamesSpecial);
         return Rewrite(s, b, p);
     },
     nullptr, [] { CheckNames(kNamesSpecial); }},
    {"empty",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         b.clear();
         return true;
     },
     "./data/map/stage2.bd1: too short to hold its 312-byte header", nullptr},
    {"one byte short of its header",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         b.resize(311);
         return true;
     },
     "./data/map/stage2.bd1: too short to hold its 312-byte header", nullptr},
    {"short, and the placement file too: the block file is named",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         b.resize(10);
         p.resize(1);
         return true;
     },
     "./data/map/stage2.bd1: too short to hold its 312-byte header", nullptr},
    // Negative counts.
    {"count -1",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutInt16(b, kTestBlockCountOffset, -1);
         return true;
     },
     "./data/map/stage2.bd1: negative block count -1", nullptr},
    {"count -32768",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutInt16(b, kTestBlockCountOffset, -32768);
         return true;
     },
     "./data/map/stage2.bd1: negative block count -32768", nullptr},
    // Shorter than the count declares: whole records only.
    {"a bare header: no blocks",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         b.assign(312, 0);
         return true;
     },
     nullptr,
     [] {
         for (int i = 0; i < kMaxBlocks; i++) {
             EXPECT_EQ(blocks[i].active, 0) << "block " << i;
         }
         for (int t = 0; t < kStageTextureCount; t++) {
             EXPECT_EQ(worldBuffers[t], nullptr) << "slot " << t;
         }
     }},
    {"short of its count",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.blocks.push_back(BoxBlock({5, 0, 5}, {6, 1, 6}, 5));
         s.blocks.push_back(BoxBlock({-6, 0, 5}, {-5, 1, 6}, 5));
         Rewrite(s, b, p);
         b.resize(BlockRecordOffset(2) + 315);  // two whole records and most of a third
         return true;
     },
     nullptr,
     [] {
         EXPECT_NE(blocks[0].active, 0);
         EXPECT_NE(blocks[1].active, 0);
         EXPECT_EQ(blocks[2].active, 0);
         EXPECT_EQ(blocks[2].cornerX[1], -20.0f);  // stage 1's block 2, kept
         EXPECT_EQ(blocks[3].active, 0);
     }},
    // Texture names: all 31 bytes without a zero; inside ./data/ or leaving it.
    {"a texture name of 31 bytes",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.textureNames[1] = std::string(27, 'w') + ".png";
         s.textureNames[2] = "next.png";
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         char path[64];
         ASSERT_EQ(StageTexturePath(kDataDirectory, kStageDirectory, stageTextureNames[1], path, sizeof path), 1);
         EXPECT_EQ(std::string(path), "./data/map/" + std::string(27, 'w') + ".png");
         EXPECT_STREQ(stageTextureNames[2], "next.png");
         EXPECT_NE(textures[1], before.textures[1]);
         EXPECT_EQ(FirstTexel(textures[1]), kNearbyColour);
     }},
    {"texture names that stay inside ./data/",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         PutNames(s, kNamesInside);
         return Rewrite(s, b, p);
     },
     nullptr, [] { CheckNames(kNamesInside); }},
    {"texture names leaving ./data/",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         PutNames(s, kNamesLeaving);
         return Rewrite(s, b, p);
     },
     nullptr, [] { CheckNames(kNamesLeaving); }},
    {"texture names with a leading separator or a drive letter",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         PutNames(s, kNamesJoinedOrByDrive);
         return Rewrite(s, b, p);
     },
     nullptr, [] { CheckNames(kNamesJoinedOrByDrive); }},
    // Numbers no stage holds, in blocks in use; other records are ignored.
    {"a NaN corner in an active block",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutFloat(b, CornerZ(1, 6), kNaN);
         return true;
     },
     "./data/map/stage2.bd1: block 1 has a corner that is not a finite number", nullptr},
    {"an infinite corner in an active block",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutFloat(b, CornerX(0, 0), -kInfinity);
         return true;
     },
     "./data/map/stage2.bd1: block 0 has a corner that is not a finite number", nullptr},
    {"a corner beyond 1e6 file units",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutFloat(b, CornerX(1, 3), 1000000.0625f);
         return true;
     },
     "./data/map/stage2.bd1: block 1 has a corner coordinate beyond 1000000", nullptr},
    {"a corner exactly at 1e6 file units",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutFloat(b, CornerX(1, 3), -1e6f);
         return true;
     },
     nullptr, [] { EXPECT_EQ(blocks[1].cornerX[3], -1e6f); }},
    {"a NaN corner in an inactive block",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.blocks[1].active = 0;
         s.blocks[1].cornerY[2] = kNaN;
         return Rewrite(s, b, p);
     },
     nullptr, [] { EXPECT_EQ(blocks[1].active, 0); }},
    {"a NaN corner in a record beyond the count",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.blocks.push_back(BoxBlock({0, 0, 0}, {1, kNaN, 1}));
         Rewrite(s, b, p);
         PutInt16(b, kTestBlockCountOffset, 2);
         return true;
     },
     nullptr, [] { EXPECT_EQ(blocks[2].active, 0); }},
    // Faces whose corners meet.
    {"a wedge and a spike",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         const D3DXVECTOR3 wedge[8] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1},
                                       {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
         const D3DXVECTOR3 spike[8] = {{3, 2, 3}, {3, 2, 3}, {3, 2, 3}, {3, 2, 3},
                                       {2, 0, 2}, {4, 0, 2}, {4, 0, 4}, {2, 0, 4}};
         s.blocks.push_back(CornerBlock(wedge));
         s.blocks.push_back(CornerBlock(spike));
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         EXPECT_EQ(faceNormals[2][3], D3DXVECTOR3(1, 0, 0));
         EXPECT_EQ(faceNormals[2][4], D3DXVECTOR3(0, 0, 0));
         EXPECT_EQ(faceNormals[3][0], D3DXVECTOR3(0, 0, 0));  // the spike's top is a point
         EXPECT_EQ(faceNormals[3][1], D3DXVECTOR3(0, -1, 0));
         EXPECT_GT(faceNormals[3][3].x, 0.0f);  // its +x side, a triangle, leans outwards
         EXPECT_GT(faceNormals[3][3].y, 0.0f);
     }},
};

// ---- The placement file ----

const BadFileCase kBadPlacementFiles[] = {
    // Missing, too short for the header.
    {"missing",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         WriteFileBytes(BlockFilePath(2), b);
         return false;
     },
     "./data/map/stage2.pd1: cannot be opened", nullptr},
    {"a FIFO",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         WriteFileBytes(BlockFilePath(2), b);
         MakeFifo(PlacementFilePath(2));
         return false;
     },
     "./data/map/stage2.pd1: not a regular file", nullptr},
    {"a symlink out of ./data/ to a good placement file",
     [](TestStage&, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         WriteFileBytes(BlockFilePath(2), b);
         WriteFileBytes("outside.pd1", p);
         MakeLink("../../outside.pd1", PlacementFilePath(2));
         return false;
     },
     "./data/map/stage2.pd1: cannot be opened", nullptr},
    {"empty",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         p.clear();
         return true;
     },
     "./data/map/stage2.pd1: too short to hold its 2-byte header", nullptr},
    {"one byte short of its header",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         p.resize(1);
         return true;
     },
     "./data/map/stage2.pd1: too short to hold its 2-byte header", nullptr},
    // Negative counts.
    {"count -1",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutInt16(p, 0, -1);
         return true;
     },
     "./data/map/stage2.pd1: negative placement count -1", nullptr},
    {"count -32768",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutInt16(p, 0, -32768);
         return true;
     },
     "./data/map/stage2.pd1: negative placement count -32768", nullptr},
    // Shorter than the count declares: whole records only, and the count is theirs.
    {"a bare header: no records, so no player start",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         p.assign(2, 0);
         return true;
     },
     "./data/map/stage2.pd1: no player start", nullptr},
    {"short of its count",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.push_back(EnemyAt({5, 0, 5}));
         Rewrite(s, b, p);
         p.resize(PlacementRecordOffset(3) + 19);  // three whole records, most of the fourth
         return true;
     },
     nullptr,
     [] {
         EXPECT_EQ(placementCount, 3);
         EXPECT_EQ(actors[2].kind, KindEmpty);
     }},
    // Numbers no stage holds, in records of the three types; other records are ignored.
    {"a NaN player position",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutFloat(p, PlacementField(0, 1), kNaN);
         return true;
     },
     "./data/map/stage2.pd1: placement 0 has a position that is not a finite number", nullptr},
    {"an infinite enemy heading",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutFloat(p, PlacementField(1, 3), kInfinity);
         return true;
     },
     "./data/map/stage2.pd1: placement 1 has a heading that is not a finite number", nullptr},
    {"a goal beyond 1e6 file units",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutFloat(p, PlacementField(2, 2), -3e7f);
         return true;
     },
     "./data/map/stage2.pd1: placement 2 has a position coordinate beyond 1000000", nullptr},
    {"NaNs in a placement of another type",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.insert(s.placements.begin(), TestPlacement{{kNaN, kInfinity, 0}, kNaN, 3});
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         EXPECT_EQ(placementCount, 4);
         EXPECT_EQ(playerIndex, 0);
     }},
    {"a NaN in a placement beyond the count",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.push_back(EnemyAt({kNaN, 0, 0}, kNaN));
         Rewrite(s, b, p);
         PutInt16(p, 0, 3);
         return true;
     },
     nullptr, [] { EXPECT_EQ(placementCount, 3); }},
    {"a heading of 1e30 is a number",
     [](TestStage&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutFloat(p, PlacementField(0, 3), 1e30f);
         return true;
     },
     nullptr, [] { EXPECT_EQ(actors[playerIndex].heading, 1e30f); }},
    // No player to play.
    {"no player start",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.erase(s.placements.begin());
         return Rewrite(s, b, p);
     },
     "./data/map/stage2.pd1: no player start", nullptr},
    {"the player start past the last actor slot",
     [](TestStage& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.clear();
         for (int e = 0; e < 20; e++) {
             s.placements.push_back(EnemyAt({float(e), 0, 0}));
         }
         s.placements.push_back(GoalAt({0, 0, 0}));
         s.placements.push_back(PlayerAt({0, 0, 0}));
         return Rewrite(s, b, p);
     },
     "./data/map/stage2.pd1: the player start (placement 21) finds no free actor slot", nullptr},
};

class BadStageFiles : public GameFixture {
protected:
    // The working folder's pictures, then the game started on them.
    void StartOnPictures()
    {
        WriteGamePictures();
        WriteBmp("data/map/one.bmp", SolidPicture(4, 4, kFirstStageColour));
        WriteBmp("data/map/other.bmp", SolidPicture(4, 4, kOtherColour));
        for (std::string name : {std::string("wall.png"), std::string("y.png"), std::string(27, 'w') + ".png"}) {
            WriteBmp("data/map/" + name, SolidPicture(4, 4, kNearbyColour));
        }
        for (const char* name : {"secret.png", "x.png"}) {
            WriteBmp(name, SolidPicture(4, 4, kOutsideColour));
        }
        ASSERT_TRUE(StartGame());
    }

    void Load(int n)
    {
        gameState = StatePlaying;  // as the frame driver leaves it before the load
        stageNumber = n;
        LoadStage();
    }

    void RunCases(const BadFileCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            const BadFileCase& c = cases[i];
            SCOPED_TRACE(c.what);
            std::filesystem::remove(BlockFilePath(2));
            std::filesystem::remove(PlacementFilePath(2));
            WriteStage(1, FirstStage());
            int boxes = ScriptedBoxCount();
            Load(1);
            ASSERT_EQ(ScriptedBoxCount(), boxes);
            ASSERT_EQ(FirstTexel(textures[0]), kFirstStageColour);
            TakeSnapshot(&before);

            TestStage stage = SecondStage();
            std::vector<uint8_t> blockBytes = BlockFileBytes(stage);
            std::vector<uint8_t> placementBytes = PlacementFileBytes(stage);
            if (c.spoil(stage, blockBytes, placementBytes)) {
                WriteFileBytes(BlockFilePath(2), blockBytes);
                WriteFileBytes(PlacementFilePath(2), placementBytes);
            }
            boxes = ScriptedBoxCount();
            const auto start = std::chrono::steady_clock::now();
            Load(2);
            // Reported, not judged (a FIFO that blocked would never get here).
            std::printf("%s: %.1f ms\n", c.what,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

            EXPECT_EQ(stageNumber, 2);
            if (c.message != nullptr) {
                // Refused: one box naming the file and the fault, back to the title, nothing changed.
                ASSERT_EQ(ScriptedBoxCount(), boxes + 1);
                const ScriptedBox* box = ScriptedBoxAt(boxes);
                ASSERT_NE(box, nullptr);
                EXPECT_STREQ(box->caption, "ERROR");
                EXPECT_STREQ(box->text, c.message);
                EXPECT_EQ(box->style, UINT(MB_OK));
                EXPECT_EQ(gameState, StateTitle);
                ExpectUnchanged(before);
            } else {
                EXPECT_EQ(ScriptedBoxCount(), boxes) << ScriptedBoxAt(boxes)->text;
                EXPECT_EQ(gameState, StatePlaying);
                EXPECT_EQ(goalPosition, D3DXVECTOR3(6, 0, 6));  // stage 2 was taken in
                ExpectAllFinite();
                c.check();
            }
        }
    }
};

TEST_F(BadStageFiles, BlockFile)
{
    StartOnPictures();
    RunCases(kBadBlockFiles, sizeof kBadBlockFiles / sizeof kBadBlockFiles[0]);
}

TEST_F(BadStageFiles, PlacementFile)
{
    StartOnPictures();
    RunCases(kBadPlacementFiles, sizeof kBadPlacementFiles / sizeof kBadPlacementFiles[0]);
}

}  // namespace
