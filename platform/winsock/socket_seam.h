// The socket seam: the Windows Sockets calls (socket_api.cpp, which sees only
// winsock.h) do their work through the installed backend. Filled by the BSD sockets
// backend (bsd/bsd_sockets.cpp, which sees only the system's headers), installed at
// platform start-up; a test or fuzzer may install its own. Results are 0 or a WSAE
// error code.
#pragma once

#include <cstdint>
#include <vector>

#include "win/win.h"

namespace qplatform::winsock {

// Event bits as winsock.h numbers them.
constexpr long kFdRead = 0x01;
constexpr long kFdConnect = 0x10;
constexpr long kFdClose = 0x20;

enum class Kind { Stream, Datagram };

struct SocketSeam {
    int (*CreateSocket)(Kind kind, uintptr_t* handle) = nullptr;
    // Addresses and ports in network byte order.
    int (*BindSocket)(uintptr_t handle, uint32_t address, uint16_t port) = nullptr;
    int (*SetReceiveBufferSize)(uintptr_t handle, int bytes) = nullptr;
    // Small writes of a stream socket go out at once (no coalescing wait).
    int (*SetNoDelay)(uintptr_t handle, bool on) = nullptr;
    int (*ConnectSocket)(uintptr_t handle, uint32_t address, uint16_t port) = nullptr;
    int (*SendBytes)(uintptr_t handle, const void* buf, int len, int* sent) = nullptr;
    int (*ReceiveBytes)(uintptr_t handle, void* buf, int len, bool peek, int* received) = nullptr;
    // One datagram to / from an address. A datagram longer than len fills buf, sets
    // *received to len and returns WSAEMSGSIZE, with the sender filled in.
    int (*SendBytesTo)(uintptr_t handle, const void* buf, int len, uint32_t address, uint16_t port,
                       int* sent) = nullptr;
    int (*ReceiveBytesFrom)(uintptr_t handle, void* buf, int len, int* received, uint32_t* address,
                            uint16_t* port) = nullptr;
    int (*LocalAddress)(uintptr_t handle, uint32_t* address, uint16_t* port) = nullptr;
    int (*CloseSocket)(uintptr_t handle) = nullptr;
    int (*SelectEvents)(uintptr_t handle, HWND hwnd, UINT msg, long events) = nullptr;

    // Dotted text to an address; false when the text is not one.
    bool (*ParseDotted)(const char* text, uint32_t* address) = nullptr;
    // Dotted text of an address into out (at least 16 bytes).
    void (*FormatDotted)(uint32_t address, char* out) = nullptr;
    // IPv4 addresses of a host name, first address first.
    int (*ResolveName)(const char* name, std::vector<uint32_t>* addresses) = nullptr;
};

void SetSocketSeam(const SocketSeam& seam);
const SocketSeam& Sockets();

}  // namespace qplatform::winsock
