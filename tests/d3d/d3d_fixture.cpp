// d3d_fixture.cpp: the window, device, probes and tiny textures of the stand-in's tests.
#include "d3d_fixture.h"

#include "support/fuzz_seeds.h"
#include "tools/bench/bench_device.h"

#include <scripted.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Runs each drawing test on a fresh window and device and turns what was drawn into pixels a test
// can compare. SetUp resets the test controls, then creates window, Direct3D object and device in
// that order; TearDown releases the last two and checks that no object is left alive. Between them
// a test calls ClearAndBegin, sets states and draws, then EndFrame, which copies the back buffer
// into `frame` for Pixel to read.
LRESULT CALLBACK TestWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

::testing::AssertionResult ColourNear(DWORD got, DWORD want, int tolerance)
{
    // Compares all four bytes, alpha included. Signed ints keep a negative difference from
    // wrapping: with tolerance 2, 0x80 against 0x82 passes and against 0x83 fails.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((got >> shift) & 255);
        int b = int((want >> shift) & 255);
        if (a - b > tolerance || b - a > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "got %08X, want %08X", unsigned(got), unsigned(want));
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

void D3DFixture::SetUp()
{
    ScriptedReset();
    D3DTestResetControls();
    window = MakeWindow();
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params = GameParameters();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
}

void D3DFixture::TearDown()
{
    // TearDown also runs when an ASSERT ended SetUp early, so either pointer may still be null.
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
    if (d3d != nullptr) {
        d3d->Release();
        d3d = nullptr;
    }
    // Counted only after both releases; a texture or buffer the test still holds fails here.
    for (int kind = 0; kind < D3DTestObjectKindCount; ++kind) {
        EXPECT_EQ(D3DTestLiveCount(D3DTestObjectKind(kind)), 0) << "objects of kind " << kind << " left alive";
    }
    D3DTestResetControls();
}

HWND D3DFixture::MakeWindow()
{
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestWindowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "d3dtest";
    // The result is ignored because later tests in the same process find the class already
    // registered, and the window is created from that.
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "d3dtest", "d3d test", WS_OVERLAPPED, 0, 0, 640, 480, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (w != nullptr) {
        ShowWindow(w, SW_SHOW);
    }
    return w;
}

D3DPRESENT_PARAMETERS D3DFixture::GameParameters()
{
    return GamePresentParameters();
}

void D3DFixture::SetGameStates()
{
    SetFixedStates(device);
    D3DXMATRIX m;
    // A 60 degree vertical field of view (pi / 3) at 4:3, with depths 0.1 to 20 visible.
    D3DXMatrixPerspectiveFovLH(&m, 1.0471973f, 1.3333334f, 0.1f, 20.0f);
    device->SetTransform(D3DTS_PROJECTION, &m);
    D3DXMatrixIdentity(&m);
    device->SetTransform(D3DTS_VIEW, &m);
    device->SetTransform(D3DTS_WORLD, &m);
    device->SetVertexShader(kFvfWorld);
}

void D3DFixture::ReadBack()
{
    frame.assign(size_t(D3DTEST_BACKBUFFER_WIDTH) * D3DTEST_BACKBUFFER_HEIGHT, 0);
    ASSERT_TRUE(D3DTestReadBackBuffer(device, frame.data()));
}

DWORD D3DFixture::Pixel(int x, int y) const
{
    // Row-major index; `at` throws while `frame` is still empty, before the first ReadBack.
    return frame.at(size_t(y) * D3DTEST_BACKBUFFER_WIDTH + size_t(x));
}

// The caller owns the result and must release it. Only level 0 is filled here, whatever `levels`
// asks for.
IDirect3DTexture8* D3DFixture::MakeTexture(int width, int height, const std::function<DWORD(int, int)>& texel,
                                           UINT levels)
{
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(UINT(width), UINT(height), levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    if (texture == nullptr) {
        return nullptr;
    }
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < height; ++y) {
        // Pitch counts bytes and may exceed width * 4, so the row is found before the cast to
        // DWORD.
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < width; ++x) {
            row[x] = texel(x, y);
        }
    }
    texture->UnlockRect(0);
    return texture;
}

void D3DFixture::ClearAndBegin(DWORD colour)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
}

void D3DFixture::EndFrame()
{
    // The scene must end before the read; a failed ASSERT leaves only this helper, and the test
    // goes on.
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ReadBack();
}

std::string ScratchFolder()
{
    // Null outside a running test, so call this only from within one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("pellmoor-d3d-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';  // parameterised tests
        }
    }
    std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // Clears what an earlier run of the same test left.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

void WriteFixtureFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    KeepAsFuzzSeed(path, bytes);
    // Binary mode keeps a 0x0A byte from becoming 0x0D 0x0A on Windows.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
