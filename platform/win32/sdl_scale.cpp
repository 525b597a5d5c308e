// sdl_scale.cpp: the desktop's scale as it reports it, and the window's whole factor from it
// (SDL backend).
#include "win32/scaling.h"
#include "win32/win32_private.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

// The desktop's own dots per inch at scale 1.
constexpr double kBaseDpi = 96.0;

// Xft.dpi from the X server's resources (what the desktop's settings set), 0 without one.
static double ReadXftDpi(void)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    double dpi = 0;
    const char* resources = XResourceManagerString(display);
    for (const char* line = resources; line != nullptr && *line != '\0';) {
        if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
            dpi = std::strtod(line + 8, nullptr);
            break;
        }
        line = std::strchr(line, '\n');
        line = line != nullptr ? line + 1 : nullptr;
    }
    XCloseDisplay(display);
    return dpi > 0 ? dpi : 0;
}

// The desktop's scale: GDK_SCALE as the user set it, else Xft.dpi, else the display's dots per
// inch as SDL learns them, each against 96; 0 when none reports one.
static double DesktopScale(void)
{
    const char* gdkScale = std::getenv("GDK_SCALE");
    if (gdkScale != nullptr) {
        double scale = std::strtod(gdkScale, nullptr);
        if (scale > 0) {
            return scale;
        }
    }
    double xftDpi = ReadXftDpi();
    if (xftDpi > 0) {
        return xftDpi / kBaseDpi;
    }
    float diagonal = 0;
    float horizontal = 0;
    float vertical = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0) {
        return horizontal / kBaseDpi;
    }
    return 0;
}

int Win32WindowScale(int clientWidth, int clientHeight)
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    // The window's frame is the window manager's and unknown before the window is shown: the
    // frame this platform reports stands in for it.
    int frameWidth = 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int frameHeight = 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    return Win32ChooseScale(DesktopScale(), clientWidth, clientHeight, frameWidth, frameHeight, usable.w, usable.h);
}

int Win32StartsFullscreen(int*, int*)
{
    return 0;  // a window starts as a window; Alt+Enter or F11 make it fullscreen
}
