// simulation.h: the simulation: vector helpers, the actor table and movement, the collision
// tables derived from the blocks, collision queries, enemy behaviour, win and loss.
#pragma once

#include "stage/stage.h"

#include <d3dx8math.h>

#include <cstdint>

// ---- Vector helpers (vector.cpp) ----

constexpr float kPi = 3.141592f;     // truncated, slightly below pi
constexpr float kTwoPi = 6.283184f;  // twice kPi, not two pi

void Normalize(D3DXVECTOR3* v);  // non-zero vectors only; the length is rounded to single
double AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b);  // acos(a.b), unit vectors
void TriangleNormal(D3DXVECTOR3* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
void RotatePair(float* p, float* q, float angle);
void RotateVector(D3DXVECTOR3* v, float a, float b, float c);
float AbsValue(float x);
double SafeAtan2(float y, float x);
void WrapAngle(float* a);

// ---- Actors and movement (actors.cpp) ----

enum ActorKind : int32_t { KindEmpty = 0, KindPlayer = 1, KindEnemy = 2 };

enum ActorCommand : int32_t {
    CmdForward = 0x01,
    CmdBackward = 0x02,
    CmdTurnLeft = 0x04,
    CmdTurnRight = 0x08,
    CmdJump = 0x10,
};

struct Actor {
    D3DXVECTOR3 pos;  // feet, world units
    float heading;    // radians, never wrapped; forward is (sin, 0, cos)
    D3DXVECTOR3 vel;  // world units per frame
    int32_t kind;     // ActorKind; only 0 marks a free slot
    int32_t cmd;      // ActorCommand bits
};

constexpr int kMaxActors = 20;
extern Actor actors[kMaxActors];  // every actor of the stage, slot = identity; lives for the run
extern int32_t playerIndex;       // the player's slot, set by the stage load

int SpawnActor(D3DXVECTOR3 position, float heading, int kind);  // slot, or -1 when full
void SpawnStageActors(void);  // the stage's actors and its goal point, from the placements
// Actor records (player and enemy) take slots 0, 1, 2, ... in file order, and the rest of the
// game needs the player in one of them. 1 when the placements give the player a slot; 0 with
// `fault` naming directory + name when there is no player start, or it lies past the last slot.
int CheckPlayerStart(const PlacementFileData& data, const char* directory, const char* name, char* fault,
                     int faultSize);
void SetPlayerCommands(void);
void MoveActors(void);

// ---- Collision tables (geometry.cpp) ----

// Derived per active block at each load, world units except the normals. A face whose corners
// meet so that it has no normal takes its normal and plane from the next corner triple that has
// one; a face collapsed to a line or a point has zero vectors in both.
extern D3DXVECTOR3 faceNormals[kMaxBlocks][6];  // outward, unit length, or zero
extern D3DXVECTOR3 faceCenters[kMaxBlocks][6];
extern D3DXPLANE facePlanes[kMaxBlocks][6];  // normal pointing into the block
extern int8_t blockQuadrant[kMaxBlocks];     // 0..3, or kQuadrantMixed

constexpr int8_t kQuadrantMixed = 4;
// Bit 0 for x > 0, bit 1 for z > 0; a coordinate of exactly 0 counts with the negative side.
int8_t QuadrantOf(float x, float z);

void ComputeFaceNormals(void);
void ComputeFaceCenters(void);
void ComputeFacePlanes(void);
void ComputeBlockQuadrants(void);
// All four tables from the active blocks, normals first: everything after them reads them;
// then the queries' own copy of the faces (PrepareFaceTests).
void BuildCollisionTables(void);

// ---- Collision queries (collision.cpp) ----

constexpr int kMaxProbeIds = 100;
// lastOutsideFace[block][probe]: the face through which the probe was last seen outside the
// block. Zero at start, written only by FindBlockAt, never cleared (it outlives stages).
extern int8_t lastOutsideFace[kMaxBlocks][kMaxProbeIds];

constexpr float kFaceAngleLimit = 1.570796f;  // just below pi/2: a point on a face plane is outside
// The face test's float(acos(d)) > kFaceAngleLimit holds exactly when -1 <= d < FaceDotLimit().
double FaceDotLimit(void);
// Copies the face tables of all blocks into the layout the queries test them in, with the lists
// of blocks a point of each quadrant meets. IsPointInBlock and FindBlockAt (and the six-face
// test of FindSegmentHit) see the blocks as this last found them: BuildCollisionTables calls it
// last, and whatever changes a block's active flag, faceNormals, faceCenters or blockQuadrant
// afterwards must call it again.
void PrepareFaceTests(void);

int IsPointInBlock(float x, float y, float z);
int FindBlockAt(float x, float y, float z, int probeId, int8_t* face);
int ResolveWallContact(float px, float py, float pz, float* x, float* y, float* z, float ox, float oy, float oz,
                       int probeId);
int FindSegmentHit(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3* out);

// ---- Enemies (enemies.cpp) ----

void UpdateEnemies(void);

// ---- Win and loss (rules.cpp) ----

void CheckWinAndLoss(void);
