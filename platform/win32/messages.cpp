// messages.cpp: the thread's message queue, the message pump and the default window procedure.
#include "win32/win32_private.h"

#include <cstring>

MSG win32Queue[kMaxQueuedMessages];  // queued messages, oldest first; live for the process
int win32QueueCount;

void Win32PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (win32QueueCount == kMaxQueuedMessages) {
        return;  // a full queue drops what comes, as the platform's does
    }
    MSG* entry = &win32Queue[win32QueueCount];
    win32QueueCount++;
    entry->hwnd = window;
    entry->message = message;
    entry->wParam = wParam;
    entry->lParam = lParam;
    entry->time = 0;
    entry->pt.x = 0;
    entry->pt.y = 0;
}

void Win32PostKey(HWND window, int virtualKey, int scanCode, bool down)
{
    // lParam: repeat count 1, the scan code in bits 16 to 23, and for a release the previous
    // state and transition bits (30 and 31).
    uint32_t bits = 1u | (uint32_t(scanCode & 0xFF) << 16);
    if (!down) {
        bits |= 0xC0000000u;
    }
    Win32PostMessage(window, down ? WM_KEYDOWN : WM_KEYUP, WPARAM(virtualKey), LPARAM(bits));
}

static bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP;
}

static void RemoveAt(int index)
{
    std::memmove(&win32Queue[index], &win32Queue[index + 1], sizeof(MSG) * size_t(win32QueueCount - index - 1));
    win32QueueCount--;
}

void Win32RemoveMessages(HWND window, bool keysOnly)
{
    int i = 0;
    while (i < win32QueueCount) {
        if (win32Queue[i].hwnd == window && (!keysOnly || IsKeyMessage(win32Queue[i].message))) {
            RemoveAt(i);
        } else {
            i++;
        }
    }
}

void Win32ClearQueue(void)
{
    win32QueueCount = 0;
}

void Win32RunBoxLoop(void)
{
    // What a modal box's own loop does while it is up: it takes every queued message of the
    // thread; key messages reach the keyboard table, the rest go to their window procedures.
    Win32PumpEvents();
    while (win32QueueCount > 0) {
        MSG message = win32Queue[0];
        RemoveAt(0);
        if (IsKeyMessage(message.message)) {
            Win32ApplyKeyMessage(&message);
        } else {
            DispatchMessageA(&message);
        }
    }
}

// The first queued message the filter takes, or -1.
static int FindMessage(HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    for (int i = 0; i < win32QueueCount; i++) {
        const MSG& queued = win32Queue[i];
        // A window filter takes that window's messages only; a null one takes every message;
        // (HWND)-1 takes the thread's own messages, those without a window.
        bool windowMatches = hWnd == nullptr || queued.hwnd == hWnd ||
                             (hWnd == reinterpret_cast<HWND>(intptr_t(-1)) && queued.hwnd == nullptr);
        bool rangeMatches = (wMsgFilterMin == 0 && wMsgFilterMax == 0) ||
                            (queued.message >= wMsgFilterMin && queued.message <= wMsgFilterMax);
        if (windowMatches && rangeMatches) {
            return i;
        }
    }
    return -1;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    Win32PumpEvents();
    if (lpMsg == nullptr) {
        return FALSE;
    }
    int found = FindMessage(hWnd, wMsgFilterMin, wMsgFilterMax);
    // Nothing for the caller: the backend may give the processor back until something comes.
    if (found < 0 && Win32WaitForEvents()) {
        Win32PumpEvents();
        found = FindMessage(hWnd, wMsgFilterMin, wMsgFilterMax);
    }
    if (found < 0) {
        return FALSE;
    }
    *lpMsg = win32Queue[found];
    if ((wRemoveMsg & PM_REMOVE) != 0) {
        RemoveAt(found);
        // The keyboard table follows the key messages as they are taken.
        Win32ApplyKeyMessage(lpMsg);
    }
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*)
{
    return FALSE;  // no character messages: nothing here reads typed text
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (lpMsg == nullptr) {
        return 0;
    }
    Win32Window* window = Win32FindWindow(lpMsg->hwnd);
    if (window == nullptr || !window->alive) {
        return 0;
    }
    return win32Classes[window->classIndex].procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM, LPARAM)
{
    if (Msg == WM_CLOSE) {
        DestroyWindow(hWnd);
    }
    return 0;
}
