// loading_test.cpp: LoadStage: a good stage taken in, the spawn rule, the goal, and every kind
// of bad stage file with its outcome.
#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"
#include "support/stage_files.h"

#include <scripted.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything a stage load writes, copied aside.
struct StageSnapshot {
    // Each array has the bounds of the global it mirrors. TakeSnapshot and ExpectUnchanged take
    // their byte counts from the globals, so a bound that differed here would make them run past
    // the member or compare the wrong bytes.
    Block blocks[kMaxBlocks];
    char textureNames[kStageTextureCount][kTextureNameLength];
    Placement placements[kMaxPlacements];
    int32_t placementCount;
    D3DXVECTOR3 goalPosition;
    D3DXVECTOR3 faceNormals[kMaxBlocks][6];
    D3DXVECTOR3 faceCenters[kMaxBlocks][6];
    D3DXPLANE facePlanes[kMaxBlocks][6];
    int8_t blockQuadrant[kMaxBlocks];
    Actor actors[kMaxActors];
    int32_t playerIndex;
};

// Filled in BadStageFiles after stage 1 has loaded and overwritten for the next case, so it holds
// the state that a refused stage 2 must leave behind.
StageSnapshot before;

// Must run after the good stage has loaded and before the load under test. ExpectUnchanged then
// compares the same globals with this copy.
void TakeSnapshot(StageSnapshot* s)
{
    // Inside this function the bare name blocks is the global, and so is its sizeof. The same
    // holds for the other tables below.
    std::memcpy(s->blocks, blocks, sizeof blocks);
    std::memcpy(s->textureNames, stageTextureNames, sizeof stageTextureNames);
    std::memcpy(s->placements, placements, sizeof placements);
    s->placementCount = placementCount;
    s->goalPosition = goalPosition;
    std::memcpy(s->faceNormals, faceNormals, sizeof faceNormals);
    std::memcpy(s->faceCenters, faceCenters, sizeof faceCenters);
    std::memcpy(s->facePlanes, facePlanes, sizeof facePlanes);
    std::memcpy(s->blockQuadrant, blockQuadrant, sizeof blockQuadrant);
    std::memcpy(s->actors, actors, sizeof actors);
    s->playerIndex = playerIndex;
}

// Each table compared on its own, so that a failure names it.
void ExpectUnchanged(const StageSnapshot& s, const char* what)
{
    // The comparison is of raw bytes: a NaN equals its own copy, while 0.0 and -0.0 count as
    // different. That suits a check that nothing was written.
    EXPECT_EQ(std::memcmp(s.blocks, blocks, sizeof blocks), 0) << what << ": blocks";
    EXPECT_EQ(std::memcmp(s.textureNames, stageTextureNames, sizeof stageTextureNames), 0) << what << ": names";
    EXPECT_EQ(std::memcmp(s.placements, placements, sizeof placements), 0) << what << ": placements";
    EXPECT_EQ(s.placementCount, placementCount) << what;
    // Compared by value through the vector's operator, not byte by byte like the tables.
    EXPECT_EQ(s.goalPosition, goalPosition) << what;
    EXPECT_EQ(std::memcmp(s.faceNormals, faceNormals, sizeof faceNormals), 0) << what << ": faceNormals";
    EXPECT_EQ(std::memcmp(s.faceCenters, faceCenters, sizeof faceCenters), 0) << what << ": faceCenters";
    EXPECT_EQ(std::memcmp(s.facePlanes, facePlanes, sizeof facePlanes), 0) << what << ": facePlanes";
    EXPECT_EQ(std::memcmp(s.blockQuadrant, blockQuadrant, sizeof blockQuadrant), 0) << what << ": blockQuadrant";
    EXPECT_EQ(std::memcmp(s.actors, actors, sizeof actors), 0) << what << ": actors";
    EXPECT_EQ(s.playerIndex, playerIndex) << what;
}

// One bad component is enough to fail: isfinite rejects NaN as well as both infinities.
bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// No NaN or infinity in an actor or in the derived entries of an active block.
void ExpectAllFinite(const char* what)
{
    for (int i = 0; i < kMaxActors; i++) {
        // Freed slots keep fields from an earlier stage, so only slots with a kind say anything
        // about the stage just loaded.
        if (actors[i].kind != KindEmpty) {
            EXPECT_TRUE(Finite(actors[i].pos) && Finite(actors[i].vel) && std::isfinite(actors[i].heading))
                << what << ": actor " << i;
        }
    }
    for (int b = 0; b < kMaxBlocks; b++) {
        // Derived entries of an inactive block are left out, because its corners may hold NaN in
        // the file without the stage being refused.
        if (blocks[b].active == 0) {
            continue;
        }
        for (int f = 0; f < 6; f++) {
            // A face is described three ways, by normal, centre and plane. A collapsed face is
            // where a division by a zero length would show up as NaN in one of them.
            const D3DXPLANE& p = facePlanes[b][f];
            EXPECT_TRUE(Finite(faceNormals[b][f]) && Finite(faceCenters[b][f]) && std::isfinite(p.a) &&
                        std::isfinite(p.b) && std::isfinite(p.c) && std::isfinite(p.d))
                << what << ": block " << b << " face " << f;
        }
    }
}

// Loads stage n as the frame driver does: the state is already playing when LoadStage runs.
void Load(int n)
{
    // With the state set to playing first, a refused load can be seen as a change to StateTitle,
    // and a good load as no change at all.
    gameState = StatePlaying;
    stageNumber = n;
    LoadStage();
}

// The folder member is constructed before SetUp runs and destroyed after the test body, so files
// written by one test belong to that test's own fixture object.
class LoadStageTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedReset(); }
    ScopedStageFolder folder;
};

// Stage 1, played before each bad stage 2: three blocks, a player, two enemies and a goal.
StageSpec FirstStage()
{
    // The order of the placements matters to the tests: an enemy stands before the player, and the
    // goal stands between the player and the last enemy. Placement numbers and actor slots
    // therefore part ways, with placement 3 landing in actor slot 2.
    StageSpec s;
    s.textureNames[0] = "grass.png";
    s.textureNames[1] = "stone.png";
    s.blocks.push_back(BoxBlock({-5, -1, -5}, {5, 0, 5}));
    s.blocks.push_back(BoxBlock({1, 0, 1}, {2, 1, 2}, 1));
    s.blocks.push_back(BoxBlock({-3, 0, 2}, {-2, 2, 3}, 1));
    s.placements.push_back(EnemyAt({3, 0, 3}, 1.0f));
    s.placements.push_back(PlayerAt({0, 0, 0}, 0.5f));
    s.placements.push_back(GoalAt({4, 0, -4}));
    s.placements.push_back(EnemyAt({-4, 0, -4}, 2.0f));
    return s;
}

// A good stage 2 that each case spoils: two blocks, a player, an enemy, a goal.
StageSpec SecondStage()
{
    // The bad-file cases address these records by number: placement 0 is the player, 1 the enemy,
    // 2 the goal, and block 1 is the small box. Reordering them changes what those cases spoil.
    // The goal at (6, 0, 6) differs from stage 1's, which lets BadStageFiles tell the two stages
    // apart.
    StageSpec s;
    s.textureNames[0] = "sand.png";
    s.blocks.push_back(BoxBlock({-8, -1, -8}, {8, 0, 8}));
    s.blocks.push_back(BoxBlock({2, 0, -3}, {3, 3, -2}));
    s.placements.push_back(PlayerAt({1, 0, 1}, 0.25f));
    s.placements.push_back(EnemyAt({-2, 0, 3}, 3.0f));
    s.placements.push_back(GoalAt({6, 0, 6}));
    return s;
}

// Builds both files in memory only. A case can then patch single bytes before anything reaches the
// disk.
void WriteBytes(const StageSpec& s, std::vector<uint8_t>* blockBytes, std::vector<uint8_t>* placementBytes)
{
    *blockBytes = BlockFileBytes(s);
    *placementBytes = PlacementFileBytes(s);
}

// Loads FirstStage and checks the raw tables, the derived face data and the spawned actors, then
// loads it again over actors that were altered in between.
TEST_F(LoadStageTest, AGoodStageIsTakenIn)
{
    WriteStage(1, FirstStage());
    Load(1);
    // A refused stage shows a message box, so a count of zero means the load reported no fault.
    EXPECT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(gameState, StatePlaying);
    EXPECT_STREQ(stageTextureNames[1], "stone.png");
    EXPECT_NE(blocks[2].active, 0);
    // The stage has three blocks, so entry 3 is the first one past them and must be inactive.
    EXPECT_EQ(blocks[3].active, 0);
    // The box was given with a largest x of 2 and the table holds 20: the block table keeps the
    // file's scale of ten units to one, while the face data below is in the smaller scale.
    EXPECT_EQ(blocks[1].cornerX[1], 20.0f);  // file units
    // Face 3 is the side towards +x, so its outward normal is the x axis.
    EXPECT_EQ(faceNormals[1][3], D3DXVECTOR3(1, 0, 0));
    // Face 0 is the top. For the box from (1, 0, 1) to (2, 1, 2) its centre is (1 + 2) / 2 = 1.5
    // in x and z, at the height y = 1.
    EXPECT_EQ(faceCenters[1][0], D3DXVECTOR3(1.5f, 1, 1.5f));
    // Block 1 lies wholly where x and z are positive and gets a single quadrant. Block 0 reaches
    // from -5 to 5 on both axes and so belongs to no single one.
    EXPECT_EQ(blockQuadrant[1], 3);
    EXPECT_EQ(blockQuadrant[0], kQuadrantMixed);
    // The goal record counts as a placement although it spawns no actor, which gives four
    // placements but three actors.
    EXPECT_EQ(placementCount, 4);
    EXPECT_EQ(placements[0].pos, D3DXVECTOR3(3, 0, 3));
    EXPECT_EQ(goalPosition, D3DXVECTOR3(4, 0, -4));
    // The enemy written first took slot 0, so the player sits in slot 1.
    EXPECT_EQ(playerIndex, 1);
    EXPECT_EQ(actors[0].kind, KindEnemy);
    EXPECT_EQ(actors[1].kind, KindPlayer);
    EXPECT_EQ(actors[1].pos, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(actors[1].heading, 0.5f);
    // This is placement 3. The goal before it used no slot, so this enemy follows the player
    // directly.
    EXPECT_EQ(actors[2].kind, KindEnemy);
    EXPECT_EQ(actors[2].heading, 2.0f);
    EXPECT_EQ(actors[3].kind, KindEmpty);

    // Loading the same stage again gives the same actors in the same slots.
    actors[0].pos = D3DXVECTOR3(9, 9, 9);
    // Both a position and a command are spoiled, so the reload must reset the whole slot and not
    // merely move the actor back.
    actors[0].cmd = CmdJump;
    Load(1);
    EXPECT_EQ(actors[0].pos, D3DXVECTOR3(3, 0, 3));
    EXPECT_EQ(actors[0].cmd, 0);
    EXPECT_EQ(playerIndex, 1);
}

// Three stages are loaded in turn without a reset between them, because the last check depends on
// what the second one left in the actor table.
TEST_F(LoadStageTest, ActorRecordsTakeSlotsInFileOrder)
{
    StageSpec s = SecondStage();
    // Five records but four actors: the goal in the middle takes no slot, so the player goes to
    // slot 2 and the enemy at x = 4 to slot 3.
    s.placements = {EnemyAt({1, 0, 0}), EnemyAt({2, 0, 0}), GoalAt({0, 0, 9}), PlayerAt({3, 0, 0}), EnemyAt({4, 0, 0})};
    WriteStage(1, s);
    Load(1);
    EXPECT_EQ(playerIndex, 2);
    const int kinds[5] = {KindEnemy, KindEnemy, KindPlayer, KindEnemy, KindEmpty};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(actors[i].kind, kinds[i]) << "slot " << i;
    }
    EXPECT_EQ(actors[3].pos.x, 4.0f);

    // A player and then 25 enemies: player in slot 0, the first 19 enemies in 1..19, no
    // actor for the last 6.
    s.placements = {PlayerAt({0, 0, 0})};
    for (int e = 0; e < 25; e++) {
        // The x position carries the enemy's number, starting at 1. With the player in slot 0,
        // slot i must then hold the enemy whose x is i.
        s.placements.push_back(EnemyAt({float(e + 1), 0, 0}));
    }
    WriteStage(2, s);
    Load(2);
    // Enemies that find no slot are dropped without a message. Only a player without a slot makes
    // the stage fail, as the last bad-file case shows.
    EXPECT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(playerIndex, 0);
    EXPECT_EQ(actors[0].kind, KindPlayer);
    for (int i = 1; i < kMaxActors; i++) {
        EXPECT_EQ(actors[i].kind, KindEnemy) << "slot " << i;
        EXPECT_EQ(actors[i].pos.x, float(i)) << "slot " << i;
    }

    // Two player records: both spawn, the later one is the player.
    s.placements = {PlayerAt({1, 0, 0}), EnemyAt({2, 0, 0}), PlayerAt({3, 0, 0})};
    // Only three actors spawn here, after a stage that filled the whole table, so the slots from 3
    // on hold leftovers.
    WriteStage(3, s);
    Load(3);
    EXPECT_EQ(actors[0].kind, KindPlayer);
    EXPECT_EQ(actors[2].kind, KindPlayer);
    EXPECT_EQ(playerIndex, 2);
    // Slots past the spawned ones are freed but keep their other fields.
    EXPECT_EQ(actors[3].kind, KindEmpty);
    // In the stage before, slot 3 was taken by the third enemy, placed at x = 3. Freeing the slot
    // changes its kind and leaves this position.
    EXPECT_EQ(actors[3].pos.x, 3.0f);  // the enemy of the stage before
}

// The second load relies on the first: the goal it must keep is the one that the later of two goal
// records set.
TEST_F(LoadStageTest, GoalPointKeptWithoutAGoalRecordAndTheLaterOfTwo)
{
    StageSpec s = SecondStage();
    s.placements = {PlayerAt({0, 0, 0}), GoalAt({1, 2, 3}), GoalAt({-4, 0.5f, 6})};
    WriteStage(1, s);
    Load(1);
    EXPECT_EQ(goalPosition, D3DXVECTOR3(-4, 0.5f, 6));

    // No goal record here, and that is no fault. The goal position simply stays as it was.
    s.placements = {PlayerAt({0, 0, 0}), EnemyAt({1, 0, 1})};
    WriteStage(2, s);
    Load(2);
    EXPECT_EQ(ScriptedBoxCount(), 0);
    EXPECT_EQ(goalPosition, D3DXVECTOR3(-4, 0.5f, 6));
}

// Every kind of bad stage file, loaded as stage 2 after a good stage 1.
struct BadFileCase {
    const char* what;
    // Spoils the good stage 2; the files are written from the bytes afterwards unless the case
    // writes them itself (and returns false).
    bool (*spoil)(StageSpec& stage, std::vector<uint8_t>& blockBytes, std::vector<uint8_t>& placementBytes);
    // The text must match in full, with the path, the number of the record and any value the
    // message quotes.
    const char* message;  // the "ERROR" box's text; null: the stage loads
    // A case has either a message or a check. When message is null this pointer is called without
    // a test, so such a case must supply it.
    void (*check)();      // for a stage that loads: what it holds
};

// Builds both files anew from the spec, which discards patches made to the bytes before. Cases
// that also patch or cut the bytes therefore do so after this call. The result is true so that a
// case can return it directly.
bool Rewrite(StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p)
{
    WriteBytes(s, &b, &p);
    return true;
}

// Where corner coordinate k of block i and field f of placement i lie in their files.
size_t CornerX(int block, int corner) { return BlockRecordOffset(block) + 4 * size_t(corner); }
// A block record begins with its eight x values, and the z values start 64 bytes in, each four
// bytes long. CornerZ(1, 6) is thus 64 + 24 = 88 bytes into the record of block 1.
size_t CornerZ(int block, int corner) { return BlockRecordOffset(block) + 64 + 4 * size_t(corner); }
// Fields 0 to 2 are the position and field 3 is the heading, so PlacementField(1, 3) lies 12 bytes
// into the second record.
size_t PlacementField(int index, int field) { return PlacementRecordOffset(index) + 4 * size_t(field); }

const float kNaN = std::nanf("");
const float kInfinity = INFINITY;

// Records are numbered from zero here and in the messages. Each case starts from a fresh
// SecondStage, so the order of the cases has no bearing on their results.
const BadFileCase kBadFileCases[] = {
    // 1: missing, unreadable, too short for the header.
    {"block file missing",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         // Only the placement file is written. Returning false keeps the loop from writing the
         // block file as well, which would undo the case.
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be opened", nullptr},
    {"placement file missing",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         WriteFileBytes(BlockFilePath(2), b);
         return false;
     },
     "./data/map/stage2.pd1: cannot be opened", nullptr},
    {"block file is a folder",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         // A folder stands where the file should be. The expected text says it cannot be read, not
         // that it cannot be opened, so the two failures are told apart.
         std::filesystem::create_directory(BlockFilePath(2));
         WriteFileBytes(PlacementFilePath(2), p);
         return false;
     },
     "./data/map/stage2.bd1: cannot be read", nullptr},
    {"block file one byte short of its header",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         // One byte under the 312-byte header, the closest length that must still be refused.
         b.resize(311);
         return true;
     },
     "./data/map/stage2.bd1: too short to hold its 312-byte header", nullptr},
    {"placement file empty",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         p.clear();
         return true;
     },
     "./data/map/stage2.pd1: too short to hold its 2-byte header", nullptr},
    {"both files bad: the block file is named",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // Both files are too short, yet one box is expected, and it names the block file: its
         // fault takes precedence.
         b.resize(10);
         p.resize(1);
         return true;
     },
     "./data/map/stage2.bd1: too short to hold its 312-byte header", nullptr},
    // 2: negative counts.
    {"negative block count",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         // The count is a signed 16-bit number, so -3 is read back as -3 and quoted in the
         // message, not taken for a large positive count.
         PutInt16(b, kTestBlockCountOffset, -3);
         return true;
     },
     "./data/map/stage2.bd1: negative block count -3", nullptr},
    {"negative placement count",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutInt16(p, 0, -1);
         return true;
     },
     "./data/map/stage2.pd1: negative placement count -1", nullptr},
    // 3: shorter than the count declares: whole records only.
    {"placement file short of its count",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.push_back(EnemyAt({5, 0, 5}));
         Rewrite(s, b, p);
         // The extra 12 bytes hold the fourth record's position but not its heading. A record cut
         // like this must not be used in part.
         p.resize(PlacementRecordOffset(3) + 12);  // three whole records, a part of the fourth
         return true;
     },
     nullptr,
     [] {
         // The count becomes the three whole records found, not the four declared.
         EXPECT_EQ(placementCount, 3);
         // Slots 0 and 1 hold the player and the enemy. The cut fourth record would have been the
         // enemy in slot 2.
         EXPECT_EQ(actors[2].kind, KindEmpty);
     }},
    {"block file short of its count",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutInt16(b, kTestBlockCountOffset, 5);
         // The count says five, but only block 0 is complete. The rest must come out inactive
         // without the load being refused.
         b.resize(BlockRecordOffset(1) + 300);  // one whole record, a part of the second
         return true;
     },
     nullptr,
     [] {
         EXPECT_NE(blocks[0].active, 0);
         EXPECT_EQ(blocks[1].active, 0);
         EXPECT_EQ(blocks[2].active, 0);
         // The part of block 1 present in the file was not copied. Stage 2's own box reaches x = 3
         // and would have given 30 here.
         EXPECT_EQ(blocks[1].cornerX[1], 20.0f);  // stage 1's block 1, kept
     }},
    // 4: a name with no zero byte.
    {"texture name of 31 bytes",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // 27 letters and the four of ".png" make 31 bytes, which fill the name's field and leave
         // no room for a terminating zero.
         s.textureNames[1] = std::string(27, 'w') + ".png";
         // A second name follows directly after the full field, so a reader that looked for a zero
         // byte would run on into "next.png".
         s.textureNames[2] = "next.png";
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         char path[64];
         // The lookup must stop at the end of the field by itself. The assertion leaves this check
         // early if there is no path to compare.
         ASSERT_EQ(StageTexturePath(kStageDirectory, stageTextureNames[1], path, sizeof path), 1);
         EXPECT_EQ(std::string(path), "./data/map/" + std::string(27, 'w') + ".png");
         EXPECT_STREQ(stageTextureNames[2], "next.png");
     }},
    // 5: a name leaving ./data/.
    {"texture names leaving ./data/",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // These names do not make the stage fail. They are refused one at a time when a path is
         // asked for. The fourth climbs a single level, from the stage folder into ./data/, and is
         // therefore allowed.
         s.textureNames[0] = "../../../etc/passwd";
         s.textureNames[1] = "/etc/passwd";
         s.textureNames[2] = "..\\..\\x.bmp";
         s.textureNames[3] = "../null.bmp";
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         char path[64];
         EXPECT_EQ(StageTexturePath(kStageDirectory, stageTextureNames[0], path, sizeof path), 0);
         EXPECT_EQ(StageTexturePath(kStageDirectory, stageTextureNames[1], path, sizeof path), 0);
         // Backslashes separate folders as slashes do, so this name climbs two levels and leaves
         // the data folder.
         EXPECT_EQ(StageTexturePath(kStageDirectory, stageTextureNames[2], path, sizeof path), 0);
         ASSERT_EQ(StageTexturePath(kStageDirectory, stageTextureNames[3], path, sizeof path), 1);
         EXPECT_STREQ(path, "./data/map/../null.bmp");
     }},
    // 6: numbers no stage holds, in records in use; other records are ignored.
    {"NaN corner in an active block",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         // Only one of the block's 24 coordinates is spoiled, a z value of corner 6, so the check
         // has to reach beyond the first corners and the first axis.
         PutFloat(b, CornerZ(1, 6), kNaN);
         return true;
     },
     "./data/map/stage2.bd1: block 1 has a corner that is not a finite number", nullptr},
    {"infinite corner in an active block",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         PutFloat(b, CornerX(0, 0), -kInfinity);
         return true;
     },
     "./data/map/stage2.bd1: block 0 has a corner that is not a finite number", nullptr},
    {"corner beyond 1e6 file units",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         // Floats near one million are 0.0625 apart, so this is the very next value above the
         // limit.
         PutFloat(b, CornerX(1, 3), 1000000.0625f);
         return true;
     },
     "./data/map/stage2.bd1: block 1 has a corner coordinate beyond 1000000", nullptr},
    {"corner exactly at 1e6 file units",
     [](StageSpec&, std::vector<uint8_t>& b, std::vector<uint8_t>&) {
         // The limit itself is allowed, and the sign does not matter: the size of the coordinate
         // is what is compared.
         PutFloat(b, CornerX(1, 3), -1e6f);
         return true;
     },
     nullptr, [] { EXPECT_EQ(blocks[1].cornerX[3], -1e6f); }},
    {"NaN corner in an inactive block",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // The corner is NaN but the block is switched off, so its numbers are never judged and
         // the stage loads.
         s.blocks[1].active = 0;
         s.blocks[1].cornerY[2] = kNaN;
         return Rewrite(s, b, p);
     },
     nullptr, [] { EXPECT_EQ(blocks[1].active, 0); }},
    {"NaN corner in a record beyond the count",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.blocks.push_back(BoxBlock({0, 0, 0}, {1, kNaN, 1}));
         Rewrite(s, b, p);
         // The third record stays in the file, but the lowered count puts it out of use. This must
         // follow Rewrite, which would write the count of three again.
         PutInt16(b, kTestBlockCountOffset, 2);
         return true;
     },
     nullptr, [] { EXPECT_EQ(blocks[2].active, 0); }},
    {"NaN player position",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutFloat(p, PlacementField(0, 1), kNaN);
         return true;
     },
     "./data/map/stage2.pd1: placement 0 has a position that is not a finite number", nullptr},
    {"infinite enemy heading",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         PutFloat(p, PlacementField(1, 3), kInfinity);
         return true;
     },
     "./data/map/stage2.pd1: placement 1 has a heading that is not a finite number", nullptr},
    {"goal beyond 1e6 file units",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         // The goal spawns no actor, yet its position is held to the same limit as the others.
         PutFloat(p, PlacementField(2, 2), -3e7f);
         return true;
     },
     "./data/map/stage2.pd1: placement 2 has a position coordinate beyond 1000000", nullptr},
    {"NaN in a placement of another type",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // The record goes in front and its type is none of player, enemy or goal. It counts as a
         // placement, its numbers are ignored, and it takes no slot, so the player is still actor
         // 0.
         s.placements.insert(s.placements.begin(), PlacementSpec{{kNaN, kInfinity, 0}, kNaN, 3});
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         EXPECT_EQ(placementCount, 4);
         EXPECT_EQ(playerIndex, 0);
     }},
    {"NaN in a placement beyond the count",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.push_back(EnemyAt({kNaN, 0, 0}, kNaN));
         Rewrite(s, b, p);
         PutInt16(p, 0, 3);
         return true;
     },
     nullptr, [] { EXPECT_EQ(placementCount, 3); }},
    {"a heading of 1e30 is a number",
     [](StageSpec&, std::vector<uint8_t>&, std::vector<uint8_t>& p) {
         // A heading must be finite but has no upper limit, unlike a position, and it reaches the
         // actor unchanged.
         PutFloat(p, PlacementField(0, 3), 1e30f);
         return true;
     },
     nullptr, [] { EXPECT_EQ(actors[playerIndex].heading, 1e30f); }},
    // 7: faces whose corners meet.
    {"a wedge and a spike",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // Corners 0 to 3 are the top and 4 to 7 the bottom. Top corners 2 and 3 coincide with
         // bottom corners 6 and 7, so the +z side shrinks to a line and the +x side to a triangle.
         const D3DXVECTOR3 wedge[8] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1},
                                       {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
         // The four top corners are one point above a square base, so the top has no area and the
         // sides are triangles.
         const D3DXVECTOR3 spike[8] = {{3, 2, 3}, {3, 2, 3}, {3, 2, 3}, {3, 2, 3},
                                       {2, 0, 2}, {4, 0, 2}, {4, 0, 4}, {2, 0, 4}};
         s.blocks.push_back(CornerBlock(wedge));
         s.blocks.push_back(CornerBlock(spike));
         return Rewrite(s, b, p);
     },
     nullptr,
     [] {
         // The two shapes follow SecondStage's two blocks, so they are blocks 2 and 3. Three
         // distinct corners still give the wedge's +x side a proper normal.
         EXPECT_EQ(faceNormals[2][3], D3DXVECTOR3(1, 0, 0));
         // A face without area gets the zero vector for its normal, not the NaN that scaling a
         // zero length to one would produce.
         EXPECT_EQ(faceNormals[2][4], D3DXVECTOR3(0, 0, 0));
         EXPECT_EQ(faceNormals[3][0], D3DXVECTOR3(0, 0, 0));  // the spike's top is a point
         EXPECT_EQ(faceNormals[3][1], D3DXVECTOR3(0, -1, 0));
         // The side runs from the base edge at x = 4, y = 0 to the tip at (3, 2, 3). Its normal
         // points along (2, 1, 0), so x and y are both positive.
         EXPECT_GT(faceNormals[3][3].x, 0.0f);  // its +x side, a triangle, leans outwards
         EXPECT_GT(faceNormals[3][3].y, 0.0f);
     }},
    // 8: no player to play.
    {"no player start",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         // The player is the first placement. An enemy and the goal remain, so the file is well
         // formed and only the player is absent.
         s.placements.erase(s.placements.begin());
         return Rewrite(s, b, p);
     },
     "./data/map/stage2.pd1: no player start", nullptr},
    {"player start past the last actor slot",
     [](StageSpec& s, std::vector<uint8_t>& b, std::vector<uint8_t>& p) {
         s.placements.clear();
         // Twenty enemies fill the whole actor table before the player's record is reached.
         for (int e = 0; e < 20; e++) {
             s.placements.push_back(EnemyAt({float(e), 0, 0}));
         }
         // The goal takes placement number 20 but no slot, so the player is placement 21. The
         // message must give the record's number, not a count of actors.
         s.placements.push_back(GoalAt({0, 0, 0}));
         s.placements.push_back(PlayerAt({0, 0, 0}));
         return Rewrite(s, b, p);
     },
     "./data/map/stage2.pd1: the player start (placement 21) finds no free actor slot", nullptr},
};

// Each case loads a good stage 1, writes a spoiled stage 2 and loads that. Either the load is
// refused with the state of stage 1 intact, or stage 2 is in place with finite numbers.
TEST_F(LoadStageTest, BadStageFiles)
{
    for (const BadFileCase& c : kBadFileCases) {
        // Files of the previous case must go first. A leftover stage2 file would hide the cases
        // that leave one out, and a folder left at the block file's path would block the next
        // write.
        std::filesystem::remove_all("data/map");
        std::filesystem::create_directories("data/map");
        // Clears the boxes recorded for the previous case, since the counts below are expected to
        // start from zero.
        ScriptedReset();
        WriteStage(1, FirstStage());
        Load(1);
        // If the good stage does not load there is nothing to compare against, so the whole test
        // stops here.
        ASSERT_EQ(ScriptedBoxCount(), 0) << c.what;
        TakeSnapshot(&before);

        StageSpec stage = SecondStage();
        std::vector<uint8_t> blockBytes;
        std::vector<uint8_t> placementBytes;
        // The bytes exist before the case runs, so a case may patch them directly. One that
        // changes the spec must call Rewrite for the change to reach the files.
        WriteBytes(stage, &blockBytes, &placementBytes);
        if (c.spoil(stage, blockBytes, placementBytes)) {
            WriteFileBytes(BlockFilePath(2), blockBytes);
            WriteFileBytes(PlacementFilePath(2), placementBytes);
        }
        Load(2);

        // The stage number stays at the requested stage even when the load is refused.
        EXPECT_EQ(stageNumber, 2) << c.what;
        if (c.message != nullptr) {
            // Refused: one box naming the file and the fault, back to the title, nothing changed.
            ASSERT_EQ(ScriptedBoxCount(), 1) << c.what;
            EXPECT_STREQ(ScriptedBoxAt(0)->caption, "ERROR") << c.what;
            EXPECT_STREQ(ScriptedBoxAt(0)->text, c.message) << c.what;
            EXPECT_EQ(ScriptedBoxAt(0)->style, UINT(MB_OK)) << c.what;
            EXPECT_EQ(gameState, StateTitle) << c.what;
            ExpectUnchanged(before, c.what);
        } else {
            // The box text is only fetched when the expectation fails, which is when there is a
            // box to read.
            EXPECT_EQ(ScriptedBoxCount(), 0) << c.what << ": " << ScriptedBoxAt(0)->text;
            EXPECT_EQ(gameState, StatePlaying) << c.what;
            EXPECT_EQ(goalPosition, D3DXVECTOR3(6, 0, 6)) << c.what;  // stage 2 was taken in
            ExpectAllFinite(c.what);
            // The check functions capture nothing and cannot name their case, so the trace adds it
            // to any failure inside them.
            SCOPED_TRACE(c.what);
            c.check();
        }
    }
}

}  // namespace
