// game_fixture.h: the real game on the scripted backend and the Direct3D stand-in, in a fresh
// working folder with its own data/, for the graphics tests.
#pragma once

#include "support/picture_files.h"
#include "support/stage_files.h"

#include <d3d8_test.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

struct Rgb {
    int r;
    int g;
    int b;
};

// Colours of the pictures WriteGamePictures writes.
constexpr uint32_t kTitleTopLeft = 0xFFC02000;
constexpr uint32_t kTitleTopRight = 0xFF20C000;
constexpr uint32_t kTitleBottomLeft = 0xFF2000C0;
constexpr uint32_t kTitleBottomRight = 0xFF808080;
constexpr uint32_t kPlayerFront = 0xFFE00000;  // the left half of the player's card texture
constexpr uint32_t kPlayerBack = 0xFF0000E0;   // the right half
constexpr uint32_t kEnemyColour = 0xFFE0E000;
constexpr uint32_t kGoalColour = 0xFF00E000;

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The shared pictures: a white null.bmp, a title of four coloured quarters, opaque card
    // textures in the colours above.
    void WriteGamePictures();
    // CreateMainWindow and InitGame, as WinMain calls them; true when both succeed.
    bool StartGame();
    // RunFrame `count` times with exactly the given keys down; the last one's presented back
    // buffer is kept.
    void RunFrames(int count, std::initializer_list<int> keys = {});

    Rgb PixelAt(int x, int y) const;
    // Whether some pixel of the rectangle is white (each channel at least 250).
    bool HasWhiteIn(int left, int top, int right, int bottom) const;

    std::unique_ptr<ScopedStageFolder> folder;
    bool started = false;
    std::vector<DWORD> frame;  // the last presented back buffer, 640 by 480 ARGB
};

// Where a world point lands on the 640 by 480 screen for a camera state, through the game's
// projection (depth in eye space in *depth).
bool ProjectToScreen(const D3DXVECTOR3& point, const D3DXVECTOR3& eye, float yaw, float pitch, float* x, float* y,
                     float* depth);

// Channel-wise closeness.
::testing::AssertionResult NearColour(const Rgb& actual, const Rgb& expected, int tolerance);
Rgb ColourOf(uint32_t argb);

// The colour of texel (0, 0) of a texture's first level; 0 for no texture or one that cannot
// be locked.
uint32_t FirstTexel(IDirect3DTexture8* texture);
