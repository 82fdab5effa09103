#include "AsyncServerSocket.h"
#include "ServerRequest.h"
#include "resource.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

CAsyncServerSocket::CAsyncServerSocket(RequestRecord* pRecord, int nTimeout)
    : m_pRecord(pRecord), m_nTimeout(nTimeout) {
    CreateHeader();
    BuildHeader(*m_pRecord, *m_pHeader);
}

CAsyncServerSocket::~CAsyncServerSocket() {
    StopTimer();
    Close();
    delete m_pHeader;
}

void CAsyncServerSocket::CreateHeader() {
    try {
        m_pHeader = new RequestHeader;
    } catch (const std::bad_alloc&) {
        CString text;
        text.Format(IDS_ERR_NO_HEADER_MEMORY, "AsyncServerSocket", __LINE__);
        AfxShowMessageBox(nullptr, text, nullptr, MB_OK, IDS_ERR_NO_HEADER_MEMORY);
        throw;
    }
}

int CAsyncServerSocket::ReportSocketError() {
    int err = WSAGetLastError();
    if (err >= 10000) AfxMessageBox(static_cast<UINT>(err), MB_OK);
    return err;
}

BOOL CAsyncServerSocket::Connect() {
    m_bExpectingHeader = TRUE;
    m_nExpectedTotal = 0;
    m_bPeerClosed = FALSE;
    m_nReceived = 0;
    m_bComplete = FALSE;
    m_nFailure = 0;

    char* end = nullptr;
    unsigned long port = strtoul(m_pHeader->port, &end, 10);
    bool portValid = end != m_pHeader->port && *end == '\0' && port > 0 && port <= 65535;
    for (;;) {
        if (!Socket(SOCK_STREAM, 0)) {
            ReportSocketError();
            return FALSE;
        }
        DWORD blocking = 0;
        if (!IOCtl(FIONBIO, &blocking)) {
            ReportSocketError();
            Close();
            return FALSE;
        }
        if (!portValid)
            WSASetLastError(WSAEADDRNOTAVAIL);
        else if (CAsyncSocket::Connect(m_pRecord->server, static_cast<UINT>(port)))
            break;
        int err = WSAGetLastError();
        Close();   // the next attempt starts on a fresh socket
        int answer = AfxMessageBox(IDS_ERR_NO_CONNECTION, MB_RETRYCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
        if (answer != IDRETRY) {
            WSASetLastError(err);
            ReportSocketError();
            return FALSE;
        }
    }
    DWORD nonBlocking = 1;
    IOCtl(FIONBIO, &nonBlocking);
    // Header and text go out as two sends: without this the text waits for the header's
    // acknowledgement, which the server may delay.
    BOOL noDelay = TRUE;
    SetSockOpt(TCP_NODELAY, &noDelay, sizeof noDelay, IPPROTO_TCP);
    return TRUE;
}

BOOL CAsyncServerSocket::sendAll(const char* p, int n) {
    while (n > 0) {
        int sent = Send(p, n);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) return FALSE;
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(m_hSocket, &writable);
            timeval tv{m_nTimeout / 1000, (m_nTimeout % 1000) * 1000};
            if (select(0, nullptr, &writable, nullptr, &tv) <= 0) {
                WSASetLastError(WSAETIMEDOUT);
                return FALSE;
            }
            continue;
        }
        p += sent;
        n -= sent;
    }
    return TRUE;
}

BOOL CAsyncServerSocket::SendHeader() {
    DrainInput();
    if (!sendAll(reinterpret_cast<const char*>(m_pHeader), kHeaderSize)) {
        ReportSocketError();
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncServerSocket::SendRequest() {
    if (!sendAll(m_pRecord->text, m_pRecord->length)) {
        ReportSocketError();
        return FALSE;
    }
    return TRUE;
}

void CAsyncServerSocket::DrainInput() {
    std::vector<char> scratch(kDrainBuffer);
    DWORD pending = 0;
    while (IOCtl(FIONREAD, &pending) && pending > 0) {
        if (Receive(scratch.data(), kDrainBuffer) <= 0) break;
    }
}

BOOL CAsyncServerSocket::StartTimer() {
    StopTimer();
    m_nTimer = SetTimer(nullptr, 0, static_cast<UINT>(m_nTimeout > 0 ? m_nTimeout : USER_TIMER_MINIMUM), nullptr);
    return m_nTimer != 0;
}

void CAsyncServerSocket::StopTimer() {
    if (m_nTimer) KillTimer(nullptr, m_nTimer);
    m_nTimer = 0;
}

void CAsyncServerSocket::giveUp() {
    DrainInput();
    m_nReceived = 0;
    m_reply.Close();
    m_nCapacity = 0;
}

int CAsyncServerSocket::WaitForReply() {
    if (!AsyncSelect(FD_READ | FD_CLOSE)) {
        ReportSocketError();
        return 0;
    }
    CString pdfsrv;
    pdfsrv.LoadString(IDS_SERVICE_PDFSRV);
    // Document bytes are fetched while a document is shown: no wait cursor for them.
    bool waitCursor = pdfsrv.IsEmpty() || pdfsrv != m_pHeader->service;
    CWinThread* pThread = AfxGetThread();
    CWinApp* pApp = AfxGetApp();
    // Without a timer nothing would end a wait for a reply that never comes.
    if (!StartTimer()) finish(REQ_NO_REPLY);
    for (;;) {
        if (waitCursor && pApp) {
            // Message handling must not leave an arrow cursor behind.
            pApp->BeginWaitCursor();
            pApp->EndWaitCursor();
        }
        if (m_bComplete) {
            StopTimer();
            if (m_nFailure) {
                int failure = m_nFailure;
                giveUp();
                return failure == REQ_NO_MEMORY ? REQ_NO_MEMORY : 0;
            }
            if (m_nReceived < kHeaderSize) return 0;
            m_nReceived -= kHeaderSize;
            return 1;
        }
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Leave the quit for the loop that owns it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            StopTimer();
            giveUp();
            return 0;
        }
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && m_nTimer && msg.wParam == m_nTimer) {
            StopTimer();
            if (!AsyncSelect(0)) {
                ReportSocketError();
                return 0;
            }
            MessageBeep(MB_ICONASTERISK);
            bool retry = false;
            if (m_bPeerClosed)
                AfxMessageBox(IDS_WSAECONNRESET, MB_OK | MB_ICONINFORMATION);
            else
                retry = AfxMessageBox(IDS_ERR_NO_REPLY, MB_RETRYCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDRETRY;
            if (!retry) {
                giveUp();
                return 0;
            }
            if (!StartTimer() || !AsyncSelect(FD_READ | FD_CLOSE)) {
                StopTimer();
                ReportSocketError();
                return 0;
            }
            continue;
        }
        // The thread's own handlers and the windows' pre-translation come first, as in every
        // message loop of the program.
        if (pThread && pThread->PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

BOOL CAsyncServerSocket::AppendReply(const BYTE* pData, int nCount) {
    try {
        SIZE_T need = static_cast<SIZE_T>(m_nReceived) + static_cast<SIZE_T>(nCount);
        if (need > m_nCapacity) {
            // Grow by doubling, never past the announced total, so a large reply costs few copies.
            SIZE_T target = need > 2 * m_nCapacity ? need : 2 * m_nCapacity;
            if (!m_bExpectingHeader && static_cast<SIZE_T>(m_nExpectedTotal) >= need &&
                target > static_cast<SIZE_T>(m_nExpectedTotal))
                target = static_cast<SIZE_T>(m_nExpectedTotal);
            m_reply.SetLength(target);
            m_reply.SetLength(static_cast<SIZE_T>(m_nReceived));
            m_nCapacity = target;
        }
        m_reply.Write(pData, static_cast<UINT>(nCount));
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
}

void CAsyncServerSocket::finish(int nFailure) {
    m_nFailure = nFailure;
    m_bComplete = TRUE;
}

// Reads what has arrived; decides whether the reply is complete, failed, or still coming.
void CAsyncServerSocket::readAvailable() {
    if (m_bComplete) return;
    std::vector<BYTE> chunk(kChunk);
    int got = 0;
    for (;;) {
        got = Receive(chunk.data(), kChunk);
        if (got <= 0) break;
        if (!AppendReply(chunk.data(), got)) {
            m_reply.Close();
            m_nCapacity = 0;
            m_nReceived = 0;
            finish(REQ_NO_MEMORY);
            return;
        }
        m_nReceived += got;
        if (m_bExpectingHeader && m_nReceived >= kHeaderSize) {
            int32_t length = ReplyBodyLength(m_reply.GetBuffer());
            if (length < 0) {
                finish(REQ_NO_REPLY);
                return;
            }
            m_nExpectedTotal = kHeaderSize + static_cast<long long>(length);
            m_bExpectingHeader = FALSE;
        }
        if (!m_bExpectingHeader) {
            if (m_nReceived > m_nExpectedTotal) {   // more than the header announced
                finish(REQ_NO_REPLY);
                return;
            }
            if (m_nReceived == m_nExpectedTotal) {
                finish(0);
                return;
            }
        }
    }
    if (got == 0) {
        // The server closed before the announced bytes were all there.
        m_bPeerClosed = TRUE;
        finish(REQ_NO_REPLY);
        return;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        ReportSocketError();
        finish(REQ_NO_REPLY);
        return;
    }
    StartTimer();
}


void CAsyncServerSocket::OnReceive(int nErrorCode) {
    StopTimer();
    CAsyncSocket::OnReceive(nErrorCode);
    readAvailable();
}

void CAsyncServerSocket::OnClose(int nErrorCode) {
    m_bPeerClosed = TRUE;
    if (m_bComplete) return;
    StopTimer();
    // Bytes may still wait behind the close; nothing more comes after them.
    readAvailable();
    if (!m_bComplete) finish(REQ_NO_REPLY);
}

const BYTE* CAsyncServerSocket::GetReply() {
    if (m_reply.GetLength() < kHeaderSize) return nullptr;
    return m_reply.GetBuffer() + kHeaderSize;
}
