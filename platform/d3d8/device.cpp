// device.cpp: the Direct3D 8 device on an OpenGL 4.5 context: back buffer, scene, clearing,
// presenting, reset, states, transforms, bindings and drawing.
#include "d3d8/d3d8_private.h"

#include <win32_sdl.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <new>

namespace {

const D3DMATRIX kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}};

float FloatFromBits(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Renderer names of Mesa's software rasterizers, which a HAL device does not accept.
bool IsSoftwareRenderer(const char* renderer)
{
    if (renderer == nullptr) {
        return true;
    }
    const char* names[] = {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"};
    for (const char* name : names) {
        if (std::strstr(renderer, name) != nullptr) {
            return true;
        }
    }
    return false;
}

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

// Checks the presentation parameters and settles the back buffer's size and formats.
HRESULT SettleParameters(const D3DPRESENT_PARAMETERS* in, SDL_Window* window, D3DPRESENT_PARAMETERS* out)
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

void DeleteBackBuffer(D3D8Device* device)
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
}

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

// (Re)creates the back buffer and its depth buffer after the parameters. The window's own
// are used where they fit, which spares a copy of every frame; otherwise renderbuffers (a
// 16-bit depth buffer for D3DFMT_D16) that Present copies, scaled, into the window.
bool BuildBackBuffer(D3D8Device* device)
{
    DeleteBackBuffer(device);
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

// Drops the bindings (each holds a reference).
void Unbind(D3D8Device* device)
{
    for (int stage = 0; stage < kD3DStageCount; ++stage) {
        if (device->textures[stage] != nullptr) {
            D3D8Texture* texture = device->textures[stage];
            device->textures[stage] = nullptr;
            texture->Release();
        }
    }
    if (device->stream != nullptr) {
        D3D8VertexBuffer* stream = device->stream;
        device->stream = nullptr;
        stream->Release();
    }
    device->streamStride = 0;
    device->dirty |= DirtyTexture;
}

void ResetStates(D3D8Device* device)
{
    StatesSetDefaults(device);
    device->world = kIdentity;
    device->view = kIdentity;
    device->projection = kIdentity;
    device->fvf = 0;
    std::memset(&device->layout, 0, sizeof device->layout);
    device->dirty = DirtyAll;
}

void DestroyGl(D3D8Device* device)
{
    ShadersReleaseAll(device);
    DeleteBackBuffer(device);
    if (device->whiteTexture != 0) {
        glDeleteTextures(1, &device->whiteTexture);
    }
    if (device->sampler != 0) {
        glDeleteSamplers(1, &device->sampler);
    }
    device->whiteTexture = device->sampler = 0;
}

// The product world * view * projection in double precision, stored as floats; and the
// column of world * view that gives a vertex's eye depth.
void CombineTransforms(D3D8Device* device)
{
    double wv[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(device->world.m[r][k]) * device->view.m[k][c];
            }
            wv[r][c] = sum;
        }
    }
    // The clip y gains nudge * w, raising everything by kFillRuleNudge pixels.
    double nudge = 2.0 * kFillRuleNudge / device->backHeight;
    for (int r = 0; r < 4; ++r) {
        double row[4];
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += wv[r][k] * device->projection.m[k][c];
            }
            row[c] = sum;
        }
        row[1] += nudge * row[3];
        for (int c = 0; c < 4; ++c) {
            device->combined[r * 4 + c] = float(row[c]);
        }
        device->eyeDepth[r] = float(wv[r][2]);
    }
}

void UploadConstants(D3D8Device* device, D3D8Program* program)
{
    const DWORD* rs = device->renderStates;
    float start = FloatFromBits(rs[D3DRS_FOGSTART]);
    float end = FloatFromBits(rs[D3DRS_FOGEND]);
    float density = FloatFromBits(rs[D3DRS_FOGDENSITY]);
    // At start == end everything nearer than the end is clear and the rest fogged.
    float scale = end != start ? float(1.0 / (double(end) - start)) : 1.0e30f;
    glProgramUniform4f(program->program, program->uFog, end, scale, density, 0.0f);
    DWORD fc = rs[D3DRS_FOGCOLOR];
    glProgramUniform3f(program->program, program->uFogColor, float((fc >> 16) & 255) / 255.0f,
                       float((fc >> 8) & 255) / 255.0f, float(fc & 255) / 255.0f);
    DWORD tf = rs[D3DRS_TEXTUREFACTOR];
    glProgramUniform4f(program->program, program->uTextureFactor, float((tf >> 16) & 255) / 255.0f,
                       float((tf >> 8) & 255) / 255.0f, float(tf & 255) / 255.0f, float(tf >> 24) / 255.0f);
    glProgramUniform1f(program->program, program->uAlphaRef, float(rs[D3DRS_ALPHAREF] & 255));
    program->constantSerial = device->constantSerial;
}

void ApplyFixed(D3D8Device* device)
{
    const DWORD* rs = device->renderStates;
    D3D8GlShadow& gl = device->gl;

    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (!gl.valid || blend != gl.blend) {
        if (blend) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        gl.blend = blend;
    }
    if (blend) {
        DWORD srcBlend = rs[D3DRS_SRCBLEND];
        DWORD dstBlend = rs[D3DRS_DESTBLEND];
        GLenum src = StatesBlendFactor(srcBlend, true);
        GLenum dst = StatesBlendFactor(dstBlend, false);
        if (srcBlend == D3DBLEND_BOTHSRCALPHA || srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
            dst = StatesBlendFactor(srcBlend, false);
        }
        if (!gl.valid || src != gl.blendSrc || dst != gl.blendDst) {
            glBlendFunc(src, dst);
            gl.blendSrc = src;
            gl.blendDst = dst;
        }
        GLenum equation = StatesBlendEquation(rs[D3DRS_BLENDOP]);
        if (!gl.valid || equation != gl.blendEquation) {
            glBlendEquation(equation);
            gl.blendEquation = equation;
        }
    }

    // Without a depth buffer, or with z off, neither test nor writes happen.
    bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && device->hasDepth;
    if (!gl.valid || depthTest != gl.depthTest) {
        if (depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        gl.depthTest = depthTest;
    }
    if (depthTest) {
        GLenum func = StatesCompareFunc(rs[D3DRS_ZFUNC]);
        if (!gl.valid || func != gl.depthFunc) {
            glDepthFunc(func);
            gl.depthFunc = func;
        }
        GLboolean mask = rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
        if (!gl.valid || mask != gl.depthMask) {
            glDepthMask(mask);
            gl.depthMask = mask;
        }
    }

    // Culling by the winding seen on screen: OpenGL's window y runs up where Direct3D's runs
    // down, but both keep the picture's orientation, so the windings match as seen.
    DWORD cullMode = rs[D3DRS_CULLMODE];
    bool cull = cullMode != D3DCULL_NONE;
    if (!gl.valid || cull != gl.cull) {
        if (cull) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        gl.cull = cull;
    }
    if (cull) {
        // Back faces are culled; D3DCULL_CCW makes the clockwise ones the front.
        GLenum front = cullMode == D3DCULL_CCW ? GL_CW : GL_CCW;
        if (!gl.valid || front != gl.frontFace) {
            glFrontFace(front);
            gl.frontFace = front;
        }
    }

    GLenum polygonMode = GL_FILL;
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        polygonMode = GL_POINT;
        break;
    case D3DFILL_WIREFRAME:
        polygonMode = GL_LINE;
        break;
    default:
        polygonMode = GL_FILL;
        break;
    }
    if (!gl.valid || polygonMode != gl.polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
        gl.polygonMode = polygonMode;
    }

    DWORD colorWrite = rs[D3DRS_COLORWRITEENABLE] & 0xf;
    if (!gl.valid || colorWrite != gl.colorWrite) {
        glColorMask((colorWrite & D3DCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE,
                    (colorWrite & D3DCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE,
                    (colorWrite & D3DCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE,
                    (colorWrite & D3DCOLORWRITEENABLE_ALPHA) ? GL_TRUE : GL_FALSE);
        gl.colorWrite = colorWrite;
    }
    if (!gl.valid || gl.scissor) {
        glDisable(GL_SCISSOR_TEST);
        gl.scissor = false;
    }
}

// Stage 0's filters and addressing, on the device's one sampler object.
void ApplySampler(D3D8Device* device)
{
    const DWORD* ts = device->stageStates[0];
    GLuint s = device->sampler;
    bool magLinear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    switch (ts[D3DTSS_MIPFILTER]) {
    case D3DTEXF_POINT:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    case D3DTEXF_LINEAR:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    default:
        break;
    }
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, StatesAddressMode(ts[D3DTSS_ADDRESSU]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, StatesAddressMode(ts[D3DTSS_ADDRESSV]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, StatesAddressMode(ts[D3DTSS_ADDRESSW]));
    // The rest only where a stage asks for it: Mesa's software rasterizer samples markedly
    // slower once a bias, a level clamp or anisotropy is set, even at their neutral values.
    bool border = ts[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || ts[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER ||
                  ts[D3DTSS_ADDRESSW] == D3DTADDRESS_BORDER;
    DWORD bc = border ? ts[D3DTSS_BORDERCOLOR] : 0;
    float colour[4] = {float((bc >> 16) & 255) / 255.0f, float((bc >> 8) & 255) / 255.0f, float(bc & 255) / 255.0f,
                       float(bc >> 24) / 255.0f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, colour);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, FloatFromBits(ts[D3DTSS_MIPMAPLODBIAS]));
    // The most detailed level a texture may use; OpenGL's default clamps nothing.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, ts[D3DTSS_MAXMIPLEVEL] > 0 ? float(ts[D3DTSS_MAXMIPLEVEL]) : -1000.0f);
    DWORD anisotropy = ts[D3DTSS_MAXANISOTROPY];
    bool anisotropic = ts[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || ts[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, anisotropic && anisotropy > 1 ? float(anisotropy) : 1.0f);
    if (!device->gl.valid || device->gl.sampler != s) {
        glBindSampler(0, s);
        device->gl.sampler = s;
    }
}

// Everything a draw needs: program, uniforms, fixed states, sampler, texture.
bool PrepareDraw(D3D8Device* device)
{
    DeviceMakeCurrent(device);
    D3D8GlShadow& gl = device->gl;
    uint32_t dirty = device->dirty;
    if (dirty & DirtyProgram) {
        D3D8Program* program = ShadersProgramFor(device);
        if (program == nullptr) {
            return false;
        }
        device->currentProgram = program;
    }
    D3D8Program* program = device->currentProgram;
    if (program == nullptr) {
        return false;
    }
    if (!gl.valid || gl.program != program->program) {
        glUseProgram(program->program);
        gl.program = program->program;
    }
    if (dirty & DirtyTransform) {
        CombineTransforms(device);
        ++device->transformSerial;
    }
    if (dirty & DirtyConstants) {
        ++device->constantSerial;
    }
    if (!(program->key & 1) && program->transformSerial != device->transformSerial) {
        glProgramUniformMatrix4fv(program->program, program->uTransform, 1, GL_FALSE, device->combined);
        glProgramUniform4fv(program->program, program->uEyeDepth, 1, device->eyeDepth);
        program->transformSerial = device->transformSerial;
    }
    if (program->constantSerial != device->constantSerial) {
        UploadConstants(device, program);
    }
    if ((dirty & DirtyFixed) || !gl.valid) {
        ApplyFixed(device);
    }
    if ((dirty & DirtySampler) || !gl.valid) {
        ApplySampler(device);
    }
    if ((dirty & DirtyTexture) || !gl.valid) {
        D3D8Texture* texture = device->textures[0];
        GLuint name = texture != nullptr && texture->glTexture != 0 ? texture->glTexture : device->whiteTexture;
        if (!gl.valid || gl.texture != name) {
            glBindTextureUnit(0, name);
            gl.texture = name;
        }
    }
    if (!gl.valid) {
        glBindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
        glViewport(0, 0, device->backWidth, device->backHeight);
        glBindVertexArray(0);
        gl.attribBase = nullptr;
        gl.attribBuffer = 0;
        gl.attribStride = 0;
        gl.attribFvf = 0xffffffff;
        gl.valid = true;
    }
    device->dirty = 0;
    return true;
}

// Points the vertex attributes at the vertices: in a buffer (base is then an offset) or in
// memory (buffer 0). Absent attributes read as Direct3D's defaults: opaque white, (0, 0).
void SetVertexSource(D3D8Device* device, GLuint buffer, const BYTE* base, UINT stride)
{
    D3D8GlShadow& gl = device->gl;
    if (gl.attribBuffer == buffer && gl.attribBase == base && gl.attribStride == stride &&
        gl.attribFvf == device->fvf) {
        return;
    }
    const D3D8VertexLayout& layout = device->layout;
    if (gl.attribFvf == 0xffffffff) {
        glEnableVertexAttribArray(kAttribPosition);
        gl.attribDiffuseArray = !(layout.diffuseOffset >= 0);
        gl.attribTexArray = !(layout.texCoordOffset >= 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(kAttribPosition, layout.positionSize, GL_FLOAT, GL_FALSE, GLsizei(stride), base);
    if (layout.diffuseOffset >= 0) {
        if (!gl.attribDiffuseArray) {
            glEnableVertexAttribArray(kAttribDiffuse);
            gl.attribDiffuseArray = true;
        }
        // ARGB words are B, G, R, A bytes in memory.
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                              base + layout.diffuseOffset);
    } else if (gl.attribDiffuseArray) {
        glDisableVertexAttribArray(kAttribDiffuse);
        glVertexAttrib4f(kAttribDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
        gl.attribDiffuseArray = false;
    }
    if (layout.texCoordOffset >= 0) {
        if (!gl.attribTexArray) {
            glEnableVertexAttribArray(kAttribTexCoord);
            gl.attribTexArray = true;
        }
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), base + layout.texCoordOffset);
    } else if (gl.attribTexArray) {
        glDisableVertexAttribArray(kAttribTexCoord);
        glVertexAttrib4f(kAttribTexCoord, 0.0f, 0.0f, 0.0f, 1.0f);
        gl.attribTexArray = false;
    }
    gl.attribBuffer = buffer;
    gl.attribBase = base;
    gl.attribStride = stride;
    gl.attribFvf = device->fvf;
}

bool SetUpContext(D3D8Device* device, D3DDEVTYPE type)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, type == D3DDEVTYPE_HAL ? 1 : -1);
    SDL_GLContext context = SDL_GL_CreateContext(device->window);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, -1);
    if (context == nullptr) {
        return false;
    }
    device->context = context;
    if (SDL_GL_MakeCurrent(device->window, context) != 0 || epoxy_gl_version() < 45) {
        return false;
    }
    if (type == D3DDEVTYPE_HAL && IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) {
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    return true;
}

}  // namespace

void DeviceMakeCurrent(D3D8Device* device)
{
    if (SDL_GL_GetCurrentContext() != device->context) {
        SDL_GL_MakeCurrent(device->window, device->context);
    }
}

void DeviceForgetGlState(D3D8Device* device)
{
    device->gl.valid = false;
    device->dirty = DirtyAll;
}

GLuint DeviceBuildProgram(const char* vertexSource, const char* fragmentSource)
{
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    const char* sources[2] = {vertexSource, fragmentSource};
    GLuint program = glCreateProgram();
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        glShaderSource(shaders[i], 1, &sources[i], nullptr);
        glCompileShader(shaders[i]);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
        ok = ok && compiled == GL_TRUE;
        glAttachShader(program, shaders[i]);
    }
    if (ok) {
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ok = linked == GL_TRUE;
    }
    for (GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

HRESULT DeviceCreate(D3D8Direct3D* parent, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                     const D3DPRESENT_PARAMETERS* params, D3D8Device** out)
{
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) {
        return D3DERR_INVALIDCALL;
    }
    DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;
    }
    SDL_Window* window = SdlWindowFromHandle(params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow);
    if (window == nullptr || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS settled;
    HRESULT result = SettleParameters(params, window, &settled);
    if (FAILED(result)) {
        return result;
    }

    D3D8Device* device = new (std::nothrow) D3D8Device();
    if (device == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memset(&device->gl, 0, sizeof device->gl);
    device->refs = 1;
    device->focusWindow = focusWindow;
    device->window = window;
    device->deviceType = type;
    device->behaviorFlags = behaviorFlags;
    device->params = settled;
    device->lossGeneration = TestLossGeneration();
    device->transformSerial = 1;
    device->constantSerial = 1;

    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    if (!SetUpContext(device, type)) {
        if (device->context != nullptr) {
            SDL_GL_DeleteContext(device->context);
        }
        if (previous != nullptr) {
            SDL_GL_MakeCurrent(previousWindow, previous);
        }
        delete device;
        return D3DERR_NOTAVAILABLE;
    }

    // Clip depth 0 to 1, as Direct3D's projections make it.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!BuildBackBuffer(device)) {
        DestroyGl(device);
        SDL_GL_DeleteContext(device->context);
        delete device;
        return D3DERR_NOTAVAILABLE;
    }
    const DWORD white = 0xffffffff;
    glCreateTextures(GL_TEXTURE_2D, 1, &device->whiteTexture);
    glTextureStorage2D(device->whiteTexture, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(device->whiteTexture, 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glCreateSamplers(1, &device->sampler);

    ResetStates(device);
    device->parent = parent;
    parent->AddRef();
    TestCountLive(D3DTestDevice, 1);
    *out = device;
    return D3D_OK;
}

ULONG WINAPI D3D8Device::AddRef()
{
    return ++refs;
}

ULONG WINAPI D3D8Device::Release()
{
    ULONG left = --refs;
    if (left != 0) {
        return left;
    }
    DeviceMakeCurrent(this);
    Unbind(this);
    while (textureList != nullptr) {
        TextureOrphan(textureList);
    }
    while (bufferList != nullptr) {
        VertexBufferOrphan(bufferList);
    }
    DestroyGl(this);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    D3D8Direct3D* d3d = parent;
    TestCountLive(D3DTestDevice, -1);
    delete this;
    d3d->Release();
    return 0;
}

HRESULT WINAPI D3D8Device::TestCooperativeLevel()
{
    if (TestLossGeneration() != lossGeneration) {
        lossGeneration = TestLossGeneration();
        lost = true;
    }
    return lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Managed textures and buffers survive; states return to their defaults and the bindings go,
// as after a reset on Windows.
HRESULT WINAPI D3D8Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    TestNoteReset();
    if (TestLossGeneration() != lossGeneration) {
        lossGeneration = TestLossGeneration();
        lost = true;
    }
    if (pPresentationParameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (TestTakeResetFailure()) {
        lost = true;
        return D3DERR_DEVICELOST;
    }
    D3DPRESENT_PARAMETERS settled;
    HRESULT result = SettleParameters(pPresentationParameters, window, &settled);
    if (FAILED(result)) {
        return result;
    }
    DeviceMakeCurrent(this);
    bool rebuild = settled.BackBufferWidth != params.BackBufferWidth ||
                   settled.BackBufferHeight != params.BackBufferHeight ||
                   settled.BackBufferFormat != params.BackBufferFormat ||
                   settled.EnableAutoDepthStencil != params.EnableAutoDepthStencil ||
                   settled.AutoDepthStencilFormat != params.AutoDepthStencilFormat;
    params = settled;
    if (rebuild) {
        ShadersReleaseAll(this);
        if (!BuildBackBuffer(this)) {
            lost = true;
            return D3DERR_NOTAVAILABLE;
        }
    }
    Unbind(this);
    ResetStates(this);
    inScene = false;
    lost = false;
    return D3D_OK;
}

// The frame goes to the window's client area: swapped in when the window's buffers are the
// back buffer, otherwise copied (scaled when the sizes differ) and kept.
HRESULT WINAPI D3D8Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                   const RGNDATA* pDirtyRegion)
{
    (void)hDestWindowOverride;
    (void)pDirtyRegion;
    if (TestLossGeneration() != lossGeneration) {
        lossGeneration = TestLossGeneration();
        lost = true;
    }
    if (lost) {
        TestNotePresent(this, false);
        return D3DERR_DEVICELOST;
    }
    DeviceMakeCurrent(this);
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
    if (pDestRect != nullptr) {
        dst = *pDestRect;
    }
    if (framebuffer != 0) {
        glDisable(GL_SCISSOR_TEST);
        gl.scissor = false;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bool sameSize = src.right - src.left == dst.right - dst.left && src.bottom - src.top == dst.bottom - dst.top;
        glBlitFramebuffer(src.left, DeviceGlRow(this, src.bottom), src.right, DeviceGlRow(this, src.top), dst.left,
                          drawableH - dst.bottom, dst.right, drawableH - dst.top, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(window);
    // The frame's drawing is handed on now, as Direct3D's Present does: where the swap shows
    // nothing (SDL's offscreen driver), the GL driver would otherwise keep gathering frames.
    glFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    if (ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3D8Texture* texture = nullptr;
    HRESULT result = TextureCreate(this, Width, Height, Levels, Usage, Format, Pool, &texture);
    if (SUCCEEDED(result)) {
        *ppTexture = texture;
    }
    return result;
}

HRESULT WINAPI D3D8Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                              IDirect3DVertexBuffer8** ppVertexBuffer)
{
    if (ppVertexBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3D8VertexBuffer* buffer = nullptr;
    HRESULT result = VertexBufferCreate(this, Length, Usage, FVF, Pool, &buffer);
    if (SUCCEEDED(result)) {
        *ppVertexBuffer = buffer;
    }
    return result;
}

HRESULT WINAPI D3D8Device::GetDeviceCaps(D3DCAPS8* pCaps)
{
    if (pCaps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    pCaps->DeviceType = deviceType;
    pCaps->AdapterOrdinal = 0;
    pCaps->MaxTextureWidth = kD3DMaxTextureSide;
    pCaps->MaxTextureHeight = kD3DMaxTextureSide;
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
    if (!gl.valid) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    GLbitfield bits = 0;
    if (Flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.colorWrite = 0xf;
        glClearColor(float((Color >> 16) & 255) / 255.0f, float((Color >> 8) & 255) / 255.0f,
                     float(Color & 255) / 255.0f, float(Color >> 24) / 255.0f);
    }
    if (Flags & D3DCLEAR_ZBUFFER) {
        bits |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        gl.depthMask = GL_TRUE;
        glClearDepth(double(Z));
    }
    if (Flags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xff);
        glClearStencil(GLint(Stencil & 0xff));
    }
    if (Count == 0) {
        glDisable(GL_SCISSOR_TEST);
        glClear(bits);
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

HRESULT WINAPI D3D8Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    switch (State) {
    case D3DTS_VIEW:
        view = *pMatrix;
        break;
    case D3DTS_PROJECTION:
        projection = *pMatrix;
        break;
    default:
        if (State == D3DTS_WORLD) {
            world = *pMatrix;
            break;
        }
        // Texture transforms and further world matrices exist but are not drawn with.
        if ((State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7) || (State > D3DTS_WORLD && State < 512)) {
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
    dirty |= DirtyTransform;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    switch (State) {
    case D3DTS_VIEW:
        *pMatrix = view;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *pMatrix = projection;
        return D3D_OK;
    default:
        if (State == D3DTS_WORLD) {
            *pMatrix = world;
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT WINAPI D3D8Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    if (DWORD(State) >= DWORD(kD3DRenderStateCount)) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT result = StatesCheckRenderState(State, Value);
    if (FAILED(result)) {
        return result;
    }
    if (renderStates[State] != Value) {
        renderStates[State] = Value;
        dirty |= StatesDirtyForRenderState(State);
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (DWORD(State) >= DWORD(kD3DRenderStateCount) || pValue == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = renderStates[State];
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture)
{
    if (Stage >= DWORD(kD3DStageCount) || ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = textures[Stage];
    if (textures[Stage] != nullptr) {
        textures[Stage]->AddRef();
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture)
{
    if (Stage >= DWORD(kD3DStageCount)) {
        return D3DERR_INVALIDCALL;
    }
    // The stand-in's only texture kind.
    D3D8Texture* texture = static_cast<D3D8Texture*>(pTexture);
    if (texture != nullptr && texture->device != this) {
        return D3DERR_INVALIDCALL;
    }
    if (texture == textures[Stage]) {
        return D3D_OK;
    }
    if (texture != nullptr) {
        texture->AddRef();
    }
    D3D8Texture* old = textures[Stage];
    textures[Stage] = texture;
    if (old != nullptr) {
        old->Release();
    }
    if (Stage == 0) {
        dirty |= DirtyTexture;
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (Stage >= DWORD(kD3DStageCount) || DWORD(Type) >= DWORD(kD3DStageStateCount) || pValue == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = stageStates[Stage][Type];
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= DWORD(kD3DStageCount) || DWORD(Type) >= DWORD(kD3DStageStateCount)) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT result = StatesCheckStageState(Stage, Type, Value);
    if (FAILED(result)) {
        return result;
    }
    if (stageStates[Stage][Type] != Value) {
        stageStates[Stage][Type] = Value;
        dirty |= StatesDirtyForStageState(Stage, Type);
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    UINT count = StatesVertexCount(PrimitiveType, PrimitiveCount);
    if (count == 0 || fvf == 0 || stream == nullptr || stream->locked || stream->glBuffer == 0 ||
        streamStride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    // Every vertex drawn lies inside the buffer.
    uint64_t end = (uint64_t(StartVertex) + count - 1) * streamStride + layout.size;
    if (end > stream->length) {
        return D3DERR_INVALIDCALL;
    }
    if (!PrepareDraw(this)) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    SetVertexSource(this, stream->glBuffer, nullptr, streamStride);
    glDrawArrays(StatesPrimitiveMode(PrimitiveType), GLint(StartVertex), GLsizei(count));
    return D3D_OK;
}

// As on Windows, stream 0 is empty afterwards.
HRESULT WINAPI D3D8Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                           const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    UINT count = StatesVertexCount(PrimitiveType, PrimitiveCount);
    if (count == 0 || fvf == 0 || pVertexStreamZeroData == nullptr || VertexStreamZeroStride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    if (stream != nullptr) {
        D3D8VertexBuffer* old = stream;
        stream = nullptr;
        streamStride = 0;
        old->Release();
    }
    if (!PrepareDraw(this)) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    SetVertexSource(this, 0, static_cast<const BYTE*>(pVertexStreamZeroData), VertexStreamZeroStride);
    glDrawArrays(StatesPrimitiveMode(PrimitiveType), 0, GLsizei(count));
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetVertexShader(DWORD Handle)
{
    if (Handle == fvf) {
        return D3D_OK;
    }
    D3D8VertexLayout next;
    if (!StatesVertexLayout(Handle, &next)) {
        return D3DERR_INVALIDCALL;
    }
    if (fvf == 0 || next.pretransformed != layout.pretransformed) {
        dirty |= DirtyProgram;
    }
    layout = next;
    fvf = Handle;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetVertexShader(DWORD* pHandle)
{
    if (pHandle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pHandle = fvf;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride)
{
    if (StreamNumber != 0) {
        return D3DERR_INVALIDCALL;
    }
    D3D8VertexBuffer* buffer = static_cast<D3D8VertexBuffer*>(pStreamData);
    if (buffer != nullptr && buffer->device != this) {
        return D3DERR_INVALIDCALL;
    }
    if (buffer != stream) {
        if (buffer != nullptr) {
            buffer->AddRef();
        }
        D3D8VertexBuffer* old = stream;
        stream = buffer;
        if (old != nullptr) {
            old->Release();
        }
    }
    streamStride = buffer != nullptr ? Stride : 0;
    return D3D_OK;
}
