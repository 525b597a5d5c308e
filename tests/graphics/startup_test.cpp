// startup_test.cpp: the Direct3D set-up at start-up and its release at the end, through
// WinMain: failures with their boxes and exit code 0, the device attempts, nothing left alive.
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "shell/shell.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// "Direct3Dの作成に失敗しました", "Direct3Dの初期化に失敗しました".
const char kCreateFailed[] = "Direct3D\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
const char kInitFailed[] =
    "Direct3D\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// Holds Escape from the first frame on, so that a started game ends after one frame.
void HoldEscape(void)
{
    BYTE table[256];
    std::memset(table, 0, sizeof table);
    // The high bit of a key's byte means the key is down, as in GetKeyboardState; the zeroed rest
    // of the table leaves every other key up.
    table[VK_ESCAPE] = 0x80;
    ScriptedSetKeyTable(table);
}

// Checks both sides of a release: a live count above 0 is a leaked object, while a non-null global
// with a count of 0 is a pointer left to a destroyed one. It holds after a failed start as well as
// after a normal end.
void ExpectNothingAlive()
{
    const D3DTestObjectKind kinds[] = {D3DTestDirect3D, D3DTestDevice, D3DTestTexture, D3DTestVertexBuffer,
                                       D3DTestFont};
    for (D3DTestObjectKind kind : kinds) {
        EXPECT_EQ(D3DTestLiveCount(kind), 0) << "object kind " << int(kind);
    }
    EXPECT_EQ(direct3D, nullptr);
    EXPECT_EQ(device, nullptr);
    for (int slot = 0; slot < kTextureCount; ++slot) {
        EXPECT_EQ(textures[slot], nullptr) << "texture slot " << slot;
    }
    EXPECT_EQ(fonts[0], nullptr);
    EXPECT_EQ(fonts[1], nullptr);
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(worldBuffers[t], nullptr) << "world buffer " << t;
    }
}

class StartUp : public GameFixture {
protected:
    // Runs even when an ASSERT leaves the test body early, so HoldEscape can't carry over into the
    // next test and end its game.
    void TearDown() override
    {
        ScriptedSetKeyboardHook(nullptr);
        GameFixture::TearDown();
    }
};

TEST_F(StartUp, ExitCodesAndBoxes)
{
    struct Case {
        const char* name;
        bool failCreate;
        int failedDevices;  // CreateDevice attempts that fail, -1 for all
        int exitCode;
        const char* box;  // the one box shown, or null
        int attempts;     // CreateDevice calls at least; a machine without hardware
                          // acceleration (the software renderer of the tests) also fails both
                          // hardware attempts and ends on the reference rasteriser
    };
    // For example, with failedDevices 1 the hardware vertex processing attempt fails and the
    // software one follows, so at least 2 calls are expected and the exit code is 1.
    const Case cases[] = {
        {"Direct3DCreate8 fails", true, 0, 0, kCreateFailed, 0},
        {"every CreateDevice attempt fails", false, -1, 0, kInitFailed, 3},
        {"hardware vertex processing fails", false, 1, 1, nullptr, 2},
        {"no hardware device: the reference rasteriser", false, 2, 1, nullptr, 3},
        {"everything works", false, 0, 1, nullptr, 1},
    };
    WriteGamePictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one process: the first two each show a box, and the later ones expect a
        // count of 0, so the scripted state has to start afresh each round.
        ScriptedReset();
        D3DTestResetControls();
        D3DTestFailDirect3DCreate(c.failCreate);
        D3DTestFailCreateDevice(c.failedDevices);
        ScriptedSetKeyboardHook(HoldEscape);
        // WinMain takes a non-const char pointer, which a string literal can't be passed as in
        // C++.
        char commandLine[] = "";
        EXPECT_EQ(WinMain(GetModuleHandleA(NULL), NULL, commandLine, SW_SHOWDEFAULT), c.exitCode);
        if (c.box == nullptr) {
            EXPECT_EQ(ScriptedBoxCount(), 0);
        } else {
            // Has to stop the test on failure, since the box at index 0 is dereferenced next.
            ASSERT_EQ(ScriptedBoxCount(), 1);
            EXPECT_STREQ(ScriptedBoxAt(0)->caption, "ERROR");
            EXPECT_STREQ(ScriptedBoxAt(0)->text, c.box);
            EXPECT_EQ(ScriptedBoxAt(0)->style, UINT(MB_ICONERROR));
        }
        int calls = D3DTestCreateDeviceCallCount();
        // A failed start has an exact number of calls: 0 without a Direct3D object to call, 3 when
        // every attempt fails. A successful one may need more than its minimum, but never above 3,
        // which also keeps the index into the two tables below in range.
        if (c.exitCode == 0) {
            ASSERT_EQ(calls, c.attempts);
        } else {
            ASSERT_GE(calls, c.attempts);
            ASSERT_LE(calls, 3);
        }
        // The expected order of attempts; a run that succeeds early is compared with just the
        // first entries.
        const D3DDEVTYPE types[3] = {D3DDEVTYPE_HAL, D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
        const DWORD flags[3] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING};
        for (int i = 0; i < calls; ++i) {
            D3DDEVTYPE type = D3DDEVTYPE_HAL;
            DWORD behaviour = 0;
            ASSERT_TRUE(D3DTestCreateDeviceCall(i, &type, &behaviour));
            EXPECT_EQ(type, types[i]) << "attempt " << i;
            EXPECT_EQ(behaviour, flags[i]) << "attempt " << i;
        }
        ExpectNothingAlive();
    }
}

TEST_F(StartUp, ThePresentParametersAndTheSharedResources)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(presentParams.BackBufferWidth, 640u);
    EXPECT_EQ(presentParams.BackBufferHeight, 480u);
    EXPECT_TRUE(presentParams.BackBufferFormat == D3DFMT_X8R8G8B8 || presentParams.BackBufferFormat == D3DFMT_R5G6B5);
    // D3DSWAPEFFECT_COPY permits a single back buffer, so this count and the swap effect below
    // belong together.
    EXPECT_EQ(presentParams.BackBufferCount, 1u);
    EXPECT_EQ(presentParams.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(presentParams.SwapEffect, D3DSWAPEFFECT_COPY);
    // With a null window here, a windowed device presents to the focus window given to
    // CreateDevice.
    EXPECT_EQ(presentParams.hDeviceWindow, nullptr);
    EXPECT_TRUE(presentParams.Windowed);
    EXPECT_TRUE(presentParams.EnableAutoDepthStencil);
    EXPECT_EQ(presentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(presentParams.Flags, 0u);
    for (int slot = 0; slot < kTextureCount; ++slot) {
        EXPECT_NE(textures[slot], nullptr) << "texture slot " << slot;
    }
    // Together with the non-null slots above, this shows that the slots don't share textures and
    // that loading left no extra one behind.
    EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), kTextureCount);
    EXPECT_NE(fonts[kFontSmall], nullptr);
    EXPECT_NE(fonts[kFontLarge], nullptr);
    LOGFONTA small;
    ASSERT_EQ(fonts[kFontSmall]->GetLogFont(&small), D3D_OK);
    // A positive lfHeight asks for a cell height; a negative one would mean character height.
    EXPECT_EQ(small.lfHeight, 20);
    EXPECT_EQ(small.lfWeight, 500);
    EXPECT_EQ(small.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(small.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(small.lfQuality, DRAFT_QUALITY);
    EXPECT_EQ(small.lfPitchAndFamily, FIXED_PITCH);
    // Compares 13 name bytes and the terminator, so a longer name with the same beginning fails.
    EXPECT_EQ(std::memcmp(small.lfFaceName, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e\0", 14), 0);
    LOGFONTA large;
    ASSERT_EQ(fonts[kFontLarge]->GetLogFont(&large), D3D_OK);
    EXPECT_EQ(large.lfHeight, 40);
}

TEST_F(StartUp, MissingPicturesAndFontsStillStart)
{
    // Only the title picture, and no font to be found: start-up goes on, the other slots stay
    // empty and the texts are left out.
    WriteBmp("data/title.bmp", SolidPicture(4, 4, kTitleTopLeft));
    // Has to come before StartGame, which creates the fonts.
    D3DTestHideFonts(true);
    ASSERT_TRUE(StartGame());
    for (int slot = 0; slot < kTexTitle; ++slot) {
        EXPECT_EQ(textures[slot], nullptr) << "texture slot " << slot;
    }
    EXPECT_NE(textures[kTexTitle], nullptr);
    EXPECT_EQ(fonts[kFontSmall], nullptr);
    EXPECT_EQ(fonts[kFontLarge], nullptr);
    RunFrames(1);
    // The picture is a single colour, so it doesn't matter which texel lands on the centre of the
    // 640 by 480 screen.
    EXPECT_TRUE(NearColour(PixelAt(320, 240), ColourOf(kTitleTopLeft), 1));
    EXPECT_FALSE(HasWhiteIn(0, 0, 640, 40));
    EXPECT_EQ(ScriptedBoxCount(), 0);
}

TEST_F(StartUp, ShutDownReleasesEverythingAndReleasingTwiceDoesNothing)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    RunFrames(1);
    ShutdownGame();
    started = false;
    ExpectNothingAlive();
    // The pointers are already null here, so these calls must skip them; releasing through a stale
    // pointer would touch a destroyed object.
    ReleaseDirect3D();
    ReleaseWorldMesh();
    ExpectNothingAlive();
}

}  // namespace
