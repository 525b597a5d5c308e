// scaling_test.cpp: the window's whole scale factor and the fullscreen picture's place.
#include <win32/scaling.h>

#include <gtest/gtest.h>

namespace {

// The window's frame as this platform reports it: 3 pixels each side, a 19-pixel caption.
constexpr int kFrameWidth = 6;
// Top and bottom borders plus the caption: 3 + 3 + 19 = 25.
constexpr int kFrameHeight = 25;

// The reported scale is rounded first, then lowered until the scaled picture plus its frame fits
// the usable area. A reported 3 on 1920 by 1040 would need 1926 by 1465, so it drops to 2, which
// needs 1286 by 985. The result stays within 1 to 8, even where 1 does not fit.
TEST(WindowScale, TheDesktopsScaleRoundedAndLoweredToFit)
{
    struct Case {
        const char* name;
        double reported;
        int usableWidth;
        int usableHeight;
        int scale;
    };
    // The 3840 by 2100 rows have room for scale 3 (1926 by 1465), so they test the rounding alone.
    const Case cases[] = {
        {"none reported", 0.0, 3840, 2100, 1},
        {"negative", -2.0, 3840, 2100, 1},
        {"1", 1.0, 3840, 2100, 1},
        {"1.25 rounds down", 1.25, 3840, 2100, 1},
        {"1.5 rounds up", 1.5, 3840, 2100, 2},
        {"2 (Xft.dpi 192)", 2.0, 3840, 2100, 2},
        {"3", 3.0, 3840, 2100, 3},
        {"3 on a desktop of 1920 by 1040: 2 fits", 3.0, 1920, 1040, 2},
        {"2 on 1366 by 738: only 1 fits", 2.0, 1366, 738, 1},
        {"2, exactly the room it needs", 2.0, 1280 + kFrameWidth, 960 + kFrameHeight, 2},
        {"2, one pixel short in height", 2.0, 1280 + kFrameWidth, 960 + kFrameHeight - 1, 1},
        {"2 on a desktop smaller than the game", 2.0, 600, 400, 1},
        {"a silly 40", 40.0, 100000, 100000, 8},
    };
    for (const Case& c : cases) {
        // The frame is added once, unscaled: scale 2 needs 1280 + 6 by 960 + 25.
        EXPECT_EQ(Win32ChooseScale(c.reported, 640, 480, kFrameWidth, kFrameHeight, c.usableWidth, c.usableHeight),
                  c.scale)
            << c.name;
    }
}

TEST(FullscreenFit, LetterboxOnCommonScreens)
{
    struct Case {
        int screenWidth;
        int screenHeight;
        // Filled by position: x, y, width, height, wholeFactor, smooth.
        Win32PictureFit fit;
    };
    // The tighter side limits the size and the rest is split into two bands, with fractions
    // dropped: 320 by 200 gives a width of 200 * 4 / 3, rounded to 267, and x = 53 / 2 = 26.
    const Case cases[] = {
        // 2 fills 960 of 1080 rows (89%): smooth, from 2, to 1440 by 1080.
        {1920, 1080, {240, 0, 1440, 1080, 2, true}},
        // 2 fills 960 of 1024 rows (94%): exactly 2, bands above and below.
        {1280, 1024, {0, 32, 1280, 960, 2, false}},
        // 4 fills 1920 of 2160 rows (89%): smooth, from 4, to 2880 by 2160.
        {3840, 2160, {480, 0, 2880, 2160, 4, true}},
        {2560, 1440, {320, 0, 1920, 1440, 3, false}},
        {640, 480, {0, 0, 640, 480, 1, false}},
        {800, 600, {0, 0, 800, 600, 1, true}},
        // Smaller than the picture: shrunk smoothly.
        {320, 200, {26, 0, 267, 200, 1, true}},
        // Portrait: the width limits.
        {1080, 1920, {0, 555, 1080, 810, 1, true}},
    };
    for (const Case& c : cases) {
        Win32PictureFit fit = Win32FitPicture(640, 480, c.screenWidth, c.screenHeight);
        SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
        EXPECT_EQ(fit.x, c.fit.x);
        EXPECT_EQ(fit.y, c.fit.y);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
        // The whole factor is checked for smooth fits too: 1440 by 1080 is 2.25 times the picture,
        // yet it reports 2.
        EXPECT_EQ(fit.wholeFactor, c.fit.wholeFactor);
        EXPECT_EQ(fit.smooth, c.fit.smooth);
    }
}

}  // namespace

// The count is the larger of two needs, each rounded up: one thread per 640 by 480 pixels shown,
// and one per 1024 by 768 pixels of display. It is then held between 1 and the processor count.
TEST(RendererThreads, EnoughForTheWindowShownAndForItsDisplay)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int displayWidth;
        int displayHeight;
        int processors;
        int threads;
    };
    // Most rows give 15 processors so that the limit does not hide the computed need. For 640 by
    // 480 on 1920 by 1080 the window needs 1 and the display 2.64, hence 3. The last row's
    // 10,000,000,000 pixels exceed 32 bits.
    const Case cases[] = {
        {"640 by 480 at scale 1 on 1024 by 768", 640, 480, 1024, 768, 15, 1},
        {"a smaller window", 320, 240, 1024, 768, 15, 1},
        {"a hair over 640 by 480", 641, 480, 1024, 768, 15, 2},
        {"a display a hair over 1024 by 768", 640, 480, 1025, 768, 15, 2},
        {"no size, no display", 0, 0, 0, 0, 15, 1},
        {"a hair over 640 by 480 by 2", 1280, 481, 1280, 1024, 15, 3},
        {"scale 2", 1280, 960, 1920, 1080, 15, 4},
        {"640 by 480 on 1920 by 1080: enough to go fullscreen", 640, 480, 1920, 1080, 15, 3},
        {"640 by 480 on 3840 by 2160", 640, 480, 3840, 2160, 15, 11},
        {"scale 3", 1920, 1440, 2560, 1440, 15, 9},
        {"3840 by 2160 shown: all 15 processors", 3840, 2160, 3840, 2160, 15, 15},
        {"scale 2 on 2 processors", 1280, 960, 1920, 1080, 2, 2},
        {"one processor", 640, 480, 1024, 768, 1, 1},
        {"no processor count", 640, 480, 1024, 768, 0, 1},
        {"a huge size does not overflow", 100000, 100000, 100000, 100000, 64, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32RendererThreads(c.width, c.height, c.displayWidth, c.displayHeight, c.processors), c.threads)
            << c.name;
    }
}
