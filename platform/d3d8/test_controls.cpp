// test_controls.cpp: the test and tool controls of the stand-in: back-buffer read-back and PNG
// output, the Present hook, requested failures, call and live-object counts.
#include "d3d8/d3d8_private.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <vector>

namespace {

// The controls, owned here, process-wide; D3DTestResetControls returns them to these values.
struct Controls {
    // Called by TestNotePresent with presentContext as its second argument; null means no hook.
    D3DTestPresentHook presentHook;
    void* presentContext;
    bool failDirect3DCreate;
    int failCreateDevice;  // attempts still to fail; -1: all
    // Counts as failCreateDevice does: a positive number is used up one reset at a time, a
    // negative one fails resets until it is set again.
    int failReset;
    uint32_t lossGeneration;
    bool hideFonts;
    int presentCount;
    int resetCount;
    size_t allocationLimit;  // bytes; a larger allocation driven by a file fails (0: no limit)
    bool drawPlainly;
    int drawCount;
    int blendedDrawCount;
    int depthLeftOutDrawCount;
    int depthClearLeftOutCount;
};
// The values go by position, here and again in D3DTestResetControls, so a new field needs its
// value at the same place in both lists.
Controls controls = {nullptr, nullptr, false, 0, 0, 0, false, 0, 0, 0, false, 0, 0, 0, 0};

// CreateDevice attempts seen since the last reset of the controls, oldest first.
constexpr int kCallRecordCapacity = 64;
struct CreateDeviceCall {
    D3DDEVTYPE type;
    DWORD flags;
};
// Only the first 64 attempts are kept here; createDeviceCallCount goes on counting past them, so
// it is not by itself a bound for this array.
CreateDeviceCall createDeviceCalls[kCallRecordCapacity];
int createDeviceCallCount = 0;

// Objects alive per kind, over the whole process.
int liveCounts[D3DTestObjectKindCount];

}  // namespace

// The caller's argb must hold backWidth * backHeight DWORDs. They come back with the top row first
// and no gap between rows.
bool D3DTestReadBackBuffer(IDirect3DDevice8* device, DWORD* argb)
{
    if (device == nullptr || argb == nullptr) {
        return false;
    }
    D3D8Device* d = static_cast<D3D8Device*>(device);
    DeviceMakeCurrent(d);
    // A framebuffer of 0 is the window's own, and there the buffer to read has to be named; for
    // another framebuffer its own read buffer setting stands.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d->framebuffer);
    if (d->framebuffer == 0) {
        glReadBuffer(GL_BACK);
    }
    int w = d->backWidth;
    int h = d->backHeight;
    std::vector<DWORD> rows(size_t(w) * h);
    // This format and type pair puts blue in the low byte and alpha in the high byte of each
    // DWORD, which is the A8R8G8B8 layout. Four-byte pixels also keep each row a multiple of four
    // bytes, so OpenGL's default row alignment adds no padding.
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    // OpenGL's rows run bottom up.
    for (int y = 0; y < h; ++y) {
        // With h = 480, output row 0 comes from OpenGL's row 479 and output row 479 from row 0.
        std::memcpy(argb + size_t(y) * w, rows.data() + size_t(h - 1 - y) * w, size_t(w) * sizeof(DWORD));
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d->framebuffer);
    return true;
}

// The size is in pixels of the drawable, which can differ from the window's size in screen units
// on a high-density display. Both pointers are written and then read, so neither may be null; on a
// false return for an empty drawable they still hold what SDL reported.
bool D3DTestWindowSize(IDirect3DDevice8* device, int* width, int* height)
{
    if (device == nullptr) {
        return false;
    }
    SDL_GL_GetDrawableSize(static_cast<D3D8Device*>(device)->window, width, height);
    return *width > 0 && *height > 0;
}

// Reads what is in the window's own back buffer, at the window's size rather than the device's
// backWidth and backHeight. The caller sizes argb from D3DTestWindowSize, and the window must keep
// that size until this call.
bool D3DTestReadWindow(IDirect3DDevice8* device, DWORD* argb)
{
    int w = 0;
    int h = 0;
    if (argb == nullptr || !D3DTestWindowSize(device, &w, &h)) {
        return false;
    }
    D3D8Device* d = static_cast<D3D8Device*>(device);
    DeviceMakeCurrent(d);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<DWORD> rows(size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    bool ok = glGetError() == GL_NO_ERROR;
    for (int y = 0; ok && y < h; ++y) {
        std::memcpy(argb + size_t(y) * w, rows.data() + size_t(h - 1 - y) * w, size_t(w) * sizeof(DWORD));
    }
    // The device's framebuffer goes back as the read binding whether or not the read worked, since
    // framebuffer 0 was bound above.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d->framebuffer);
    return ok;
}

// The caller's rgb must hold three bytes per pixel, with no row padding. Rows are already top
// first, as D3DTestReadBackBuffer turned them over.
bool D3DTestReadBackBufferRGB(IDirect3DDevice8* device, BYTE* rgb)
{
    if (device == nullptr || rgb == nullptr) {
        return false;
    }
    D3D8Device* d = static_cast<D3D8Device*>(device);
    std::vector<DWORD> argb(size_t(d->backWidth) * d->backHeight);
    if (!D3DTestReadBackBuffer(device, argb.data())) {
        return false;
    }
    for (size_t i = 0; i < argb.size(); ++i) {
        // The shifts take red, green and blue in that order and drop alpha: 0xff102030 becomes the
        // bytes 0x10, 0x20, 0x30.
        rgb[3 * i] = BYTE(argb[i] >> 16);
        rgb[3 * i + 1] = BYTE(argb[i] >> 8);
        rgb[3 * i + 2] = BYTE(argb[i]);
    }
    return true;
}

// Works on plain memory and needs no device, so it serves pictures from either read-back. Rows are
// expected top first; alpha is left out of the file.
bool D3DTestSavePng(const char* path, const DWORD* argb, int width, int height)
{
    if (path == nullptr || argb == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        return false;
    }
    BYTE* pixels = static_cast<BYTE*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        // SDL may pad rows, so each starts at a multiple of pitch and not of 3 * width: a width of
        // 5 takes 15 bytes, which a four-byte alignment makes 16.
        BYTE* row = pixels + size_t(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            DWORD p = argb[size_t(y) * width + x];
            row[3 * x] = BYTE(p >> 16);
            row[3 * x + 1] = BYTE(p >> 8);
            row[3 * x + 2] = BYTE(p);
        }
    }
    bool ok = IMG_SavePNG(surface, path) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

bool D3DTestSaveBackBufferPng(IDirect3DDevice8* device, const char* path)
{
    if (device == nullptr) {
        return false;
    }
    D3D8Device* d = static_cast<D3D8Device*>(device);
    std::vector<DWORD> argb(size_t(d->backWidth) * d->backHeight);
    // The && keeps a failed read from writing a file. A null path is refused by D3DTestSavePng,
    // after the read.
    return D3DTestReadBackBuffer(device, argb.data()) && D3DTestSavePng(path, argb.data(), d->backWidth, d->backHeight);
}

// A null hook turns the calls off. The context is only stored and handed back, so whatever it
// points to must last as long as the hook stays set.
void D3DTestSetPresentHook(D3DTestPresentHook hook, void* context)
{
    controls.presentHook = hook;
    controls.presentContext = context;
}

void D3DTestFailDirect3DCreate(bool fail)
{
    controls.failDirect3DCreate = fail;
}

void D3DTestFailCreateDevice(int attempts)
{
    controls.failCreateDevice = attempts;
}

int D3DTestCreateDeviceCallCount(void)
{
    return createDeviceCallCount;
}

// Index 0 is the oldest attempt. Both upper bounds are needed: after 70 attempts index 65 is below
// the count but was not recorded. Either output pointer may be null when that value is not wanted.
bool D3DTestCreateDeviceCall(int index, D3DDEVTYPE* type, DWORD* behaviorFlags)
{
    if (index < 0 || index >= createDeviceCallCount || index >= kCallRecordCapacity) {
        return false;
    }
    if (type != nullptr) {
        *type = createDeviceCalls[index].type;
    }
    if (behaviorFlags != nullptr) {
        *behaviorFlags = createDeviceCalls[index].flags;
    }
    return true;
}

// No device is touched here; the loss is announced only through the new number that
// TestLossGeneration returns.
void D3DTestLoseDevice(void)
{
    ++controls.lossGeneration;
}

void D3DTestFailReset(int resets)
{
    controls.failReset = resets;
}

int D3DTestPresentCount(void)
{
    return controls.presentCount;
}

int D3DTestResetCount(void)
{
    return controls.resetCount;
}

void D3DTestHideFonts(bool hide)
{
    controls.hideFonts = hide;
}

// The live-object counts are left alone, because objects alive now will still subtract themselves
// at their last Release, and a cleared count would then go negative.
void D3DTestResetControls(void)
{
    uint32_t generation = controls.lossGeneration;  // devices keep what they have seen
    controls = Controls{nullptr, nullptr, false, 0, 0, generation, false, 0, 0, 0, false, 0, 0, 0, 0};
    createDeviceCallCount = 0;
}

void D3DTestFailAllocationsAbove(size_t bytes)
{
    controls.allocationLimit = bytes;
}

// The limit itself is still allowed: with 1000 set, 1000 bytes pass and 1001 do not.
bool TestAllocationAllowed(size_t bytes)
{
    return controls.allocationLimit == 0 || bytes <= controls.allocationLimit;
}

int D3DTestLiveCount(D3DTestObjectKind kind)
{
    if (kind < 0 || kind >= D3DTestObjectKindCount) {
        return 0;
    }
    return liveCounts[kind];
}

// The kind is used as an index without a check, so it must be below D3DTestObjectKindCount.
// Creation passes 1 and the last Release passes -1; the two must stay paired.
void TestCountLive(D3DTestObjectKind kind, int delta)
{
    liveCounts[kind] += delta;
}

// Each call records an attempt and may use up one requested failure, so it belongs once in each
// attempt. With failCreateDevice at 2 the results are true, true, false; with -1 they stay true.
// Failed attempts are recorded too.
bool TestTakeCreateDeviceFailure(D3DDEVTYPE type, DWORD behaviorFlags)
{
    if (createDeviceCallCount < kCallRecordCapacity) {
        createDeviceCalls[createDeviceCallCount] = {type, behaviorFlags};
    }
    ++createDeviceCallCount;
    if (controls.failCreateDevice == 0) {
        return false;
    }
    if (controls.failCreateDevice > 0) {
        --controls.failCreateDevice;
    }
    return true;
}

bool TestDirect3DCreateFails(void)
{
    return controls.failDirect3DCreate;
}

// Takes one failure from the request when it is positive, so asking twice for the same reset would
// spend two.
bool TestTakeResetFailure(void)
{
    if (controls.failReset == 0) {
        return false;
    }
    if (controls.failReset > 0) {
        --controls.failReset;
    }
    return true;
}

void D3DTestDrawPlainly(bool plain)
{
    controls.drawPlainly = plain;
}

bool TestDrawPlainly(void)
{
    return controls.drawPlainly;
}

int D3DTestDrawCount(void)
{
    return controls.drawCount;
}

int D3DTestBlendedDrawCount(void)
{
    return controls.blendedDrawCount;
}

int D3DTestDepthLeftOutDrawCount(void)
{
    return controls.depthLeftOutDrawCount;
}

int D3DTestDepthClearLeftOutCount(void)
{
    return controls.depthClearLeftOutCount;
}

void TestNoteDepthClearLeftOut(void)
{
    ++controls.depthClearLeftOutCount;
}

// The two flags are independent: a blended draw without its depth test raises all three counts.
void TestNoteDraw(bool blended, bool depthTestLeftOut)
{
    ++controls.drawCount;
    controls.blendedDrawCount += blended ? 1 : 0;
    controls.depthLeftOutDrawCount += depthTestLeftOut ? 1 : 0;
}

bool TestFontsHidden(void)
{
    return controls.hideFonts;
}

// Presents that were not shown are counted but do not reach the hook. The count goes up first, so
// a hook that asks D3DTestPresentCount finds its own present included.
void TestNotePresent(D3D8Device* device, bool shown)
{
    ++controls.presentCount;
    if (shown && controls.presentHook != nullptr) {
        controls.presentHook(device, controls.presentContext);
    }
}

void TestNoteReset(void)
{
    ++controls.resetCount;
}

uint32_t TestLossGeneration(void)
{
    return controls.lossGeneration;
}
