// Images from the page's SRC URL instead of a live connection, fetched again every
// ClientPullingDelay milliseconds when that is set.
#include <cstring>

#include "view/common/src_stats.h"
#include "view/winquelixview.h"

// A nonzero nFlag drops the URL image: the receive buffer no longer counts as holding one, and
// nothing is redrawn or re-armed. Otherwise a body of 0 to MAX_RECV_SIZE-1 bytes is copied,
// counted and painted. A body out of range, or null with a nonzero length, is ignored. In both of
// those cases the pull timer is still asked to start, so pulling goes on.
void CWinQuelixView::ShowBmpFrame(const BYTE* pData, int nLength, int nFlag) {
    if (nFlag) {
        m_bUrlImage = 0;
        m_bRecvHoldsImage = 0;
        m_nFrameLength = 0;
        return;
    }
    if (nLength >= 0 && nLength < MAX_RECV_SIZE && (pData || nLength == 0)) {
        if (nLength) std::memcpy(m_recvBuf, pData, size_t(nLength));
        m_nFrameLength = nLength;
        m_bUrlImage = 1;
        m_bRecvHoldsImage = 1;
        CountSrcImage(&m_nSrcFrames, &m_nSrcBytes, nLength);
        Redraw();
    }
    StartPullTimer();
}

void CWinQuelixView::StartPullTimer() {
    // Only one pull timer runs at a time. A zero ClientPullingDelay means no pulling. Before
    // SetWindow gives the view a window there is nothing to hang a timer on.
    if (m_nPullTimer || !m_nPullDelay || !m_hWnd) return;
    m_nPullTimer = SetTimer(TIMER_PULL, (UINT)m_nPullDelay);
}

void CWinQuelixView::StopPullTimer() {
    if (!m_nPullTimer) return;
    // The id is cleared even when the window is already gone, so a later StartPullTimer can arm a
    // fresh timer.
    if (m_hWnd) KillTimer(m_nPullTimer);
    m_nPullTimer = 0;
}

void CWinQuelixView::GetSrcStats(int* pFps, int* pBps) {
    TakeSrcRates(GetTickCount(), &m_dwLastStatsTick, &m_nSrcFrames, &m_nSrcBytes, pFps, pBps);
}
