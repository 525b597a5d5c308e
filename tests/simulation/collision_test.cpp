// collision_test.cpp: point, probe and segment queries against tiny block worlds.
#include <gtest/gtest.h>

#include <cmath>

#include <scripted.h>

#include "shell/shell.h"

#include "world.h"

namespace {

struct Point {
    float x, y, z;
};

// The cube [0, 1]^3 in block 0; faces 0..5 are top, bottom, -z, +x, +z, -x.
class CubeWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWorld();
        PutBlocks({BoxBlock({0, 0, 0}, {1, 1, 1})});
    }
};

struct InsideCase {
    const char* what;
    Point p;
    int inside;
};

class CubeInside : public CubeWorld, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(CubeInside, AnswersThePointQuery)
{
    const InsideCase& c = GetParam();
    EXPECT_EQ(IsPointInBlock(c.p.x, c.p.y, c.p.z), c.inside) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Points, CubeInside,
                         ::testing::Values(InsideCase{"centre", {0.5f, 0.5f, 0.5f}, 1},
                                           InsideCase{"on the top face, off its centre", {0.3f, 1.0f, 0.6f}, 0},
                                           InsideCase{"just below the top face", {0.3f, 0.999f, 0.6f}, 1},
                                           InsideCase{"on the +x face", {1.0f, 0.3f, 0.6f}, 0},
                                           InsideCase{"just inside the +x face", {0.999f, 0.3f, 0.6f}, 1},
                                           InsideCase{"above the cube", {0.5f, 1.5f, 0.5f}, 0},
                                           InsideCase{"beside the cube", {1.5f, 0.5f, 0.5f}, 0},
                                           // the centre of a face never reports outside that face
                                           InsideCase{"at the top face's centre", {0.5f, 1.0f, 0.5f}, 1}));

TEST_F(CubeWorld, InactiveBlockIsNotSolid)
{
    blocks[0].active = 0;
    PrepareFaceTests();  // the queries take the blocks as last prepared
    EXPECT_EQ(IsPointInBlock(0.5f, 0.5f, 0.5f), 0);
    int8_t face = -1;
    EXPECT_EQ(FindBlockAt(0.5f, 0.5f, 0.5f, 3, &face), -1);
    EXPECT_EQ(face, -1);  // not written when nothing is found
}

// A point on x = 0 or z = 0 counts with the negative side: blocks of the positive quadrants
// are skipped for it. The block [-1, 1] x [0, 1] x [-1, 1] is given each quadrant code by hand.
struct QuadrantCase {
    int8_t quadrant;
    Point p;
    int inside;
};

class QuadrantSkipping : public ::testing::TestWithParam<QuadrantCase> {};

TEST_P(QuadrantSkipping, SkipsBlocksOfOtherQuadrants)
{
    const QuadrantCase& c = GetParam();
    ClearWorld();
    PutBlocks({BoxBlock({-1, 0, -1}, {1, 1, 1})});
    ASSERT_EQ(blockQuadrant[0], kQuadrantMixed);
    blockQuadrant[0] = c.quadrant;
    PrepareFaceTests();
    EXPECT_EQ(IsPointInBlock(c.p.x, c.p.y, c.p.z), c.inside);
    int8_t face = 0;
    EXPECT_EQ(FindBlockAt(c.p.x, c.p.y, c.p.z, 4, &face), c.inside ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, QuadrantSkipping,
    ::testing::Values(QuadrantCase{kQuadrantMixed, {0.0f, 0.5f, 0.5f}, 1}, QuadrantCase{2, {0.0f, 0.5f, 0.5f}, 1},
                      QuadrantCase{3, {0.0f, 0.5f, 0.5f}, 0}, QuadrantCase{3, {0.001f, 0.5f, 0.5f}, 1},
                      QuadrantCase{0, {0.0f, 0.5f, 0.0f}, 1}, QuadrantCase{1, {0.0f, 0.5f, 0.0f}, 0},
                      QuadrantCase{2, {0.0f, 0.5f, 0.0f}, 0}, QuadrantCase{1, {0.5f, 0.5f, -0.5f}, 1},
                      QuadrantCase{0, {0.5f, 0.5f, -0.5f}, 0}));

// A probe that was outside the cube and then is inside it reports the first face, in order
// 0..5, that it was outside of at the last look.
struct EntryCase {
    Point outside;
    int8_t face;
};

class EntryFace : public CubeWorld, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryFace, IsTheFirstFaceFoundOutside)
{
    const EntryCase& c = GetParam();
    int8_t face = -1;
    EXPECT_EQ(FindBlockAt(c.outside.x, c.outside.y, c.outside.z, 7, &face), -1);
    EXPECT_EQ(lastOutsideFace[0][7], c.face);
    EXPECT_EQ(FindBlockAt(0.5f, 0.5f, 0.5f, 7, &face), 0);
    EXPECT_EQ(face, c.face);
    // Another probe id has its own memory.
    EXPECT_EQ(FindBlockAt(0.5f, 0.5f, 0.5f, 8, &face), 0);
    EXPECT_EQ(face, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, EntryFace,
                         ::testing::Values(EntryCase{{0.5f, 1.5f, 0.5f}, 0}, EntryCase{{0.5f, -0.5f, 0.5f}, 1},
                                           EntryCase{{0.5f, 0.5f, -1.0f}, 2}, EntryCase{{1.5f, 0.5f, 0.5f}, 3},
                                           EntryCase{{0.5f, 0.5f, 1.5f}, 4}, EntryCase{{-0.5f, 0.5f, 0.5f}, 5},
                                           // above and beside: the top is tested first
                                           EntryCase{{1.5f, 1.5f, 0.5f}, 0},
                                           // beside two sides: -z comes before +x
                                           EntryCase{{1.5f, 0.5f, -1.0f}, 2}));

TEST(EntryFaceMemory, StartsAtFaceZero)
{
    // Block 99 and probe 99 are used by no other test: the entry is as the program starts.
    ClearWorld();
    blocks[99] = BoxBlock({0, 0, 0}, {1, 1, 1});
    BuildCollision();
    int8_t face = -1;
    EXPECT_EQ(FindBlockAt(0.5f, 0.5f, 0.5f, 99, &face), 99);
    EXPECT_EQ(face, 0);
}

TEST(EntryFaceMemory, CarriesOverToTheNextStagesBlockOfTheSameNumber)
{
    ScriptedReset();
    ClearWorld();
    ScopedStageFolder folder;
    TestStage first;
    first.blocks.push_back(BoxBlock({0, 0, 0}, {1, 1, 1}));
    first.placements.push_back(PlayerAt({0.5f, 1, 0.5f}));
    WriteStage(1, first);
    TestStage second;
    second.blocks.push_back(BoxBlock({-4, 2, -4}, {-3, 3, -3}));
    second.placements.push_back(PlayerAt({-3.5f, 3, -3.5f}));
    WriteStage(2, second);

    stageNumber = 1;
    LoadStage();
    int8_t face = -1;
    ASSERT_EQ(FindBlockAt(1.5f, 0.5f, 0.5f, 12, &face), -1);  // outside the +x face
    ASSERT_EQ(lastOutsideFace[0][12], 3);
    stageNumber = 2;
    LoadStage();
    ASSERT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(lastOutsideFace[0][12], 3);
    EXPECT_EQ(FindBlockAt(-3.5f, 2.5f, -3.5f, 12, &face), 0);
    EXPECT_EQ(face, 3);
}

TEST(EntryFaceMemory, OverlappingBlocksAnswerWithTheLowerOne)
{
    ClearWorld();
    PutBlocks({BoxBlock({0, 0, 0}, {1, 1, 1}), BoxBlock({0.5f, 0, 0}, {1.5f, 1, 1})});
    int8_t face = -1;
    // From beyond +x both blocks record face 3 for probe 20.
    ASSERT_EQ(FindBlockAt(1.7f, 0.5f, 0.5f, 20, &face), -1);
    ASSERT_EQ(lastOutsideFace[0][20], 3);
    ASSERT_EQ(lastOutsideFace[1][20], 3);
    // Inside block 0 only: block 1 (outside it through -x) is not looked at.
    EXPECT_EQ(FindBlockAt(0.25f, 0.5f, 0.5f, 20, &face), 0);
    EXPECT_EQ(face, 3);
    EXPECT_EQ(lastOutsideFace[1][20], 3);
    // Inside both: the lower block.
    EXPECT_EQ(FindBlockAt(0.75f, 0.5f, 0.5f, 20, &face), 0);
    EXPECT_EQ(IsPointInBlock(0.75f, 0.5f, 0.5f), 1);
    // Inside block 1 only: block 0 records its +x face again, block 1 answers.
    EXPECT_EQ(FindBlockAt(1.25f, 0.5f, 0.5f, 20, &face), 1);
    EXPECT_EQ(lastOutsideFace[0][20], 3);
    EXPECT_EQ(face, 3);
}

// ResolveWallContact against the cube, the probe having been seen outside its -z face first.
// Expected positions worked out by hand from the blend: k = 3.141592 / angle - 1,
// w = normalize((1 - k) s + k u), X = O + w len k.
struct WallCase {
    const char* what;
    Point probe;
    Point position;
    Point start;
    int result;
    Point expected;
    float tolerance;
};

class WallContact : public CubeWorld, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallContact, CorrectsThePosition)
{
    const WallCase& c = GetParam();
    int8_t face = -1;
    ASSERT_EQ(FindBlockAt(0.5f, 0.5f, -0.5f, 30, &face), -1);
    ASSERT_EQ(lastOutsideFace[0][30], 2);
    float x = c.position.x, y = c.position.y, z = c.position.z;
    EXPECT_EQ(ResolveWallContact(c.probe.x, c.probe.y, c.probe.z, &x, &y, &z, c.start.x, c.start.y, c.start.z, 30),
              c.result)
        << c.what;
    EXPECT_NEAR(x, c.expected.x, c.tolerance) << c.what;
    EXPECT_NEAR(y, c.expected.y, c.tolerance) << c.what;
    EXPECT_NEAR(z, c.expected.z, c.tolerance) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Motions, WallContact,
    ::testing::Values(
        // Straight in (u = -n): back at the start; kPi below pi leaves k at about -2.3e-7, a
        // step of about 2.3e-8 for the 0.1 moved.
        WallCase{
            "head-on", {0.5f, 0.5f, 0.05f}, {0.5f, 0.5f, 0.05f}, {0.5f, 0.5f, -0.05f}, 1, {0.5f, 0.5f, -0.05f}, 3e-8f},
        // Along the face (u.n = 0): k is just below 1, the position barely moves.
        WallCase{
            "grazing", {0.5f, 0.5f, 0.5f}, {0.6f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, 1, {0.6f, 0.5f, -0.5f}, 1e-7f},
        // At 45 degrees: k = 1/3, w = normalize(2/3 (0.9239, 0, -0.3827) + 1/3 (0.7071, 0, 0.7071)).
        WallCase{"at 45 degrees",
                 {0.5707107f, 0.5f, 0.0207107f},
                 {0.5707107f, 0.5f, 0.0207107f},
                 {0.5f, 0.5f, -0.05f},
                 1,
                 {0.533325f, 0.5f, -0.050759f},
                 2e-6f},
        // Out through the entry face (u = n): angle 0, k = 0, back at the start.
        WallCase{"along the normal",
                 {0.5f, 0.5f, 0.5f},
                 {0.5f, 0.5f, -0.15f},
                 {0.5f, 0.5f, -0.05f},
                 1,
                 {0.5f, 0.5f, -0.05f},
                 0.0f},
        WallCase{
            "at rest, inside", {0.5f, 0.5f, 0.5f}, {0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}, 1, {0.2f, 0.3f, 0.4f}, 0.0f},
        WallCase{"at rest, outside",
                 {0.5f, 0.5f, -0.5f},
                 {0.2f, 0.3f, 0.4f},
                 {0.2f, 0.3f, 0.4f},
                 0,
                 {0.2f, 0.3f, 0.4f},
                 0.0f},
        WallCase{"moving, outside",
                 {0.5f, 1.5f, 0.5f},
                 {0.2f, 0.3f, 0.4f},
                 {0.1f, 0.3f, 0.4f},
                 0,
                 {0.2f, 0.3f, 0.4f},
                 0.0f}));

TEST_F(CubeWorld, HeadOnContactStaysWithinAHairOfTheStart)
{
    // From the plane of the -z face straight in by 2.5: X = O + n len k with n = (0, 0, -1) and
    // k = 3.141592 / 3.14159274 (pi rounded to single) - 1 = -2.2767297e-7, formed in double
    // and rounded once, so z = 2.5 * 2.2767297e-7 = 5.6918242e-7, a hair into the face.
    int8_t face = -1;
    ASSERT_EQ(FindBlockAt(0.3f, 0.6f, 0.0f, 31, &face), -1);  // on the plane, off the centre
    ASSERT_EQ(lastOutsideFace[0][31], 2);
    float x = 0.3f, y = 0.6f, z = 2.5f;
    ASSERT_EQ(ResolveWallContact(0.3f, 0.6f, 0.5f, &x, &y, &z, 0.3f, 0.6f, 0.0f, 31), 1);
    EXPECT_EQ(x, 0.3f);
    EXPECT_EQ(y, 0.6f);
    EXPECT_NEAR(z, 5.6918242e-7f, 1e-13f);
}

// FindSegmentHit: block 0 far along +z, block 1 near.
class Segments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWorld();
        PutBlocks({BoxBlock({0, 0, 4}, {1, 1, 5}), BoxBlock({0, 0, 1}, {1, 1, 2})});
    }
};

struct SegmentCase {
    const char* what;
    Point a;
    Point b;
    int result;
    Point hit;
};

class SegmentHit : public Segments, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentHit, FindsTheFirstCrossingInBlockOrder)
{
    const SegmentCase& c = GetParam();
    D3DXVECTOR3 out(-7.0f, -7.0f, -7.0f);
    EXPECT_EQ(FindSegmentHit(D3DXVECTOR3(c.a.x, c.a.y, c.a.z), D3DXVECTOR3(c.b.x, c.b.y, c.b.z), &out), c.result)
        << c.what;
    EXPECT_NEAR(out.x, c.hit.x, 1e-6f) << c.what;
    EXPECT_NEAR(out.y, c.hit.y, 1e-6f) << c.what;
    EXPECT_NEAR(out.z, c.hit.z, 1e-6f) << c.what;
    // The answer without an out point.
    EXPECT_EQ(FindSegmentHit(D3DXVECTOR3(c.a.x, c.a.y, c.a.z), D3DXVECTOR3(c.b.x, c.b.y, c.b.z), nullptr), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentHit,
    ::testing::Values(
        // Through both blocks: block 0's -z face, though block 1 lies nearer to A.
        SegmentCase{"through both", {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 6.0f}, 1, {0.5f, 0.5f, 4.0f}},
        SegmentCase{"into the near block only", {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 1.5f}, 1, {0.5f, 0.5f, 1.0f}},
        SegmentCase{"ends short of a face", {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.9f}, 0, {-7.0f, -7.0f, -7.0f}},
        // Leaving a block is no crossing; it then ends short of the far block.
        SegmentCase{"starts inside and leaves", {0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 3.0f}, 0, {-7.0f, -7.0f, -7.0f}},
        SegmentCase{"from above, down into the near block",
                    {0.25f, 3.0f, 1.75f},
                    {0.25f, 0.5f, 1.75f},
                    1,
                    {0.25f, 1.0f, 1.75f}},
        SegmentCase{"a point", {0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 1.5f}, 0, {-7.0f, -7.0f, -7.0f}},
        SegmentCase{"passes beside", {2.0f, 0.5f, 0.0f}, {2.0f, 0.5f, 6.0f}, 0, {-7.0f, -7.0f, -7.0f}}));

TEST_F(Segments, InactiveBlocksAreNotCrossed)
{
    blocks[0].active = 0;
    D3DXVECTOR3 out;
    ASSERT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 0.5f, 3.0f), D3DXVECTOR3(0.5f, 0.5f, 6.0f), &out), 0);
    ASSERT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 0.5f, 0.0f), D3DXVECTOR3(0.5f, 0.5f, 6.0f), &out), 1);
    EXPECT_FLOAT_EQ(out.z, 1.0f);
}

// A square pyramid: the top ring meets in one apex, so face 0 has no normal at all and is
// left out; the four slanted sides (triangles, two corners met) still close the block.
class Pyramid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWorld();
        const D3DXVECTOR3 apex(0.5f, 1.0f, 0.5f);
        const D3DXVECTOR3 corners[8] = {apex, apex, apex, apex, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        PutBlocks({CornerBlock(corners)});
    }
};

TEST_F(Pyramid, IsSolidWithoutItsCollapsedFace)
{
    ASSERT_EQ(faceNormals[0][0], D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(IsPointInBlock(0.5f, 0.3f, 0.5f), 1);
    EXPECT_EQ(IsPointInBlock(0.5f, 0.9f, 0.5f), 1);
    EXPECT_EQ(IsPointInBlock(0.5f, 1.1f, 0.5f), 0);
    EXPECT_EQ(IsPointInBlock(0.1f, 0.8f, 0.1f), 0);  // outside a slanted side
    EXPECT_EQ(IsPointInBlock(0.5f, -0.1f, 0.5f), 0);
}

TEST_F(Pyramid, EnteringThroughTheCollapsedFaceLeavesTheMotionAlmostAsItIs)
{
    // A probe never seen outside reports face 0, here the face without a normal: the angle to
    // the zero vector is a right angle, k is just below 1 and the step stays as it was.
    int8_t face = -1;
    ASSERT_EQ(FindBlockAt(0.5f, 0.3f, 0.5f, 40, &face), 0);
    ASSERT_EQ(face, 0);
    float x = 0.55f, y = 0.3f, z = 0.5f;
    ASSERT_EQ(ResolveWallContact(0.5f, 0.3f, 0.5f, &x, &y, &z, 0.45f, 0.3f, 0.5f, 40), 1);
    EXPECT_NEAR(x, 0.55f, 1e-7f);
    EXPECT_EQ(y, 0.3f);
    EXPECT_EQ(z, 0.5f);
}

TEST_F(Pyramid, SegmentsCrossItsSidesOnly)
{
    D3DXVECTOR3 out;
    // Straight down onto the apex region: the first crossing is a slanted side, near the apex.
    ASSERT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 0.95f, -1.0f), D3DXVECTOR3(0.5f, 0.95f, 2.0f), &out), 1);
    EXPECT_NEAR(out.z, 0.475f, 1e-5f);  // the -z side rises 2 for every 1 inwards
    EXPECT_NEAR(out.y, 0.95f, 1e-6f);
    // Above the apex nothing is crossed, the collapsed face included.
    EXPECT_EQ(FindSegmentHit(D3DXVECTOR3(0.5f, 1.05f, -1.0f), D3DXVECTOR3(0.5f, 1.05f, 2.0f), &out), 0);
}

}  // namespace

namespace {

// Blocks whose faces collapse so that fewer than four have area enclose nothing: no point is
// inside them, no probe finds them, and no entry face is written for them; a well-formed
// wedge with a collapsed edge (five faces with area) stays solid.
TEST(BlocksWithoutVolume, ContainNoPoint)
{
    const D3DXVECTOR3 o(0.5f, 0.5f, 0.5f);
    const D3DXVECTOR3 point[8] = {o, o, o, o, o, o, o, o};
    const D3DXVECTOR3 line[8] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                                 {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // A flat square across the axes: only its top and bottom faces have area.
    const D3DXVECTOR3 flat[8] = {{-1, 0.5f, -1}, {1, 0.5f, -1}, {1, 0.5f, 1}, {-1, 0.5f, 1},
                                 {-1, 0.5f, -1}, {1, 0.5f, -1}, {1, 0.5f, 1}, {-1, 0.5f, 1}};
    const float tiny = 1e-40f;  // subnormal: every cross product underflows to zero
    const D3DXVECTOR3 subnormal[8] = {{0, 0, 0},    {tiny, 0, 0},    {tiny, 0, tiny},    {0, 0, tiny},
                                      {0, tiny, 0}, {tiny, tiny, 0}, {tiny, tiny, tiny}, {0, tiny, tiny}};
    struct Case {
        const char* what;
        const D3DXVECTOR3 (*corners)[8];
        D3DXVECTOR3 probe;
    };
    const Case cases[] = {
        {"all corners equal", &point, {0.5f, 0.5f, 0.5f}},
        {"corners on one line", &line, {1.5f, 0.0f, 0.0f}},
        {"a flat square straddling the axes", &flat, {0.3f, 0.5f, -0.2f}},
        {"subnormal corners", &subnormal, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        ClearWorld();
        PutBlocks({CornerBlock(*c.corners)});
        for (const D3DXVECTOR3& p : {c.probe, D3DXVECTOR3(3.0f, 2.0f, 1.0f), D3DXVECTOR3(-2.0f, 0.1f, -3.0f)}) {
            EXPECT_EQ(IsPointInBlock(p.x, p.y, p.z), 0) << c.what;
            int8_t face = -1;
            lastOutsideFace[0][7] = 5;
            EXPECT_EQ(FindBlockAt(p.x, p.y, p.z, 7, &face), -1) << c.what;
            EXPECT_EQ(lastOutsideFace[0][7], 5) << c.what << ": no entry-face bookkeeping";
            float x = p.x + 0.1f, y = p.y, z = p.z;
            EXPECT_EQ(ResolveWallContact(p.x, p.y, p.z, &x, &y, &z, p.x, p.y, p.z, 7), 0) << c.what;
        }
    }
}

}  // namespace
