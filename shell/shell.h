// shell.h: the application shell: entry, window and main loop, frame driver and game states,
// the stage loading sequence, keyboard samples, message boxes and the random source.
#pragma once

#include <windows.h>

#include <cstdint>

enum GameState : int32_t {
    StateTitle = 0,       // title screen, waiting for Enter
    StatePlaying = 1,     // a stage is being played
    StateStageClear = 2,  // the stage's goal was reached, waiting for Enter
};

// Main loop (main.cpp). isRunning: 1 while the loop runs; cleared by WM_DESTROY and by Escape.
extern int32_t isRunning;
extern HWND mainWindow;       // the game window, from CreateMainWindow to the end of the process
extern uint32_t randomState;  // NextRandom's state, seeded once by InitGame

int CreateMainWindow(HINSTANCE instance, int showCommand);
int InitGame(void);
void RunMessageLoop(void);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShutdownGame(void);
int NextRandom(void);  // 0..32767

// Frame driver (frame.cpp).
extern GameState gameState;
extern int32_t stageNumber;           // the stage being played, 1..4; 5 once the game is won
extern int32_t frameCounter;          // frames run since start, never reset
extern DWORD lastFrameTime;           // timeGetTime when the previous frame's pacing wait ended
constexpr DWORD kFrameInterval = 30;  // milliseconds from one frame's end to the next

void RunFrame(void);
void WaitForNextFrame(void);
#if defined(__GNUC__)
#define SHELL_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#else
#define SHELL_PRINTF_FORMAT
#endif
// Formats into 256 bytes (a longer text is cut at 255) and shows it in a modal MB_OK box.
int ShowMessage(const char* caption, const char* format, ...) SHELL_PRINTF_FORMAT;

// Loading sequence (loading.cpp). A stage that cannot be played is refused: a box with caption
// "ERROR" names the file and its fault, and the game goes back to the title with everything of
// the current stage as it was.
void LoadStage(void);
// The collision tables, then the world mesh shaded from their normals.
void BuildStageGeometry(void);

// Keyboard (keyboard.cpp): 256-byte samples by virtual-key code, bit 7 meaning down.
extern BYTE keyState[256];
extern BYTE prevKeyState[256];

void ReadKeyboard(void);
bool IsKeyDown(int virtualKey);
bool IsKeyPressed(int virtualKey);
