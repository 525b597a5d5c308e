// scaling.cpp: the window's whole scale factor and the fullscreen picture's place.
#include "win32/scaling.h"

#include <cmath>
#include <cstdint>

// The largest factor worth asking for: a 640 by 480 picture at 8 is 5120 by 3840.
constexpr int kMaxScale = 8;

int Win32ChooseScale(double reportedScale, int clientWidth, int clientHeight, int frameWidth, int frameHeight,
                     int usableWidth, int usableHeight)
{
    int scale = 1;
    // Infinity and NaN have no int value, so a non-finite report keeps the factor at 1.
    if (reportedScale > 0 && std::isfinite(reportedScale)) {
        scale = int(std::floor(reportedScale + 0.5));
    }
    if (scale > kMaxScale) {
        scale = kMaxScale;
    }
    // The frame is added unscaled. For a 640 by 480 client with a 16 by 39 frame on a usable 1920
    // by 1040, factor 3 needs 1936 across, so 2 is kept (1296 by 999). Factor 1 stands even where
    // it does not fit.
    while (scale > 1 &&
           (clientWidth * scale + frameWidth > usableWidth || clientHeight * scale + frameHeight > usableHeight)) {
        scale--;
    }
    // A report below 0.5 rounds to 0 and is raised to 1 here.
    return scale < 1 ? 1 : scale;
}

Win32PictureFit Win32FitPicture(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight)
{
    Win32PictureFit fit = {0, 0, pictureWidth, pictureHeight, 1, false};
    // Returning early also keeps the divisions below from dividing by zero.
    if (pictureWidth <= 0 || pictureHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) {
        return fit;
    }
    // The whole factor that fits both ways, and the exact one.
    int whole = screenWidth / pictureWidth < screenHeight / pictureHeight ? screenWidth / pictureWidth
                                                                          : screenHeight / pictureHeight;
    // 640 by 480 on 1280 by 1024 gives 2 and 9600 >= 9216: 1280 by 960, exact. On 1920 by 1080 it
    // gives 9600 < 9720: smoothed to 1440 by 1080 from factor 2.
    if (whole >= 1 && 10 * whole * pictureHeight >= 9 * screenHeight) {
        fit.width = whole * pictureWidth;
        fit.height = whole * pictureHeight;
        fit.wholeFactor = whole;
    } else {
        // Smooth: the shape kept, the side that limits filled (rounded to whole pixels).
        if (int64_t(screenWidth) * pictureHeight <= int64_t(screenHeight) * pictureWidth) {
            fit.width = screenWidth;
            // Adding half the divisor before dividing rounds to nearest; 64 bits hold the doubled
            // product.
            fit.height = int((int64_t(screenWidth) * pictureHeight * 2 + pictureWidth) / (2 * int64_t(pictureWidth)));
        } else {
            fit.height = screenHeight;
            fit.width = int((int64_t(screenHeight) * pictureWidth * 2 + pictureHeight) / (2 * int64_t(pictureHeight)));
        }
        // On a screen smaller than the picture whole is 0, so 1 is reported while the rectangle
        // shrinks.
        fit.wholeFactor = whole >= 1 ? whole : 1;
        fit.smooth = true;
    }
    fit.x = (screenWidth - fit.width) / 2;
    fit.y = (screenHeight - fit.height) / 2;
    return fit;
}

int Win32RendererThreads(int shownWidth, int shownHeight, int displayWidth, int displayHeight, int processors)
{
    constexpr long long kShownPixelsPerThread = 640 * 480;
    constexpr long long kDisplayPixelsPerThread = 1024 * 768;
    auto pixels = [](int width, int height) { return width > 0 && height > 0 ? (long long)width * height : 0; };
    long long threads = (pixels(shownWidth, shownHeight) + kShownPixelsPerThread - 1) / kShownPixelsPerThread;
    const long long forDisplay =
        (pixels(displayWidth, displayHeight) + kDisplayPixelsPerThread - 1) / kDisplayPixelsPerThread;
    // The larger need wins: 1280 by 960 shown asks for 4, a 1920 by 1080 display for 3, giving 4.
    threads = threads < forDisplay ? forDisplay : threads;
    threads = threads < 1 ? 1 : threads;
    long long most = processors < 1 ? 1 : processors;
    // The processor cap comes last, so it overrides both needs.
    return int(threads < most ? threads : most);
}
