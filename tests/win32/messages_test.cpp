// messages_test.cpp: the message queue and pump, the keyboard table behind it, the scripted
// clock and boxes, and the code page 932 texts.
#include <mmsystem.h>
#include <windows.h>
#include <win32/scripted.h>
#include <win32/win32_private.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Drives the message queue with scripted input and checks what a program sees through
// PeekMessageA, GetKeyboardState, timeGetTime and MessageBoxA. The fixture resets the scripted
// state, then registers a class with this procedure and creates one window. Queued keys wait as
// messages and reach the keyboard table when a peek removes them, while box keys and a directly
// set table skip the queue. The clock decides when timed keys become visible. The text conversion
// test stands apart and needs no window.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class Messages : public ::testing::Test {
protected:
    // The reset runs before the class and window are made, so each test starts from fresh scripted
    // state and can register the same class name again.
    void SetUp() override
    {
        ScriptedReset();
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "test";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        window = CreateWindowExA(0, "test", "test", WS_CAPTION, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
        ASSERT_NE(window, nullptr);
    }

    // Bit 0x80 marks a held key. The key must be in 0 to 255, as it indexes the table directly.
    // Reading goes through GetKeyboardState, so an installed keyboard hook runs here too.
    static bool Down(int key)
    {
        BYTE table[256];
        GetKeyboardState(table);
        return (table[key] & 0x80) != 0;
    }

    HWND window = nullptr;
};

TEST_F(Messages, KeyTableChangesWhenTheMessageIsTaken)
{
    // Press and release are both queued before anything is taken, so the table must follow the
    // messages removed, not the latest key state.
    ScriptedQueueKey('A', true);
    ScriptedQueueKey('A', false);
    EXPECT_FALSE(Down('A'));
    MSG message;
    // A look without removing leaves both the message and the table.
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
    EXPECT_FALSE(Down('A'));
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(message.wParam, WPARAM('A'));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_TRUE(Down('A'));
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_KEYUP));
    EXPECT_FALSE(Down('A'));
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
}

TEST_F(Messages, WindowFilterTakesOnlyThatWindowsMessages)
{
    HWND newer = CreateWindowExA(0, "test", "newer", WS_CAPTION, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    ASSERT_NE(newer, nullptr);
    ScriptedQueueKey('B', true);  // to the newest window
    MSG message;
    // The key belongs to the newer window, so this filtered peek finds nothing and must leave the
    // table alone. The NULL filter below then takes it.
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_FALSE(Down('B'));
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, newer);
    EXPECT_TRUE(Down('B'));
}

TEST_F(Messages, ShiftKeysBySide)
{
    struct Step {
        int key;
        bool down;
        bool shift, left, right;  // the table after the step
    };
    // VK_SHIFT stays down while either side is held: releasing the right key in step three leaves
    // it set because the left is still down. Presses are not counted, so one release clears the
    // left key after its two presses.
    const Step steps[] = {
        {VK_RSHIFT, true, true, false, true},    {VK_LSHIFT, true, true, true, true},
        {VK_RSHIFT, false, true, true, false},   {VK_LSHIFT, true, true, true, false},  // auto-repeat
        {VK_LSHIFT, false, false, false, false},
    };
    for (const Step& step : steps) {
        ScriptedQueueKey(step.key, step.down);
        MSG message;
        ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
        // The message names Shift; its scan code tells the side.
        EXPECT_EQ(message.wParam, WPARAM(VK_SHIFT));
        // Bits 16 to 23 of lParam hold the scan code.
        EXPECT_EQ((message.lParam >> 16) & 0xFF, step.key == VK_RSHIFT ? 0x36 : 0x2A);
        EXPECT_EQ(Down(VK_SHIFT), step.shift);
        EXPECT_EQ(Down(VK_LSHIFT), step.left);
        EXPECT_EQ(Down(VK_RSHIFT), step.right);
    }
}

TEST_F(Messages, TimedKeysComeWhenTheClockReachesThem)
{
    struct Case {
        DWORD start;
        DWORD at;
    };
    // From 0xFFFFFFF0 to 5 is 21 ticks. A plain comparison would find the clock already past 5 and
    // deliver the key at once.
    const Case cases[] = {{0, 100}, {0xFFFFFFF0u, 5}};  // the second across the wrap
    for (const Case& c : cases) {
        ScriptedSetClock(c.start);
        ScriptedQueueKeyAt(c.at, 'Z', true);
        MSG message;
        ScriptedSetClock(c.at - 1);
        EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
        ScriptedSetClock(c.at);
        ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.wParam, WPARAM('Z'));
        // The release leaves the key up and the queue empty for the next case.
        ScriptedQueueKey('Z', false);
        ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    }
}

TEST_F(Messages, ClockAdvancesByOnePerReadAndWraps)
{
    // A read returns the clock and then adds one, so the third read gives 0 and leaves 1;
    // advancing by 10 makes 11.
    ScriptedSetClock(0xFFFFFFFEu);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFEu);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu);
    EXPECT_EQ(timeGetTime(), 0u);
    ScriptedAdvanceClock(10);
    EXPECT_EQ(ScriptedClock(), 11u);
}

TEST_F(Messages, LosingTheForegroundReleasesKeysQueuedOnesIncluded)
{
    ScriptedQueueKey(VK_UP, true);
    ScriptedQueueKey(VK_LEFT, true);
    MSG message;
    // Takes only the first press: VK_UP is now in the table and VK_LEFT still in the queue, so
    // losing the foreground has to deal with both.
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_TRUE(Down(VK_UP));
    ScriptedSetForeground(false);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(Down(VK_UP));
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_FALSE(Down(VK_LEFT));
    ScriptedSetForeground(true);
    EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(Messages, MessageBoxesAreRecordedAndTheirKeysReachTheTable)
{
    // The hook must be set before the box is shown. It runs during MessageBoxA, and its keys enter
    // the table without any PeekMessageA. The right Shift also sets VK_SHIFT, as it does for
    // queued keys.
    ScriptedSetBoxHook([](const ScriptedBox* box) {
        EXPECT_STREQ(box->caption, "ERROR");
        ScriptedBoxKey(VK_RETURN, true);
        ScriptedBoxKey(VK_RSHIFT, true);
    });
    EXPECT_EQ(MessageBoxA(NULL, "text", "ERROR", MB_OK | MB_ICONERROR), IDOK);
    ASSERT_EQ(ScriptedBoxCount(), 1);
    EXPECT_STREQ(ScriptedBoxAt(0)->text, "text");
    EXPECT_EQ(ScriptedBoxAt(0)->style, UINT(MB_OK | MB_ICONERROR));
    // An index equal to the count gives null.
    EXPECT_EQ(ScriptedBoxAt(1), nullptr);
    EXPECT_TRUE(Down(VK_RETURN));
    EXPECT_TRUE(Down(VK_SHIFT));
    EXPECT_TRUE(Down(VK_RSHIFT));
}

TEST_F(Messages, KeyTableSetDirectly)
{
    BYTE table[256] = {};
    table[VK_SPACE] = 0x80;
    ScriptedSetKeyTable(table);
    EXPECT_TRUE(Down(VK_SPACE));
    // Static because the hook captures nothing and could not reach a local; set to zero separately
    // so that a repeated run in the same process starts afresh.
    static int calls;
    calls = 0;
    ScriptedSetKeyboardHook([] { calls++; });
    BYTE out[256];
    GetKeyboardState(out);
    EXPECT_EQ(calls, 1);
}

TEST(Text, CodePage932ToUtf8)
{
    struct Case {
        const char* name;
        const char* in;
        size_t outSize;
        const char* out;
    };
    // Bytes that form no character become a question mark each. In the last case two characters
    // need six bytes plus the zero, one more than the size of 6, so only the first is kept. The
    // literal after \xa0 is split because b is a hex digit.
    const Case cases[] = {
        {"ascii", "pellmoor", 64, "pellmoor"},
        // "全クリヽ(´おめ｀)ノ全クリ"
        {"ALL CLEAR text",
         "\x91\x53\x83\x4e\x83\x8a\x81\x52(\x81\x4c\x82\xa8\x82\xdf\x81\x4d)\x83\x6d\x91\x53\x83\x4e\x83\x8a", 128,
         "\xe5\x85\xa8\xe3\x82\xaf\xe3\x83\xaa\xe3\x83\xbd(\xc2\xb4\xe3\x81\x8a\xe3\x82\x81\xef\xbd\x80)"
         "\xe3\x83\x8e\xe5\x85\xa8\xe3\x82\xaf\xe3\x83\xaa"},
        // "ぎゃひぃ(;´;Д;`)"
        {"GAME OVER text", "\x82\xac\x82\xe1\x82\xd0\x82\xa1(;\x81\x4c;\x84\x44;`)", 128,
         "\xe3\x81\x8e\xe3\x82\x83\xe3\x81\xb2\xe3\x81\x83(;\xc2\xb4;\xd0\x94;`)"},
        {"bytes that start nothing",
         "a\xa0"
         "b\x80",
         64, "a?b?"},
        {"lone lead byte at the end", "ab\x82", 64, "ab?"},
        {"cut to fit, never inside a character", "\x82\xa0\x82\xa0", 6, "\xe3\x81\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[256];
        // Filled with x so that the terminating zero the comparison relies on has to come from the
        // conversion.
        std::memset(out, 'x', sizeof out);
        Win32TextToUtf8(c.in, out, c.outSize);
        EXPECT_STREQ(out, c.out);
    }
}

}  // namespace
