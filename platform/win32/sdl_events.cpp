// sdl_events.cpp: SDL events as window messages, and the keyboard focus (SDL backend).
#include "win32/win32_private.h"

#include <SDL.h>

#include <cstring>

// Which sources hold each key, by key (the Shift keys by side: VK_LSHIFT, VK_RSHIFT): bit n
// for source n. Emptied when the focus goes; live for the process.
static uint32_t keySources[256];

int Win32OpenVideo(void)
{
    if (!Win32InitSdlVideo()) {
        return 0;
    }
    SDL_StopTextInput();  // keys only: no typed text, no input method in the way
    // Fullscreen gives way when another window takes the focus (minimised), and comes back
    // with it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    Win32OpenPads();
    return 1;
}

void Win32CloseBackend(void)
{
    Win32ClosePads();
    std::memset(keySources, 0, sizeof keySources);
}

static int KeyOfSources(int virtualKey, int scanCode)
{
    int key = virtualKey & 0xFF;
    if (key == VK_SHIFT) {
        key = scanCode == kScanRightShift ? VK_RSHIFT : VK_LSHIFT;
    }
    return key;
}

bool Win32KeyboardHolds(int virtualKey, int scanCode)
{
    return (keySources[KeyOfSources(virtualKey, scanCode)] & (1u << kSourceKeyboard)) != 0;
}

void Win32HoldKey(HWND window, int source, int virtualKey, int scanCode, bool down)
{
    int key = KeyOfSources(virtualKey, scanCode);
    uint32_t bit = 1u << source;
    uint32_t before = keySources[key];
    uint32_t after = down ? before | bit : before & ~bit;
    keySources[key] = after;
    bool post = down ? before == 0 || (before == bit && source == kSourceKeyboard)
                     // A key let go on the keyboard goes up even when no source was known to
                     // hold it (it went down while a message box had the keys).
                     : after == 0 && (before != 0 || source == kSourceKeyboard);
    if (post && window != nullptr) {
        Win32PostKey(window, virtualKey, scanCode, down);
    }
}

constexpr int kBackgroundWaitMs = 10;  // the longest an empty queue waits while unfocused

static void LoseFocus(Win32Window* window)
{
    // Keys let go while another window has the focus never reach this one: release them all
    // now, queued ones included, so that none stays down when the focus comes back.
    window->focused = 0;
    Win32ReleaseAllKeys();
    Win32RemoveMessages(Win32HandleOf(window), true);
    std::memset(keySources, 0, sizeof keySources);
    Win32PadsLoseFocus();
}

static bool boxHasKeys;  // a message box's loop is taking the keys (no fullscreen switch)

void Win32SetBoxHasKeys(bool has)
{
    boxHasKeys = has;
}

// Between the window and fullscreen on the window's display; the device's back buffer stays
// as it is, only the presentation changes.
static void SwitchFullscreen(Win32Window* window)
{
    bool toFullscreen = !window->fullscreen;
    if (SDL_SetWindowFullscreen(window->sdlWindow, toFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        window->fullscreen = toFullscreen ? 1 : 0;
    }
}

// Alt+Enter and F11 (pressed, not repeated) are the platform's own: the switch, never a key
// message. Enter pressed with Alt is never an Enter press.
static bool IsFullscreenSwitch(const SDL_KeyboardEvent& key)
{
    bool enter = key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    return key.keysym.scancode == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0);
}

static void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        HWND window = Win32WindowFromSdlId(event.key.windowID);
        Win32Window* entry = Win32FindWindow(window);
        if (entry == nullptr || !entry->alive) {
            return;
        }
        if (event.type == SDL_KEYDOWN && IsFullscreenSwitch(event.key)) {
            if (event.key.repeat == 0 && !boxHasKeys) {
                SwitchFullscreen(entry);
            }
            return;
        }
        int scancode = int(event.key.keysym.scancode);
        int virtualKey = Win32VirtualKeyFromSdl(int(event.key.keysym.sym), scancode);
        // A repeat of a key no longer held (let go when the focus went, as a switch may make it
        // go) is not a new press: the key stays up until pressed again.
        bool staleRepeat = event.type == SDL_KEYDOWN && event.key.repeat != 0 &&
                           !Win32KeyboardHolds(virtualKey, Win32ScanCodeFromSdl(scancode));
        if (virtualKey != 0 && !staleRepeat) {
            Win32HoldKey(window, kSourceKeyboard, virtualKey, Win32ScanCodeFromSdl(scancode),
                         event.type == SDL_KEYDOWN);
        }
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        Win32PadEvent(&event);
        return;
    case SDL_WINDOWEVENT: {
        HWND window = Win32WindowFromSdlId(event.window.windowID);
        Win32Window* entry = Win32FindWindow(window);
        if (entry == nullptr || !entry->alive) {
            return;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Win32PostMessage(window, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            entry->focused = 1;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            LoseFocus(entry);
            break;
        default:
            break;
        }
        return;
    }
    default:
        return;
    }
}

void Win32PumpEvents(void)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        TranslateEvent(event);
    }
    Win32UpdatePads();
}

// In the background the game's loop only polls for messages: as the platform's own queue
// would, wait for the next event (up to 10 ms) instead of reporting none at once.
int Win32WaitForEvents(void)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || GetForegroundWindow() != nullptr) {
        return 0;
    }
    return SDL_WaitEventTimeout(nullptr, kBackgroundWaitMs) == 1 ? 1 : 0;
}

void Win32BeforeKeyboardRead(void) {}

HWND WINAPI GetForegroundWindow(void)
{
    for (int i = 0; i < win32WindowCount; i++) {
        if (win32Windows[i].alive && win32Windows[i].focused) {
            return Win32HandleOf(&win32Windows[i]);
        }
    }
    return nullptr;
}
