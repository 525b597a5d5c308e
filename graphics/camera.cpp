// camera.cpp: the camera over the player's shoulder: its view, its place at a stage's start,
// the follow and orbit steps after each frame's drawing, and walls kept from hiding the player.
#include "graphics/graphics.h"

#include "shell/shell.h"
#include "simulation/simulation.h"

#include <cmath>

// Camera state: written by the stage load and by DrawScene's camera steps, read by
// ApplyCamera at the start of the next frame; lives for the run, zero at start.
D3DXVECTOR3 cameraEye;
float cameraYaw;
float cameraPitch;
float cameraTilt;

// Every formula below is formed in double from the single-precision constants and state,
// and rounded to single once, when it is stored.

void ApplyCamera(void)
{
    // The look direction (cos pitch * sin yaw, sin pitch, cos pitch * cos yaw).
    D3DXVECTOR3 direction(0.0f, 0.0f, 1.0f);
    RotateVector(&direction, 0.0f, cameraPitch, cameraYaw);
    D3DXVECTOR3 lookAt = cameraEye + direction;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &cameraEye, &lookAt, &up);
    device->SetTransform(D3DTS_VIEW, &view);
}

void PlaceCameraBehindPlayer(void)
{
    const Actor& player = actors[playerIndex];
    double heading = player.heading;
    cameraEye.x = float(double(player.pos.x) - std::sin(heading));
    cameraEye.y = float(double(player.pos.y) + double(kCameraStartHeight));
    cameraEye.z = float(double(player.pos.z) - std::cos(heading));
    cameraYaw = player.heading;
    cameraPitch = 0.0f;
}

void UpdateFollowCamera(void)
{
    const Actor& player = actors[playerIndex];
    const D3DXVECTOR3& p = player.pos;
    double heading = player.heading;

    // Tilt: A wins over Z; with neither held it springs back towards level.
    if (IsKeyDown('A')) {
        cameraTilt = float(double(cameraTilt) + double(kTiltStep));
    } else if (IsKeyDown('Z')) {
        cameraTilt = float(double(cameraTilt) - double(kTiltStep));
    } else {
        cameraTilt = float(double(cameraTilt) * double(kTiltDecay));
    }
    if (cameraTilt > kTiltMax) {
        cameraTilt = kTiltMax;
    }
    if (cameraTilt < kTiltMin) {
        cameraTilt = kTiltMin;
    }

    // The eye drifts a fifth of the way towards its place behind and above the player,
    // in the order x, z, y.
    cameraEye.x = float(double(kCameraKeep) * cameraEye.x +
                        double(kCameraBlend) * (double(p.x) - double(kCameraFollowDistance) * std::sin(heading)));
    cameraEye.z = float(double(kCameraKeep) * cameraEye.z +
                        double(kCameraBlend) * (double(p.z) - double(kCameraFollowDistance) * std::cos(heading)));
    cameraEye.y =
        float(double(kCameraKeep) * cameraEye.y + double(kCameraBlend) * (double(p.y) + double(kCameraFollowHeight)));

    // The yaw is blended as a plain number: neither it nor the heading is ever wrapped.
    cameraYaw = float(double(kCameraKeep) * cameraYaw + double(kCameraBlend) * heading);

    // Aim at the head point as seen from the new eye, raised or lowered by the tilt.
    double dx = double(p.x) - cameraEye.x;
    double dz = double(p.z) - cameraEye.z;
    float d = float(std::sqrt(dx * dx + dz * dz));
    float dy = float(double(p.y) + double(kCameraHeadHeight) - cameraEye.y);
    cameraPitch = float((double(cameraTilt) + double(kQuarterTurn)) - SafeAtan2(d, dy));
}

void UpdateOrbitCamera(void)
{
    const D3DXVECTOR3& p = actors[playerIndex].pos;
    // The eye from the yaw the previous frame left, then the yaw from the frame count.
    double yaw = cameraYaw;
    cameraEye.x = float(double(p.x) - double(kOrbitRadius) * std::sin(yaw));
    cameraEye.y = float(double(p.y) + double(kCameraHeadHeight));
    cameraEye.z = float(double(p.z) - double(kOrbitRadius) * std::cos(yaw));
    cameraYaw = float(double((frameCounter % 180) * 2) * double(kRadiansPerDegree));
    cameraPitch = kTiltMin;
}

void ResolveCameraObstruction(void)
{
    const D3DXVECTOR3& p = actors[playerIndex].pos;
    D3DXVECTOR3 head(p.x, float(double(p.y) + double(kCameraHeadHeight)), p.z);
    D3DXVECTOR3 crossing;
    if (FindSegmentHit(head, cameraEye, &crossing) == 1) {
        cameraEye = crossing;
    }
}
