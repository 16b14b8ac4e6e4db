// The control's periphery as far as the frame road needs it: URL images.
#include "videoctl/quelixctl.h"

BSTR CQuelixCtrl::GetImagePath() { return qplatform::BstrFromAnsi(m_imagePath.GetPath()); }

void CQuelixCtrl::SetImagePath(LPCSTR lpszNewValue) {
    Load(lpszNewValue, m_imagePath);
    if (m_hWnd && !m_nStatsTimer) m_nStatsTimer = SetTimer(TIMER_STATS, 3000);
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::StartPullTimer() {
    if (m_hWnd && m_clientPullingDelay != 0 && !m_nPullTimer)
        m_nPullTimer = (uint16_t)SetTimer(TIMER_PULL, (UINT)(uint16_t)m_clientPullingDelay);
}

void CQuelixCtrl::StopPullTimer() {
    if (m_clientPullingDelay != 0 && m_nPullTimer) {
        KillTimer(TIMER_PULL);
        m_nPullTimer = 0;
    }
}

void CQuelixCtrl::GetSrcStats(int* pFps, int* pBps) {
    const DWORD now = GetTickCount();
    const DWORD seconds = (now - m_dwLastStatsTick) / 1000;
    m_dwLastStatsTick = now;
    // Rounded up; a count is cleared only when it was turned into a rate.
    auto rate = [seconds](int* count) {
        if (!seconds || !*count) return 0;
        const int r = (int)(((DWORD)*count + seconds - 1) / seconds);
        *count = 0;
        return r;
    };
    const int fps = rate(&m_nSrcFrames);
    const int bps = rate(&m_nSrcBytes);
    if (pFps) *pFps = fps;
    if (pBps) *pBps = bps;
}

