// scripted.cpp: the scripted backend: keys, clock, foreground and message boxes under a
// test's or a tool's control, over real SDL windows on the offscreen video driver.
#include "win32/scripted.h"
#include "win32/win32_private.h"

#include <mmsystem.h>

#include <SDL.h>

#include <cstring>

// One scripted message waiting for its time and for a game window.
struct ScriptedEvent {
    bool timed;  // false: at the next pump
    DWORD time;
    UINT message;  // WM_KEYDOWN, WM_KEYUP or WM_CLOSE
    int virtualKey;
    int scanCode;
};

constexpr int kMaxScriptedEvents = 4096;
static ScriptedEvent scriptedEvents[kMaxScriptedEvents];  // in the order they were scripted
static int scriptedEventCount;

constexpr int kMaxScriptedBoxes = 64;
static ScriptedBox scriptedBoxes[kMaxScriptedBoxes];  // the first boxes shown, oldest first
static int scriptedBoxCount;                          // boxes shown, also past the capacity

static DWORD scriptedClock;                      // the virtual timeGetTime, in ms
static bool scriptedForeground = true;           // whether the game window has the focus
static bool windowCreationFails;                 // CreateWindowExA is to fail
static int windowScale = 1;                      // the desktop's whole factor for new windows
static int fullscreenWidth;                      // new windows start fullscreen on a display
static int fullscreenHeight;                     // of this size; 0 for none
static void (*keyboardHook)(void);               // at every GetKeyboardState
static void (*passHook)(void);                   // at every PeekMessageA
static void (*boxHook)(const ScriptedBox* box);  // while a box is up
static bool boxUp;                               // a box (or its loop) is running

void ScriptedReset(void)
{
    Win32ForgetWindows();
    Win32ClearQueue();
    Win32ReleaseAllKeys();
    scriptedEventCount = 0;
    scriptedBoxCount = 0;
    scriptedClock = 0;
    scriptedForeground = true;
    windowCreationFails = false;
    windowScale = 1;
    fullscreenWidth = fullscreenHeight = 0;
    keyboardHook = nullptr;
    passHook = nullptr;
    boxHook = nullptr;
    boxUp = false;
}

void ScriptedSetPassHook(void (*hook)(void))
{
    passHook = hook;
}

void ScriptedSetWindowCreationFails(bool fails)
{
    windowCreationFails = fails;
}

void ScriptedSetWindowScale(int scale)
{
    windowScale = scale;
}

int Win32WindowScale(int, int)
{
    return windowScale;
}

void ScriptedSetFullscreenDisplay(int width, int height)
{
    fullscreenWidth = width;
    fullscreenHeight = height;
}

int Win32StartsFullscreen(int* displayWidth, int* displayHeight)
{
    if (fullscreenWidth <= 0 || fullscreenHeight <= 0) {
        return 0;
    }
    *displayWidth = fullscreenWidth;
    *displayHeight = fullscreenHeight;
    return 1;
}

void Win32ChooseRendererThreads(int, int) {}

int Win32OpenVideo(void)
{
    if (windowCreationFails) {
        return 0;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    return Win32InitSdlVideo();
}

// Input.

// A scripted key as its message carries it: the Shift keys as VK_SHIFT with the side's scan code.
static void SplitKey(int virtualKey, int* messageKey, int* scanCode)
{
    *messageKey = virtualKey;
    *scanCode = 0;
    if (virtualKey == VK_LSHIFT || virtualKey == VK_SHIFT) {
        *messageKey = VK_SHIFT;
        *scanCode = kScanLeftShift;
    } else if (virtualKey == VK_RSHIFT) {
        *messageKey = VK_SHIFT;
        *scanCode = kScanRightShift;
    }
}

static void AddEvent(bool timed, DWORD time, UINT message, int virtualKey)
{
    if (scriptedEventCount == kMaxScriptedEvents) {
        return;
    }
    ScriptedEvent* event = &scriptedEvents[scriptedEventCount];
    scriptedEventCount++;
    event->timed = timed;
    event->time = time;
    event->message = message;
    SplitKey(virtualKey, &event->virtualKey, &event->scanCode);
}

void ScriptedQueueKey(int vk, bool down)
{
    AddEvent(false, 0, down ? WM_KEYDOWN : WM_KEYUP, vk);
}

void ScriptedQueueKeyAt(DWORD time, int vk, bool down)
{
    AddEvent(true, time, down ? WM_KEYDOWN : WM_KEYUP, vk);
}

void ScriptedRequestClose(void)
{
    AddEvent(false, 0, WM_CLOSE, 0);
}

void ScriptedSetKeyTable(const BYTE table[256])
{
    std::memcpy(win32KeyTable, table, sizeof win32KeyTable);
}

void ScriptedSetKeyboardHook(void (*hook)(void))
{
    keyboardHook = hook;
}

void ScriptedSetForeground(bool on)
{
    HWND window = Win32LatestLiveWindow();
    if (scriptedForeground && !on) {
        // As losing the focus: no key stays down, queued ones included.
        Win32ReleaseAllKeys();
        if (window != nullptr) {
            Win32RemoveMessages(window, true);
        }
    }
    scriptedForeground = on;
}

// The scripted clock and queue never wait.
int Win32WaitForEvents(void)
{
    return 0;
}

void Win32PumpEvents(void)
{
    if (passHook != nullptr && !boxUp) {
        passHook();
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // The offscreen driver's own window events mean nothing here; keep its queue empty.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    HWND window = Win32LatestLiveWindow();
    if (window == nullptr) {
        return;
    }
    // Deliver what is due, in script order; the rest keeps its place.
    int kept = 0;
    for (int i = 0; i < scriptedEventCount; i++) {
        const ScriptedEvent& event = scriptedEvents[i];
        bool due = !event.timed || int32_t(scriptedClock - event.time) >= 0;
        if (!due) {
            scriptedEvents[kept] = event;
            kept++;
        } else if (event.message == WM_CLOSE) {
            Win32PostMessage(window, WM_CLOSE, 0, 0);
        } else {
            Win32PostKey(window, event.virtualKey, event.scanCode, event.message == WM_KEYDOWN);
        }
    }
    scriptedEventCount = kept;
}

void Win32CloseBackend(void) {}

void Win32BeforeKeyboardRead(void)
{
    if (keyboardHook != nullptr) {
        keyboardHook();
    }
}

HWND WINAPI GetForegroundWindow(void)
{
    return scriptedForeground ? Win32LatestLiveWindow() : nullptr;
}

// Clock.

DWORD WINAPI timeGetTime(void)
{
    DWORD now = scriptedClock;
    scriptedClock++;
    return now;
}

void ScriptedSetClock(DWORD ms)
{
    scriptedClock = ms;
}

DWORD ScriptedClock(void)
{
    return scriptedClock;
}

void ScriptedAdvanceClock(DWORD ms)
{
    scriptedClock += ms;
}

// Message boxes.

static void CopyText(char* out, size_t outSize, const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    size_t length = std::strlen(text);
    if (length >= outSize) {
        length = outSize - 1;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    ScriptedBox box;
    CopyText(box.caption, sizeof box.caption, lpCaption);
    CopyText(box.text, sizeof box.text, lpText);
    box.style = uType;
    if (scriptedBoxCount < kMaxScriptedBoxes) {
        scriptedBoxes[scriptedBoxCount] = box;
    }
    scriptedBoxCount++;
    boxUp = true;
    if (boxHook != nullptr) {
        boxHook(&box);
    }
    // What the box's own loop would have taken while it was up.
    Win32RunBoxLoop();
    boxUp = false;
    return IDOK;
}

int ScriptedBoxCount(void)
{
    return scriptedBoxCount;
}

const ScriptedBox* ScriptedBoxAt(int index)
{
    if (index < 0 || index >= scriptedBoxCount || index >= kMaxScriptedBoxes) {
        return nullptr;
    }
    return &scriptedBoxes[index];
}

void ScriptedSetBoxHook(void (*hook)(const ScriptedBox* box))
{
    boxHook = hook;
}

void ScriptedBoxKey(int vk, bool down)
{
    int messageKey = 0;
    int scanCode = 0;
    SplitKey(vk, &messageKey, &scanCode);
    Win32ApplyKey(messageKey, scanCode, down);
}
