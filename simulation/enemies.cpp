// enemies.cpp: the enemies' command bits: random wandering, and a chase when the player is near.
#include <cmath>

#include "shell/shell.h"
#include "simulation/simulation.h"

namespace {

constexpr double kChaseRadius = 3.0;  // world units, measured in three dimensions
constexpr int kResetOdds = 20;        // a draw of 1 modulo these odds clears every bit
constexpr int kWanderTurnOdds = 50;   // ... adds one turn bit while wandering
constexpr int kChaseStepOdds = 30;    // ... adds CmdForward while chasing

}  // namespace

// Bits are only added, and dropped all together by the reset draw, so a step or a turn lasts
// until the next reset. The order of the draws fixes the behaviour for a given seed.
void UpdateEnemies(void)
{
    const D3DXVECTOR3 player = actors[playerIndex].pos;
    for (int slot = 0; slot < kMaxActors; slot++) {
        Actor& enemy = actors[slot];
        if (enemy.kind != KindEnemy) {
            continue;
        }
        if (NextRandom() % kResetOdds == 1) {
            enemy.cmd = 0;
        }
        double dx = double(enemy.pos.x) - player.x;
        double dy = double(enemy.pos.y) - player.y;
        double dz = double(enemy.pos.z) - player.z;
        double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < kChaseRadius) {
            // target is the heading from the player towards the enemy; turning towards it plus
            // or minus pi makes the enemy face the player, the shorter way round.
            float target = float(SafeAtan2(enemy.pos.x - player.x, enemy.pos.z - player.z));
            float delta = target - enemy.heading;
            WrapAngle(&delta);
            if (delta > 0.0f) {
                enemy.cmd |= CmdTurnLeft;
            } else if (delta < 0.0f) {
                enemy.cmd |= CmdTurnRight;
            }
            if (NextRandom() % kChaseStepOdds == 1) {
                enemy.cmd |= CmdForward;
            }
        } else {
            if (NextRandom() % kWanderTurnOdds == 1) {
                enemy.cmd |= CmdTurnLeft;
            }
            if (NextRandom() % kWanderTurnOdds == 1) {
                enemy.cmd |= CmdTurnRight;
            }
        }
    }
}
