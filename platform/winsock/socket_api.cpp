// The Windows Sockets calls: argument checks, start-up counting and the
// thread's last error; the sockets themselves are behind socket_seam.h.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "winsock/socket_seam.h"
#include "winsock/winsock.h"

namespace ws = qplatform::winsock;

// The seam keeps its own copy of these bits so the backend never includes winsock.h;
// WSAAsyncSelect hands the caller's mask to SelectEvents as it is, so the two numberings must
// agree.
static_assert(ws::kFdRead == FD_READ && ws::kFdConnect == FD_CONNECT && ws::kFdClose == FD_CLOSE);
// TakeAddress, GiveAddress and recvfrom's literal 16 all depend on these sizes.
static_assert(sizeof(sockaddr_in) == 16 && sizeof(in_addr) == 4);

namespace qplatform::winsock {

namespace {
// Every entry starts null, and the calls below invoke entries without testing them (only
// setsockopt tests SetNoDelay), so a seam must be installed before the first socket call.
SocketSeam g_seam;
}  // namespace

// Copied by value, so the caller's struct need not outlive the call.
void SetSocketSeam(const SocketSeam& seam) { g_seam = seam; }
const SocketSeam& Sockets() { return g_seam; }

}  // namespace qplatform::winsock

namespace {

// WSAStartup calls not yet balanced by WSACleanup. Only socket and gethostbyname check it, through
// Started.
std::atomic<int> g_startups{0};

// Major version in the low byte: 2.2.
constexpr WORD kHighestVersion = MAKEWORD(2, 2);

// Records the error and returns SOCKET_ERROR, or 0 when there is none.
int Result(int error) {
    // Seam results are 0 or a WSAE code, so success leaves the thread's last error untouched.
    if (error == 0) return 0;
    WSASetLastError(error);
    return SOCKET_ERROR;
}

bool Started() {
    // The count is process-wide: a start-up on one thread admits every thread.
    if (g_startups.load() > 0) return true;
    WSASetLastError(WSANOTINITIALISED);
    return false;
}

// The IPv4 address and port of a caller's sockaddr; false with the error recorded.
bool TakeAddress(const sockaddr* name, int namelen, uint32_t* address, uint16_t* port) {
    // The length is checked before sin_family is read, so a short buffer (namelen 8, say) fails
    // with WSAEFAULT without being read past its end.
    if (name == nullptr || namelen < static_cast<int>(sizeof(sockaddr_in))) {
        WSASetLastError(WSAEFAULT);
        return false;
    }
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(name);
    if (in->sin_family != AF_INET) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return false;
    }
    *address = in->sin_addr.s_addr;
    *port = in->sin_port;
    return true;
}

// Fills a caller's sockaddr_in, when there is one.
void GiveAddress(sockaddr* name, int* namelen, uint32_t address, uint16_t port) {
    // A null name means the caller does not want the address; namelen is then left alone.
    if (name == nullptr) return;
    sockaddr_in* in = reinterpret_cast<sockaddr_in*>(name);
    std::memset(in, 0, sizeof *in);
    in->sin_family = AF_INET;
    in->sin_port = port;
    in->sin_addr.s_addr = address;
    *namelen = sizeof(sockaddr_in);
}

// Storage behind the returned hostent. The entry's pointers point into name, addresses,
// address_list and aliases, so all of them must live as long as the entry.
struct HostRecord {
    std::string name;
    std::vector<in_addr> addresses;
    std::vector<char*> address_list;
    // No aliases: the list holds only its terminating null.
    char* aliases[1] = {nullptr};
    hostent entry{};
};

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    const BYTE major = LOBYTE(versionRequested);
    const BYTE minor = HIBYTE(versionRequested);
    // Low byte major, high byte minor: MAKEWORD(1, 0) gives major 1, minor 0 and is refused.
    // Errors here are returned, not recorded as the last error.
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (data == nullptr) return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    // Requests above 2.2 are granted 2.2, so MAKEWORD(3, 0) gets 0x0202; a request from 1.1 to 2.2
    // gets exactly what it asked for.
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? kHighestVersion : versionRequested;
    data->wHighVersion = kHighestVersion;
    std::snprintf(data->szDescription, sizeof data->szDescription, "Windows Sockets over BSD sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    g_startups.fetch_add(1);
    return 0;
}

int WSACleanup() {
    // compare_exchange_weak reloads n when it fails, so a concurrent change is retried, and the
    // count is decremented only while it is positive.
    int n = g_startups.load();
    while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
    }
    // n is the value replaced by the successful exchange, or 0 or less when no start-up was
    // outstanding.
    if (n <= 0) return Result(WSANOTINITIALISED);
    return 0;
}

// The socket error shares the thread's GetLastError slot, so any later call that sets that slot
// replaces it.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

ULONG inet_addr(const char* text) {
    uint32_t address;
    return ws::Sockets().ParseDotted(text, &address) ? address : INADDR_NONE;
}

char* inet_ntoa(in_addr address) {
    thread_local char text[16];
    ws::Sockets().FormatDotted(address.s_addr, text);
    return text;
}

hostent* gethostbyname(const char* name) {
    if (!Started()) return nullptr;
    std::vector<uint32_t> found;
    if (int err = ws::Sockets().ResolveName(name, &found)) {
        WSASetLastError(err);
        return nullptr;
    }
    // Thread-local, so the returned hostent stays valid until the same thread calls gethostbyname
    // again.
    thread_local HostRecord record;
    record.name = name;
    record.addresses.clear();
    for (uint32_t a : found) record.addresses.push_back(in_addr{a});
    record.address_list.clear();
    // The pointers are taken only after addresses is complete, because a push_back could move its
    // elements; the null pushed next ends the list.
    for (in_addr& a : record.addresses) record.address_list.push_back(reinterpret_cast<char*>(&a));
    record.address_list.push_back(nullptr);
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = record.aliases;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = sizeof(in_addr);
    record.entry.h_addr_list = record.address_list.data();
    return &record.entry;
}

SOCKET socket(int af, int type, int protocol) {
    if (!Started()) return INVALID_SOCKET;
    if (af != AF_INET) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    ws::Kind kind;
    // Protocol 0 selects the type's default; any other protocol must match the type.
    if (type == SOCK_STREAM && (protocol == 0 || protocol == IPPROTO_TCP)) {
        kind = ws::Kind::Stream;
    } else if (type == SOCK_DGRAM && (protocol == 0 || protocol == IPPROTO_UDP)) {
        kind = ws::Kind::Datagram;
    } else {
        // A known type with the wrong protocol gives WSAEPROTONOSUPPORT; an unknown type gives
        // WSAESOCKTNOSUPPORT.
        WSASetLastError(type == SOCK_STREAM || type == SOCK_DGRAM ? WSAEPROTONOSUPPORT : WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    uintptr_t handle = 0;
    if (int err = ws::Sockets().CreateSocket(kind, &handle)) {
        WSASetLastError(err);
        return INVALID_SOCKET;
    }
    // The backend's table key, not a system descriptor.
    return static_cast<SOCKET>(handle);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
    uint32_t address;
    uint16_t port;
    if (!TakeAddress(name, namelen, &address, &port)) return SOCKET_ERROR;
    return Result(ws::Sockets().BindSocket(s, address, port));
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    const bool receiveBuffer = level == SOL_SOCKET && optname == SO_RCVBUF;
    // Only SO_RCVBUF and TCP_NODELAY are accepted, and TCP_NODELAY only when the backend supplies
    // SetNoDelay; anything else is WSAENOPROTOOPT.
    const bool noDelay = level == IPPROTO_TCP && optname == TCP_NODELAY && ws::Sockets().SetNoDelay;
    if (!receiveBuffer && !noDelay) return Result(WSAENOPROTOOPT);
    if (optval == nullptr || optlen < static_cast<int>(sizeof(int))) return Result(WSAEFAULT);
    int value;
    // memcpy reads the int without relying on optval's alignment.
    std::memcpy(&value, optval, sizeof value);
    if (noDelay) return Result(ws::Sockets().SetNoDelay(s, value != 0));
    return Result(ws::Sockets().SetReceiveBufferSize(s, value));
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    uint32_t address;
    uint16_t port;
    if (!TakeAddress(name, namelen, &address, &port)) return SOCKET_ERROR;
    return Result(ws::Sockets().ConnectSocket(s, address, port));
}

int send(SOCKET s, const char* buf, int len, int flags) {
    if (flags != 0) return Result(WSAEOPNOTSUPP);
    if (buf == nullptr && len > 0) return Result(WSAEFAULT);
    int sent = 0;
    if (int err = ws::Sockets().SendBytes(s, buf, len, &sent)) return Result(err);
    return sent;
}

int recv(SOCKET s, char* buf, int len, int flags) {
    // Only a plain receive or MSG_PEEK gets through.
    if (flags != 0 && flags != MSG_PEEK) return Result(WSAEOPNOTSUPP);
    if (buf == nullptr && len > 0) return Result(WSAEFAULT);
    int received = 0;
    if (int err = ws::Sockets().ReceiveBytes(s, buf, len, flags == MSG_PEEK, &received)) return Result(err);
    return received;
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    if (flags != 0) return Result(WSAEOPNOTSUPP);
    if (buf == nullptr && len > 0) return Result(WSAEFAULT);
    uint32_t address;
    uint16_t port;
    if (!TakeAddress(to, tolen, &address, &port)) return SOCKET_ERROR;
    int sent = 0;
    if (int err = ws::Sockets().SendBytesTo(s, buf, len, address, port, &sent)) return Result(err);
    return sent;
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    if (flags != 0) return Result(WSAEOPNOTSUPP);
    // from needs room for a sockaddr_in, the 16 bytes asserted above.
    if ((buf == nullptr && len > 0) || (from != nullptr && (fromlen == nullptr || *fromlen < 16)))
        return Result(WSAEFAULT);
    int received = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    const int err = ws::Sockets().ReceiveBytesFrom(s, buf, len, &received, &address, &port);
    // On WSAEMSGSIZE the datagram was cut to len but the sender is known, so the sender is still
    // filled in; the call then returns SOCKET_ERROR with len bytes in buf.
    if (err == 0 || err == WSAEMSGSIZE) GiveAddress(from, fromlen, address, port);
    if (err) return Result(err);
    return received;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
    // On success namelen is set to sizeof(sockaddr_in).
    if (name == nullptr || namelen == nullptr || *namelen < static_cast<int>(sizeof(sockaddr_in)))
        return Result(WSAEFAULT);
    uint32_t address = 0;
    uint16_t port = 0;
    if (int err = ws::Sockets().LocalAddress(s, &address, &port)) return Result(err);
    GiveAddress(name, namelen, address, port);
    return 0;
}

int closesocket(SOCKET s) { return Result(ws::Sockets().CloseSocket(s)); }

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, LONG events) {
    // Events of 0 cancel notifications; otherwise the mask is passed on unchanged, as the asserts
    // above allow.
    return Result(ws::Sockets().SelectEvents(s, hwnd, msg, events));
}
