// simulation.h: the simulation: vector helpers, the actor table and movement, collision
// queries, enemy behaviour, win and loss.
#pragma once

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
void SetPlayerCommands(void);
void MoveActors(void);

// ---- Collision queries (collision.cpp) ----

constexpr int kMaxProbeIds = 100;
// lastOutsideFace[block][probe]: the face through which the probe was last seen outside the
// block. Zero at start, written only by FindBlockAt, never cleared (it outlives stages).
extern int8_t lastOutsideFace[100][kMaxProbeIds];

constexpr float kFaceAngleLimit = 1.570796f;  // just below pi/2: a point on a face plane is outside
// The face test's float(acos(d)) > kFaceAngleLimit holds exactly when -1 <= d < FaceDotLimit().
double FaceDotLimit(void);

int IsPointInBlock(float x, float y, float z);
int FindBlockAt(float x, float y, float z, int probeId, int8_t* face);
int ResolveWallContact(float px, float py, float pz, float* x, float* y, float* z, float ox, float oy, float oz,
                       int probeId);
int FindSegmentHit(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3* out);

// ---- Enemies (enemies.cpp) ----

void UpdateEnemies(void);

// ---- Win and loss (rules.cpp) ----

void CheckWinAndLoss(void);
