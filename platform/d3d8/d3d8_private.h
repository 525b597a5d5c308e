// d3d8_private.h: the objects behind the Direct3D 8 interfaces and what they share, for the
// files of d3d8/ and d3dx8/ only.
#pragma once

#include <d3d8.h>
#include <d3d8_test.h>

#include "d3d8/zeroed_memory.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Window;

// Limits of the stand-in: texture stages and the largest render state and stage state numbers.
constexpr int kD3DStageCount = 8;
constexpr int kD3DRenderStateCount = 256;
constexpr int kD3DStageStateCount = 32;
// The largest texture width or height the device takes, as cards of its time reported it.
constexpr UINT kD3DMaxTextureSide = 4096;
// Vertex attribute slots of every program the device builds.
// Direct3D fills a pixel whose centre lies on a top edge and not one on a bottom edge; Mesa
// settles those ties the other way. Everything drawn is raised by this fraction of a pixel
// (several of the rasterizer's sub-pixel steps), so that the ties fall as on Windows.
constexpr double kFillRuleNudge = 1.0 / 64.0;
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribDiffuse = 1;
constexpr GLuint kAttribTexCoord = 2;

struct D3D8Device;

// One texture: its levels' texels in memory (the managed pool's copy) and the OpenGL texture.
struct D3D8Texture final : public IDirect3DTexture8 {
    ULONG refs;
    D3D8Device* device;  // null once the device is gone; the memory copy stays readable
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD usage;
    UINT width;
    UINT height;
    UINT levelCount;
    std::vector<ZeroedBytes> levels;  // level i: pitch(i) * height(i) bytes, top row first
    UINT lockedLevels;                // bit i: level i is locked
    UINT pendingLevels;               // bit i: level i has not yet gone to OpenGL
    UINT opaqueLevels;                // bit i: every texel OpenGL has of level i has alpha 255
    GLuint glTexture;
    D3D8Texture* nextOnDevice;  // the device's list of its live textures

    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI GetDevice(IDirect3DDevice8** ppDevice) override;
    D3DRESOURCETYPE WINAPI GetType() override;
    DWORD WINAPI GetLevelCount() override;
    HRESULT WINAPI GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT WINAPI LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT WINAPI UnlockRect(UINT Level) override;
};

// One vertex buffer: its bytes in memory and the OpenGL buffer they are uploaded to.
struct D3D8VertexBuffer final : public IDirect3DVertexBuffer8 {
    ULONG refs;
    D3D8Device* device;  // null once the device is gone
    UINT length;
    DWORD usage;
    DWORD fvf;
    D3DPOOL pool;
    std::vector<BYTE> bytes;
    bool locked;
    GLuint glBuffer;
    // The last answer to "is every diffuse alpha 255" for a span of the vertices, kept until
    // the next Unlock: the world is drawn from the same spans frame after frame.
    bool alphaKnown;
    bool alphaOpaque;
    UINT alphaFirst;
    UINT alphaCount;
    UINT alphaStride;
    int alphaOffset;
    D3D8VertexBuffer* nextOnDevice;

    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI GetDevice(IDirect3DDevice8** ppDevice) override;
    D3DRESOURCETYPE WINAPI GetType() override;
    HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
    HRESULT WINAPI Unlock() override;
    HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
};

// Where each attribute of a vertex format lies, in bytes from the vertex start (-1: absent).
struct D3D8VertexLayout {
    bool pretransformed;  // XYZRHW: pixels, depth and 1/w
    int positionSize;     // floats: 3 or 4
    int diffuseOffset;
    int texCoordOffset;
    UINT size;  // bytes of one vertex
};

// A program built for one combination of the states that change the shaders.
struct D3D8Program {
    uint64_t key;
    GLuint program;
    GLint uTransform;          // mat4: world * view * projection, or the pixel-to-clip mapping
    GLint uEyeDepth;           // vec4: the column of world * view that gives eye depth
    GLint uFog;                // vec4: fog end, 1 / (end - start), density, unused
    GLint uFogColor;           // vec3
    GLint uTextureFactor;      // vec4
    GLint uAlphaRef;           // float, 0..1
    uint32_t transformSerial;  // the device's serial of what was last uploaded here
    uint32_t constantSerial;
};

// The OpenGL state the device last set, so that only changes reach OpenGL. Anything that
// draws on its own (the font) marks it unknown with DeviceForgetGlState.
struct D3D8GlShadow {
    bool valid;
    GLuint program;
    GLuint texture;
    GLuint sampler;
    bool blend;
    GLenum blendSrc;
    GLenum blendDst;
    GLenum blendEquation;
    bool depthTest;
    GLenum depthFunc;
    GLboolean depthMask;
    bool cull;
    GLenum frontFace;
    GLenum polygonMode;
    DWORD colorWrite;
    bool scissor;
    // The colour and depth glClear fills with, where known (not after someone else drew).
    bool clearColorKnown;
    DWORD clearColor;
    bool clearDepthKnown;
    float clearDepth;
    const void* attribBase;  // vertex source last set: a buffer (by name) or client memory
    GLuint attribBuffer;
    UINT attribStride;
    DWORD attribFvf;
    bool attribDiffuseArray;
    bool attribTexArray;
};

// The parameters last given to the device's sampler object. Only the device sets them, so they
// stay known when someone else draws; unknown again only when the sampler is made anew.
struct D3D8SamplerShadow {
    bool valid;
    GLint magFilter;
    GLint minFilter;
    GLint wrap[3];
    DWORD borderColor;
    DWORD lodBias;  // the float's bits
    float minLod;
    float anisotropy;
};

constexpr int kD3DProgramCapacity = 64;

// A draw whose depth test was left out (draw.cpp: pre-transformed triangles at depth 0, which
// pass any test a depth buffer can hold them to) and whose depth writes are still owed to the
// depth buffer: what it takes to make them later, positions only.
struct D3D8OwedDepthDraw {
    GLenum mode;     // GL_TRIANGLES, GL_TRIANGLE_STRIP or GL_TRIANGLE_FAN
    int first;       // its first position in the device's table of owed positions
    int count;       // positions
    GLuint program;  // the program it was drawn with, whose vertex stage placed it
    bool cull;
    GLenum frontFace;
};
constexpr int kD3DOwedDepthDrawCapacity = 16;
constexpr int kD3DOwedDepthVertexCapacity = 1024;

// Dirty bits: which groups of Direct3D state have changed since the last draw.
enum D3D8Dirty : uint32_t {
    DirtyProgram = 1u << 0,    // a state that selects the shaders
    DirtyTransform = 1u << 1,  // world, view or projection
    DirtyConstants = 1u << 2,  // fog values, texture factor, alpha reference
    DirtyFixed = 1u << 3,      // blending, depth, culling, fill, colour writes
    DirtySampler = 1u << 4,    // stage 0 filters and addressing
    DirtyTexture = 1u << 5,    // stage 0 texture
    DirtyAll = 0xffffffffu
};

struct D3D8Direct3D;

struct D3D8Device final : public IDirect3DDevice8 {
    ULONG refs;
    D3D8Direct3D* parent;  // one reference, held for the device's life
    HWND focusWindow;
    SDL_Window* window;
    void* context;  // SDL_GLContext
    D3DDEVTYPE deviceType;
    DWORD behaviorFlags;
    D3DPRESENT_PARAMETERS params;
    bool lost;
    uint32_t lossGeneration;  // the test controls' loss requests already seen
    bool inScene;
    bool clipControl;  // glClipControl available; otherwise the shaders remap depth

    // The back buffer and its depth buffer: the window's own when its size and formats are
    // the ones asked for (framebuffer 0), else renderbuffers copied to the window at Present.
    GLuint framebuffer;
    GLuint colorBuffer;
    GLuint depthBuffer;
    bool hasDepth;
    int backWidth;
    int backHeight;
    D3DFORMAT backFormat;
    D3DFORMAT depthFormat;  // D3DFMT_UNKNOWN: none
    // The picture enlarged by a whole factor on its way to a smoothly scaled presentation;
    // made at the first Present that needs it, at the size it needs.
    int followedWidth;  // the drawable's size when the back buffer last followed the window
    int followedHeight;
    GLuint stepFramebuffer;
    GLuint stepColorBuffer;
    int stepWidth;
    int stepHeight;

    // Direct3D state.
    DWORD renderStates[kD3DRenderStateCount];
    DWORD stageStates[kD3DStageCount][kD3DStageStateCount];
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3D8Texture* textures[kD3DStageCount];  // one reference each
    D3D8VertexBuffer* stream;               // one reference
    UINT streamStride;
    DWORD fvf;
    D3D8VertexLayout layout;

    // Derived state and what OpenGL holds.
    uint32_t dirty;
    uint32_t transformSerial;
    uint32_t constantSerial;
    float combined[16];  // world * view * projection, as uploaded (column-major for GLSL)
    float eyeDepth[4];
    D3D8Program programs[kD3DProgramCapacity];
    int programCount;
    D3D8Program* currentProgram;
    GLuint whiteTexture;  // what an empty stage samples: one opaque white texel
    GLuint sampler;       // stage 0's filters and addressing
    D3D8SamplerShadow samplerState;
    D3D8GlShadow gl;
    // What is owed to the depth buffer, made before anything could tell it missing (draw.cpp),
    // dropped when the whole depth buffer is cleared or made again: a clear of all of it to
    // owedDepthClearValue, then depth writes, oldest first, with the positions (x, y, z, rhw)
    // they were drawn at.
    bool owedDepthClear;
    float owedDepthClearValue;
    D3D8OwedDepthDraw owedDepthDraws[kD3DOwedDepthDrawCapacity];
    int owedDepthDrawCount;
    float owedDepthPositions[kD3DOwedDepthVertexCapacity][4];
    int owedDepthVertexCount;

    // Live resources, to be cut loose when the device goes.
    D3D8Texture* textureList;
    D3D8VertexBuffer* bufferList;

    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI TestCooperativeLevel() override;
    HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT WINAPI Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                           const RGNDATA* pDirtyRegion) override;
    HRESULT WINAPI CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DTexture8** ppTexture) override;
    HRESULT WINAPI CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                      IDirect3DVertexBuffer8** ppVertexBuffer) override;
    HRESULT WINAPI GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT WINAPI BeginScene() override;
    HRESULT WINAPI EndScene() override;
    HRESULT WINAPI Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                         DWORD Stencil) override;
    HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT WINAPI GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
    HRESULT WINAPI SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
    HRESULT WINAPI GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT WINAPI SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT WINAPI SetVertexShader(DWORD Handle) override;
    HRESULT WINAPI GetVertexShader(DWORD* pHandle) override;
    HRESULT WINAPI SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
};

struct D3D8Direct3D final : public IDirect3D8 {
    ULONG refs;

    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    UINT WINAPI GetAdapterCount() override;
    HRESULT WINAPI GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT WINAPI CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice8** ppReturnedDeviceInterface) override;
};

// device.cpp: the device's life.
// Creates a device with its context and back buffer; a negative result when none can be had.
HRESULT DeviceCreate(D3D8Direct3D* parent, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                     const D3DPRESENT_PARAMETERS* params, D3D8Device** out);
// Makes the device's context current (a no-op when it already is).
void DeviceMakeCurrent(D3D8Device* device);
// Takes the loss requests made since the device last looked; true while the device is lost
// (until a successful Reset).
bool DeviceCheckLost(D3D8Device* device);
// The device's OpenGL state is no longer what it last set (someone else drew).
void DeviceForgetGlState(D3D8Device* device);
// Back-buffer rows, in OpenGL's bottom-up window rows: the row of Direct3D's row y.
inline int DeviceGlRow(const D3D8Device* device, int y)
{
    return device->backHeight - y;
}
// Compiles and links a vertex and fragment shader pair; 0 on failure.
GLuint DeviceBuildProgram(const char* vertexSource, const char* fragmentSource);

// backbuffer.cpp: the back buffer and its presentation.
// Checks the presentation parameters and settles the back buffer's size and formats.
HRESULT BackBufferSettleParameters(const D3DPRESENT_PARAMETERS* in, SDL_Window* window, D3DPRESENT_PARAMETERS* out);
// (Re)creates the back buffer after device->params; false when OpenGL cannot make it.
bool BackBufferBuild(D3D8Device* device);
void BackBufferDelete(D3D8Device* device);
// Builds the back buffer again when the window's own buffers have come to fit or stopped
// fitting it (the window went fullscreen or back): at the start of each frame's drawing.
void BackBufferFollowWindow(D3D8Device* device);

// states.cpp: the Direct3D 8 defaults and the translation of states to OpenGL.
void StatesSetDefaults(D3D8Device* device);
// Whether a state number and value are ones the stand-in carries out.
HRESULT StatesCheckRenderState(D3DRENDERSTATETYPE state, DWORD value);
HRESULT StatesCheckStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
// The dirty bits a change of the state sets.
uint32_t StatesDirtyForRenderState(D3DRENDERSTATETYPE state);
uint32_t StatesDirtyForStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
GLenum StatesBlendFactor(DWORD blend, bool source);
GLenum StatesCompareFunc(DWORD func);
GLenum StatesBlendEquation(DWORD op);
GLint StatesAddressMode(DWORD address);
// Vertex format code to attribute offsets; false for formats the stand-in does not draw.
bool StatesVertexLayout(DWORD fvf, D3D8VertexLayout* layout);
// Vertices drawn for a primitive count; 0 for an unknown type.
UINT StatesVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);
GLenum StatesPrimitiveMode(D3DPRIMITIVETYPE type);

// draw.cpp: what is owed to the depth buffer: a clear of all of it, and the depth writes of
// draws whose depth test was left out. Pay makes them now, before something that could tell
// them missing (a depth-tested draw, a clear of part of the depth buffer); Forget drops them,
// the whole depth buffer being about to be written over.
void DrawPayOwedDepth(D3D8Device* device);
inline void DrawForgetOwedDepth(D3D8Device* device)
{
    device->owedDepthClear = false;
    device->owedDepthDrawCount = 0;
    device->owedDepthVertexCount = 0;
}

// shaders.cpp: the program for the device's current states (built on first use).
D3D8Program* ShadersProgramFor(D3D8Device* device);
void ShadersReleaseAll(D3D8Device* device);

// texture.cpp / vertexbuffer.cpp
HRESULT TextureCreate(D3D8Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool, D3D8Texture** out);
// The device is going: frees the OpenGL objects, keeps the memory copy.
void TextureOrphan(D3D8Texture* texture);
// Bytes of one row of a level.
UINT TexturePitch(const D3D8Texture* texture, UINT level);
// Sends OpenGL the levels it has not had yet (a new texture's zeros, never unlocked), before
// the texture is drawn with.
void TextureUploadPending(D3D8Texture* texture);
// Whether every texel of every level, as OpenGL has them, has alpha 255 (a format without
// alpha always has); a level not yet sent counts as not opaque.
bool TextureIsOpaque(const D3D8Texture* texture);
HRESULT VertexBufferCreate(D3D8Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                           D3D8VertexBuffer** out);
void VertexBufferOrphan(D3D8VertexBuffer* buffer);

// test_controls.cpp: the controls of d3d8_test.h as the rest of the stand-in reads them.
void TestCountLive(D3DTestObjectKind kind, int delta);

// Whether an allocation of `bytes` may be tried under the test limit (D3DTestFailAllocationsAbove).
bool TestAllocationAllowed(size_t bytes);

// Resizes a vector that a file or a caller's size drives; false, with the vector as it was,
// when the memory cannot be had (or the test limit refuses it). Never throws.
template <typename Vector>
bool ResizeOrFail(Vector* vector, size_t count)
{
    if (count > vector->max_size() || !TestAllocationAllowed(count * sizeof(typename Vector::value_type))) {
        return false;
    }
    try {
        vector->resize(count);
    } catch (...) {
        return false;
    }
    return true;
}
// Whether the device is to draw plainly (D3DTestDrawPlainly): every state the Direct3D state
// asks for reaches OpenGL, even where leaving it out cannot change a pixel.
bool TestDrawPlainly(void);
// Counts a draw, blended by OpenGL or not, depth-tested by OpenGL or not.
void TestNoteDraw(bool blended, bool depthTestLeftOut);
// Counts a clear of the whole depth buffer whose making was put off.
void TestNoteDepthClearLeftOut(void);
bool TestTakeCreateDeviceFailure(D3DDEVTYPE type, DWORD behaviorFlags);
bool TestDirect3DCreateFails(void);
bool TestTakeResetFailure(void);
bool TestFontsHidden(void);
// Counts a Present; a shown frame goes to the hook first.
void TestNotePresent(D3D8Device* device, bool shown);
void TestNoteReset(void);
// Whether devices created before now are to report themselves lost (taken once per device).
uint32_t TestLossGeneration(void);
