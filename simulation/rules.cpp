// rules.cpp: win and loss: caught by an enemy, fallen below height 0, or at the goal point.
#include <cmath>

#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

namespace {

constexpr float kCatchRadius = 0.2f;  // horizontal distance, world units
constexpr float kCatchHeight = 0.5f;  // height difference within which a near enemy catches
constexpr float kFallHeight = 0.0f;
constexpr float kGoalRadius = 0.3f;  // three-dimensional distance to the goal point

// Code page 932: "ぎゃひぃ(;´;Д;`)" and "あーノ(。Ｏ。)ヽれー".
constexpr char kCaughtText[] = "\x82\xAC\x82\xE1\x82\xD0\x82\xA1(;\x81\x4C;\x84\x44;`)";
constexpr char kFallenText[] = "\x82\xA0\x81\x5B\x83\x6D(\x81\x42\x82\x6E\x81\x42)\x81\x52\x82\xEA\x81\x5B";

}  // namespace

// The three tests run every time, in this order, each whatever the others found: every
// catching enemy shows its own box, and the goal reached in a losing frame still clears.
void CheckWinAndLoss(void)
{
    const D3DXVECTOR3 player = actors[playerIndex].pos;

    for (int slot = 0; slot < kMaxActors; slot++) {
        if (actors[slot].kind != KindEnemy) {
            continue;
        }
        const D3DXVECTOR3& enemy = actors[slot].pos;
        double dx = double(enemy.x) - player.x;
        double dz = double(enemy.z) - player.z;
        if (std::sqrt(dx * dx + dz * dz) < kCatchRadius && AbsValue(enemy.y - player.y) < kCatchHeight) {
            ShowMessage("GAME OVER", "%s", kCaughtText);
            gameState = StateTitle;
        }
    }

    if (player.y < kFallHeight) {
        ShowMessage("GAME OVER", "%s", kFallenText);
        gameState = StateTitle;
    }

    double gx = double(goalPosition.x) - player.x;
    double gy = double(goalPosition.y) - player.y;
    double gz = double(goalPosition.z) - player.z;
    if (std::sqrt(gx * gx + gy * gy + gz * gz) < kGoalRadius) {
        gameState = StateStageClear;
    }
}
