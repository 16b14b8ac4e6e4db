/*
 * Routes Windows Sockets events to CAsyncSocket objects through one hidden window per thread.
 * Create records the socket in the calling thread's map and asks WSAAsyncSelect to post
 * WM_SOCKET_NOTIFY to that window, which is made on first need. The window procedure hands each
 * such message to DoCallBack, which looks the handle up in the map and calls the matching virtual
 * handler. Close removes the handle, and the window goes when its thread's map empties. SendTo and
 * ReceiveFrom are direct datagram calls that convert between dotted text and network-order
 * addresses.
 */
#include "mfc/socket.h"

#include <cstring>
#include <unordered_map>

#include "mfc/wnd.h"

namespace {

// The message that socket events are posted as; the window procedure claims it before any message
// map sees it.
constexpr UINT WM_SOCKET_NOTIFY = 0x0373;

// The hidden window of one thread that hears every event of that thread's sockets.
class CSocketWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SOCKET_NOTIFY) {
            // A handler may close the thread's last socket, which deletes this window:
            // nothing of it is touched after the call.
            CAsyncSocket::DoCallBack(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// One thread's sockets by handle, plus the window serving them; the window is deleted with this
// object when the thread exits.
struct ThreadSockets {
    std::unordered_map<SOCKET, CAsyncSocket*> map;
    CSocketWnd* window = nullptr;
    ~ThreadSockets() { delete window; }
};
thread_local ThreadSockets t_sockets;

// Makes the thread's window on first use. A failed creation returns null and stores nothing, so a
// later call tries again.
HWND NotificationWindow() {
    if (!t_sockets.window) {
        auto* wnd = new CSocketWnd;
        if (!wnd->CreateEx(0, nullptr, "SocketNotify", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) {
            delete wnd;
            return nullptr;
        }
        t_sockets.window = wnd;
    }
    return t_sockets.window->m_hWnd;
}

// Deleting the window with the last socket means a thread without sockets keeps no window; the
// next Create makes a new one.
void Forget(SOCKET s) {
    t_sockets.map.erase(s);
    if (t_sockets.map.empty() && t_sockets.window) {
        delete t_sockets.window;
        t_sockets.window = nullptr;
    }
}

// Dotted text or a host name to an address in network order; INADDR_NONE when neither.
ULONG Resolve(LPCSTR host) {
    // Dotted text is tried first, so a name lookup happens only for text that is not an address.
    // Only the first address a name resolves to is used.
    ULONG address = inet_addr(host);
    if (address != INADDR_NONE) return address;
    hostent* entry = gethostbyname(host);
    if (entry == nullptr) return INADDR_NONE;
    std::memcpy(&address, entry->h_addr, sizeof address);
    return address;
}

struct ModuleSockets {
    bool started = false;
    ~ModuleSockets() {
        if (started) WSACleanup();
    }
};

}  // namespace

BOOL AfxSocketInit(WSADATA* lpwsaData) {
    // Only the first successful call starts Windows Sockets and fills lpwsaData; later calls
    // return TRUE without touching it. WSACleanup runs once, when the function's static object is
    // destroyed.
    static ModuleSockets module;
    if (!module.started) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return FALSE;
        module.started = true;
        if (lpwsaData) *lpwsaData = data;
    }
    return TRUE;
}

CAsyncSocket::~CAsyncSocket() {
    if (m_hSocket != INVALID_SOCKET) CAsyncSocket::Close();
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, LPCSTR lpszSocketAddress) {
    // A second Create on a live object fails with WSAEINVAL instead of replacing the first handle.
    if (m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKET s = socket(AF_INET, nSocketType, 0);
    if (s == INVALID_SOCKET) return FALSE;
    m_hSocket = s;
    // The thread and the map entry are set before AsyncSelect, so any failure below can go through
    // Close, which forgets the entry on this same thread.
    m_thread = GetCurrentThreadId();
    t_sockets.map[s] = this;
    if (!AsyncSelect(lEvent)) {
        // Close can change the last error, so the original is saved and restored for the caller.
        const int err = WSAGetLastError();
        Close();
        WSASetLastError(err);
        return FALSE;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    // Port 0 lets the system choose one, which GetSockName reports afterwards.
    local.sin_port = htons(static_cast<WORD>(nSocketPort));
    local.sin_addr.s_addr = INADDR_ANY;
    if (lpszSocketAddress != nullptr) {
        local.sin_addr.s_addr = inet_addr(lpszSocketAddress);
        if (local.sin_addr.s_addr == INADDR_NONE) {
            Close();
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        const int err = WSAGetLastError();
        Close();
        WSASetLastError(err);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::AsyncSelect(long lEvent) {
    // lEvent 0 cancels notifications with a null window and makes no window.
    HWND hwnd = lEvent != 0 ? NotificationWindow() : nullptr;
    if (lEvent != 0 && hwnd == nullptr) {
        WSASetLastError(WSAENOBUFS);
        return FALSE;
    }
    return WSAAsyncSelect(m_hSocket, hwnd, WM_SOCKET_NOTIFY, lEvent) != SOCKET_ERROR;
}

void CAsyncSocket::Close() {
    if (m_hSocket == INVALID_SOCKET) return;
    closesocket(m_hSocket);
    // The map belongs to the creating thread; a close from elsewhere leaves the
    // entry, which no event can reach once the handle is closed.
    if (m_thread == GetCurrentThreadId()) Forget(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

int CAsyncSocket::SendTo(const void* lpBuf, int nBufLen, UINT nHostPort, LPCSTR lpszHostAddress, int nFlags) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<WORD>(nHostPort));
    if (lpszHostAddress == nullptr) {
        to.sin_addr.s_addr = htonl(0xffffffffu);  // broadcast, as the class library does
    } else {
        to.sin_addr.s_addr = Resolve(lpszHostAddress);
        if (to.sin_addr.s_addr == INADDR_NONE) {
            WSASetLastError(WSAEINVAL);
            return SOCKET_ERROR;
        }
    }
    return sendto(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags, reinterpret_cast<sockaddr*>(&to),
                  sizeof to);
}

int CAsyncSocket::ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort, int nFlags) {
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    int fromlen = sizeof from;
    const int n = recvfrom(m_hSocket, static_cast<char*>(lpBuf), nBufLen, nFlags, reinterpret_cast<sockaddr*>(&from),
                           &fromlen);
    // On WSAEMSGSIZE the truncated datagram still names its sender, so the address is filled then
    // too. The last error is saved around the conversion so the caller still sees it.
    if (n != SOCKET_ERROR || WSAGetLastError() == WSAEMSGSIZE) {
        const int err = WSAGetLastError();
        rSocketAddress = inet_ntoa(from.sin_addr);
        rSocketPort = ntohs(from.sin_port);
        WSASetLastError(err);
    }
    return n;
}

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort) {
    sockaddr_in name;
    int len = sizeof name;
    if (getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&name), &len) == SOCKET_ERROR) return FALSE;
    rSocketAddress = inet_ntoa(name.sin_addr);
    rSocketPort = ntohs(name.sin_port);
    return TRUE;
}

void CAsyncSocket::DoCallBack(WPARAM wParam, LPARAM lParam) {
    // wParam carries the socket handle; lParam carries the event in its low word and the error in
    // its high word. Only the current thread's map is searched, and that is the creating thread,
    // because the window belongs to it.
    auto it = t_sockets.map.find(static_cast<SOCKET>(wParam));
    if (it == t_sockets.map.end()) return;  // closed since the event was posted
    CAsyncSocket* socket = it->second;
    const int error = WSAGETSELECTERROR(lParam);
    // Exactly one handler runs per message; an unknown event is dropped.
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: socket->OnReceive(error); break;
    case FD_WRITE: socket->OnSend(error); break;
    case FD_OOB: socket->OnOutOfBandData(error); break;
    case FD_ACCEPT: socket->OnAccept(error); break;
    case FD_CONNECT: socket->OnConnect(error); break;
    case FD_CLOSE: socket->OnClose(error); break;
    default: break;
    }
}

// The handlers do nothing until overridden.
void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}
