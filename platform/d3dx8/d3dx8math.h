// d3dx8math.h: the D3DX vector, matrix and plane types and the operations the game uses.
// Row vectors, left-handed. Default construction assigns nothing, so static tables start at zero.
#pragma once

#include <d3d8types.h>

struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float fx, float fy, float fz)
    {
        x = fx;
        y = fy;
        z = fz;
    }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const
    {
        return D3DXVECTOR3(x + v.x, y + v.y, z + v.z);
    }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const
    {
        return D3DXVECTOR3(x - v.x, y - v.y, z - v.z);
    }
    D3DXVECTOR3 operator*(float f) const
    {
        return D3DXVECTOR3(x * f, y * f, z * f);
    }
    D3DXVECTOR3 operator-() const
    {
        return D3DXVECTOR3(-x, -y, -z);
    }
    bool operator==(const D3DXVECTOR3& v) const
    {
        return x == v.x && y == v.y && z == v.z;
    }
    bool operator!=(const D3DXVECTOR3& v) const
    {
        return !(*this == v);
    }
};

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    float& operator()(UINT row, UINT col)
    {
        return m[row][col];
    }
    float operator()(UINT row, UINT col) const
    {
        return m[row][col];
    }
};

// A point lies on the plane when a*x + b*y + c*z + d = 0.
struct D3DXPLANE {
    float a;
    float b;
    float c;
    float d;
    D3DXPLANE() = default;
    D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
};

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* pOut);
// yScale = cot(fovy / 2), xScale = yScale / aspect, _33 = zf / (zf - zn), _34 = 1,
// _43 = -zn * zf / (zf - zn), all else 0.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf);
// z = normalize(at - eye), x = normalize(up x z), y = z x x; columns 1 to 3 are x, y, z;
// fourth row (-x.eye, -y.eye, -z.eye, 1).
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz);
// Local +z turns to (sin, 0, cos).
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle);
// pM1 * pM2: pM1 acts first. pOut may be one of the inputs.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// n = normalize((p2 - p1) x (p3 - p1)), d = -n.p1.
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3);
// Where the infinite line through pV1 and pV2 meets the plane; null when it is parallel to it.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2);
