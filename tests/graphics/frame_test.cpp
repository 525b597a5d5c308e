// frame_test.cpp: whole frames through the real stand-in, checked at chosen pixels: the title,
// a playing frame, a stage-clear frame, drawing without textures, a lost device.
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

const Rgb kFog = {0x00, 0x40, 0x40};

// Linear vertex fog between depth 5 and 20.
Rgb Fogged(Rgb colour, float depth)
{
    double f = (20.0 - depth) / 15.0;
    f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    auto mix = [f](int c, int fog) { return int(f * c + (1.0 - f) * fog + 0.5); };
    return Rgb{mix(colour.r, kFog.r), mix(colour.g, kFog.g), mix(colour.b, kFog.b)};
}

class Frames : public GameFixture {
protected:
    // A near floor tile (every vertex nearer than the fog's start) and a far one (every vertex
    // between the fog's start and end), the player at the origin facing +z, the goal ahead
    // and to the right.
    void WriteTileStage(D3DXVECTOR3 goal)
    {
        TestStage stage;
        stage.blocks.push_back(BoxBlock({-3, -1, -2}, {3, 0, 3.5f}));
        stage.blocks.push_back(BoxBlock({-6, -1, 7}, {6, 0, 15}));
        stage.placements.push_back(PlayerAt({0, 0, 0}, 0.0f));
        stage.placements.push_back(GoalAt(goal));
        WriteStage(1, stage);
    }

    // Starts the game, shows one title frame, then presses Enter: the frame that loads
    // stage 1 and draws it with the camera placed behind the player.
    void EnterStage()
    {
        ASSERT_TRUE(StartGame());
        RunFrames(1);
        RunFrames(1, {VK_RETURN});
        ASSERT_EQ(gameState, StatePlaying);
    }

    // The pixel where a world point lands with the camera as it was when the frame began.
    void Probe(const D3DXVECTOR3& point, const D3DXVECTOR3& eye, float yaw, float pitch, int* x, int* y, float* depth)
    {
        float sx = 0;
        float sy = 0;
        ASSERT_TRUE(ProjectToScreen(point, eye, yaw, pitch, &sx, &sy, depth));
        *x = int(sx);
        *y = int(sy);
    }
};

TEST_F(Frames, FixedStatesProjectionAndView)
{
    WriteGamePictures();
    WriteTileStage({1.5f, 0, 3});
    EnterStage();
    struct RenderState {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const RenderState renderStates[] = {
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_FOGENABLE, TRUE},
        {D3DRS_FOGCOLOR, 0x00004040},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_FOGSTART, 0x40A00000},  // 5.0f
        {D3DRS_FOGEND, 0x41A00000},    // 20.0f
    };
    for (const RenderState& r : renderStates) {
        DWORD value = 0xDEADBEEF;
        device->GetRenderState(r.state, &value);
        EXPECT_EQ(value, r.value) << "render state " << int(r.state);
    }
    struct StageState {
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    const StageState stageStates[] = {
        {D3DTSS_MIPFILTER, D3DTEXF_LINEAR}, {D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
        {D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {D3DTSS_ALPHAOP, D3DTOP_MODULATE},  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    };
    for (const StageState& t : stageStates) {
        DWORD value = 0xDEADBEEF;
        device->GetTextureStageState(0, t.type, &value);
        EXPECT_EQ(value, t.value) << "texture stage state " << int(t.type);
    }
    // 60 degrees as the float with bits 0x3F860A90, aspect 640 / 480, planes 0.1 and 20.
    D3DXMATRIX projection;
    device->GetTransform(D3DTS_PROJECTION, &projection);
    double yScale = 1.0 / std::tan(double(std::bit_cast<float>(0x3F860A90u)) / 2.0);
    EXPECT_NEAR(projection._22, yScale, 1e-6);
    EXPECT_NEAR(projection._11, yScale / (640.0 / 480.0), 1e-6);
    EXPECT_NEAR(projection._33, 20.0 / 19.9, 1e-6);
    EXPECT_NEAR(projection._43, -0.1 * 20.0 / 19.9, 1e-6);
    EXPECT_EQ(projection._34, 1.0f);
    // The view this frame was drawn with: the eye at (0, 0.4, -1) looking along +z.
    D3DXMATRIX view;
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_NEAR(view._41, 0.0, 1e-6);
    EXPECT_NEAR(view._42, -0.4, 1e-6);
    EXPECT_NEAR(view._43, 1.0, 1e-6);
    EXPECT_NEAR(view._33, 1.0, 1e-6);
    DWORD format = 0;
    device->GetVertexShader(&format);
    EXPECT_EQ(format, DWORD(0x142));
}

TEST_F(Frames, TitleShowsThePictureAndBothTextsWithoutFog)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    RunFrames(1);
    ASSERT_FALSE(frame.empty());
    // The picture's four quarters over the whole screen, exactly their colours (no fog).
    EXPECT_TRUE(NearColour(PixelAt(160, 120), ColourOf(kTitleTopLeft), 1));
    EXPECT_TRUE(NearColour(PixelAt(480, 120), ColourOf(kTitleTopRight), 1));
    EXPECT_TRUE(NearColour(PixelAt(160, 360), ColourOf(kTitleBottomLeft), 1));
    EXPECT_TRUE(NearColour(PixelAt(480, 360), ColourOf(kTitleBottomRight), 1));
    EXPECT_TRUE(NearColour(PixelAt(30, 460), ColourOf(kTitleBottomLeft), 1));
    EXPECT_TRUE(NearColour(PixelAt(610, 40), ColourOf(kTitleTopRight), 1));
    // Even the corner pixels are the picture's (blended across its wrapped edges), never the
    // cleared background.
    for (int x : {0, 639}) {
        for (int y : {0, 479}) {
            Rgb corner = PixelAt(x, y);
            EXPECT_FALSE(NearColour(corner, ColourOf(kClearColour), 8)) << x << ", " << y;
        }
    }
    // "PUSH ENTER KEY" from (10, 10) and "version 0.6" from (500, 10), in white, on the top line.
    EXPECT_TRUE(HasWhiteIn(10, 10, 200, 32));
    EXPECT_TRUE(HasWhiteIn(500, 10, 640, 32));
    EXPECT_FALSE(HasWhiteIn(0, 0, 640, 10));
    EXPECT_FALSE(HasWhiteIn(0, 0, 10, 480));
    EXPECT_FALSE(HasWhiteIn(200, 10, 500, 32));
    EXPECT_FALSE(HasWhiteIn(0, 40, 640, 480));
}

TEST_F(Frames, PlayingFrameShowsTheShadedFoggedWorldThePlayerAndTheGoal)
{
    WriteGamePictures();
    WriteTileStage({1.5f, 0, 3});
    EnterStage();
    // The stage's first frame is drawn from where the stage load put the camera.
    const D3DXVECTOR3 eye(0, 0.4f, -1);
    int x = 0;
    int y = 0;
    float depth = 0;

    // The near tile's top: grey 233 times the white texture, not fogged.
    Probe({1.5f, 0, 1.5f}, eye, 0, 0, &x, &y, &depth);
    EXPECT_LT(depth, 5.0f);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Rgb{233, 233, 233}, 2)) << x << ", " << y;

    // The far tile's top, half-way into the fog and further in (left of the player's card,
    // the goal marker being on the right).
    Probe({-5, 0, 11.5f}, eye, 0, 0, &x, &y, &depth);
    EXPECT_NEAR(depth, 12.5f, 1e-4);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Fogged(Rgb{233, 233, 233}, depth), 8)) << x << ", " << y;
    Probe({-5.5f, 0, 14.5f}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Fogged(Rgb{233, 233, 233}, depth), 8)) << x << ", " << y;

    // The player's card, seen from behind: the right half of its texture.
    Probe({0.15f, 0.3f, 0}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), ColourOf(kPlayerBack), 2)) << x << ", " << y;
    Probe({-0.15f, 0.5f, 0}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), ColourOf(kPlayerBack), 2)) << x << ", " << y;
    // Its bottom edge lies 0.02 below the feet: the floor shows just below that.
    Probe({0.15f, -0.05f, 0}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Rgb{233, 233, 233}, 2)) << x << ", " << y;

    // The goal marker, 0.5 by 0.5, at the goal point.
    Probe({1.5f, 0.25f, 3}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), ColourOf(kGoalColour), 2)) << x << ", " << y;
    Probe({1.5f, 0.6f, 3}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), ColourOf(kClearColour), 2)) << x << ", " << y;

    // No text while playing.
    EXPECT_FALSE(HasWhiteIn(0, 0, 640, 40));
}

TEST_F(Frames, StageClearFogsTheWorldButNotTheTexts)
{
    WriteGamePictures();
    WriteTileStage({0, 0, 0});  // the goal under the player's feet
    EnterStage();
    const D3DXVECTOR3 eye = cameraEye;
    const float yaw = cameraYaw;
    const float pitch = cameraPitch;
    RunFrames(1);
    ASSERT_EQ(gameState, StateStageClear);
    int x = 0;
    int y = 0;
    float depth = 0;
    Probe({-5.5f, 0, 13.5f}, eye, yaw, pitch, &x, &y, &depth);
    ASSERT_GT(depth, 8.0f);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Fogged(Rgb{233, 233, 233}, depth), 8)) << x << ", " << y;
    // "PUSH ENTER KEY" at (10, 10); "STAGE CLEAR" centred, its top at 220: pure white.
    EXPECT_TRUE(HasWhiteIn(10, 10, 200, 32));
    EXPECT_TRUE(HasWhiteIn(220, 220, 420, 262));
    EXPECT_FALSE(HasWhiteIn(0, 200, 640, 220));
    EXPECT_FALSE(HasWhiteIn(0, 220, 180, 262));
    EXPECT_FALSE(HasWhiteIn(460, 220, 640, 262));
}

TEST_F(Frames, StageClearCameraCirclesThePlayer)
{
    WriteGamePictures();
    WriteTileStage({0, 0, 0});
    EnterStage();
    RunFrames(1);
    ASSERT_EQ(gameState, StateStageClear);
    const D3DXVECTOR3 p = actors[playerIndex].pos;
    for (int i = 0; i < 3; ++i) {
        float previousYaw = cameraYaw;
        RunFrames(1);
        SCOPED_TRACE(frameCounter);
        EXPECT_NEAR(cameraEye.x, p.x - 2.0 * std::sin(double(previousYaw)), 1e-5);
        EXPECT_NEAR(cameraEye.y, p.y + 0.6, 1e-5);
        EXPECT_NEAR(cameraEye.z, p.z - 2.0 * std::cos(double(previousYaw)), 1e-5);
        EXPECT_EQ(cameraYaw, float(double((frameCounter % 180) * 2) * double(0.017453289f)));
        EXPECT_EQ(cameraPitch, -0.34906578f);
    }
}

TEST_F(Frames, EveryTextureMissingDrawsUntextured)
{
    WriteTileStage({1.5f, 0, 3});
    ASSERT_TRUE(StartGame());
    RunFrames(1);
    // The title quad in its white diffuse colour, texts included.
    EXPECT_TRUE(NearColour(PixelAt(160, 120), Rgb{255, 255, 255}, 0));
    EXPECT_TRUE(NearColour(PixelAt(480, 360), Rgb{255, 255, 255}, 0));
    RunFrames(1, {VK_RETURN});
    ASSERT_EQ(gameState, StatePlaying);
    const D3DXVECTOR3 eye(0, 0.4f, -1);
    int x = 0;
    int y = 0;
    float depth = 0;
    Probe({1.5f, 0, 1.5f}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Rgb{233, 233, 233}, 2));
    Probe({0.15f, 0.3f, 0}, eye, 0, 0, &x, &y, &depth);
    EXPECT_TRUE(NearColour(PixelAt(x, y), Rgb{255, 255, 255}, 2));
}

TEST_F(Frames, LostDeviceWithAFailedResetShowsOneBoxAndDrawsOn)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    RunFrames(1);
    int boxes = ScriptedBoxCount();
    int resets = D3DTestResetCount();
    D3DTestLoseDevice();
    D3DTestFailReset(1);
    RunFrames(1);
    ASSERT_EQ(ScriptedBoxCount(), boxes + 1);
    const ScriptedBox* box = ScriptedBoxAt(boxes);
    EXPECT_STREQ(box->caption, "ERROR");
    EXPECT_STREQ(box->text, "Reset\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd");
    EXPECT_EQ(box->style, UINT(MB_OK));
    EXPECT_EQ(D3DTestResetCount(), resets + 1);

    // The next frames draw the title again; the next lost Present resets without a box.
    frame.clear();
    RunFrames(2);
    EXPECT_EQ(ScriptedBoxCount(), boxes + 1);
    EXPECT_EQ(D3DTestResetCount(), resets + 2);
    EXPECT_TRUE(NearColour(PixelAt(160, 120), ColourOf(kTitleTopLeft), 1));
}

}  // namespace
