// The drawing layer: device contexts of windows, paints and memory bitmaps; bitmaps,
// pens, brushes and fonts; stretching device-independent pictures, block copies,
// fills, lines and text. Pixels are 32-bit; handles are opaque and stale ones refused.
#pragma once

#include <cstdint>
#include <vector>

#include "win/win.h"

typedef void* HGDIOBJ;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HPEN__;
typedef HPEN__* HPEN;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HFONT__;
typedef HFONT__* HFONT;

// ---- bitmap records (byte layouts as in bitmap files) ----
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;  // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "bitmap file header is 14 bytes");

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows stored bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap info header is 40 bytes");
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

#define BI_RGB 0L
#define DIB_RGB_COLORS 0

// ---- raster operations and modes ----
#define SRCCOPY 0x00CC0020

#define R2_BLACK 1
#define R2_NOT 6
#define R2_COPYPEN 13
#define R2_WHITE 16

#define TRANSPARENT 1
#define OPAQUE 2

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// ---- stock objects ----
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// ---- pens ----
#define PS_SOLID 0
#define PS_NULL 5

// ---- fonts ----
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

// ---- device contexts ----
HDC GetDC(HWND hwnd);  // NULL: the screen (nothing drawn on it is kept)
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);  // a memory DC holding a 1 x 1 bitmap until another is selected
BOOL DeleteDC(HDC hdc);
// Returns the previous object of that kind, NULL on failure (a bitmap already selected elsewhere).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);  // refused for objects selected into a DC; stock objects stay
HGDIOBJ GetStockObject(int index);

// ---- bitmaps ----
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);  // black at first

// Stretches the source rectangle of a DIB (24 or 32 bits, BI_RGB) to the destination
// rectangle. For bottom-up pictures ySrc counts from the bottom row. Returns the
// number of source rows used, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetStretchBltMode(HDC hdc, int mode);  // returns the previous mode, 0 on failure
int GetStretchBltMode(HDC hdc);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);

// ---- fills, pens and lines ----
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
HPEN CreatePen(int style, int width, COLORREF color);
int SetROP2(HDC hdc, int mode);  // returns the previous mode, 0 on failure
int GetROP2(HDC hdc);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);  // the end point itself is not drawn

// ---- text ----
int SetBkMode(HDC hdc, int mode);  // returns the previous mode, 0 on failure
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);  // previous colour, CLR_INVALID on failure
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
// Height > 0: cell height in pixels; < 0: character height; 0: a default. Width 0: the face's own.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face);
#define CreateFont CreateFontA
// Text in the ANSI code page, its cell's top-left at (x, y); the background box is
// filled in the background colour when the mode is OPAQUE.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
#define TextOut TextOutA
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size);

namespace qplatform {

// Pixels read back from a window, bitmap or DC, top row first; each 0x00RRGGBB.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
    uint32_t At(int x, int y) const { return data[(size_t)y * (size_t)width + (size_t)x]; }
    COLORREF ColorAt(int x, int y) const {
        uint32_t p = At(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// The client area of a window as last painted (children are painted into their
// top-level window's surface). FALSE for a stale handle.
BOOL ReadWindowPixels(HWND hwnd, Pixels* out);
BOOL ReadBitmapPixels(HBITMAP bitmap, Pixels* out);
// Draws width x height pixels (0x00RRGGBB, top row first) at their own size.
BOOL DrawPixels(HDC hdc, int x, int y, int width, int height, const uint32_t* pixels);

}  // namespace qplatform
