// d3dx8.h: the D3DX 8 texture loading and text drawing the game uses, with the GDI font
// description they take, over the Direct3D 8 stand-in.
#pragma once

#include <windows.h>
#include <d3d8.h>
#include <d3dx8math.h>

// Results of D3DX.
#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

// "Use the file's value" for sizes and mip levels; 0 means the same for both.
#define D3DX_DEFAULT ((UINT)-1)

// Image filters (the stand-in always box-filters its mip chains).
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)

enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// The GDI's palette entry, which the loader's palette argument points to.
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// What a picture file's headers say (size, levels, file format), read without decoding it;
// D3DXERR_INVALIDDATA for a file the loader would refuse before decoding. The file by its
// name, or its bytes held in memory.
HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// Decodes a BMP, PNG, JPEG or DDS file (by its name, or its bytes held in memory) into a
// D3DFMT_A8R8G8B8 texture with a full box-filtered mip chain (width, height and mip levels 0
// or D3DX_DEFAULT: from the file). On any failure the result is negative and *ppTexture is
// left as it was.
HRESULT WINAPI D3DXCreateTextureFromFileExA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture8** ppTexture);
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   IDirect3DTexture8** ppTexture);

// The GDI's font description.
#define LF_FACESIZE 32

struct LOGFONTA {
    LONG lfHeight;  // positive: the cell height in pixels (ascent plus descent)
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7

#define CLIP_DEFAULT_PRECIS 0

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define FF_DONTCARE (0 << 4)
#define FF_MODERN (3 << 4)

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_NOCLIP 0x00000100

struct ID3DXFont;
typedef ID3DXFont* LPD3DXFONT;

struct ID3DXFont : public IUnknown {
    virtual HRESULT WINAPI GetDevice(IDirect3DDevice8** ppDevice) = 0;
    virtual HRESULT WINAPI GetLogFont(LOGFONTA* pLogFont) = 0;
    virtual HRESULT WINAPI Begin() = 0;
    // Code page 932 text (Count -1: zero-terminated), line by line on '\n', each line left-aligned
    // (DT_LEFT) or centred (DT_CENTER) in the rectangle, clipped to it (unless DT_NOCLIP), in
    // the ARGB colour with its alpha. Returns the height drawn, 0 on failure.
    virtual INT WINAPI DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) = 0;
    virtual HRESULT WINAPI End() = 0;
    virtual HRESULT WINAPI OnLostDevice() = 0;
    virtual HRESULT WINAPI OnResetDevice() = 0;

protected:
    ~ID3DXFont() = default;
};

// A font realised from the description: a Japanese-capable fixed-pitch font found through
// fontconfig (IPAGothic first, then any monospace one). Negative when none can be found.
HRESULT WINAPI D3DXCreateFontIndirect(IDirect3DDevice8* pDevice, const LOGFONTA* pLogFont, ID3DXFont** ppFont);
