// graphics.h: the graphics: the Direct3D device and its shared textures and fonts, frame
// rendering, the camera, world and actor drawing, and the on-screen texts.
#pragma once

#include "stage/stage.h"

#include <d3d8.h>
#include <d3dx8.h>

#include <cstdint>
#include <vector>

// ---- Device and shared resources (device.cpp) ----

constexpr int kTextureCount = 14;
constexpr int kTexStageFirst = 0;  // slots 0..9: the current stage's textures
constexpr int kTexPlayer = 10;
constexpr int kTexEnemy = 11;
constexpr int kTexGoal = 12;
constexpr int kTexTitle = 13;

constexpr int kFontCount = 2;
constexpr int kFontSmall = 0;  // height 20: the version line and the Enter prompt
constexpr int kFontLarge = 1;  // height 40: the stage-clear banner

constexpr DWORD kFvfWorld = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;      // 0x142, 24-byte vertices
constexpr DWORD kFvfScreen = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144, 28-byte vertices

// Every Direct3D object lives from start-up to shut-down, one reference per slot.
extern IDirect3D8* direct3D;
extern IDirect3DDevice8* device;
extern D3DPRESENT_PARAMETERS presentParams;  // filled once by InitDirect3D, kept for Reset
extern IDirect3DTexture8* textures[kTextureCount];
extern const char* const kTextureFiles[kTextureCount];  // what each slot holds at start-up
extern ID3DXFont* fonts[kFontCount];

int InitDirect3D(void);
void ReleaseDirect3D(void);  // safe after a partial set-up, and a second time
HRESULT CreateGameFont(int slot, int height);
// Both leave the text out when the slot holds no font.
void DrawTextAt(const char* text, int x, int y, D3DCOLOR colour, int slot);
void DrawTextCentered(const char* text, int left, int right, int top, D3DCOLOR colour, int slot);

// ---- Frame rendering (render.cpp) ----

constexpr D3DCOLOR kClearColour = 0xFF004040;
constexpr D3DCOLOR kFogColour = 0x00004040;
constexpr float kFieldOfView = 1.0471973f;  // 60 degrees, vertical
constexpr float kAspect = 1.3333334f;       // 640 / 480
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 20.0f;  // where the fog is full
constexpr float kFogStart = 5.0f;
constexpr float kFogEnd = 20.0f;

void RenderFrame(void);
// The fixed states every frame starts from, in their order, on the given device.
void SetFixedStates(IDirect3DDevice8* device);
void DrawScene(void);

// ---- Camera (camera.cpp): world units and radians, all 0 at start ----

extern D3DXVECTOR3 cameraEye;
extern float cameraYaw;    // looks along (sin, 0, cos), as an actor's heading
extern float cameraPitch;  // positive looks up
extern float cameraTilt;   // the player's tilt, within kTiltMin..kTiltMax

constexpr float kCameraFollowDistance = 1.0f;  // behind the player's feet
constexpr float kCameraFollowHeight = 1.0f;    // above the player's feet
constexpr float kCameraHeadHeight = 0.6f;      // the head point: aim, obstruction, orbit height
constexpr float kCameraStartHeight = 0.4f;     // the eye above the feet when a stage starts
constexpr float kCameraKeep = 0.8f;            // weight of the old value in each smoothing step
constexpr float kCameraBlend = 0.2f;           // weight of the target
constexpr float kTiltStep = 0.026179934f;      // per frame while A or Z is held (1.5 degrees)
constexpr float kTiltDecay = 0.8f;             // per frame while neither is held
constexpr float kTiltMax = 0.69813156f;        // 40 degrees
constexpr float kTiltMin = -0.34906578f;       // -20 degrees, also the orbit's pitch
constexpr float kQuarterTurn = 1.570796f;
constexpr float kOrbitRadius = 2.0f;
constexpr float kRadiansPerDegree = 0.017453289f;

void ApplyCamera(void);
void PlaceCameraBehindPlayer(void);
void UpdateFollowCamera(void);
void UpdateOrbitCamera(void);
void ResolveCameraObstruction(void);

// ---- World and actor drawing (drawing.cpp) ----

// A pre-transformed vertex in pixels, for the title picture.
struct ScreenVertex {
    float x;
    float y;
    float z;
    float rhw;
    D3DCOLOR diffuse;
    float u;
    float v;
};

constexpr float kActorCardSize = 0.6f;
constexpr float kGoalCardSize = 0.5f;
constexpr float kCardSink = 0.02f;  // a card's bottom edge lies this far below its point
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

void DrawWorld(void);
void DrawCard(const D3DXVECTOR3& point, float angle, int slot, float width, float height);
void DrawActors(void);
void DrawGoalMarker(void);
void DrawScreenQuad(float left, float top, float right, float bottom, uint8_t alpha, int8_t slot);

// ---- Stage textures (stage_textures.cpp) ----

// The ten pictures the stage's block file names, from `directory`, into texture slots 0..9.
void LoadStageTextures(const char* directory);
// A picture file below ./data/ read whole, as the game opens its data files (ReadDataFile:
// never waiting, a regular file lying inside ./data/ on its open handle). 0 when it cannot
// be read, with one line on standard error naming it and the fault.
int ReadPictureFile(const char* path, std::vector<unsigned char>* bytes);

// ---- World mesh (world_vertices.cpp without a device, world_mesh.cpp its buffers) ----

// One vertex of the world buffers: 24 bytes, vertex format 0x142 (position, diffuse, one
// set of texture coordinates).
struct WorldVertex {
    float x;  // a block corner, file units
    float y;
    float z;
    uint32_t diffuse;  // ARGB, alpha in the top byte
    float u;
    float v;
};
constexpr int kWorldVerticesPerFace = 6;

// worldBuffers[t]: the drawn faces of stage texture slot t, six vertices each, from one stage
// load to the next; worldFaceCounts[t]: how many faces it holds (kept after a release).
extern IDirect3DVertexBuffer8* worldBuffers[kStageTextureCount];
extern int32_t worldFaceCounts[kStageTextureCount];

void BuildWorldMesh(void);
void ReleaseWorldMesh(void);
// The light, (6, -10, 2) made unit length: the direction in which it travels.
D3DXVECTOR3 ShadingLight(void);
// The grey level 130..255 of a face with the given unit normal (or the zero vector).
int FaceBrightness(const D3DXVECTOR3& light, const D3DXVECTOR3& normal);
// The six vertices of face j of block i, as its world buffer holds them.
void BuildFaceVertices(int block, int face, const D3DXVECTOR3& light, WorldVertex out[6]);
// The faces of the active blocks on stage texture slot t, and their vertices as buffer t
// holds them (six per face, `out` has room for them all); no device needed.
int CountWorldFaces(int t);
void WriteWorldVertices(int t, const D3DXVECTOR3& light, WorldVertex* out);

// ---- Texts (text.cpp) ----

extern const char versionText[];

void DrawTitleTexts(void);
void DrawStageClearTexts(void);
