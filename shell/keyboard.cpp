// keyboard.cpp: the per-frame keyboard samples and the key tests on them.
#include "shell/shell.h"

#include <cstring>

BYTE keyState[256];      // this frame's sample, by virtual-key code, bit 7 = down; whole run
BYTE prevKeyState[256];  // the previous frame's sample, same layout; whole run

void ReadKeyboard(void)
{
    std::memcpy(prevKeyState, keyState, sizeof keyState);
    GetKeyboardState(keyState);
}

bool IsKeyDown(int virtualKey)
{
    return (keyState[virtualKey & 0xFF] & 0x80) != 0;
}

bool IsKeyPressed(int virtualKey)
{
    return (keyState[virtualKey & 0xFF] & 0x80) != 0 && (prevKeyState[virtualKey & 0xFF] & 0x80) == 0;
}
