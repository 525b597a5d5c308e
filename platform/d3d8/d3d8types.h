// d3d8types.h: the plain value types shared by Direct3D 8 and D3DX 8.
#pragma once

#include <windows.h>

typedef DWORD D3DCOLOR;

struct D3DVECTOR {
    float x;
    float y;
    float z;
};

// 4 by 4 floats, row-major, applied to row vectors (v' = v * M).
struct D3DMATRIX {
    union {
        __extension__ struct {  // the platform's anonymous member struct
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};
