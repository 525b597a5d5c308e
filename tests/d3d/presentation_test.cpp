// presentation_test.cpp: the picture as the window shows it: at the desktop's whole factor
// every pixel of the 640 by 480 back buffer becomes an exact square, and the program still
// sees its 640 by 480 client area.
#include <d3d8.h>
#include <d3d8_test.h>
#include <win32/scripted.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Both tests open the same window and device on a scripted desktop, paint flat rectangles with
// Clear, present them and compare what the window shows with the expected picture, pixel by pixel.
// The scripted scale or display size is set after the resets and before the window is opened. The
// fixture holds the two Direct3D pointers that OpenGameWindow fills in, and releases them at the
// end. Comparisons drop the top byte of each pixel, so alpha never counts.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class Presentation : public ::testing::TestWithParam<int> {
protected:
    // Runs after a failed assertion too, when either pointer may still be null. The device goes
    // before the object that created it.
    void TearDown() override
    {
        if (device != nullptr) {
            device->Release();
        }
        if (d3d != nullptr) {
            d3d->Release();
        }
        ScriptedReset();
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

// The game's window and device, as the game makes them.
void OpenGameWindow(IDirect3D8** d3d, IDirect3DDevice8** device)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "template";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    // The size given is that of the whole window, so the frame on both sides and the caption are
    // added to leave a client area of 640 by 480.
    HWND window = CreateWindowExA(0, "template", "pellmoor", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                  640 + 2 * GetSystemMetrics(SM_CXDLGFRAME),
                                  480 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION), NULL,
                                  NULL, NULL, NULL);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);

    *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(*d3d, nullptr);
    D3DDISPLAYMODE mode;
    (*d3d)->GetAdapterDisplayMode(0, &mode);
    D3DPRESENT_PARAMETERS params = {};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    // A windowed device of Direct3D 8 takes the display's current format.
    params.BackBufferFormat = mode.Format;
    params.BackBufferCount = 1;
    // Direct3D 8 accepts a source rectangle in Present only with this swap effect, and both tests
    // pass one.
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ((*d3d)->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, device),
              D3D_OK);
}

TEST_P(Presentation, EveryPixelAnExactSquareAtTheWholeFactor)
{
    const int factor = GetParam();
    ScriptedReset();
    D3DTestResetControls();
    ScriptedSetWindowScale(factor);
    OpenGameWindow(&d3d, &device);
    // An assertion that fails inside OpenGameWindow leaves only that function, so the caller has
    // to check for itself.
    ASSERT_NE(device, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(D3DTestWindowSize(device, &width, &height));
    ASSERT_EQ(width, 640 * factor);
    ASSERT_EQ(height, 480 * factor);

    // Single pixels, a one-pixel column and row, and the corners, in colours of their own.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
    std::vector<D3DRECT> dots;
    for (int i = 0; i < 40; i++) {
        // 97 shares no factor with 640, nor 61 with 480, so no two of the 40 dots lie in the same
        // column or row. Dot 0 is the top left corner; dot 7 is at (39, 427).
        LONG x = (i * 97) % 640;
        LONG y = (i * 61) % 480;
        dots.push_back({x, y, x + 1, y + 1});
    }
    dots.push_back({321, 0, 322, 480});
    dots.push_back({0, 241, 640, 242});
    dots.push_back({639, 479, 640, 480});
    for (size_t i = 0; i < dots.size(); i++) {
        // The index reaches 42, too small for one channel to carry into the next, so each
        // rectangle has its own colour; number 2 gets 0xFF0A0682. Where rectangles cross, the
        // later one stays.
        device->Clear(1, &dots[i], D3DCLEAR_TARGET, 0xFF000000u | DWORD(i * 0x050301 + 0x80), 1.0f, 0);
    }
    // Read before Present, this is the reference, so the comparison tests only the enlargement and
    // not the clears.
    std::vector<DWORD> back(640 * 480);
    ASSERT_TRUE(D3DTestReadBackBuffer(device, back.data()));
    RECT whole = {0, 0, 640, 480};
    ASSERT_EQ(device->Present(nullptr, &whole, nullptr, nullptr), D3D_OK);

    std::vector<DWORD> shown(size_t(width) * height);
    ASSERT_TRUE(D3DTestReadWindow(device, shown.data()));
    int wrong = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Whole division sends each square of window pixels to one source pixel: at factor 3,
            // columns 6, 7 and 8 all read column 2.
            DWORD want = back[size_t(y / factor) * 640 + size_t(x / factor)] & 0xFFFFFF;
            DWORD got = shown[size_t(y) * width + size_t(x)] & 0xFFFFFF;
            // Every wrong pixel is counted, but only the first five are reported.
            if (got != want && wrong++ < 5) {
                ADD_FAILURE() << "window pixel " << x << ", " << y << ": " << std::hex << got << " for " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, Presentation, ::testing::Values(1, 2, 3));

// Takes over the pointers and the clean-up but has no factor, so its tests must not call GetParam.
class Fullscreen : public Presentation {};

// Fullscreen: the picture where the letterbox puts it, black around it; at 1280 by 1024 an
// exact factor of 2, at 1920 by 1080 smoothed to 1440 by 1080.
TEST_F(Fullscreen, LetterboxedWithBlackAround)
{
    struct Case {
        int width, height;
        RECT picture;
        bool exact;
    };
    // Twice 480 is 960, which leaves 64 of 1024 rows, 32 above and 32 below. 1080 / 480 is 2.25,
    // so the width is 1440 and 240 columns stay black on each side.
    const Case cases[] = {{1280, 1024, {0, 32, 1280, 992}, true}, {1920, 1080, {240, 0, 1680, 1080}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // From the second case on, the previous device is released first. Nulling the pointers
        // keeps TearDown from releasing them again if the next opening fails.
        if (device != nullptr) {
            device->Release();
            d3d->Release();
            device = nullptr;
            d3d = nullptr;
        }
        ScriptedReset();
        D3DTestResetControls();
        ScriptedSetFullscreenDisplay(c.width, c.height);
        OpenGameWindow(&d3d, &device);
        ASSERT_NE(device, nullptr);
        // Left half one colour, right half another.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3060C0, 1.0f, 0);
        D3DRECT right = {320, 0, 640, 480};
        device->Clear(1, &right, D3DCLEAR_TARGET, 0xFFC06030, 1.0f, 0);
        RECT whole = {0, 0, 640, 480};
        ASSERT_EQ(device->Present(nullptr, &whole, nullptr, nullptr), D3D_OK);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(D3DTestWindowSize(device, &width, &height));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        std::vector<DWORD> shown(size_t(width) * height);
        ASSERT_TRUE(D3DTestReadWindow(device, shown.data()));
        int wrong = 0;
        // The back buffer's column 320 lands here: 640 in the first case, 960 in the second.
        int middle = int(c.picture.left + c.picture.right) / 2;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                bool inside = x >= c.picture.left && x < c.picture.right && y >= c.picture.top && y < c.picture.bottom;
                DWORD got = shown[size_t(y) * width + size_t(x)] & 0xFFFFFF;
                DWORD want = !inside ? 0 : x < middle ? 0x3060C0 : 0xC06030;
                // A smooth enlargement blends the two halves where they meet.
                bool seam = !c.exact && inside && x >= middle - 2 && x < middle + 2;
                if (!seam && got != want && wrong++ < 5) {
                    ADD_FAILURE() << "screen pixel " << x << ", " << y << ": " << std::hex << got << " for " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
