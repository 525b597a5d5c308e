// pictures_test.cpp: the pictures the build draws, as the game loads them: the cards have a
// transparent background and a figure in each half, the player and the enemy differ, the title
// leaves its top line dark for the white texts, every stage texture loads and tiles, and no
// pattern draws pictures for two stages.
#include "support/game_fixture.h"
#include "graphics/graphics.h"
#include "support/tool_run.h"
#include "stage/stage.h"

#include <d3dx8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The texels of a texture's top level, ARGB, row by row.
struct Texels {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(UINT x, UINT y) const
    {
        return argb[size_t(y) * width + x];
    }
};

Texels ReadTexels(IDirect3DTexture8* texture)
{
    Texels texels;
    D3DSURFACE_DESC desc;
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) < 0)
        return texels;
    D3DLOCKED_RECT locked;
    if (texture->LockRect(0, &locked, nullptr, 0) < 0)
        return texels;
    texels.width = desc.Width;
    texels.height = desc.Height;
    for (UINT y = 0; y < desc.Height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        texels.argb.insert(texels.argb.end(), row, row + desc.Width);
    }
    texture->UnlockRect(0);
    return texels;
}

int Alpha(uint32_t c)
{
    return int(c >> 24);
}
int Red(uint32_t c)
{
    return int(c >> 16 & 255);
}
int Green(uint32_t c)
{
    return int(c >> 8 & 255);
}
int Blue(uint32_t c)
{
    return int(c & 255);
}
double Lightness(uint32_t c)
{
    return (Red(c) + Green(c) + Blue(c)) / (3.0 * 255);
}

class ShippedPictures : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        CopyGameData(PELLMOOR_DATA_PATH);
        ASSERT_TRUE(StartGame());
    }
};

// Cards: 256 by 128, a square view in each half, standing on the bottom edge, on transparency.
TEST_F(ShippedPictures, CardsHaveAFigureInEachHalfOnATransparentBackground)
{
    for (int slot : {kTexPlayer, kTexPlayer + 1, kTexPlayer + 2}) {
        const Texels card = ReadTexels(textures[slot]);
        ASSERT_EQ(card.width, 256u) << "slot " << slot;
        ASSERT_EQ(card.height, 128u) << "slot " << slot;
        for (UINT half : {0u, 128u}) {
            EXPECT_EQ(Alpha(card.At(half + 1, 1)), 0) << "slot " << slot << ": the top corner of a half";
            EXPECT_EQ(Alpha(card.At(half + 126, 1)), 0) << "slot " << slot;
            EXPECT_EQ(Alpha(card.At(half + 64, 64)), 255) << "slot " << slot << ": the middle of a half";
            int opaque = 0;
            for (UINT y = 0; y < 128; ++y) {
                for (UINT x = half; x < half + 128; ++x)
                    opaque += Alpha(card.At(x, y)) == 255;
            }
            EXPECT_GT(opaque, 128 * 128 / 5) << "slot " << slot << ": a figure big enough to read at 0.6 units";
            EXPECT_LT(opaque, 128 * 128 * 4 / 5) << "slot " << slot;
        }
    }
}

// The player is mostly blue, the enemy mostly red: told apart at a glance.
TEST_F(ShippedPictures, PlayerAndEnemyAreClearlyDifferent)
{
    double player[3] = {0, 0, 0}, enemy[3] = {0, 0, 0};
    for (int which = 0; which < 2; ++which) {
        const Texels card = ReadTexels(textures[kTexPlayer + which]);
        double* sum = which == 0 ? player : enemy;
        for (uint32_t c : card.argb) {
            if (Alpha(c) < 255)
                continue;
            sum[0] += Red(c);
            sum[1] += Green(c);
            sum[2] += Blue(c);
        }
    }
    EXPECT_GT(player[2], 1.3 * player[0]);
    EXPECT_GT(enemy[0], 2.0 * enemy[2]);
}

// The title: 640 by 480, dark behind the two white texts at (10, 10) and (500, 10), the name
// written large and bright across the middle.
TEST_F(ShippedPictures, TitleLeavesRoomForItsTexts)
{
    const Texels title = ReadTexels(textures[kTexTitle]);
    ASSERT_EQ(title.width, 640u);
    ASSERT_EQ(title.height, 480u);
    for (UINT y = 8; y < 34; ++y) {
        for (UINT x : {10u, 60u, 120u, 180u, 500u, 560u, 630u}) {
            EXPECT_LT(Lightness(title.At(x, y)), 0.3) << "at " << x << ", " << y;
        }
    }
    int bright = 0;
    for (UINT y = 60; y < 220; ++y) {
        for (UINT x = 60; x < 580; ++x) {
            const uint32_t c = title.At(x, y);
            bright += Red(c) > 220 && Green(c) > 120 && Blue(c) < 150;
        }
    }
    EXPECT_GT(bright, 5000) << "the name in warm bright letters";
}

// Every texture a stage names loads through the game's own loader and tiles: across the seam
// from its right edge to its left one (and bottom to top) the texels change no more than they
// do across the strongest line inside it (a grout line of tiles, a plank's edge, noise).
TEST_F(ShippedPictures, EveryStageTextureLoadsAndTiles)
{
    // The names the four stage files give, read as the game reads them (a picture left in the
    // folder by an older build of a stage is not one of them).
    std::set<std::string> names;
    auto file = std::make_unique<BlockFileData>();
    for (int n = 1; n <= 4; ++n) {
        char fault[kFileFaultSize] = {};
        const std::string stage = "stage" + std::to_string(n) + ".bd1";
        ASSERT_EQ(ReadBlockFile(kDataDirectory, kStageDirectory, stage.c_str(), file.get(), fault, sizeof fault), 1)
            << fault;
        for (const auto& textureName : file->textureNames)
            names.insert(std::string(textureName, strnlen(textureName, sizeof textureName)));
    }
    int loaded = 0;
    for (const std::string& name : names) {
        const std::string path = "data/map/" + name;
        IDirect3DTexture8* texture = nullptr;
        const HRESULT result =
            D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &texture);
        ASSERT_GE(result, 0) << name;
        const Texels t = ReadTexels(texture);
        texture->Release();
        ASSERT_GE(t.width, 64u) << name;
        auto difference = [&](UINT x0, UINT y0, UINT x1, UINT y1) {
            const uint32_t a = t.At(x0, y0), b = t.At(x1, y1);
            return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
        };
        auto column = [&](UINT x0, UINT x1) {
            double sum = 0;
            for (UINT y = 0; y < t.height; ++y)
                sum += difference(x0, y, x1, y);
            return sum;
        };
        auto row = [&](UINT y0, UINT y1) {
            double sum = 0;
            for (UINT x = 0; x < t.width; ++x)
                sum += difference(x, y0, x, y1);
            return sum;
        };
        double strongestColumn = 0, strongestRow = 0;
        for (UINT x = 0; x + 1 < t.width; ++x)
            strongestColumn = std::max(strongestColumn, column(x, x + 1));
        for (UINT y = 0; y + 1 < t.height; ++y)
            strongestRow = std::max(strongestRow, row(y, y + 1));
        EXPECT_LE(column(t.width - 1, 0), 1.25 * strongestColumn) << name << " does not tile from right to left";
        EXPECT_LE(row(t.height - 1, 0), 1.25 * strongestRow) << name << " does not tile from bottom to top";
        ++loaded;
    }
    EXPECT_EQ(loaded, 40);
}

// Each stage has its own look: no pattern of the picture generator draws pictures for two
// stages. The recipes are read as pellmoor-artgen reads them: OUTPUT SIZE PATTERN key=value...,
// a "#" that begins a word starting a comment.
TEST(ShippedPictureRecipes, NoPatternDrawsForTwoStages)
{
    std::map<std::string, int> stageOfPattern;
    for (int n = 1; n <= 4; ++n) {
        const std::string path = std::string(PELLMOOR_PICTURES_PATH) + "/stage" + std::to_string(n) + ".art";
        std::ifstream recipe(path);
        ASSERT_TRUE(recipe) << path;
        std::string line;
        int pictures = 0;
        while (std::getline(recipe, line)) {
            std::istringstream words(line);
            std::vector<std::string> picture;
            for (std::string word; words >> word && word[0] != '#';)
                picture.push_back(word);
            if (picture.size() < 3)
                continue;
            ++pictures;
            const auto [seen, first] = stageOfPattern.emplace(picture[2], n);
            EXPECT_TRUE(first || seen->second == n)
                << "stage " << n << "'s " << picture[0] << " is drawn by \"" << picture[2] << "\", as stage "
                << seen->second << "'s pictures are";
        }
        EXPECT_EQ(pictures, 10) << path;
    }
}

}  // namespace
