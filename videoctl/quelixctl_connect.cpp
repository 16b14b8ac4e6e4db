// Connection, frame pacing, camera commands, the client's notifications and the
// control's four timers.
#include <cstdio>
#include <cstring>
#include <new>

#include "res/quelix_resource.h"
#include "videoctl/quelixctl.h"
#include "view/common/ptz_checks.h"

// Connect deletes any existing client and builds a new one, with its own zero-sized child window
// under the control, initialised with the control's window. It then starts connecting and returns
// TRUE. Any failure in allocation, window creation or Init shows a message in the control's
// language and returns FALSE. The outcome of the connection itself arrives later through
// OnConnected.
BOOL CQuelixCtrl::Connect(LPCSTR ip_addr, short tcp_port) {
    // Restores the show-text choice saved by the last Disconnect of any control in the process, as
    // 0 or 1.
    m_bShowText = s_bSavedShowText ? 1 : 0;
    delete m_pClient;
    m_pClient = new (std::nothrow) CQuelixClient;
    // A control the host has not activated has no window to hold the client's.
    if (!m_pClient || !m_hWnd || !m_pClient->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), this, 0) ||
        !m_pClient->Init(m_hWnd)) {
        ShowMessage(IDS_CTL_CLIENT_CREATE_FAILED);
        return FALSE;
    }
    // The interface's port is a short: ports above 32767 arrive negative and mean their 16-bit value.
    m_pClient->Connect(ip_addr, (uint16_t)tcp_port);
    // The statistics timer starts once and outlives reconnects; only Disconnect kills it.
    if (!m_nStatsTimer) m_nStatsTimer = SetTimer(TIMER_STATS, 3000);
    return TRUE;
}

// The VTX address becomes the connection target, while the camera's address, port and channel go
// into the properties. OnConnected reads m_bVtx and forwards them with SelectCameraVtx instead of
// choosing a local video source.
void CQuelixCtrl::ConnectVtx(LPCSTR vtx_ipaddr, short vtx_port, LPCSTR cam_ipaddr, short cam_port, short cam_vchan) {
    m_quelixIPAddr = cam_ipaddr;
    m_quelixTcpPort = cam_port;
    m_videoSource = cam_vchan;
    m_bVtx = 1;
    Connect(vtx_ipaddr, vtx_port);
}

// The frame and statistics timers stop here; the single-shot and pull timers are left running.
// With the client gone, OnDraw takes its branches for no client.
void CQuelixCtrl::Disconnect() {
    s_bSavedShowText = m_bShowText;
    if (m_nFrameTimer) {
        KillTimer(TIMER_FRAME);
        m_nFrameTimer = 0;
    }
    if (m_nStatsTimer) {
        KillTimer(TIMER_STATS);
        m_nStatsTimer = 0;
    }
    delete m_pClient;
    m_pClient = nullptr;
    SetStatusText("Connection Closed");
}

void CQuelixCtrl::SelectCameraVtx(LPCSTR lpszHost, int16_t nPort, BYTE nChannel) {
    if (m_pClient) m_pClient->SelectCameraVtx(lpszHost, nPort, nChannel);
}

// The per-connection intake is cleared, so version and authentication are settled afresh for each
// connection. The modes and the video source are sent before the first frame request. onConnect
// fires last.
LRESULT CQuelixCtrl::OnConnected(WPARAM, LPARAM) {
    if (!m_pClient) return 0;
    char text[CTL_STATUS_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Connected to %s:%d", m_pClient->GetHost(), m_pClient->GetPort());
    SetStatusText(text);
    m_intake = {};
    m_pClient->SetProgressiveMode(m_progressiveMode);
    m_pClient->SetGrayMode(m_grayMode);
    if (m_bVtx)
        SelectCameraVtx(m_quelixIPAddr, m_quelixTcpPort, (BYTE)m_videoSource);
    else
        m_pClient->SetVideoSource((BYTE)m_videoSource);
    // The ImgResolution property is narrowed to a byte; it is 2 until set otherwise.
    m_pClient->ReqOneFrame((BYTE)m_imgResolution);
    FireonConnect();
    return 0;
}

LRESULT CQuelixCtrl::OnClientLog(WPARAM, LPARAM lParam) {
    // SetStatusText bounds the copy: a longer text keeps its first 511 characters.
    if (lParam) SetStatusText(reinterpret_cast<LPCSTR>(lParam));
    return 0;
}

// Erasing invalidation makes OnDraw run, and OnDraw reads and decodes the waiting frame.
LRESULT CQuelixCtrl::OnFrameReady(WPARAM, LPARAM) {
    InvalidateControl(nullptr, TRUE);
    return 0;
}

// Single-shot mode never starts the frame timer; the period is m_nFramePeriod, 1000 ms initially.
void CQuelixCtrl::Play() {
    // Timers belong to the window: before the host activates the control there is none to start.
    if (m_hWnd && !m_nFrameTimer && !m_singleShotMode) m_nFrameTimer = SetTimer(TIMER_FRAME, (UINT)m_nFramePeriod);
}

void CQuelixCtrl::Stop() {
    if (m_nFrameTimer) {
        KillTimer(TIMER_FRAME);
        m_nFrameTimer = 0;
    }
}

void CQuelixCtrl::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    // Each tick paints any waiting response and then asks for the next frame, so requests follow
    // the frame period.
    case TIMER_FRAME:
        if (m_pClient) {
            if (m_pClient->IsMsgReady()) InvalidateControl(nullptr, TRUE);
            m_pClient->ReqOneFrame((BYTE)m_imgResolution);
        }
        break;
    case TIMER_STATS: {
        int fps = 0, bps = 0;
        char text[CTL_STATUS_TEXT_SIZE];
        if (m_pClient) {
            if (m_pClient->IsMsgReady()) InvalidateControl(nullptr, TRUE);
            // A tick in which nothing was counted still repaints, so the picture and its overlay
            // are refreshed without a new frame.
            if (m_pClient->m_bConnected) {
                m_pClient->UpdateRates(&fps, &bps);
                std::snprintf(text, sizeof text, "%d frames/sec, Received %d Bytes/sec ...\n", fps, bps);
                SetStatusText(text);
                if (fps == 0 && bps == 0) InvalidateControl(nullptr, TRUE);
            }
        } else if (m_bUrlImage) {
            GetSrcStats(&fps, &bps);
            std::snprintf(text, sizeof text, "%d frames/sec, Received %d Bytes/sec ...", fps, bps);
            SetStatusText(text);
            if (fps == 0 && bps == 0) InvalidateControl(nullptr, TRUE);
        }
        break;
    }
    case TIMER_SINGLE_SHOT:
        if (m_pClient && m_pClient->IsMsgReady()) InvalidateControl(nullptr, TRUE);
        break;
    case TIMER_PULL: {
        // Stopping first makes each pull a single shot; EndDownloadWithImage starts the timer
        // again after the next download ends.
        StopPullTimer();
        // Without a URL nothing is downloaded, and the pull ends here.
        if (m_strSRC.IsEmpty()) break;
        CString url = m_strSRC;
        char query[32];
        // A SRC of cam.jpg with count 5 becomes cam.jpg?dummy=5, and cam.jpg?a=1 becomes
        // cam.jpg?a=1&dummy=5. The count is shared by every control and rises on each pull, so
        // each request uses a different URL.
        std::snprintf(query, sizeof query, std::strchr(url, '?') ? "&dummy=%d" : "?dummy=%d", s_nPullCount);
        ++s_nPullCount;
        url += query;
        // The old download is closed and its data cleared before the new one opens.
        m_imagePath.Close();
        m_imagePath.ResetData();
        m_imagePath.Open(url);
        break;
    }
    default:
        break;
    }
    COleControl::OnTimer(nIDEvent);
}

void CQuelixCtrl::SetVCFactor(long begin, long end) {
    if (m_pClient) m_pClient->SetVCFactor((int32_t)begin, (int32_t)end);
}

// The operation and parameter go out as their low bytes, without the device check that ControlPTZ2
// makes.
void CQuelixCtrl::ControlPTZ(short oper, short param1) {
    if (m_pClient) m_pClient->SetPTZ((BYTE)oper, (BYTE)param1);
}

void CQuelixCtrl::ControlPTZ2(short oper, short param1, short param2, short param3, short param4) {
    if (!m_pClient) return;
    const PtzCheck check = CheckPtzOperation(oper);
    // The device flags come from the last frame whose flags were read, so before any frame both
    // devices count as absent.
    if (!PtzDevicePresent(check, m_frame.panTiltPresent, m_frame.zoomPresent)) {
        ShowMessage(check.need == PtzNeed::kPanTilt ? IDS_CTL_NO_PANTILT : IDS_CTL_NO_ZOOM);
        return;
    }
    // For these operations, param2 is replaced by the control's focus level: 4 until a parameters
    // response or the menu changes it.
    if (check.substituteFocus) param2 = (short)m_nFocusLevel;
    m_pClient->SetPTZ((BYTE)oper, (BYTE)param1, (BYTE)param2, (BYTE)param3, (BYTE)param4);
}

// The credentials are only stored here; they are sent when the frame road asks for authentication.
void CQuelixCtrl::SetAuthInfo(LPCSTR user_name, LPCSTR user_passwd) {
    m_strUser = user_name;
    m_strPassword = user_passwd;
}

BSTR CQuelixCtrl::GetStatusMsg() { return qplatform::BstrFromAnsi(m_szStatusText); }

// The VITC message is the overlay text that the frame road writes while drawing.
BSTR CQuelixCtrl::GetVITCMsg() { return qplatform::BstrFromAnsi(m_szOverlayText); }
