/*
 * Makes Winsock sockets report their readiness events as window messages on the thread that
 * created them. Attach (reached through Socket, Create or Accept) gives each socket a message
 * number of its own and enters it in that thread's map. AsyncSelect points WSAAsyncSelect at the
 * thread's hidden message-only window, creating the window on first use. The window procedure
 * finds the socket by message number, checks that the socket handle still matches, and calls the
 * On handler for the event. Detach and Close take the socket out of the map, and Close also closes
 * the handle. Addresses are IPv4 only and are resolved through getaddrinfo.
 */
#include "fwsocket.h"
#include "fwmodule.h"
#include <map>

IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)

namespace {

// Each socket of a thread is notified with a message number of its own, so a notification
// still queued for a closed socket never reaches a later socket that got the same handle.
const UINT kFirstNotifyMsg = WM_USER + 0x100;
// The range runs from WM_USER + 0x100 (0x500) to 0x7FFF, the top of the private window-message
// range, which gives 0x7B00 (31488) numbers that the sockets of one thread can hold at the same
// time.
const UINT kLastNotifyMsg = 0x7FFF;
const char kWindowClass[] = "FwSocketNotifyWindow";

// The hidden notification window of one thread and the sockets it serves. The window lives as
// long as the thread (the system destroys it with the thread); nothing runs at thread or module
// exit, so a library that links the framework can be unloaded at any time.
struct ThreadSockets {
    HWND hWnd = nullptr;
    UINT nextMsg = kFirstNotifyMsg;
    std::map<UINT, CAsyncSocket*> sockets;   // by notification message
};
ThreadSockets& threadSockets() {
    static thread_local ThreadSockets* state = nullptr;
    if (!state) state = new ThreadSockets;
    return *state;
}

LRESULT CALLBACK notifyWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Any message outside the notification range is one of the window's own messages and goes to
    // the default procedure.
    if (msg < kFirstNotifyMsg || msg > kLastNotifyMsg) return DefWindowProcA(hWnd, msg, wParam, lParam);
    auto it = threadSockets().sockets.find(msg);
    // wParam carries the socket handle the event is for. A message number whose socket is gone, or
    // that now belongs to a socket with a different handle, is dropped.
    if (it == threadSockets().sockets.end() || it->second->m_hSocket != static_cast<SOCKET>(wParam))
        return 0;   // closed since the notification was posted
    CAsyncSocket* s = it->second;
    int err = WSAGETSELECTERROR(lParam);
    // Each notification carries exactly one event. An event not listed here is ignored, and the
    // return value is 0 either way.
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: s->OnReceive(err); break;
    case FD_WRITE: s->OnSend(err); break;
    case FD_OOB: s->OnOutOfBandData(err); break;
    case FD_ACCEPT: s->OnAccept(err); break;
    case FD_CONNECT: s->OnConnect(err); break;
    case FD_CLOSE: s->OnClose(err); break;
    }
    return 0;
}

HWND threadWindow() {
    if (threadSockets().hWnd) return threadSockets().hWnd;
    HINSTANCE hInst = AfxGetThisModule();   // a class of this module: each module keeps its own sockets
    WNDCLASSA wc{};
    if (!GetClassInfoA(hInst, kWindowClass, &wc)) {
        wc.lpfnWndProc = notifyWindowProc;
        wc.hInstance = hInst;
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);   // a second thread registering at the same time just fails here
    }
    // HWND_MESSAGE makes the window message-only, so it is never shown and gets no broadcasts. If
    // creation fails, hWnd stays null and the next call tries again.
    threadSockets().hWnd = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hInst, nullptr);
    return threadSockets().hWnd;
}

// A notification message that no socket of this thread uses.
UINT takeNotifyMsg() {
    // The cursor moves on and wraps from kLastNotifyMsg back to kFirstNotifyMsg, and numbers still
    // in the map are skipped. A number freed by Close is therefore reused only after the cursor
    // has gone all the way round.
    for (;;) {
        UINT msg = threadSockets().nextMsg;
        threadSockets().nextMsg = msg == kLastNotifyMsg ? kFirstNotifyMsg : msg + 1;
        if (!threadSockets().sockets.count(msg)) return msg;
    }
}

bool resolve(const char* host, UINT port, sockaddr_in& sa) {
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host && *host ? host : "0.0.0.0", nullptr, &hints, &res) != 0 || !res) {
        // getaddrinfo can fail without leaving a Winsock error, so WSAHOST_NOT_FOUND is set to
        // make sure callers reading WSAGetLastError see a non-zero code.
        if (WSAGetLastError() == 0) WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    // Only the first IPv4 result is used. Its port is then overwritten in network byte order, so
    // port 80 is stored as htons(80).
    sa = *reinterpret_cast<sockaddr_in*>(res->ai_addr);
    sa.sin_port = htons(static_cast<u_short>(port));
    freeaddrinfo(res);
    return true;
}

} // namespace

BOOL AfxSocketInit(WSADATA* lpwsaData) {
    WSADATA data;
    // Asks for Winsock 2.2. The startup data goes to the caller's buffer when one is given and to
    // a local one otherwise.
    if (WSAStartup(MAKEWORD(2, 2), lpwsaData ? lpwsaData : &data) != 0) return FALSE;
    return TRUE;
}

CAsyncSocket::~CAsyncSocket() {
    // The qualified call runs this class's Close on a socket that is still open.
    if (m_hSocket != INVALID_SOCKET) CAsyncSocket::Close();
}

void CAsyncSocket::registerWithThread() {
    m_nOwnerThread = GetCurrentThreadId();
    m_nNotifyMsg = takeNotifyMsg();
    threadSockets().sockets[m_nNotifyMsg] = this;
}

void CAsyncSocket::unregisterFromThread() {
    // Notifications live on the creating thread; a socket closed elsewhere is only forgotten there.
    if (m_nOwnerThread == GetCurrentThreadId()) threadSockets().sockets.erase(m_nNotifyMsg);
    m_nOwnerThread = 0;
    m_nNotifyMsg = 0;
}

// Bind is called only when a port or an address is given; otherwise the socket stays unbound. If
// binding fails, the Winsock error is saved across Close so that the caller sees the bind error
// and not one from closing.
BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, const char* lpszSocketAddress) {
    if (!Socket(nSocketType, lEvent)) return FALSE;
    if ((nSocketPort || lpszSocketAddress) && !Bind(nSocketPort, lpszSocketAddress)) {
        int err = WSAGetLastError();
        Close();
        WSASetLastError(err);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Socket(int nSocketType, long lEvent, int nProtocolType, int nAddressFormat) {
    SOCKET s = socket(nAddressFormat, nSocketType, nProtocolType);
    if (s == INVALID_SOCKET) return FALSE;
    // If Attach fails, the new handle is closed right away while the error from AsyncSelect is
    // kept, so no half-registered socket is left behind.
    if (!Attach(s, lEvent)) {
        int err = WSAGetLastError();
        Close();
        WSASetLastError(err);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Attach(SOCKET hSocket, long lEvent) {
    m_hSocket = hSocket;
    registerWithThread();
    // The socket is registered even when lEvent is 0. In that case no notification window is
    // created.
    return lEvent ? AsyncSelect(lEvent) : TRUE;
}

SOCKET CAsyncSocket::Detach() {
    SOCKET s = m_hSocket;
    if (s != INVALID_SOCKET) {
        // Selecting no events cancels the notifications for the handle. The handle itself stays
        // open and goes to the caller.
        WSAAsyncSelect(s, threadSockets().hWnd, 0, 0);
        unregisterFromThread();
    }
    m_hSocket = INVALID_SOCKET;
    return s;
}

BOOL CAsyncSocket::Bind(UINT nSocketPort, const char* lpszSocketAddress) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<u_short>(nSocketPort));
    if (lpszSocketAddress && *lpszSocketAddress) {
        // With an address given, the port is filled in again by resolve together with the resolved
        // address.
        if (!resolve(lpszSocketAddress, nSocketPort, sa)) return FALSE;
    } else {
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    return bind(m_hSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Connect(const char* lpszHostAddress, UINT nHostPort) {
    sockaddr_in sa{};
    if (!resolve(lpszHostAddress, nHostPort, sa)) return FALSE;
    return Connect(reinterpret_cast<SOCKADDR*>(&sa), sizeof sa);
}

BOOL CAsyncSocket::Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen) {
    return connect(m_hSocket, lpSockAddr, nSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog) { return listen(m_hSocket, nConnectionBacklog) != SOCKET_ERROR; }

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr, int* lpSockAddrLen) {
    SOCKET s = accept(m_hSocket, lpSockAddr, lpSockAddrLen);
    if (s == INVALID_SOCKET) return FALSE;
    // The accepted handle is attached to rConnectedSocket on the calling thread, so its
    // notifications arrive at this thread's window under a message number of its own.
    return rConnectedSocket.Attach(s);
}

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort) {
    sockaddr_in sa{};
    int len = sizeof sa;
    if (getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&sa), &len) == SOCKET_ERROR) return FALSE;
    // The address comes back as a dotted IPv4 string, and the port in host byte order.
    rSocketAddress = inet_ntoa(sa.sin_addr);
    rSocketPort = ntohs(sa.sin_port);
    return TRUE;
}

BOOL CAsyncSocket::ShutDown(int nHow) { return shutdown(m_hSocket, nHow) != SOCKET_ERROR; }

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    return recv(m_hSocket, static_cast<char*>(lpBuf), nBufLen, nFlags);
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    return send(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags);
}

BOOL CAsyncSocket::AsyncSelect(long lEvent) {
    HWND hWnd = threadWindow();
    if (!hWnd) {
        WSASetLastError(WSAENOBUFS);
        return FALSE;
    }
    // An lEvent of 0 passes message 0 together with no events, which turns notifications off.
    return WSAAsyncSelect(m_hSocket, hWnd, lEvent ? m_nNotifyMsg : 0, lEvent) != SOCKET_ERROR;
}

BOOL CAsyncSocket::IOCtl(long lCommand, DWORD* lpArgument) {
    // The argument is copied in and out through a u_long, and it is written back only when the
    // call succeeds.
    u_long arg = *lpArgument;
    if (ioctlsocket(m_hSocket, lCommand, &arg) == SOCKET_ERROR) return FALSE;
    *lpArgument = arg;
    return TRUE;
}

BOOL CAsyncSocket::SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel) {
    return setsockopt(m_hSocket, nLevel, nOptionName, static_cast<const char*>(lpOptionValue), nOptionLen) !=
           SOCKET_ERROR;
}

void CAsyncSocket::Close() {
    if (m_hSocket == INVALID_SOCKET) return;
    SOCKET s = m_hSocket;
    // The socket leaves the map before the handle is closed. Notifications still queued for it
    // then find no entry, or find a different handle, and are dropped.
    unregisterFromThread();
    m_hSocket = INVALID_SOCKET;
    closesocket(s);
}
