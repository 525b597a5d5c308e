// d3d8_test.h: test and tool controls of the Direct3D 8 stand-in: back-buffer read-back,
// PNG output, a per-Present hook, requested failures, plain drawing, draw and live-object counts.
// For tests and headless tools only; the game never includes it.
#pragma once

#include <d3d8.h>

#include <cstddef>

// The game's back buffer size in pixels.
#define D3DTEST_BACKBUFFER_WIDTH 640
#define D3DTEST_BACKBUFFER_HEIGHT 480

// Reads the device's back buffer as it stands (also from inside the Present hook, where it
// holds the frame being presented; after Present it may hold anything). Pixels top row
// first, left to right, for the back buffer's width and height (640 by 480 for the game's).
// ARGB: one 0xAARRGGBB word per pixel (alpha 0xFF for an X8R8G8B8 back buffer).
// RGB: three bytes per pixel (red, green, blue).
// False when the device is null or the read fails.
bool D3DTestReadBackBuffer(IDirect3DDevice8* device, DWORD* argb);
bool D3DTestReadBackBufferRGB(IDirect3DDevice8* device, BYTE* rgb);

// Reads what the device's window shows (its drawable, after a Present), top row first, ARGB;
// `argb` holds width x height words of the drawable's size (see D3DTestWindowSize).
bool D3DTestWindowSize(IDirect3DDevice8* device, int* width, int* height);
bool D3DTestReadWindow(IDirect3DDevice8* device, DWORD* argb);

// Writes pixels as an 8-bit RGB PNG file (the alpha is left out), top row first.
// False when the file cannot be written.
bool D3DTestSavePng(const char* path, const DWORD* argb, int width, int height);
// The back buffer, read and written in one step.
bool D3DTestSaveBackBufferPng(IDirect3DDevice8* device, const char* path);

// Called by every Present of every device, after the frame is complete and before it is
// shown; the back buffer can be read from inside. Null for none.
typedef void (*D3DTestPresentHook)(IDirect3DDevice8* device, void* context);
void D3DTestSetPresentHook(D3DTestPresentHook hook, void* context);

// Requested failures. Each holds until changed or until D3DTestResetControls.
// Direct3DCreate8 returns null while set.
void D3DTestFailDirect3DCreate(bool fail);
// The next `attempts` CreateDevice calls fail with D3DERR_NOTAVAILABLE (-1: every call).
void D3DTestFailCreateDevice(int attempts);
// CreateDevice calls made so far (successful or not), with the type and flags of each.
int D3DTestCreateDeviceCallCount(void);
bool D3DTestCreateDeviceCall(int index, D3DDEVTYPE* type, DWORD* behaviorFlags);
// Marks every existing device lost: Present returns D3DERR_DEVICELOST (showing nothing)
// and TestCooperativeLevel D3DERR_DEVICENOTRESET until a Reset succeeds.
void D3DTestLoseDevice(void);
// The next `resets` Reset calls fail with D3DERR_DEVICELOST and leave the device lost.
void D3DTestFailReset(int resets);
// Present and Reset calls made so far, over all devices.
int D3DTestPresentCount(void);
int D3DTestResetCount(void);

// Makes font look-ups find no font at all, so that D3DXCreateFontIndirect fails.
void D3DTestHideFonts(bool hide);

// Makes every allocation of more than `bytes` that a file or a caller's size can drive (file
// contents, decoded pictures, texture levels, vertex buffers, the image libraries' own) fail as
// if memory had run out; 0 lifts the limit.
void D3DTestFailAllocationsAbove(size_t bytes);

// Makes every device draw plainly: each state the Direct3D state asks for reaches OpenGL as
// asked (blending included where it cannot change a pixel, depth clears made and depth tests
// kept where no draw could tell, sampler and clear values set again though unchanged), so that a
// test can compare its frames with those of the usual lean drawing. Takes effect at the next
// draw or clear.
void D3DTestDrawPlainly(bool plain);
// Draws made so far over all devices, and those of them OpenGL drew with blending on.
int D3DTestDrawCount(void);
int D3DTestBlendedDrawCount(void);
// Draws made so far whose depth test OpenGL was spared (every fragment would have passed it),
// their depth writes made later, before anything could see them missing.
int D3DTestDepthLeftOutDrawCount(void);
// Clears of the whole depth buffer made so far whose making was put off until a draw could
// see the depth buffer (never, if the next such clear came first).
int D3DTestDepthClearLeftOutCount(void);

// Back to no hook, no allocation limit, no requested failures, fonts visible, lean drawing,
// call and draw counts 0. Live counts are not touched (they follow the objects).
void D3DTestResetControls(void);

// Objects alive now (created and not yet destroyed by their last Release).
enum D3DTestObjectKind {
    D3DTestDirect3D = 0,
    D3DTestDevice = 1,
    D3DTestTexture = 2,
    D3DTestVertexBuffer = 3,
    D3DTestFont = 4,
    D3DTestObjectKindCount = 5
};
int D3DTestLiveCount(D3DTestObjectKind kind);
