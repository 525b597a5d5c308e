// stage_textures_test.cpp: a stage's ten textures into slots 0..9: a name that loads takes
// its slot, anything else leaves the slot as it was (refused stages: tests/stage/bad_files_test.cpp).
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "stage/stage.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <limits>

namespace {

class StageTextures : public GameFixture {
protected:
    TestStage FirstStage()
    {
        TestStage stage;
        stage.textureNames[0] = "wall.bmp";           // loads
        stage.textureNames[1] = "missing.bmp";        // no such file
        stage.textureNames[2] = "../../outside.bmp";  // a file, but outside ./data/
        stage.textureNames[3] = "../grey.bmp";        // inside ./data/: loads
        stage.textureNames[4] = "";                   // the bare directory
        stage.blocks.push_back(BoxBlock({-3, -1, -3}, {3, 0, 3}, 0));
        stage.blocks.push_back(BoxBlock({1, 0, 1}, {2, 1, 2}, 3));
        stage.placements.push_back(PlayerAt({0, 0, 0}));
        stage.placements.push_back(GoalAt({2, 0, -2}));
        return stage;
    }

    void SetUpGame()
    {
        WriteGamePictures();
        WriteBmp("data/map/wall.bmp", SolidPicture(4, 4, 0xFFFF0000));
        WriteBmp("data/grey.bmp", SolidPicture(4, 4, 0xFF808080));
        WriteBmp("outside.bmp", SolidPicture(4, 4, 0xFF0000FF));
        WriteBmp("data/map/other.bmp", SolidPicture(4, 4, 0xFF00FF00));
        ASSERT_TRUE(StartGame());
    }
};

TEST_F(StageTextures, NamesThatLoadReplaceTheirSlotsAndNothingElseDoes)
{
    SetUpGame();
    IDirect3DTexture8* before[kTextureCount];
    std::memcpy(before, textures, sizeof before);
    for (int t = 0; t < 10; ++t) {
        ASSERT_NE(before[t], nullptr);
        EXPECT_EQ(FirstTexel(before[t]), 0xFFFFFFFFu);  // ./data/null.bmp
    }
    WriteStage(1, FirstStage());
    stageNumber = 1;
    LoadStage();
    ASSERT_EQ(ScriptedBoxCount(), 0);

    EXPECT_NE(textures[0], before[0]);
    EXPECT_EQ(FirstTexel(textures[0]), 0xFFFF0000u);
    EXPECT_EQ(textures[1], before[1]);
    EXPECT_EQ(textures[2], before[2]);
    EXPECT_NE(textures[3], before[3]);
    EXPECT_EQ(FirstTexel(textures[3]), 0xFF808080u);
    for (int t = 4; t < kTextureCount; ++t) {
        EXPECT_EQ(textures[t], before[t]) << "slot " << t;
    }
    // Each replaced texture was released once its successor had loaded.
    EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), kTextureCount);
}

// A data folder copied from a Windows machine: the shared pictures and the stage folder in
// capitals, texture names with backslashes in other letters, and a code page 932 name whose
// second byte is 0x5C. Every picture finds its file.
TEST_F(StageTextures, AFolderCopiedFromWindowsFindsEveryPicture)
{
    WriteGamePictures();
    for (const char* name : {"null.bmp", "quillan.dds", "quillan2.dds", "fai.dds", "title.bmp"}) {
        std::string upper = name;
        for (char& c : upper) {
            c = char(std::toupper((unsigned char)c));
        }
        std::filesystem::rename(std::string("data/") + name, "data/" + upper);
    }
    std::filesystem::create_directories("data/map/Tex");
    WriteBmp("data/map/Tex/wall.BMP", SolidPicture(4, 4, 0xFFFF0000));
    WriteBmp("data/map/\xE3\x82\xBD.bmp", SolidPicture(4, 4, 0xFF00FF00));  // U+30BD, 0x83 0x5C
    TestStage stage;
    stage.textureNames[0] = "TEX\\Wall.bmp";
    stage.textureNames[1] = "\x83\x5C.BMP";
    stage.blocks.push_back(BoxBlock({-3, -1, -3}, {3, 0, 3}, 0));
    stage.placements.push_back(PlayerAt({0, 0, 0}));
    WriteStage(1, stage);
    std::filesystem::rename("data/map", "data/MAP");
    std::filesystem::rename("data/MAP/stage1.bd1", "data/MAP/Stage1.BD1");

    ASSERT_TRUE(StartGame());
    EXPECT_EQ(FirstTexel(textures[0]), 0xFFFFFFFFu);  // NULL.BMP
    EXPECT_EQ(FirstTexel(textures[kTexEnemy]), kEnemyColour);
    EXPECT_EQ(FirstTexel(textures[kTexGoal]), kGoalColour);
    EXPECT_EQ(FirstTexel(textures[kTexTitle]), kTitleTopLeft);
    gameState = StatePlaying;
    stageNumber = 1;
    LoadStage();
    ASSERT_EQ(ScriptedBoxCount(), 0) << ScriptedBoxAt(0)->text;
    EXPECT_EQ(FirstTexel(textures[0]), 0xFFFF0000u);
    EXPECT_EQ(FirstTexel(textures[1]), 0xFF00FF00u);
}

}  // namespace

namespace {

// A 4096 by 4096 run-length BMP that ends at once: 64 bytes that decode to 64 MB of texels.
std::vector<uint8_t> LargestRunLengthBmp(uint32_t colour)
{
    std::vector<uint8_t> b = {'B', 'M'};
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            b.push_back(uint8_t(v >> (8 * i)));
        }
    };
    put(64, 4);
    put(0, 4);
    put(14 + 40 + 8, 4);  // the data after the headers and a palette of two
    put(40, 4);
    put(4096, 4);
    put(4096, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4);  // RLE8
    put(2, 4);
    put(0, 4);
    put(0, 4);
    put(2, 4);  // colours used
    put(0, 4);
    put(colour & 0xffffff, 4);
    put(colour & 0xffffff, 4);
    b.push_back(0);
    b.push_back(1);  // end of picture
    return b;
}

// The stage's ten textures together take at most 512 MB, each level counted twice (the managed
// copy and the device's): of three 4096 by 4096 pictures (171 MB each) two load, and the third
// is refused from its header before it is decoded, named once on standard error, its slot
// keeping its texture.
TEST_F(StageTextures, TheStageTexturesKeepWithinTheirBudget)
{
    SetUpGame();
    for (const char* name : {"big0.bmp", "big1.bmp", "big2.bmp"}) {
        WriteFileBytes(std::string("data/map/") + name, LargestRunLengthBmp(0xFF00FF00));
    }
    TestStage stage = FirstStage();
    stage.textureNames[0] = "big0.bmp";
    stage.textureNames[1] = "big1.bmp";
    stage.textureNames[2] = "big2.bmp";
    stage.textureNames[3] = "wall.bmp";
    WriteStage(1, stage);
    IDirect3DTexture8* before[kTextureCount];
    std::memcpy(before, textures, sizeof before);
    stageNumber = 1;
    testing::internal::CaptureStderr();
    LoadStage();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(FirstTexel(textures[0]), 0xFF00FF00u);
    EXPECT_EQ(FirstTexel(textures[1]), 0xFF00FF00u);
    EXPECT_EQ(textures[2], before[2]);
    EXPECT_EQ(FirstTexel(textures[3]), 0xFFFF0000u);  // a small one still fits
    EXPECT_EQ(said, "./data/map/big2.bmp: 171 MB of texture would take the stage's textures past 512 MB\n");
    EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), kTextureCount);
}

// Each picture the stage cannot load is named once on standard error with its fault, the file
// read once through its checked handle: one too large, one missing, a FIFO.
TEST_F(StageTextures, EachRefusedPictureIsNamedWithItsFault)
{
    SetUpGame();
    std::ifstream in("data/map/wall.bmp", std::ios::binary);
    std::vector<uint8_t> huge((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PutInt16(huge, 18, 5000);  // width and height in the info header
    PutInt16(huge, 22, 5000);
    WriteFileBytes("data/map/huge.bmp", huge);
    ASSERT_EQ(mkfifo("data/map/pipe.bmp", 0600), 0);
    TestStage stage = FirstStage();
    stage.textureNames[0] = "huge.bmp";
    stage.textureNames[2] = "pipe.bmp";
    stage.textureNames[3] = "wall.bmp";
    WriteStage(1, stage);
    IDirect3DTexture8* before[kTextureCount];
    std::memcpy(before, textures, sizeof before);
    stageNumber = 1;
    testing::internal::CaptureStderr();
    LoadStage();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(said,
              "./data/map/huge.bmp: 5000x5000 is larger than 4096 texels on a side\n"
              "./data/map/missing.bmp: no such file\n"
              "./data/map/pipe.bmp: not a regular file\n");
    for (int t : {0, 1, 2}) {
        EXPECT_EQ(textures[t], before[t]) << "slot " << t;
    }
    EXPECT_EQ(FirstTexel(textures[3]), 0xFFFF0000u);
}

}  // namespace
