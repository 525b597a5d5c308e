// codepages_test.cpp: MultiByteToWideChar and WideCharToMultiByte for code page 932 and UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the two code page conversions in both directions, comparing whole results with tables of
// expected values. ToWide and FromWide wrap the API calls with explicit lengths and fixed buffers,
// turning a return of 0 into a value that can be compared. The two SizesAndTerminators tests call
// the API directly, because length -1, a null output and a short buffer cannot be expressed
// through the wrappers.
constexpr DWORD kNoFlags = 0;

// The wide result of MultiByteToWideChar on `bytes`, or {} for 0.
std::vector<unsigned> ToWide(UINT codePage, DWORD flags, const std::string& bytes)
{
    // Room for 64 units; a longer result would come back as {} and look like a failure.
    WCHAR out[64];
    const int count = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), out, 64);
    return std::vector<unsigned>(out, out + (count > 0 ? count : 0));
}

// The bytes of WideCharToMultiByte, or "<failed>" for 0.
std::string FromWide(UINT codePage, DWORD flags, const std::vector<unsigned>& units, const char* defaultChar = nullptr,
                     BOOL* usedDefault = nullptr)
{
    // Each value is narrowed to one WCHAR, so a character above 0xFFFF has to be passed as its two
    // surrogates.
    std::vector<WCHAR> in(units.begin(), units.end());
    char out[64];
    const int count =
        WideCharToMultiByte(codePage, flags, in.data(), int(in.size()), out, sizeof out, defaultChar, usedDefault);
    return count > 0 ? std::string(out, size_t(count)) : "<failed>";
}

TEST(MultiByteToWideChar, Conversions)
{
    struct Case {
        const char* what;
        UINT codePage;
        DWORD flags;
        std::string bytes;
        std::vector<unsigned> units;  // empty: the call fails
    };
    // The bytes 83 5C 5C 95 5C must give three units: 5C is a backslash only where it does not
    // follow a lead byte. "\xFF" and "b" are separate literals because b is a hex digit and would
    // join the escape.
    const Case cases[] = {
        {"ASCII and a backslash", 932, kNoFlags, "a\\b", {'a', '\\', 'b'}},
        {"0x5C as a second byte", 932, MB_ERR_INVALID_CHARS, "\x83\x5C\\\x95\x5C", {0x30BD, '\\', 0x8868}},
        {"half-width katakana", 932, MB_ERR_INVALID_CHARS, "\xB1", {0xFF71}},
        {"the game's own texts: the ANSI code page is 932", CP_ACP, kNoFlags, "\x83\x51", {0x30B2}},
        {"a cut character, strict", 932, MB_ERR_INVALID_CHARS, "a\x83", {}},
        {"a cut character, replaced", 932, kNoFlags, "a\x83", {'a', 0x30FB}},
        {"no character, replaced and passed",
         932,
         kNoFlags,
         "\xFF"
         "b",
         {0x30FB, 'b'}},
        {"an embedded zero is converted", 932, kNoFlags, std::string("a\0b", 3), {'a', 0, 'b'}},
        {"UTF-8", CP_UTF8, MB_ERR_INVALID_CHARS, "\xE3\x82\xBD\xF0\x9F\x98\x80", {0x30BD, 0xD83D, 0xDE00}},
        {"broken UTF-8, strict", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3(", {}},
        {"broken UTF-8, replaced", CP_UTF8, kNoFlags, "\xC3(", {0xFFFD, '('}},
        {"a code page not held", 1252, kNoFlags, "a", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.codePage, c.flags, c.bytes), c.units) << c.what;
    }
}

TEST(MultiByteToWideChar, SizesAndTerminators)
{
    // -1: zero-terminated, the zero converted and counted.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x83\x5Cx", -1, nullptr, 0), 3);
    // Filled with ones so that a write past the returned count shows: three units are written and
    // out[3] must still be 1.
    WCHAR out[4] = {1, 1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x83\x5Cx", -1, out, 4), 3);
    EXPECT_EQ(out[2], WCHAR(0));
    EXPECT_EQ(out[3], WCHAR(1));
    // An output one too small, a zero length, a missing input.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x83\x5Cx", -1, out, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", 0, out, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, nullptr, 3, out, 4), 0);
}

TEST(WideCharToMultiByte, Conversions)
{
    // The surrogate pair D83D DE00 joins into one four-byte sequence, not two of three bytes.
    EXPECT_EQ(FromWide(CP_UTF8, WC_ERR_INVALID_CHARS, {0x30BD, '\\', 0xD83D, 0xDE00}),
              "\xE3\x82\xBD\\\xF0\x9F\x98\x80");
    // A lone surrogate fails under the strict flag; without it, the next check expects U+FFFD, the
    // bytes EF BF BD.
    EXPECT_EQ(FromWide(CP_UTF8, WC_ERR_INVALID_CHARS, {'a', 0xD800}), "<failed>");
    EXPECT_EQ(FromWide(CP_UTF8, kNoFlags, {'a', 0xD800, 'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(FromWide(932, kNoFlags, {0x30BD, 'x', 0x8868}), "\x83\x5Cx\x95\x5C");

    // A character code page 932 cannot hold becomes the default character, and says so.
    BOOL used = FALSE;
    EXPECT_EQ(FromWide(932, kNoFlags, {'a', 0x00E9}, nullptr, &used), "a?");
    EXPECT_EQ(used, TRUE);
    EXPECT_EQ(FromWide(932, kNoFlags, {0x00E9}, "*", &used), "*");
    // The flag is still TRUE from the call before, so FALSE afterwards proves that a conversion
    // without replacements clears it.
    EXPECT_EQ(FromWide(932, kNoFlags, {'a'}, "*", &used), "a");
    EXPECT_EQ(used, FALSE);

    // UTF-8 takes no default character; the invalid-character flag is for UTF-8 only.
    EXPECT_EQ(FromWide(CP_UTF8, kNoFlags, {'a'}, nullptr, &used), "<failed>");
    EXPECT_EQ(FromWide(932, WC_ERR_INVALID_CHARS, {'a'}), "<failed>");
    EXPECT_EQ(FromWide(1252, kNoFlags, {'a'}), "<failed>");
}

TEST(WideCharToMultiByte, SizesAndTerminators)
{
    const WCHAR text[] = {0x30BD, 'x', 0};
    // Five bytes: three for 0x30BD, one for x and one for the zero.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 5);
    char out[5];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 5, nullptr, nullptr), 5);
    EXPECT_STREQ(out, "\xE3\x82\xBDx");
    // Four bytes would hold the text but not its zero, so the call fails.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 0, out, 5, nullptr, nullptr), 0);
}

}  // namespace
