// sdl_pads.cpp: game controllers read as keys, merged with the keyboard (SDL backend).
#include "win32/win32_private.h"

#include <SDL.h>

#include <cstring>

// The keys a pad can hold, as bits of a pad's key mask.
enum PadKey { PadUp, PadDown, PadLeft, PadRight, PadJump, PadStart, PadTiltUp, PadTiltDown, PadQuit, PadKeyCount };

// What each pad key sends: the virtual-key code and the scan code its messages carry.
struct PadKeyMessage {
    int virtualKey;
    int scanCode;
};
static const PadKeyMessage kPadKeyMessages[PadKeyCount] = {
    {VK_UP, 0},     {VK_DOWN, 0}, {VK_LEFT, 0}, {VK_RIGHT, 0},  {VK_SHIFT, kScanLeftShift},
    {VK_RETURN, 0}, {'A', 0},     {'Z', 0},     {VK_ESCAPE, 0},
};

// A stick deflection counts as a direction past 30% of its travel.
constexpr int kStickDeadZone = 32767 * 3 / 10;
// Back becomes Escape once held this long, so that a brushed Back does not end the game.
constexpr DWORD kBackHoldMs = 1000;

// One open controller. held: the keys it holds in the queue's view; blocked: keys it held when
// the focus went, which stay up until the pad lets them go.
struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    uint32_t held;
    uint32_t blocked;
    bool backDown;
    DWORD backSince;  // pad clock when Back went down
};
constexpr int kMaxPads = kMaxKeySources - 1;
static Pad pads[kMaxPads];  // by key source - 1; a free slot has no controller; live until closed

static bool padsOpen;            // the controller service is up
static DWORD (*padClock)(void);  // null: SDL's ticks

static DWORD PadNow(void)
{
    return padClock != nullptr ? padClock() : DWORD(SDL_GetTicks64());
}

void Win32SetPadClock(DWORD (*clock)(void))
{
    padClock = clock;
}

void Win32OpenPads(void)
{
    if (padsOpen) {
        return;
    }
    // The platform follows the focus itself: pads are read whatever window SDL thinks is in front.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Pads plugged in already arrive as device events, like those plugged in later.
    padsOpen = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// The keys a pad holds as it stands: D-pad or left stick the arrows, South jump, Start Enter,
// the shoulders the tilt, Back held for a second Escape.
static uint32_t KeysOfPad(Pad* pad, DWORD now)
{
    SDL_GameController* c = pad->controller;
    auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    uint32_t keys = 0;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -kStickDeadZone) {
        keys |= 1u << PadUp;
    }
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > kStickDeadZone) {
        keys |= 1u << PadDown;
    }
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -kStickDeadZone) {
        keys |= 1u << PadLeft;
    }
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > kStickDeadZone) {
        keys |= 1u << PadRight;
    }
    if (button(SDL_CONTROLLER_BUTTON_A)) {
        keys |= 1u << PadJump;
    }
    if (button(SDL_CONTROLLER_BUTTON_START)) {
        keys |= 1u << PadStart;
    }
    if (button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)) {
        keys |= 1u << PadTiltUp;
    }
    if (button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) {
        keys |= 1u << PadTiltDown;
    }
    if (button(SDL_CONTROLLER_BUTTON_BACK)) {
        if (!pad->backDown) {
            pad->backDown = true;
            pad->backSince = now;
        }
        if (now - pad->backSince >= kBackHoldMs) {
            keys |= 1u << PadQuit;
        }
    } else {
        pad->backDown = false;
    }
    return keys;
}

// The pad's key messages for a change from what it held to what it holds now.
static void SendPadKeys(int slot, uint32_t keys)
{
    Pad* pad = &pads[slot];
    HWND window = GetForegroundWindow();
    for (int k = 0; k < PadKeyCount; k++) {
        uint32_t bit = 1u << k;
        if ((pad->held & bit) != (keys & bit)) {
            Win32HoldKey(window, slot + 1, kPadKeyMessages[k].virtualKey, kPadKeyMessages[k].scanCode,
                         (keys & bit) != 0);
        }
    }
    pad->held = keys;
}

static void ClosePad(int slot)
{
    SendPadKeys(slot, 0);  // what it held goes up
    SDL_GameControllerClose(pads[slot].controller);
    std::memset(&pads[slot], 0, sizeof pads[slot]);
}

void Win32PadEvent(const SDL_Event* event)
{
    if (event->type == SDL_CONTROLLERDEVICEADDED) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event->cdevice.which);
        int free = -1;
        for (int i = 0; i < kMaxPads; i++) {
            if (pads[i].controller != nullptr && pads[i].id == id) {
                return;  // already open
            }
            if (pads[i].controller == nullptr && free < 0) {
                free = i;
            }
        }
        if (free < 0) {
            return;  // more pads than sources: the extra ones are not read
        }
        SDL_GameController* controller = SDL_GameControllerOpen(event->cdevice.which);
        if (controller == nullptr) {
            return;
        }
        std::memset(&pads[free], 0, sizeof pads[free]);
        pads[free].controller = controller;
        pads[free].id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // Keys held as it comes are read as pressed; none is blocked.
        return;
    }
    if (event->type == SDL_CONTROLLERDEVICEREMOVED) {
        for (int i = 0; i < kMaxPads; i++) {
            if (pads[i].controller != nullptr && pads[i].id == event->cdevice.which) {
                ClosePad(i);
            }
        }
    }
}

void Win32UpdatePads(void)
{
    DWORD now = PadNow();
    bool focus = GetForegroundWindow() != nullptr;
    for (int i = 0; i < kMaxPads; i++) {
        Pad* pad = &pads[i];
        if (pad->controller == nullptr) {
            continue;
        }
        uint32_t keys = KeysOfPad(pad, now);
        if (!focus) {
            // Nothing reaches a window without the focus; what is held now stays up after.
            pad->held = 0;
            pad->blocked = keys;
            continue;
        }
        pad->blocked &= keys;
        SendPadKeys(i, keys & ~pad->blocked);
    }
}

void Win32PadsLoseFocus(void)
{
    for (int i = 0; i < kMaxPads; i++) {
        if (pads[i].controller != nullptr) {
            pads[i].blocked |= pads[i].held;
            pads[i].held = 0;
        }
    }
}

void Win32ReapplyPadKeys(void)
{
    for (int i = 0; i < kMaxPads; i++) {
        for (int k = 0; k < PadKeyCount; k++) {
            if (pads[i].controller != nullptr && (pads[i].held & (1u << k)) != 0) {
                Win32ApplyKey(kPadKeyMessages[k].virtualKey, kPadKeyMessages[k].scanCode, true);
            }
        }
    }
}

void Win32ClosePads(void)
{
    for (int i = 0; i < kMaxPads; i++) {
        if (pads[i].controller != nullptr) {
            SDL_GameControllerClose(pads[i].controller);
        }
    }
    std::memset(pads, 0, sizeof pads);
    if (padsOpen) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        padsOpen = false;
    }
}
