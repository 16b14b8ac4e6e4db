// The camera server's client: a hidden child window that owns the TCP socket,
// sends the camera protocol's requests, paces frame requests, buffers the
// responses and tells its owner about connection, data and closing.
// Everything runs on the thread of the client's window.
//
// Two builds of one source: the plug-in's (quelixnet_plugin) and the video
// control's (quelixnet_control); they differ only in PROGRESSIVE_STEP.
#pragma once

#include <cstdint>

#include "mfc/wnd.h"
#include "quelixnet/mystreambuf.h"
#include "quelixnet/quelixmsg.h"
#include "winsock/winsock.h"

#ifndef QUELIX_PROGRESSIVE_STEP
#error "link quelixnet_plugin or quelixnet_control, which set QUELIX_PROGRESSIVE_STEP"
#endif

// ---- the client's window messages ----
#define WM_CLIENT_SOCKET (WM_USER + 1)     // wParam socket; lParam event (low word), error (high word)
#define WM_CLIENT_LOG (WM_USER + 2)        // wParam client; lParam the text, valid during the call
#define WM_CLIENT_MSG_READY (WM_USER + 3)  // wParam 0; lParam client (thread route: 0)
#define WM_CLIENT_CONNECTED (WM_USER + 4)  // wParam 0; lParam client (thread route: 0)
#define WM_CLIENT_CLOSED (WM_USER + 5)     // wParam 0; lParam client (thread route: 0)

inline constexpr int32_t STREAM_BUF_SIZE = 0x80000;
inline constexpr int LOG_TEXT_SIZE = 512;
inline constexpr int HOST_TEXT_SIZE = 32;
inline constexpr int HOST_MSG_SIZE = 100;     // "Fail to connect Host :: %s "
inline constexpr int DRAIN_CHUNK = 50;
inline constexpr int RECV_BUFFER_SIZE = 65536;  // the socket's receive buffer
inline constexpr int32_t LO_WATER_MARK = 0x20000;
inline constexpr int MAX_QUEUED_MSGS = 3;
inline constexpr int MIN_FRAME_WINDOW = 3;
// With the request window full and no response taken for this long, the requests still
// counted as outstanding are written off (a server that dropped them, answers refused).
inline constexpr uint32_t WINDOW_RESET_MS = 3000;
// A connection that ends before it served the viewer (a frame or the camera parameters;
// status responses alone do not count), or a connect that fails other than by a refusal,
// is made again only once a pause has passed since it was begun, the pause doubled by
// every such end up to RECONNECT_MAX_MS and forgotten once a connection serves: a server
// that is full and closes, or a network that fails every connect at once, is not tried as
// fast as the loop runs. A refused connect is tried again once RECONNECT_FIRST_MS has
// passed since it began: the sockets report a refusal that late, so that is at once.
inline constexpr UINT RECONNECT_FIRST_MS = 1000;
inline constexpr UINT RECONNECT_MAX_MS = 4000;
inline constexpr UINT_PTR TIMER_RECONNECT = 1;
inline constexpr int PROGRESSIVE_STEP = QUELIX_PROGRESSIVE_STEP;
inline constexpr int MAX_RECV_SIZE = 0x20000;
inline constexpr int SEND_BUFFER_SIZE = 40;
inline constexpr int PARAMS_BUFFER_SIZE = 1024;

// Notifications to an object instead of a window or thread. Nothing in the
// system implements it; responses ready are not announced to a sink.
class CClientSink {
public:
    virtual ~CClientSink() = default;
    virtual void NotifyLog(LPCSTR text) = 0;
    virtual void NotifyConnected() = 0;
    virtual void NotifyClosed() = 0;
};

class CQuelixClient : public CWnd {
    DECLARE_DYNCREATE(CQuelixClient)
public:
    CQuelixClient();
    ~CQuelixClient() override;

    // ---- life and connection ----
    BOOL Init(HWND hNotifyWnd);
    BOOL InitForThread(DWORD dwThreadId);
    void SetNotifySink(CClientSink* pSink);
    // Null host (and port 0): the stored host and port.
    BOOL Connect(LPCSTR lpszHost, int nPort);
    void Disconnect();
    BOOL IsConnected() const { return m_bConnected; }

    LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam);
    void OnConnect();
    void OnConnectionClosed();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    void WriteLog(LPCSTR lpszText);
    void LogSocketError(int nError);

    // ---- requests: -1 when not connected, else 0 ----
    int ReqParameters();
    int SetIdleTimeout(int16_t nTimeout);
    int ReqAuth(LPCSTR lpszUser, LPCSTR lpszPassword);
    int SetVCBegin(int32_t nValue);
    int SetVCEnd(int32_t nValue);
    int SetVideoSource(BYTE nSource);
    int SetQualityLevel(BYTE nLevel);
    int SetFocusLevel(BYTE nLevel);
    int SetQBOXEnable(const RECT& rect);
    int SetQBOXDisable();
    int SetQBOXAmbient(BYTE nLevel);
    int SelectCameraVtx(LPCSTR lpszHost, int16_t nPort, BYTE nChannel);
    void SetPTZ(BYTE nOperation, BYTE nParam1, BYTE nParam2, BYTE nParam3, BYTE nParam4);
    void SetPTZ(BYTE nOperation, BYTE nParam);  // the 3-byte short form

    // 0 (sent, or held back while enough responses wait), -1 not connected,
    // -2 ring below LO_WATER_MARK, -3 request window full.
    int ReqOneFrame(BYTE nResolution);
    // Sends only the values that differ from the last ones sent by any client.
    void SetVCFactor(int32_t nBegin, int32_t nEnd);
    void SetGrayMode(BOOL bGray) { m_bGrayMode = bGray ? 1 : 0; }
    void SetProgressiveMode(BOOL bProgressive) { m_bProgressiveMode = bProgressive ? 1 : 0; }
    BOOL SendMsg(const ReqMsg& msg);

    // ---- intake ----
    void OnSocketRead();
    BOOL IsMsgReady();
    int GetMsgCount();  // whole responses buffered; -1 without a ring
    // -1: nothing whole buffered, or refused; 0: a header-only response or
    // RES_PARAMETERS (record filled); else the frame's length, placed in pData.
    int ReadFrame(ResMsg* pMsg, BYTE* pData, UINT nSize);
    // Frames and bytes per second since the last call (either pointer may be null).
    void UpdateRates(int* pFps, int* pBps);

    LPCSTR GetHost() const { return m_szHost; }
    int GetPort() const { return m_nPort; }

protected:
    DECLARE_MESSAGE_MAP()

public:
    BYTE m_bFirstReq = 0;
    int32_t m_nBytes = 0;
    int32_t m_nFrames = 0;
    int32_t m_nSocketErrors = 0;  // never reset; the owners show it while not connected
    char m_szHost[HOST_TEXT_SIZE] = {};
    int32_t m_nPort = 0;
    uint32_t m_dwLastTick = 0;
    HWND m_hNotifyWnd = nullptr;
    uint32_t m_nReqFrames = 0;
    uint32_t m_nRecvMsgs = 0;
    int32_t m_nWindow = MIN_FRAME_WINDOW;
    BOOL m_bConnected = FALSE;
    ReqMsg m_reqMsg = {};
    SOCKET m_hSocket = INVALID_SOCKET;
    CMyStreamBuf* m_pStreamBuf = nullptr;
    int32_t m_bGrayMode = 0;
    int32_t m_bProgressiveMode = 0;
    CClientSink* m_pSink = nullptr;
    BOOL m_bSinkSet = FALSE;
    char m_szLogText[LOG_TEXT_SIZE] = {};
    uint32_t m_dwNotifyThreadId = 0;

    // The last VC values sent through SetVCFactor, shared by every client of the process.
    static int32_t s_nLastVCBegin;
    static int32_t s_nLastVCEnd;

private:
    // A connection, a close or responses ready, by the first route that is set.
    void Notify(UINT message);
    // Formats a log text (bounded) and hands it to WriteLog.
    void WriteLogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Zeroes the request record and sets its type.
    ReqMsg& NewRequest(BYTE nType);
    // The one path of the simple requests: -1 when not connected; else the record is
    // zeroed, typed and filled by fill(m_reqMsg), sent, the log text written, and 0.
    template <class Fill>
    int SendRequest(BYTE nType, LPCSTR lpszLog, Fill fill);
    // Drops a body that will not be handed out, so the next header is read in step.
    void SkipBody(int32_t nLength);
    // Takes one whole response off the ring for ReadFrame.
    int TakeResponse(ResMsg* pMsg, BYTE* pData, UINT nSize);
    // While whole responses fill the ring and more bytes wait than it can take, FD_READ
    // stays off until the owner has taken enough of them (ResumeReading).
    void HoldReading(int nWaiting);
    void ResumeReading();
    // Received bytes into the ring; tells the owner when a whole response is there.
    void TakeReceived(const uint8_t* buf, int m);
    // The response at the front announces more than the ring can ever hold.
    bool FrontNeverFits();
    void CloseSocket();
    // After a connection ended: at once when it served the viewer, else after the pause
    // (a refusal's own pause when refused).
    void ConnectAgain(bool bRefused = false);
    // Whole responses arrived: the connection counts as serving once one is a frame or
    // the camera parameters.
    void NoteResponse();
    // Whole responses buffered; *pServes (when given) set when one of them serves the viewer.
    int CountWhole(BOOL* pServes);

    BOOL m_bWinsockStarted = FALSE;
    BOOL m_bReadHeld = FALSE;
    uint32_t m_dwLastRecvTick = 0;  // when a response was last taken, or the connection began
    int m_nHeldWaiting = 0;  // bytes that waited in the socket when reading was held
    BOOL m_bResponseSeen = FALSE;  // this connection has delivered a frame or the parameters
    UINT m_nReconnectDelay = 0;    // the last pause before connecting again; 0 once one served
    uint32_t m_dwConnectTick = 0;  // when the current attempt was begun
    UINT_PTR m_nReconnectTimer = 0;
};
