// device.cpp: the Direct3D 8 device's life on an OpenGL 4.5 context: creation, the context,
// loss, reset and release, and the resources it makes.
#include "d3d8/d3d8_private.h"

#include <win32_sdl.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <new>

namespace {

// Ties one Direct3D device to one OpenGL context on an SDL window, from creation to last release.
// DeviceCreate checks the flags, window and parameters before it makes anything, then builds the
// context, back buffer and helper objects, and takes its reference on the parent last. States live
// on the device, and draws send OpenGL what the dirty bits or the gl record call for, so
// ResetStates and DeviceForgetGlState mark things as needing to be sent again. A loss arrives as a
// changed generation number, which DeviceCheckLost holds on to until Reset succeeds.
const D3DMATRIX kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}};

// Renderer names of Mesa's software rasterizers, which a HAL device does not accept.
bool IsSoftwareRenderer(const char* renderer)
{
    // A driver that gives no name counts as software, so a HAL device is refused.
    if (renderer == nullptr) {
        return true;
    }
    const char* names[] = {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"};
    for (const char* name : names) {
        // A substring match, because the renderer string carries more than the name, such as CPU
        // details after "llvmpipe".
        if (std::strstr(renderer, name) != nullptr) {
            return true;
        }
    }
    return false;
}

// Drops the bindings (each holds a reference).
void Unbind(D3D8Device* device)
{
    for (int stage = 0; stage < kD3DStageCount; ++stage) {
        if (device->textures[stage] != nullptr) {
            D3D8Texture* texture = device->textures[stage];
            // The slot is emptied before the reference is dropped, so the device never points at a
            // texture that this Release may destroy.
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
    // Makes the next draw look at stage 0 again and bind the white texture in place of the one
    // dropped.
    device->dirty |= DirtyTexture;
}

// With fvf at 0 both draw calls return D3DERR_INVALIDCALL, so a vertex format must be set again
// after a creation or a Reset.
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

// Needs the device's context current. Names still 0 are skipped, so it also serves a creation that
// failed before the white texture and sampler were made.
void DestroyGl(D3D8Device* device)
{
    ShadersReleaseAll(device);
    BackBufferDelete(device);
    if (device->whiteTexture != 0) {
        glDeleteTextures(1, &device->whiteTexture);
    }
    if (device->sampler != 0) {
        glDeleteSamplers(1, &device->sampler);
    }
    device->whiteTexture = device->sampler = 0;
}

// On false, device->context tells the caller what to clean up: null if no context was made,
// otherwise a context that the caller must delete.
bool SetUpContext(D3D8Device* device, D3DDEVTYPE type)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // 1 demands an accelerated context, -1 accepts either kind. SDL keeps attributes for later
    // contexts too, hence the return to -1 right after creation.
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, type == D3DDEVTYPE_HAL ? 1 : -1);
    SDL_GLContext context = SDL_GL_CreateContext(device->window);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, -1);
    if (context == nullptr) {
        return false;
    }
    device->context = context;
    // The version can only be asked of a current context; epoxy gives 4.5 as 45.
    if (SDL_GL_MakeCurrent(device->window, context) != 0 || epoxy_gl_version() < 45) {
        return false;
    }
    if (type == D3DDEVTYPE_HAL && IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) {
        return false;
    }
    // Swaps do not wait for the display's vertical refresh.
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

// Each device compares its own number with the shared one, so one request reaches every device
// once. With 3 stored and 4 shared, the device stores 4 and becomes lost; after a successful Reset
// the numbers match and it stays usable.
bool DeviceCheckLost(D3D8Device* device)
{
    uint32_t generation = TestLossGeneration();
    if (generation != device->lossGeneration) {
        device->lossGeneration = generation;
        device->lost = true;
    }
    return device->lost;
}

// To be called after OpenGL state was changed behind the gl record, as DrawPayOwedDepth does. The
// next draw then sets everything again instead of trusting stale values.
void DeviceForgetGlState(D3D8Device* device)
{
    device->gl.valid = false;
    device->gl.clearColorKnown = false;
    device->gl.clearDepthKnown = false;
    device->dirty = DirtyAll;
}

// Returns 0 if either shader fails to compile or the link fails. The caller owns the returned
// program, and a context must be current.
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
    // Done on success and failure alike: a linked program no longer needs its shader objects, and
    // a shader still attached would outlive its deletion.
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
    // Exactly one of the three flags must be set. Software and hardware together give a value
    // equal to none of them, and so does no flag at all; both are refused.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;
    }
    SDL_Window* window = SdlWindowFromHandle(params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow);
    // The window must have been created with SDL's OpenGL flag, since a context is about to be
    // made on it.
    if (window == nullptr || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS settled;
    HRESULT result = BackBufferSettleParameters(params, window, &settled);
    if (FAILED(result)) {
        return result;
    }

    D3D8Device* device = new (std::nothrow) D3D8Device();
    if (device == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Zero leaves gl.valid false, so the first draw sends its whole state.
    std::memset(&device->gl, 0, sizeof device->gl);
    device->refs = 1;
    device->focusWindow = focusWindow;
    device->window = window;
    device->deviceType = type;
    device->behaviorFlags = behaviorFlags;
    device->params = settled;
    // Starting from the current number keeps losses requested before this device existed from
    // marking it lost.
    device->lossGeneration = TestLossGeneration();
    device->transformSerial = 1;
    device->constantSerial = 1;

    // Creating a context makes it current, so the one in use before is remembered and put back if
    // set-up fails.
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
    // Rows are tightly packed. Under OpenGL's default of 4, a row of five 3-byte pixels would be
    // taken as 16 bytes instead of 15.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!BackBufferBuild(device)) {
        DestroyGl(device);
        SDL_GL_DeleteContext(device->context);
        delete device;
        return D3DERR_NOTAVAILABLE;
    }
    const DWORD white = 0xffffffff;
    // One opaque white texel, which PrepareDraw binds when stage 0 has no texture.
    glCreateTextures(GL_TEXTURE_2D, 1, &device->whiteTexture);
    glTextureStorage2D(device->whiteTexture, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(device->whiteTexture, 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glCreateSamplers(1, &device->sampler);

    ResetStates(device);
    // The parent is referenced only once nothing can fail any more, so the failure paths above
    // have no reference to give back.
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
    // The deletions below act on whichever context is current, which may be another device's.
    DeviceMakeCurrent(this);
    Unbind(this);
    // Textures may outlive the device, so each is cut loose from it. The loop ends only because
    // TextureOrphan takes the head off the list.
    while (textureList != nullptr) {
        TextureOrphan(textureList);
    }
    while (bufferList != nullptr) {
        VertexBufferOrphan(bufferList);
    }
    DestroyGl(this);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    // Copied out because the member is gone after delete. The parent goes last: its final Release
    // shuts down SDL video, which the context and window calls above still need.
    D3D8Direct3D* d3d = parent;
    TestCountLive(D3DTestDevice, -1);
    delete this;
    d3d->Release();
    return 0;
}

HRESULT WINAPI D3D8Device::TestCooperativeLevel()
{
    return DeviceCheckLost(this) ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Managed textures and buffers survive; states return to their defaults and the bindings go,
// as after a reset on Windows.
HRESULT WINAPI D3D8Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    TestNoteReset();
    // Takes in a pending loss now. Otherwise the next check would find the number changed and mark
    // the device lost again right after this Reset.
    DeviceCheckLost(this);
    if (pPresentationParameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (TestTakeResetFailure()) {
        lost = true;
        return D3DERR_DEVICELOST;
    }
    D3DPRESENT_PARAMETERS settled;
    HRESULT result = BackBufferSettleParameters(pPresentationParameters, window, &settled);
    // Refused parameters leave the device as it was, lost or not.
    if (FAILED(result)) {
        return result;
    }
    DeviceMakeCurrent(this);
    // The back buffer is rebuilt only if its size, its format or the depth buffer's settings
    // change; other changes are just stored.
    bool rebuild = settled.BackBufferWidth != params.BackBufferWidth ||
                   settled.BackBufferHeight != params.BackBufferHeight ||
                   settled.BackBufferFormat != params.BackBufferFormat ||
                   settled.EnableAutoDepthStencil != params.EnableAutoDepthStencil ||
                   settled.AutoDepthStencilFormat != params.AutoDepthStencilFormat;
    // Stored before the rebuild, because BackBufferBuild is given only the device and must find
    // the new values there.
    params = settled;
    if (rebuild) {
        ShadersReleaseAll(this);
        if (!BackBufferBuild(this)) {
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

HRESULT WINAPI D3D8Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    if (ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3D8Texture* texture = nullptr;
    HRESULT result = TextureCreate(this, Width, Height, Levels, Usage, Format, Pool, &texture);
    // The caller's pointer is written only on success.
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

// Answers from constants and the device's own type, with no OpenGL call, so it does not matter
// which context is current.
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
