// paths_test.cpp: names from stage files as a Windows machine writes them (code page 932,
// "\" between folders, any letter case) found in small folder trees written by the tests.
#include "stage/stage.h"
#include "support/stage_files.h"

#include "shell/shell.h"
#include "simulation/simulation.h"
#include <win32/scripted.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// UTF-8 file names, and the code page 932 bytes that name them.
#define KATAKANA_SO_UTF8 "\xE3\x82\xBD"          // U+30BD; code page 932 0x83 0x5C
// Being macros, these names join with the string literals beside them. The second byte of this
// character in code page 932 has the value of an ASCII backslash, so a path split byte by byte
// would cut the character in two.
#define KANJI_OMOTE_UTF8 "\xE8\xA1\xA8"          // U+8868; code page 932 0x95 0x5C
#define FULLWIDTH_A_UTF8 "\xEF\xBC\xA1"          // U+FF21; code page 932 0x82 0x60
// The small form of the letter above. It serves as a near miss: a file with this name must not be
// found through the capital.
#define FULLWIDTH_SMALL_A_UTF8 "\xEF\xBD\x81"    // U+FF41; code page 932 0x82 0x81
#define FULLWIDTH_BACKSLASH_UTF8 "\xEF\xBC\xBC"  // U+FF3C; code page 932 0x81 0x5F

// Makes each entry below the working folder: a folder when it ends in "/", else an empty file.
void MakeTree(const std::vector<std::string>& entries)
{
    // Parent folders are made as needed, so an entry may name a deep path without listing its
    // folders first.
    for (const std::string& entry : entries) {
        const std::filesystem::path path(entry);
        // back() needs at least one character, so an entry must not be empty.
        if (entry.back() == '/') {
            std::filesystem::create_directories(path);
        } else {
            std::filesystem::create_directories(path.parent_path());
            WriteFileBytes(entry, {});
        }
    }
}

// Each case builds a small tree, resolves one name in it and expects either an exact path or none.
// The tests need a file system that tells letter case apart, since some trees hold names that
// differ in nothing else.
TEST(ResolveDataPath, WindowsNamesFindTheirFiles)
{
    struct Case {
        // Identifies the case in failure output, both through the trace and in the messages.
        const char* what;
        std::vector<std::string> tree;  // below the working folder, which has only data/
        const char* root;               // the data folder nothing may leave
        const char* directory;
        // In code page 932 bytes, as a stage file would hold it, while the tree and the expected
        // path are UTF-8.
        const char* name;
        const char* path;  // null: none
    };
    // A name that matches nothing still yields a path, with its separators turned into slashes.
    // Steps up are worked out on the names alone: "a/../b.png" resolves although there is no
    // folder a. Among case variants the lowest bytes win, so "A.PNG" comes before "A.png" and
    // "a.PNG". The literal "A\x81\x5F" is split from "B.png" because B is a hex digit and would be
    // read as part of the escape.
    const Case cases[] = {
        {"exact name", {"data/map/wall.png"}, "./data/", "./data/map/", "wall.png", "./data/map/wall.png"},
        {"letter case differs", {"data/map/Wall.PNG"}, "./data/", "./data/map/", "wall.png", "./data/map/Wall.PNG"},
        {"the exact name wins over its case variants",
         {"data/map/WALL.png", "data/map/wall.png", "data/map/Wall.png"},
         "./data/",
         "./data/map/",
         "wall.png",
         "./data/map/wall.png"},
        {"first of the case variants in byte order",
         {"data/map/a.PNG", "data/map/A.png", "data/map/A.PNG"},
         "./data/",
         "./data/map/",
         "a.png",
         "./data/map/A.PNG"},
        {"backslashes between folders, folders in any case",
         {"data/map/Tex/Stone.bmp"},
         "./data/",
         "./data/map/",
         "TEX\\stone.BMP",
         "./data/map/Tex/Stone.bmp"},
        {"the stage folder itself in another case",
         {"data/MAP/stage1.bd1"},
         "./data/",
         "./data/map/",
         "stage1.bd1",
         "./data/MAP/stage1.bd1"},
        {"up from the stage folder", {"data/Null.BMP"}, "./data/", "./data/map/", "..\\NULL.bmp", "./data/Null.BMP"},
        {"a folder with the file's name is passed over",
         {"data/map/wall.png/", "data/map/WALL.PNG"},
         "./data/",
         "./data/map/",
         "wall.png",
         "./data/map/WALL.PNG"},
        {"a file with the folder's name is passed over",
         {"data/map/tex", "data/map/TEX/a.bmp"},
         "./data/",
         "./data/map/",
         "tex\\a.bmp",
         "./data/map/TEX/a.bmp"},
        {"nothing matches: kept as written",
         {"data/map/"},
         "./data/",
         "./data/map/",
         "Tex\\Wall.png",
         "./data/map/Tex/Wall.png"},
        {"0x5C as the second byte of a character",
         {"data/map/" KATAKANA_SO_UTF8 ".png"},
         "./data/",
         "./data/map/",
         "\x83\x5C.png",
         "./data/map/" KATAKANA_SO_UTF8 ".png"},
        {"a folder whose name ends in 0x5C, then a separator",
         {"data/map/" KANJI_OMOTE_UTF8 "/a.PNG"},
         "./data/",
         "./data/map/",
         "\x95\x5C\\A.png",
         "./data/map/" KANJI_OMOTE_UTF8 "/a.PNG"},
        {"full-width letters keep their case",
         {"data/map/" FULLWIDTH_SMALL_A_UTF8 ".png"},
         "./data/",
         "./data/map/",
         "\x82\x60.png",
         "./data/map/" FULLWIDTH_A_UTF8 ".png"},
        {"a full-width backslash is no separator",
         {"data/map/a" FULLWIDTH_BACKSLASH_UTF8 "b.png"},
         "./data/",
         "./data/map/",
         "A\x81\x5F"
         "B.png",
         "./data/map/a" FULLWIDTH_BACKSLASH_UTF8 "b.png"},
        {"a cut character is no code page 932 text", {"data/map/"}, "./data/", "./data/map/", "a\x83", nullptr},
        {"a byte that starts no character", {"data/map/"}, "./data/", "./data/map/", "\xFF.png", nullptr},
        {"climbing above ./data/ through a real folder",
         {"data/map/sub/"},
         "./data/",
         "./data/map/",
         "SUB\\..\\..\\..\\x.png",
         nullptr},
        {"a directory outside ./data/", {"other/x.png"}, "./data/", "./other/", "x.png", nullptr},
        // Names are joined to the directory; only what leaves the root is refused.
        {"a leading slash stays in the directory",
         {"data/map/x.png"},
         "./data/",
         "./data/map/",
         "/x.png",
         "./data/map/x.png"},
        {"a leading backslash stays in the directory",
         {"data/map/x.png"},
         "./data/",
         "./data/map/",
         "\\x.png",
         "./data/map/x.png"},
        {"two leading backslashes name no server",
         {"data/map/srv/x.bmp"},
         "./data/",
         "./data/map/",
         "\\\\srv\\x.bmp",
         "./data/map/srv/x.bmp"},
        {"down, up and down again", {"data/map/b.png"}, "./data/", "./data/map/", "a/../b.png", "./data/map/b.png"},
        {"up from the stage folder, inside the root",
         {"data/x.png"},
         "./data/",
         "./data/map/",
         "..\\x.png",
         "./data/x.png"},
        {"up from the root itself", {"data/map/"}, "./data/", "./data/", "../x.png", nullptr},
        {"twice up from the stage folder", {"data/map/"}, "./data/", "./data/map/", "..\\..\\x.png", nullptr},
        {"a 0x5C second byte is no separator for ..",
         {"data/x.png"},
         "./data/",
         "./data/map/",
         "\x95\x5C\\..\\..\\x.png",
         "./data/x.png"},
        {"a drive letter", {"data/map/"}, "./data/", "./data/map/", "C:\\x.bmp", nullptr},
        {"a drive letter without a separator", {"data/map/"}, "./data/", "./data/map/", "c:x.bmp", nullptr},
        {"another root: a stage folder of the tool's",
         {"stages/Wall.PNG"},
         "stages/",
         "stages/",
         "/wall.png",
         "stages/Wall.PNG"},
        {"another root: up out of it", {"stages/"}, "stages/", "stages/", "../x.png", nullptr},
        {"a directory that does not begin with the root", {"stages/x.png"}, "./data/", "stages/", "x.png", nullptr},
        {"a name that ends in a folder", {"data/map/tex/"}, "./data/", "./data/map/", "TEX\\", nullptr},
    };
    for (const Case& c : cases) {
        // A new folder for each turn of the loop, so one case's tree cannot satisfy the next.
        ScopedStageFolder folder;
        // Takes away the stage folder in its usual spelling. Left in place, it would be an exact
        // match in the case that has only data/MAP.
        std::filesystem::remove_all("data/map");
        SCOPED_TRACE(c.what);
        MakeTree(c.tree);
        char path[256];
        // The name's length is passed separately, so the lookup need not depend on a terminating
        // zero. The result tells whether the name gives an allowed path, not whether a file exists
        // there.
        const int found = ResolveDataPath(c.root, c.directory, c.name, int(std::strlen(c.name)), path, sizeof path);
        if (c.path == nullptr) {
            EXPECT_EQ(found, 0) << c.what;
            // On refusal the buffer must hold an empty string. It was not initialised, so the
            // function has to write it.
            EXPECT_STREQ(path, "") << c.what;
        } else {
            EXPECT_EQ(found, 1) << c.what;
            EXPECT_STREQ(path, c.path) << c.what;
        }
    }
}

TEST(ResolveDataPath, PathTooLongForItsBufferIsNone)
{
    ScopedStageFolder folder;
    // "./data/map/" has 11 characters and "wall.png" 8, which with the terminating zero fill these
    // 20 bytes exactly.
    char path[20];
    // No such file was created, yet the lookup succeeds, since a name without a match is kept as
    // written.
    EXPECT_EQ(ResolveDataPath("./data/", "./data/map/", "wall.png", 8, path, sizeof path), 1);
    EXPECT_STREQ(path, "./data/map/wall.png");
    // One letter more needs 21 bytes. The path is refused and the buffer emptied, not filled with
    // a shortened path that could name another file.
    EXPECT_EQ(ResolveDataPath("./data/", "./data/map/", "walls.png", 9, path, sizeof path), 0);
    EXPECT_STREQ(path, "");
}

// A stage folder copied from Windows: the folder and the files in capitals, a texture named
// with a backslash in other letters. The stage loads and its texture name finds its file.
TEST(ResolveDataPath, StageFolderCopiedFromWindows)
{
    ScopedStageFolder folder;
    TestStage stage = TinyStage();
    // Must be set before WriteStage, which puts the name into the block file. The file made below
    // differs from it in the case of both the folder and the file.
    stage.textureNames[0] = "Tex\\FLOOR.png";
    WriteStage(1, stage);
    // The folder is renamed first, so the two renames after it have to use the new spelling.
    std::filesystem::rename("data/map", "data/MAP");
    std::filesystem::rename("data/MAP/stage1.bd1", "data/MAP/STAGE1.BD1");
    std::filesystem::rename("data/MAP/stage1.pd1", "data/MAP/Stage1.Pd1");
    // Made after the renames, so that the texture lands in data/MAP and no second folder named
    // data/map appears.
    MakeTree({"data/MAP/tex/Floor.png"});

    ScriptedReset();
    gameState = StatePlaying;  // as the frame driver sets it before the load
    stageNumber = 1;
    LoadStage();
    // The stage number alone leads LoadStage to the files, whose names on disk now differ from the
    // usual ones in case only.
    EXPECT_EQ(ScriptedBoxCount(), 0) << ScriptedBoxAt(0)->text;
    EXPECT_EQ(gameState, StatePlaying);
    EXPECT_NE(blocks[0].active, 0);
    EXPECT_EQ(placementCount, 2);
    char path[256];
    // The name is resolved from the loaded table, so this covers the way from the file's bytes to
    // the path on disk.
    ASSERT_EQ(StageTexturePath(kDataDirectory, kStageDirectory, stageTextureNames[0], path, sizeof path), 1);
    EXPECT_STREQ(path, "./data/MAP/tex/Floor.png");
}

// The open handle decides, not the path found before it: a link that leads out of ./data/ when
// the file is opened is refused, though it led inside when its path was found (a link changed
// in between), and so is a path that never came from the lookup. Links within stay.
TEST(OpenDataFile, AHandleOutsideTheDataFolderIsRefused)
{
    ScopedStageFolder folder;
    MakeTree({"data/map/wall.png", "data/shared/floor.png", "elsewhere/floor.png"});
    // Lies beside data/, so it can be reached by climbing out or through a link but is not part of
    // the data folder.
    WriteFileBytes("secret.png", {});
    // A link's target is read from the folder holding the link: this one leads to
    // data/map/wall.png and the next to data/shared, both inside the data folder.
    std::filesystem::create_symlink("wall.png", "data/map/link.png");
    std::filesystem::create_directory_symlink("../shared", "data/map/folder");
    // Opening a FIFO to read normally waits for a writer, and there is none here. The open has to
    // return with an answer instead of hanging the test.
    ASSERT_EQ(mkfifo("data/map/pipe.png", 0600), 0);
    char link[256];
    char inFolder[256];
    // Both paths are looked up while the links still lead inside, and they keep the names of the
    // links. That is what lets the swap further down change where they lead.
    ASSERT_EQ(ResolveDataPath("./data/", "./data/map/", "link.png", 8, link, sizeof link), 1);
    ASSERT_EQ(ResolveDataPath("./data/", "./data/map/", "folder/floor.png", 16, inFolder, sizeof inFolder), 1);
    struct Case {
        const char* what;
        const char* path;
        DataFileOpen outcome;
    };
    // The last two paths begin with the text "./data/" and name existing files, so comparing the
    // start of the path would let them through. A missing file, a FIFO and a path that may not be
    // opened have separate outcomes.
    const Case within[] = {
        {"a file", "./data/map/wall.png", DataFileOpened},
        {"a link within", link, DataFileOpened},
        {"through a folder link within", inFolder, DataFileOpened},
        {"a FIFO", "./data/map/pipe.png", DataFileNotRegular},
        {"no such file", "./data/map/missing.png", DataFileMissing},
        {"a folder", "./data/map", DataFileUnopened},
        {"a path that was never looked up", "./data/../secret.png", DataFileUnopened},
        {"a path climbing out of it", "./data/map/../../elsewhere/floor.png", DataFileUnopened},
    };
    const auto check = [](const Case& c) {
        SCOPED_TRACE(c.what);
        // Starts as a made-up value, so a refusal that leaves the handle untouched is noticed: it
        // must be set to INVALID_HANDLE_VALUE.
        HANDLE file = reinterpret_cast<HANDLE>(intptr_t(12345));
        EXPECT_EQ(OpenDataFile("./data/", c.path, &file), c.outcome);
        // The handle is valid exactly when the outcome is DataFileOpened, so a caller may go by
        // either.
        EXPECT_EQ(file == INVALID_HANDLE_VALUE, c.outcome != DataFileOpened);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetFileType(file), DWORD(FILE_TYPE_DISK));
            // The caller owns an opened handle and must close it.
            CloseHandle(file);
        }
    };
    for (const Case& c : within) {
        check(c);
    }
    // Each link now leads out, the paths found before unchanged.
    std::filesystem::remove("data/map/link.png");
    // From data/map two steps up lead to the working folder, so the link now ends at the file
    // outside. Removing the old link before this took away the link itself and left wall.png
    // alone.
    std::filesystem::create_symlink("../../secret.png", "data/map/link.png");
    std::filesystem::remove("data/map/folder");
    std::filesystem::create_directory_symlink("../../elsewhere", "data/map/folder");
    // The same strings opened without trouble a moment ago. Only the links' targets have changed,
    // so the refusal must come from where the open file really lies.
    const Case swapped[] = {
        {"a link swapped to a file outside", link, DataFileUnopened},
        {"a folder link swapped to a folder outside", inFolder, DataFileUnopened},
    };
    for (const Case& c : swapped) {
        check(c);
    }
}

// A data file read whole in one read, or the short text for why not.
TEST(ReadDataFile, ReadsWholeFilesWithinTheirLimit)
{
    ScopedStageFolder folder;
    // Eight bytes, read below with limits of 8 and 7 to test both sides of the limit.
    WriteFileBytes("data/map/eight.bin", {1, 2, 3, 4, 5, 6, 7, 8});
    WriteFileBytes("data/map/empty.bin", {});
    WriteFileBytes("outside.bin", {9});
    // A link inside the data folder whose target lies outside it. Its own path looks ordinary.
    std::filesystem::create_symlink("../../outside.bin", "data/map/out.bin");
    ASSERT_EQ(mkfifo("data/map/pipe.bin", 0600), 0);
    std::vector<unsigned char> bytes;
    const char* fault = nullptr;
    // The limit is inclusive: eight bytes fit a limit of 8.
    EXPECT_EQ(ReadDataFile("./data/", "./data/map/eight.bin", 8, &bytes, &fault), 1);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
    // An empty file is a success, not a fault. The vector still holds the eight bytes of the read
    // before, so they must be cleared.
    EXPECT_EQ(ReadDataFile("./data/", "./data/map/empty.bin", 8, &bytes, &fault), 1);
    EXPECT_TRUE(bytes.empty());
    // Four ways to be refused, each with its own text. The first quotes its limit in whole
    // megabytes, so 7 bytes appear as 0 MB.
    const struct {
        const char* path;
        size_t limit;
        const char* fault;
    } refused[] = {
        {"./data/map/eight.bin", 7, "file larger than any the game reads for it (0 MB)"},
        {"./data/map/missing.bin", 8, "no such file"},
        {"./data/map/out.bin", 8, "cannot be opened"},
        {"./data/map/pipe.bin", 8, "not a regular file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so the text of an earlier refusal cannot pass for this one's.
        fault = nullptr;
        EXPECT_EQ(ReadDataFile("./data/", c.path, c.limit, &bytes, &fault), 0);
        EXPECT_STREQ(fault, c.fault);
    }
}

}  // namespace
