// stage_tool_test.cpp: pellmoor-stage as stage makers run it: build writes the two formats
// byte by byte and refuses what is not well formed; check passes on the shipped stages and
// finds each fault; dump and build make an exact round trip; map draws a picture.
#include "support/picture_files.h"
#include "support/stage_files.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The shell splits `arguments`, so a path that may hold a space has to arrive already in quotes.
// Relative paths are taken from the working folder, and each test makes its ScopedStageFolder
// before its first call here.
ToolOutcome Stage(const std::string& arguments)
{
    return RunTool(PELLMOOR_STAGE_PATH, arguments);
}

// The path comes back without quotes because it serves two uses: ReadBytes takes it as it is,
// while a command line needs it wrapped in single quotes by the caller.
std::string ShippedBlockFile(int n)
{
    return std::string(PELLMOOR_DATA_PATH) + "/map/stage" + std::to_string(n) + ".bd1";
}
std::string ShippedPlacementFile(int n)
{
    return std::string(PELLMOOR_DATA_PATH) + "/map/stage" + std::to_string(n) + ".pd1";
}

// The value is put together byte by byte from the lowest up, so the result does not depend on the
// byte order of the machine running the test. There is no bounds check: `offset + 3` must lie
// inside `bytes`, which is why the layout test asserts the file sizes before it reads a field.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    const uint32_t bits = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                          uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
    float value;
    // Copying the bits avoids reading through a cast pointer, which would break the aliasing
    // rules. The placement file's floats also start at offsets such as 2 and 22, which are not
    // multiples of four.
    std::memcpy(&value, &bits, 4);
    return value;
}

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Each byte is widened to unsigned before its shift, since a plain int shifted by 24 could run
    // into the sign bit. The last cast brings the sign back: four bytes of FF give -1, the value
    // of a face without a texture.
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
                   uint32_t(bytes[offset + 3]) << 24);
}

int Int16At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Going through 16 bits keeps the sign: FF FF reads as -1, not as 65535.
    return int16_t(uint16_t(bytes[offset] | bytes[offset + 1] << 8));
}

// A small good stage: a floor 4 across with its top at 1, the player and the goal on it.
const char kGoodStage[] =
    "texture 0 floor.bmp\n"
    "box -20 0 -20 40 10 40\n"
    "player 5 10 0\n"
    "goal 10 10 10\n";

// Builds `source` as map/NAME.bd1 and .pd1 beside a real floor.bmp; returns the build's outcome.
ToolOutcome BuildStage(const std::string& source, const std::string& name = "test")
{
    WriteText(name + ".stage", source);
    std::filesystem::create_directories("map");
    // check looks for textures in the folder of the stage files, so the picture goes beside them.
    // Without it every stage naming floor.bmp would gain a "missing" finding, and the tests that
    // expect a passing check would fail.
    WriteBmp("map/floor.bmp", SolidPicture(4, 4, 0xFF808080));
    return Stage("build " + name + ".stage map");
}

// Help that was asked for is a success on standard output. A missing command, an unknown one, or
// check with one of its two files ends with status 1.
TEST(StageTool, HelpAndUsage)
{
    ScopedStageFolder folder;
    ToolOutcome help = Stage("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("build SOURCE OUTDIR"), std::string::npos);
    EXPECT_NE(help.out.find("map BD1 PD1 OUT.png"), std::string::npos);
    EXPECT_EQ(Stage("").status, 1);
    ToolOutcome unknown = Stage("frob");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("unknown command \"frob\""), std::string::npos);
    EXPECT_EQ(Stage("check only-one.bd1").status, 1);
}

// Every field at its offset, little-endian; unused bytes zero; texture coordinates from the
// world position (the top face's slot 0 is corner 3, u = x / 20, v = z / 20).
TEST(StageTool, BuildWritesEveryFieldAtItsOffset)
{
    ScopedStageFolder folder;
    // The box's three sizes and three coordinates are all different, so a swapped axis or a
    // mixed-up position and size shows as a wrong number. Slot 9 is the last texture slot, which
    // pins both ends of the name table.
    ToolOutcome built = BuildStage(
        "texture 0 a.bmp\n"
        "texture 9 \"b c.png\"\n"
        "box 1 2 3 10 20 30 top=9 bottom=none side=a.bmp active=5\n"
        "player 1.5 2.5 3.5 90deg\n"
        "placement 7 -1 -2 -3 0.25rad\n");
    ASSERT_EQ(built.status, 0) << built.err;
    const std::vector<uint8_t> bd1 = ReadBytes("map/test.bd1");
    const std::vector<uint8_t> pd1 = ReadBytes("map/test.pd1");
    // The block file is ten names of 31 bytes and a 2-byte count, 312 bytes, then 316 for each
    // block: 24 corner floats, 24 u and 24 v (96 bytes each), six face slots (24) and the active
    // value (4). The placement file is a 2-byte count and 20 bytes for each placement.
    ASSERT_EQ(bd1.size(), 312u + 316u);
    ASSERT_EQ(pd1.size(), 2u + 2u * 20u);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bd1[0])), "a.bmp");
    // Slot 9 starts at 9 * 31 = 279. Building the string from a bare pointer relies on the zero
    // after the name, which the loop below checks as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bd1[279])), "b c.png");
    for (size_t i = 0; i < 310; ++i) {
        // "a.bmp" fills bytes 0 to 4 and "b c.png" bytes 279 to 285. The rest of the table must be
        // zero, the eight unnamed slots and the tail of each name included, so that the same
        // source gives the same bytes.
        const bool inName = i < 5 || (i >= 279 && i < 286);
        if (!inName) {
            EXPECT_EQ(bd1[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(Int16At(bd1, 310), 1);
    // Start of block 0's record. Corners 0 to 3 are the top ring and 4 to 7 the bottom one, so
    // cornerY[0] is 2 + 20 = 22 and cornerY[4] is 2. Corner 3 lies at x = 1, z = 3 + 30 = 33,
    // which gives the texture coordinates 1 / 20 and 33 / 20.
    const size_t r = 312;
    EXPECT_EQ(FloatAt(bd1, r + 4 * 0), 1.0f);            // cornerX[0]
    EXPECT_EQ(FloatAt(bd1, r + 4 * 1), 11.0f);           // cornerX[1]
    EXPECT_EQ(FloatAt(bd1, r + 32 + 4 * 0), 22.0f);      // cornerY[0]: the top ring
    EXPECT_EQ(FloatAt(bd1, r + 32 + 4 * 4), 2.0f);       // cornerY[4]: the bottom ring
    EXPECT_EQ(FloatAt(bd1, r + 64 + 4 * 2), 33.0f);      // cornerZ[2]
    EXPECT_EQ(FloatAt(bd1, r + 96), float(1.0 / 20));    // texU[0]: face 0, corner 3
    EXPECT_EQ(FloatAt(bd1, r + 192), float(33.0 / 20));  // texV[0]
    // Face 0 is the top and face 1 the bottom, where "none" is stored as -1. The four sides
    // follow; "side=a.bmp" shows that a texture may be given by name and is stored as its slot,
    // here 0.
    const int32_t faces[6] = {9, -1, 0, 0, 0, 0};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(Int32At(bd1, r + 288 + 4 * j), faces[j]) << "face " << j;
    EXPECT_EQ(Int32At(bd1, r + 312), 5);

    EXPECT_EQ(Int16At(pd1, 0), 2);
    EXPECT_EQ(FloatAt(pd1, 2), 1.5f);
    EXPECT_EQ(FloatAt(pd1, 6), 2.5f);
    EXPECT_EQ(FloatAt(pd1, 10), 3.5f);
    // Headings are stored in radians. The comparison is exact, so 90deg must be converted in
    // double and rounded to float once.
    EXPECT_EQ(FloatAt(pd1, 14), float(3.14159265358979323846 / 2));
    EXPECT_EQ(pd1[18], 0);  // PlacePlayer
    EXPECT_EQ(pd1[19], 0);
    EXPECT_EQ(pd1[20], 0);
    EXPECT_EQ(pd1[21], 0);
    // Placement 1 starts at 2 + 20 = 22: its heading is 12 bytes in, its kind 16 bytes in, and the
    // last three bytes are reserved. "placement 7" gives the kind as a bare number, here one that
    // none of the named statements has to cover.
    EXPECT_EQ(FloatAt(pd1, 22 + 12), 0.25f);
    EXPECT_EQ(pd1[22 + 16], 7);
}

// One source that build must refuse. `what` becomes part of the test's name, so it has to stay
// unique in the list after its spaces and signs turn into underscores.
struct Refusal {
    const char* what;
    const char* source;
    const char* message;  // expected on standard error
};

class BuildRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(BuildRefuses, WithTheSourceLine)
{
    ScopedStageFolder folder;
    ToolOutcome built = BuildStage(GetParam().source);
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.err.find(GetParam().message), std::string::npos) << built.err;
    // A refused source must leave no block file behind, or a later step could pick up a stage that
    // was never accepted.
    EXPECT_FALSE(std::filesystem::exists("map/test.bd1"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BuildRefuses,
    ::testing::Values(
        Refusal{
            "rings exchanged",
            "texture 0 floor.bmp\n# an upside-down cube\ncorners 0 0 0  1 0 0  1 0 1  0 0 1 \\\n 0 1 0  1 1 0  1 1 1  0 1 1\n",
            "test.stage:3: block 0 is not well formed: its faces point into it"},
        Refusal{"rings run the other way",
                "box 0 0 0 5 5 5\ncorners 0 1 0  0 1 1  1 1 1  1 1 0  0 0 0  0 0 1  1 0 1  1 0 0\n",
                "test.stage:2: block 1 is not well formed: its faces point into it"},
        Refusal{"a face that is not flat", "corners 0 1 0  1 1 0  1 1 1  0 1 1  0 0 0  1 0 0  1 0 1  0 0 1.5\n",
                "test.stage:1: block 0 is not well formed: face 4 is not flat"},
        Refusal{"no volume", "corners 0 1 0  1 1 0  1 1 1  0 1 1  0 1 0  1 1 0  1 1 1  0 1 1\n",
                "test.stage:1: block 0 is not well formed: only 2 of its faces have area"},
        Refusal{"a box of no width", "box 0 0 0 0 1 1\n", "test.stage:1: a box's sizes must be positive"},
        Refusal{"an undeclared texture", "box 0 0 0 1 1 1 top=stone\n",
                "test.stage:1: \"stone\" is no declared texture name"},
        Refusal{"a heading without its unit", "player 0 0 0 90\n", "test.stage:1: a heading is a number with its unit"},
        Refusal{"a name too long", "texture 0 abcdefghijklmnopqrstuvwxyz12345.png\n",
                "test.stage:1: a texture name holds 1 to 30 bytes"},
        Refusal{"an unknown statement", "\n\nbrick 0 0 0\n", "test.stage:3: unknown statement \"brick\""}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        // GoogleTest takes only letters, digits and underscores in these names. The cast matters
        // because isalnum is undefined for a negative char.
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum((unsigned char)c) ? c : '_';
        return name;
    });

TEST(StageTool, BuildRefusesMoreThanAHundredBlocks)
{
    ScopedStageFolder folder;
    std::string source;
    for (int i = 0; i < 101; ++i)
        source += "box " + std::to_string(i * 2) + " 0 0 1 1 1\n";
    ToolOutcome built = BuildStage(source);
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.err.find("test.stage:101: a stage holds at most 100 blocks"), std::string::npos) << built.err;
}

class ShippedStage : public ::testing::TestWithParam<int> {};

TEST_P(ShippedStage, CheckFindsNothing)
{
    ScopedStageFolder folder;
    // The shipped files are checked where they lie, so that their textures are found beside them.
    // The quotes keep a data path with spaces in one piece.
    ToolOutcome checked =
        Stage("check '" + ShippedBlockFile(GetParam()) + "' '" + ShippedPlacementFile(GetParam()) + "'");
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("finding:"), std::string::npos) << checked.out;
    // The summary line shows that check ran to its end and did not merely print nothing. The colon
    // and space before the 0 keep "10 findings" from matching, and the search above for "finding:"
    // does not hit the word "findings".
    EXPECT_NE(checked.out.find(": 0 findings"), std::string::npos) << checked.out;
}

TEST_P(ShippedStage, DumpThenBuildGivesTheSameFiles)
{
    ScopedStageFolder folder;
    const int n = GetParam();
    const std::string name = "stage" + std::to_string(n);
    // dump ends with status 1 when a file holds bytes that its source text cannot carry, so this
    // also requires the shipped files to have none.
    ToolOutcome dumped =
        Stage("dump '" + ShippedBlockFile(n) + "' '" + ShippedPlacementFile(n) + "' " + name + ".stage");
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // build names its files after the source, which is why the dump is called stageN.stage. The
    // folder "again" does not exist yet; build has to make it.
    ToolOutcome built = Stage("build " + name + ".stage again");
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(ReadBytes("again/" + name + ".bd1"), ReadBytes(ShippedBlockFile(n)));
    EXPECT_EQ(ReadBytes("again/" + name + ".pd1"), ReadBytes(ShippedPlacementFile(n)));
}

INSTANTIATE_TEST_SUITE_P(OneToFour, ShippedStage, ::testing::Values(1, 2, 3, 4));

// Numbers that a decimal round trip easily loses, odd names, values of every field.
TEST(StageTool, DumpThenBuildKeepsEveryBit)
{
    ScopedStageFolder folder;
    // Each line aims at something a text form can lose: quotes and a # inside a name, a texture
    // named "3" that reads like a slot number, a NaN with its own bit pattern, minus zero,
    // infinity, and decimals such as 0.1 that no float holds exactly. The corners with "unchecked"
    // are the same ones BuildRefuses expects to be refused without that word.
    ToolOutcome first = BuildStage(
        "texture 0 \"odd \\\"name\\\" #1.png\"\n"
        "texture 3 plain.jpg scale=7.3\n"
        "texture 5 3\n"
        "faces top=plain.jpg side=0 bottom=none\n"
        "box 0.1 0.2 0.3 0.7 0.11 0.001\n"
        "box -1e-7 -0 3.4e5 1e-3 1e20 0.3 uv2=bits:7fc00001,1,-0,3,4,5,6,inf f3=12 active=-3\n"
        "ramp 1.1 2.2 3.3 4.4 5.5 0 6.6 z top=5\n"
        "wedge 7 8 9 1 2 3 -x\n"
        "corners 0 1 0  1 1 0  1 1 1  0 1 1  0 1 0  1 1 0  1 1 1  0 1 1 unchecked\n"
        "box 9 9 9 1 1 1 active=0\n"
        "placement -5 1 2 3 37.5deg\n"
        "enemy 1e-30 2 3 0.123456789rad\n"
        "goal 3.4e38 0 0 -0rad\n"
        "player 0 0 0 -725deg\n");
    ASSERT_EQ(first.status, 0) << first.err;
    ToolOutcome dumped = Stage("dump map/test.bd1 map/test.pd1 second.stage");
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // The dump must itself be a source that build accepts, so it has to mark the malformed block
    // as unchecked again.
    ToolOutcome second = Stage("build second.stage again");
    ASSERT_EQ(second.status, 0) << second.err << ReadText("second.stage");
    // Bytes are compared rather than floats, because a NaN is not equal to itself and minus zero
    // equals zero. On a failure the dumped source is printed, which shows the number that changed.
    EXPECT_EQ(ReadBytes("again/second.bd1"), ReadBytes("map/test.bd1")) << ReadText("second.stage");
    EXPECT_EQ(ReadBytes("again/second.pd1"), ReadBytes("map/test.pd1")) << ReadText("second.stage");
}

TEST(StageTool, DumpNamesTheBytesThatWillNotSurvive)
{
    ScopedStageFolder folder;
    ASSERT_EQ(BuildStage(kGoodStage).status, 0);
    std::vector<uint8_t> bd1 = ReadBytes("map/test.bd1");
    std::vector<uint8_t> pd1 = ReadBytes("map/test.pd1");
    // Slot 0 covers bytes 0 to 30 and the name's zero is byte 9, so byte 20 is in the unused tail.
    bd1[20] = 'x';         // after the zero that ends "floor.bmp"
    // Offset 40: placement 1 starts at 22, its kind is at 38, and 39 to 41 are reserved.
    pd1[2 + 20 + 18] = 1;  // a reserved byte of placement 1
    WriteFileBytes("odd.bd1", bd1);
    WriteFileBytes("odd.pd1", pd1);
    ToolOutcome dumped = Stage("dump odd.bd1 odd.pd1 odd.stage");
    // Status 1 tells of the loss, yet dump still writes the source, which the rebuild below
    // depends on.
    EXPECT_EQ(dumped.status, 1);
    EXPECT_NE(dumped.err.find("texture name 0: bytes after its zero (at offset 20) are not zero"), std::string::npos)
        << dumped.err;
    EXPECT_NE(dumped.err.find("placement 1: its reserved bytes (offsets 39 to 41) are not zero"), std::string::npos)
        << dumped.err;
    // Everything else survives: the rebuilt files are the originals with those bytes zero.
    ASSERT_EQ(Stage("build odd.stage rebuilt").status, 0);
    EXPECT_EQ(ReadBytes("rebuilt/odd.bd1"), ReadBytes("map/test.bd1"));
    EXPECT_EQ(ReadBytes("rebuilt/odd.pd1"), ReadBytes("map/test.pd1"));
}

// Dump converts a stage the game refuses all the same, and says why the game refuses it, in
// the game's own words.
TEST(StageTool, DumpNamesWhyTheGameRefusesAStage)
{
    ScopedStageFolder folder;
    ASSERT_EQ(BuildStage("texture 0 floor.bmp\nbox -20 0 -20 40 10 40\ngoal 0 10 0\n").status, 0);
    ToolOutcome dumped = Stage("dump map/test.bd1 map/test.pd1 test.stage");
    // A stage the game refuses can still be converted without loss, so the reason goes to standard
    // error and the status stays 0, unlike the case where bytes are lost.
    EXPECT_EQ(dumped.status, 0);
    EXPECT_NE(dumped.err.find("map/test.pd1: no player start (the game refuses the stage)"), std::string::npos)
        << dumped.err;
    EXPECT_NE(ReadText("test.stage").find("goal"), std::string::npos);

    // The same stage with a player added: the message must be gone, which ties it to the missing
    // player and not to something else in the files.
    ASSERT_EQ(BuildStage("texture 0 floor.bmp\nbox -20 0 -20 40 10 40\nplayer 0 10 0\ngoal 0 10 0\n").status, 0);
    dumped = Stage("dump map/test.bd1 map/test.pd1 test.stage");
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(dumped.err.find("refuses"), std::string::npos) << dumped.err;
}

// The good stage already holds block 0, placement 0 (the player) and placement 1 (the goal). What
// an entry adds is therefore numbered from block 1 and placement 2, and the expected findings rely
// on that. Changing kGoodStage shifts these numbers.
struct Fault {
    const char* what;
    const char* addition;  // source lines added to the good stage (or replacing it, when it starts with "!")
    const char* finding;   // expected in a "finding:" line
};

// A case's description as a test name: letters and digits, the rest "_".
std::string CaseName(const char* what)
{
    std::string name = what;
    for (char& c : name)
        c = std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

class CheckFinds : public ::testing::TestWithParam<Fault> {};

TEST_P(CheckFinds, TheFault)
{
    ScopedStageFolder folder;
    const std::string addition = GetParam().addition;
    const std::string source = addition[0] == '!' ? addition.substr(1) : kGoodStage + addition;
    ToolOutcome built = BuildStage(source);
    // The fault has to get past build to reach check. That is why the malformed corners below
    // carry "unchecked"; without it build would refuse them first.
    ASSERT_EQ(built.status, 0) << built.err;
    ToolOutcome checked = Stage("check map/test.bd1 map/test.pd1");
    EXPECT_EQ(checked.status, 1) << checked.out;
    // The expected text must directly follow "finding: ", but other findings may stand beside it.
    EXPECT_NE(checked.out.find(std::string("finding: ") + GetParam().finding), std::string::npos) << checked.out;
}

// The floor fills -20 to 20 across and 0 to 10 in height, so an actor at 5 5 5 is inside it and a
// player at x = 100 has nothing below. The block with no volume has both rings at height 0, the
// second inside the first: its faces have area but enclose nothing. In the last entry the 20 added
// enemies and the good stage's goal make 21 actors; the player is not counted.
INSTANTIATE_TEST_SUITE_P(
    Stages, CheckFinds,
    ::testing::Values(
        Fault{"an inward block",
              "corners 30 0 0  40 0 0  40 0 10  30 0 10  30 10 0  40 10 0  40 10 10  30 10 10 unchecked\n",
              "block 1: every face normal points into the block"},
        Fault{"a block with no volume",
              "corners 30 0 0  50 0 0  50 0 20  30 0 20  35 0 5  45 0 5  45 0 15  35 0 15 unchecked\n",
              "block 1: it encloses no volume"},
        Fault{"a block of two faces",
              "corners 30 1 0  40 1 0  40 1 10  30 1 10  30 1 0  40 1 0  40 1 10  30 1 10 unchecked\n",
              "block 1: only 2 of its faces have area"},
        Fault{"a face that is not flat",
              "corners 30 10 0  40 10 0  40 10 10  30 10 10  30 0 0  40 0 0  40 0 10  30 0 15 unchecked\n",
              "block 1 face 4: not flat"},
        Fault{"a missing goal", "!texture 0 floor.bmp\nbox -20 0 -20 40 10 40\nplayer 0 10 0\n", "no goal"},
        Fault{"a missing player", "!texture 0 floor.bmp\nbox -20 0 -20 40 10 40\ngoal 0 10 0\n",
              "map/test.pd1: no player start (the game refuses the stage)"},
        Fault{"an actor inside a block", "enemy 5 5 5\n", "placement 2: the enemy lies inside block 0"},
        Fault{"a goal inside a block", "goal 5 5 -5\n", "placement 2: the goal lies inside block 0"},
        Fault{"a player over the void", "!texture 0 floor.bmp\nbox -20 0 -20 40 10 40\nplayer 100 10 0\ngoal 0 10 0\n",
              "placement 0: no block under the player start"},
        Fault{"a texture name leaving the data folder", "texture 1 ../../secret.png\n",
              "texture 1 \"../../secret.png\": the name leaves the data folder"},
        Fault{"a texture name with a leading separator, missing", "texture 1 /gone.png\n",
              "texture 1 \"/gone.png\": missing from the stage directory"},
        Fault{"a texture file missing", "texture 2 missing.png\n",
              "texture 2 \"missing.png\": missing from the stage directory"},
        Fault{"a face on a slot with no name", "box 30 0 0 10 10 10 top=4\n", "texture 4: no name, but faces use it"},
        Fault{"a corner that is not a number",
              "corners 30 10 0  40 10 0  40 10 10  30 10 10  30 0 0  40 0 0  40 0 10  bits:7fc00000 0 10 unchecked\n",
              "block 1 corner 7: bits:7fc00000 is not a finite number within 1e6"},
        Fault{"twenty-one actors",
              "enemy 1 10 1\nenemy 2 10 1\nenemy 3 10 1\nenemy 4 10 1\nenemy 5 10 1\nenemy 6 10 1\nenemy 7 10 1\n"
              "enemy 8 10 1\nenemy 9 10 1\nenemy 10 10 1\nenemy 11 10 1\nenemy 12 10 1\nenemy 13 10 1\nenemy 14 10 1\n"
              "enemy 15 10 1\nenemy 16 10 1\nenemy 17 10 1\nenemy 18 10 1\nenemy 19 10 1\nenemy -1 10 -1\n",
              "21 actor placements: only the first 20 are spawned"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return CaseName(info.param.what); });

// What check notes but does not count as a fault: the stage passes, and each note is listed.
struct Notes {
    const char* what;
    const char* addition;            // source lines added to the good stage
    std::vector<const char*> notes;  // each expected in a "note:" line
};

// The counterpart of CheckFinds: unusual but legitimate shapes must be mentioned without failing
// the stage, so a stage maker can use wedges and touching blocks and still get status 0.
class CheckNotes : public ::testing::TestWithParam<Notes> {};

TEST_P(CheckNotes, WithoutAFinding)
{
    ScopedStageFolder folder;
    ASSERT_EQ(BuildStage(std::string(kGoodStage) + GetParam().addition).status, 0);
    ToolOutcome checked = Stage("check map/test.bd1 map/test.pd1");
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("finding:"), std::string::npos) << checked.out;
    for (const char* note : GetParam().notes) {
        EXPECT_NE(checked.out.find(std::string("note: ") + note), std::string::npos) << checked.out;
    }
}

// A wedge narrows to an edge, which leaves one of its six faces without area. In the second entry
// the wall's bottom is at 10, the height of the floor's top, and the second floor starts at x =
// 20, just where the first ends (-20 + 40).
INSTANTIATE_TEST_SUITE_P(Stages, CheckNotes,
                         ::testing::Values(Notes{"a wedge's collapsed face",
                                                 "wedge -10 10 -10 10 10 5 +x\n",
                                                 {"block 1 face 5: no area (its corners meet)"}},
                                           Notes{"a wall standing on a floor, and a seam",
                                                 "box -10 10 -10 5 5 5\nbox 20 0 -20 40 10 40\n",
                                                 {"block 1 stands exactly on block 0's top",
                                                  "blocks 0 and 2 meet face to face"}}),
                         [](const ::testing::TestParamInfo<Notes>& info) { return CaseName(info.param.what); });

// A stage folder copied from Windows: the texture name's backslash and letter case are found as
// the game finds them, when the stage lies in a data/map/ folder.
TEST(StageTool, CheckFindsTexturesNamedOnWindowsAsTheGameDoes)
{
    ScopedStageFolder folder;
    // The doubled backslash is C++ escaping; the source holds one. The stage names Walls\Floor.BMP
    // while the file on disk is walls/floor.bmp, so both the separator and the letter case differ.
    WriteText("win.stage", "texture 0 Walls\\Floor.BMP\nbox -20 0 -20 40 10 40\nplayer 5 10 0\ngoal 10 10 10\n");
    ASSERT_EQ(Stage("build win.stage data/map").status, 0);
    std::filesystem::create_directories("data/map/walls");
    WriteBmp("data/map/walls/floor.bmp", SolidPicture(4, 4, 0xFF808080));
    ToolOutcome checked = Stage("check data/map/win.bd1 data/map/win.pd1");
    EXPECT_EQ(checked.out.find("missing from the stage directory"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.status, 0) << checked.out;

    // With the file gone the same check must fail, which proves that the pass above came from
    // finding it and not from skipping the texture.
    std::filesystem::remove("data/map/walls/floor.bmp");
    checked = Stage("check data/map/win.bd1 data/map/win.pd1");
    EXPECT_EQ(checked.status, 1) << checked.out;
    EXPECT_NE(checked.out.find("missing from the stage directory"), std::string::npos) << checked.out;
}

// Every texture is decoded as the game decodes it: one the game would refuse is a finding
// that names its slot and the decoder's fault.
TEST(StageTool, CheckDecodesEveryTexture)
{
    ScopedStageFolder folder;
    WriteText("pics.stage",
              "texture 0 good.bmp\ntexture 1 huge.bmp\ntexture 2 broken.bmp\ntexture 3 pipe.bmp\n"
              "box -20 0 -20 40 10 40\nplayer 5 10 0\ngoal 10 10 10\n");
    // None of the pictures exists yet: build records the names without opening the files. It also
    // makes data/map, which the pictures are then written into.
    ASSERT_EQ(Stage("build pics.stage data/map").status, 0);
    WriteBmp("data/map/good.bmp", SolidPicture(4, 4, 0xFF808080));
    std::vector<uint8_t> huge = ReadBytes("data/map/good.bmp");
    // A BMP keeps its width at byte 18 and its height at byte 22, four bytes each. Writing the low
    // two is enough, as the upper two are already zero for a 4 by 4 picture. The pixels are left
    // as they were, so the size has to be refused from the header.
    PutInt16(huge, 18, 5000);  // width and height in the info header
    PutInt16(huge, 22, 5000);
    WriteFileBytes("data/map/huge.bmp", huge);
    // Twenty bytes hold the 14-byte file header and the first 6 bytes of the info header, so the
    // cut falls inside the header.
    WriteFileBytes("data/map/broken.bmp", std::vector<uint8_t>(huge.begin(), huge.begin() + 20));
    // Opening a pipe that has no writer would block for good. check must look at the kind of file
    // before it reads, or this test would hang instead of failing.
    ASSERT_EQ(mkfifo("data/map/pipe.bmp", 0600), 0);
    ToolOutcome checked = Stage("check data/map/pics.bd1 data/map/pics.pd1");
    EXPECT_EQ(checked.status, 1) << checked.out;
    // The good picture comes first and must not be mentioned, so one bad texture does not cast
    // doubt on the others.
    EXPECT_EQ(checked.out.find("texture 0"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("finding: texture 1 \"huge.bmp\": 5000x5000 is larger than 4096 texels on a side"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("finding: texture 2 \"broken.bmp\": BMP header cut short"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("finding: texture 3 \"pipe.bmp\": "), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("pipe.bmp: not a regular file"), std::string::npos) << checked.out;
}

// Files the game refuses to play, made by hand: check says so with the game's own words.
TEST(StageTool, CheckReportsTheFilesTheGameRefuses)
{
    ScopedStageFolder folder;
    ASSERT_EQ(BuildStage(kGoodStage).status, 0);
    std::vector<uint8_t> bd1 = ReadBytes("map/test.bd1");
    // The block count sits right after the name table, at 10 * 31 = 310.
    PutInt16(bd1, 310, -1);
    WriteFileBytes("map/negative.bd1", bd1);
    WriteFileBytes("map/short.pd1", std::vector<uint8_t>(1, 0));
    const struct {
        const char* arguments;
        const char* finding;
    } cases[] = {
        {"map/negative.bd1 map/test.pd1",
         "finding: map/negative.bd1: negative block count -1 (the game refuses the stage)"},
        {"map/test.bd1 map/short.pd1",
         "finding: map/short.pd1: too short to hold its 2-byte header (the game refuses the stage)"},
        {"map/test.bd1 map/missing.pd1", "finding: map/missing.pd1: cannot be opened (the game refuses the stage)"},
    };
    // Each pair joins one bad file with a good one, so the finding can be pinned to the file it
    // names. missing.pd1 is deliberately not written.
    for (const auto& c : cases) {
        ToolOutcome checked = Stage(std::string("check ") + c.arguments);
        EXPECT_EQ(checked.status, 1) << c.arguments;
        EXPECT_NE(checked.out.find(c.finding), std::string::npos) << checked.out;
    }
}

// The map: the floor's top where the floor is, the background around it.
TEST(StageTool, MapDrawsTheStageFromAbove)
{
    ScopedStageFolder folder;
    ASSERT_EQ(BuildStage(kGoodStage).status, 0);
    ToolOutcome drawn = Stage("map map/test.bd1 map/test.pd1 map.png");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    SDL_Surface* loaded = IMG_Load("map.png");
    ASSERT_NE(loaded, nullptr);
    // The conversion fixes the bytes of a pixel as red, green, blue, alpha, whatever format the
    // PNG was loaded in, and the lambda below relies on that. It gives a new surface, so the
    // loaded one can be freed at once.
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
    // The stage spans -2..2 world units each way, one unit of margin: 6 units at 48 pixels.
    EXPECT_EQ(picture->w, 360);
    EXPECT_GT(picture->h, 6 * 48);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by the pitch, not by width * 4, since a surface may pad its rows. Alpha
        // is left out, so colours compare as 0xRRGGBB.
        const uint8_t* p = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch + 4 * x;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // One unit of margin is 48 pixels, so (2, 2) is well outside the floor.
    EXPECT_EQ(pixel(2, 2), 0x004040u);     // outside every block
    // The drawn area starts at x = -3, so -1.5 lies 1.5 * 48 = 72 pixels in. Rows run from the far
    // end down, from z = 3, so z = -1.5 is 4.5 * 48 = 216 pixels down. The point keeps clear of
    // the player at (0.5, 0) and the goal at (1, 1), whose marks could cover the floor's colour.
    EXPECT_NE(pixel(72, 216), 0x004040u);  // on the floor's top, at (-1.5, -1.5)
    SDL_FreeSurface(picture);
}

}  // namespace
