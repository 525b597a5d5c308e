// math.cpp: the D3DX matrix and plane operations, row vectors, left-handed.
// Stored values are single; sums, products, square roots and trigonometry are formed in double
// and each stored value is rounded once.
#include <d3dx8math.h>

#include <cmath>

namespace {

// a x b, formed in double, stored in single.
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
                       float(double(a.x) * b.y - double(a.y) * b.x));
}

double Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// Unit length: the length is rounded to single, each component divided by it. A zero vector
// stays zero (the platform's normalisation gives zero for it).
D3DXVECTOR3 Unit(const D3DXVECTOR3& v)
{
    const float length = float(std::sqrt(Dot(v, v)));
    if (length == 0.0f) {
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

void Clear(D3DXMATRIX* out)
{
    for (int row = 0; row < 4; row++) {
        for (int col = 0; col < 4; col++) {
            out->m[row][col] = 0.0f;
        }
    }
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    Clear(pOut);
    pOut->_11 = 1.0f;
    pOut->_22 = 1.0f;
    pOut->_33 = 1.0f;
    pOut->_44 = 1.0f;
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf)
{
    const double yScale = 1.0 / std::tan(double(fovy) / 2.0);
    const double depth = double(zf) - zn;
    Clear(pOut);
    pOut->_11 = float(yScale / aspect);
    pOut->_22 = float(yScale);
    pOut->_33 = float(zf / depth);
    pOut->_34 = 1.0f;
    pOut->_43 = float(-double(zn) * zf / depth);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp)
{
    const D3DXVECTOR3 eye = *pEye;
    const D3DXVECTOR3 zAxis = Unit(D3DXVECTOR3(pAt->x - eye.x, pAt->y - eye.y, pAt->z - eye.z));
    const D3DXVECTOR3 xAxis = Unit(Cross(*pUp, zAxis));
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
    pOut->_11 = xAxis.x;
    pOut->_21 = xAxis.y;
    pOut->_31 = xAxis.z;
    pOut->_12 = yAxis.x;
    pOut->_22 = yAxis.y;
    pOut->_32 = yAxis.z;
    pOut->_13 = zAxis.x;
    pOut->_23 = zAxis.y;
    pOut->_33 = zAxis.z;
    pOut->_14 = 0.0f;
    pOut->_24 = 0.0f;
    pOut->_34 = 0.0f;
    pOut->_41 = float(-Dot(xAxis, eye));
    pOut->_42 = float(-Dot(yAxis, eye));
    pOut->_43 = float(-Dot(zAxis, eye));
    pOut->_44 = 1.0f;
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z)
{
    D3DXMatrixIdentity(pOut);
    pOut->_41 = x;
    pOut->_42 = y;
    pOut->_43 = z;
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz)
{
    Clear(pOut);
    pOut->_11 = sx;
    pOut->_22 = sy;
    pOut->_33 = sz;
    pOut->_44 = 1.0f;
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle)
{
    const float c = float(std::cos(double(angle)));
    const float s = float(std::sin(double(angle)));
    D3DXMatrixIdentity(pOut);
    pOut->_11 = c;
    pOut->_13 = -s;
    pOut->_31 = s;
    pOut->_33 = c;
    return pOut;
}

// Each element is a sum of four products formed in double; the result is built aside so that
// pOut may be one of the inputs.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    D3DXMATRIX product;
    for (int row = 0; row < 4; row++) {
        for (int col = 0; col < 4; col++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++) {
                sum += double(pM1->m[row][k]) * pM2->m[k][col];
            }
            product.m[row][col] = float(sum);
        }
    }
    *pOut = product;
    return pOut;
}

// e1 = p2 - p1 and e2 = p3 - p1 are single vectors; their cross product is formed in double and
// stored in single, then made unit length; d = -(n . p1) formed in double, stored in single.
// Three points on one line give the zero plane.
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3)
{
    const D3DXVECTOR3 p1 = *pV1;
    const D3DXVECTOR3 e1(pV2->x - p1.x, pV2->y - p1.y, pV2->z - p1.z);
    const D3DXVECTOR3 e2(pV3->x - p1.x, pV3->y - p1.y, pV3->z - p1.z);
    const D3DXVECTOR3 n = Unit(Cross(e1, e2));
    pOut->a = n.x;
    pOut->b = n.y;
    pOut->c = n.z;
    pOut->d = float(-Dot(n, p1));
    return pOut;
}

// dir = p2 - p1 (single); dot = n . dir in double, exactly 0 meaning parallel (null result);
// t = (n . p1 + d) / dot in double; the point p1 - t * dir, rounded per component.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2)
{
    const D3DXVECTOR3 p1 = *pV1;
    const D3DXVECTOR3 dir(pV2->x - p1.x, pV2->y - p1.y, pV2->z - p1.z);
    const double dot = double(pP->a) * dir.x + double(pP->b) * dir.y + double(pP->c) * dir.z;
    if (dot == 0.0) {
        return nullptr;
    }
    const double t = (double(pP->a) * p1.x + double(pP->b) * p1.y + double(pP->c) * p1.z + pP->d) / dot;
    pOut->x = float(p1.x - t * dir.x);
    pOut->y = float(p1.y - t * dir.y);
    pOut->z = float(p1.z - t * dir.z);
    return pOut;
}
