// files_test.cpp: the file services on small trees of files, folders, FIFOs and symlinks:
// what opens, what kind of file a handle holds, the size, and the name a handle has with every
// link resolved.
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

HANDLE Open(const std::string& path, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, flags, NULL);
}

std::string FinalName(HANDLE file)
{
    char name[1024];
    const DWORD length = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return length > 0 && length < sizeof name ? std::string(name, length) : std::string();
}

class Files : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("pellmoor-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "inside");
        std::filesystem::create_directories(folder / "elsewhere");
        std::ofstream(folder / "elsewhere" / "picture.bmp") << "twelve bytes";
        // The names the kernel gives back are resolved too (the temporary folder may be a link).
        resolved = std::filesystem::canonical(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
    }

    std::string At(const std::string& name) const
    {
        return (folder / name).string();
    }

    std::filesystem::path folder;
    std::filesystem::path resolved;
};

// A handle names the file it holds, not the name it was opened by: a file link and a folder
// link both resolve to the target.
TEST_F(Files, AHandleIsNamedByTheFileItHolds)
{
    std::filesystem::create_symlink("../elsewhere/picture.bmp", folder / "inside" / "link.bmp");
    std::filesystem::create_directory_symlink("../elsewhere", folder / "inside" / "folder");
    const std::string target = (resolved / "elsewhere" / "picture.bmp").string();
    for (const char* name : {"elsewhere/picture.bmp", "inside/link.bmp", "inside/folder/picture.bmp",
                             "inside/../inside/folder/./picture.bmp"}) {
        SCOPED_TRACE(name);
        HANDLE file = Open(At(name));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileType(file), DWORD(FILE_TYPE_DISK));
        EXPECT_EQ(FinalName(file), target);
        DWORD high = 7;
        EXPECT_EQ(GetFileSize(file, &high), 12u);
        EXPECT_EQ(high, 0u);
        EXPECT_TRUE(CloseHandle(file));
    }
}

// Too small a buffer gives the size needed, the terminating zero included, and writes nothing.
TEST_F(Files, FinalNameSaysTheSizeItNeeds)
{
    HANDLE file = Open(At("elsewhere/picture.bmp"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string target = (resolved / "elsewhere" / "picture.bmp").string();
    char small[8] = "unset";
    EXPECT_EQ(GetFinalPathNameByHandleA(file, small, sizeof small, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS),
              DWORD(target.size() + 1));
    EXPECT_STREQ(small, "unset");
    std::string exact(target.size() + 1, 'x');
    EXPECT_EQ(
        GetFinalPathNameByHandleA(file, exact.data(), DWORD(exact.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS),
        DWORD(target.size()));
    EXPECT_STREQ(exact.c_str(), target.c_str());
    CloseHandle(file);
    EXPECT_EQ(GetFinalPathNameByHandleA(INVALID_HANDLE_VALUE, small, sizeof small, 0), 0u);
}

// A folder opens only when asked for with backup semantics; what does not open says why; a
// FIFO opens at once and is a pipe.
TEST_F(Files, WhatOpensAndWhyNot)
{
    HANDLE file = Open(At("inside"));
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    file = Open(At("inside"), FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FinalName(file), (resolved / "inside").string());
    CloseHandle(file);

    EXPECT_EQ(Open(At("missing.bmp")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Open(At("elsewhere/picture.bmp/below")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    std::filesystem::create_symlink("loop.bmp", folder / "loop.bmp");
    EXPECT_EQ(Open(At("loop.bmp")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANT_RESOLVE_FILENAME));

    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    file = Open(At("pipe"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetFileType(file), DWORD(FILE_TYPE_PIPE));
    CloseHandle(file);
}

}  // namespace
