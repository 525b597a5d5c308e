// stage.h: the stage: its tables, the two stage file formats' readers, the loading sequence
// and the collision geometry derived from the blocks.
#pragma once

#include <d3dx8math.h>

#include <cstdint>

constexpr double kWorldScale = 0.1;  // world units per file unit
constexpr int kMaxBlocks = 100;
constexpr int kMaxPlacements = 50;
constexpr int kStageTextureCount = 10;
constexpr int kTextureNameLength = 31;
constexpr int8_t kQuadrantMixed = 4;
#define kStageDirectory "./data/map/"

// One solid six-faced block; corners in file units.
struct Block {
    float cornerX[8];
    float cornerY[8];
    float cornerZ[8];
    float texU[24];  // face j, corner slot m at 4j + m: m = 0 is t3, 1 is t2, 2 is t1, 3 is t0
    float texV[24];
    int32_t faceTexture[6];  // stage texture slot 0..9; any other value is solid but not drawn
    int32_t active;          // nonzero: the record is a block of the stage
};

// The corners t0..t3 of each face.
extern const int8_t kFaceCorners[6][4];

enum PlacementType : int8_t { PlacePlayer = 0, PlaceGoal = 1, PlaceEnemy = 2 };

struct Placement {
    D3DXVECTOR3 pos;  // world units
    float heading;    // radians
    int8_t type;      // PlacementType; other values do nothing
};

// Stage tables (tables.cpp): overwritten in place by each stage load, live for the run.
extern Block blocks[kMaxBlocks];
extern char stageTextureNames[kStageTextureCount][kTextureNameLength];
extern Placement placements[kMaxPlacements];
extern int32_t placementCount;
extern D3DXVECTOR3 goalPosition;  // world units; kept when a new stage has no goal record

// Derived per active block at each load (geometry.cpp), world units except the normals.
extern D3DXVECTOR3 faceNormals[kMaxBlocks][6];  // outward, unit length
extern D3DXVECTOR3 faceCenters[kMaxBlocks][6];
extern D3DXPLANE facePlanes[kMaxBlocks][6];     // normal pointing into the block
extern int8_t blockQuadrant[kMaxBlocks];        // 0..3, or kQuadrantMixed

void ComputeFaceNormals(void);
void ComputeFaceCenters(void);
void ComputeFacePlanes(void);
void ComputeBlockQuadrants(void);

// Stage files (files.cpp).
void ReadBlockFile(const char* directory, const char* name);
void ReadPlacementFile(const char* directory, const char* name);

// Loading sequence (loading.cpp).
void LoadStage(void);
void BuildStageGeometry(void);

// Stage textures (textures.cpp): the ten named pictures into texture slots 0..9.
void LoadStageTextures(const char* directory);

// World mesh (mesh.cpp).
struct IDirect3DVertexBuffer8;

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
