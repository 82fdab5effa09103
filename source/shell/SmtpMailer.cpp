/*
 * Talks SMTP over a blocking Winsock TCP socket. CSmtpSocket connects with send and receive
 * time-outs, sends whole strings and reads one complete reply at a time, keeping any bytes past
 * that reply for the next read. CSmtpMailer needs Initialise first. Logon asks for the server,
 * resolves its address and the HELO name, and tries one session; Send then opens a new session for
 * each mail and runs MAIL, RCPT and DATA. Each step records either a socket error in m_nError or
 * the server's refusing text in m_strRefusal; reportFailure turns these into one message, and
 * endSession uses them to choose between QUIT and a bare close.
 */
#include "SmtpMailer.h"
#include "SupportMailDlg.h"
#include "RequestMessages.h"
#include "TessarinApp.h"
#include "resource.h"

// ------------------------------------------------------------------ the connection
bool CSmtpSocket::Connect(const sockaddr_in& address, int nTimeoutMs, int* pError) {
    // Reconnecting drops the earlier socket and any bytes left from it, so that a stale reply
    // cannot be read as the new greeting.
    Close();
    m_received.clear();
    m_hSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_hSocket == INVALID_SOCKET) {
        *pError = ::WSAGetLastError();
        return false;
    }
    // A negative time-out becomes 0, which means no time-out both for the socket options and in
    // waitReadable.
    m_nTimeoutMs = nTimeoutMs > 0 ? nTimeoutMs : 0;
    DWORD timeout = (DWORD)m_nTimeoutMs;
    ::setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    ::setsockopt(m_hSocket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    if (::connect(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        *pError = ::WSAGetLastError();
        Close();
        return false;
    }
    return true;
}

bool CSmtpSocket::SendText(const std::string& text, int* pError) {
    size_t sent = 0;
    // send may take only part of the text, so the loop goes on from where it stopped until every
    // byte is out or an error comes.
    while (sent < text.size()) {
        int n = ::send(m_hSocket, text.data() + sent, (int)(text.size() - sent), 0);
        if (n == SOCKET_ERROR) {
            *pError = ::WSAGetLastError();
            return false;
        }
        sent += (size_t)n;
    }
    return true;
}

bool CSmtpSocket::waitReadable(DWORD start, int* pError) const {
    if (m_nTimeoutMs == 0) return true;
    DWORD elapsed = fw::TickCount() - start;
    // For example, with a time-out of 90000 and 2500 ms gone, left is 87500 and tv is 87 s plus
    // 500000 µs. Once the time is spent, left is 0, select is skipped, and n = 0 reports a
    // time-out.
    int left = elapsed < (DWORD)m_nTimeoutMs ? m_nTimeoutMs - (int)elapsed : 0;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_hSocket, &readable);
    timeval tv{left / 1000, (left % 1000) * 1000};
    int n = left > 0 ? ::select(0, &readable, nullptr, nullptr, &tv) : 0;
    if (n == SOCKET_ERROR) {
        *pError = ::WSAGetLastError();
        return false;
    }
    if (n == 0) {
        *pError = WSAETIMEDOUT;
        return false;
    }
    return true;
}

bool CSmtpSocket::ReadReply(SmtpReply& reply, int* pError) {
    reply.Reset();
    // The time-out holds for the whole reply, not for each receive: a server that sends a byte
    // now and then, or a line without end, cannot hold the mailer.
    const DWORD start = fw::TickCount();
    for (;;) {
        // Bytes kept from an earlier receive are fed first. Feed stops at the reply's end, so what
        // follows stays in m_received for the next reply.
        size_t used = reply.Feed(m_received.data(), m_received.size());
        m_received.erase(0, used);
        if (reply.IsComplete()) return true;
        if (reply.IsTooLong()) {
            *pError = WSAEMSGSIZE;
            return false;
        }
        if (!waitReadable(start, pError)) return false;
        char buf[1024];
        int n = ::recv(m_hSocket, buf, sizeof buf, 0);
        if (n == SOCKET_ERROR) {
            *pError = ::WSAGetLastError();
            return false;
        }
        // recv returns 0 when the server closed the connection before the reply was complete.
        if (n == 0) {
            *pError = WSAECONNABORTED;
            return false;
        }
        m_received.append(buf, (size_t)n);
    }
}

bool CSmtpSocket::Close(int* pError) {
    if (m_hSocket == INVALID_SOCKET) return true;
    SOCKET s = m_hSocket;
    // The handle is cleared before closesocket, so that even a failed close leaves the object
    // closed and the destructor does not close it again.
    m_hSocket = INVALID_SOCKET;
    if (::closesocket(s) == SOCKET_ERROR) {
        if (pError) *pError = ::WSAGetLastError();
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ the mailer
CSmtpMailer::CSmtpMailer() {
    CTessarinApp* pApp = GetTessarinApp();
    // Falls back to 90000 ms when there is no application object.
    m_nTimeoutMs = pApp ? pApp->m_prefs.m_nTimeout : 90000;
}

CSmtpMailer::~CSmtpMailer() {
    // WSACleanup is called only after a successful WSAStartup has set m_bStarted.
    if (m_socket.IsOpen()) Logoff();
    if (m_bStarted) ::WSACleanup();
}

int CSmtpMailer::Initialise() {
    WSADATA data;
    if (int rc = ::WSAStartup(MAKEWORD(1, 1), &data)) {
        // The WSAStartup error code is shown as a string resource ID.
        AfxMessageBox((UINT)rc);
        return 0;
    }
    m_bStarted = true;
    return 1;
}

void CSmtpMailer::reportFailure() {
    // A refusal text wins over an error code. A reply line that is too long has its own message,
    // and any other socket error is shown by its code as a string resource ID.
    if (!m_strRefusal.IsEmpty()) ShowRequestMessage(IDS_MAIL_REFUSED, MB_OK, (const char*)m_strRefusal);
    else if (m_nError == WSAEMSGSIZE) AfxMessageBox(IDS_MAIL_LONG_REPLY);
    else AfxMessageBox((UINT)m_nError);
}

bool CSmtpMailer::expect(int nCode, int nOtherCode) {
    SmtpReply reply;
    // A read failure leaves m_strRefusal empty, so reportFailure reports m_nError instead.
    if (!m_socket.ReadReply(reply, &m_nError)) return false;
    if (reply.Code() == nCode || (nOtherCode && reply.Code() == nOtherCode)) return true;
    m_strRefusal = reply.Text();
    // A reply made of one empty line has code 0 and no text, so the refusal reads "0".
    if (m_strRefusal.IsEmpty()) m_strRefusal.Format("%d", reply.Code());
    return false;
}

bool CSmtpMailer::command(const std::string& line, int nCode, int nOtherCode) {
    // If sending fails, no reply is read.
    return m_socket.SendText(line + "\r\n", &m_nError) && expect(nCode, nOtherCode);
}

bool CSmtpMailer::openSession() {
    // Reset for each session, so that an earlier failure does not steer endSession or
    // reportFailure.
    m_nError = 0;
    m_strRefusal.Empty();
    if (!m_socket.Connect(m_address, m_nTimeoutMs, &m_nError)) return false;
    return expect(220) && command("HELO " + m_strHeloName.str(), 250);
}

void CSmtpMailer::quit() {
    // The reply to QUIT is read but not judged: the mail is through or has failed already.
    int error = 0;
    SmtpReply reply;
    // A separate error variable leaves m_nError as it was.
    if (m_socket.SendText("QUIT\r\n", &error)) m_socket.ReadReply(reply, &error);
    if (!m_socket.Close(&error)) AfxMessageBox((UINT)error);
}

void CSmtpMailer::endSession() {
    // After a socket error or a time-out the connection is dropped without a word.
    if (m_socket.IsOpen() && m_nError == 0) quit();
    else m_socket.Close();
}

int CSmtpMailer::Logon() {
    CMailServerDlg dlg(nullptr);
    if (dlg.DoModal() != IDOK || dlg.m_strServer.IsEmpty()) return 0;
    CWaitCursor wait;
    hostent* host = ::gethostbyname(dlg.m_strServer);
    // Only an IPv4 answer with at least one address is used, and the first address is taken.
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) {
        ShowRequestMessage(IDS_MAIL_UNKNOWN_SERVER, MB_OK, (const char*)dlg.m_strServer);
        return 0;
    }
    m_strServer = dlg.m_strServer;
    m_address = sockaddr_in{};
    m_address.sin_family = AF_INET;
    memcpy(&m_address.sin_addr, host->h_addr_list[0], sizeof m_address.sin_addr);
    servent* service = ::getservbyname("mail", "tcp");
    // The s_port that getservbyname returns is already in network order, so only the fallback of
    // 25 needs htons.
    m_address.sin_port = service ? (u_short)service->s_port : htons(25);

    CTessarinApp* pApp = GetTessarinApp();
    pApp->SetKey(HKEY_LOCAL_MACHINE);
    m_strHeloName = pApp->GetProfileStringA("Tessarin", "MailHelo", "");
    if (m_strHeloName.IsEmpty()) {
        char name[256];
        DWORD size = sizeof name;
        // A failed call, or an empty name, falls back to "localhost".
        m_strHeloName = ::GetComputerNameExA(ComputerNameDnsHostname, name, &size) && size ? name : "localhost";
    }
    // The server must take a greeting now; each mail then has a connection of its own.
    bool ok = openSession();
    // The failure is reported before endSession, while m_nError and m_strRefusal still describe
    // the failing step.
    if (!ok) reportFailure();
    endSession();
    return ok ? 1 : 0;
}

int CSmtpMailer::Send() {
    CWaitCursor wait;
    // Addresses go into the commands and the header as they stand: one that could end a
    // command line or the path is refused before anything is sent.
    std::vector<CString> to;
    POSITION pos = m_recipients.GetHeadPosition();
    while (pos) {
        CString address = m_recipients.GetNext(pos);
        address.Trim();
        to.push_back(address);
    }
    // Every address is checked before connecting, so one bad address stops the whole mail with
    // nothing sent.
    for (const CString& address : to)
        if (!IsUsableMailAddress(address)) {
            ShowRequestMessage(IDS_MAIL_BAD_ADDRESS, MB_OK, (const char*)address);
            return 0;
        }
    CString sender = m_strSender;
    sender.Trim();
    if (!IsUsableMailAddress(sender)) {
        ShowRequestMessage(IDS_MAIL_BAD_ADDRESS, MB_OK, (const char*)sender);
        return 0;
    }

    // The steps stop at the first failure: once sent is false, every later command is skipped.
    bool sent = openSession() && command("MAIL FROM:<" + sender.str() + ">", 250);
    // A recipient is accepted on 250 or 251.
    for (size_t i = 0; sent && i < to.size(); ++i) sent = command("RCPT TO:<" + to[i].str() + ">", 250, 251);
    if (sent) {
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        // 354 invites the data. The built text ends with the "." line, after which a 250 confirms
        // that the server took the mail.
        sent = command("DATA", 354) &&
               m_socket.SendText(BuildSmtpData(sender, to, m_strSubject, m_strBody, now, ::GetACP()), &m_nError) &&
               expect(250);
    }
    if (!sent) reportFailure();
    endSession();
    return sent ? 1 : 0;
}

void CSmtpMailer::Logoff() {
    CWaitCursor wait;
    if (m_socket.IsOpen()) quit();
}
