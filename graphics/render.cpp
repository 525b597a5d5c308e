// render.cpp: one frame's drawing: the fixed render states, the projection and the view, the
// scene of the current game state, the present, and the reset of a lost device.
#include "graphics/graphics.h"

#include "shell/shell.h"

#include <bit>

static_assert(std::bit_cast<uint32_t>(kFieldOfView) == 0x3F860A90u, "the field of view's bits");

// "Resetに失敗しました" (code page 932).
static const char kResetFailedText[] =
    "Reset"
    "\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// Render states take floats as their bits.
static DWORD FloatBits(float value)
{
    return std::bit_cast<DWORD>(value);
}

void SetFixedStates(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, kFogColour);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, FloatBits(kFogStart));
    device->SetRenderState(D3DRS_FOGEND, FloatBits(kFogEnd));
}

void RenderFrame(void)
{
    // Rendering needs the device; the game only runs frames once InitGame has made it.
    if (device == nullptr) {
        return;
    }
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    device->BeginScene();
    SetFixedStates(device);

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, kAspect, kNearPlane, kFarPlane);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetVertexShader(kFvfWorld);

    // The view the previous frame's camera steps left; DrawScene moves the camera afterwards.
    ApplyCamera();
    DrawScene();
    device->EndScene();

    RECT destination = {0, 0, 640, 480};
    HRESULT result = device->Present(NULL, &destination, mainWindow, NULL);
    if (result == D3DERR_DEVICELOST) {
        if (FAILED(device->Reset(&presentParams))) {
            MessageBoxA(NULL, kResetFailedText, "ERROR", MB_OK);
        }
    }
}

void DrawScene(void)
{
    switch (gameState) {
    case StateTitle:
        device->SetVertexShader(kFvfScreen);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        DrawScreenQuad(0.0f, 0.0f, 640.0f, 480.0f, 255, kTexTitle);
        DrawTitleTexts();
        break;
    case StatePlaying:
        DrawWorld();
        DrawGoalMarker();
        DrawActors();
        UpdateFollowCamera();
        break;
    case StateStageClear:
        DrawWorld();
        DrawGoalMarker();
        DrawActors();
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        DrawStageClearTexts();
        UpdateOrbitCamera();
        break;
    }
    // In every state, the title included: no wall between the player's head and the eye.
    ResolveCameraObstruction();
}
