// A mail server for tests: listens on 127.0.0.1, speaks the server's side of SMTP on one
// connection at a time, checks that every line the client sends ends with CR LF, undoes the
// dot-stuffing of the message data and keeps each message and every command it was given.
#pragma once
#include <winsock2.h>
#include "LoopbackServer.h"
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class SmtpPeer {
public:
    SmtpPeer();
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    unsigned short Port() const { return m_server.Port(); }
    // Recipients refused at RCPT with a 550 reply.
    void Refuse(const std::string& address);
    // No greeting and no reply: the server keeps the connection and says nothing.
    void BeSilent() { m_silent = true; }
    // A reply that never ends: one line without end as fast as it goes, or one that trickles in
    // a byte at a time. Each is given for at most ten seconds (or 32 MB), then the server hangs up.
    enum class BadReply { EndlessLine, Trickle };
    // Gives the bad reply in place of the greeting (command "") or of the reply to the command
    // that begins with the text ("." for the end of the message data).
    void GiveBadReply(BadReply kind, const std::string& command);

    int Connections() const { return m_server.Connections(); }
    std::vector<std::string> Commands();   // every command line, without its CR LF
    std::vector<std::string> Messages();   // the data of each accepted mail, line ends as received
    bool BareLineFeedSeen() const { return m_bareLineFeed; }

private:
    void accepted(SOCKET s);
    void serve(SOCKET s);
    bool readLine(SOCKET s, std::string& line);
    void reply(SOCKET s, const std::string& text);
    // True, after giving the bad reply, when it stands in place of the reply to the command.
    bool badReplyAt(SOCKET s, const std::string& command, bool greeting = false);

    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_bareLineFeed{false};
    std::mutex m_mutex;
    std::set<std::string> m_refused;
    bool m_bad = false;
    BadReply m_badKind = BadReply::EndlessLine;
    std::string m_badAt;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_messages;
    std::string m_pending;
    LoopbackServer m_server{[this](SOCKET s) { accepted(s); }};   // last: its thread ends first
};

// Points the service "mail" of this prefix's services list at a port, and takes it away again.
class MailService {
public:
    explicit MailService(unsigned short port);
    ~MailService();
private:
    std::string m_path;
    std::string m_original;
};
