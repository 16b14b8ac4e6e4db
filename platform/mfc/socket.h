// The class library's sockets: CAsyncSocket wraps one Windows Sockets socket
// whose events reach its virtual handlers on the thread that created it,
// through a hidden notification window of that thread; CSocket is the same
// class under the name the modules derive from.
#pragma once

#include "mfc/cstring.h"
#include "winsock/winsock.h"

// Starts Windows Sockets once for the module (1.1 asked for); FALSE when it cannot.
BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);

class CAsyncSocket {
public:
    CAsyncSocket() = default;
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    SOCKET m_hSocket = INVALID_SOCKET;

    // Makes the socket, asks for lEvent's notifications and binds it to the port
    // (0: any) and the dotted address (null: any). FALSE with WSAGetLastError set.
    BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
                long lEvent = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                LPCSTR lpszSocketAddress = nullptr);
    BOOL AsyncSelect(long lEvent);
    virtual void Close();

    // One datagram to a host given as dotted text or as a name. SOCKET_ERROR on failure.
    // Safe from any thread: it needs no message loop.
    int SendTo(const void* lpBuf, int nBufLen, UINT nHostPort, LPCSTR lpszHostAddress = nullptr, int nFlags = 0);
    // One datagram; the sender comes back as dotted text and port. SOCKET_ERROR on
    // failure; a datagram longer than the buffer fails with WSAEMSGSIZE and still
    // names its sender.
    int ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort, int nFlags = 0);
    BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);

    static int GetLastError() { return WSAGetLastError(); }

    // Event handlers, called on the creating thread's message loop.
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnOutOfBandData(int nErrorCode);
    virtual void OnAccept(int nErrorCode);
    virtual void OnConnect(int nErrorCode);
    virtual void OnClose(int nErrorCode);

    // The notification window's dispatcher.
    static void DoCallBack(WPARAM wParam, LPARAM lParam);

private:
    DWORD m_thread = 0;  // the thread whose notification window serves the socket
};

class CSocket : public CAsyncSocket {
public:
    CSocket() = default;
};
