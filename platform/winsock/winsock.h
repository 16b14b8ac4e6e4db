// Windows Sockets: IPv4 stream sockets with window-message notifications
// (WSAAsyncSelect), under the usual names. Socket handles are opaque values
// that are never reused, so events of a closed socket never match a new one.
//
// This header stands in for the system's socket headers: a file that includes
// it must not include <sys/socket.h> or <netinet/in.h> as well.
#pragma once

#include "win/win.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~(SOCKET)0))
#define SOCKET_ERROR (-1)

// ---- start-up ----
#ifndef MAKEWORD
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | (((WORD)((BYTE)(hi))) << 8)))
#endif

struct WSADATA {
    WORD wVersion;      // the version to use: low byte major, high byte minor
    WORD wHighVersion;  // the highest version the layer offers (2.2)
    char szDescription[257];
    char szSystemStatus[129];
};
typedef WSADATA* LPWSADATA;

// Offers versions 1.1 to 2.2; returns 0 or an error code (not through WSAGetLastError).
// Start-ups are counted; each successful one needs one WSACleanup.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();

// ---- addresses ----
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_NONE ((ULONG)0xffffffff)

// The records live in a namespace of their own so that they never meet the C
// library's records of the same names in one program.
namespace qwinsock {
struct in_addr {
    ULONG s_addr;  // network byte order
};
struct sockaddr {
    WORD sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    SHORT sin_family;
    WORD sin_port;  // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
struct hostent {
    char* h_name;
    char** h_aliases;
    SHORT h_addrtype;
    SHORT h_length;
    char** h_addr_list;  // null-terminated list of 4-byte addresses in network order
};
}  // namespace qwinsock
using qwinsock::hostent;
using qwinsock::in_addr;
using qwinsock::sockaddr;
using qwinsock::sockaddr_in;
#define h_addr h_addr_list[0]

constexpr WORD htons(WORD v) { return static_cast<WORD>((v << 8) | (v >> 8)); }
constexpr WORD ntohs(WORD v) { return htons(v); }
constexpr ULONG htonl(ULONG v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}
constexpr ULONG ntohl(ULONG v) { return htonl(v); }

// Dotted IPv4 text to an address in network order; INADDR_NONE when it is not one.
ULONG inet_addr(const char* text);
// Dotted text of an address, in a buffer of the calling thread valid until its next call.
char* inet_ntoa(in_addr address);
// IPv4 addresses of a host name, in a record of the calling thread valid until its
// next call; null with WSAHOST_NOT_FOUND (or WSANO_DATA) when there are none.
hostent* gethostbyname(const char* name);

// ---- sockets ----
#define SOL_SOCKET 0xffff
#define SO_RCVBUF 0x1002
#define TCP_NODELAY 0x0001  // level IPPROTO_TCP; a BOOL-sized flag
#define MSG_PEEK 0x2

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int namelen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
// On a non-blocking socket: SOCKET_ERROR with WSAEWOULDBLOCK while the
// connection is being made; the outcome comes as FD_CONNECT.
int connect(SOCKET s, const sockaddr* name, int namelen);
int send(SOCKET s, const char* buf, int len, int flags);
// flags 0 or MSG_PEEK. 0 once the peer has closed and everything was read.
int recv(SOCKET s, char* buf, int len, int flags);
int closesocket(SOCKET s);
// Datagrams: one datagram per call. A datagram longer than len fills buf and
// fails with WSAEMSGSIZE; the sender is filled in all the same.
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
// The local address and port a socket is bound to.
int getsockname(SOCKET s, sockaddr* name, int* namelen);

// ---- notifications ----
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAMAKESELECTREPLY(event, error) MAKELONG(event, error)

// Makes the socket non-blocking and posts msg to hwnd (wParam the socket, lParam
// the event in the low word and its error code in the high word) for the chosen
// events; replaces any earlier choice, and events 0 stops the notifications.
// FD_READ comes once until the next recv; FD_CONNECT once per connect, with the
// error of a refused connection; FD_CLOSE once the peer has closed and its data
// has been read. FD_WRITE, FD_OOB and FD_ACCEPT are accepted and never posted.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, LONG events);

// ---- errors ----
int WSAGetLastError();  // the calling thread's last error, as GetLastError
void WSASetLastError(int error);

#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_DATA 11004
