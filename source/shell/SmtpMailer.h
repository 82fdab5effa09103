// CSmtpMailer: sends by speaking SMTP to a server whose name the user gives at log-on. Each mail
// goes over a connection of its own: greeting, HELO, MAIL, RCPT, DATA and QUIT, every reply read
// whole within the request time-out, its lines no longer than SMTP allows, and judged by its code.
#pragma once
#include "Mailer.h"
#include "SmtpMessage.h"
#include <winsock2.h>

// One connection to the mail server; the socket is closed with the object.
class CSmtpSocket {
public:
    CSmtpSocket() = default;
    ~CSmtpSocket() { Close(); }
    CSmtpSocket(const CSmtpSocket&) = delete;
    CSmtpSocket& operator=(const CSmtpSocket&) = delete;

    // Connects with send and receive time-outs of nTimeoutMs; false with the error in *pError.
    bool Connect(const sockaddr_in& address, int nTimeoutMs, int* pError);
    bool SendText(const std::string& text, int* pError);
    // Reads one whole reply within the time-out, however its bytes arrive; false with the error
    // in *pError: a closed connection is an abort, a line longer than SMTP allows WSAEMSGSIZE.
    bool ReadReply(SmtpReply& reply, int* pError);
    // Closes the socket; false with the error in *pError when closing failed.
    bool Close(int* pError = nullptr);
    bool IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    operator SOCKET() const { return m_hSocket; }

private:
    // Waits until the socket is readable, up to the time-out counted from start.
    bool waitReadable(DWORD start, int* pError) const;

    SOCKET m_hSocket = INVALID_SOCKET;
    int m_nTimeoutMs = 0;     // 0: no time-out
    std::string m_received;   // bytes after the last reply read
};

class CSmtpMailer : public CMailer {
public:
    CSmtpMailer();
    ~CSmtpMailer() override;
    // Says QUIT on a connection still open and closes it.
    void Logoff() override;
    // Asks for the server, resolves its name and checks that it takes a greeting.
    int Logon() override;
    int Send() override;
    // Starts Windows Sockets 1.1.
    int Initialise() override;

    CSmtpSocket m_socket;
    CString m_strServer;
    sockaddr_in m_address{};
    int m_nTimeoutMs;
    // The word of the HELO greeting: the installation's MailHelo, or this computer's name.
    CString m_strHeloName;

private:
    // The failure of the last dialogue step: a socket error, or the server's refusing reply.
    int m_nError = 0;
    CString m_strRefusal;
    bool m_bStarted = false;

    bool openSession();
    // Sends a command line (CR LF added) and wants a reply whose code is one of the two given.
    bool command(const std::string& line, int nCode, int nOtherCode = 0);
    bool expect(int nCode, int nOtherCode = 0);
    void quit();
    void endSession();
    void reportFailure();
};
