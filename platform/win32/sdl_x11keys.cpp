// sdl_x11keys.cpp: the keys down on an X display's keyboard right now (SDL backend), for the
// moment a message box closes: SDL saw nothing of what happened while the box had the focus.
#include "win32/win32_private.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// X keycodes of the digit row, '1' to '9' then '0', on every layout (evdev numbering).
constexpr int kFirstDigitKeycode = 10;
constexpr int kLastDigitKeycode = 19;

// The virtual-key code of an X key, by the symbol the current layout gives it; 0 for a key
// the game's platform does not report.
static int VirtualKeyFromX11(KeySym symbol, int keycode, int* scanCode)
{
    *scanCode = 0;
    if (symbol >= XK_a && symbol <= XK_z) {
        return 'A' + int(symbol - XK_a);
    }
    if (symbol >= XK_A && symbol <= XK_Z) {
        return 'A' + int(symbol - XK_A);
    }
    if (keycode >= kFirstDigitKeycode && keycode <= kLastDigitKeycode) {
        return keycode == kLastDigitKeycode ? '0' : '1' + (keycode - kFirstDigitKeycode);
    }
    switch (symbol) {
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_space:
        return VK_SPACE;
    case XK_Left:
        return VK_LEFT;
    case XK_Up:
        return VK_UP;
    case XK_Right:
        return VK_RIGHT;
    case XK_Down:
        return VK_DOWN;
    case XK_Shift_L:
        *scanCode = kScanLeftShift;
        return VK_SHIFT;
    case XK_Shift_R:
        *scanCode = kScanRightShift;
        return VK_SHIFT;
    default:
        return 0;
    }
}

int Win32ReadX11Keys(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    Display* display = info.info.x11.display;
    char keys[32];
    XQueryKeymap(display, keys);
    XkbStateRec state;
    unsigned int group = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;

    Win32ReleaseAllKeys();
    for (int keycode = 8; keycode < 256; keycode++) {
        if ((keys[keycode / 8] & (1 << (keycode % 8))) == 0) {
            continue;
        }
        KeySym symbol = XkbKeycodeToKeysym(display, KeyCode(keycode), int(group), 0);
        if (symbol == NoSymbol && group != 0) {
            symbol = XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0);
        }
        int scanCode = 0;
        int virtualKey = VirtualKeyFromX11(symbol, keycode, &scanCode);
        if (virtualKey != 0) {
            Win32ApplyKey(virtualKey, scanCode, true);
        }
    }
    return 1;
}
