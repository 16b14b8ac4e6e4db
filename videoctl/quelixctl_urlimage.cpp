// Images downloaded from SRC or ImagePath instead of a live connection, the
// statistics of those images, and the pull timer that downloads SRC again after
// each download when ClientPullingDelay is set.
#include <cstring>

#include "videoctl/quelixctl.h"
#include "view/common/src_stats.h"

BSTR CQuelixCtrl::GetImagePath() { return qplatform::BstrFromAnsi(m_imagePath.GetPath()); }

void CQuelixCtrl::SetImagePath(LPCSTR lpszNewValue) {
    Load(lpszNewValue, m_imagePath);
    if (m_hWnd && !m_nStatsTimer) m_nStatsTimer = SetTimer(TIMER_STATS, 3000);
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::ShowBmpFrame(const BYTE* pData, int nLength, BOOL bLast) {
    if (nLength >= 0 && nLength < MAX_RECV_SIZE && (pData || nLength == 0)) {
        if (nLength) std::memcpy(m_recvBuf, pData, (size_t)nLength);
        m_nFrameLength = nLength;
        m_bUrlImage = 1;
        m_bRecvHoldsImage = 1;
        if (!m_nStatsTimer && m_hWnd) m_nStatsTimer = SetTimer(TIMER_STATS, 3000);
        CountSrcImage(&m_nSrcFrames, &m_nSrcBytes, nLength);
        InvalidateControl(nullptr, TRUE);
    }
    if (GetReadyState() != READYSTATE_INTERACTIVE) InternalSetReadyState(READYSTATE_INTERACTIVE);
    if (bLast) EndDownloadWithImage();
}

void CQuelixCtrl::EndDownloadWithImage() {
    if (m_clientPullingDelay != 0)
        StartPullTimer();
    else if (GetReadyState() != READYSTATE_COMPLETE)
        InternalSetReadyState(READYSTATE_COMPLETE);
}

void CQuelixCtrl::StartPullTimer() {
    // Timers belong to the window: a control the host has not activated pulls nothing.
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
    TakeSrcRates(GetTickCount(), &m_dwLastStatsTick, &m_nSrcFrames, &m_nSrcBytes, pFps, pBps);
}
