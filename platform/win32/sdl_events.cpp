// sdl_events.cpp: SDL events as window messages, and the keyboard focus (SDL backend).
#include "win32/win32_private.h"

#include <SDL.h>

int Win32OpenVideo(void)
{
    if (!Win32InitSdlVideo()) {
        return 0;
    }
    SDL_StopTextInput();  // keys only: no typed text, no input method in the way
    return 1;
}

constexpr int kBackgroundWaitMs = 10;  // the longest an empty queue waits while unfocused

static void LoseFocus(Win32Window* window)
{
    // Keys let go while another window has the focus never reach this one: release them all
    // now, queued ones included, so that none stays down when the focus comes back.
    window->focused = 0;
    Win32ReleaseAllKeys();
    Win32RemoveMessages(Win32HandleOf(window), true);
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
        int scancode = int(event.key.keysym.scancode);
        int virtualKey = Win32VirtualKeyFromSdl(int(event.key.keysym.sym), scancode);
        if (virtualKey != 0) {
            Win32PostKey(window, virtualKey, Win32ScanCodeFromSdl(scancode), event.type == SDL_KEYDOWN);
        }
        return;
    }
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
