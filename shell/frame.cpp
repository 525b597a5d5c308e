// frame.cpp: one frame of the game: keys, Escape, the game states, pacing; and message boxes.
#include "shell/shell.h"

#include "graphics/graphics.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

#include <mmsystem.h>

#include <cstdarg>
#include <cstdio>

GameState gameState;   // the state of the game machine; whole run
int32_t stageNumber;   // the stage being played, 1..4, 5 once the game is won; whole run
int32_t frameCounter;  // frames run since start, never reset
DWORD lastFrameTime;   // timeGetTime when the previous frame's pacing wait ended, in ms

void RunFrame(void)
{
    frameCounter += 1;

    // Input: this frame's key sample; Escape held ends the program once this frame is done.
    ReadKeyboard();
    if (IsKeyDown(VK_ESCAPE)) {
        isRunning = 0;
    }

    // The game machine.
    switch (gameState) {
    case StateTitle:
        if (IsKeyPressed(VK_RETURN)) {
            gameState = StatePlaying;
            stageNumber = 1;
            LoadStage();
        }
        break;
    case StatePlaying:
        // All four run, also when the first has just ended the stage or the game.
        CheckWinAndLoss();
        SetPlayerCommands();
        UpdateEnemies();
        MoveActors();
        break;
    case StateStageClear:
        if (IsKeyPressed(VK_RETURN)) {
            gameState = StatePlaying;
            stageNumber += 1;
            if (stageNumber == 5) {
                // "ALL CLEAR" / "全クリヽ(´おめ｀)ノ全クリ"
                ShowMessage("ALL CLEAR",
                            "\x91\x53\x83\x4e\x83\x8a\x81\x52(\x81\x4c\x82\xa8\x82\xdf\x81\x4d)"
                            "\x83\x6d\x91\x53\x83\x4e\x83\x8a");
                gameState = StateTitle;
            } else {
                LoadStage();
            }
        }
        break;
    }

    // Drawing: the scene of this frame's state, the camera for the next one, the present.
    RenderFrame();

    WaitForNextFrame();
}

void WaitForNextFrame(void)
{
    // A busy poll; the unsigned difference keeps the clock's wrap harmless.
    while (DWORD(timeGetTime() - lastFrameTime) < kFrameInterval) {
    }
    lastFrameTime = timeGetTime();
}

// The length of the longest prefix of text (of length bytes) that ends on a whole code
// page 932 character.
static size_t WholeCharacters(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length) {
        unsigned char byte = (unsigned char)text[i];
        bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        size_t size = lead ? 2 : 1;
        if (i + size > length) {
            break;
        }
        i += size;
    }
    return i;
}

int ShowMessage(const char* caption, const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) {
        text[0] = '\0';
    } else if (size_t(length) >= sizeof text) {
        // Cut at 255 bytes, and not in the middle of a two-byte character.
        text[WholeCharacters(text, sizeof text - 1)] = '\0';
    }
    return MessageBoxA(NULL, text, caption, MB_OK);
}
