// The periphery's entry points into the view (context menu and parameters,
// quality box, saving, URL images), kept minimal until their own files fill them.
#include "view/winquelixview.h"

// These handlers accept their message or command and change nothing.
void CWinQuelixView::OnLButtonDown(UINT, CPoint) {}
void CWinQuelixView::OnRButtonDown(UINT, CPoint) {}
void CWinQuelixView::OnMouseMove(UINT, CPoint) {}
void CWinQuelixView::OnSaveAsFile() {}
void CWinQuelixView::OnNewQbox() {}
void CWinQuelixView::OnEnableQbox() {}
void CWinQuelixView::OnDisableQbox() {}
void CWinQuelixView::OnImageInfoShow() {}
void CWinQuelixView::OnTextBlack() {}
void CWinQuelixView::OnTextWhite() {}
void CWinQuelixView::OnFocusLevel(UINT) {}
void CWinQuelixView::OnQualityLevel(UINT) {}
void CWinQuelixView::OnAmbientLevel(UINT) {}
void CWinQuelixView::OnParameters(const ResMsg&) {}
void CWinQuelixView::DrawRubberBand(HDC, const RECT&) {}
void CWinQuelixView::ControlQBOX(BYTE, int, int, int, int, int) {}
// SaveImage goes through OnSaveAsFile, so the script and the menu share one path.
void CWinQuelixView::SaveImage() { OnSaveAsFile(); }
void CWinQuelixView::ShowBmpFrame(const BYTE*, int, int) {}
// Both rates are reported as zero, and a null pointer is skipped.
void CWinQuelixView::GetSrcStats(int* pFps, int* pBps) {
    if (pFps) *pFps = 0;
    if (pBps) *pBps = 0;
}

void CWinQuelixView::StartPullTimer() {
    // No timer is started when one is already running, when the delay is zero, or when there is no
    // window.
    if (m_nPullTimer || !m_nPullDelay || !m_hWnd) return;
    m_nPullTimer = SetTimer(TIMER_PULL, (UINT)m_nPullDelay);
}

void CWinQuelixView::StopPullTimer() {
    // The id is cleared even without a window, so StartPullTimer can set a new one later.
    if (!m_nPullTimer) return;
    if (m_hWnd) KillTimer(m_nPullTimer);
    m_nPullTimer = 0;
}
