// owed_depth_test.cpp: the device puts off a clear of the whole depth buffer, and spares OpenGL
// the depth test of screen pictures at depth 0, only where no later draw or clear can tell:
// each scene drawn plainly and leanly, the pictures compared pixel by pixel, and what the lean
// drawing put off counted.
#include "d3d_fixture.h"

namespace {

constexpr DWORD kBackground = 0xFF3060A0;
constexpr DWORD kPicture = 0xFFE0C0A0;  // the screen pictures
constexpr DWORD kWall = 0xFF20C040;     // the world quad drawn after them

class OwedDepth : public D3DFixture {
protected:
    // A screen rectangle in pixels at depth z, untextured, clockwise as seen (drawn under the
    // game's culling) unless `reversed`.
    void ScreenRect(float left, float top, float right, float bottom, float z, bool reversed = false)
    {
        ScreenVertex v[4] = {
            {left, top, z, 1.0f, kPicture, 0.0f, 0.0f},
            {right, top, z, 1.0f, kPicture, 1.0f, 0.0f},
            {right, bottom, z, 1.0f, kPicture, 1.0f, 1.0f},
            {left, bottom, z, 1.0f, kPicture, 0.0f, 1.0f},
        };
        if (reversed) {
            std::swap(v[1], v[3]);
        }
        device->SetTexture(0, nullptr);
        device->SetVertexShader(kFvfScreen);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
    }

    // A quad facing the eye 3 units ahead, over pixels 182..458 by 102..378, depth-tested.
    void Wall()
    {
        const WorldVertex v[4] = {
            {-1.0f, 1.0f, 3.0f, kWall, 0.0f, 0.0f},
            {1.0f, 1.0f, 3.0f, kWall, 0.0f, 0.0f},
            {1.0f, -1.0f, 3.0f, kWall, 0.0f, 0.0f},
            {-1.0f, -1.0f, 3.0f, kWall, 0.0f, 0.0f},
        };
        device->SetTexture(0, nullptr);
        device->SetVertexShader(kFvfWorld);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex));
    }

    // Runs `scene` (which begins after a frame that left depth 0 everywhere) plainly or leanly;
    // keeps its last picture in `frame` and counts what the scene's drawing put off.
    void Run(bool plain, const std::function<void()>& scene)
    {
        // The frame before, drawn plainly, so that its depth 0 is in the buffer either way.
        D3DTestDrawPlainly(true);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 0.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        D3DTestDrawPlainly(plain);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        SetGameStates();
        int draws = D3DTestDepthLeftOutDrawCount();
        int clears = D3DTestDepthClearLeftOutCount();
        scene();
        leftOutDraws = D3DTestDepthLeftOutDrawCount() - draws;
        leftOutClears = D3DTestDepthClearLeftOutCount() - clears;
        EndFrame();
        D3DTestDrawPlainly(false);
    }

    int leftOutDraws = 0;
    int leftOutClears = 0;
};

TEST_F(OwedDepth, WhatIsPutOffIsMadeBeforeAnythingCanTell)
{
    auto clearAll = [&] {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    };
    auto nextFrame = [&] {
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        SetGameStates();
    };
    struct Case {
        const char* name;
        std::function<void()> scene;
        int leftOutDraws;   // screen pictures OpenGL was spared the depth test of
        int leftOutClears;  // whole depth clears put off
        bool wallAt400;     // the wall shows at (400, 240), in the right half
        bool wallAt250;     // and at (250, 240), in the left half
    };
    const Case cases[] = {
        {"the title: a picture at depth 0 over all, then nothing sees depth",
         [&] {
             clearAll();
             ScreenRect(0, 0, 640, 480, 0.0f);
         },
         1, 1, false, false},
        {"the clear and the picture's depth are made before the wall",
         [&] {
             clearAll();
             ScreenRect(0, 0, 320, 480, 0.0f);
             Wall();
         },
         1, 1, true, false},
        {"a clear of part of the depth buffer makes what is owed first",
         [&] {
             clearAll();
             ScreenRect(0, 0, 320, 480, 0.0f);
             const D3DRECT strip = {0, 0, 640, 50};  // above the wall
             ASSERT_EQ(device->Clear(1, &strip, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
             Wall();
         },
         1, 1, true, false},
        {"what is owed outlives a Present",
         [&] {
             clearAll();
             ScreenRect(0, 0, 320, 480, 0.0f);
             nextFrame();
             ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
             Wall();
         },
         1, 1, true, false},
        {"a second whole clear overwrites what the first owed",
         [&] {
             clearAll();
             ScreenRect(0, 0, 640, 480, 0.0f);
             clearAll();
             Wall();
         },
         1, 2, true, true},
        {"a culled picture writes no depth",
         [&] {
             clearAll();
             ScreenRect(0, 0, 320, 480, 0.0f);
             ScreenRect(320, 0, 640, 480, 0.0f, true);
             Wall();
         },
         2, 1, true, false},
        {"without depth writes nothing is owed but the clear",
         [&] {
             clearAll();
             device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
             ScreenRect(0, 0, 640, 480, 0.0f);
             device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
             Wall();
         },
         1, 1, true, true},
        {"more pictures than can be owed: the one that finds no room is tested once the rest are made",
         [&] {
             clearAll();
             for (int i = 0; i < 20; ++i) {
                 ScreenRect(float(i * 16), 0, float(i * 16 + 16), 480, 0.0f);
             }
             Wall();
         },
         19, 1, true, false},
        {"a picture not at depth 0 is tested",
         [&] {
             clearAll();
             ScreenRect(0, 0, 320, 480, 0.5f);
             Wall();
         },
         0, 1, true, false},
        {"under the alpha test a picture is tested",
         [&] {
             clearAll();
             device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
             device->SetRenderState(D3DRS_ALPHAREF, 0x80);
             ScreenRect(0, 0, 320, 480, 0.0f);
             device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
             Wall();
         },
         0, 1, true, false},
        {"a strict comparison is tested",
         [&] {
             clearAll();
             device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
             ScreenRect(0, 0, 320, 480, 0.0f);
             device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
             Wall();
         },
         0, 1, true, false},
        {"a clear of colour only: the depth 0 the frame before left, its clear owed till now",
         [&] {
             ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
             ScreenRect(0, 0, 320, 480, 0.0f);
             Wall();
         },
         1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(true, c.scene);
        std::vector<DWORD> plain = frame;
        EXPECT_EQ(leftOutDraws, 0);
        EXPECT_EQ(leftOutClears, 0);
        Run(false, c.scene);
        EXPECT_EQ(leftOutDraws, c.leftOutDraws);
        EXPECT_EQ(leftOutClears, c.leftOutClears);
        size_t differing = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            differing += frame[i] != plain[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << "pixels that differ between the plain and the lean picture";
        EXPECT_EQ(Pixel(400, 240) == kWall, c.wallAt400);
        EXPECT_EQ(Pixel(250, 240) == kWall, c.wallAt250);
    }
}

}  // namespace
