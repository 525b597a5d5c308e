// movement.cpp: the player's command bits from the keys, and every actor's step of one frame.
#include <cmath>

#include "shell/shell.h"
#include "simulation/simulation.h"

namespace {

// Per-frame amounts, world units and radians. All single precision but the damping.
constexpr float kForwardAccel = 0.02f;
constexpr float kBackwardAccel = 0.01f;
constexpr float kTurnStep = 0.052359868f;  // about three degrees, a hair below pi / 60
constexpr float kGravity = 0.008f;
constexpr float kMaxFallSpeed = 0.16f;
constexpr float kJumpSpeed = 0.12f;
constexpr float kGroundProbeDepth = 0.05f;
constexpr double kHorizontalDamping = 0.8;
constexpr float kProbeReach = 0.04f;
constexpr float kBodyProbeHeight = 0.2f;
constexpr float kStepProbeHeight = 0.05f;
constexpr float kStepLift = 0.03f;
constexpr float kHeadProbeHeight = 0.5f;

// One actor's frame: push and turn, fall or stand, move, then let the probes keep it out of
// the blocks. Probe ids 2i (body and feet, sharing their entry-face memory) and 2i + 1 (head).
void MoveActor(int slot)
{
    Actor& actor = actors[slot];
    const D3DXVECTOR3 old = actor.pos;

    // Pushes use the heading as it was before this frame's turn.
    double sine = std::sin(double(actor.heading));
    double cosine = std::cos(double(actor.heading));
    if (actor.cmd & CmdForward) {
        actor.vel.x = float(actor.vel.x + sine * kForwardAccel);
        actor.vel.z = float(actor.vel.z + cosine * kForwardAccel);
    }
    if (actor.cmd & CmdBackward) {
        actor.vel.x = float(actor.vel.x - sine * kBackwardAccel);
        actor.vel.z = float(actor.vel.z - cosine * kBackwardAccel);
    }
    if (actor.cmd & CmdTurnLeft) {
        actor.heading -= kTurnStep;
    }
    if (actor.cmd & CmdTurnRight) {
        actor.heading += kTurnStep;
    }

    // Vertical move first; the ground point lies 0.05 below the feet, still above the old x, z.
    actor.pos.y += actor.vel.y;
    int onGround = IsPointInBlock(actor.pos.x, actor.pos.y - kGroundProbeDepth, actor.pos.z);
    if (onGround == 0) {
        actor.vel.y -= kGravity;
        if (actor.vel.y < -kMaxFallSpeed) {
            actor.vel.y = -kMaxFallSpeed;
        }
    } else {
        actor.vel.y = 0.0f;
        if (actor.cmd & CmdJump) {
            actor.vel.y = kJumpSpeed;
        }
    }

    actor.pos.x += actor.vel.x;
    actor.pos.z += actor.vel.z;
    actor.vel.x = float(actor.vel.x * kHorizontalDamping);
    actor.vel.z = float(actor.vel.z * kHorizontalDamping);

    // The wall and step probes stand 0.04 ahead along this frame's horizontal motion; an actor
    // that has not moved sideways has no direction, and its probes stand at its own position.
    D3DXVECTOR3 ahead(0.0f, 0.0f, 0.0f);
    if (actor.pos.x != old.x || actor.pos.z != old.z) {
        ahead = D3DXVECTOR3(actor.pos.x - old.x, 0.0f, actor.pos.z - old.z);
        Normalize(&ahead);
        ahead.x = ahead.x * kProbeReach;
        ahead.z = ahead.z * kProbeReach;
    }

    D3DXVECTOR3& pos = actor.pos;
    // Body, then the fallback when the body is still inside after the correction.
    ResolveWallContact(pos.x + ahead.x, pos.y + kBodyProbeHeight, pos.z + ahead.z, &pos.x, &pos.y, &pos.z, old.x, old.y,
                       old.z, 2 * slot);
    if (IsPointInBlock(pos.x, pos.y + kBodyProbeHeight, pos.z) != 0) {
        pos.x = old.x;
        pos.z = old.z;
    }
    // Feet, with the body's probe id.
    ResolveWallContact(pos.x + ahead.x, pos.y, pos.z + ahead.z, &pos.x, &pos.y, &pos.z, old.x, old.y, old.z, 2 * slot);
    // A low ledge ahead lifts the actor a little each frame.
    if (IsPointInBlock(pos.x + ahead.x, pos.y + kStepProbeHeight, pos.z + ahead.z) != 0) {
        pos.y += kStepLift;
    }
    // A rising actor stops when its head enters a block.
    int hit = ResolveWallContact(pos.x, pos.y + kHeadProbeHeight, pos.z, &pos.x, &pos.y, &pos.z, old.x, old.y, old.z,
                                 2 * slot + 1);
    if (hit == 1 && actor.vel.y > 0.0f) {
        actor.vel.y = 0.0f;
    }
}

}  // namespace

void SetPlayerCommands(void)
{
    Actor& player = actors[playerIndex];
    player.cmd = 0;
    if (IsKeyDown(VK_UP)) {
        player.cmd |= CmdForward;
    }
    if (IsKeyDown(VK_DOWN)) {
        player.cmd |= CmdBackward;
    }
    if (IsKeyDown(VK_LEFT)) {
        player.cmd |= CmdTurnLeft;
    }
    if (IsKeyDown(VK_RIGHT)) {
        player.cmd |= CmdTurnRight;
    }
    if (IsKeyDown(VK_SHIFT)) {
        player.cmd |= CmdJump;
    }
}

void MoveActors(void)
{
    for (int slot = 0; slot < kMaxActors; slot++) {
        if (actors[slot].kind != KindEmpty) {
            MoveActor(slot);
        }
    }
}
