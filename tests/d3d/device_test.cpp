// device_test.cpp: the device's drawing through the real stand-in, probed pixel by pixel:
// clearing, screen quads, transforms, culling, depth, fog and blending.
#include "d3d_fixture.h"

#include <cmath>
#include <cstring>

namespace {

DWORD Solid(DWORD colour)
{
    (void)colour;
    return colour;
}

// Channel-wise a * b / 255, as texture times diffuse.
DWORD Modulate(DWORD a, DWORD b)
{
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        DWORD x = (a >> shift) & 255;
        DWORD y = (b >> shift) & 255;
        out |= DWORD(std::lround(double(x) * y / 255.0)) << shift;
    }
    return out;
}

// Colour channels of `src` over `dst` with weight `alpha` (0..1); the result opaque.
DWORD Mix(DWORD src, DWORD dst, double alpha)
{
    DWORD out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        double x = (src >> shift) & 255;
        double y = (dst >> shift) & 255;
        out |= DWORD(std::lround(x * alpha + y * (1.0 - alpha))) << shift;
    }
    return out;
}

// A quad facing the eye (clockwise on screen) at depth z, from (x0, y0) to (x1, y1).
void WorldQuad(WorldVertex (&v)[4], float x0, float y0, float x1, float y1, float z, DWORD diffuse)
{
    v[0] = {x0, y1, z, diffuse, 0.0f, 0.0f};
    v[1] = {x1, y1, z, diffuse, 1.0f, 0.0f};
    v[2] = {x1, y0, z, diffuse, 1.0f, 1.0f};
    v[3] = {x0, y0, z, diffuse, 0.0f, 1.0f};
}

// Where a world point lands on the back buffer, in Direct3D pixel coordinates.
void Project(const D3DXMATRIX& view, const D3DXMATRIX& projection, float x, float y, float z, double* px, double* py)
{
    D3DXMATRIX vp;
    D3DXMatrixMultiply(&vp, &view, &projection);
    double in[4] = {x, y, z, 1.0};
    double out[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[c] += in[r] * vp.m[r][c];
        }
    }
    *px = (out[0] / out[3] + 1.0) * 320.0 - 0.5;
    *py = (1.0 - out[1] / out[3]) * 240.0 - 0.5;
}

class DeviceDrawing : public D3DFixture {};

TEST_F(DeviceDrawing, ClearFillsEveryPixel)
{
    ClearAndBegin(kClearColour);
    EndFrame();
    int wrong = 0;
    for (DWORD p : frame) {
        wrong += p != kClearColour ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_PIXEL(0, 0, kClearColour, 0);
    EXPECT_PIXEL(639, 479, kClearColour, 0);
}

// The title quad: every pixel covered once (half alpha shows a second cover), each pixel
// sampling its texture at u = x / 640, v = y / 480, filtered linearly with wrapping.
TEST_F(DeviceDrawing, ScreenQuadCoversEachPixelOnceAndSamplesAtPixelCentres)
{
    const int tw = 4;
    const int th = 2;
    const DWORD texels[th][tw] = {{0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
                                  {0xFFFFFFFF, 0xFF808000, 0xFF008080, 0xFF800080}};
    IDirect3DTexture8* texture = MakeTexture(tw, th, [&](int x, int y) { return texels[y][x]; });
    ASSERT_NE(texture, nullptr);
    ClearAndBegin();
    SetGameStates();
    device->SetVertexShader(kFvfScreen);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetTexture(0, texture);
    const DWORD colour = 0x80FFFFFF;
    ScreenVertex v[4] = {{640, 0, 0, 1, colour, 1, 0},
                         {640, 480, 0, 1, colour, 1, 1},
                         {0, 480, 0, 1, colour, 0, 1},
                         {0, 0, 0, 1, colour, 0, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), D3D_OK);
    EndFrame();

    const double alpha = 128.0 / 255.0;
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            double s = double(x) / 640.0 * tw - 0.5;
            double t = double(y) / 480.0 * th - 0.5;
            int s0 = int(std::floor(s));
            int t0 = int(std::floor(t));
            double fs = s - s0;
            double ft = t - t0;
            DWORD want = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                auto at = [&](int i, int j) {
                    return double((texels[((j % th) + th) % th][((i % tw) + tw) % tw] >> shift) & 255);
                };
                double c = (1 - fs) * (1 - ft) * at(s0, t0) + fs * (1 - ft) * at(s0 + 1, t0) +
                           (1 - fs) * ft * at(s0, t0 + 1) + fs * ft * at(s0 + 1, t0 + 1);
                double blended = c * alpha + double((kClearColour >> shift) & 255) * (1 - alpha);
                want |= DWORD(std::lround(blended)) << shift;
            }
            if (!ColourNear(Pixel(x, y), want, 3)) {
                if (wrong < 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << ColourNear(Pixel(x, y), want, 3).message();
                }
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    texture->Release();
}

// Left-handed, +x to the right and +y up on screen, through the D3DX view and projection.
TEST_F(DeviceDrawing, WorldQuadLandsWhereViewAndProjectionPutIt)
{
    const DWORD texel = 0xFFC08040;
    const DWORD grey = 0xFF808080;
    IDirect3DTexture8* texture = MakeTexture(
        4, 4, [&](int, int) { return Solid(texel); }, 0);
    ClearAndBegin();
    SetGameStates();
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR3 eye(1.0f, 0.5f, -3.0f);
    D3DXVECTOR3 at(1.0f, 0.5f, 0.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0471973f, 1.3333334f, 0.1f, 20.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTexture(0, texture);
    // Right of and above the eye's line of sight, at eye depth 4.
    WorldVertex v[4];
    WorldQuad(v, 1.5f, 0.75f, 2.5f, 1.5f, 1.0f, grey);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex)), D3D_OK);
    EndFrame();

    double left, top, right, bottom;
    Project(view, projection, 1.5f, 1.5f, 1.0f, &left, &top);
    Project(view, projection, 2.5f, 0.75f, 1.0f, &right, &bottom);
    ASSERT_GT(left, 330.0);    // right of the centre
    ASSERT_LT(bottom, 230.0);  // above it
    const DWORD inside = Modulate(texel, grey);
    int cx = int((left + right) / 2);
    int cy = int((top + bottom) / 2);
    EXPECT_PIXEL(cx, cy, inside, 2);
    EXPECT_PIXEL(int(std::ceil(left + 1)), cy, inside, 2);
    EXPECT_PIXEL(int(std::floor(left - 1)), cy, kClearColour, 0);
    EXPECT_PIXEL(int(std::floor(right - 1)), cy, inside, 2);
    EXPECT_PIXEL(int(std::ceil(right + 1)), cy, kClearColour, 0);
    EXPECT_PIXEL(cx, int(std::ceil(top + 1)), inside, 2);
    EXPECT_PIXEL(cx, int(std::floor(top - 1)), kClearColour, 0);
    EXPECT_PIXEL(cx, int(std::floor(bottom - 1)), inside, 2);
    EXPECT_PIXEL(cx, int(std::ceil(bottom + 1)), kClearColour, 0);
    // Mirrored about the centre lines: nothing.
    EXPECT_PIXEL(639 - cx, cy, kClearColour, 0);
    EXPECT_PIXEL(cx, 479 - cy, kClearColour, 0);
    texture->Release();
}

// The same triangle in both windings, side by side; each cull mode keeps the right ones.
TEST_F(DeviceDrawing, CullingByScreenWinding)
{
    struct Case {
        DWORD mode;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    const Case cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const Case& c : cases) {
        ClearAndBegin();
        SetGameStates();
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        device->SetTexture(0, nullptr);
        const DWORD white = 0xFFFFFFFF;
        // At depth 4: on the left, top, right, bottom (clockwise as seen); on the right the
        // same corners in the other order.
        WorldVertex cw[3] = {
            {-1.5f, 0.5f, 4, white, 0, 0}, {-0.5f, 0.5f, 4, white, 0, 0}, {-1.0f, -0.5f, 4, white, 0, 0}};
        WorldVertex ccw[3] = {
            {0.5f, 0.5f, 4, white, 0, 0}, {1.0f, -0.5f, 4, white, 0, 0}, {1.5f, 0.5f, 4, white, 0, 0}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(WorldVertex));
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(WorldVertex));
        EndFrame();
        // The triangles' centres: x = -1 and 1 at y = 0.17, depth 4.
        double lx, rx, y;
        D3DXMATRIX view, projection;
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        Project(view, projection, -1.0f, 0.17f, 4.0f, &lx, &y);
        Project(view, projection, 1.0f, 0.17f, 4.0f, &rx, &y);
        EXPECT_PIXEL(int(lx), int(y), c.clockwiseDrawn ? white : kClearColour, 1) << "cull mode " << c.mode;
        EXPECT_PIXEL(int(rx), int(y), c.counterClockwiseDrawn ? white : kClearColour, 1) << "cull mode " << c.mode;
    }
}

// Two overlapping quads; the nearer one shows where they overlap, whatever the order.
TEST_F(DeviceDrawing, NearerQuadWinsInEitherOrder)
{
    const DWORD red = 0xFFFF0000;
    const DWORD green = 0xFF00FF00;
    WorldVertex nearQuad[4];
    WorldVertex farQuad[4];
    WorldQuad(nearQuad, -0.5f, -0.5f, 0.5f, 0.5f, 3.0f, red);
    WorldQuad(farQuad, -0.2f, -1.0f, 1.5f, 1.0f, 4.5f, green);
    for (int order = 0; order < 2; ++order) {
        ClearAndBegin();
        SetGameStates();
        device->SetTexture(0, nullptr);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, order == 0 ? nearQuad : farQuad, sizeof(WorldVertex));
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, order == 0 ? farQuad : nearQuad, sizeof(WorldVertex));
        EndFrame();
        EXPECT_PIXEL(320, 240, red, 1) << "order " << order;    // both cover the centre
        EXPECT_PIXEL(420, 240, green, 1) << "order " << order;  // only the far one
        EXPECT_PIXEL(270, 240, red, 1) << "order " << order;    // only the near one
    }
}

// Linear fog from 5 to 20 by eye depth, on colour only; beyond the far plane nothing is drawn.
TEST_F(DeviceDrawing, FogByEyeDepthOnColourOnly)
{
    const DWORD black = 0xFF000000;
    const DWORD white = 0xFFFFFFFF;
    const DWORD fogColour = 0x00004040;
    struct Case {
        float depth;
        bool fogOn;
        DWORD want;
    };
    const Case cases[] = {
        {3.0f, true, white},
        {12.5f, true, Mix(white, fogColour, 0.5)},
        {12.5f, false, white},
        {25.0f, true, black},
    };
    for (const Case& c : cases) {
        ClearAndBegin(black);
        SetGameStates();
        device->SetRenderState(D3DRS_FOGENABLE, c.fogOn ? TRUE : FALSE);
        device->SetTexture(0, nullptr);
        WorldVertex v[4];
        float h = c.depth * 0.2f;
        WorldQuad(v, -h, -h, h, h, c.depth, white);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex));
        EndFrame();
        // Fog that reached the alpha would let the black background through.
        EXPECT_PIXEL(320, 240, c.want, 2) << "depth " << c.depth << (c.fogOn ? " fog on" : " fog off");
    }
}

TEST_F(DeviceDrawing, NoFogOnPretransformedVertices)
{
    ClearAndBegin(0xFF000000);
    SetGameStates();
    device->SetVertexShader(kFvfScreen);
    device->SetTexture(0, nullptr);
    // Depth 0.99 would be deep in the fog if fog applied to it.
    ScreenVertex v[4] = {{400, 100, 0.99f, 0.05f, 0xFFFFFFFF, 1, 0},
                         {400, 300, 0.99f, 0.05f, 0xFFFFFFFF, 1, 1},
                         {200, 300, 0.99f, 0.05f, 0xFFFFFFFF, 0, 1},
                         {200, 100, 0.99f, 0.05f, 0xFFFFFFFF, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
    EndFrame();
    EXPECT_PIXEL(300, 200, 0xFFFFFFFF, 0);
}

TEST_F(DeviceDrawing, HalfTransparentTexelBlendsOverTheClearColour)
{
    IDirect3DTexture8* texture = MakeTexture(2, 2, [](int, int) { return 0x80FFFFFFu; });
    ClearAndBegin();
    SetGameStates();
    device->SetTexture(0, texture);
    WorldVertex v[4];
    WorldQuad(v, -1, -1, 1, 1, 4.0f, 0xFFFFFFFF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex));
    EndFrame();
    EXPECT_PIXEL(320, 240, Mix(0xFFFFFFFF, kClearColour, 128.0 / 255.0), 2);
    texture->Release();
}

// Select operations and an empty slot reading as opaque white.
TEST_F(DeviceDrawing, StageOperationsAndEmptySlot)
{
    const DWORD texel = 0xFF2040C0;
    const DWORD diffuse = 0xFF808080;
    IDirect3DTexture8* texture = MakeTexture(2, 2, [&](int, int) { return texel; });
    struct Case {
        DWORD op;
        bool bound;
        DWORD want;
    };
    const Case cases[] = {
        {D3DTOP_MODULATE, true, Modulate(texel, diffuse)},
        {D3DTOP_SELECTARG1, true, texel},
        {D3DTOP_SELECTARG2, true, diffuse},
        {D3DTOP_MODULATE, false, diffuse},
        {D3DTOP_SELECTARG1, false, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        ClearAndBegin();
        SetGameStates();
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTexture(0, c.bound ? texture : nullptr);
        WorldVertex v[4];
        WorldQuad(v, -1, -1, 1, 1, 4.0f, diffuse);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex));
        EndFrame();
        EXPECT_PIXEL(320, 240, c.want, 2) << "op " << c.op << (c.bound ? " textured" : " empty slot");
    }
    texture->Release();
}

// A texture drawn before any level is unlocked shows its memory's zeros (black), and what an
// unlock puts in afterwards is what is drawn next.
TEST_F(DeviceDrawing, ATextureDrawnBeforeItIsFilledIsBlack)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    for (DWORD want : {0x000000u, 0x2040C0u}) {
        ClearAndBegin();
        SetGameStates();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTexture(0, texture);
        WorldVertex v[4];
        WorldQuad(v, -1, -1, 1, 1, 4.0f, 0xFFFFFFFF);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex));
        EndFrame();
        EXPECT_EQ(Pixel(320, 240) & 0xFFFFFFu, want);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            EXPECT_EQ(row[0], want == 0 ? 0u : 0xFF2040C0u);
            EXPECT_EQ(row[1], want == 0 ? 0u : 0xFF2040C0u);
            row[0] = row[1] = 0xFF2040C0u;
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }
    texture->Release();
}

// Buffered triangle lists, as the world is drawn.
TEST_F(DeviceDrawing, VertexBufferTriangleList)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(WorldVertex), 0, kFvfWorld, D3DPOOL_MANAGED, &buffer), D3D_OK);
    BYTE* bytes = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
    WorldVertex q[4];
    WorldQuad(q, -1, -1, 1, 1, 4.0f, 0xFF0000FF);
    WorldVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    std::memcpy(bytes, list, sizeof list);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ClearAndBegin();
    SetGameStates();
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, buffer, sizeof(WorldVertex));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // More triangles than the buffer holds are refused.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL);
    EndFrame();
    EXPECT_PIXEL(320, 240, 0xFF0000FF, 1);
    EXPECT_PIXEL(300, 250, 0xFF0000FF, 1);
    device->SetStreamSource(0, nullptr, 0);
    buffer->Release();
}

}  // namespace

namespace {

// Direct3D's fill rule on whole-pixel edges: a rectangle from (10, 20) to (30, 25) fills
// columns 10 to 29 and rows 20 to 24.
TEST_F(DeviceDrawing, ScreenRectangleFillsTopLeftInclusive)
{
    ClearAndBegin();
    SetGameStates();
    device->SetVertexShader(kFvfScreen);
    device->SetTexture(0, nullptr);
    const DWORD white = 0xFFFFFFFF;
    ScreenVertex v[4] = {{30, 20, 0, 1, white, 1, 0},
                         {30, 25, 0, 1, white, 1, 1},
                         {10, 25, 0, 1, white, 0, 1},
                         {10, 20, 0, 1, white, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
    EndFrame();
    for (int y = 18; y < 27; ++y) {
        for (int x = 8; x < 32; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
            EXPECT_PIXEL(x, y, inside ? white : kClearColour, 0);
        }
    }
}

}  // namespace
