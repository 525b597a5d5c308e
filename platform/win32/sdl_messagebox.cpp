// sdl_messagebox.cpp: modal message boxes (SDL backend), with standard error as the last resort.
#include "win32/win32_private.h"

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

// How long to wait, after a box closes, for the game window to get the keyboard focus back.
constexpr Uint64 kFocusReturnMs = 250;

// A saved environment variable: its value, or unset.
struct SavedVariable {
    const char* name;
    bool wasSet;
    std::string value;
};

static void SaveVariable(SavedVariable* saved, const char* name)
{
    const char* value = std::getenv(name);
    saved->name = name;
    saved->wasSet = value != nullptr;
    saved->value = value != nullptr ? value : "";
}

static void RestoreVariable(const SavedVariable* saved)
{
    if (saved->wasSet) {
        setenv(saved->name, saved->value.c_str(), 1);
    } else {
        unsetenv(saved->name);
    }
}

// Whether the character type the environment names (what the box's drawing code takes up)
// is UTF-8.
static bool EnvironmentIsUtf8(void)
{
    char current[256] = "C";
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    if (name != nullptr && std::strlen(name) < sizeof current) {
        std::strcpy(current, name);
    }
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, current);
    return utf8;
}

// After the box: the keys as they are now, as if the box's loop had taken their messages.
static void TakeKeysAfterBox(void)
{
    HWND game = Win32LatestLiveWindow();
    Uint64 deadline = SDL_GetTicks64() + kFocusReturnMs;
    // What was typed while the box was up was the box's: no fullscreen switch among it.
    Win32SetBoxHasKeys(true);
    Win32RunBoxLoop();
    while (game != nullptr && !Win32FindWindow(game)->focused && SDL_GetTicks64() < deadline) {
        SDL_Delay(5);
        Win32RunBoxLoop();
    }
    Win32SetBoxHasKeys(false);
    Win32Window* window = Win32FindWindow(game);
    if (window == nullptr || !window->alive || !window->focused) {
        return;  // the focus went elsewhere, which released every key
    }
    if (Win32ReadX11Keys(window->sdlWindow)) {
        Win32ReapplyPadKeys();
        return;
    }
    // Elsewhere, the keys as SDL knows them.
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    Win32ReleaseAllKeys();
    for (int scancode = 0; scancode < count; scancode++) {
        if (keys[scancode] == 0) {
            continue;
        }
        int virtualKey = Win32VirtualKeyFromSdl(int(SDL_GetKeyFromScancode(SDL_Scancode(scancode))), scancode);
        if (virtualKey != 0) {
            Win32ApplyKey(virtualKey, Win32ScanCodeFromSdl(scancode), true);
        }
    }
    Win32ReapplyPadKeys();
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    char text[4096];
    char caption[1024];
    Win32TextToUtf8(lpText != nullptr ? lpText : "", text, sizeof text);
    Win32TextToUtf8(lpCaption != nullptr ? lpCaption : "Error", caption, sizeof caption);
    Uint32 flags = (uType & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR : 0;

    // The box draws UTF-8 only under a UTF-8 character type: lend it one when the user's
    // locale has none, for the time the box is up.
    bool lendLocale = !EnvironmentIsUtf8();
    SavedVariable savedAll;
    SavedVariable savedType;
    char savedLocale[256] = "C";
    if (lendLocale) {
        SaveVariable(&savedAll, "LC_ALL");
        SaveVariable(&savedType, "LC_CTYPE");
        const char* name = std::setlocale(LC_CTYPE, nullptr);
        if (name != nullptr && std::strlen(name) < sizeof savedLocale) {
            std::strcpy(savedLocale, name);
        }
        unsetenv("LC_ALL");
        setenv("LC_CTYPE", "C.UTF-8", 1);
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }

    Win32Window* ownerEntry = Win32FindWindow(hWnd);
    SDL_Window* owner = ownerEntry != nullptr && ownerEntry->alive ? ownerEntry->sdlWindow : nullptr;
    int shown = SDL_ShowSimpleMessageBox(flags, caption, text, owner);

    if (lendLocale) {
        std::setlocale(LC_CTYPE, savedLocale);
        RestoreVariable(&savedAll);
        RestoreVariable(&savedType);
    }

    if (shown != 0) {
        // No box can be shown (no display): the text goes where someone may still read it.
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return IDOK;
    }
    TakeKeysAfterBox();
    return IDOK;
}
