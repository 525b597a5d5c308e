// lifecycle_test.cpp: the Direct3D object and device's life: creation and its requested
// failures, presenting, the lost device and its reset, reference counts and refused states.
#include "d3d_fixture.h"

#include <cstring>

namespace {

const DWORD kWhite = 0xFFFFFFFF;

// The corners run clockwise on the screen from the top right, so both triangles of the fan, (0, 1,
// 2) and (0, 2, 3), survive the default culling of counter-clockwise faces. White vertices leave a
// texture's colours unchanged when the two are multiplied.
void FullQuad(ScreenVertex (&v)[4])
{
    v[0] = {640, 0, 0, 1, kWhite, 1, 0};
    v[1] = {640, 480, 0, 1, kWhite, 1, 1};
    v[2] = {0, 480, 0, 1, kWhite, 0, 1};
    v[3] = {0, 0, 0, 1, kWhite, 0, 0};
}

class Lifecycle : public D3DFixture {
protected:
    // The whole screen drawn with the texture in stage 0.
    void DrawFull(IDirect3DTexture8* texture)
    {
        ClearAndBegin();
        SetGameStates();
        // Other tests draw world vertices with no format set after SetGameStates, so screen
        // vertices need theirs named here.
        device->SetVertexShader(kFvfScreen);
        device->SetTexture(0, texture);
        ScreenVertex v[4];
        FullQuad(v);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), D3D_OK);
        EndFrame();
    }
};

TEST_F(Lifecycle, Direct3DCreate8AcceptsOnlyVersion120)
{
    for (UINT version : {0u, 119u, 121u, 220u}) {
        EXPECT_EQ(Direct3DCreate8(version), nullptr) << version;
    }
    // With this switch on, even version 120 gives null; it must go off again before the last
    // creation.
    D3DTestFailDirect3DCreate(true);
    EXPECT_EQ(Direct3DCreate8(120), nullptr);
    D3DTestFailDirect3DCreate(false);
    IDirect3D8* second = Direct3DCreate8(120);
    ASSERT_NE(second, nullptr);
    second->Release();
}

TEST_F(Lifecycle, DisplayModeIsThirtyTwoOrSixteenBits)
{
    D3DDISPLAYMODE mode;
    std::memset(&mode, 0, sizeof mode);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_TRUE(mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_R5G6B5) << mode.Format;
    EXPECT_GT(mode.Width, 0u);
    EXPECT_GT(mode.Height, 0u);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
}

TEST_F(Lifecycle, CreateDeviceFailuresAreNegative)
{
    D3DPRESENT_PARAMETERS params = GameParameters();
    IDirect3DDevice8* other = nullptr;
    // No window to draw on.
    EXPECT_TRUE(
        FAILED(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &other)));
    EXPECT_EQ(other, nullptr);
    // A requested failure, then the same call succeeds; both are recorded.
    D3DTestResetControls();
    // One failure is asked for: the HAL call below uses it up and the REF call goes through. Their
    // different types and flags let the two records be told apart.
    D3DTestFailCreateDevice(1);
    HWND second = MakeWindow();
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, second, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &other),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, second, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &other),
              D3D_OK);
    ASSERT_EQ(D3DTestCreateDeviceCallCount(), 2);
    D3DDEVTYPE type;
    DWORD flags;
    ASSERT_TRUE(D3DTestCreateDeviceCall(0, &type, &flags));
    EXPECT_EQ(type, D3DDEVTYPE_HAL);
    EXPECT_EQ(flags, DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    ASSERT_TRUE(D3DTestCreateDeviceCall(1, &type, &flags));
    EXPECT_EQ(type, D3DDEVTYPE_REF);
    // The fixture's device and this one: the failed calls left none behind. The count has to come
    // before the release.
    EXPECT_EQ(D3DTestLiveCount(D3DTestDevice), 2);
    other->Release();
}

struct HookRecord {
    int calls;
    DWORD centre;
};

// Runs during Present with the pointer given to D3DTestSetPresentHook. If the read fails, the call
// is still counted but centre keeps its starting 0, so the test's colour check fails.
void RecordPresent(IDirect3DDevice8* presenting, void* context)
{
    HookRecord* record = static_cast<HookRecord*>(context);
    std::vector<DWORD> pixels(size_t(D3DTEST_BACKBUFFER_WIDTH) * D3DTEST_BACKBUFFER_HEIGHT);
    if (D3DTestReadBackBuffer(presenting, pixels.data())) {
        record->centre = pixels[240 * 640 + 320];
    }
    ++record->calls;
}

TEST_F(Lifecycle, PresentShowsTheFrameToTheHook)
{
    HookRecord record = {0, 0};
    D3DTestSetPresentHook(RecordPresent, &record);
    ClearAndBegin(0xFF123456);
    device->EndScene();
    RECT dest = {0, 0, 640, 480};
    EXPECT_EQ(device->Present(nullptr, &dest, window, nullptr), D3D_OK);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.centre, 0xFF123456u);
    EXPECT_EQ(D3DTestPresentCount(), 1);
}

// The game's lost-device road: Present reports the loss, Reset fails while asked to and
// then succeeds; managed textures and buffers come through with their contents.
TEST_F(Lifecycle, LostDeviceResetKeepsManagedResources)
{
    IDirect3DTexture8* texture = MakeTexture(2, 2, [](int, int) { return 0xFF3080C0u; });
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(WorldVertex), 0, kFvfWorld, D3DPOOL_MANAGED, &buffer), D3D_OK);
    D3DPRESENT_PARAMETERS params = GameParameters();

    D3DTestLoseDevice();
    // The loss shows in two ways: Present reports the device lost, while TestCooperativeLevel says
    // it is ready to be reset.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DTestFailReset(1);
    EXPECT_TRUE(FAILED(device->Reset(&params)));
    // The failed Reset left the device lost. The one failure asked for is now used up, so the next
    // Reset works.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Not the default value, so that the read after Reset can tell a restored state from one never
    // changed.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3DTestResetCount(), 2);

    // Reset returns the states to their defaults.
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));

    // Nothing has filled the texture again since the loss, so the right colour here means its
    // contents came through.
    DrawFull(texture);
    EXPECT_PIXEL(320, 240, 0xFF3080C0, 1);
    BYTE* bytes = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    buffer->Release();
    texture->Release();
}

// SetTexture holds its own reference: the texture the game released stays drawable until
// it is replaced.
TEST_F(Lifecycle, BoundTextureOutlivesTheGamesRelease)
{
    IDirect3DTexture8* texture = MakeTexture(2, 2, [](int, int) { return 0xFFC04020u; });
    ClearAndBegin();
    device->SetTexture(0, texture);
    device->EndScene();
    // Release returns the references left, here the device's one. From now on the pointer is good
    // only while the texture stays bound.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), 1);
    ScreenVertex v[4];
    FullQuad(v);
    ClearAndBegin();
    // The texture is not set again: the draw relies on SetGameStates and the new scene leaving
    // stage 0 as it was.
    SetGameStates();
    device->SetVertexShader(kFvfScreen);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
    EndFrame();
    EXPECT_PIXEL(100, 100, 0xFFC04020, 1);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), 0);
}

// SetStreamSource holds a reference too; DrawPrimitiveUP empties stream 0 as on Windows.
TEST_F(Lifecycle, StreamSourceReferenceAndDrawPrimitiveUPEmptiesIt)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(WorldVertex), 0, kFvfWorld, D3DPOOL_MANAGED, &buffer), D3D_OK);
    device->SetStreamSource(0, buffer, sizeof(WorldVertex));
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), 1);
    ClearAndBegin();
    SetGameStates();
    // Six vertices make the two triangles. The test never filled the buffer, so this checks that
    // the draw is accepted, not what it shows.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // All three corners coincide, so the triangle covers no pixel; the draw matters for its effect
    // on stream 0. The device holds the last reference by now, so emptying the stream frees the
    // buffer, and the pointer must not be used afterwards.
    WorldVertex v[3] = {};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(WorldVertex));
    EXPECT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    device->EndScene();
}

// A texture released after its device keeps its memory copy and goes cleanly.
TEST_F(Lifecycle, ResourcesMayOutliveTheDevice)
{
    IDirect3DTexture8* texture = MakeTexture(4, 4, [](int, int) { return 0xFF010203u; });
    // Bound so that the dying device has a reference to give back; the test's own reference keeps
    // the texture alive.
    device->SetTexture(0, texture);
    device->Release();
    device = nullptr;
    EXPECT_EQ(D3DTestLiveCount(D3DTestDevice), 0);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(*static_cast<DWORD*>(locked.pBits), 0xFF010203u);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    texture->Release();
}

// States the stand-in does not draw are refused, not guessed at.
TEST_F(Lifecycle, UndrawnStatesAreRefused)
{
    EXPECT_EQ(device->SetRenderState(D3DRS_STENCILENABLE, TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, 7), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(3), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), D3DERR_INVALIDCALL);
    // Stage 0 accepts this same operation; it is the stage that is refused here.
    EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZB2 | D3DFVF_DIFFUSE), D3DERR_INVALIDCALL);
    // A refused value must not be stored either: after the refused 7 the mode is still the
    // default.
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
}

// A back buffer that is not the window's size is the device's own, copied at Present; it
// draws as the window's own does.
TEST_F(Lifecycle, BackBufferOfItsOwnWhenTheWindowDoesNotFit)
{
    D3DPRESENT_PARAMETERS params = GameParameters();
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 240;
    HWND second = MakeWindow();
    IDirect3DDevice8* small = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, second, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &small),
              D3D_OK);
    // Right and bottom are exclusive: the rectangle covers columns 0 to 9 and rows 0 to 4, so (9,
    // 4) turns red while (10, 4) and (9, 5) keep the clear colour.
    D3DRECT corner = {0, 0, 10, 5};
    ASSERT_EQ(small->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0), D3D_OK);
    ASSERT_EQ(small->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    small->BeginScene();
    small->SetVertexShader(kFvfScreen);
    small->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Pixel centres lie on whole coordinates, and left and top edges belong to the shape, so the
    // quad from (10, 20) to (30, 25) fills columns 10 to 29 and rows 20 to 24. The points checked
    // below stand on either side of those edges.
    ScreenVertex v[4] = {{30, 20, 0, 1, kWhite, 1, 0},
                         {30, 25, 0, 1, kWhite, 1, 1},
                         {10, 25, 0, 1, kWhite, 0, 1},
                         {10, 20, 0, 1, kWhite, 0, 0}};
    small->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
    small->EndScene();
    std::vector<DWORD> pixels(320 * 240);
    ASSERT_TRUE(D3DTestReadBackBuffer(small, pixels.data()));
    auto at = [&](int x, int y) { return pixels[size_t(y) * 320 + size_t(x)]; };
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(9, 4), 0xFFFF0000u);
    EXPECT_EQ(at(10, 4), kClearColour);
    EXPECT_EQ(at(9, 5), kClearColour);
    EXPECT_EQ(at(10, 20), kWhite);
    EXPECT_EQ(at(29, 24), kWhite);
    EXPECT_EQ(at(30, 24), kClearColour);
    EXPECT_EQ(at(29, 25), kClearColour);
    EXPECT_EQ(at(9, 20), kClearColour);
    EXPECT_EQ(at(10, 19), kClearColour);
    EXPECT_EQ(small->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    small->Release();
}

TEST_F(Lifecycle, TextureLevelsAndLocks)
{
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the full chain. Sizes halve, rounding down but not below 1: 5x3, 2x1,
    // 1x1, which makes three levels, numbered 0 to 2.
    ASSERT_EQ(device->CreateTexture(5, 3, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Five texels of 4 bytes, with no padding at the row's end.
    EXPECT_EQ(locked.Pitch, 20);
    // A level takes one lock at a time, and an unlock needs a lock before it, so the second of
    // each is refused.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

}  // namespace
