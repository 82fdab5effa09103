/*
 * Turns one request text into a TCP exchange with the document server. BuildRequestRecord fills a
 * RequestRecord from the connection settings and the text; Execute then makes a socket over that
 * record, connects, and sends the header and text. GetResult waits on the same socket and keeps
 * the reply it takes, so later calls hand out that body without waiting again. The socket holds a
 * pointer to the record, so the record must live at least as long as the socket. Each failure
 * leaves a message number for GetFailureMessage, except when the wait was abandoned.
 */
#include "TcpServerRequest.h"
#include "AsyncServerSocket.h"
#include "TessarinApp.h"
#include "resource.h"
#include <cstring>
#include <new>

namespace {
// Shows the standard out-of-memory message where a std::bad_alloc is caught, so the user sees the
// same text as for the framework's own memory exceptions.
void reportOutOfMemory() {
    CMemoryException e;
    e.ReportError();
}
} // namespace

CTcpServerRequest::CTcpServerRequest(const char* lpszRequest, int nCode, int nServiceString)
    : CServerRequest(lpszRequest, nCode, nServiceString) {}

CTcpServerRequest::~CTcpServerRequest() {
    // Members are destroyed in reverse order of declaration, which would free m_pRecord before
    // m_pSocket; resetting here reverses that.
    m_pSocket.reset();   // closes the connection before the record it was built from goes
}

// The record is allocated on the first call and reused by later ones. An empty ServerIP or
// ServerPort returns -6 before any field is written. For the text "5204;", length is 5 and 6 bytes
// are copied, terminator included.
int CTcpServerRequest::BuildRequestRecord() {
    if (!m_pRecord) {
        try {
            m_pRecord = std::make_unique<RequestRecord>();
        } catch (const std::bad_alloc&) {
            reportOutOfMemory();
            return REQ_NO_MEMORY;
        }
    }
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return REQ_NO_SERVER;
    const CPreferences& prefs = pApp->m_prefs;
    if (prefs.m_strServerIP.IsEmpty() || prefs.m_strServerPort.IsEmpty()) return REQ_NO_SERVER;

    RequestRecord& r = *m_pRecord;
    r.code = m_nRequestCode;
    CopyHeaderField(r.host, prefs.m_strServerIP);
    CopyHeaderField(r.reserved, "");
    CopyHeaderField(r.port, prefs.m_strServerPort);
    CString text;
    text.LoadString(static_cast<UINT>(m_nServiceString));
    CopyHeaderField(r.service, text);
    text.LoadString(IDS_TRANSPORT_TCP);
    CopyHeaderField(r.transport, text);
    r.server = prefs.m_strServerIP;
    r.length = static_cast<int32_t>(strlen(m_szRequest));
    r.text.reset();
    try {
        r.text.reset(new char[r.length + 1]);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return REQ_FAILED;
    }
    memcpy(r.text.get(), m_szRequest, static_cast<size_t>(r.length) + 1);
    return REQ_OK;
}

std::unique_ptr<CAsyncServerSocket> CTcpServerRequest::CreateSocket(RequestRecord* pRecord, int nTimeout) {
    return std::make_unique<CAsyncServerSocket>(pRecord, nTimeout);
}

int CTcpServerRequest::Execute() {
    m_nFailureMessage = 0;
    m_nExecuteResult = BuildRequestRecord();
    if (m_nExecuteResult != REQ_OK) {
        if (m_nExecuteResult == REQ_NO_SERVER) m_nFailureMessage = IDS_REQFAIL_NO_SERVER;
        return m_nExecuteResult;
    }

    // Closes any earlier connection first, so the object never holds more than one.
    m_pSocket.reset();
    try {
        m_pSocket = CreateSocket(m_pRecord.get(), GetTessarinApp()->m_prefs.m_nTimeout);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return m_nExecuteResult = REQ_NO_MEMORY;
    } catch (CMemoryException* e) {
        e->ReportError();
        e->Delete();
        return m_nExecuteResult = REQ_NO_MEMORY;
    } catch (CException* e) {
        e->Delete();
        m_nFailureMessage = IDS_REQFAIL_CONNECTION;
        return m_nExecuteResult = REQ_SOCKET_EXCEPTION;
    } catch (...) {
        m_nFailureMessage = IDS_REQFAIL_CONNECTION;
        return m_nExecuteResult = REQ_SOCKET_EXCEPTION;
    }
    m_pSocket->AbandonWhen(m_hAbandon);
    // After a failure here, the message is set only when the socket was not abandoned, because an
    // abandoned request must stay silent.
    if (!m_pSocket->Connect()) m_nExecuteResult = REQ_NO_CONNECTION;
    else if (!m_pSocket->SendHeader() || !m_pSocket->SendRequest()) m_nExecuteResult = REQ_SEND_FAILED;
    else return m_nExecuteResult = REQ_OK;
    if (!m_pSocket->WasAbandoned()) m_nFailureMessage = IDS_REQFAIL_CONNECTION;
    return m_nExecuteResult;
}

int CTcpServerRequest::GetResult(char** ppReply) {
    // A null pointer gives 0 and leaves nothing to write to.
    if (!ppReply) return REQ_FAILED;
    *ppReply = nullptr;
    if (m_pReply) {
        *ppReply = m_pReply->Data();
        return m_nReplyLength;
    }
    // Nothing was sent: no reply can come, so there is nothing to wait for.
    if (m_nExecuteResult != REQ_OK || !m_pSocket) return REQ_NO_REPLY;
    // 1 means the whole reply arrived; memory failures are reported here, and any other result
    // takes the socket's own reason.
    int wait = m_pSocket->WaitForReply();
    if (wait == REQ_NO_MEMORY) {
        reportOutOfMemory();
        return REQ_NO_MEMORY;
    }
    if (wait != 1) {
        m_nFailureMessage = m_pSocket->GetFailureMessage();
        return REQ_NO_REPLY;
    }
    // The body stays in the buffer it was read into.
    m_nReplyLength = static_cast<int>(m_pSocket->GetReceived());
    m_pReply = m_pSocket->TakeReply();
    if (!m_pReply) return REQ_NO_REPLY;
    *ppReply = m_pReply->Data();
    return m_nReplyLength;
}

// Gives false when Execute never created a socket.
bool CTcpServerRequest::WasCancelled() const { return m_pSocket && m_pSocket->WasCancelled(); }
