// mmsystem.h: the multimedia timer the game paces its frames by.
#pragma once

#include <windows.h>

// Milliseconds since some fixed instant, as an unsigned 32-bit count that wraps.
DWORD WINAPI timeGetTime(void);
