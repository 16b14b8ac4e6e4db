// Images from the page's SRC URL instead of a live connection, fetched again every
// ClientPullingDelay milliseconds when that is set.
#include <climits>
#include <cstring>

#include "view/winquelixview.h"

void CWinQuelixView::ShowBmpFrame(const BYTE* pData, int nLength, int nFlag) {
    if (nFlag) {
        m_bUrlImage = 0;
        m_nFrameLength = 0;
        return;
    }
    if (nLength >= 0 && nLength < MAX_RECV_SIZE && (pData || nLength == 0)) {
        if (nLength) std::memcpy(m_recvBuf, pData, size_t(nLength));
        m_nFrameLength = nLength;
        m_bUrlImage = 1;
        ++m_nSrcFrames;
        // Without statistics ticks (no window) the count stops at its top.
        m_nSrcBytes = m_nSrcBytes > INT_MAX - nLength ? INT_MAX : m_nSrcBytes + nLength;
        Redraw();
    }
    StartPullTimer();
}

void CWinQuelixView::StartPullTimer() {
    if (m_nPullTimer || !m_nPullDelay || !m_hWnd) return;
    m_nPullTimer = SetTimer(TIMER_PULL, (UINT)m_nPullDelay);
}

void CWinQuelixView::StopPullTimer() {
    if (!m_nPullTimer) return;
    if (m_hWnd) KillTimer(m_nPullTimer);
    m_nPullTimer = 0;
}

namespace {
// Per second over the period, rounded up; the count waits for a period of a second or more.
int RatePerSecond(int& count, DWORD seconds) {
    if (seconds == 0 || count == 0) return 0;
    const int rate = int((unsigned(count) + seconds - 1) / seconds);
    count = 0;
    return rate;
}
}  // namespace

void CWinQuelixView::GetSrcStats(int* pFps, int* pBps) {
    const DWORD now = GetTickCount();
    const DWORD seconds = (now - m_dwLastStatsTick) / 1000;
    m_dwLastStatsTick = now;
    const int fps = RatePerSecond(m_nSrcFrames, seconds);
    const int bps = RatePerSecond(m_nSrcBytes, seconds);
    if (pFps) *pFps = fps;
    if (pBps) *pBps = bps;
}
