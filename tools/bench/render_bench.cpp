// render_bench.cpp: the cost of a frame like the game's (ten world buffers of 600 faces in all,
// 21 cards, a screen quad, two lines of text) through the Direct3D stand-in, against the same
// drawing written directly in OpenGL in the same run; reported as times and their ratio.
//
// The direct half has to talk to OpenGL itself, so this file (alone outside platform/) uses
// SDL and OpenGL; both halves run on the offscreen driver with one glFinish per frame, so
// that the rasterizer's work counts too.
#include "graphics/graphics.h"
#include "stage/stage.h"

#include "bench_device.h"

#include <d3d8.h>
#include <d3d8_test.h>
#include <d3dx8.h>
#include <scripted.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The 600 faces divide evenly: 60 faces, so 360 vertices or 120 triangles, in each buffer. Buffer
// i is drawn with texture i, so raising this count runs into the card textures, which start at 10.
constexpr int kBuffers = 10;
constexpr int kCards = 21;
constexpr int kTextSize = 64;  // every texture is 64 by 64 with its chain, the title 256 by 256

// The scene both halves draw: a 10 by 10 field of boxes in file units (the world matrix
// scales them by 0.1), six faces each, their faces dealt round the ten buffers.
struct Scene {
    std::vector<WorldVertex> buffers[kBuffers];
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX world;
    D3DXMATRIX cards[kCards];
};

// Appends one quad as two unindexed triangles, corners 3 2 1 and 3 1 0, which share the diagonal
// from 3 to 1. Both run against the order in which the corners are given, so reversing a corner
// list flips the side that culling removes.
void AddFace(std::vector<WorldVertex>& out, const float (&c)[4][3], DWORD grey)
{
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int order[6] = {3, 2, 1, 3, 1, 0};
    for (int i : order) {
        out.push_back({c[i][0], c[i][1], c[i][2], grey, uv[i][0], uv[i][1]});
    }
}

Scene BuildScene()
{
    Scene s;
    int face = 0;
    for (int bz = 0; bz < 10; ++bz) {
        for (int bx = 0; bx < 10; ++bx) {
            // Boxes are 10 wide at a pitch of 12, leaving gaps of 2. In x they run from -60 to 58
            // and in z from 0 to 118, which the world matrix brings to -6 to 5.8 and 0 to 11.8.
            float x0 = float(bx * 12 - 60);
            float z0 = float(bz * 12);
            float x1 = x0 + 10.0f;
            float z1 = z0 + 10.0f;
            float y0 = 0.0f;
            // Heights cycle through 4 to 8: the box at bx 3, bz 4 gets 4 + 7 % 5 = 6, or 0.6 after
            // scaling.
            float y1 = float(4 + (bx + bz) % 5);
            const float faces[6][4][3] = {
                {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},
                {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
                {{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}},
                {{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}},
                {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}},
                {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}},
            };
            for (const auto& f : faces) {
                // Levels stay within 150 to 249, and the multiplication copies the level into red,
                // green and blue. Face 15 gives 150 + 105 % 100 = 155, so the colour is
                // 0xFF9B9B9B.
                DWORD level = DWORD(150 + (face * 7) % 100);
                AddFace(s.buffers[face % kBuffers], f, 0xFF000000 | level * 0x010101);
                ++face;
            }
        }
    }
    D3DXVECTOR3 eye(0.0f, 1.2f, -1.5f);
    D3DXVECTOR3 at(0.0f, 0.6f, 2.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&s.view, &eye, &at, &up);
    // A field of view of 60 degrees in radians, at 4 to 3. The far plane at 20 is also the depth
    // at which the fog in kWorldVs becomes complete.
    D3DXMatrixPerspectiveFovLH(&s.projection, 1.0471973f, 1.3333334f, 0.1f, 20.0f);
    D3DXMATRIX scale;
    D3DXMATRIX move;
    D3DXMatrixScaling(&scale, 0.1f, 0.1f, 0.1f);
    D3DXMatrixTranslation(&move, 0.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&s.world, &scale, &move);
    for (int i = 0; i < kCards; ++i) {
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, float(i) * 0.3f);
        // Seven cards to a row and three rows: x runs from -2.4 to 2.4, z is 1, 2.5 or 4. Card 9
        // is column 2 of row 1, so it stands at x -0.8, z 2.5.
        D3DXMatrixTranslation(&move, float(i % 7) * 0.8f - 2.4f, 0.0f, 1.0f + float(i / 7) * 1.5f);
        // With row vectors the left matrix applies first, so each card turns about its own upright
        // axis and is then moved into place. The other order would swing it round the origin.
        D3DXMatrixMultiply(&s.cards[i], &turn, &move);
    }
    return s;
}

// An opaque pattern computed from the texel's position, so both halves can fill identical textures
// without sharing data. Texture 3 at x 5, y 10 gives red 80, green 40, blue 111, or 0xFF50286F.
// Red and green repeat every 64 texels. Each mipmap level is filled by its own coordinates rather
// than reduced from the level above.
DWORD Texel(int which, int x, int y)
{
    return 0xFF000000 | (DWORD((x * 4 + which * 20) & 255) << 16) | (DWORD((y * 4) & 255) << 8) |
           DWORD((which * 37) & 255);
}

// Builds the two sides of a card in the same plane, as triangle fans. The back has its x positions
// mirrored and so winds the other way, which lets culling keep one side and drop the other. The
// front takes the left half of the texture, the back the right half.
void CardQuads(WorldVertex (&front)[4], WorldVertex (&back)[4])
{
    const float h = 0.3f;
    const float height = 0.6f;
    const DWORD white = 0xFFFFFFFF;
    WorldVertex f[4] = {{-h, height, 0, white, 0, 0},
                        {-h, 0, 0, white, 0, 1},
                        {h, 0, 0, white, 0.5f, 1},
                        {h, height, 0, white, 0.5f, 0}};
    WorldVertex b[4] = {{h, height, 0, white, 1, 0},
                        {h, 0, 0, white, 1, 1},
                        {-h, 0, 0, white, 0.5f, 1},
                        {-h, height, 0, white, 0.5f, 0}};
    // The sizes are taken from the local arrays and cover all four vertices.
    std::memcpy(front, f, sizeof f);
    std::memcpy(back, b, sizeof b);
}

// ---- Through the stand-in, as the game draws ----

LRESULT CALLBACK BenchWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Headless by default, as the tests run (an SDL_VIDEODRIVER of the caller's still wins).
void UseOffscreenDriver()
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

struct StandIn {
    HWND window;
    IDirect3D8* d3d;
    IDirect3DDevice8* device;
    IDirect3DVertexBuffer8* buffers[kBuffers];
    IDirect3DTexture8* textures[14];
    ID3DXFont* fonts[2];
    UINT triangles[kBuffers];
};

// Creates the window, device and resources. On failure it returns false with whatever was already
// made still in the struct, so the caller must run CloseStandIn either way.
bool OpenStandIn(StandIn* s, const Scene& scene)
{
    // The caller passes the struct uninitialised; clearing it before anything can fail is what
    // makes CloseStandIn's null tests meaningful.
    std::memset(s, 0, sizeof *s);
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BenchWindowProcedure;
    wc.lpszClassName = "bench";
    RegisterClassExA(&wc);
    s->window = CreateWindowExA(0, "bench", "bench", WS_OVERLAPPED, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    s->d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params = GamePresentParameters();
    if (s->window == nullptr || s->d3d == nullptr ||
        FAILED(s->d3d->CreateDevice(0, D3DDEVTYPE_REF, s->window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                    &s->device))) {
        return false;
    }
    IDirect3DDevice8* device = s->device;
    for (int i = 0; i < kBuffers; ++i) {
        UINT bytes = UINT(scene.buffers[i].size() * sizeof(WorldVertex));
        device->CreateVertexBuffer(bytes, 0, kFvfWorld, D3DPOOL_MANAGED, &s->buffers[i]);
        BYTE* p = nullptr;
        // An offset and size of 0 lock the whole buffer.
        s->buffers[i]->Lock(0, 0, &p, 0);
        std::memcpy(p, scene.buffers[i].data(), bytes);
        s->buffers[i]->Unlock();
        s->triangles[i] = UINT(scene.buffers[i].size() / 3);
    }
    for (int t = 0; t < 14; ++t) {
        int size = t == 13 ? 256 : kTextSize;
        // A level count of 0 asks for the full chain down to 1 by 1: 7 levels for 64, 9 for 256.
        device->CreateTexture(UINT(size), UINT(size), 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s->textures[t]);
        for (DWORD level = 0; level < s->textures[t]->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            s->textures[t]->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked;
            s->textures[t]->LockRect(level, &locked, nullptr, 0);
            for (UINT y = 0; y < desc.Height; ++y) {
                // Pitch is counted in bytes and may be larger than the width times 4, so each
                // row's start is found through a byte pointer.
                DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                for (UINT x = 0; x < desc.Width; ++x) {
                    row[x] = Texel(t, int(x), int(y));
                }
            }
            s->textures[t]->UnlockRect(level);
        }
    }
    for (int f = 0; f < 2; ++f) {
        LOGFONTA lf;
        std::memset(&lf, 0, sizeof lf);
        // Heights of 20 and 40 correspond to the cell heights that OpenDirect uses for its two
        // lines of glyph quads.
        lf.lfHeight = f == 0 ? 20 : 40;
        lf.lfWeight = 500;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        lf.lfPitchAndFamily = FIXED_PITCH;
        if (FAILED(D3DXCreateFontIndirect(device, &lf, &s->fonts[f]))) {
            return false;
        }
    }
    return true;
}

// Draws the scene in the same order as DrawDirectFrame: world buffers, cards, screen quad, then
// text. A change to what is drawn here has to be made there too, or the ratio no longer compares
// equal work.
void DrawStandInFrame(StandIn* s, const Scene& scene)
{
    IDirect3DDevice8* device = s->device;
    WorldVertex front[4];
    WorldVertex back[4];
    CardQuads(front, back);
    const DWORD halfWhite = 0x40FFFFFF;
    ScreenVertex quad[4] = {{640, 0, 0, 1, halfWhite, 1, 0},
                            {640, 480, 0, 1, halfWhite, 1, 1},
                            {0, 480, 0, 1, halfWhite, 0, 1},
                            {0, 0, 0, 1, halfWhite, 0, 0}};
    // The colour's 0x40 is 64 of 255, about the 0.25 that the direct half clears to and fades its
    // fog into.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF004040, 1.0f, 0);
    device->BeginScene();
    SetFixedStates(device);
    device->SetTransform(D3DTS_PROJECTION, &scene.projection);
    // Direct3D 8 accepts a vertex format code here in place of a shader handle, which selects the
    // fixed pipeline.
    device->SetVertexShader(kFvfWorld);
    device->SetTransform(D3DTS_VIEW, &scene.view);
    device->SetTransform(D3DTS_WORLD, &scene.world);
    for (int i = 0; i < kBuffers; ++i) {
        device->SetTexture(0, s->textures[i]);
        // The stream has to be bound again in each frame, since DrawPrimitiveUP leaves stream 0
        // unset when it returns.
        device->SetStreamSource(0, s->buffers[i], sizeof(WorldVertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, s->triangles[i]);
    }
    for (int c = 0; c < kCards; ++c) {
        device->SetTransform(D3DTS_WORLD, &scene.cards[c]);
        device->SetTexture(0, s->textures[10 + c % 3]);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, front, sizeof(WorldVertex));
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, back, sizeof(WorldVertex));
    }
    device->SetVertexShader(kFvfScreen);
    // The quad is given in screen coordinates and gets no fog, as in kScreenFs.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetTexture(0, s->textures[13]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
    // A length of -1 means the string ends at its null. Centred in 640, eleven cells of 20 would
    // start at (640 - 220) / 2 = 210, the x that OpenDirect gives its second line.
    RECT r1 = {10, 10, 640, 480};
    RECT r2 = {0, 220, 640, 480};
    s->fonts[0]->DrawTextA("PUSH ENTER KEY", -1, &r1, DT_LEFT, 0xFFFFFFFF);
    s->fonts[1]->DrawTextA("STAGE CLEAR", -1, &r2, DT_CENTER, 0xFFFFFFFF);
    device->EndScene();
    RECT dest = {0, 0, 640, 480};
    device->Present(nullptr, &dest, s->window, nullptr);
    // Waits for the rendering to end, so its cost falls in this frame's time and doesn't spill
    // into the direct half's next one.
    glFinish();
}

// Releases resources first, then the device, then the object that created it. It copes with a
// partly filled struct, but leaves the pointers as they were, so it must run just once per open.
void CloseStandIn(StandIn* s)
{
    for (ID3DXFont* f : s->fonts) {
        if (f != nullptr) {
            f->Release();
        }
    }
    for (IDirect3DTexture8* t : s->textures) {
        if (t != nullptr) {
            t->Release();
        }
    }
    for (IDirect3DVertexBuffer8* b : s->buffers) {
        if (b != nullptr) {
            b->Release();
        }
    }
    if (s->device != nullptr) {
        s->device->Release();
    }
    if (s->d3d != nullptr) {
        s->d3d->Release();
    }
}

// ---- The same drawing, directly in OpenGL ----

GLuint Compile(const char* vs, const char* fs)
{
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        GLuint shader = glCreateShader(i == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* source = i == 0 ? vs : fs;
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here; it goes away together with its
        // program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

// uEye holds the third column of the world-view matrix, so its dot product with the position is
// the depth in view space. vFog is 1 up to depth 5 and falls to 0 at 20; at depth 8 it is (20 - 8)
// / 15 = 0.8.
const char* const kWorldVs =
    "#version 450 core\n"
    "layout(location = 0) in vec3 aPosition; layout(location = 1) in vec4 aDiffuse; layout(location = 2) in vec2 aTex;\n"
    "uniform mat4 uWvp; uniform vec4 uEye; out vec4 vDiffuse; out vec2 vTex; out float vFog;\n"
    "void main() { vec4 p = vec4(aPosition, 1.0); gl_Position = uWvp * p; vDiffuse = aDiffuse; vTex = aTex;\n"
    "  vFog = clamp((20.0 - dot(uEye, p)) / 15.0, 0.0, 1.0); }\n";
// vFog is the share of the textured colour that remains; the rest is the clear colour. Alpha
// bypasses the fog, so blending is unaffected by depth.
const char* const kWorldFs =
    "#version 450 core\n"
    "in vec4 vDiffuse; in vec2 vTex; in float vFog; uniform sampler2D uTexture; out vec4 fragColor;\n"
    "void main() { vec4 c = texture(uTexture, vTex) * vDiffuse;\n"
    "  fragColor = vec4(mix(vec3(0.0, 0.25, 0.25), c.rgb, vFog), c.a); }\n";
// Turns pixel positions into clip space: 320 and 240 are half the window's sides, and y is flipped
// because it counts downwards. The added 0.5 accounts for Direct3D 8 placing pixel centres on
// whole coordinates where OpenGL places them on halves.
const char* const kScreenVs =
    "#version 450 core\n"
    "layout(location = 0) in vec4 aPosition; layout(location = 1) in vec4 aDiffuse; layout(location = 2) in vec2 aTex;\n"
    "out vec4 vDiffuse; out vec2 vTex;\n"
    "void main() { gl_Position = vec4((aPosition.x + 0.5) / 320.0 - 1.0, 1.0 - (aPosition.y + 0.5) / 240.0, aPosition.z, 1.0);\n"
    "  vDiffuse = aDiffuse; vTex = aTex; }\n";
const char* const kScreenFs =
    "#version 450 core\n"
    "in vec4 vDiffuse; in vec2 vTex; uniform sampler2D uTexture; out vec4 fragColor;\n"
    "void main() { fragColor = texture(uTexture, vTex) * vDiffuse; }\n";
// Attribute 1 is not read here, so DrawDirectFrame can switch that array off for text.
const char* const kTextVs =
    "#version 450 core\n"
    "layout(location = 0) in vec2 aPosition; layout(location = 2) in vec2 aTex; out vec2 vTex;\n"
    "void main() { gl_Position = vec4(aPosition.x / 320.0 - 1.0, 1.0 - aPosition.y / 240.0, 0.0, 1.0); vTex = aTex; }\n";
// The atlas has a single channel, which serves as the alpha of white text.
const char* const kTextFs =
    "#version 450 core\n"
    "in vec2 vTex; uniform sampler2D uAtlas; out vec4 fragColor;\n"
    "void main() { fragColor = vec4(1.0, 1.0, 1.0, texture(uAtlas, vTex).r); }\n";

// What the direct half owns. Because of the vectors it can't be cleared with memset; the caller
// value-initialises it instead, which gives CloseDirect the null window and context it tests for.
// Each of the lines holds x, y, u, v for every vertex.
struct Direct {
    SDL_Window* window;
    SDL_GLContext context;
    GLuint world;
    GLuint screen;
    GLuint text;
    GLint uWvp;
    GLint uEye;
    GLuint buffers[kBuffers];
    GLsizei vertexCounts[kBuffers];
    GLuint textures[14];
    GLuint atlas;
    std::vector<float> lines[2];
    D3DXMATRIX viewProjection;
};

// Opens a hidden window with its own context and uploads the same vertices and texels as
// OpenStandIn. It returns false when there is no window or context, and CloseDirect must follow in
// that case as well.
bool OpenDirect(Direct* d, const Scene& scene)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    // DrawDirectFrame draws from client memory and without a vertex array object, both of which a
    // core profile refuses.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    d->window = SDL_CreateWindow("direct", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    d->context = d->window != nullptr ? SDL_GL_CreateContext(d->window) : nullptr;
    if (d->context == nullptr) {
        return false;
    }
    // Swaps must not wait for the display's refresh, or that wait would be timed as drawing.
    SDL_GL_SetSwapInterval(0);
    // The D3DX projection yields depths from 0 to 1 after the divide, where OpenGL by default
    // expects -1 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    d->world = Compile(kWorldVs, kWorldFs);
    d->screen = Compile(kScreenVs, kScreenFs);
    d->text = Compile(kTextVs, kTextFs);
    d->uWvp = glGetUniformLocation(d->world, "uWvp");
    d->uEye = glGetUniformLocation(d->world, "uEye");
    glCreateBuffers(kBuffers, d->buffers);
    for (int i = 0; i < kBuffers; ++i) {
        glNamedBufferData(d->buffers[i], GLsizeiptr(scene.buffers[i].size() * sizeof(WorldVertex)),
                          scene.buffers[i].data(), GL_STATIC_DRAW);
        d->vertexCounts[i] = GLsizei(scene.buffers[i].size());
    }
    glCreateTextures(GL_TEXTURE_2D, 14, d->textures);
    for (int t = 0; t < 14; ++t) {
        int size = t == 13 ? 256 : kTextSize;
        // The base-2 logarithm plus one counts the levels down to 1 by 1: 6 + 1 = 7 for 64 and 8 +
        // 1 = 9 for 256.
        int levels = int(std::log2(size)) + 1;
        glTextureStorage2D(d->textures[t], levels, GL_RGBA8, size, size);
        for (int level = 0; level < levels; ++level) {
            int n = size >> level;
            std::vector<DWORD> texels(size_t(n) * n);
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    texels[size_t(y) * n + x] = Texel(t, x, y);
                }
            }
            // This format and type pair reads each DWORD as alpha, red, green, blue from the top
            // byte down, the layout Texel produces.
            glTextureSubImage2D(d->textures[t], level, 0, 0, n, n, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
        }
        glTextureParameteri(d->textures[t], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTextureParameteri(d->textures[t], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glCreateTextures(GL_TEXTURE_2D, 1, &d->atlas);
    glTextureStorage2D(d->atlas, 1, GL_R8, 512, 512);
    // The atlas is one even coverage of 200, so the text comes out as plain rectangles at about
    // 78% alpha: glyph-sized quads are drawn, but no letter shapes.
    std::vector<BYTE> coverage(512 * 512, 200);
    glTextureSubImage2D(d->atlas, 0, 0, 0, 512, 512, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
    glTextureParameteri(d->atlas, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(d->atlas, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Two lines of glyph quads: 14 cells of 10 by 20 and 11 of 20 by 40.
    auto glyphs = [](std::vector<float>& out, int count, float x, float y, float w, float h) {
        for (int i = 0; i < count; ++i) {
            // Cells follow one another without gaps; cell 3 of the first line spans x 40 to 50.
            float x0 = x + float(i) * w;
            const float q[6][4] = {{x0, y, 0, 0}, {x0 + w, y, 0.02f, 0},         {x0 + w, y + h, 0.02f, 0.04f},
                                   {x0, y, 0, 0}, {x0 + w, y + h, 0.02f, 0.04f}, {x0, y + h, 0, 0.04f}};
            for (const auto& v : q) {
                // Each row of q is one vertex of four floats, so a glyph adds 24 floats and the
                // first line comes to 336.
                out.insert(out.end(), v, v + 4);
            }
        }
    };
    glyphs(d->lines[0], 14, 10, 10, 10, 20);
    glyphs(d->lines[1], 11, 210, 220, 20, 40);
    // Neither matrix changes between frames, so their product is formed once and SetDirectWorld
    // only has to multiply the world matrix in.
    D3DXMatrixMultiply(&d->viewProjection, &scene.view, &scene.projection);
    return true;
}

// Sets the uniforms for one world matrix. glUniform calls act on the program in use, so d->world
// must be current.
void SetDirectWorld(Direct* d, const Scene& scene, const D3DXMATRIX& w)
{
    D3DXMATRIX wvp;
    D3DXMATRIX wv;
    D3DXMatrixMultiply(&wvp, &w, &d->viewProjection);
    D3DXMatrixMultiply(&wv, &w, &scene.view);
    // Row vectors: GLSL reads the rows as columns, which is the transpose it multiplies by.
    glUniformMatrix4fv(d->uWvp, 1, GL_FALSE, &wvp._11);
    // These four are the third column of the world-view matrix, the one that produces view depth
    // for row vectors.
    glUniform4f(d->uEye, wv._13, wv._23, wv._33, wv._43);
}

// Describes the WorldVertex layout: position at byte 0, colour at 12, texture coordinates at 16.
// With a buffer bound, base is an offset into it and null means its start; with none bound, base
// is an address in client memory that must stay alive until the draw call.
void SetDirectWorldAttribs(const void* base)
{
    const BYTE* b = static_cast<const BYTE*>(base);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), b);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldVertex), b + 12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), b + 16);
}

void DrawDirectFrame(Direct* d, const Scene& scene)
{
    // The two halves have separate contexts and alternate, so this one has to be made current
    // before any other call.
    SDL_GL_MakeCurrent(d->window, d->context);
    WorldVertex front[4];
    WorldVertex back[4];
    CardQuads(front, back);
    const DWORD halfWhite = 0x40FFFFFF;
    ScreenVertex quad[4] = {{640, 0, 0, 1, halfWhite, 1, 0},
                            {640, 480, 0, 1, halfWhite, 1, 1},
                            {0, 480, 0, 1, halfWhite, 0, 1},
                            {0, 0, 0, 1, halfWhite, 0, 0}};
    // Clearing obeys the write masks, so they are opened first.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.25f, 0.25f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The text at the end of the previous frame switched off depth testing, culling and attribute
    // 1; all three have to be turned on again here.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(d->world);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    SetDirectWorld(d, scene, scene.world);
    for (int i = 0; i < kBuffers; ++i) {
        // The samplers are never assigned a unit and keep their initial value of 0, so every
        // texture goes to unit 0.
        glBindTextureUnit(0, d->textures[i]);
        glBindBuffer(GL_ARRAY_BUFFER, d->buffers[i]);
        // An attribute pointer remembers the buffer bound when it is set, so this must come after
        // the bind and be repeated for each buffer.
        SetDirectWorldAttribs(nullptr);
        glDrawArrays(GL_TRIANGLES, 0, d->vertexCounts[i]);
    }
    // The cards, quad and text are read from client memory. With a buffer still bound, their
    // addresses would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int c = 0; c < kCards; ++c) {
        SetDirectWorld(d, scene, scene.cards[c]);
        glBindTextureUnit(0, d->textures[10 + c % 3]);
        SetDirectWorldAttribs(front);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        SetDirectWorldAttribs(back);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    glUseProgram(d->screen);
    glBindTextureUnit(0, d->textures[13]);
    const BYTE* q = reinterpret_cast<const BYTE*>(quad);
    // ScreenVertex has four floats of position, then the colour at byte 16 and texture coordinates
    // at 20.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), q);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ScreenVertex), q + 16);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), q + 20);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glUseProgram(d->text);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisableVertexAttribArray(1);
    glBindTextureUnit(0, d->atlas);
    for (const std::vector<float>& line : d->lines) {
        // A vertex takes 16 bytes, with the texture coordinates two floats in; dividing the size
        // by 4 gives the vertex count, 336 / 4 = 84 for the first line.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, line.data());
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 16, line.data() + 2);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(line.size() / 4));
    }
    SDL_GL_SwapWindow(d->window);
    glFinish();
}

// OpenGL deletions apply to the current context, so it is made current first and released before
// being destroyed. The final call balances the SDL_InitSubSystem in OpenDirect and therefore runs
// even when no window was made.
void CloseDirect(Direct* d)
{
    if (d->context != nullptr) {
        SDL_GL_MakeCurrent(d->window, d->context);
        glDeleteTextures(1, &d->atlas);
        glDeleteTextures(14, d->textures);
        glDeleteBuffers(kBuffers, d->buffers);
        glDeleteProgram(d->world);
        glDeleteProgram(d->screen);
        glDeleteProgram(d->text);
        SDL_GL_MakeCurrent(d->window, nullptr);
        SDL_GL_DeleteContext(d->context);
    }
    if (d->window != nullptr) {
        SDL_DestroyWindow(d->window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Both halves frame by frame in turn, so that a busy machine slows them alike. Reported per
// frame: stand_in_us, direct_gl_us and their ratio.
void BM_GameFrameStandInVsDirectGl(benchmark::State& state)
{
    UseOffscreenDriver();
    ScriptedReset();
    Scene scene = BuildScene();
    Direct direct = {};
    StandIn standIn;
    bool ok = OpenDirect(&direct, scene);
    // The call stands before ok on purpose: written the other way round, a failed OpenDirect would
    // skip it and leave standIn uninitialised for CloseStandIn.
    ok = OpenStandIn(&standIn, scene) && ok;
    if (!ok) {
        state.SkipWithError("no OpenGL context or no device");
    } else {
        // Glyph atlases and first-use shaders before timing.
        DrawDirectFrame(&direct, scene);
        DrawStandInFrame(&standIn, scene);
        double directTotal = 0.0;
        double standInTotal = 0.0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            DrawDirectFrame(&direct, scene);
            auto t1 = std::chrono::steady_clock::now();
            DrawStandInFrame(&standIn, scene);
            auto t2 = std::chrono::steady_clock::now();
            directTotal += Seconds(t0, t1);
            standInTotal += Seconds(t1, t2);
        }
        double frames = double(state.iterations());
        // Guards the divisions below when no iteration ran.
        if (frames > 0 && directTotal > 0.0) {
            state.counters["direct_gl_us"] = directTotal / frames * 1e6;
            state.counters["stand_in_us"] = standInTotal / frames * 1e6;
            state.counters["ratio"] = standInTotal / directTotal;
        }
    }
    // Both run on success and failure alike, since either half may have opened partly.
    CloseStandIn(&standIn);
    CloseDirect(&direct);
    ScriptedReset();
}

}  // namespace

BENCHMARK(BM_GameFrameStandInVsDirectGl)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);
