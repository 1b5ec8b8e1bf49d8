// The D3DX 9 utility calls the game makes, over the device layer of compat/d3d9, FreeType, libpng,
// libjpeg and stb: maths, image files in memory, saving a surface, the font object and error texts.
// Declarations follow the documented interface; only what the game uses is here.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9math.h"
#include "compat/win32/win_types.h"

// ---- results ---------------------------------------------------------------------------
#define _FACDD 0x876
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)
#define D3DXERR_CANNOTMODIFYINDEXBUFFER MAKE_DDHRESULT(2900)
#define D3DXERR_INVALIDMESH MAKE_DDHRESULT(2901)
#define D3DXERR_CANNOTATTRSORT MAKE_DDHRESULT(2902)
#define D3DXERR_SKINNINGNOTSUPPORTED MAKE_DDHRESULT(2903)
#define D3DXERR_TOOMANYINFLUENCES MAKE_DDHRESULT(2904)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)
#define D3DXERR_LOADEDMESHASNODATA MAKE_DDHRESULT(2906)
#define D3DXERR_DUPLICATENAMEDFRAGMENT MAKE_DDHRESULT(2907)
#define D3DXERR_CANNOTREMOVELASTITEM MAKE_DDHRESULT(2908)

// A fixed English description of a result code ("Unknown" for codes it does not know); never null.
const char* DXGetErrorDescription9A(HRESULT hr);
// The code's name, such as "D3DERR_INVALIDCALL"; "Unknown" when not known.
const char* DXGetErrorString9A(HRESULT hr);

// ---- image files -------------------------------------------------------------------------
#define D3DX_DEFAULT (static_cast<UINT>(-1))
#define D3DX_DEFAULT_NONPOW2 (static_cast<UINT>(-2))
#define D3DX_DEFAULT_FLOAT 3.402823466e+38F
#define D3DX_FROM_FILE (static_cast<UINT>(-3))
#define D3DFMT_FROM_FILE (static_cast<D3DFORMAT>(-3))

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)
#define D3DX_FILTER_DITHER_DIFFUSION (2 << 19)
#define D3DX_FILTER_SRGB_IN (1 << 21)
#define D3DX_FILTER_SRGB_OUT (2 << 21)
#define D3DX_FILTER_SRGB (3 << 21)

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;  // the file's pixel format, as near as Direct3D names it
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Reads BMP, DIB (a bitmap without its file header), JPEG, PNG, TGA, PPM (P5, P6) and DDS.
// D3DXERR_INVALIDDATA for data of no known kind, a truncated file or an image larger than
// 16384 pixels a side or 2^26 pixels in all; D3DERR_INVALIDCALL for null arguments.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// Decodes the image and makes a texture of it.
// - Width, Height: 0 or D3DX_DEFAULT take the image's size rounded up to a power of two,
//   D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE the image's size; other values are used as given.
//   The image is resampled to that size by Filter (D3DX_DEFAULT: triangle; NONE places the image
//   at the top-left corner and leaves the rest transparent black; POINT, LINEAR, TRIANGLE, BOX;
//   edges wrap unless MIRROR_U/V ask for mirroring).
// - MipLevels: 0 or D3DX_DEFAULT a full chain, D3DX_FROM_FILE one level; the lower levels are made
//   by MipFilter from the level above.
// - Format: D3DFMT_UNKNOWN or D3DFMT_FROM_FILE take the image's format. Pixels are stored as
//   A8R8G8B8, X8R8G8B8 or R8G8B8 (when the device takes R8G8B8 textures): any other format
//   asked for, DXT1 to DXT5 among them, becomes A8R8G8B8 when the image has alpha and X8R8G8B8
//   when it has none.
// - ColorKey: 0 for none; otherwise every pixel equal to this ARGB value (alpha included, and an
//   image without alpha is opaque) becomes transparent black before resampling.
// - Pool and Usage go to CreateTexture as given; the levels are filled through LockRect, so the
//   pool must be one whose textures lock (MANAGED, as the renderer uses, or SYSTEMMEM).
// pSrcInfo (may be null) receives what D3DXGetImageInfoFromFileInMemory gives; pPalette is not
// written. Cube and volume maps in a DDS file give D3DERR_NOTAVAILABLE.
HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE9* ppTexture);

// Saves the rectangle of the surface (the whole surface when pSrcRect is null; clipped to it) to
// a file. Only D3DXIFF_BMP is written: a 24-bit bottom-up bitmap (alpha is not kept). The path is
// a Win32 path (backslashes, any letter case). The surface must be lockable: an offscreen plain
// surface, a texture level or a lockable render target of A8R8G8B8, X8R8G8B8 or R8G8B8.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);

// ---- fonts -------------------------------------------------------------------------------
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

// The GDI description of a font (wingdi's LOGFONTA).
struct LOGFONTA {
    LONG lfHeight;  // < 0: character (em) height in pixels; > 0: cell height; 0: 16 pixels
    LONG lfWidth;   // not used: glyphs keep their own proportions
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;  // 600 and above draw bold (synthesised when the face is not bold)
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;  // NONANTIALIASED_QUALITY draws two-level glyphs; every other value antialiases
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTA;

// The newer D3DX description of a font; converted to a LOGFONTA.
struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
};
using D3DXFONT_DESC = D3DXFONT_DESCA;

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

using LPRECT = RECT*;

// A font of D3DX's first font interface: text in code page 1252, glyphs drawn from FreeType
// outlines. The face is the registered font file (AddFontResourceA) whose family is lfFaceName;
// when none matches, the most recently registered file, as GDI substitutes a face; when no file
// is registered at all, DejaVu Sans from the system's fonts.
//
// Layout follows GDI's DrawText: lines are the font's cell height apart (ascent + descent);
// '\n', '\r' and "\r\n" break lines unless DT_SINGLELINE; DT_WORDBREAK breaks at blanks where a
// line would pass the rectangle's right edge (a word wider than the rectangle overflows it);
// tabs advance to the next multiple of eight average character widths with DT_EXPANDTABS and
// draw nothing without it; '&' is drawn as it is. DT_CENTER/DT_RIGHT place each line
// horizontally, DT_VCENTER/DT_BOTTOM the block of lines vertically. Without DT_NOCLIP glyphs
// are cut to the rectangle.
//
// Device states. Drawing sets, and End (or the end of a DrawTextA outside Begin/End) gives back
// as they were: render states ALPHABLENDENABLE, SRCBLEND, DESTBLEND, BLENDOP, ALPHATESTENABLE,
// ZENABLE, ZWRITEENABLE, CULLMODE, FILLMODE, FOGENABLE, STENCILENABLE, SCISSORTESTENABLE,
// COLORWRITEENABLE, SEPARATEALPHABLENDENABLE, SRGBWRITEENABLE; stage 0 COLOROP, COLORARG1,
// COLORARG2, ALPHAOP, ALPHAARG1, ALPHAARG2, TEXCOORDINDEX, TEXTURETRANSFORMFLAGS and stage 1
// COLOROP, ALPHAOP; sampler 0 MAGFILTER, MINFILTER, MIPFILTER, ADDRESSU, ADDRESSV; the texture of
// stage 0; the vertex and pixel shaders; the FVF or vertex declaration; stream 0. Nothing else is
// touched, so state caches above the device stay true. The text is alpha-blended (source alpha,
// inverse source alpha) whatever blend mode was set before.
struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    virtual HRESULT GetLogFont(LOGFONTA* pLogFont) = 0;
    // Prepares the device for a run of DrawTextA calls; pairs with End. Nested calls count.
    virtual HRESULT Begin() = 0;
    // Draws (or with DT_CALCRECT only measures) Count bytes of text (-1: up to the NUL) in the
    // rectangle, in the ARGB colour. Returns the height of the text in pixels, 0 on failure or for
    // an empty text. DT_CALCRECT sets the rectangle to the box the text would occupy under the
    // same flags (so with DT_LEFT | DT_TOP: left and top kept, right and bottom moved).
    virtual INT DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) = 0;
    virtual HRESULT End() = 0;
    // The atlas lives in the managed pool, so a device reset needs nothing; kept for the interface.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXFont() = default;
};
using LPD3DXFONT = ID3DXFont*;

// D3DERR_INVALIDCALL for null arguments, D3DXERR_INVALIDDATA when no face can be opened. The font
// holds a reference to the device until its last Release. Glyphs are rasterised on first use and
// their atlas textures (A8R8G8B8, managed pool) made at the first draw that needs them.
HRESULT D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 pDevice, const LOGFONTA* pLogFont, LPD3DXFONT* ppFont);
HRESULT D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 pDevice, const D3DXFONT_DESCA* pDesc, LPD3DXFONT* ppFont);
