// win32_private.h: state and helpers shared by the common window, message and keyboard code
// and the two backends (SDL and scripted). Not for the game.
#pragma once

#include <windows.h>

#include <cstddef>

struct SDL_Window;
union SDL_Event;

// Window classes registered by RegisterClassExA; owned by window.cpp, live until reset.
constexpr int kMaxWindowClasses = 8;
struct Win32Class {
    char name[64];
    WNDPROC procedure;
    WNDCLASSEXA record;  // as registered; the icon, cursor and brush handles are kept here
};
extern Win32Class win32Classes[kMaxWindowClasses];
extern int win32ClassCount;

// Windows made by CreateWindowExA; handle = slot index + 1. A destroyed window keeps its slot
// (alive 0) and its hidden SDL window until reset or the end of the process.
constexpr int kMaxWindows = 16;
struct Win32Window {
    SDL_Window* sdlWindow;
    int classIndex;
    int alive;        // 1 from creation until DestroyWindow
    int focused;      // 1 while it has the keyboard focus (SDL backend)
    int clientWidth;  // the client area as the program sees it
    int clientHeight;
    int scale;       // the whole factor the window shows it enlarged by on the desktop
    int fullscreen;  // 1 while it fills its display (SDL backend)
};
extern Win32Window win32Windows[kMaxWindows];
extern int win32WindowCount;

// The thread's message queue, oldest first; owned by messages.cpp.
constexpr int kMaxQueuedMessages = 1024;
extern MSG win32Queue[kMaxQueuedMessages];
extern int win32QueueCount;

// The thread's keyboard table as of the key messages taken so far: 256 bytes by virtual-key
// code, bit 7 meaning down; owned by keyboard.cpp.
extern BYTE win32KeyTable[256];

// Scan codes carried in a key message's lParam for the two Shift keys (set 1).
constexpr int kScanLeftShift = 0x2A;
constexpr int kScanRightShift = 0x36;

// Window table access (window.cpp).
Win32Window* Win32FindWindow(HWND window);  // null for a null or unknown handle
HWND Win32HandleOf(const Win32Window* window);
HWND Win32LatestLiveWindow(void);  // the newest window not destroyed, or null
HWND Win32WindowFromSdlId(unsigned int sdlWindowId);
void Win32ForgetWindows(void);  // destroys every SDL window, forgets all classes
void Win32ShutDown(void);       // the end of the process: windows and SDL go
int Win32InitSdlVideo(void);    // SDL video up, once; 0 when it cannot be

// Message queue (messages.cpp).
void Win32PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Win32PostKey(HWND window, int virtualKey, int scanCode, bool down);
void Win32RemoveMessages(HWND window, bool keysOnly);
void Win32ClearQueue(void);
void Win32RunBoxLoop(void);  // after a message box closes: what its own loop took meanwhile

// Keyboard table (keyboard.cpp).
void Win32ApplyKey(int virtualKey, int scanCode, bool down);  // as if its message were taken
void Win32ApplyKeyMessage(const MSG* message);
void Win32ReleaseAllKeys(void);

// Text (text.cpp): code page 932 bytes to UTF-8, zero-terminated, cut to fit; bytes that are
// not code page 932 become '?'.
void Win32TextToUtf8(const char* text, char* out, size_t outSize);

// What each backend provides besides its public functions.
int Win32OpenVideo(void);            // SDL's video subsystem ready (once); 0 when it cannot be
void Win32PumpEvents(void);          // outside events into the queue; at every PeekMessageA
void Win32BeforeKeyboardRead(void);  // at the start of every GetKeyboardState
void Win32CloseBackend(void);        // at Win32ShutDown, before SDL goes
// The whole factor a new fixed-size window with this client area is shown enlarged by.
int Win32WindowScale(int clientWidth, int clientHeight);
// Whether a new fixed-size window starts fullscreen, on a display of that size (scripted
// backend, for measuring the presentation; never on the SDL backend).
int Win32StartsFullscreen(int* displayWidth, int* displayHeight);
// Before the first window that can draw is made: sets Mesa's software renderer thread count
// (LP_NUM_THREADS) for a window shown at this size, unless the user set it (SDL backend; the
// scripted backend leaves it alone).
void Win32ChooseRendererThreads(int shownWidth, int shownHeight);
// Called by PeekMessageA when the queue holds nothing for it: may wait a while for an outside
// event (not while a window of ours has the focus); 1 when one may have come, 0 at once if not.
int Win32WaitForEvents(void);

// SDL backend (sdl_keys.cpp): the virtual-key code of an SDL key, 0 for a key the game's
// platform does not report, and the scan code its key messages carry.
int Win32VirtualKeyFromSdl(int keycode, int scancode);
int Win32ScanCodeFromSdl(int scancode);

// SDL backend (sdl_x11keys.cpp): the keyboard table set to the keys down on the display's
// keyboard now; 0 (table untouched) when the window is not on an X display.
int Win32ReadX11Keys(SDL_Window* window);

// SDL backend (sdl_events.cpp): a key held by one of several sources (the keyboard, each pad),
// as key messages to the given window: down when its first holder presses it, up when
// its last lets go, so that a key is down while any source holds it. The keyboard's repeats
// pass on, as typed keys repeat.
constexpr int kSourceKeyboard = 0;
constexpr int kMaxKeySources = 9;  // the keyboard and eight pads
void Win32HoldKey(HWND window, int source, int virtualKey, int scanCode, bool down);
bool Win32KeyboardHolds(int virtualKey, int scanCode);  // the keyboard holds that key now
// While a message box's loop takes the keys, Alt+Enter and F11 switch nothing (sdl_events.cpp).
void Win32SetBoxHasKeys(bool has);

// SDL backend (sdl_pads.cpp): game controllers read as keys.
void Win32OpenPads(void);                    // the controller service up, once
void Win32PadEvent(const SDL_Event* event);  // a controller plugged in or pulled out
void Win32UpdatePads(void);                  // each pad's keys as it stands, after the events
void Win32PadsLoseFocus(void);               // what the pads hold is let go; held on, it stays up
void Win32ClosePads(void);
void Win32ReapplyPadKeys(void);  // after a message box: the pads' keys back into the table
// SDL backend (sdl_clock.cpp), for the tests: of the clock's latest 128 sleeps, those begun in
// this millisecond: how many microseconds before its end the earliest-ending one was to end
// (the clock stays awake from then on), or -1 when none began in it.
int Win32ClockSleepMarginIn(DWORD millisecond);

// The pads' millisecond clock (Back held for a second); SDL's tick count unless a test sets
// another. Null restores SDL's.
void Win32SetPadClock(DWORD (*clock)(void));

// Recorded runs (record.cpp). From Win32StartRecording on (0 when the file cannot be made),
// every keyboard sample becomes a frame of a key script in the file, written as it goes;
// Win32StopRecording (at Win32ShutDown) ends it with the number of frames run. The SDL
// backend's calendar (sdl_calendar.cpp) notes each reading it hands out: the first line of a
// recording names the latest one before the first frame as the seed.
int Win32StartRecording(const char* path);
void Win32RecordSample(const BYTE table[256]);
void Win32StopRecording(void);
void Win32NoteCalendar(uint32_t seconds);

// The name of the file whose `size` bytes the thread's last ReadFile put at `bytes` (the buffer
// it was given), as it was opened; null when that read was elsewhere, of another size, its
// bytes have changed at either end since, or its file is not known. Lets the picture loader
// name the file behind a picture held in memory (files.cpp).
const char* Win32NameOfBytesRead(const void* bytes, size_t size);
