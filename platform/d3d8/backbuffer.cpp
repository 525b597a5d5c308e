// backbuffer.cpp: the device's back buffer and its presentation: settling the presentation
// parameters, building the buffers, scenes, clearing and presenting.
#include "d3d8/d3d8_private.h"
#include "win32/win32_sdl.h"

#include <SDL2/SDL.h>

namespace {

GLenum ColorBufferFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return GL_RGBA8;
    case D3DFMT_X8R8G8B8:
        return GL_RGBA8;
    case D3DFMT_R5G6B5:
        return GL_RGB565;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return GL_RGB5_A1;
    default:
        return 0;
    }
}

GLenum DepthBufferFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8:
        return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8:
        return GL_DEPTH24_STENCIL8;
    case D3DFMT_D32:
        return GL_DEPTH_COMPONENT32;
    default:
        return 0;
    }
}

}  // namespace

// Checks the presentation parameters and settles the back buffer's size and formats.
HRESULT BackBufferSettleParameters(const D3DPRESENT_PARAMETERS* in, SDL_Window* window, D3DPRESENT_PARAMETERS* out)
{
    *out = *in;
    if (!in->Windowed || in->BackBufferCount > 1 || in->MultiSampleType != D3DMULTISAMPLE_NONE ||
        in->SwapEffect < D3DSWAPEFFECT_DISCARD || in->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC ||
        in->BackBufferWidth > 8192 || in->BackBufferHeight > 8192) {
        return D3DERR_INVALIDCALL;
    }
    if (out->BackBufferWidth == 0 || out->BackBufferHeight == 0) {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        out->BackBufferWidth = w > 0 ? UINT(w) : 640;
        out->BackBufferHeight = h > 0 ? UINT(h) : 480;
    }
    if (out->BackBufferFormat == D3DFMT_UNKNOWN) {
        out->BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (out->BackBufferCount == 0) {
        out->BackBufferCount = 1;
    }
    if (ColorBufferFormat(out->BackBufferFormat) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (out->EnableAutoDepthStencil && DepthBufferFormat(out->AutoDepthStencilFormat) == 0) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

void BackBufferDelete(D3D8Device* device)
{
    if (device->framebuffer != 0) {
        glDeleteFramebuffers(1, &device->framebuffer);
    }
    if (device->colorBuffer != 0) {
        glDeleteRenderbuffers(1, &device->colorBuffer);
    }
    if (device->depthBuffer != 0) {
        glDeleteRenderbuffers(1, &device->depthBuffer);
    }
    device->framebuffer = device->colorBuffer = device->depthBuffer = 0;
    if (device->stepFramebuffer != 0) {
        glDeleteFramebuffers(1, &device->stepFramebuffer);
    }
    if (device->stepColorBuffer != 0) {
        glDeleteRenderbuffers(1, &device->stepColorBuffer);
    }
    device->stepFramebuffer = device->stepColorBuffer = 0;
    device->stepWidth = device->stepHeight = 0;
}

namespace {

// Whether the window's own buffers serve as the back buffer: same size, eight bits a colour
// channel (and alpha for A8R8G8B8), and the depth asked for (16 bits or more).
bool WindowBuffersFit(D3D8Device* device)
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(device->window, &w, &h);
    if (w != device->backWidth || h != device->backHeight) {
        return false;
    }
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
    int depth = 0;
    int stencil = 0;
    int samples = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    if (red != 8 || green != 8 || blue != 8 || samples > 1) {
        return false;
    }
    switch (device->backFormat) {
    case D3DFMT_X8R8G8B8:
        break;
    case D3DFMT_A8R8G8B8:
        if (alpha != 8) {
            return false;
        }
        break;
    default:
        return false;
    }
    switch (device->depthFormat) {
    case D3DFMT_UNKNOWN:
        return true;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return depth >= 16;
    case D3DFMT_D24X8:
        return depth >= 24;
    case D3DFMT_D24S8:
        return depth >= 24 && stencil >= 8;
    default:
        return false;
    }
}

}  // namespace

// (Re)creates the back buffer and its depth buffer after the parameters. The window's own
// are used where they fit, which spares a copy of every frame; otherwise renderbuffers (a
// 16-bit depth buffer for D3DFMT_D16) that Present copies, scaled, into the window.
bool BackBufferBuild(D3D8Device* device)
{
    BackBufferDelete(device);
    DrawForgetOwedDepth(device);
    const D3DPRESENT_PARAMETERS& p = device->params;
    device->backWidth = int(p.BackBufferWidth);
    device->backHeight = int(p.BackBufferHeight);
    device->backFormat = p.BackBufferFormat;
    device->depthFormat = p.EnableAutoDepthStencil ? p.AutoDepthStencilFormat : D3DFMT_UNKNOWN;
    device->hasDepth = device->depthFormat != D3DFMT_UNKNOWN;

    if (!WindowBuffersFit(device)) {
        glCreateFramebuffers(1, &device->framebuffer);
        glCreateRenderbuffers(1, &device->colorBuffer);
        glNamedRenderbufferStorage(device->colorBuffer, ColorBufferFormat(device->backFormat), device->backWidth,
                                   device->backHeight);
        glNamedFramebufferRenderbuffer(device->framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, device->colorBuffer);
        if (device->hasDepth) {
            GLenum depth = DepthBufferFormat(device->depthFormat);
            glCreateRenderbuffers(1, &device->depthBuffer);
            glNamedRenderbufferStorage(device->depthBuffer, depth, device->backWidth, device->backHeight);
            glNamedFramebufferRenderbuffer(
                device->framebuffer, depth == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                GL_RENDERBUFFER, device->depthBuffer);
        }
        if (glCheckNamedFramebufferStatus(device->framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
    glViewport(0, 0, device->backWidth, device->backHeight);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (device->hasDepth ? GL_DEPTH_BUFFER_BIT : 0));
    DeviceForgetGlState(device);
    return true;
}

void BackBufferFollowWindow(D3D8Device* device)
{
    // Only a change of the drawable's size can change whether the window's buffers fit.
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(device->window, &w, &h);
    if (w == device->followedWidth && h == device->followedHeight) {
        return;
    }
    device->followedWidth = w;
    device->followedHeight = h;
    if ((device->framebuffer == 0) != WindowBuffersFit(device)) {
        BackBufferBuild(device);
    }
}

namespace {

// The whole-factor step of a smooth presentation: a colour buffer of that size, kept.
bool PrepareStep(D3D8Device* device, int width, int height)
{
    if (device->stepFramebuffer != 0 && device->stepWidth == width && device->stepHeight == height) {
        return true;
    }
    if (device->stepFramebuffer != 0) {
        glDeleteFramebuffers(1, &device->stepFramebuffer);
        glDeleteRenderbuffers(1, &device->stepColorBuffer);
        device->stepFramebuffer = device->stepColorBuffer = 0;
    }
    glCreateFramebuffers(1, &device->stepFramebuffer);
    glCreateRenderbuffers(1, &device->stepColorBuffer);
    glNamedRenderbufferStorage(device->stepColorBuffer, GL_RGBA8, width, height);
    glNamedFramebufferRenderbuffer(device->stepFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   device->stepColorBuffer);
    device->stepWidth = width;
    device->stepHeight = height;
    return glCheckNamedFramebufferStatus(device->stepFramebuffer, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

// The frame goes to the window's client area, as the window shows it: swapped in when the
// window's buffers are the back buffer, otherwise copied and kept. A whole enlargement copies
// every pixel as an exact square; a smooth one goes through the largest whole factor first, so
// that only the last step blurs; in fullscreen the rest of the screen is black.
HRESULT WINAPI D3D8Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                   const RGNDATA* pDirtyRegion)
{
    (void)hDestWindowOverride;
    (void)pDirtyRegion;
    if (DeviceCheckLost(this)) {
        TestNotePresent(this, false);
        return D3DERR_DEVICELOST;
    }
    // The hook may read the frame back through another context: the device's is made
    // current after it.
    TestNotePresent(this, true);
    DeviceMakeCurrent(this);

    int drawableW = 0;
    int drawableH = 0;
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    RECT src = {0, 0, backWidth, backHeight};
    if (pSourceRect != nullptr) {
        src = *pSourceRect;
    }
    RECT dst = {0, 0, drawableW, drawableH};
    int wholeFactor = 1;
    bool smooth = false;
    if (pDestRect != nullptr) {
        SdlPresentationRect(window, drawableW, drawableH, pDestRect, &dst, &wholeFactor, &smooth);
    }
    if (framebuffer != 0) {
        glDisable(GL_SCISSOR_TEST);
        gl.scissor = false;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (dst.left > 0 || dst.top > 0 || dst.right < drawableW || dst.bottom < drawableH) {
            // Black around the picture: the bands only (GL rows from the bottom).
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.colorWrite = 0xf;
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl.clearColor = 0xff000000;
            gl.clearColorKnown = true;
            glEnable(GL_SCISSOR_TEST);
            const int bands[4][4] = {
                {0, 0, int(dst.left), drawableH},
                {int(dst.right), 0, drawableW - int(dst.right), drawableH},
                {int(dst.left), drawableH - int(dst.top), int(dst.right - dst.left), int(dst.top)},
                {int(dst.left), 0, int(dst.right - dst.left), drawableH - int(dst.bottom)},
            };
            for (const int* band : bands) {
                if (band[2] > 0 && band[3] > 0) {
                    glScissor(band[0], band[1], band[2], band[3]);
                    glClear(GL_COLOR_BUFFER_BIT);
                }
            }
            glDisable(GL_SCISSOR_TEST);
        }
        int srcW = src.right - src.left;
        int srcH = src.bottom - src.top;
        bool sameSize = srcW == dst.right - dst.left && srcH == dst.bottom - dst.top;
        GLuint from = framebuffer;
        RECT fromRect = {src.left, DeviceGlRow(this, src.bottom), src.right, DeviceGlRow(this, src.top)};
        if (smooth && wholeFactor > 1 && PrepareStep(this, srcW * wholeFactor, srcH * wholeFactor)) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, stepFramebuffer);
            glBlitFramebuffer(fromRect.left, fromRect.top, fromRect.right, fromRect.bottom, 0, 0, stepWidth, stepHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            from = stepFramebuffer;
            fromRect = {0, 0, stepWidth, stepHeight};
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(fromRect.left, fromRect.top, fromRect.right, fromRect.bottom, dst.left,
                          drawableH - dst.bottom, dst.right, drawableH - dst.top, GL_COLOR_BUFFER_BIT,
                          sameSize || !smooth ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(window);
    // The frame's drawing is handed on now, as Direct3D's Present does: where the swap shows
    // nothing (SDL's offscreen driver), the GL driver would otherwise keep gathering frames.
    glFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::BeginScene()
{
    if (inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = true;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::EndScene()
{
    if (!inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = false;
    return D3D_OK;
}

// Clears ignore the render states (colour writes, depth writes) as on Windows.
HRESULT WINAPI D3D8Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                 DWORD Stencil)
{
    (void)Stencil;
    if ((Flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 ||
        ((Flags & D3DCLEAR_ZBUFFER) && !hasDepth) || ((Flags & D3DCLEAR_STENCIL) && depthFormat != D3DFMT_D24S8) ||
        (Count != 0 && pRects == nullptr) || Z < 0.0f || Z > 1.0f) {
        return D3DERR_INVALIDCALL;
    }
    DeviceMakeCurrent(this);
    BackBufferFollowWindow(this);
    // Only depth-tested draws and clears of part of it see the depth buffer (draw.cpp): a clear
    // of all of it (and of no stencil) is owed until one of them comes, and overwrites what was
    // owed before it; a clear of part of it makes what is owed first.
    bool depthOwed = false;
    if (Flags & D3DCLEAR_ZBUFFER) {
        if (Count == 0) {
            DrawForgetOwedDepth(this);
            if (!(Flags & D3DCLEAR_STENCIL) && !TestDrawPlainly()) {
                owedDepthClear = true;
                owedDepthClearValue = Z;
                depthOwed = true;
                TestNoteDepthClearLeftOut();
            }
        } else {
            DrawPayOwedDepth(this);
        }
    }
    if (!gl.valid) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    // Masks and clear values go to OpenGL only when they change (or when drawing plainly).
    bool all = !gl.valid || TestDrawPlainly();
    GLbitfield bits = 0;
    if (Flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        if (all || gl.colorWrite != 0xf) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.colorWrite = 0xf;
        }
        if (all || !gl.clearColorKnown || gl.clearColor != Color) {
            glClearColor(float((Color >> 16) & 255) / 255.0f, float((Color >> 8) & 255) / 255.0f,
                         float(Color & 255) / 255.0f, float(Color >> 24) / 255.0f);
            gl.clearColor = Color;
            gl.clearColorKnown = true;
        }
    }
    if ((Flags & D3DCLEAR_ZBUFFER) && !depthOwed) {
        bits |= GL_DEPTH_BUFFER_BIT;
        if (all || gl.depthMask != GL_TRUE) {
            glDepthMask(GL_TRUE);
            gl.depthMask = GL_TRUE;
        }
        if (all || !gl.clearDepthKnown || gl.clearDepth != Z) {
            glClearDepth(double(Z));
            gl.clearDepth = Z;
            gl.clearDepthKnown = true;
        }
    }
    if (Flags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xff);
        glClearStencil(GLint(Stencil & 0xff));
    }
    if (Count == 0) {
        if (all || gl.scissor) {
            glDisable(GL_SCISSOR_TEST);
        }
        if (bits != 0) {
            glClear(bits);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < Count; ++i) {
            LONG x1 = pRects[i].x1 < 0 ? 0 : pRects[i].x1;
            LONG y1 = pRects[i].y1 < 0 ? 0 : pRects[i].y1;
            LONG x2 = pRects[i].x2 > backWidth ? backWidth : pRects[i].x2;
            LONG y2 = pRects[i].y2 > backHeight ? backHeight : pRects[i].y2;
            if (x2 <= x1 || y2 <= y1) {
                continue;
            }
            glScissor(x1, DeviceGlRow(this, y2), x2 - x1, y2 - y1);
            glClear(bits);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    gl.scissor = false;
    // The masks are the render states' again at the next draw.
    dirty |= DirtyFixed;
    if (gl.valid) {
        gl.colorWrite = 0xf;
        gl.depthMask = GL_TRUE;
    }
    return D3D_OK;
}
