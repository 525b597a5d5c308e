// font_test.cpp: D3DXCreateFontIndirect with the game's description and DrawTextA on the back
// buffer: placement, centring, clipping, lines, colour, and the device's state afterwards.
#include "d3d_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

// "ＭＳ ゴシック" in code page 932.
const char kGothicFace[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

LOGFONTA GameFont(LONG height)
{
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = 500;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::memcpy(lf.lfFaceName, kGothicFace, sizeof kGothicFace);
    return lf;
}

// The box of pixels that differ from the clear colour; empty when none does.
struct Ink {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;  // exclusive
    int bottom = -1;
    int brightest = 0;
    bool Empty() const
    {
        return right < 0;
    }
};

class Fonts : public D3DFixture {
protected:
    void SetUp() override
    {
        D3DFixture::SetUp();
        LOGFONTA small = GameFont(20);
        LOGFONTA large = GameFont(40);
        ASSERT_EQ(D3DXCreateFontIndirect(device, &small, &smallFont), D3D_OK);
        ASSERT_EQ(D3DXCreateFontIndirect(device, &large, &largeFont), D3D_OK);
    }
    void TearDown() override
    {
        if (largeFont != nullptr) {
            largeFont->Release();
        }
        if (smallFont != nullptr) {
            smallFont->Release();
        }
        D3DFixture::TearDown();
    }

    // Clears, draws one text and reads back where it went.
    Ink Draw(ID3DXFont* font, const char* text, RECT rect, DWORD format, DWORD colour = 0xFFFFFFFF)
    {
        ClearAndBegin();
        font->DrawTextA(text, -1, &rect, format, colour);
        EndFrame();
        return InkOf();
    }

    Ink InkOf() const
    {
        Ink ink;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                DWORD p = Pixel(x, y);
                if (p == kClearColour) {
                    continue;
                }
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
                ink.brightest = std::max(ink.brightest, int((p >> 16) & 255));
            }
        }
        return ink;
    }

    ID3DXFont* smallFont = nullptr;
    ID3DXFont* largeFont = nullptr;
};

TEST_F(Fonts, WhiteTextLandsInsideItsRectangle)
{
    Ink ink = Draw(smallFont, "PUSH ENTER KEY", RECT{10, 10, 640, 480}, DT_LEFT);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.brightest, 250);  // opaque white at the glyphs' cores
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.left, 14);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 30);          // one cell of 20
    EXPECT_GT(ink.right, 10 + 14 * 7);  // fourteen characters of a 20-pixel fixed-pitch font
    EXPECT_LT(ink.right, 10 + 14 * 12);
}

TEST_F(Fonts, CentredLinesShareTheRectanglesMiddle)
{
    Ink full = Draw(largeFont, "STAGE CLEAR", RECT{0, 220, 640, 480}, DT_CENTER);
    ASSERT_FALSE(full.Empty());
    EXPECT_NEAR((full.left + full.right) / 2.0, 320.0, 4.0);
    EXPECT_GE(full.top, 220);
    EXPECT_LE(full.bottom, 260);
    // Moving the left edge by 100 moves a centred line by 50.
    Ink narrower = Draw(largeFont, "STAGE CLEAR", RECT{100, 220, 640, 480}, DT_CENTER);
    EXPECT_EQ(narrower.left - full.left, 50);
    EXPECT_EQ(narrower.right - full.right, 50);
    // Each of several lines is centred on its own: a short line under a long one.
    Ink two = Draw(largeFont, "STAGE CLEAR\nOK", RECT{0, 220, 640, 480}, DT_CENTER);
    EXPECT_GT(two.bottom, 260);
    int lowLeft = 640;
    int lowRight = 0;
    for (int y = 262; y < 300; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (Pixel(x, y) != kClearColour) {
                lowLeft = std::min(lowLeft, x);
                lowRight = std::max(lowRight, x + 1);
            }
        }
    }
    EXPECT_NEAR((lowLeft + lowRight) / 2.0, 320.0, 4.0);
    EXPECT_GT(lowLeft, full.left + 60);
}

// Text that does not fit is cut at the rectangle's edge, not moved or wrapped.
TEST_F(Fonts, ClippingCutsAtTheRightAndBottomEdges)
{
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Draw(smallFont, text, RECT{10, 10, 640, 480}, DT_LEFT);
    std::vector<DWORD> unclipped = frame;
    Ink cut = Draw(smallFont, text, RECT{10, 10, 100, 480}, DT_LEFT);
    EXPECT_LE(cut.right, 100);
    EXPECT_GE(cut.right, 96);
    EXPECT_LE(cut.bottom, 30);  // nothing wrapped onto a second line
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 100; ++x) {
            EXPECT_EQ(Pixel(x, y), unclipped[size_t(y) * 640 + x]) << x << ", " << y;
        }
    }
    Ink low = Draw(smallFont, "AB\nCD", RECT{10, 10, 640, 22}, DT_LEFT);
    EXPECT_LE(low.bottom, 22);
}

TEST_F(Fonts, LinesBreakOnNewlineOneCellApart)
{
    Ink one = Draw(smallFont, "AB", RECT{10, 10, 640, 480}, DT_LEFT);
    Ink two = Draw(smallFont, "AB\nAB", RECT{10, 10, 640, 480}, DT_LEFT);
    EXPECT_EQ(two.left, one.left);
    EXPECT_EQ(two.right, one.right);
    EXPECT_EQ(two.top, one.top);
    EXPECT_EQ(two.bottom, one.bottom + 20);
    RECT rect = {10, 10, 640, 480};
    ClearAndBegin();
    EXPECT_EQ(smallFont->DrawTextA("A\nB\nC", -1, &rect, DT_LEFT, 0xFFFFFFFF), 60);
    device->EndScene();
}

TEST_F(Fonts, ColourAlphaAndJapaneseText)
{
    Ink half = Draw(smallFont, "H", RECT{10, 10, 640, 480}, DT_LEFT, 0x80FFFFFF);
    ASSERT_FALSE(half.Empty());
    EXPECT_NEAR(half.brightest, 128, 4);  // half of white over a clear red of 0
    // "ゲーム" in code page 932.
    Ink japanese = Draw(largeFont, "\x83\x51\x81\x5b\x83\x80", RECT{10, 10, 640, 480}, DT_LEFT);
    ASSERT_FALSE(japanese.Empty());
    EXPECT_GT(japanese.right - japanese.left, 3 * 30);  // three full-width characters
}

// The font draws with its own state and the game's comes back for the next draw.
TEST_F(Fonts, DeviceStateSurvivesText)
{
    IDirect3DTexture8* texture = MakeTexture(2, 2, [](int, int) { return 0x80FFFFFFu; });
    ClearAndBegin();
    SetGameStates();
    device->SetTexture(0, texture);
    RECT rect = {10, 10, 640, 480};
    smallFont->DrawTextA("PUSH ENTER KEY", -1, &rect, DT_LEFT, 0xFFFFFFFF);
    WorldVertex v[4] = {{-1, 1, 4, 0xFFFFFFFF, 0, 0},
                        {1, 1, 4, 0xFFFFFFFF, 1, 0},
                        {1, -1, 4, 0xFFFFFFFF, 1, 1},
                        {-1, -1, 4, 0xFFFFFFFF, 0, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex));
    // Counter-clockwise: still culled.
    WorldVertex back[3] = {{-3, 1, 4, 0xFFFF0000, 0, 0}, {-3, -1, 4, 0xFFFF0000, 0, 0}, {-2, 1, 4, 0xFFFF0000, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, back, sizeof(WorldVertex));
    EndFrame();
    EXPECT_PIXEL(320, 240, 0xFF80A0A0, 2);  // blended as before the text
    EXPECT_PIXEL(80, 250, kClearColour, 0);
    texture->Release();
}

TEST_F(Fonts, NoFontFoundIsAFailure)
{
    D3DTestHideFonts(true);
    LOGFONTA lf = GameFont(20);
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(0x1234);
    EXPECT_TRUE(FAILED(D3DXCreateFontIndirect(device, &lf, &font)));
    EXPECT_EQ(font, reinterpret_cast<ID3DXFont*>(0x1234));
    EXPECT_EQ(D3DTestLiveCount(D3DTestFont), 2);  // the fixture's two
    D3DTestHideFonts(false);
}

}  // namespace
