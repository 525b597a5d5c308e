// camera_test.cpp: the camera's steps by their values: the place at a stage's start, the tilt,
// the follow step settling behind the player, the stage-clear orbit, walls between head and eye.
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

void SetPlayer(D3DXVECTOR3 pos, float heading)
{
    for (Actor& actor : actors) {
        actor.kind = KindEmpty;
    }
    actors[3].pos = pos;
    actors[3].heading = heading;
    actors[3].vel = D3DXVECTOR3(0, 0, 0);
    actors[3].kind = KindPlayer;
    actors[3].cmd = 0;
    playerIndex = 3;
}

void HoldKeys(std::initializer_list<int> keys)
{
    std::memset(keyState, 0, sizeof keyState);
    for (int key : keys) {
        keyState[key] = 0x80;
    }
}

TEST(CameraStart, OneBehindAndPointFourAboveLookingLevel)
{
    struct Case {
        D3DXVECTOR3 pos;
        float heading;
        D3DXVECTOR3 eye;
    };
    const Case cases[] = {
        {{1, 0, 2}, 0.0f, {1, 0.4f, 1}},
        {{1, 0, 2}, 1.5707964f, {0, 0.4f, 2}},
        {{-3, 2.5f, 0.5f}, 3.1415927f, {-3, 2.9f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        SetPlayer(c.pos, c.heading);
        cameraTilt = 0.25f;
        cameraPitch = 0.7f;
        PlaceCameraBehindPlayer();
        EXPECT_NEAR(cameraEye.x, c.eye.x, 1e-6);
        EXPECT_FLOAT_EQ(cameraEye.y, c.eye.y);
        EXPECT_NEAR(cameraEye.z, c.eye.z, 1e-6);
        EXPECT_EQ(cameraYaw, c.heading);
        EXPECT_EQ(cameraPitch, 0.0f);
        EXPECT_EQ(cameraTilt, 0.25f);  // the tilt carries over
    }
}

TEST(CameraTilt, KeysClampsAndDecay)
{
    // The tilt after `frames` follow steps from `start` with `keys` held.
    struct Case {
        const char* name;
        std::initializer_list<int> keys;
        float start;
        int frames;
        float expected;
    };
    auto steps = [](float start, int frames, float step) {
        float tilt = start;
        for (int i = 0; i < frames; ++i) {
            tilt = tilt + step;
        }
        return tilt;
    };
    const Case cases[] = {
        {"A, 26 frames: still below the limit", {'A'}, 0.0f, 26, steps(0.0f, 26, kTiltStep)},
        {"A, 27 frames: at the upper limit", {'A'}, 0.0f, 27, 0.69813156f},
        {"A, 60 frames: stays there", {'A'}, 0.0f, 60, 0.69813156f},
        {"Z, 13 frames", {'Z'}, 0.0f, 13, steps(0.0f, 13, -kTiltStep)},
        {"Z, 14 frames: stops at the lower limit", {'Z'}, 0.0f, 14, -0.34906578f},
        {"Z, 40 frames", {'Z'}, 0.0f, 40, -0.34906578f},
        {"A and Z together raise it", {'A', 'Z'}, 0.0f, 5, steps(0.0f, 5, kTiltStep)},
        {"released: one decay", {}, 0.5f, 1, 0.5f * 0.8f},
        {"released: two decays", {}, 0.5f, 2, (0.5f * 0.8f) * 0.8f},
        {"released from the lower limit", {}, -0.34906578f, 1, -0.34906578f * 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlayer(D3DXVECTOR3(0, 0, 0), 0.0f);
        cameraTilt = c.start;
        HoldKeys(c.keys);
        for (int i = 0; i < c.frames; ++i) {
            UpdateFollowCamera();
        }
        EXPECT_EQ(cameraTilt, c.expected);
    }
    EXPECT_GT(steps(0.0f, 27, kTiltStep), 0.69813156f);
    HoldKeys({});
}

TEST(CameraFollow, StillPlayerGetsTheEyeOneBehindAndOneAbove)
{
    const D3DXVECTOR3 p(2.0f, 1.0f, -3.0f);
    const float heading = 0.7f;
    SetPlayer(p, heading);
    HoldKeys({});
    cameraTilt = 0.0f;
    PlaceCameraBehindPlayer();
    for (int i = 0; i < 300; ++i) {
        UpdateFollowCamera();
    }
    EXPECT_NEAR(cameraEye.x, 2.0 - std::sin(0.7), 1e-5);
    EXPECT_NEAR(cameraEye.y, 2.0, 1e-5);
    EXPECT_NEAR(cameraEye.z, -3.0 - std::cos(0.7), 1e-5);
    EXPECT_NEAR(cameraYaw, heading, 1e-6);
    // Aimed at the head point 0.6 above the feet, 1 away and 0.4 below the eye.
    EXPECT_NEAR(cameraPitch, 1.570796 - std::atan2(1.0, -0.4), 1e-5);
}

// Each right-hand side is formed in double from the single-precision constants and state and
// rounded once; d and dy are rounded to single as SafeAtan2 takes them. Evaluated in float
// step by step, the same formulas differ in the last bits for many states.
TEST(CameraFollow, EachValueIsRoundedOnceFromDouble)
{
    uint32_t seed = 12345;
    auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1u << 24);
    };
    const double keep = double(0.8f);
    const double blend = double(0.2f);
    int floatDiffers = 0;
    HoldKeys({});
    for (int i = 0; i < 200; ++i) {
        D3DXVECTOR3 p(next(-50, 50), next(0, 10), next(-50, 50));
        float heading = next(-7, 7);
        SetPlayer(p, heading);
        D3DXVECTOR3 eye(p.x + next(-3, 3), p.y + next(-1, 3), p.z + next(-3, 3));
        float yaw = next(-7, 7);
        float tilt = next(-0.3f, 0.6f);
        cameraEye = eye;
        cameraYaw = yaw;
        cameraTilt = tilt;
        UpdateFollowCamera();

        float t = float(double(tilt) * double(0.8f));
        float x = float(keep * eye.x + blend * (double(p.x) - 1.0 * std::sin(double(heading))));
        float z = float(keep * eye.z + blend * (double(p.z) - 1.0 * std::cos(double(heading))));
        float y = float(keep * eye.y + blend * (double(p.y) + 1.0));
        float w = float(keep * yaw + blend * heading);
        float d = float(std::sqrt((double(p.x) - x) * (double(p.x) - x) + (double(p.z) - z) * (double(p.z) - z)));
        float dy = float(double(p.y) + double(0.6f) - y);
        float pitch = float((double(t) + double(1.570796f)) - SafeAtan2(d, dy));
        ASSERT_EQ(cameraTilt, t) << i;
        ASSERT_EQ(cameraEye.x, x) << i;
        ASSERT_EQ(cameraEye.z, z) << i;
        ASSERT_EQ(cameraEye.y, y) << i;
        ASSERT_EQ(cameraYaw, w) << i;
        ASSERT_EQ(cameraPitch, pitch) << i;

        float xf = 0.8f * eye.x + 0.2f * (p.x - float(std::sin(double(heading))));
        float wf = 0.8f * yaw + 0.2f * heading;
        floatDiffers += (xf != x || wf != w) ? 1 : 0;
    }
    EXPECT_GT(floatDiffers, 10);
}

TEST(CameraFollow, TheYawIsBlendedUnwrapped)
{
    SetPlayer(D3DXVECTOR3(0, 0, 0), 20.0f);  // more than three turns
    HoldKeys({});
    cameraYaw = 0.0f;
    UpdateFollowCamera();
    EXPECT_FLOAT_EQ(cameraYaw, 4.0f);
    UpdateFollowCamera();
    EXPECT_FLOAT_EQ(cameraYaw, 7.2f);
}

TEST(CameraOrbit, CirclesAtRadiusTwoFromTheFrameCount)
{
    const D3DXVECTOR3 p(1.0f, 0.5f, -1.0f);
    SetPlayer(p, 0.0f);
    cameraYaw = 0.3f;
    cameraTilt = 0.1f;
    // The first stage-clear frame: the eye from the last follow yaw.
    frameCounter = 200;
    UpdateOrbitCamera();
    EXPECT_NEAR(cameraEye.x, 1.0 - 2.0 * std::sin(0.3), 1e-6);
    EXPECT_FLOAT_EQ(cameraEye.y, 1.1f);
    EXPECT_NEAR(cameraEye.z, -1.0 - 2.0 * std::cos(0.3), 1e-6);
    EXPECT_EQ(cameraYaw, float(40.0 * double(0.017453289f)));  // (200 mod 180) * 2 degrees
    EXPECT_EQ(cameraPitch, -0.34906578f);
    // From the second frame on: on the circle, at the angle the frame count gave.
    frameCounter = 201;
    UpdateOrbitCamera();
    double angle = 40.0 * double(0.017453289f);
    EXPECT_NEAR(cameraEye.x, 1.0 - 2.0 * std::sin(angle), 1e-6);
    EXPECT_NEAR(cameraEye.z, -1.0 - 2.0 * std::cos(angle), 1e-6);
    EXPECT_NEAR(std::hypot(cameraEye.x - p.x, cameraEye.z - p.z), 2.0, 1e-6);
    EXPECT_EQ(cameraYaw, float(42.0 * double(0.017453289f)));
    EXPECT_EQ(cameraTilt, 0.1f);
    frameCounter = 359;
    UpdateOrbitCamera();
    EXPECT_EQ(cameraYaw, float(358.0 * double(0.017453289f)));
    frameCounter = 360;
    UpdateOrbitCamera();
    EXPECT_EQ(cameraYaw, 0.0f);
}

class CameraObstruction : public GameFixture {
protected:
    // A floor, and a wall across the view between the player's head and the eye.
    void LoadWallStage()
    {
        TestStage stage;
        stage.textureNames[0] = "";
        stage.blocks.push_back(BoxBlock({-3, -1, -3}, {3, 0, 3}));
        stage.blocks.push_back(BoxBlock({-2, 0, -0.6f}, {2, 2, -0.5f}));
        stage.placements.push_back(PlayerAt({0, 0, 0}, 0.0f));
        stage.placements.push_back(GoalAt({2.5f, 0, 2.5f}));
        WriteStage(1, stage);
        stageNumber = 1;
        LoadStage();
    }
};

TEST_F(CameraObstruction, TheEyeMovesOntoTheWallAndTheFollowStepStartsThere)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    LoadWallStage();
    ASSERT_NEAR(cameraEye.z, -1.0f, 1e-6);  // behind the wall
    ResolveCameraObstruction();
    // Onto one of the wall's two faces, on the segment from the head (0, 0.6, 0) to the eye.
    EXPECT_TRUE(std::fabs(cameraEye.z - -0.5f) < 1e-5 || std::fabs(cameraEye.z - -0.6f) < 1e-5) << cameraEye.z;
    EXPECT_NEAR(cameraEye.x, 0.0f, 1e-6);
    EXPECT_NEAR(cameraEye.y, 0.6 - 0.2 * -cameraEye.z, 1e-5);
    D3DXVECTOR3 moved = cameraEye;

    // Nothing between them any more: a second pass leaves it.
    ResolveCameraObstruction();
    EXPECT_EQ(cameraEye, moved);

    HoldKeys({});
    UpdateFollowCamera();
    EXPECT_NEAR(cameraEye.z, 0.8 * moved.z + 0.2 * -1.0, 1e-6);
    EXPECT_NEAR(cameraEye.y, 0.8 * moved.y + 0.2 * 1.0, 1e-6);
}

TEST_F(CameraObstruction, AlsoOnTheTitleScreen)
{
    WriteGamePictures();
    ASSERT_TRUE(StartGame());
    LoadWallStage();
    gameState = StateTitle;  // as after a "GAME OVER": the stage stays loaded
    RunFrames(1);
    EXPECT_GE(cameraEye.z, -0.6f - 1e-5f);
    EXPECT_LE(cameraEye.z, -0.5f + 1e-5f);
}

}  // namespace
