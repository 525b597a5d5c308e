// d3d_fixture.h: a window and a Direct3D device on the offscreen driver for the stand-in's
// tests, with back-buffer probes, tiny textures and the game's frame states.
#pragma once

#include "graphics/graphics.h"  // the game's vertex layouts, colours and frame states
#include "stage/stage.h"

#include <d3d8.h>
#include <d3d8_test.h>
#include <d3dx8.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class D3DFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh window, 640 by 480 client area.
    HWND MakeWindow();
    // The presentation parameters the game passes.
    D3DPRESENT_PARAMETERS GameParameters();

    // The states the game sets every frame, its projection and an identity view and world.
    void SetGameStates();
    // Back buffer into `frame`.
    void ReadBack();
    DWORD Pixel(int x, int y) const;
    // A texture of the given size filled by texel(x, y) (ARGB), one level unless asked.
    IDirect3DTexture8* MakeTexture(int width, int height, const std::function<DWORD(int, int)>& texel, UINT levels = 1);
    void ClearAndBegin(DWORD colour = kClearColour);
    void EndFrame();

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    std::vector<DWORD> frame;
};

// Channels differ by at most `tolerance`.
::testing::AssertionResult ColourNear(DWORD got, DWORD want, int tolerance);

#define EXPECT_PIXEL(x, y, want, tolerance) \
    EXPECT_TRUE(ColourNear(Pixel(x, y), want, tolerance)) << "pixel " << (x) << ", " << (y)

// A scratch folder under the build's temporary directory, removed afterwards.
std::string ScratchFolder();
void WriteFixtureFile(const std::string& path, const std::vector<uint8_t>& bytes);
