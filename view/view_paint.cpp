// Painting through the off-screen bitmap, the status texts, and the picture
// geometry on the view's own buffers.
#include "npplugin/quelixplugininstance.h"
#include "view/common/picture_geometry.h"
#include "view/common/view_texts.h"
#include "view/winquelixview.h"
#include "win/frame_trace.h"

void CWinQuelixView::OnPaint() {
    CPaintDC dc(this);
    // The memory context lives as long as the view; the paint only selects into it.
    if (!m_memDC.GetSafeHdc() && !m_memDC.CreateCompatibleDC(&dc)) return;
    if (!m_pOffscreen) return;
    CBitmap* pOldBitmap = m_memDC.SelectObject(m_pOffscreen);
    if (!m_pPluginInstance) {
        m_memDC.SelectObject(pOldBitmap);
        return;
    }
    m_bPainting = true;
    CRect rcClient;
    GetClientRect(&rcClient);
    StatusTextRow row;
    bool bFrameDrawn = false;
    if (m_pClient && m_pClient->IsConnected()) {
        if (m_qbox.IsDragging()) {
            // Only the band: the picture under it stays as it was.
            m_qbox.PaintBand(dc);
            m_memDC.SelectObject(pOldBitmap);
            m_bPainting = false;
            return;
        }
        const int result = DecodeAndDraw(m_memDC, FALSE);
        bFrameDrawn = result == STATUS_FRAME_DRAWN;
        if (StatusRowForResult(result, &row) && (result != STATUS_UNAUTHORIZED_USER || m_intake.authRequired > 16))
            DrawStatusText(m_memDC, rcClient, StatusText(row, m_nLanguage));
    } else if (m_pClient) {
        DrawStatusText(m_memDC, rcClient,
                       StatusText(m_pClient->m_nSocketErrors < 3 ? ST_NOT_CONNECTED : ST_CONNECTION_FAILED, m_nLanguage));
    } else if (m_bUrlImage) {
        const int result = DecodeAndDraw(m_memDC, TRUE);
        if (StatusRowForResult(result, &row)) DrawStatusText(m_memDC, rcClient, StatusText(row, m_nLanguage));
    } else if (m_nLoadingCount < 1) {
        DrawStatusText(m_memDC, rcClient, StatusText(ST_LOADING, m_nLanguage));
        ++m_nLoadingCount;
    }
    dc.BitBlt(rcClient.left, rcClient.top, rcClient.Width(), rcClient.Height(), &m_memDC, rcClient.left, rcClient.top,
              SRCCOPY);
    if (bFrameDrawn) qplatform::MarkFramePainted();
    m_memDC.SelectObject(pOldBitmap);
    m_bPainting = false;
    // More whole responses wait on a live connection: paint again once the queue is
    // idle, so the ring drains even when no further notification comes. Without the
    // connection the paint reads nothing, and painting again would never end.
    if (m_pClient && m_pClient->IsConnected() && m_pClient->IsMsgReady()) InvalidateRect(nullptr, FALSE);
}

void CWinQuelixView::DrawStatusText(HDC hdc, const RECT& rect, LPCSTR lpszText) {
    ::DrawStatusText(hdc, rect, lpszText);
}

void CWinQuelixView::CropPalToNtsc(int nResolution, BYTE* pPicture) { ::CropPalToNtsc(nResolution, pPicture); }

int CWinQuelixView::RotateImage(int nAngle) {
    return ::RotateImage(PictureTurn{m_pDecodeBuf, m_pScratchBuf, &m_nImageWidth, &m_nImageHeight}, nAngle);
}

int CWinQuelixView::RotateQuarter(int nAngle) {
    return ::RotateQuarter(PictureTurn{m_pDecodeBuf, m_pScratchBuf, &m_nImageWidth, &m_nImageHeight}, nAngle);
}

void CWinQuelixView::CopyRotate90(BYTE* pTarget, const BYTE* pSource) {
    ::CopyRotate90(pTarget, pSource, m_nImageWidth, m_nImageHeight);
}

void CWinQuelixView::CopyRotate270(BYTE* pTarget, const BYTE* pSource) {
    ::CopyRotate270(pTarget, pSource, m_nImageWidth, m_nImageHeight);
}

int CWinQuelixView::FlipRows() { return ::FlipRows(m_pDecodeBuf); }

int CWinQuelixView::MirrorRows() { return ::MirrorRows(m_pDecodeBuf); }

void CWinQuelixView::ResizeWindow(int nWidth, int nHeight, BOOL bResize) {
    if (!bResize || (nWidth == m_nLastWinWidth && nHeight == m_nLastWinHeight)) return;
    m_rcWindow.SetRect(m_ptWindow.x, m_ptWindow.y, m_ptWindow.x + nWidth, m_ptWindow.y + nHeight);
    if (m_hWnd && ::SetWindowPos(m_hWnd, HWND_TOP, m_ptWindow.x, m_ptWindow.y, nWidth, nHeight, SWP_SHOWWINDOW)) {
        m_nLastWinWidth = nWidth;
        m_nLastWinHeight = nHeight;
    }
}
