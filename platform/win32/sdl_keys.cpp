// sdl_keys.cpp: SDL keys as Win32 virtual-key codes (SDL backend).
#include "win32/win32_private.h"

#include <SDL.h>

int Win32VirtualKeyFromSdl(int keycode, int scancode)
{
    // Letters by the letter the keyboard layout puts on the key, as Windows does; a layout
    // without Latin letters falls back to the key's position.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + (keycode - SDLK_a);
    }
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VK_SHIFT;
    case SDL_SCANCODE_0:
        return '0';
    default:
        break;
    }
    // The digit row gives '1'..'9' on every layout, whatever its symbols.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && (keycode & SDLK_SCANCODE_MASK) == 0 &&
        keycode >= 0x80) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    return 0;
}

int Win32ScanCodeFromSdl(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return kScanLeftShift;
    case SDL_SCANCODE_RSHIFT:
        return kScanRightShift;
    default:
        return 0;
    }
}
