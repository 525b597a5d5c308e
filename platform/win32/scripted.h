// scripted.h: controls of the scripted Win32 backend, for the tests and the headless tools.
// Linked into test executables and tools, never into the game binary. Windows are real SDL
// windows on the offscreen driver; input, clock, foreground and message boxes are scripted.
#pragma once

#include <windows.h>

// One message box as it was shown; each is closed at once with IDOK.
struct ScriptedBox {
    char caption[256];  // code page 932 bytes, zero-terminated, as the game passed them
    char text[1024];
    UINT style;
};

// Forgets every window, class, queued message, key, scripted event, hook and recorded box;
// clock 0, foreground on. Call at the start of each test. The SDL windows of earlier tests
// are destroyed here, so whatever drew on them must have been released by then.
void ScriptedReset(void);

// Called at the start of every PeekMessageA, before the queue is looked at: once per pass of
// the game's main loop. Null for none.
void ScriptedSetPassHook(void (*hook)(void));

// Makes CreateWindowExA fail as when no window can be made (off again at reset).
void ScriptedSetWindowCreationFails(bool fails);

// The whole factor new fixed-size windows are shown enlarged by, as a desktop of that scale
// would choose (1 again at reset).
void ScriptedSetWindowScale(int scale);
// New fixed-size windows start fullscreen on a display of this size (0, 0: as windows again;
// so at reset), since the offscreen driver cannot resize a window's surface.
void ScriptedSetFullscreenDisplay(int width, int height);

// Key messages (WM_KEYDOWN / WM_KEYUP with a virtual-key code) into the game window's queue,
// now or when the virtual clock reaches a given time; they change the keyboard table only
// when PeekMessageA takes them, as on Windows. The game window is the newest window not
// destroyed; scripted messages wait (in order) until there is one. VK_LSHIFT and VK_RSHIFT
// come as VK_SHIFT messages of that side, as the platform sends them; VK_SHIFT is the left.
void ScriptedQueueKey(int vk, bool down);
void ScriptedQueueKeyAt(DWORD time, int vk, bool down);

// Sets the table GetKeyboardState returns, directly, bypassing the queue (for the tools).
void ScriptedSetKeyTable(const BYTE table[256]);

// Called at the start of every GetKeyboardState, before the table is copied out; a tool
// uses it to set the keys of the frame about to sample them. Null for none.
void ScriptedSetKeyboardHook(void (*hook)(void));

// The virtual clock behind timeGetTime. Every timeGetTime read advances it by 1 ms, so
// that a busy pacing poll ends.
void ScriptedSetClock(DWORD ms);
DWORD ScriptedClock(void);
void ScriptedAdvanceClock(DWORD ms);

// Whether the game window counts as the foreground window (on by default). Turning it off
// releases the keys that were down, as losing the focus does.
void ScriptedSetForeground(bool on);

// The window's close button: WM_CLOSE into its queue.
void ScriptedRequestClose(void);

// Message boxes shown so far, oldest first.
int ScriptedBoxCount(void);
const ScriptedBox* ScriptedBoxAt(int index);

// Called while a box is up, before it closes; key changes made then (ScriptedBoxKey) are in
// the table afterwards, as if the box's own loop had taken their messages. As that loop
// would, the box then takes every queued message (scripted ones included): key messages
// reach the table, the rest (a close request) go to their window procedures. The pass hook
// is not called meanwhile. Null for none.
void ScriptedSetBoxHook(void (*hook)(const ScriptedBox* box));
void ScriptedBoxKey(int vk, bool down);
