// drawing.cpp: the scene's drawing: the block world from its buffers, upright two-sided cards
// for the actors and the goal marker, and the screen-sized title picture.
#include "graphics/graphics.h"

#include "shell/shell.h"
#include "simulation/simulation.h"
#include "stage/stage.h"

void DrawWorld(void)
{
    // The world vertices are in file units; the world matrix scales them to world units.
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    D3DXMATRIX world;
    D3DXMatrixScaling(&scaling, float(kWorldScale), float(kWorldScale), float(kWorldScale));
    D3DXMatrixTranslation(&translation, 0.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&world, &scaling, &translation);
    device->SetTransform(D3DTS_WORLD, &world);
    // Buffer i always pairs with stage texture slot i.
    for (int i = 0; i < kStageTextureCount; ++i) {
        if (worldBuffers[i] == nullptr) {
            continue;
        }
        device->SetTexture(0, textures[kTexStageFirst + i]);
        device->SetStreamSource(0, worldBuffers[i], sizeof(WorldVertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(2 * worldFaceCounts[i]));
    }
}

void DrawCard(const D3DXVECTOR3& point, float angle, int slot, float width, float height)
{
    float h = width * 0.5f;
    D3DXMATRIX rotation;
    D3DXMATRIX translation;
    D3DXMATRIX world;
    D3DXMatrixRotationY(&rotation, angle);
    D3DXMatrixTranslation(&translation, point.x, point.y - kCardSink, point.z);
    D3DXMatrixMultiply(&world, &rotation, &translation);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTexture(0, textures[slot]);
    // Seen from the side it faces (local +z) the card shows the left half of its texture,
    // from behind the right half; the other quad is culled.
    const WorldVertex front[4] = {
        {-h, height, 0.0f, kWhite, 0.0f, 0.0f},
        {-h, 0.0f, 0.0f, kWhite, 0.0f, 1.0f},
        {h, 0.0f, 0.0f, kWhite, 0.5f, 1.0f},
        {h, height, 0.0f, kWhite, 0.5f, 0.0f},
    };
    const WorldVertex back[4] = {
        {h, height, 0.0f, kWhite, 1.0f, 0.0f},
        {h, 0.0f, 0.0f, kWhite, 1.0f, 1.0f},
        {-h, 0.0f, 0.0f, kWhite, 0.5f, 1.0f},
        {-h, height, 0.0f, kWhite, 0.5f, 0.0f},
    };
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, front, sizeof(WorldVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, back, sizeof(WorldVertex));
}

void DrawActors(void)
{
    // The last slot first; an actor of kind k shows texture slot k + 9.
    for (int i = kMaxActors - 1; i >= 0; --i) {
        const Actor& actor = actors[i];
        if (actor.kind != KindEmpty) {
            DrawCard(actor.pos, actor.heading, actor.kind + 9, kActorCardSize, kActorCardSize);
        }
    }
}

void DrawGoalMarker(void)
{
    // Four degrees a frame, one turn every 90 frames.
    float angle = float(double((frameCounter % 90) * 4) * double(kRadiansPerDegree));
    DrawCard(goalPosition, angle, kTexGoal, kGoalCardSize, kGoalCardSize);
}

void DrawScreenQuad(float left, float top, float right, float bottom, uint8_t alpha, int8_t slot)
{
    D3DCOLOR colour = D3DCOLOR(alpha) * 0x01000000u + 0x00FFFFFFu;
    const ScreenVertex quad[4] = {
        {right, top, 0.0f, 1.0f, colour, 1.0f, 0.0f},
        {right, bottom, 0.0f, 1.0f, colour, 1.0f, 1.0f},
        {left, bottom, 0.0f, 1.0f, colour, 0.0f, 1.0f},
        {left, top, 0.0f, 1.0f, colour, 0.0f, 0.0f},
    };
    device->SetTexture(0, textures[slot]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
}
