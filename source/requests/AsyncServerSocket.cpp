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
}

void CAsyncServerSocket::CreateHeader() {
    try {
        m_pHeader = std::make_unique<RequestHeader>();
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
    m_nExpectedTotal = 0;
    m_bPeerClosed = FALSE;
    m_nReceived = 0;
    m_pReply.reset();
    m_bComplete = FALSE;
    m_nFailure = 0;
    m_nFailureMessage = 0;
    m_bCancelled = false;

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
        if (WasAbandoned()) return FALSE;
        int answer = AfxMessageBox(IDS_ERR_NO_CONNECTION, MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2);
        if (answer != IDRETRY) {
            m_bCancelled = answer == IDCANCEL;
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
    if (!sendAll(reinterpret_cast<const char*>(m_pHeader.get()), kHeaderSize)) {
        ReportSocketError();
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncServerSocket::SendRequest() {
    if (!sendAll(m_pRecord->text.get(), m_pRecord->length)) {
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

// The timer ends a silence of the time-out; once the reply arrives it also ends the time-out
// allowed for the whole of it, so a server that sends a byte now and then cannot hold the wait.
BOOL CAsyncServerSocket::StartTimer() {
    StopTimer();
    DWORD period = static_cast<DWORD>(m_nTimeout > 0 ? m_nTimeout : USER_TIMER_MINIMUM);
    if (m_nReceived > 0) {
        DWORD arriving = fw::TickCount() - m_nArrivingSince;
        DWORD left = arriving < period ? period - arriving : 0;
        if (left < period) period = left < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : left;
    }
    m_nTimer = SetTimer(nullptr, 0, period, nullptr);
    return m_nTimer != 0;
}

void CAsyncServerSocket::StopTimer() {
    if (m_nTimer) KillTimer(nullptr, m_nTimer);
    m_nTimer = 0;
}

void CAsyncServerSocket::giveUp() {
    DrainInput();
    m_nReceived = 0;
    m_pReply.reset();
}

int CAsyncServerSocket::WaitForReply() {
    m_nFailureMessage = 0;
    m_bCancelled = false;
    if (!AsyncSelect(FD_READ | FD_CLOSE)) {
        ReportSocketError();
        m_nFailureMessage = IDS_REQFAIL_CONNECTION;
        return 0;
    }
    CString pdfsrv;
    pdfsrv.LoadString(IDS_SERVICE_PDFSRV);
    // Document bytes are fetched while a document is shown: no wait cursor for them.
    bool waitCursor = pdfsrv.IsEmpty() || pdfsrv != m_pHeader->service;
    CWinApp* pApp = AfxGetApp();
    // Counts as a wait of the thread: a close that comes meanwhile is kept, and a close of the
    // program (or of the window that asked) gives the reply up.
    fw::PumpingWait pump;
    m_pPump = &pump;
    struct PumpGone {
        const fw::PumpingWait*& p;
        ~PumpGone() { p = nullptr; }
    } gone{m_pPump};
    // Without a timer nothing would end a wait for a reply that never comes.
    if (!StartTimer()) finish(REQ_NO_REPLY, IDS_REQFAIL_CONNECTION);
    // A connection that died before the selection (a reset) is not always notified: look once.
    readAvailable();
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
            if (m_nReceived < kHeaderSize) {
                m_nFailureMessage = IDS_REQFAIL_LENGTH;
                return 0;
            }
            m_nReceived -= kHeaderSize;
            return 1;
        }
        if (WasAbandoned() || pump.QuitArrived()) {
            // Whoever waited has gone, or the program is ending: no box, no reply. A quit is
            // left for the loop that owns it.
            StopTimer();
            AsyncSelect(0);
            giveUp();
            m_nFailureMessage = 0;
            return 0;
        }
        MSG msg;
        if (!pump.Next(msg, m_hAbandon ? 1 : 0, &m_hAbandon)) continue;
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && m_nTimer && msg.wParam == m_nTimer) {
            StopTimer();
            if (!AsyncSelect(0)) {
                ReportSocketError();
                m_nFailureMessage = IDS_REQFAIL_CONNECTION;
                return 0;
            }
            if (WasAbandoned()) continue;
            MessageBeep(MB_ICONASTERISK);
            bool retry = false;
            if (m_bPeerClosed) {
                AfxMessageBox(IDS_WSAECONNRESET, MB_OK | MB_ICONINFORMATION);
            } else {
                int answer = AfxMessageBox(IDS_ERR_NO_REPLY, MB_RETRYCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
                retry = answer == IDRETRY;
                m_bCancelled = answer == IDCANCEL;
            }
            if (!retry) {
                giveUp();
                m_nFailureMessage = m_bPeerClosed ? IDS_REQFAIL_CUT : IDS_REQFAIL_TIMEOUT;
                return 0;
            }
            m_nArrivingSince = fw::TickCount();
            if (!StartTimer() || !AsyncSelect(FD_READ | FD_CLOSE)) {
                StopTimer();
                ReportSocketError();
                m_nFailureMessage = IDS_REQFAIL_CONNECTION;
                return 0;
            }
            readAvailable();
            continue;
        }
        pump.Dispatch(msg);
    }
}

std::unique_ptr<ReplyBuffer> CAsyncServerSocket::AllocateReply(size_t nLength) {
    std::unique_ptr<ReplyBuffer> buffer(new (std::nothrow) ReplyBuffer);
    if (!buffer || !buffer->Reserve(nLength)) return nullptr;
    return buffer;
}

void CAsyncServerSocket::finish(int nFailure, UINT nMessage) {
    m_nFailure = nFailure;
    m_nFailureMessage = nMessage;
    m_bComplete = TRUE;
}

bool CAsyncServerSocket::wasReset() {
    WSAPOLLFD state{m_hSocket, POLLRDNORM, 0};
    return WSAPoll(&state, 1, 0) == 1 && (state.revents & POLLERR);
}

// Receives into the reply header, then straight into the body buffer that the header's length
// asks for, then one byte more to see whether the server sent more than it announced. Returns
// what Receive returned.
int CAsyncServerSocket::receiveNext() {
    if (m_nReceived < kHeaderSize)
        return Receive(m_replyHeader + m_nReceived, static_cast<int>(kHeaderSize - m_nReceived));
    long long left = m_nExpectedTotal - m_nReceived;
    if (left > 0) {
        size_t at = static_cast<size_t>(m_nReceived - kHeaderSize);
        size_t room = m_pReply->Committed() - at;
        if (static_cast<unsigned long long>(left) < room) room = static_cast<size_t>(left);
        return Receive(m_pReply->Data() + at, static_cast<int>(room));
    }
    char extra;
    return Receive(&extra, 1);
}

// Commits the next part of the body buffer when the bytes received so far fill what is
// committed: the body, and at its end the terminator.
bool CAsyncServerSocket::commitAhead() {
    size_t at = static_cast<size_t>(m_nReceived - kHeaderSize);
    if (at < m_pReply->Committed()) return true;
    size_t end = m_pReply->Reserved() - at > kCommitStep ? at + kCommitStep : m_pReply->Reserved();
    return m_pReply->CommitTo(end);
}

// Reads what has arrived; decides whether the reply is complete, failed, or still coming.
void CAsyncServerSocket::readAvailable() {
    if (m_bComplete) return;
    int got = 0;
    for (;;) {
        bool whole = m_nReceived >= kHeaderSize && m_nReceived == m_nExpectedTotal;
        if (m_nReceived >= kHeaderSize && !commitAhead()) {
            finish(REQ_NO_MEMORY);
            return;
        }
        got = receiveNext();
        if (whole) {
            // Bytes behind the announced ones make the reply wrong; a close or nothing more
            // (for now) leaves it whole.
            if (got > 0) finish(REQ_NO_REPLY, IDS_REQFAIL_LENGTH);
            else finish(0);
            return;
        }
        if (got <= 0) break;
        if (m_nReceived == 0) m_nArrivingSince = fw::TickCount();
        m_nReceived += got;
        if (m_nReceived == kHeaderSize) {
            int32_t length = ReplyBodyLength(m_replyHeader);
            if (length < 0) {
                finish(REQ_NO_REPLY, IDS_REQFAIL_LENGTH);
                return;
            }
            m_pReply = AllocateReply(static_cast<size_t>(length));
            if (!m_pReply) {
                finish(REQ_NO_MEMORY);
                return;
            }
            m_nExpectedTotal = kHeaderSize + static_cast<long long>(length);
        }
    }
    if (got == 0) {
        // The server closed before the announced bytes were all there. A reset reads as a close
        // here; the socket's state tells it apart, and the user is told.
        m_bPeerClosed = TRUE;
        if (wasReset()) {
            WSASetLastError(WSAECONNRESET);
            ReportSocketError();
        }
        finish(REQ_NO_REPLY, IDS_REQFAIL_CUT);
        return;
    }
    int err = WSAGetLastError();
    if (err != WSAEWOULDBLOCK) {
        ReportSocketError();
        bool ended = err == WSAECONNRESET || err == WSAECONNABORTED;
        finish(REQ_NO_REPLY, ended ? IDS_REQFAIL_CUT : IDS_REQFAIL_CONNECTION);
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
    if (!m_bComplete) finish(REQ_NO_REPLY, IDS_REQFAIL_CUT);
}

std::unique_ptr<ReplyBuffer> CAsyncServerSocket::TakeReply() {
    return std::move(m_pReply);
}
