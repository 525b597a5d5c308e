// scaling.h: how large the game's picture is shown: the window's whole scale factor, and the
// picture's place on a fullscreen display, and the software renderer's thread count for the
// size shown. Pure arithmetic, no display needed.
#pragma once

// The whole factor a window's client area is enlarged by: the desktop's reported scale rounded
// to the nearest whole number (1.5 gives 2), 1 when it reports none (0 or less), then lowered
// while the enlarged window (client area and frame) would not fit the usable desktop area.
// Never below 1.
int Win32ChooseScale(double reportedScale, int clientWidth, int clientHeight, int frameWidth, int frameHeight,
                     int usableWidth, int usableHeight);

// Where a picture goes on a screen in fullscreen: as large as fits with its shape kept,
// centred, black around it. A whole factor when one fills at least 90% of the screen's
// height (every picture pixel an exact square); otherwise the picture is enlarged by the
// largest whole factor below the fit (wholeFactor, at least 1) and from there scaled smoothly
// to the rectangle.
struct Win32PictureFit {
    int x;  // the picture's rectangle on the screen, in screen pixels from the top left
    int y;
    int width;
    int height;
    int wholeFactor;  // the whole enlargement: the whole picture, or the step before smoothing
    bool smooth;      // false: exactly wholeFactor; true: smoothed from wholeFactor
};
Win32PictureFit Win32FitPicture(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight);

// The threads a software renderer is given for a window shown at this size on a display of that
// size: one for every 640 by 480 pixels shown, and enough for the window gone fullscreen (one for
// every 1024 by 768 pixels of the display: a fullscreen picture is scaled in about a third of a
// frame), rounded up, at least 1, at most the processor count. One thread draws a 640 by 480
// picture for less than two, which spend more on handing it between them.
int Win32RendererThreads(int shownWidth, int shownHeight, int displayWidth, int displayHeight, int processors);
