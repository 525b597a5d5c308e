// keyboard.cpp: the thread's keyboard table, as of the key messages taken from the queue.
#include "win32/win32_private.h"

#include <cstring>

BYTE win32KeyTable[256];  // bit 7 = down, by virtual-key code; live for the process

static void SetDown(int virtualKey, bool down)
{
    if (down) {
        win32KeyTable[virtualKey] |= 0x80;
    } else {
        win32KeyTable[virtualKey] &= BYTE(~0x80);
    }
}

void Win32ApplyKey(int virtualKey, int scanCode, bool down)
{
    virtualKey &= 0xFF;
    // Shift: the message says VK_SHIFT and its scan code tells the side; VK_SHIFT is down
    // while either side is.
    if (virtualKey == VK_SHIFT) {
        virtualKey = scanCode == kScanRightShift ? VK_RSHIFT : VK_LSHIFT;
    }
    SetDown(virtualKey, down);
    if (virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT) {
        SetDown(VK_SHIFT, ((win32KeyTable[VK_LSHIFT] | win32KeyTable[VK_RSHIFT]) & 0x80) != 0);
    }
}

void Win32ApplyKeyMessage(const MSG* message)
{
    if (message->message == WM_KEYDOWN || message->message == WM_KEYUP) {
        Win32ApplyKey(int(message->wParam), int((message->lParam >> 16) & 0xFF), message->message == WM_KEYDOWN);
    }
}

void Win32ReleaseAllKeys(void)
{
    std::memset(win32KeyTable, 0, sizeof win32KeyTable);
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState)
{
    Win32BeforeKeyboardRead();
    if (lpKeyState == nullptr) {
        return FALSE;
    }
    Win32RecordSample(win32KeyTable);  // the table this read hands out
    std::memcpy(lpKeyState, win32KeyTable, sizeof win32KeyTable);
    return TRUE;
}
