// window.cpp: window classes, windows on SDL, system metrics and the stock handles.
#include "win32/scaling.h"
#include "win32/win32_private.h"
#include "win32/win32_sdl.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

Win32Class win32Classes[kMaxWindowClasses];  // registered classes, in order; live until reset
int win32ClassCount;
Win32Window win32Windows[kMaxWindows];  // windows by handle - 1; live until reset or exit
int win32WindowCount;

// The frame and caption sizes this stand-in reports; CreateWindowExA takes exactly these off
// the outer size, so a window sized from them gets the client area it was sized for.
constexpr int kDialogFrameWidth = 3;
constexpr int kDialogFrameHeight = 3;
constexpr int kCaptionHeight = 19;

static bool sdlVideoOpen;        // SDL's video subsystem is up (until Win32ShutDown)
static bool shutDownRegistered;  // Win32ShutDown is queued for the end of the process
static char moduleInstance;      // its address is the module's instance handle
static char stockObjects[20];    // their addresses are the stock object handles

int Win32InitSdlVideo(void)
{
    if (sdlVideoOpen) {
        return 1;
    }
    // Interrupt and terminate signals keep their usual meaning: they end the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return 0;
    }
    sdlVideoOpen = true;
    if (!shutDownRegistered) {
        shutDownRegistered = true;
        std::atexit(Win32ShutDown);
    }
    return 1;
}

Win32Window* Win32FindWindow(HWND window)
{
    UINT_PTR index = reinterpret_cast<UINT_PTR>(window);
    if (index == 0 || index > UINT_PTR(win32WindowCount)) {
        return nullptr;
    }
    return &win32Windows[index - 1];
}

HWND Win32HandleOf(const Win32Window* window)
{
    return reinterpret_cast<HWND>(UINT_PTR(window - win32Windows + 1));
}

HWND Win32LatestLiveWindow(void)
{
    for (int i = win32WindowCount - 1; i >= 0; i--) {
        if (win32Windows[i].alive) {
            return Win32HandleOf(&win32Windows[i]);
        }
    }
    return nullptr;
}

HWND Win32WindowFromSdlId(unsigned int sdlWindowId)
{
    for (int i = 0; i < win32WindowCount; i++) {
        if (win32Windows[i].sdlWindow != nullptr && SDL_GetWindowID(win32Windows[i].sdlWindow) == sdlWindowId) {
            return Win32HandleOf(&win32Windows[i]);
        }
    }
    return nullptr;
}

void Win32ForgetWindows(void)
{
    for (int i = 0; i < win32WindowCount; i++) {
        if (win32Windows[i].sdlWindow != nullptr) {
            SDL_DestroyWindow(win32Windows[i].sdlWindow);
        }
    }
    std::memset(win32Windows, 0, sizeof win32Windows);
    win32WindowCount = 0;
    std::memset(win32Classes, 0, sizeof win32Classes);
    win32ClassCount = 0;
}

void Win32ShutDown(void)
{
    Win32StopRecording();
    Win32ForgetWindows();
    Win32ClearQueue();
    Win32CloseBackend();
    if (sdlVideoOpen) {
        sdlVideoOpen = false;
        SDL_Quit();
    }
}

static int FindClass(LPCSTR name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < win32ClassCount; i++) {
        if (std::strcmp(win32Classes[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName != nullptr) {
        return nullptr;  // no other module is loaded
    }
    return reinterpret_cast<HMODULE>(&moduleInstance);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx)
{
    if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXA) || lpwcx->lpfnWndProc == nullptr ||
        lpwcx->lpszClassName == nullptr || lpwcx->lpszClassName[0] == '\0') {
        return 0;
    }
    if (std::strlen(lpwcx->lpszClassName) >= sizeof win32Classes[0].name) {
        return 0;
    }
    if (FindClass(lpwcx->lpszClassName) >= 0 || win32ClassCount == kMaxWindowClasses) {
        return 0;
    }
    Win32Class* entry = &win32Classes[win32ClassCount];
    std::strcpy(entry->name, lpwcx->lpszClassName);
    entry->procedure = lpwcx->lpfnWndProc;
    entry->record = *lpwcx;
    entry->record.lpszClassName = entry->name;
    entry->record.lpszMenuName = nullptr;
    win32ClassCount++;
    return ATOM(0xC000 + win32ClassCount - 1);
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                            int nHeight, HWND, HMENU, HINSTANCE, LPVOID)
{
    int classIndex = FindClass(lpClassName);
    if (classIndex < 0 || win32WindowCount == kMaxWindows) {
        return nullptr;
    }

    // The client area is the outer size less the frame and the caption, at the frame's inside.
    int clientX = X;
    int clientY = Y;
    int clientWidth = nWidth;
    int clientHeight = nHeight;
    if ((dwStyle & WS_CAPTION) != 0) {
        int frameX = GetSystemMetrics(SM_CXDLGFRAME);
        int frameY = GetSystemMetrics(SM_CYDLGFRAME);
        int caption = GetSystemMetrics(SM_CYCAPTION);
        clientX = X + frameX;
        clientY = Y + frameY + caption;
        clientWidth = nWidth - 2 * frameX;
        clientHeight = nHeight - 2 * frameY - caption;
    }
    if (X == CW_USEDEFAULT) {
        clientX = int(SDL_WINDOWPOS_UNDEFINED);
        clientY = int(SDL_WINDOWPOS_UNDEFINED);
    }
    if (clientWidth <= 0 || clientHeight <= 0) {
        return nullptr;
    }
    if (!Win32OpenVideo()) {
        return nullptr;
    }

    char caption[512];
    Win32TextToUtf8(lpWindowName != nullptr ? lpWindowName : "", caption, sizeof caption);
    // OpenGL-capable, so that the Direct3D stand-in can make its context on it later; hidden
    // until ShowWindow; a sizing border only when the style asks for one.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    // A fixed-size window is shown enlarged by the desktop's whole factor, as the system does
    // for a program that does not handle the desktop's scale itself; the program still sees
    // the client area it asked for.
    int scale = 1;
    int shownWidth = clientWidth;
    int shownHeight = clientHeight;
    int fullscreen = 0;
    if ((dwStyle & WS_THICKFRAME) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    } else if (Win32StartsFullscreen(&shownWidth, &shownHeight)) {
        fullscreen = 1;
    } else {
        scale = Win32WindowScale(clientWidth, clientHeight);
        shownWidth = clientWidth * scale;
        shownHeight = clientHeight * scale;
    }
    // Before the window that loads the OpenGL library: the renderer's threads read their count
    // once, when it starts.
    Win32ChooseRendererThreads(shownWidth, shownHeight);
    SDL_Window* sdlWindow = SDL_CreateWindow(caption, clientX, clientY, shownWidth, shownHeight, flags);
    if (sdlWindow == nullptr) {
        return nullptr;
    }

    Win32Window* window = &win32Windows[win32WindowCount];
    win32WindowCount++;
    window->sdlWindow = sdlWindow;
    window->classIndex = classIndex;
    window->alive = 1;
    window->focused = 0;
    window->clientWidth = clientWidth;
    window->clientHeight = clientHeight;
    window->scale = scale;
    window->fullscreen = fullscreen;
    return Win32HandleOf(window);
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    Win32Window* window = Win32FindWindow(hWnd);
    if (window == nullptr || !window->alive) {
        return FALSE;
    }
    BOOL wasVisible = (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_SHOWN) != 0;
    if (nCmdShow == SW_HIDE) {
        SDL_HideWindow(window->sdlWindow);
    } else {
        SDL_ShowWindow(window->sdlWindow);
        SDL_RaiseWindow(window->sdlWindow);
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    Win32Window* window = Win32FindWindow(hWnd);
    return window != nullptr && window->alive;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    Win32Window* window = Win32FindWindow(hWnd);
    if (window == nullptr || !window->alive) {
        return FALSE;
    }
    // The SDL window stays, hidden, for whatever still draws on it; it goes at reset or exit.
    SDL_HideWindow(window->sdlWindow);
    window->alive = 0;
    window->focused = 0;
    Win32RemoveMessages(hWnd, false);
    win32Classes[window->classIndex].procedure(hWnd, WM_DESTROY, 0, 0);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    Win32Window* window = Win32FindWindow(hWnd);
    if (window == nullptr || lpRect == nullptr) {
        return FALSE;
    }
    // A fixed-size window's client area stays what it was made with, however it is shown; a
    // sizable one's follows the window.
    int width = window->clientWidth;
    int height = window->clientHeight;
    if ((SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_RESIZABLE) != 0) {
        SDL_GetWindowSize(window->sdlWindow, &width, &height);
    }
    lpRect->left = 0;
    lpRect->top = 0;
    lpRect->right = width;
    lpRect->bottom = height;
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXDLGFRAME:
        return kDialogFrameWidth;
    case SM_CYDLGFRAME:
        return kDialogFrameHeight;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        SDL_DisplayMode mode;
        if (!sdlVideoOpen || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            return 0;
        }
        return nIndex == SM_CXSCREEN ? mode.w : mode.h;
    }
    default:
        return 0;
    }
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR lpIconName)
{
    // The stock icons are known by their resource numbers; the number serves as the handle.
    return reinterpret_cast<HICON>(const_cast<char*>(lpIconName));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR lpCursorName)
{
    return reinterpret_cast<HCURSOR>(const_cast<char*>(lpCursorName));
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    if (i < 0 || i >= int(sizeof stockObjects)) {
        return nullptr;
    }
    return &stockObjects[i];
}

SDL_Window* SdlWindowFromHandle(HWND window)
{
    Win32Window* entry = Win32FindWindow(window);
    return entry != nullptr ? entry->sdlWindow : nullptr;
}

void SdlPresentationRect(SDL_Window* sdlWindow, int drawableWidth, int drawableHeight, const RECT* client, RECT* out,
                         int* wholeFactor, bool* smooth)
{
    *out = *client;
    *wholeFactor = 1;
    *smooth = false;
    Win32Window* window = nullptr;
    for (int i = 0; i < win32WindowCount; i++) {
        if (win32Windows[i].sdlWindow == sdlWindow && sdlWindow != nullptr) {
            window = &win32Windows[i];
        }
    }
    if (window == nullptr || (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_RESIZABLE) != 0 || window->clientWidth <= 0 ||
        window->clientHeight <= 0) {
        return;
    }
    // The client area's place in the drawable: all of it at the window's whole factor, or in
    // fullscreen the picture's place on the display.
    Win32PictureFit fit = {0, 0, drawableWidth, drawableHeight, window->scale, false};
    if (window->fullscreen) {
        fit = Win32FitPicture(window->clientWidth, window->clientHeight, drawableWidth, drawableHeight);
    } else if (drawableWidth != window->clientWidth * window->scale ||
               drawableHeight != window->clientHeight * window->scale) {
        // Not the size it was made with (a display of its own scale): smoothly to the drawable.
        fit.smooth = true;
    }
    out->left = fit.x + int(int64_t(client->left) * fit.width / window->clientWidth);
    out->right = fit.x + int(int64_t(client->right) * fit.width / window->clientWidth);
    out->top = fit.y + int(int64_t(client->top) * fit.height / window->clientHeight);
    out->bottom = fit.y + int(int64_t(client->bottom) * fit.height / window->clientHeight);
    *wholeFactor = fit.wholeFactor;
    *smooth = fit.smooth;
}
