// game_fixture.cpp: runs the real game for the graphics tests and keeps its presented frames.
#include "support/game_fixture.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "stage/stage.h"

#include <scripted.h>

#include <cmath>
#include <cstring>

namespace {

// The frame of the fixture now running, set in SetUp and null again after TearDown. The present
// hook is a plain function, so it reaches the fixture through this pointer.
std::vector<DWORD>* presentedFrame = nullptr;

// Runs at a present and copies the back buffer into the fixture's frame, replacing the one before,
// so after several frames the last picture is what the tests see.
void KeepPresentedFrame(IDirect3DDevice8* presenting, void*)
{
    if (presentedFrame != nullptr) {
        // The vector must have its full size before the read, which writes straight into its
        // storage.
        presentedFrame->assign(size_t(D3DTEST_BACKBUFFER_WIDTH) * D3DTEST_BACKBUFFER_HEIGHT, 0);
        D3DTestReadBackBuffer(presenting, presentedFrame->data());
    }
}

// A picture whose left half is one colour and right half another.
Picture HalvesPicture(int width, int height, uint32_t left, uint32_t right)
{
    Picture picture = SolidPicture(width, height, left);
    for (int y = 0; y < height; ++y) {
        for (int x = width / 2; x < width; ++x) {
            picture.pixels[size_t(y) * size_t(width) + size_t(x)] = right;
        }
    }
    return picture;
}

}  // namespace

// Clears what an earlier test left in the scripted backend and the Direct3D controls, then moves
// into a fresh folder. The frame pointer is set before the hook that uses it.
void GameFixture::SetUp()
{
    ScriptedReset();
    D3DTestResetControls();
    folder = std::make_unique<ScopedStageFolder>();
    frameCounter = 0;
    presentedFrame = &frame;
    D3DTestSetPresentHook(KeepPresentedFrame, nullptr);
}

void GameFixture::TearDown()
{
    // The game shuts down first, while its working folder and the hook are still in place; the
    // folder goes last, because its destructor deletes the files.
    if (started) {
        ShutdownGame();
        started = false;
    }
    D3DTestSetPresentHook(nullptr, nullptr);
    presentedFrame = nullptr;
    D3DTestResetControls();
    folder.reset();
}

void GameFixture::WriteGamePictures()
{
    WriteBmp("data/null.bmp", SolidPicture(8, 8, 0xFFFFFFFF));
    Picture title = SolidPicture(16, 16, kTitleTopLeft);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Splits at x = 8 and y = 8: the pixel (3, 12) is in the bottom left quarter, (8, 0)
            // in the top right one.
            uint32_t colour =
                y < 8 ? (x < 8 ? kTitleTopLeft : kTitleTopRight) : (x < 8 ? kTitleBottomLeft : kTitleBottomRight);
            title.pixels[size_t(y) * 16 + size_t(x)] = colour;
        }
    }
    WriteBmp("data/title.bmp", title);
    WriteDds("data/quillan.dds", HalvesPicture(16, 16, kPlayerFront, kPlayerBack));
    WriteDds("data/quillan2.dds", SolidPicture(16, 16, kEnemyColour));
    WriteDds("data/fai.dds", SolidPicture(16, 16, kGoalColour));
}

bool GameFixture::StartGame()
{
    if (!CreateMainWindow(GetModuleHandleA(NULL), SW_SHOWDEFAULT)) {
        return false;
    }
    if (!InitGame()) {
        return false;
    }
    // Set only once both calls have succeeded, and TearDown calls ShutdownGame only when it is
    // set.
    started = true;
    return true;
}

void GameFixture::RunFrames(int count, std::initializer_list<int> keys)
{
    BYTE table[256];
    std::memset(table, 0, sizeof table);
    for (int key : keys) {
        // The high bit marks a key as down, as in a Windows key state table. A key is an index
        // into the table, so it must be from 0 to 255.
        table[key] = 0x80;
    }
    for (int i = 0; i < count; ++i) {
        // The table is handed over again before each frame, so the keys stay held for the whole
        // run.
        ScriptedSetKeyTable(table);
        RunFrame();
    }
}

Rgb GameFixture::PixelAt(int x, int y) const
{
    // Before the first present there is no picture. A channel of -1 cannot come from a real pixel,
    // and it keeps HasWhiteIn false as well.
    if (frame.empty()) {
        return Rgb{-1, -1, -1};
    }
    // Rows are stored from the top without padding, so (10, 2) is word 2 * 640 + 10 = 1290. The
    // point must lie inside the back buffer.
    return ColourOf(frame[size_t(y) * D3DTEST_BACKBUFFER_WIDTH + size_t(x)]);
}

// The right and bottom edges are excluded, so a rectangle with left equal to right holds no pixel
// and gives false.
bool GameFixture::HasWhiteIn(int left, int top, int right, int bottom) const
{
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            Rgb c = PixelAt(x, y);
            if (c.r >= 250 && c.g >= 250 && c.b >= 250) {
                return true;
            }
        }
    }
    return false;
}

// Repeats the camera mathematics apart from the rendering: builds the view and projection
// matrices, takes the point through both and maps the result to pixels.
bool ProjectToScreen(const D3DXVECTOR3& point, const D3DXVECTOR3& eye, float yaw, float pitch, float* x, float* y,
                     float* depth)
{
    // Yaw turns about the y axis and pitch lifts the view: both 0 look along (0, 0, 1), and a yaw
    // of a quarter turn looks along +x.
    D3DXVECTOR3 direction(float(std::cos(double(pitch)) * std::sin(double(yaw))), float(std::sin(double(pitch))),
                          float(std::cos(double(pitch)) * std::cos(double(yaw))));
    D3DXVECTOR3 at = eye + direction;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The vertical field of view is 60 degrees in radians, with the near plane at 0.1 and the far
    // plane at 20.
    D3DXMatrixPerspectiveFovLH(&projection, 1.0471973f, 640.0f / 480.0f, 0.1f, 20.0f);
    double v[4] = {point.x, point.y, point.z, 1.0};
    double e[4];
    for (int c = 0; c < 4; ++c) {
        // Direct3D multiplies a row vector by the matrix, so the sum runs down column c.
        e[c] = v[0] * view.m[0][c] + v[1] * view.m[1][c] + v[2] * view.m[2][c] + v[3] * view.m[3][c];
    }
    double clip[4];
    for (int c = 0; c < 4; ++c) {
        clip[c] = e[0] * projection.m[0][c] + e[1] * projection.m[1][c] + e[2] * projection.m[2][c] +
                  e[3] * projection.m[3][c];
    }
    *depth = float(e[2]);
    // With this projection, clip w equals the eye space depth, so zero or less means at or behind
    // the eye. The depth is already stored by then, but *x and *y stay unset.
    if (clip[3] <= 0.0) {
        return false;
    }
    *x = float((clip[0] / clip[3] + 1.0) * 0.5 * 640.0);
    *y = float((1.0 - clip[1] / clip[3]) * 0.5 * 480.0);
    // A point straight ahead has clip x and y of 0 and lands on (320, 240). Only the screen edges
    // are tested here, so a point beyond the far plane can still give true.
    return *x >= 0.0f && *x < 640.0f && *y >= 0.0f && *y < 480.0f;
}

Rgb ColourOf(uint32_t argb)
{
    // Alpha is dropped: 0xFFC02000 becomes (192, 32, 0).
    return Rgb{int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

::testing::AssertionResult NearColour(const Rgb& actual, const Rgb& expected, int tolerance)
{
    // The tolerance is inclusive and applies to each channel on its own: with 8, a difference of 8
    // passes and 9 in one channel fails.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ") within " << tolerance;
}

uint32_t FirstTexel(IDirect3DTexture8* texture)
{
    D3DLOCKED_RECT locked;
    if (texture == nullptr || FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        return 0;
    }
    uint32_t texel = 0;
    // Takes the first four bytes of the level as they lie in memory, which is an ARGB word only
    // for a 32-bit format.
    std::memcpy(&texel, locked.pBits, sizeof texel);
    // The level must be unlocked before returning, which is why the texel is copied out first.
    texture->UnlockRect(0);
    return texel;
}
