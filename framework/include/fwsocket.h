// Sockets: CAsyncSocket over a Windows Sockets handle. Notifications selected with AsyncSelect
// arrive as messages of a hidden window that belongs to the thread that created the socket, so
// they run while that thread pumps its messages, and never on another thread.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include "fwobject.h"
#include "fwstring.h"

// Starts Windows Sockets 2.2 for the process; false when it cannot start.
BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);

class CAsyncSocket : public CObject {
    DECLARE_DYNAMIC(CAsyncSocket)
public:
    enum { allEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE };

    CAsyncSocket() = default;
    ~CAsyncSocket() override;
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Creates the socket (bound to nSocketPort on lpszSocketAddress when either is given) and
    // selects lEvent; with no events selected the socket stays blocking.
    BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM, long lEvent = allEvents,
                const char* lpszSocketAddress = nullptr);
    BOOL Socket(int nSocketType = SOCK_STREAM, long lEvent = allEvents, int nProtocolType = 0,
                int nAddressFormat = PF_INET);
    BOOL Bind(UINT nSocketPort, const char* lpszSocketAddress = nullptr);
    // Connects to a dotted address or a host name to resolve (IPv4).
    BOOL Connect(const char* lpszHostAddress, UINT nHostPort);
    BOOL Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen);
    BOOL Listen(int nConnectionBacklog = 5);
    BOOL Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr = nullptr, int* lpSockAddrLen = nullptr);
    BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
    BOOL ShutDown(int nHow = SD_SEND);

    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
    // Selects the notifications; 0 cancels them (the socket stays non-blocking until IOCtl).
    BOOL AsyncSelect(long lEvent = allEvents);
    BOOL IOCtl(long lCommand, DWORD* lpArgument);
    BOOL SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel = SOL_SOCKET);
    virtual void Close();

    BOOL Attach(SOCKET hSocket, long lEvent = allEvents);
    SOCKET Detach();
    operator SOCKET() const { return m_hSocket; }
    static int GetLastError() { return WSAGetLastError(); }

    // Notifications, each with the error code Windows Sockets gave with it.
    virtual void OnReceive(int nErrorCode) {}
    virtual void OnSend(int nErrorCode) {}
    virtual void OnOutOfBandData(int nErrorCode) {}
    virtual void OnAccept(int nErrorCode) {}
    virtual void OnConnect(int nErrorCode) {}
    virtual void OnClose(int nErrorCode) {}

    SOCKET m_hSocket = INVALID_SOCKET;

private:
    DWORD m_nOwnerThread = 0;   // the thread whose notification window knows this socket
    UINT m_nNotifyMsg = 0;      // its notification message there
    void registerWithThread();
    void unregisterFromThread();
};
