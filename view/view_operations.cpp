// What a page's script asks of the view: connection, frame requests, settings
// and camera commands; and the client's notifications.
#include <cstdio>

#include "npplugin/quelixplugininstance.h"
#include "res/npquelix_resource.h"
#include "view/common/ptz_checks.h"
#include "view/winquelixview.h"

BOOL CWinQuelixView::FailConnect() {
    ShowMessage(IDS_CLIENT_CREATE_FAILED);
    return FALSE;
}

BOOL CWinQuelixView::Connect(LPCSTR lpszHost, int nPort) {
    // The item's state is read fresh on each connect, so the show-text flag follows the current
    // menu check.
    const UINT showState = m_menuFull.GetMenuState(ID_IMAGEINFO_SHOW, MF_BYCOMMAND);  // -1: no such item
    m_bShowText = (showState != (UINT)-1 && (showState & MF_CHECKED)) ? 1 : 0;
    // The old client is deleted before any check, so a failed connect leaves the view with no
    // client.
    if (m_pClient) {
        delete m_pClient;
        m_pClient = nullptr;
    }
    // The client's notifications go to the browser's window the view has taken over;
    // without one there is nowhere to connect from.
    if (!m_pNPWindow || !m_hWnd) return FailConnect();
    // With nothrow, an allocation failure yields null and goes down the same failure path as the
    // other steps.
    m_pClient = new (std::nothrow) CQuelixClient;
    if (!m_pClient) return FailConnect();
    // The client is a hidden, zero-sized child window of the view.
    if (!m_pClient->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), this, 0)) return FailConnect();
    if (!m_pClient->Init(m_pNPWindow->window)) return FailConnect();
    // The client's Connect result is returned as is; the settings are sent later, in OnConnected.
    return m_pClient->Connect(lpszHost, nPort);
}

// The camera target is stored here and sent once the relay connection reports success. m_bVtx is
// not cleared anywhere in this file.
BOOL CWinQuelixView::ConnectVtx(LPCSTR lpszRelayHost, int nRelayPort, LPCSTR lpszCamHost, int nCamPort, int nCamNum) {
    m_strCamHost = lpszCamHost;
    m_nCamPort = nCamPort;
    m_nVideoSource = nCamNum;
    m_bVtx = 1;
    return Connect(lpszRelayHost, nRelayPort);
}

void CWinQuelixView::Disconnect() {
    if (!m_pClient) return;
    m_pClient->Disconnect();
    delete m_pClient;
    m_pClient = nullptr;
}

void CWinQuelixView::Play() {
    // Play does nothing when the timer is already running, in single-shot mode, or when there is
    // no window.
    if (m_nFrameTimer || m_bSingleShot || !m_hWnd) return;
    m_nFrameTimer = SetTimer(TIMER_FRAME, (UINT)m_nFramePeriod);
}

void CWinQuelixView::Stop() {
    // The id is cleared even without a window, so a later Play can set a new timer.
    if (!m_nFrameTimer) return;
    if (m_hWnd) KillTimer(m_nFrameTimer);
    m_nFrameTimer = 0;
}

void CWinQuelixView::SelectCameraVtx(LPCSTR lpszHost, int16_t nPort, BYTE nChannel) {
    if (m_pClient) m_pClient->SelectCameraVtx(lpszHost, nPort, nChannel);
}

void CWinQuelixView::SetImageResolution(int nResolution) { m_nResolution = nResolution; }

void CWinQuelixView::SetImageExpand(int nExpand) { m_nExpand = nExpand; }

void CWinQuelixView::SetImageQuality(int nLevel) {
    m_nQualityLevel = nLevel;
    if (m_pClient) m_pClient->SetQualityLevel((BYTE)nLevel);
}

void CWinQuelixView::SetVideoSource(int nSource) {
    m_nVideoSource = nSource;
    if (!m_pClient) return;
    m_pClient->SetVideoSource((BYTE)nSource);
    m_pClient->ReqParameters();
}

void CWinQuelixView::SetGrayMode(BYTE bGray) {
    m_bGray = bGray;
    if (m_pClient) m_pClient->SetGrayMode(bGray);
}

void CWinQuelixView::SetProgressiveMode(BYTE bProgressive) {
    m_bProgressive = bProgressive;
    if (m_pClient) m_pClient->SetProgressiveMode(bProgressive);
}

void CWinQuelixView::SetAuthInfo(LPCSTR lpszUser, LPCSTR lpszPassword) {
    m_strUser = lpszUser;
    m_strPassword = lpszPassword;
}

void CWinQuelixView::ShowText(int nValue) {
    if (nValue == 1) m_bShowText = 1;
}

void CWinQuelixView::SetSingleShotMode(BYTE bSingleShot) {
    m_bSingleShot = bSingleShot;
    // Stop then Play restarts the frame timer for the new mode. In single-shot mode Play does
    // nothing, so only the 500 ms timer runs.
    Stop();
    Play();
    if (m_bSingleShot) {
        if (!m_nSingleShotTimer && m_hWnd) m_nSingleShotTimer = SetTimer(TIMER_SINGLE_SHOT, 500);
    } else if (m_nSingleShotTimer) {
        if (m_hWnd) KillTimer(m_nSingleShotTimer);
        m_nSingleShotTimer = 0;
    }
}

void CWinQuelixView::SetFrameRate(int nFps) {
    // A negative rate has no period: the view keeps the one it has.
    if (nFps < 0) return;
    m_nFrameRate = nFps;
    // The period is in milliseconds and truncated: 10 fps gives 100 and 3 fps gives 333. A rate of
    // 0 gives 25.
    m_nFramePeriod = nFps == 0 ? 25 : (int)((1.0 / nFps) * 1000.0);
    // Only a running timer is restarted; a stopped view stays stopped.
    if (m_nFrameTimer) {
        Stop();
        Play();
    }
}

void CWinQuelixView::SetFixedWinSize(int nWidth, int nHeight) {
    m_bFixedSize = 1;
    m_nFixedWidth = nWidth;
    m_nFixedHeight = nHeight;
    // The window is resized at once; ResizeWindow skips the call when the size is unchanged.
    ResizeWindow(nWidth, nHeight, TRUE);
}

void CWinQuelixView::SetVCFactor(int nBegin, int nEnd) {
    if (m_pClient) m_pClient->SetVCFactor(nBegin, nEnd);
}

void CWinQuelixView::ControlPTZ(int nOperation, int nParam) {
    // Each argument is cut to a byte, so 300 becomes 44.
    if (m_pClient) m_pClient->SetPTZ((BYTE)nOperation, (BYTE)nParam);
}

void CWinQuelixView::ControlPTZ2(int nOperation, int nParam1, int nParam2, int nParam3, int nParam4) {
    if (!m_pClient) return;
    const PtzCheck check = CheckPtzOperation(nOperation);
    // The operation is refused when the last frame reported no device of the kind it needs, and
    // the message names the missing kind.
    if (!PtzDevicePresent(check, m_frame.panTiltPresent, m_frame.zoomPresent)) {
        ShowMessage(check.need == PtzNeed::kPanTilt ? IDS_NO_PANTILT : IDS_NO_ZOOM);
        return;
    }
    // For operations that need it, the second parameter is replaced with the view's last focus
    // level.
    if (check.substituteFocus) nParam2 = m_nFocusLevel;
    m_pClient->SetPTZ((BYTE)nOperation, (BYTE)nParam1, (BYTE)nParam2, (BYTE)nParam3, (BYTE)nParam4);
}

// The FIXED_WIDTH and FIXED_HEIGHT values; once both are set the running view takes
// them as its fixed size, as the attributes do at construction.
void CWinQuelixView::Width(int nValue) {
    // Zero is ignored, so it neither clears an earlier value nor triggers a resize.
    if (!nValue) return;
    m_nFixedWidthAttr = nValue;
    if (m_nFixedHeightAttr) SetFixedWinSize(m_nFixedWidthAttr, m_nFixedHeightAttr);
}

void CWinQuelixView::Height(int nValue) {
    if (!nValue) return;
    m_nFixedHeightAttr = nValue;
    if (m_nFixedWidthAttr) SetFixedWinSize(m_nFixedWidthAttr, m_nFixedHeightAttr);
}

// Log notifications are accepted and discarded.
LRESULT CWinQuelixView::OnClientLog(WPARAM, LPARAM) { return 0; }

LRESULT CWinQuelixView::OnFrameReady(WPARAM, LPARAM) {
    Redraw();
    return 0;
}

LRESULT CWinQuelixView::OnConnected(WPARAM, LPARAM) {
    // Without a plug-in instance or a client, the connection notification is ignored and no
    // settings are sent.
    if (!m_pPluginInstance || !m_pClient) return 0;
    char text[HOST_TEXT_SIZE + 32];
    std::snprintf(text, sizeof text, "Connected to %s:%d", m_pClient->GetHost(), m_pClient->GetPort());
    m_pPluginInstance->Status(text);
    // The intake state starts fresh for each connection.
    m_intake = {};
    // The stored gray, progressive and source settings are sent first, and only then is the first
    // frame requested and the timer started.
    m_pClient->SetGrayMode(m_bGray);
    m_pClient->SetProgressiveMode(m_bProgressive);
    if (m_bVtx)
        SelectCameraVtx(m_strCamHost, (int16_t)m_nCamPort, (BYTE)m_nVideoSource);
    else
        m_pClient->SetVideoSource((BYTE)m_nVideoSource);
    m_pClient->ReqOneFrame((BYTE)m_nResolution);
    Play();
    return 0;
}

// Both notifications go through Play and Stop, so they follow the same rules as the script's
// calls.
void CWinQuelixView::OnStartFrameTimer() { Play(); }

void CWinQuelixView::OnStopFrameTimer() { Stop(); }
