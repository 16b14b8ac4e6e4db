// Windows Sockets semantics on BSD sockets: a handle table, errno to WSAE
// codes, and the notifications of WSAAsyncSelect fed by the message loop's
// descriptor watches.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win/clock.h"
#include "win/loop_seam.h"
#include "platform_startup.h"
#include "win/win.h"
#include "winsock/socket_seam.h"

namespace qplatform::winsock {
namespace {

// WSAE codes by number, as winsock.h names them.
constexpr int kWouldBlock = 10035;
constexpr int kAlready = 10037;
constexpr int kNotSock = 10038;
constexpr int kInval = 10022;
constexpr int kConnRefused = 10061;

// A refused connection is reported as Windows Sockets reports it: after the
// system's connection retries, about a second after the connect. Callers that
// connect again at once then retry at that pace instead of flooding their loop.
constexpr uint64_t kRefusalDelayMs = 1000;

int ErrnoToWsa(int e) {
    switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return kNotSock;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return kInval;
    case EMFILE:
    case ENFILE: return 10024;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    case EINPROGRESS: return kWouldBlock;  // a pending non-blocking connect reads as "would block"
    case EALREADY: return kAlready;
    case ENOTSOCK: return kNotSock;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EPIPE:
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH:
    case EHOSTDOWN: return 10065;
    default: return 10050;  // nothing closer: the network subsystem failed
    }
}

struct Socket {
    int fd = -1;
    Kind kind = Kind::Stream;
    // WSAAsyncSelect's choice
    HWND hwnd = nullptr;
    UINT msg = 0;
    long events = 0;
    // the loop's watch of fd, on the window's thread
    int watch = 0;
    DWORD watch_thread = 0;
    unsigned generation = 0;  // callbacks of an older watch are ignored
    // connection and notification state
    bool connecting = false;  // connect started, FD_CONNECT not yet decided
    bool connected = false;
    bool read_enabled = true;  // FD_READ may be posted (cleared when posted, set by recv)
    bool closed = false;       // the peer closed or the connection failed; FD_CLOSE decided
    uint64_t connect_started = 0;
    UINT_PTR refusal_timer = 0;  // a refusal waiting to be reported
};

std::mutex g_mutex;
std::unordered_map<uintptr_t, Socket> g_sockets;
uintptr_t g_next_handle = 0x100;
std::unordered_map<UINT_PTR, uintptr_t> g_refusal_timers;  // timer id -> socket

Socket* Find(uintptr_t handle) {
    auto it = g_sockets.find(handle);
    return it == g_sockets.end() ? nullptr : &it->second;
}

void Post(uintptr_t handle, const Socket& s, long event, int error) {
    PostMessageA(s.hwnd, s.msg, static_cast<WPARAM>(handle), MAKELPARAM(event, error));
}

void OnReady(uintptr_t handle, unsigned generation, short revents);

// What the loop should wait for, from the state. Called with g_mutex held.
short WantedEvents(const Socket& s) {
    if (s.hwnd == nullptr || s.events == 0) return 0;
    if (s.connecting) return s.refusal_timer ? 0 : POLLOUT;
    const bool readable = s.kind == Kind::Datagram || s.connected;
    // POLLRDHUP tells a peer's close apart from data without looking at the bytes.
    if (readable && !s.closed && s.read_enabled && (s.events & (kFdRead | kFdClose)))
        return s.kind == Kind::Stream ? POLLIN | POLLRDHUP : POLLIN;
    return 0;
}

// Brings the loop's watch in line with the state. Called with g_mutex held; the
// loop never holds its own locks while it runs a callback, so this cannot deadlock.
void UpdateWatch(uintptr_t handle, Socket& s) {
    const short wanted = WantedEvents(s);
    const DWORD thread = s.hwnd ? GetWindowThreadProcessId(s.hwnd, nullptr) : 0;
    if (s.watch != 0 && (thread != s.watch_thread || thread == 0)) {
        UnwatchFd(s.watch);
        s.watch = 0;
    }
    if (s.watch == 0) {
        if (wanted == 0 || thread == 0) return;
        const unsigned generation = ++s.generation;
        s.watch = WatchFd(
            s.fd, wanted, [handle, generation](short revents) { OnReady(handle, generation, revents); }, thread);
        s.watch_thread = thread;
        return;
    }
    SetWatchEvents(s.watch, wanted);
}

// Ends a connect that failed with err, telling the window when it asked.
void FailConnect(uintptr_t handle, Socket& s, int err) {
    s.connecting = false;
    s.connected = false;
    s.closed = true;  // a failed connection reports FD_CONNECT only
    if (s.events & kFdConnect) Post(handle, s, kFdConnect, err);
}

void ReportRefusal(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_refusal_timers.find(id);
    if (it == g_refusal_timers.end()) return;
    const uintptr_t handle = it->second;
    g_refusal_timers.erase(it);
    Socket* s = Find(handle);
    if (s == nullptr || s->refusal_timer != id) return;
    s->refusal_timer = 0;
    FailConnect(handle, *s, kConnRefused);
    UpdateWatch(handle, *s);
}

void OnReady(uintptr_t handle, unsigned generation, short revents) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Socket* s = Find(handle);
    if (s == nullptr || s->generation != generation) return;
    if (s->connecting) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        const uint64_t report_at = s->connect_started + kRefusalDelayMs;
        const uint64_t now = NowMs();
        if (err == ECONNREFUSED && now < report_at) {
            // Runs on the window's thread, whose loop the timer belongs to.
            s->refusal_timer = SetTimer(nullptr, 0, static_cast<UINT>(report_at - now), ReportRefusal);
            if (s->refusal_timer != 0) {
                g_refusal_timers[s->refusal_timer] = handle;
                UpdateWatch(handle, *s);
                return;
            }
        }
        if (err != 0) {
            FailConnect(handle, *s, ErrnoToWsa(err));
        } else {
            s->connecting = false;
            s->connected = true;
            s->read_enabled = true;
            if (s->events & kFdConnect) Post(handle, *s, kFdConnect, 0);
        }
    } else if (revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP)) {
        if (s->kind == Kind::Datagram || !(revents & (POLLRDHUP | POLLERR | POLLHUP))) {
            // A datagram, or stream data with the connection still open.
            s->read_enabled = false;
            if (s->events & kFdRead) Post(handle, *s, kFdRead, 0);
        } else {
            char byte;
            const ssize_t n = recv(s->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n > 0) {
                // Data first: FD_CLOSE waits until everything has been read.
                s->read_enabled = false;
                if (s->events & kFdRead) Post(handle, *s, kFdRead, 0);
            } else if (n == 0) {
                s->closed = true;
                if (s->events & kFdClose) Post(handle, *s, kFdClose, 0);
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                s->closed = true;
                if (s->events & kFdClose) Post(handle, *s, kFdClose, ErrnoToWsa(errno));
            }
        }
    }
    UpdateWatch(handle, *s);
}

// Looks the handle up and hands out its descriptor, so that system calls that
// may block run without the table's lock.
int FdOf(uintptr_t handle, int* fd) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Socket* s = Find(handle);
    if (s == nullptr) return kNotSock;
    *fd = s->fd;
    return 0;
}

void FillAddress(sockaddr_in* sa, uint32_t address, uint16_t port) {
    std::memset(sa, 0, sizeof *sa);
    sa->sin_family = AF_INET;
    sa->sin_port = port;
    sa->sin_addr.s_addr = address;
}

// A host name as the resolver takes it: dot-separated labels of 1 to 63 letters,
// digits, hyphens or underscores, 253 characters at most. Anything else is
// refused here, before any lookup leaves the machine.
bool IsHostName(const char* name) {
    const size_t len = std::strlen(name);
    if (len == 0 || len > 253) return false;
    size_t label = 0;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
        } else if (std::isalnum(c) || c == '-' || c == '_') {
            if (++label > 63) return false;
        } else {
            return false;
        }
    }
    return true;
}

// ---- the seam ----

// Every receive, a peek included, lets the next FD_READ through.
void EnableRead(uintptr_t handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Socket* s = Find(handle)) {
        if (!s->read_enabled) {
            s->read_enabled = true;
            UpdateWatch(handle, *s);
        }
    }
}

int CreateSocket(Kind kind, uintptr_t* handle) {
    const int fd = ::socket(AF_INET, (kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) return ErrnoToWsa(errno);
    std::lock_guard<std::mutex> lock(g_mutex);
    *handle = g_next_handle;
    g_next_handle += 4;
    Socket& s = g_sockets[*handle];
    s.fd = fd;
    s.kind = kind;
    return 0;
}

int BindSocket(uintptr_t handle, uint32_t address, uint16_t port) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    sockaddr_in sa;
    FillAddress(&sa, address, port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : ErrnoToWsa(errno);
}

int SetReceiveBufferSize(uintptr_t handle, int bytes) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0 ? 0 : ErrnoToWsa(errno);
}

int SetNoDelay(uintptr_t handle, bool on) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    const int flag = on ? 1 : 0;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag) == 0 ? 0 : ErrnoToWsa(errno);
}

int ConnectSocket(uintptr_t handle, uint32_t address, uint16_t port) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    sockaddr_in sa;
    FillAddress(&sa, address, port);
    const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    const int err = r == 0 ? 0 : errno;
    std::lock_guard<std::mutex> lock(g_mutex);
    Socket* s = Find(handle);
    if (s == nullptr) return kNotSock;  // closed meanwhile
    if (err == 0 || err == EINPROGRESS) {
        s->closed = false;
        s->read_enabled = true;
        // Selected sockets hear of the outcome as FD_CONNECT, an immediate success included.
        s->connecting = s->hwnd != nullptr && s->events != 0;
        s->connect_started = NowMs();
        s->connected = err == 0 && !s->connecting;
        UpdateWatch(handle, *s);
    }
    return ErrnoToWsa(err);
}

int SendBytes(uintptr_t handle, const void* buf, int len, int* sent) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    if (len < 0) return 10014;
    const ssize_t n = ::send(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n < 0) {
        const int err = errno;
        if (err == EPIPE) {
            // The system says EPIPE both before a connection and after the peer went.
            std::lock_guard<std::mutex> lock(g_mutex);
            Socket* s = Find(handle);
            return s != nullptr && s->connected ? 10054 : 10057;  // WSAECONNRESET, WSAENOTCONN
        }
        return ErrnoToWsa(err);
    }
    *sent = static_cast<int>(n);
    return 0;
}

int ReceiveBytes(uintptr_t handle, void* buf, int len, bool peek, int* received) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    if (len < 0) return 10014;
    const ssize_t n = ::recv(fd, buf, static_cast<size_t>(len), peek ? MSG_PEEK : 0);
    const int err = n < 0 ? errno : 0;
    EnableRead(handle);
    if (n < 0) return ErrnoToWsa(err);
    *received = static_cast<int>(n);
    return 0;
}

int SendBytesTo(uintptr_t handle, const void* buf, int len, uint32_t address, uint16_t port, int* sent) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    if (len < 0) return 10014;
    sockaddr_in sa;
    FillAddress(&sa, address, port);
    const ssize_t n = ::sendto(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) return ErrnoToWsa(errno);
    *sent = static_cast<int>(n);
    return 0;
}

int ReceiveBytesFrom(uintptr_t handle, void* buf, int len, int* received, uint32_t* address, uint16_t* port) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    if (len < 0) return 10014;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t salen = sizeof sa;
    // MSG_TRUNC gives the datagram's whole length, so a cut one can be told apart.
    const ssize_t n =
        ::recvfrom(fd, buf, static_cast<size_t>(len), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &salen);
    const int err = n < 0 ? errno : 0;
    EnableRead(handle);
    if (n < 0) return ErrnoToWsa(err);
    *address = sa.sin_addr.s_addr;
    *port = sa.sin_port;
    if (n > len) {
        *received = len;
        return 10040;  // WSAEMSGSIZE
    }
    *received = static_cast<int>(n);
    return 0;
}

int LocalAddress(uintptr_t handle, uint32_t* address, uint16_t* port) {
    int fd;
    if (int err = FdOf(handle, &fd)) return err;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t salen = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &salen) != 0) return ErrnoToWsa(errno);
    *address = sa.sin_addr.s_addr;
    *port = sa.sin_port;
    return 0;
}

int CloseSocket(uintptr_t handle) {
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Socket* s = Find(handle);
        if (s == nullptr) return kNotSock;
        fd = s->fd;
        if (s->watch) UnwatchFd(s->watch);
        if (s->refusal_timer) {
            KillTimer(nullptr, s->refusal_timer);  // a timer of another thread stays and finds no socket
            g_refusal_timers.erase(s->refusal_timer);
        }
        g_sockets.erase(handle);
    }
    return ::close(fd) == 0 ? 0 : ErrnoToWsa(errno);
}

int SelectEvents(uintptr_t handle, HWND hwnd, UINT msg, long events) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Socket* s = Find(handle);
    if (s == nullptr) return kNotSock;
    if (events != 0 && !IsWindow(hwnd)) return kInval;
    const int flags = fcntl(s->fd, F_GETFL);
    if (flags < 0 || fcntl(s->fd, F_SETFL, flags | O_NONBLOCK) < 0) return ErrnoToWsa(errno);
    s->hwnd = events != 0 ? hwnd : nullptr;
    s->msg = msg;
    s->events = events;
    s->read_enabled = true;  // selecting again re-enables FD_READ for data already waiting
    UpdateWatch(handle, *s);
    return 0;
}

bool ParseDotted(const char* text, uint32_t* address) {
    in_addr a;
    if (text == nullptr || inet_aton(text, &a) == 0) return false;
    for (const char* p = text; *p; ++p)
        if (std::isspace(static_cast<unsigned char>(*p))) return false;  // the whole text is the address
    *address = a.s_addr;
    return true;
}

void FormatDotted(uint32_t address, char* out) {
    in_addr a;
    a.s_addr = address;
    inet_ntop(AF_INET, &a, out, 16);
}

int ResolveName(const char* name, std::vector<uint32_t>* addresses) {
    addresses->clear();
    if (name == nullptr || !IsHostName(name)) return 11001;  // WSAHOST_NOT_FOUND
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int r = getaddrinfo(name, nullptr, &hints, &list);
    if (r != 0) return r == EAI_AGAIN ? 11002 : 11001;  // WSATRY_AGAIN, WSAHOST_NOT_FOUND
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET) continue;
        const uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t b : *addresses) seen = seen || b == a;
        if (!seen) addresses->push_back(a);
    }
    freeaddrinfo(list);
    return addresses->empty() ? 11004 : 0;  // WSANO_DATA
}

}  // namespace

}  // namespace qplatform::winsock

qplatform::winsock::SocketSeam qplatform::BsdSocketBackend() {
    winsock::SocketSeam seam;
    seam.CreateSocket = &winsock::CreateSocket;
    seam.BindSocket = &winsock::BindSocket;
    seam.SetReceiveBufferSize = &winsock::SetReceiveBufferSize;
    seam.SetNoDelay = &winsock::SetNoDelay;
    seam.ConnectSocket = &winsock::ConnectSocket;
    seam.SendBytes = &winsock::SendBytes;
    seam.ReceiveBytes = &winsock::ReceiveBytes;
    seam.SendBytesTo = &winsock::SendBytesTo;
    seam.ReceiveBytesFrom = &winsock::ReceiveBytesFrom;
    seam.LocalAddress = &winsock::LocalAddress;
    seam.CloseSocket = &winsock::CloseSocket;
    seam.SelectEvents = &winsock::SelectEvents;
    seam.ParseDotted = &winsock::ParseDotted;
    seam.FormatDotted = &winsock::FormatDotted;
    seam.ResolveName = &winsock::ResolveName;
    return seam;
}
