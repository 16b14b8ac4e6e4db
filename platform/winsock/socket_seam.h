// The seam between the Windows Sockets calls (socket_api.cpp, which sees only
// winsock.h) and the BSD sockets underneath (bsd_sockets.cpp, which sees only
// the system's headers). Results are 0 or a WSAE error code.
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

int CreateSocket(Kind kind, uintptr_t* handle);
// Addresses and ports in network byte order.
int BindSocket(uintptr_t handle, uint32_t address, uint16_t port);
int SetReceiveBufferSize(uintptr_t handle, int bytes);
int ConnectSocket(uintptr_t handle, uint32_t address, uint16_t port);
int SendBytes(uintptr_t handle, const void* buf, int len, int* sent);
int ReceiveBytes(uintptr_t handle, void* buf, int len, bool peek, int* received);
int CloseSocket(uintptr_t handle);
int SelectEvents(uintptr_t handle, HWND hwnd, UINT msg, long events);

// Dotted text to an address; false when the text is not one.
bool ParseDotted(const char* text, uint32_t* address);
// Dotted text of an address into out (at least 16 bytes).
void FormatDotted(uint32_t address, char* out);
// IPv4 addresses of a host name, first address first.
int ResolveName(const char* name, std::vector<uint32_t>* addresses);

}  // namespace qplatform::winsock
