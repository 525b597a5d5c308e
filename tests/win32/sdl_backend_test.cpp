// sdl_backend_test.cpp: the SDL backend: SDL keys as virtual-key codes, SDL events as window
// messages, the focus, message boxes with no display, the clock.
#include <mmsystem.h>
#include <windows.h>
#include <win32/win32_private.h>
#include <win32/win32_sdl.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// No display at all, whatever the shell running the tests has: the offscreen driver, and no
// message box can be shown.
class Headless : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
};
const ::testing::Environment* const headless = ::testing::AddGlobalTestEnvironment(new Headless);

TEST(SdlKeys, VirtualKeyCodes)
{
    struct Case {
        const char* name;
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        int virtualKey;
    };
    const Case cases[] = {
        {"A on a QWERTY keyboard", SDLK_a, SDL_SCANCODE_A, 'A'},
        {"A where AZERTY puts it", SDLK_a, SDL_SCANCODE_Q, 'A'},
        {"Z where QWERTZ puts it", SDLK_z, SDL_SCANCODE_Y, 'Z'},
        {"a Cyrillic letter, by its key", SDL_Keycode(0x0444), SDL_SCANCODE_A, 'A'},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
        {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
        {"up", SDLK_UP, SDL_SCANCODE_UP, VK_UP},
        {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
        {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
        {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
        {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {"digit 1", SDLK_1, SDL_SCANCODE_1, '1'},
        {"digit 1 on AZERTY (&)", SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
        {"digit 0", SDLK_0, SDL_SCANCODE_0, '0'},
        {"comma where AZERTY has M's key", SDLK_COMMA, SDL_SCANCODE_M, 0},
        {"F1 is not reported", SDLK_F1, SDL_SCANCODE_F1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32VirtualKeyFromSdl(int(c.keycode), int(c.scancode)), c.virtualKey) << c.name;
    }
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class SdlBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        Win32ForgetWindows();
        Win32ClearQueue();
        Win32ReleaseAllKeys();
        Win32CloseBackend();  // no key held by any source, no pad open
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "template";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        window = CreateWindowExA(0, "template", "pellmoor", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                 640 + 2 * GetSystemMetrics(SM_CXDLGFRAME),
                                 480 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION), NULL, NULL,
                                 NULL, NULL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ShowWindow(window, SW_SHOWDEFAULT);
        // Whatever the driver said about the new window is not part of these tests.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Win32FindWindow(window)->focused = 0;
        id = SDL_GetWindowID(SdlWindowFromHandle(window));
    }

    void PushWindowEvent(Uint8 what)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    void PushKey(SDL_Keycode keycode, SDL_Scancode scancode, bool down, Uint16 modifiers = 0, Uint8 repeat = 0)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.sym = keycode;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }

    // The key messages the pump gives now, taken as the game's loop takes them.
    std::vector<std::pair<UINT, WPARAM>> TakeAll()
    {
        std::vector<std::pair<UINT, WPARAM>> taken;
        MSG message;
        while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
            taken.emplace_back(message.message, message.wParam);
        }
        return taken;
    }

    static bool Down(int key)
    {
        BYTE table[256];
        GetKeyboardState(table);
        return (table[key] & 0x80) != 0;
    }

    HWND window = nullptr;
    Uint32 id = 0;
};

TEST_F(SdlBackend, KeyEventsBecomeKeyMessagesInOrder)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true);
    PushKey(SDLK_F1, SDL_SCANCODE_F1, true);  // not reported: no message
    PushKey(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true);
    PushKey(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false);
    struct Expected {
        UINT message;
        WPARAM key;
        bool shift, rightShift, enter;  // the table once it is taken
    };
    const Expected expected[] = {
        {WM_KEYDOWN, VK_SHIFT, true, true, false},
        {WM_KEYDOWN, VK_RETURN, true, true, true},
        {WM_KEYUP, VK_SHIFT, false, false, true},
    };
    MSG message;
    for (const Expected& e : expected) {
        ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, e.message);
        EXPECT_EQ(message.wParam, e.key);
        EXPECT_EQ(Down(VK_SHIFT), e.shift);
        EXPECT_EQ(Down(VK_RSHIFT), e.rightShift);
        EXPECT_FALSE(Down(VK_LSHIFT));
        EXPECT_EQ(Down(VK_RETURN), e.enter);
    }
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(SdlBackend, LosingTheFocusReleasesEveryKey)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_TRUE(Down(VK_UP));
    // A second key still in the queue when the focus goes, then the up arrow let go elsewhere.
    PushKey(SDLK_LEFT, SDL_SCANCODE_LEFT, true);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(Down(VK_UP));
    EXPECT_FALSE(Down(VK_LEFT));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_FALSE(Down(VK_UP));
}

TEST_F(SdlBackend, FullscreenKeysNeverReachTheGame)
{
    using Messages = std::vector<std::pair<UINT, WPARAM>>;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    struct Case {
        const char* name;
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        Uint16 modifiers;
    };
    const Case cases[] = {
        {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT},
        {"right Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT},
        {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT},
        {"F11", SDLK_F11, SDL_SCANCODE_F11, 0},
    };
    for (const Case& c : cases) {
        int before = Win32FindWindow(window)->fullscreen;
        PushKey(c.keycode, c.scancode, true, c.modifiers);
        PushKey(c.keycode, c.scancode, true, c.modifiers, 1);  // its repeat
        EXPECT_EQ(TakeAll(), Messages()) << c.name;
        EXPECT_FALSE(Down(VK_RETURN)) << c.name;
        // The switch is asked for once; the offscreen driver may refuse it.
        int after = Win32FindWindow(window)->fullscreen;
        EXPECT_TRUE(after == before || after == !before) << c.name;
        PushKey(c.keycode, c.scancode, false);
        TakeAll();
        EXPECT_FALSE(Down(VK_RETURN)) << c.name;
    }
    // The program still sees its client area, whichever way the window is shown.
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

TEST_F(SdlBackend, EnterHeldAcrossASwitchCountsOnce)
{
    using Messages = std::vector<std::pair<UINT, WPARAM>>;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(TakeAll(), Messages({{WM_KEYDOWN, VK_RETURN}}));
    ASSERT_TRUE(Down(VK_RETURN));
    // Held while F11 switches; the window manager takes the focus away and gives it back,
    // and the held key goes on repeating.
    PushKey(SDLK_F11, SDL_SCANCODE_F11, true);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true, 0, 1);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true, 0, 1);
    EXPECT_EQ(TakeAll(), Messages());
    EXPECT_FALSE(Down(VK_RETURN));  // let go with the focus, and not pressed again
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
    TakeAll();
    // Pressed anew, it is a press.
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(TakeAll(), Messages({{WM_KEYDOWN, VK_RETURN}}));
    // Held with no focus change, its repeats stay repeats (with Alt, they switch nothing): the
    // table keeps it down.
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true, 0, 1);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true, KMOD_LALT, 1);
    EXPECT_EQ(TakeAll(), Messages({{WM_KEYDOWN, VK_RETURN}}));
    EXPECT_TRUE(Down(VK_RETURN));
}

TEST_F(SdlBackend, CloseButtonBecomesWmClose)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_CLOSE));
    EXPECT_EQ(message.hwnd, window);
    DispatchMessageA(&message);
    // Destroyed by the default handling; the SDL window stays, hidden.
    EXPECT_FALSE(DestroyWindow(window));
    ASSERT_NE(SdlWindowFromHandle(window), nullptr);
    EXPECT_NE(SDL_GetWindowFlags(SdlWindowFromHandle(window)) & SDL_WINDOW_HIDDEN, 0u);
}

TEST_F(SdlBackend, RealWindowHasTheClientAreaAndCaption)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(SdlWindowFromHandle(window), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(SdlWindowFromHandle(window)), "pellmoor");
}

TEST_F(SdlBackend, MessageBoxWithNoDisplayGoesToStandardError)
{
    testing::internal::CaptureStderr();
    // "GAME OVER" / "ぎゃひぃ(;´;Д;`)"
    int result = MessageBoxA(NULL, "\x82\xac\x82\xe1\x82\xd0\x82\xa1(;\x81\x4c;\x84\x44;`)", "GAME OVER", MB_OK);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(written, "GAME OVER: \xe3\x81\x8e\xe3\x82\x83\xe3\x81\xb2\xe3\x81\x83(;\xc2\xb4;\xd0\x94;`)\n");
}

// In the background an empty queue may wait a little, but it still answers: none when nothing
// comes, the event when one does, and the close button's message as before.
TEST_F(SdlBackend, BackgroundPollStillAnswers)
{
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_CLOSE));
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetForegroundWindow(), window);
}

// A pacing poll as the game's (read until 30 ms have passed, then once more): every read is
// the millisecond of the moment it returns, never one left over from before a sleep, and the
// reads never go back.
TEST(SdlClock, PolledReadsAreTheExactMillisecond)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    const Uint64 perMillisecond = SDL_GetPerformanceFrequency() / 1000;
    auto now = [perMillisecond] { return DWORD(SDL_GetPerformanceCounter() / perMillisecond); };
    const DWORD start = timeGetTime();
    DWORD previous = start;
    for (;;) {
        const DWORD before = now();
        const DWORD read = timeGetTime();
        const DWORD after = now();
        ASSERT_LE(DWORD(before - start), DWORD(read - start));
        ASSERT_LE(DWORD(read - start), DWORD(after - start));
        ASSERT_GE(DWORD(read - start), DWORD(previous - start));
        previous = read;
        if (DWORD(read - start) >= 30) {
            break;
        }
    }
    const DWORD before = now();
    const DWORD following = timeGetTime();
    const DWORD after = now();
    EXPECT_LE(DWORD(before - start), DWORD(following - start));
    EXPECT_LE(DWORD(following - start), DWORD(after - start));
}

// The game's periodic wait: a frame's work (a 2 ms pause) and then a poll until 30 ms have passed
// since the previous wait ended. Every read is still exact and never goes back; once two waits
// have shown the period, the clock is awake for the last 0.3 ms before the awaited millisecond
// (where a late wake would make the wait end late) and sleeps closer to each millisecond's end
// earlier in the wait. A thread taken off the processor may mislead the prediction for a frame
// or two, so most frames, not all, are asked for.
TEST(SdlClock, PeriodicWaitsAreAwakeForTheLastMomentsBeforeTheirEnd)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    const Uint64 perMillisecond = SDL_GetPerformanceFrequency() / 1000;
    auto now = [perMillisecond] { return DWORD(SDL_GetPerformanceCounter() / perMillisecond); };
    constexpr int kFrames = 12;
    DWORD lastFrameTime = timeGetTime();
    int awakeBeforeEnd = 0;
    int sleptEarlier = 0;
    for (int frame = 0; frame < kFrames; frame++) {
        SDL_Delay(2);
        const DWORD awaited = lastFrameTime + 30;
        DWORD previous = lastFrameTime;
        for (;;) {
            const DWORD before = now();
            const DWORD read = timeGetTime();
            const DWORD after = now();
            ASSERT_LE(DWORD(before - lastFrameTime), DWORD(read - lastFrameTime));
            ASSERT_LE(DWORD(read - lastFrameTime), DWORD(after - lastFrameTime));
            ASSERT_GE(DWORD(read - lastFrameTime), DWORD(previous - lastFrameTime));
            previous = read;
            if (DWORD(read - lastFrameTime) >= 30) {
                break;
            }
        }
        const DWORD before = now();
        const DWORD following = timeGetTime();
        const DWORD after = now();
        ASSERT_LE(before, following);
        ASSERT_LE(following, after);
        if (frame >= 2) {
            // Before the awaited millisecond: no sleep, or one ending 0.3 ms before it; earlier,
            // sleeps until the last 60 us of a millisecond.
            const int marginBeforeEnd = Win32ClockSleepMarginIn(awaited - 1);
            awakeBeforeEnd += marginBeforeEnd < 0 || marginBeforeEnd >= 300 ? 1 : 0;
            const int margin10 = Win32ClockSleepMarginIn(awaited - 10);
            const int margin20 = Win32ClockSleepMarginIn(awaited - 20);
            sleptEarlier += (margin10 >= 0 && margin10 < 300) || (margin20 >= 0 && margin20 < 300) ? 1 : 0;
        }
        lastFrameTime = following;
    }
    EXPECT_GE(awakeBeforeEnd, (kFrames - 2) * 2 / 3);
    EXPECT_GE(sleptEarlier, (kFrames - 2) * 2 / 3);
}

// A pad on SDL's virtual joystick driver, read as keys by the game window.
DWORD padTime;  // the pads' clock in these tests, in ms
DWORD PadTime(void)
{
    return padTime;
}

class SdlPads : public SdlBackend {
protected:
    void SetUp() override
    {
        SdlBackend::SetUp();
        padTime = 0;
        Win32SetPadClock(PadTime);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        Drain();
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        Drain();  // the pad arrives
        joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joystick, nullptr) << "the pad was not opened as a game controller";
    }
    void TearDown() override
    {
        if (device >= 0) {
            SDL_JoystickDetachVirtual(device);
            Drain();
        }
        Win32SetPadClock(nullptr);
    }

    // Every message the pump gives now, taken as the game's loop takes them.
    std::vector<std::pair<UINT, WPARAM>> Drain()
    {
        std::vector<std::pair<UINT, WPARAM>> taken;
        MSG message;
        while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
            taken.emplace_back(message.message, message.wParam);
        }
        return taken;
    }
    void Button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick, int(button), down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Axis(SDL_GameControllerAxis axis, Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(joystick, int(axis), value);
    }

    using Messages = std::vector<std::pair<UINT, WPARAM>>;
    static Messages KeyDown(WPARAM key)
    {
        return {{WM_KEYDOWN, key}};
    }
    static Messages KeyUp(WPARAM key)
    {
        return {{WM_KEYUP, key}};
    }

    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlPads, EachButtonIsAKey)
{
    struct Case {
        SDL_GameControllerButton button;
        int key;
        int tableKey;  // where the table shows it (the Shift of the left side for jumps)
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, VK_UP, VK_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, VK_DOWN, VK_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT, VK_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT, VK_RIGHT},
        {SDL_CONTROLLER_BUTTON_A, VK_SHIFT, VK_LSHIFT},      {SDL_CONTROLLER_BUTTON_START, VK_RETURN, VK_RETURN},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 'A', 'A'},      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 'Z', 'Z'},
    };
    for (const Case& c : cases) {
        Button(c.button, true);
        EXPECT_EQ(Drain(), KeyDown(c.key)) << "button " << int(c.button);
        EXPECT_TRUE(Down(c.tableKey));
        Button(c.button, false);
        EXPECT_EQ(Drain(), KeyUp(c.key)) << "button " << int(c.button);
        EXPECT_FALSE(Down(c.tableKey));
    }
    // The other buttons send nothing.
    Button(SDL_CONTROLLER_BUTTON_B, true);
    Button(SDL_CONTROLLER_BUTTON_Y, true);
    EXPECT_EQ(Drain(), Messages());
}

TEST_F(SdlPads, LeftStickPastItsDeadZoneIsAnArrow)
{
    struct Case {
        SDL_GameControllerAxis axis;
        Sint16 value;
        int key;  // 0: inside the dead zone, no key
    };
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, VK_LEFT}, {SDL_CONTROLLER_AXIS_LEFTX, 32767, VK_RIGHT},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, VK_UP},   {SDL_CONTROLLER_AXIS_LEFTY, 32767, VK_DOWN},
        {SDL_CONTROLLER_AXIS_LEFTX, 11000, VK_RIGHT}, {SDL_CONTROLLER_AXIS_LEFTY, -11000, VK_UP},
        {SDL_CONTROLLER_AXIS_LEFTX, 9000, 0},         {SDL_CONTROLLER_AXIS_LEFTY, -9000, 0},
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},       {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 0},
    };
    for (const Case& c : cases) {
        Axis(c.axis, c.value);
        EXPECT_EQ(Drain(), c.key != 0 ? KeyDown(c.key) : Messages()) << "axis " << int(c.axis) << " " << c.value;
        Axis(c.axis, 0);
        EXPECT_EQ(Drain(), c.key != 0 ? KeyUp(c.key) : Messages()) << "axis " << int(c.axis) << " " << c.value;
    }
    // The stick and the D-pad hold the same arrow: it goes up when both let go.
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Drain(), KeyDown(VK_UP));
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    EXPECT_EQ(Drain(), Messages());
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_EQ(Drain(), KeyUp(VK_UP));
}

TEST_F(SdlPads, BackIsEscapeOnlyWhenHeldForASecond)
{
    padTime = 5000;
    Button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_EQ(Drain(), Messages());
    padTime = 5999;
    EXPECT_EQ(Drain(), Messages());
    Button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_EQ(Drain(), Messages());
    EXPECT_FALSE(Down(VK_ESCAPE));

    padTime = 8000;
    Button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_EQ(Drain(), Messages());
    padTime = 9000;
    EXPECT_EQ(Drain(), KeyDown(VK_ESCAPE));
    EXPECT_TRUE(Down(VK_ESCAPE));
    padTime = 12000;
    EXPECT_EQ(Drain(), Messages());
    Button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_EQ(Drain(), KeyUp(VK_ESCAPE));
}

TEST_F(SdlPads, MergedWithTheKeyboard)
{
    PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
    EXPECT_EQ(Drain(), KeyDown(VK_UP));
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Drain(), Messages());
    PushKey(SDLK_UP, SDL_SCANCODE_UP, false);
    EXPECT_EQ(Drain(), Messages());
    EXPECT_TRUE(Down(VK_UP));
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_EQ(Drain(), KeyUp(VK_UP));
    // The jump button and the right Shift: the table's Shift is down while either is.
    Button(SDL_CONTROLLER_BUTTON_A, true);
    PushKey(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true);
    Drain();
    Button(SDL_CONTROLLER_BUTTON_A, false);
    Drain();
    EXPECT_TRUE(Down(VK_SHIFT));
    EXPECT_FALSE(Down(VK_LSHIFT));
    PushKey(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false);
    Drain();
    EXPECT_FALSE(Down(VK_SHIFT));
}

TEST_F(SdlPads, UnpluggingReleasesWhatItHeld)
{
    Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    Button(SDL_CONTROLLER_BUTTON_A, true);
    Drain();
    ASSERT_TRUE(Down(VK_RIGHT));
    ASSERT_TRUE(Down(VK_SHIFT));
    SDL_JoystickDetachVirtual(device);
    device = -1;
    Messages taken = Drain();
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_FALSE(Down(VK_RIGHT));
    EXPECT_FALSE(Down(VK_SHIFT));
    // Plugged in again while the game runs, it is read again.
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0);
    Drain();
    joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr);
    Button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(Drain(), KeyDown(VK_RETURN));
}

TEST_F(SdlPads, LosingTheFocusReleasesWhatItHolds)
{
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Drain();
    ASSERT_TRUE(Down(VK_LEFT));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Drain(), Messages());
    EXPECT_FALSE(Down(VK_LEFT));
    // Pressed while another window has the focus: nothing comes.
    Button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(Drain(), Messages());
    // Held across the return of the focus, a button stays up until pressed anew.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Drain(), Messages());
    EXPECT_FALSE(Down(VK_LEFT));
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    Button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(Drain(), Messages());
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(Drain(), KeyDown(VK_LEFT));
}

TEST(SdlClock, CountsMilliseconds)
{
    DWORD before = timeGetTime();
    SDL_Delay(20);
    DWORD elapsed = timeGetTime() - before;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 5000u);
}

}  // namespace
