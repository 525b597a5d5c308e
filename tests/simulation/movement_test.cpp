// movement_test.cpp: the player's command bits and every actor's frame against tiny worlds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "shell/shell.h"
#include "world.h"

namespace {

constexpr float kTurn = 0.052359868f;

// A wide floor with its top at height 0.
Block Floor()
{
    return BoxBlock({-20, -1, -20}, {20, 0, 20});
}

class Movement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWorld();
    }
};

// ---- Player commands ----

struct KeysCase {
    std::vector<int> keys;
    int cmd;
};

class PlayerCommands : public ::testing::TestWithParam<KeysCase> {};

TEST_P(PlayerCommands, ComeFromTheKeysHeldThisFrame)
{
    ClearWorld();
    playerIndex = 3;
    PutActor(3, {0, 0, 0}, 0.0f, KindPlayer, CmdJump | CmdTurnLeft);  // last frame's bits
    PutActor(4, {0, 0, 0}, 0.0f, KindPlayer, CmdForward);             // not the player's slot
    std::memset(keyState, 0, sizeof keyState);
    for (int key : GetParam().keys) {
        keyState[key] = 0x80;
    }
    SetPlayerCommands();
    EXPECT_EQ(actors[3].cmd, GetParam().cmd);
    EXPECT_EQ(actors[4].cmd, CmdForward);
    std::memset(keyState, 0, sizeof keyState);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PlayerCommands,
    ::testing::Values(KeysCase{{}, 0}, KeysCase{{VK_UP}, CmdForward}, KeysCase{{VK_DOWN}, CmdBackward},
                      KeysCase{{VK_LEFT}, CmdTurnLeft}, KeysCase{{VK_RIGHT}, CmdTurnRight},
                      KeysCase{{VK_SHIFT}, CmdJump}, KeysCase{{VK_UP, VK_DOWN}, CmdForward | CmdBackward},
                      KeysCase{{VK_UP, VK_LEFT, VK_RIGHT, VK_SHIFT}, CmdForward | CmdTurnLeft | CmdTurnRight | CmdJump},
                      // Enter, A and Z are not the player's keys
                      KeysCase{{VK_RETURN, 'A', 'Z'}, 0}));

// ---- Walking on open level ground ----

// With the push p each frame and the damping 0.8, the displacement per frame tends to
// p / (1 - 0.8): 0.1 forward, 0.05 backward, 0.05 for both (a net push of 0.01).
struct WalkCase {
    int cmd;
    float heading;
    float dx, dz;  // displacement per frame once steady
};

class Walking : public Movement, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walking, ApproachesItsSteadySpeed)
{
    const WalkCase& c = GetParam();
    PutBlocks({Floor()});
    Actor& actor = PutActor(0, {0.5f, 0.0f, 0.5f}, c.heading, KindEnemy, c.cmd);
    MoveFrames(60);
    const D3DXVECTOR3 before = actor.pos;
    MoveFrames(1);
    EXPECT_NEAR(actor.pos.x - before.x, c.dx, 1e-5f);
    EXPECT_NEAR(actor.pos.z - before.z, c.dz, 1e-5f);
    EXPECT_EQ(actor.pos.y, 0.0f);
    EXPECT_EQ(actor.vel.y, 0.0f);
    // What is left after the damping: 0.8 of the displacement.
    EXPECT_NEAR(actor.vel.x, 0.8f * c.dx, 1e-5f);
    EXPECT_NEAR(actor.vel.z, 0.8f * c.dz, 1e-5f);
    EXPECT_EQ(actor.heading, c.heading);
}

INSTANTIATE_TEST_SUITE_P(Commands, Walking,
                         ::testing::Values(WalkCase{CmdForward, 0.0f, 0.0f, 0.1f},
                                           WalkCase{CmdBackward, 0.0f, 0.0f, -0.05f},
                                           WalkCase{CmdForward | CmdBackward, 0.0f, 0.0f, 0.05f},
                                           WalkCase{CmdForward, 1.5707964f, 0.1f, 0.0f},
                                           WalkCase{CmdForward, -0.5235988f, -0.05f, 0.0866025f},
                                           WalkCase{CmdForward | CmdTurnLeft | CmdTurnRight, 0.0f, 0.0f, 0.1f}));

TEST_F(Movement, PushesAndDampingRoundAsSingleFieldsOfDoubleProducts)
{
    // Worked out from vel += sin/cos(heading) * 0.02f in double, pos += vel in single,
    // vel *= 0.8 (the double 0.8) in double, each stored to single: at heading 2 the damping
    // in single precision would already differ in frame 4.
    PutBlocks({Floor()});
    Actor& actor = PutActor(0, {0.5f, 0.0f, 0.5f}, 2.0f, KindEnemy, CmdForward);
    MoveFrames(4);
    EXPECT_EQ(actor.pos.x, 0.648979247f);
    EXPECT_EQ(actor.pos.z, 0.431818515f);
    MoveFrames(26);
    EXPECT_EQ(actor.pos.x, 2.86462355f);
    EXPECT_EQ(actor.pos.z, -0.582187772f);
    EXPECT_EQ(actor.vel.x, 0.0726537481f);
    EXPECT_EQ(actor.vel.z, -0.0332505293f);
}

TEST_F(Movement, TurnsChangeThePushFromTheNextFrameOn)
{
    PutBlocks({Floor()});
    Actor& actor = PutActor(0, {0.5f, 0.0f, 0.5f}, 0.0f, KindEnemy, CmdForward | CmdTurnRight);
    MoveFrames(1);
    EXPECT_EQ(actor.heading, kTurn);
    EXPECT_EQ(actor.pos.x, 0.5f);  // pushed along heading 0
    EXPECT_NEAR(actor.pos.z, 0.52f, 1e-7f);
    MoveFrames(1);
    EXPECT_EQ(actor.heading, kTurn + kTurn);
    EXPECT_NEAR(actor.pos.x - 0.5f, 0.02 * std::sin(double(kTurn)), 1e-7);
    actor.cmd = CmdTurnLeft;
    MoveFrames(2);
    EXPECT_EQ(actor.heading, 0.0f);
}

TEST_F(Movement, HeadingsAreNeverWrapped)
{
    PutBlocks({Floor()});
    Actor& actor = PutActor(0, {0.5f, 0.0f, 0.5f}, 0.0f, KindEnemy, CmdTurnRight);
    MoveFrames(200);  // more than a full turn and a half
    EXPECT_GT(actor.heading, 10.0f);
    EXPECT_EQ(actor.pos, D3DXVECTOR3(0.5f, 0.0f, 0.5f));  // turning in place moves nothing
}

TEST_F(Movement, EverySlotButTheEmptyOnesMoves)
{
    PutBlocks({Floor()});
    PutActor(0, {0.5f, 0.0f, 0.5f}, 0.0f, KindEmpty, CmdForward);
    PutActor(1, {1.5f, 0.0f, 0.5f}, 0.0f, KindPlayer, CmdForward);
    PutActor(2, {2.5f, 0.0f, 0.5f}, 0.0f, KindEnemy, CmdForward);
    PutActor(3, {3.5f, 0.0f, 0.5f}, 0.0f, 7, CmdForward);
    MoveFrames(1);
    EXPECT_EQ(actors[0].pos.z, 0.5f);
    EXPECT_GT(actors[1].pos.z, 0.5f);
    EXPECT_GT(actors[2].pos.z, 0.5f);
    EXPECT_GT(actors[3].pos.z, 0.5f);
    EXPECT_EQ(actors[1].cmd, CmdForward);  // never cleared by the move
}

// ---- Jumping and falling ----

// A jump from rest rises for 15 frames by 0.12 + 0.112 + ... + 0.008 = 0.96; the fall then
// gains 0.008 a frame and would be held at 0.16, 20 frames after the top. On level ground it
// comes down first, at 0.12 a frame: the frame that would take the feet from 0.12 to just
// below the floor's top is undone by the foot probe (entered through the top face, which the
// body probe recorded), the fall starts again from 0.12 (0.008, 0.016, 0.024, 0.032 a frame)
// and the ground point finds the floor with the feet at 0.04.
TEST_F(Movement, JumpOnLevelGroundRisesAbout096AndLandsBeforeTheFallLimit)
{
    PutBlocks({Floor()});
    Actor& actor = PutActor(0, {0.5f, 0.0f, 0.5f}, 0.0f, KindEnemy, CmdJump);
    MoveFrames(1);
    EXPECT_EQ(actor.pos.y, 0.0f);
    EXPECT_EQ(actor.vel.y, 0.12f);
    actor.cmd = 0;
    float top = 0.0f;
    int topFrame = 0;
    float slowest = 0.0f;
    for (int frame = 2; frame <= 31; frame++) {
        MoveFrames(1);
        if (actor.pos.y > top) {
            top = actor.pos.y;
            topFrame = frame;
        }
        slowest = std::fmin(slowest, actor.vel.y);
    }
    EXPECT_NEAR(top, 0.96f, 1e-5f);
    EXPECT_EQ(topFrame, 16);  // frames 2 to 16 rise
    EXPECT_NEAR(actor.pos.y, 0.12f, 1e-5f);
    EXPECT_NEAR(slowest, -0.12f, 1e-6f);  // far from the fall limit
    MoveFrames(1);                        // frame 32: undone
    EXPECT_NEAR(actor.pos.y, 0.12f, 1e-5f);
    EXPECT_EQ(actor.vel.y, 0.0f);
    MoveFrames(5);
    EXPECT_NEAR(actor.pos.y, 0.04f, 1e-5f);
    EXPECT_EQ(actor.vel.y, 0.0f);
    MoveFrames(10);
    EXPECT_NEAR(actor.pos.y, 0.04f, 1e-5f);
}

TEST_F(Movement, FallSpeedIsHeldAt016OffALedge)
{
    // A pillar with its top at 0; the actor jumps walking forward and comes down beside it.
    PutBlocks({BoxBlock({-0.5f, -10, -0.5f}, {0.5f, 0, 0.5f})});
    Actor& actor = PutActor(0, {0.0f, 0.0f, 0.2f}, 0.0f, KindEnemy, CmdJump | CmdForward);
    MoveFrames(1);
    actor.cmd = CmdForward;
    MoveFrames(15);  // frame 16: the top
    EXPECT_NEAR(actor.pos.y, 0.96f, 1e-5f);
    EXPECT_NEAR(actor.vel.y, 0.0f, 1e-6f);
    MoveFrames(19);  // frame 35
    EXPECT_NEAR(actor.vel.y, -0.152f, 1e-6f);
    EXPECT_GT(actor.vel.y, -0.16f);
    for (int frame = 36; frame <= 60; frame++) {
        MoveFrames(1);
        EXPECT_EQ(actor.vel.y, -0.16f) << "frame " << frame;
    }
    EXPECT_GT(actor.pos.z, 3.0f);
    EXPECT_LT(actor.pos.y, -1.0f);
}

TEST_F(Movement, JumpHeldHopsAgainOnLanding)
{
    PutBlocks({Floor()});
    Actor& actor = PutActor(0, {0.5f, 0.0f, 0.5f}, 0.0f, KindEnemy, CmdJump);
    MoveFrames(31);  // frames 2 to 31 in the air
    EXPECT_LT(actor.vel.y, -0.1f);
    MoveFrames(1);  // the landing frame, undone, but the ground was found
    EXPECT_EQ(actor.vel.y, 0.12f);
}

TEST_F(Movement, RisingHeadStopsUnderACeiling)
{
    // Ceiling bottom at 0.8: the head (0.5 above the feet) enters it in the frame that would
    // lift the feet from 0.232 to 0.336; that frame is undone and the rise ends.
    PutBlocks({Floor(), BoxBlock({-1, 0.8f, -1}, {1, 1.5f, 1})});
    Actor& actor = PutActor(0, {0.0f, 0.0f, 0.0f}, 0.0f, KindEnemy, CmdJump);
    MoveFrames(1);
    actor.cmd = 0;
    MoveFrames(2);
    EXPECT_NEAR(actor.pos.y, 0.232f, 1e-6f);
    EXPECT_NEAR(actor.vel.y, 0.104f, 1e-6f);
    MoveFrames(1);
    EXPECT_NEAR(actor.pos.y, 0.232f, 1e-6f);
    EXPECT_EQ(actor.vel.y, 0.0f);
    EXPECT_EQ(actor.pos.x, 0.0f);
    EXPECT_EQ(actor.pos.z, 0.0f);
    float top = actor.pos.y;
    for (int i = 0; i < 40; i++) {
        MoveFrames(1);
        top = std::fmax(top, actor.pos.y);
    }
    EXPECT_NEAR(top, 0.232f, 1e-6f);
    EXPECT_EQ(actor.vel.y, 0.0f);  // back on the floor
    EXPECT_LT(actor.pos.y, 0.05f);
}

TEST_F(Movement, AFallingHeadInABlockKeepsItsFallSpeed)
{
    // Only a rising actor loses its speed to the head probe: with the head in a slab from the
    // start, each frame's drop is undone (the motion runs straight against the entry face) but
    // the fall speed grows to its limit.
    PutBlocks({BoxBlock({-1, 0.6f, -1}, {1, 1, 1})});
    Actor& actor = PutActor(0, {0.0f, 0.3f, 0.0f}, 0.0f, KindEnemy, 0);
    MoveFrames(30);
    EXPECT_EQ(actor.vel.y, -0.16f);
    EXPECT_NEAR(actor.pos.y, 0.3f, 1e-5f);
}

// ---- Walls, ledges and ramps ----

// A wall across the way at z = 3, sunk below the floor's top (so the feet meet its side too).
Block SunkWall()
{
    return BoxBlock({-20, -1, 3}, {20, 2, 4});
}

TEST_F(Movement, WalkingHeadOnIntoAWallStopsShortOfIt)
{
    PutBlocks({Floor(), SunkWall()});
    Actor& actor = PutActor(0, {0.0f, 0.0f, 0.0f}, 0.0f, KindEnemy, CmdForward);
    MoveFrames(60);
    const D3DXVECTOR3 held = actor.pos;
    // Held where the next step's probe, 0.04 ahead, would enter the wall.
    EXPECT_LT(held.z, 3.0f - 0.04f);
    EXPECT_GT(held.z, 3.0f - 0.04f - 0.11f);
    EXPECT_EQ(held.x, 0.0f);
    EXPECT_EQ(held.y, 0.0f);
    MoveFrames(60);
    EXPECT_EQ(actor.pos, held);
}

TEST_F(Movement, WalkingIntoAWallAtAnAngleSlidesAlongIt)
{
    PutBlocks({Floor(), SunkWall()});
    Actor& actor = PutActor(0, {0.0f, 0.0f, 2.0f}, 0.5f, KindEnemy, CmdForward);
    MoveFrames(20);
    const float x20 = actor.pos.x;
    for (int frame = 21; frame <= 120; frame++) {
        MoveFrames(1);
        ASSERT_LT(actor.pos.z, 3.0f) << "frame " << frame;
        ASSERT_GT(actor.pos.z, 2.8f) << "frame " << frame;
        ASSERT_EQ(actor.pos.y, 0.0f) << "frame " << frame;
    }
    // Along the wall at a fraction of the walking speed (0.1 * sin 0.5 = 0.048 a frame free).
    EXPECT_GT(actor.pos.x - x20, 1.0f);
    EXPECT_LT(actor.pos.x - x20, 100 * 0.048f);
}

TEST_F(Movement, StepsUpALowLedge)
{
    // Ledge top at 0.15: the step probe (0.05 above the feet, 0.04 ahead) finds it four times,
    // lifting the actor 0.03 each time, to 0.12; from there it is above the step probe.
    PutBlocks({Floor(), BoxBlock({-2, -1, 3}, {2, 0.15f, 10})});
    Actor& actor = PutActor(0, {0.0f, 0.0f, 1.5f}, 0.0f, KindEnemy, CmdForward);
    MoveFrames(60);
    EXPECT_GT(actor.pos.z, 5.0f);
    // Walking on with the feet in the ledge turns each step up by a hair (k just below 1).
    EXPECT_NEAR(actor.pos.y, 0.12f, 1e-5f);
    EXPECT_EQ(actor.vel.y, 0.0f);
}

TEST_F(Movement, WalksUpARamp)
{
    // From the floor at z = 3 up to height 1 at z = 8, then a platform at that height. The
    // feet stay between the ground point's depth below the surface and the surface: the foot
    // probe turns each step up the slope and the step probe lifts it.
    const D3DXVECTOR3 ramp[8] = {{-2, 0, 3},  {2, 0, 3},  {2, 1, 8},  {-2, 1, 8},
                                 {-2, -1, 3}, {2, -1, 3}, {2, -1, 8}, {-2, -1, 8}};
    PutBlocks({Floor(), CornerBlock(ramp), BoxBlock({-2, -1, 8}, {2, 1, 12})});
    Actor& actor = PutActor(0, {0.0f, 0.0f, 1.0f}, 0.0f, KindEnemy, CmdForward);
    float lastZ = actor.pos.z;
    int frame = 0;
    while (actor.pos.z < 10.0f && frame < 200) {
        MoveFrames(1);
        frame++;
        const float surface = std::fmin(std::fmax((actor.pos.z - 3.0f) / 5.0f, 0.0f), 1.0f);
        ASSERT_GT(actor.pos.y, surface - 0.05f) << "frame " << frame << " z " << actor.pos.z;
        ASSERT_LE(actor.pos.y, surface + 0.03f) << "frame " << frame << " z " << actor.pos.z;
        if (frame > 10) {
            ASSERT_GT(actor.pos.z, lastZ + 0.05f) << "frame " << frame;  // never held up
        }
        lastZ = actor.pos.z;
    }
    EXPECT_GE(actor.pos.z, 10.0f);
    EXPECT_GT(actor.pos.y, 0.95f);
    EXPECT_EQ(actor.vel.y, 0.0f);
}

// A wall standing exactly on the floor's top (its bottom face in the plane of the feet). The
// foot probe, on that plane, is outside the wall's bottom face and records it as the entry
// face of probe id 0, which the body probe shares. When the body probe (0.04 ahead) enters
// the wall it is put back to the frame's start; if that start lies within 0.04 of the wall,
// the step probe is in the wall and lifts the actor 0.03; each following frame the body's
// correction against the bottom face barely turns the motion, the fallback puts x and z back,
// the foot probe (in the wall now) undoes the fall along the bottom face's normal and the step
// lifts again, until the body clears the top and the actor goes over. Walking from z = 0 the
// actor is held at 2.9003 (frame 32), from z = 0.07 at 2.9703.
struct ClimbCase {
    float startZ;
    bool climbs;
};

class WallOnTheFloor : public Movement, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(WallOnTheFloor, IsClimbedOnlyFromCloseEnough)
{
    PutBlocks({Floor(), BoxBlock({-20, 0, 3}, {20, 0.5f, 4})});
    Actor& actor = PutActor(0, {0.0f, 0.0f, GetParam().startZ}, 0.0f, KindEnemy, CmdForward);
    MoveFrames(33);
    const float heldZ = actor.pos.z;
    EXPECT_LT(heldZ, 2.98f);
    if (!GetParam().climbs) {
        EXPECT_LT(heldZ, 3.0f - 0.04f);
        MoveFrames(60);
        EXPECT_EQ(actor.pos.z, heldZ);
        EXPECT_NEAR(actor.pos.y, 0.0f, 1e-5f);
        return;
    }
    EXPECT_GT(heldZ, 3.0f - 0.04f);
    EXPECT_NEAR(actor.pos.y, 0.03f, 1e-6f);
    for (int i = 2; i <= 10; i++) {
        MoveFrames(1);
        EXPECT_EQ(actor.pos.z, heldZ);
        EXPECT_NEAR(actor.pos.y, 0.03f * i, 1e-5f);
    }
    MoveFrames(20);
    EXPECT_GT(actor.pos.z, 4.0f);  // over the wall
}

INSTANTIATE_TEST_SUITE_P(Starts, WallOnTheFloor, ::testing::Values(ClimbCase{0.0f, false}, ClimbCase{0.07f, true}));

}  // namespace
