// Device contexts and drawing objects of the class library, over the GDI layer.
#pragma once

#include "gdi/gdi.h"
#include "mfc/geometry.h"
#include "mfc/object.h"
#include "win/win.h"

class CWnd;

// Owns one GDI handle: an attached handle is deleted by DeleteObject or by the destructor unless
// Detach took it out first.
class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }

    // Public so that the DC's SelectObject and the temporary wrappers can read and set it
    // directly.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }  // NOLINT
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
};

class CBitmap : public CGdiObject {
public:
    // Returns a wrapper held by a per-thread map, not by the caller, and it never deletes the
    // handle.
    static CBitmap* FromHandle(HBITMAP h);
    BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
    operator HBITMAP() const { return (HBITMAP)m_hObject; }  // NOLINT
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    static CPen* FromHandle(HPEN h);
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    operator HPEN() const { return (HPEN)m_hObject; }  // NOLINT
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    static CBrush* FromHandle(HBRUSH h);
    BOOL CreateSolidBrush(COLORREF crColor);
    operator HBRUSH() const { return (HBRUSH)m_hObject; }  // NOLINT
};

class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT h);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
    operator HFONT() const { return (HFONT)m_hObject; }  // NOLINT
};

// Wraps one HDC. m_bOwned decides whether the destructor deletes it, and only CreateCompatibleDC
// sets it.
class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;  // deletes a DC it created (a memory DC)

    // Public so that drawing objects and windows can pass the raw DC straight to GDI.
    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }  // NOLINT: implicit as in the class library

    // A temporary object for a handle, valid during the current message.
    static CDC* FromHandle(HDC hdc);
    BOOL Attach(HDC hdc);
    HDC Detach();

    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    CBitmap* SelectObject(CBitmap* pBitmap);
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    // A raw selection without any wrapper, for handles the caller manages itself.
    HGDIOBJ SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
    CGdiObject* SelectStockObject(int nIndex);

    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    // A null brush pointer passes a null brush on to FillRect.
    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, pBrush ? (HBRUSH)*pBrush : nullptr); }
    // A null source DC passes a null source, for raster operations that do not read one.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
    }
    int StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                      const BITMAPINFO* info, UINT usage, DWORD rop) {
        return ::StretchDIBits(m_hDC, x, y, w, h, xs, ys, ws, hs, bits, info, usage, rop);
    }
    // nCount counts bytes of ANSI text.
    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
    BOOL TextOut(int x, int y, const class CString& str);
    // Measured with the font currently selected into the DC.
    CSize GetTextExtent(LPCSTR lpszString, int nCount) const;

protected:
    // Cleared by Detach and DeleteDC, so a handed-out or already deleted DC is never deleted
    // again.
    bool m_bOwned = false;  // a memory DC this object made
};

// The DC of a window's paint: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // BeginPaint fills it and EndPaint takes it back; it holds the area to repaint.
    PAINTSTRUCT m_ps{};

protected:
    // Kept because EndPaint needs the same window that BeginPaint used.
    HWND m_hWnd = nullptr;
};

// The DC of a window's client area (the screen for a null window), released in the destructor.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // Kept for ReleaseDC, which needs the window the DC came from.
    HWND m_hWnd = nullptr;
};
// A window DC here is the client DC: the same client area, not the whole window with its frame.
typedef CClientDC CWindowDC;

// Gives the same temporary as CDC::FromHandle.
CDC* AfxDCFromHandle(HDC hdc);
