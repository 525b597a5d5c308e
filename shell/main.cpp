// main.cpp: the process: start-up, the game window, the main loop and shut-down; the random source.
#include "shell/shell.h"

#include "graphics/graphics.h"
#include "stage/stage.h"

#include <ctime>

int32_t isRunning;     // 1 while the main loop runs; cleared by WM_DESTROY and by Escape
HWND mainWindow;       // the game window, set by CreateMainWindow, kept to the end
uint32_t randomState;  // NextRandom's state, seeded once by InitGame

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nShowCmd)
{
    if (!CreateMainWindow(hInstance, nShowCmd)) {
        return 0;
    }
    if (!InitGame()) {
        return 0;
    }
    RunMessageLoop();
    ShutdownGame();
    return 1;
}

int CreateMainWindow(HINSTANCE instance, int showCommand)
{
    WNDCLASSEXA windowClass;
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = "template";
    windowClass.hIconSm = LoadIconA(NULL, IDI_WINLOGO);
    if (!RegisterClassExA(&windowClass)) {
        return 0;
    }

    // The outer size that leaves a client area of exactly 640 by 480.
    int width = 640 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int height = 480 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    mainWindow = CreateWindowExA(0, "template", "pellmoor", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, width,
                                 height, NULL, NULL, instance, NULL);
    // Without a window there is no game: start-up ends as for a class that cannot be registered.
    if (mainWindow == NULL) {
        return 0;
    }
    ShowWindow(mainWindow, showCommand);
    UpdateWindow(mainWindow);
    return 1;
}

int InitGame(void)
{
    randomState = uint32_t(std::time(nullptr));
    // The device and the shared textures; a failure has shown its message already.
    if (!InitDirect3D()) {
        ReleaseDirect3D();
        return 0;
    }
    // The small and the large font; without one, its texts are left out.
    CreateGameFont(kFontSmall, 20);
    CreateGameFont(kFontLarge, 40);
    gameState = StateTitle;
    return 1;
}

void RunMessageLoop(void)
{
    isRunning = 1;
    while (isRunning != 0) {
        // At most one message per pass, never waiting for one.
        MSG message;
        if (PeekMessageA(&message, mainWindow, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Frames run only while the game window has the foreground.
        if (GetForegroundWindow() == mainWindow) {
            RunFrame();
        }
    }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        isRunning = 0;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void ShutdownGame(void)
{
    // The two fonts, the stage's world buffers, then the textures, the device and Direct3D.
    for (int slot = 0; slot < kFontCount; ++slot) {
        if (fonts[slot] != nullptr) {
            fonts[slot]->Release();
            fonts[slot] = nullptr;
        }
    }
    ReleaseWorldMesh();
    ReleaseDirect3D();
}

int NextRandom(void)
{
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFF);
}
