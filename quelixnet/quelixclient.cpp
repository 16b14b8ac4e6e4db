/*
 * A window that keeps one IPv4 TCP connection to a video server. Connect starts a non-blocking
 * connect; socket events arrive as WM_CLIENT_SOCKET and drive OnConnect, OnSocketRead and
 * OnConnectionClosed, and failures lead to ConnectAgain, which reconnects at once or after a
 * growing pause on a timer. Requests are built in the shared m_reqMsg by NewRequest and sent by
 * SendMsg. Responses, each a header whose body length is read at offset 4 followed by that body,
 * gather in the CMyStreamBuf ring. When a whole response is there the owner is told, and takes it
 * with ReadFrame, which also lets held-back reading resume.
 */
#include "quelixnet/quelixclient.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "desktop/desktop.h"
#include "mfc/module_state.h"
#include "win/frame_trace.h"

// Connect and OnConnect hand m_hWnd to WSAAsyncSelect and ConnectAgain sets its timer on this
// window, so both handlers below receive events only once the window exists.
IMPLEMENT_DYNCREATE(CQuelixClient, CWnd)

BEGIN_MESSAGE_MAP(CQuelixClient, CWnd)
ON_MESSAGE(WM_CLIENT_SOCKET, OnSocketEvent)
ON_WM_TIMER()
END_MESSAGE_MAP()

int32_t CQuelixClient::s_nLastVCBegin = 0;
// Static, so the last values are shared by every client in the process, and both start at 0: a
// first SetVCFactor(0, 0) sends nothing.
int32_t CQuelixClient::s_nLastVCEnd = 0;

namespace {

bool HasLetter(LPCSTR text) {
    for (const char* p = text; *p; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p))) return true;
    return false;
}

void ShowHostFailure(LPCSTR host) {
    char text[HOST_MSG_SIZE];
    // A long host name is cut to fit HOST_MSG_SIZE.
    std::snprintf(text, sizeof text, "Fail to connect Host :: %s ", host);
    AfxMessageBox(text, MB_OK);
}

}  // namespace

// UpdateRates measures its first interval from construction.
CQuelixClient::CQuelixClient() { m_dwLastTick = GetTickCount(); }

CQuelixClient::~CQuelixClient() {
    // The window handle is checked before KillTimer.
    if (m_nReconnectTimer && m_hWnd) KillTimer(m_nReconnectTimer);
    // Disconnect sends REQ_DISCONNECT and closes only a connected socket.
    if (m_bConnected) Disconnect();
    CloseSocket();  // one still connecting
    delete m_pStreamBuf;
    m_pStreamBuf = nullptr;
    // Pairs the one successful WSAStartup recorded by m_bWinsockStarted.
    if (m_bWinsockStarted) WSACleanup();
}

// ---------------------------------------------------------------- life

BOOL CQuelixClient::Init(HWND hNotifyWnd) {
    if (!m_bWinsockStarted) {
        WSADATA wsaData;
        if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) {
            WSACleanup();
            if (WSAStartup(MAKEWORD(1, 1), &wsaData) != 0) return FALSE;
        }
        m_bWinsockStarted = TRUE;
        // wVersion holds the major number in its low byte and the minor in its high byte, so 1.1
        // passes and 1.0 warns.
        if (LOBYTE(wsaData.wVersion) <= 1 && HIBYTE(wsaData.wVersion) == 0) {
            AfxMessageBox(
                "You are using the WinSock version less than 1.1. If you have a problem, Please install WinSock1.1 "
                "or later in your system.",
                MB_OK);
        }
    }
    m_hNotifyWnd = hNotifyWnd;
    // The ring is made once. A second Init keeps any buffered bytes and only changes the notify
    // window.
    if (m_pStreamBuf == nullptr) m_pStreamBuf = new CMyStreamBuf(STREAM_BUF_SIZE);
    return m_pStreamBuf != nullptr;
}

BOOL CQuelixClient::InitForThread(DWORD dwThreadId) {
    // A thread id takes precedence over a window in WriteLog and Notify, unless a sink is set.
    m_dwNotifyThreadId = dwThreadId;
    return Init(nullptr);
}

void CQuelixClient::SetNotifySink(CClientSink* pSink) {
    // Once set, the sink wins even when null. A null sink silences every log and notification.
    m_pSink = pSink;
    m_bSinkSet = TRUE;
}

void CQuelixClient::CloseSocket() {
    if (m_hSocket == INVALID_SOCKET) return;
    closesocket(m_hSocket);
    // With the handle reset, OnSocketEvent drops events still queued for the closed socket.
    // Handles are never reused.
    m_hSocket = INVALID_SOCKET;
}

BOOL CQuelixClient::Connect(LPCSTR lpszHost, int nPort) {
    if (m_bConnected) {
        WriteLog("Already Connected ..");
        return FALSE;
    }
    // A null host means reconnect to the stored one, which has to exist.
    if (lpszHost == nullptr && m_szHost[0] == '\0') return FALSE;
    if (lpszHost != nullptr) {
        if (HasLetter(lpszHost)) {
            hostent* host = gethostbyname(lpszHost);
            if (host == nullptr || host->h_addr_list[0] == nullptr) {
                ShowHostFailure(lpszHost);
                return FALSE;
            }
            in_addr first;
            // Only the first address of the host is used. It is stored as dotted text, so later
            // reconnects skip the name lookup.
            std::memcpy(&first, host->h_addr_list[0], sizeof first);
            // inet_ntoa's buffer is overwritten by the thread's next call, so it is copied at
            // once.
            CopyTextField(m_szHost, sizeof m_szHost, inet_ntoa(first));
        } else {
            // Dotted text longer than the field cannot be an address; cutting it could make one.
            if (std::strlen(lpszHost) >= sizeof m_szHost) {
                ShowHostFailure(lpszHost);
                return FALSE;
            }
            CopyTextField(m_szHost, sizeof m_szHost, lpszHost);
        }
    }
    // Port 0 keeps the port of the previous Connect.
    if (nPort != 0) m_nPort = nPort;
    // A pending reconnect is cancelled so that the timer does not start a second attempt over this
    // one.
    if (m_nReconnectTimer) {
        KillTimer(m_nReconnectTimer);
        m_nReconnectTimer = 0;
    }

    m_bResponseSeen = FALSE;
    // ConnectAgain measures its pause from here.
    m_dwConnectTick = GetTickCount();
    // The request window counts and the first-progressive flag start over with each connection.
    m_nReqFrames = 0;
    m_nRecvMsgs = 0;
    m_dwLastRecvTick = GetTickCount();
    m_bFirstReq = 1;

    CloseSocket();  // a connection still being made is given up for the new one
    m_hSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_hSocket == INVALID_SOCKET) {
        WriteLog("Socket Create error");
        return FALSE;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = INADDR_ANY;
    // Port 0 with INADDR_ANY lets the system choose the local address and port.
    local.sin_port = 0;
    if (bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        WriteLog("Socket Bind error");
        CloseSocket();
        return FALSE;
    }
    int nRecvBuf = RECV_BUFFER_SIZE;
    if (setsockopt(m_hSocket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&nRecvBuf), sizeof nRecvBuf) ==
        SOCKET_ERROR) {
        WriteLog("setsockopt error");
        CloseSocket();
        return FALSE;
    }
    // Requests are a few bytes each and wait for their answer: send them at once, not
    // after the previous answer's acknowledgement. The bytes on the wire stay the same.
    const BOOL bNoDelay = TRUE;
    if (setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bNoDelay), sizeof bNoDelay) ==
        SOCKET_ERROR)
        WriteLog("setsockopt error");
    // Selecting also makes the socket non-blocking. It is done before connect so that the outcome
    // is posted as FD_CONNECT; FD_READ is added only once connected.
    if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_CLIENT_SOCKET, FD_CONNECT | FD_CLOSE) == SOCKET_ERROR) {
        WriteLog("AsyncSelect Error for FD_CONNECT");
        CloseSocket();
        return FALSE;
    }
    sockaddr_in server;
    std::memset(&server, 0, sizeof server);
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = inet_addr(m_szHost);
    server.sin_port = htons(static_cast<WORD>(m_nPort));
    // WSAEWOULDBLOCK means the connect is under way. TRUE therefore means the attempt started, not
    // that it succeeded; OnConnect or a failed FD_CONNECT follows.
    if (connect(m_hSocket, reinterpret_cast<sockaddr*>(&server), sizeof server) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        WriteLog("Socket Connection fails");
        CloseSocket();
        return FALSE;
    }
    return TRUE;
}

void CQuelixClient::Disconnect() {
    if (!m_bConnected) {
        WriteLog("Already Disconnected ..");
        return;
    }
    SendMsg(NewRequest(REQ_DISCONNECT));
    char drain[DRAIN_CHUNK];
    // The socket is non-blocking, so the loop ends at the first read that is short, empty or would
    // block.
    while (recv(m_hSocket, drain, DRAIN_CHUNK, 0) == DRAIN_CHUNK) {
    }
    CloseSocket();
    // No ConnectAgain here: a user disconnect is not retried.
    m_bConnected = FALSE;
    WriteLog("Disconnected by user");
}

LRESULT CQuelixClient::OnSocketEvent(WPARAM wParam, LPARAM lParam) {
    if (static_cast<SOCKET>(wParam) != m_hSocket) return 0;  // an earlier socket's event
    const int nError = WSAGETSELECTERROR(lParam);
    // Every event's error is counted and logged before it is handled.
    if (nError != 0) {
        m_nSocketErrors += 1;
        LogSocketError(nError);
    }
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ:
        if (nError != 0) {
            WriteLog("Socket Read Error");
            OnConnectionClosed();
            ConnectAgain();
        } else {
            OnSocketRead();
        }
        break;
    case FD_CONNECT:
        if (nError != 0) {
            WriteLog("Error - Connection fails");
            OnConnectionClosed();
            // Only a refusal takes the short fixed pause in ConnectAgain.
            ConnectAgain(nError == WSAECONNREFUSED);
        } else {
            WriteLog("OnConnect .. OK");
            OnConnect();
        }
        break;
    case FD_CLOSE:
        OnConnectionClosed();
        ConnectAgain();
        break;
    default:
        WriteLog("On Unknown Event from socket");
        break;
    }
    return 0;
}

void CQuelixClient::OnConnect() {
    // From here FD_READ is wanted as well. If selecting fails, m_bConnected stays FALSE, so
    // requests are refused.
    if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_CLIENT_SOCKET, FD_READ | FD_CLOSE) == SOCKET_ERROR) {
        WriteLog("AsyncSelect Error for FD_READ");
        return;
    }
    m_bConnected = TRUE;
    m_bReadHeld = FALSE;
    // Bytes from an earlier connection must not be read as the start of this one.
    if (m_pStreamBuf != nullptr) m_pStreamBuf->Clear();
    WriteLogF("Connected to %s:%d", m_szHost, m_nPort);
    Notify(WM_CLIENT_CONNECTED);
}

void CQuelixClient::OnConnectionClosed() {
    WriteLog("Connection closed from server");
    CloseSocket();
    m_bConnected = FALSE;
    // Responses of a connection that is gone are not handed out: the owner paints the
    // closed state, and nothing would keep asking it to take them.
    if (m_pStreamBuf != nullptr) m_pStreamBuf->Clear();
    m_bReadHeld = FALSE;
    // The ring is emptied before the owner hears of the close.
    Notify(WM_CLIENT_CLOSED);
}

void CQuelixClient::ConnectAgain(bool bRefused) {
    // A connection that served a frame or the parameters is retried at once.
    if (m_bResponseSeen) {
        Connect(nullptr, 0);
        return;
    }
    // A refusal comes a second after its connect, and is tried again as soon as it comes;
    // the second is kept only against sockets that would refuse at once. Other failures
    // and unserved connections wait the growing pause.
    UINT nPause = RECONNECT_FIRST_MS;
    if (!bRefused) {
        // The pause doubles each time up to RECONNECT_MAX_MS. A first pause of F gives F, 2F, 4F
        // and so on. NoteResponse sets it back to 0.
        m_nReconnectDelay =
            m_nReconnectDelay == 0 ? RECONNECT_FIRST_MS : std::min(2 * m_nReconnectDelay, RECONNECT_MAX_MS);
        nPause = m_nReconnectDelay;
    }
    // The pause runs from the start of the attempt that ended.
    const uint32_t nSpent = GetTickCount() - m_dwConnectTick;
    if (nSpent >= nPause) {
        Connect(nullptr, 0);
        return;
    }
    m_nReconnectTimer = SetTimer(TIMER_RECONNECT, nPause - nSpent);
    // If no timer can be set, the client connects at once rather than never.
    if (m_nReconnectTimer == 0) Connect(nullptr, 0);
}

void CQuelixClient::OnTimer(UINT_PTR nIDEvent) {
    // Only a pending reconnect timer counts. It is killed because SetTimer repeats until killed.
    if (nIDEvent != TIMER_RECONNECT || m_nReconnectTimer == 0) return;
    KillTimer(m_nReconnectTimer);
    m_nReconnectTimer = 0;
    // A Connect made meanwhile makes the timer's attempt unneeded.
    if (!m_bConnected) Connect(nullptr, 0);
}

// ---------------------------------------------------------------- notifications

void CQuelixClient::WriteLog(LPCSTR lpszText) {
    // Precedence is sink, then thread, then window. The thread gets a copy in m_szLogText because
    // posting returns before the text is read.
    if (m_bSinkSet) {
        if (m_pSink != nullptr) m_pSink->NotifyLog(lpszText);
    } else if (m_dwNotifyThreadId != 0) {
        std::snprintf(m_szLogText, sizeof m_szLogText, "%s", lpszText);
        PostThreadMessageA(m_dwNotifyThreadId, WM_CLIENT_LOG, reinterpret_cast<WPARAM>(this),
                           reinterpret_cast<LPARAM>(m_szLogText));
    } else if (m_hNotifyWnd != nullptr) {
        ::SendMessageA(m_hNotifyWnd, WM_CLIENT_LOG, reinterpret_cast<WPARAM>(this),
                       reinterpret_cast<LPARAM>(lpszText));
    }
}

void CQuelixClient::WriteLogF(const char* format, ...) {
    char text[LOG_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    // Longer text is cut to LOG_TEXT_SIZE.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteLog(text);
}

void CQuelixClient::Notify(UINT message) {
    if (m_bSinkSet) {
        if (m_pSink == nullptr) return;
        if (message == WM_CLIENT_CONNECTED) m_pSink->NotifyConnected();
        else if (message == WM_CLIENT_CLOSED) m_pSink->NotifyClosed();
        // responses ready are not delivered to a sink
    } else if (m_dwNotifyThreadId != 0) {
        // A thread gets no client pointer; a window gets this in lParam.
        PostThreadMessageA(m_dwNotifyThreadId, message, 0, 0);
    } else if (m_hNotifyWnd != nullptr) {
        ::PostMessageA(m_hNotifyWnd, message, 0, reinterpret_cast<LPARAM>(this));
    }
}

void CQuelixClient::LogSocketError(int nError) {
    const char* text = nullptr;
    // The cases are the header's WSAE values, from WSAEWOULDBLOCK (10035) to WSAESHUTDOWN (10058).
    // Any other code, such as WSAECONNREFUSED (10061), is logged as its number.
    switch (nError) {
    case 10035: text = "The socket is marked as nonblocking and the Receive operation would block"; break;
    case 10036: text = "A blocking Windows Sockets operation is in progress"; break;
    case 10038: text = "The descriptor is not a socket"; break;
    case 10040: text = "The datagram was too large to fit into the specified buffer and was truncated"; break;
    case 10050: text = "The Windows Sockets implementation detected that the network subsystem failed"; break;
    case 10053: text = "The virtual circuit was aborted due to timeout or other failure"; break;
    case 10054: text = "The virtual circuit was reset by the remote side"; break;
    case 10055:
        text = "An operation on a socket could not be performed because the system lacked sufficient buffer space "
               "or because a queue was full";
        break;
    case 10057: text = "The socket is not connected"; break;
    case 10058:
        text = "The socket has been shut down; it is not possible to call Receive on a socket after ShutDown has "
               "been invoked with nHow set to 0 or 2";
        break;
    default: break;
    }
    if (text != nullptr) WriteLog(text);
    else WriteLogF("Unknown socket error : %d", nError);
}

// ---------------------------------------------------------------- requests

ReqMsg& CQuelixClient::NewRequest(BYTE nType) {
    // Zeroing the whole message sends every field a request does not fill as zeros. There is one
    // m_reqMsg, so each request overwrites the last.
    std::memset(&m_reqMsg, 0, sizeof m_reqMsg);
    m_reqMsg.nType = nType;
    return m_reqMsg;
}

BOOL CQuelixClient::SendMsg(const ReqMsg& msg) {
    uint8_t buf[SEND_BUFFER_SIZE];
    int32_t pos = 0;
    // The encoder writes from pos 0 and returns the byte count, or 0 on failure.
    const int32_t len = EncodeReqMsg(buf, pos, msg);
    if (len == 0) {
        WriteLog("ReqMsg Encoding error");
        return FALSE;
    }
    // On the non-blocking socket a short or refused send returns FALSE. Nothing is kept to send
    // later.
    if (send(m_hSocket, reinterpret_cast<const char*>(buf), len, 0) != len) {
        WriteLog("SendMsg failed.");
        return FALSE;
    }
    return TRUE;
}

template <class Fill>
int CQuelixClient::SendRequest(BYTE nType, LPCSTR lpszLog, Fill fill) {
    // -1 when not connected. Otherwise 0, whatever SendMsg returned.
    if (!m_bConnected) return -1;
    fill(NewRequest(nType));
    SendMsg(m_reqMsg);
    WriteLog(lpszLog);
    return 0;
}

namespace {
void NoFields(ReqMsg&) {}
}  // namespace

int CQuelixClient::ReqParameters() { return SendRequest(REQ_PARAMETERS, "Req Parmeters", NoFields); }

int CQuelixClient::SetIdleTimeout(int16_t nTimeout) {
    return SendRequest(REQ_SET_IDLE_TIMEOUT, "Set Idle Timeout", [&](ReqMsg& m) { m.u.idleTimeout.nTimeout = nTimeout; });
}

int CQuelixClient::ReqAuth(LPCSTR lpszUser, LPCSTR lpszPassword) {
    const int result = SendRequest(REQ_AUTH, "Req Auth ...", [&](ReqMsg& m) {
        CopyTextField(m.u.auth.szUser, sizeof m.u.auth.szUser, lpszUser);
        CopyTextField(m.u.auth.szPassword, sizeof m.u.auth.szPassword, lpszPassword);
    });
    // Runs whether or not the request was sent.
    std::memset(&m_reqMsg, 0, sizeof m_reqMsg);  // the password does not stay in memory
    return result;
}

int CQuelixClient::SetVCBegin(int32_t nValue) {
    return SendRequest(REQ_SET_VC_BEGIN, "Set VC Begin", [&](ReqMsg& m) { m.u.vc.nValue = nValue; });
}

int CQuelixClient::SetVCEnd(int32_t nValue) {
    return SendRequest(REQ_SET_VC_END, "Set VC End", [&](ReqMsg& m) { m.u.vc.nValue = nValue; });
}

int CQuelixClient::SetVideoSource(BYTE nSource) {
    return SendRequest(REQ_SET_VIDEO_SOURCE, "Set Video Source", [&](ReqMsg& m) { m.u.videoSource.nSource = nSource; });
}

int CQuelixClient::SetQualityLevel(BYTE nLevel) {
    return SendRequest(REQ_SET_QUALITY_LEVEL, "Set Quality Level", [&](ReqMsg& m) { m.u.level.nLevel = nLevel; });
}

int CQuelixClient::SetFocusLevel(BYTE nLevel) {
    return SendRequest(REQ_SET_FOCUS_LEVEL, "Set Focus Level", [&](ReqMsg& m) { m.u.level.nLevel = nLevel; });
}

int CQuelixClient::SetQBOXEnable(const RECT& rect) {
    return SendRequest(REQ_SET_QBOX, "Set Quality BOX - Enable", [&](ReqMsg& m) {
        ReqSetQbox& q = m.u.qbox;
        q.bEnable = 1;
        // Each coordinate is narrowed to 16 bits.
        q.nLeft = static_cast<int16_t>(rect.left);
        q.nTop = static_cast<int16_t>(rect.top);
        q.nRight = static_cast<int16_t>(rect.right);
        q.nBottom = static_cast<int16_t>(rect.bottom);
    });
}

// bEnable stays 0 from NewRequest's zeroing, which is what distinguishes this from SetQBOXEnable.
int CQuelixClient::SetQBOXDisable() { return SendRequest(REQ_SET_QBOX, "Set Quality Box - Disable", NoFields); }

int CQuelixClient::SetQBOXAmbient(BYTE nLevel) {
    return SendRequest(REQ_SET_QBOX_AMBIENT, "Set QBOX Ambient", [&](ReqMsg& m) { m.u.level.nLevel = nLevel; });
}

int CQuelixClient::SelectCameraVtx(LPCSTR lpszHost, int16_t nPort, BYTE nChannel) {
    return SendRequest(REQ_SELECT_CAMERA_VTX, "Select Camera - using VTX", [&](ReqMsg& m) {
        ReqSelectCameraVtx& v = m.u.selectCameraVtx;
        CopyTextField(v.szHost, sizeof v.szHost, lpszHost);
        v.nPort = nPort;
        v.nChannel = nChannel;
    });
}

void CQuelixClient::SetPTZ(BYTE nOperation, BYTE nParam1, BYTE nParam2, BYTE nParam3, BYTE nParam4) {
    SendRequest(REQ_SET_PTZ, "Set PTZ", [&](ReqMsg& m) {
        m.u.ptz.nOperation = nOperation;
        m.u.ptz.params[0] = nParam1;
        m.u.ptz.params[1] = nParam2;
        m.u.ptz.params[2] = nParam3;
        m.u.ptz.params[3] = nParam4;
    });
}

void CQuelixClient::SetPTZ(BYTE nOperation, BYTE nParam) {
    if (!m_bConnected) return;
    // Raw bytes, bypassing EncodeReqMsg: the type, the operation, the parameter, then zeros to
    // REQ_SET_PTZ_SHORT_SIZE.
    const char buf[REQ_SET_PTZ_SHORT_SIZE] = {static_cast<char>(REQ_SET_PTZ), static_cast<char>(nOperation),
                                              static_cast<char>(nParam)};
    send(m_hSocket, buf, sizeof buf, 0);
    WriteLog("Set PTZ");
}

int CQuelixClient::ReqOneFrame(BYTE nResolution) {
    if (!m_bConnected) return -1;
    // Outstanding requests are m_nReqFrames minus m_nRecvMsgs, and the latter counts only
    // responses the owner has taken. With a window of 5, 12 requested and 7 taken, 12 >= 12 holds
    // and the request waits (-3).
    if (m_nReqFrames >= m_nRecvMsgs + static_cast<uint32_t>(m_nWindow)) {
        // Requests never answered would keep the window shut for good.
        const uint32_t nSilent = GetTickCount() - m_dwLastRecvTick;
        if (nSilent < WINDOW_RESET_MS) return -3;
        WriteLogF("No response for %u ms : %u requests written off", nSilent, m_nReqFrames - m_nRecvMsgs);
        // After WINDOW_RESET_MS without a taken response, the outstanding requests are forgotten
        // and the window opens again.
        m_nReqFrames = m_nRecvMsgs;
    }
    // Without a ring the count below answers -1 and says so.
    if (m_pStreamBuf != nullptr && m_pStreamBuf->GetFree() < LO_WATER_MARK) {
        WriteLog("Ignore ReqOneFrame because of reaching LO_WATER_MARK");
        return -2;
    }
    const int nCount = GetMsgCount();
    if (nCount < 0) {
        WriteLog("May be wrong in stream buffer");
        return -1;
    }
    // Too many whole responses are already waiting, so nothing is sent; this still answers 0.
    if (nCount > MAX_QUEUED_MSGS) return 0;

    BYTE nOption = nResolution;
    if (m_bGrayMode) nOption |= FRAME_OPT_GRAY;
    if (m_bProgressiveMode) nOption |= FRAME_OPT_PROGRESSIVE;
    NewRequest(REQ_ONE_FRAME).u.oneFrame.nOption = nOption;
    // The stamp is taken before the send, but it is marked only for a request that went out; a
    // zero stamp marks nothing.
    const uint64_t nTraceStamp = qplatform::FrameTraceStamp();
    if (!SendMsg(m_reqMsg)) return 0;
    if (nTraceStamp) qplatform::MarkFrameRequested(nTraceStamp);

    if (m_bProgressiveMode) {
        // The first progressive request brings the frame that the later ones refine.
        m_nReqFrames += m_bFirstReq ? 0 : PROGRESSIVE_STEP;
        m_bFirstReq = 0;
    } else {
        m_nReqFrames += 1;
    }
    return 0;
}

void CQuelixClient::SetVCFactor(int32_t nBegin, int32_t nEnd) {
    // Only changed values are sent, judged against the values shared by all clients.
    if (nBegin != s_nLastVCBegin) {
        SetVCBegin(nBegin);
        s_nLastVCBegin = nBegin;
    }
    if (nEnd != s_nLastVCEnd) {
        SetVCEnd(nEnd);
        s_nLastVCEnd = nEnd;
    }
}

// ---------------------------------------------------------------- intake

void CQuelixClient::OnSocketRead() {
    if (!m_bConnected || m_pStreamBuf == nullptr) return;
    static thread_local uint8_t buf[MAX_RECV_SIZE];  // one per thread: too large for every stack
    const int32_t nFree = m_pStreamBuf->GetFree();
    // Write needs len below the free count, so more than MAX_RECV_SIZE free takes any receive in
    // full.
    if (nFree > MAX_RECV_SIZE) {
        // Whatever one receive brings fits the ring: nothing to look at before taking it.
        const int m = recv(m_hSocket, reinterpret_cast<char*>(buf), MAX_RECV_SIZE, 0);
        if (m <= 0) return;  // as a look that found nothing: FD_CLOSE tells of the end
        TakeReceived(buf, m);
        return;
    }
    // Peeking shows how much waits without taking it. A failed peek gives -1 and ends at the nTake
    // check.
    const int n = recv(m_hSocket, reinterpret_cast<char*>(buf), MAX_RECV_SIZE, MSG_PEEK);
    int nTake = n;
    // n bytes would not pass Write's len < free rule.
    if (n >= nFree) {
        if (IsMsgReady()) {
            // Whole responses fill the ring: the bytes stay in the socket until the owner takes some.
            WriteLogF("Buffer Overflow Condition 1 : free %d, recv %d", nFree, n);
            NoteResponse();
            // Reading stops here, and ResumeReading restarts it once there is more room than the n
            // bytes waiting.
            HoldReading(n);
            Notify(WM_CLIENT_MSG_READY);
            return;
        }
        if (FrontNeverFits()) return;
        // The response at the front is not whole yet but fits: take what the ring has room for.
        nTake = nFree - 1;
    }
    if (nTake <= 0) return;
    const int m = recv(m_hSocket, reinterpret_cast<char*>(buf), nTake, 0);
    if (m <= 0) {
        WriteLogF("Socket Recv Error 1 : %d", m);
        LogSocketError(WSAGetLastError());
        return;
    }
    TakeReceived(buf, m);
}

void CQuelixClient::TakeReceived(const uint8_t* buf, int m) {
    m_nBytes += m;
    // Write is all or nothing, so a refused chunk is lost whole.
    if (m_pStreamBuf->Write(buf, m) < m) WriteLog("Buffer Overflow Condition 2");
    // A response that can never fit closes the connection, and nothing more is looked at.
    if (FrontNeverFits()) return;
    if (IsMsgReady()) {
        NoteResponse();
        Notify(WM_CLIENT_MSG_READY);
    }
}

void CQuelixClient::NoteResponse() {
    if (m_bResponseSeen) return;
    // A full server, a refused user or a camera without video answers and closes: only
    // a frame or the parameters show that the connection serves the viewer. Every
    // response is whole in the ring at the read that completed it, so none is missed.
    BOOL bServes = FALSE;
    // CountWhole walks every whole response in the ring and puts the read position back
    // afterwards.
    CountWhole(&bServes);
    if (!bServes) return;
    m_bResponseSeen = TRUE;
    // A serving connection starts the reconnect backoff over from the first pause.
    m_nReconnectDelay = 0;
}

bool CQuelixClient::FrontNeverFits() {
    if (m_pStreamBuf->GetUsed() < RES_MSG_HEADER_SIZE) return false;
    uint8_t header[RES_MSG_HEADER_SIZE];
    m_pStreamBuf->Peek(header, RES_MSG_HEADER_SIZE);
    int32_t pos = 4;
    // Read into 64 bits so that a length near the int32 limit does not overflow the sum below. A
    // negative length passes as fitting, and IsMsgReady deals with it.
    const int64_t nLength = GetInt32(header, pos);
    // The ring holds one byte less than its capacity.
    const int64_t nRoom = static_cast<int64_t>(m_pStreamBuf->GetUsed()) + m_pStreamBuf->GetFree() - 1;
    if (RES_MSG_HEADER_SIZE + nLength <= nRoom) return false;
    // It could never be announced as whole, and nothing behind it would ever be read:
    // a broken stream, ended like a failed read.
    WriteLogF("Response too large for the stream buffer : %lld", static_cast<long long>(nLength));
    OnConnectionClosed();
    ConnectAgain();
    return true;
}

void CQuelixClient::HoldReading(int nWaiting) {
    // The count is updated even when reading is already held.
    m_nHeldWaiting = nWaiting;
    if (m_bReadHeld) return;
    // With only FD_CLOSE selected, no further FD_READ is posted and the bytes stay in the socket.
    if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_CLIENT_SOCKET, FD_CLOSE) == SOCKET_ERROR) {
        WriteLog("AsyncSelect Error for FD_READ");
        return;
    }
    m_bReadHeld = TRUE;
}

void CQuelixClient::ResumeReading() {
    if (!m_bReadHeld || !m_bConnected) return;
    // More room than the waiting count is needed because of Write's len < free rule. With no whole
    // response ready, reading resumes anyway, since nothing else would make room.
    if (m_pStreamBuf->GetFree() <= m_nHeldWaiting && IsMsgReady()) {
        // Still no room for what waits: the owner takes the next whole response first.
        Notify(WM_CLIENT_MSG_READY);
        return;
    }
    // Selecting FD_READ again reports the bytes that wait.
    if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_CLIENT_SOCKET, FD_READ | FD_CLOSE) == SOCKET_ERROR) {
        WriteLog("AsyncSelect Error for FD_READ");
        return;
    }
    m_bReadHeld = FALSE;
}

BOOL CQuelixClient::IsMsgReady() {
    if (m_pStreamBuf == nullptr || m_pStreamBuf->GetUsed() < RES_MSG_HEADER_SIZE) return FALSE;
    uint8_t header[RES_MSG_HEADER_SIZE];
    m_pStreamBuf->Peek(header, RES_MSG_HEADER_SIZE);
    int32_t pos = 4;
    const int32_t nLength = GetInt32(header, pos);
    // A negative length cannot be stepped over, so everything held is dropped.
    if (nLength < 0) {
        m_pStreamBuf->Clear();
        return FALSE;
    }
    // Ready when the header of H bytes and the whole body of L bytes are held.
    return m_pStreamBuf->GetUsed() - RES_MSG_HEADER_SIZE >= nLength;
}

int CQuelixClient::GetMsgCount() {
    // -1 without a ring; otherwise the count of whole responses, and 0 when none is complete.
    if (m_pStreamBuf == nullptr) return -1;
    return CountWhole(nullptr);
}

int CQuelixClient::CountWhole(BOOL* pServes) {
    // The walk uses Skip, which does not zero, and RestorePos undoes it, so the ring is left as it
    // was.
    m_pStreamBuf->SavePos();
    int nCount = 0;
    while (m_pStreamBuf->GetUsed() >= RES_MSG_HEADER_SIZE) {
        uint8_t header[RES_MSG_HEADER_SIZE];
        m_pStreamBuf->Skip(header, RES_MSG_HEADER_SIZE);
        int32_t pos = 4;
        const int32_t nLength = GetInt32(header, pos);
        // The walk stops at the first response whose body is not all there or whose length is
        // negative. A body of 0 still counts.
        if (nLength < 0 || nLength > m_pStreamBuf->GetUsed()) break;
        if (nLength > 0) m_pStreamBuf->Skip(nullptr, nLength);
        nCount += 1;
        // Byte 1 of the header is the response type.
        if (pServes != nullptr && (header[1] == RES_FRAME || header[1] == RES_PARAMETERS)) *pServes = TRUE;
    }
    m_pStreamBuf->RestorePos();
    return nCount;
}

void CQuelixClient::SkipBody(int32_t nLength) {
    // Callers first make sure the whole body is held; Skip refuses a body longer than the held
    // bytes.
    if (nLength > 0) m_pStreamBuf->Skip(nullptr, nLength);
}

int CQuelixClient::ReadFrame(ResMsg* pMsg, BYTE* pData, UINT nSize) {
    if (pMsg == nullptr || pData == nullptr || nSize == 0) {
        WriteLog("ReadFrame Error - ptr is null or size is 0");
        return -1;
    }
    // -1 also when no whole response is waiting.
    if (!IsMsgReady()) return -1;
    const int nResult = TakeResponse(pMsg, pData, nSize);
    // Resets the silence that ReqOneFrame measures before writing off requests.
    m_dwLastRecvTick = GetTickCount();
    // Taking a response may make room for bytes held back in the socket.
    ResumeReading();
    return nResult;
}

int CQuelixClient::TakeResponse(ResMsg* pMsg, BYTE* pData, UINT nSize) {
    uint8_t header[RES_MSG_HEADER_SIZE];
    // Read zeroes the header bytes in the ring as it takes them.
    m_pStreamBuf->Read(header, RES_MSG_HEADER_SIZE);
    int32_t pos = 0;
    DecodeResMsgHeader(header, pos, pMsg->header);
    const int32_t nLength = pMsg->header.nLength;  // not negative: IsMsgReady checked it

    // Every path below takes the whole body, so the next header is read in step.
    if (static_cast<uint32_t>(nLength) > nSize) {
        WriteLogF("ReadFrame Error - %d larger than allocated buffer(%d)", nLength, static_cast<int>(nSize));
        SkipBody(nLength);
        return -1;
    }
    switch (pMsg->header.nType) {
    case RES_NO_VIDEO_INPUT:
    case RES_UNAUTHORIZED_IP:
    case RES_SERVER_FULL:
    case RES_CHANNEL_DISABLED:
    case RES_AUTH_REQUIRED:
    case RES_NO_VIDEO_RIGHT:
    case RES_NO_PTZ_RIGHT:
        // Status answers are counted against the request window, with pMsg->header giving their
        // type, and their bodies are dropped.
        m_nRecvMsgs += 1;
        SkipBody(nLength);
        return 0;
    case RES_FRAME:
        m_nRecvMsgs += 1;
        m_nFrames += 1;
        if (nLength > 0) m_pStreamBuf->Read(pData, nLength);
        // The body length is returned as the frame size.
        return nLength;
    case RES_PARAMETERS: {
        m_nRecvMsgs += 1;
        uint8_t params[PARAMS_BUFFER_SIZE] = {};  // a short body decodes as zeros
        // The header is placed in front so that DecodeResMsg decodes header and body from one
        // buffer starting at 0.
        std::memcpy(params, header, RES_MSG_HEADER_SIZE);
        // The body is cut to the room behind the header, and the rest is skipped so the stream
        // stays in step.
        const int32_t nKeep = nLength < PARAMS_BUFFER_SIZE - RES_MSG_HEADER_SIZE
                                  ? nLength
                                  : PARAMS_BUFFER_SIZE - RES_MSG_HEADER_SIZE;
        if (nKeep > 0) m_pStreamBuf->Read(params + RES_MSG_HEADER_SIZE, nKeep);
        SkipBody(nLength - nKeep);
        int32_t decodePos = 0;
        DecodeResMsg(params, decodePos, *pMsg);
        return 0;
    }
    default:
        WriteLog("Invalid Response Frame ID");
        SkipBody(nLength);
        return -1;
    }
}

void CQuelixClient::UpdateRates(int* pFps, int* pBps) {
    const uint32_t now = GetTickCount();
    // Whole seconds only. An interval under 1000 ms gives 0, reports zero rates and keeps the
    // counts for the next call, though m_dwLastTick still moves on.
    const uint32_t s = (now - m_dwLastTick) / 1000;
    m_dwLastTick = now;
    int fps = 0;
    int bps = 0;
    if (s != 0 && m_nFrames != 0) {
        // Rounded up: 7 frames over 2 s give (7 + 1) / 2 = 4.
        fps = static_cast<int>((static_cast<int64_t>(m_nFrames) + s - 1) / s);
        m_nFrames = 0;
    }
    if (s != 0 && m_nBytes != 0) {
        bps = static_cast<int>((static_cast<int64_t>(m_nBytes) + s - 1) / s);
        m_nBytes = 0;
    }
    if (pFps != nullptr) *pFps = fps;
    if (pBps != nullptr) *pBps = bps;
    // The request window follows the frame rate: 10 fps gives 10 / 2 + 3 = 8; 2 fps or less gives
    // MIN_FRAME_WINDOW.
    m_nWindow = fps > 2 ? fps / 2 + 3 : MIN_FRAME_WINDOW;
}
