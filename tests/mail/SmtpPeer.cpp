/*
 * Plays the server side of an SMTP dialogue for tests, and points the system services file's
 * "mail" entry at the peer's port. The LoopbackServer hands each accepted socket to accepted,
 * which clears leftover input and runs serve. serve greets the client, reads CR LF lines through
 * readLine, records each command and each unstuffed message under m_mutex, and answers from a
 * fixed set of replies. Refuse and GiveBadReply set up refusals and a misbehaving reply
 * beforehand, and Commands and Messages take copies afterwards, all under the same mutex because
 * serve runs from the server's callback. MailService rewrites the services file when it is built
 * and writes the saved text back when it is destroyed.
 */
#include "SmtpPeer.h"
#include <windows.h>
#include <fstream>
#include <iterator>

SmtpPeer::SmtpPeer() = default;
// m_server is declared last, so it is destroyed first, before the set, vectors and mutex that its
// accepted callback uses.
SmtpPeer::~SmtpPeer() = default;

void SmtpPeer::Refuse(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Held in a set, so refusing an address twice is the same as refusing it once; serve compares
    // the text between "RCPT TO:<" and the first '>' exactly, case included.
    m_refused.insert(address);
}

void SmtpPeer::GiveBadReply(BadReply kind, const std::string& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one bad reply is held: a second call replaces the first, and nothing clears m_bad, so
    // it stays in force for every later connection to this peer.
    m_bad = true;
    m_badKind = kind;
    m_badAt = command;
}

std::vector<std::string> SmtpPeer::Commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::string> SmtpPeer::Messages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

namespace {
// Case-insensitive, and only the prefix's own length is compared, so "helo x" matches "HELO ".
bool startsWith(const std::string& s, const char* prefix) { return _strnicmp(s.c_str(), prefix, strlen(prefix)) == 0; }
} // namespace

void SmtpPeer::accepted(SOCKET s) {
    // Clearing m_pending keeps bytes left over from the previous connection from being read as
    // this one's first line.
    m_pending.clear();
    serve(s);
}

bool SmtpPeer::readLine(SOCKET s, std::string& line) {
    for (;;) {
        size_t lf = m_pending.find('\n');
        if (lf != std::string::npos) {
            line = m_pending.substr(0, lf);
            m_pending.erase(0, lf + 1);
            // A line with no CR before its LF is still returned whole but sets m_bareLineFeed; a
            // line that had a CR loses it, so callers never see a line end.
            if (line.empty() || line.back() != '\r') m_bareLineFeed = true;
            else line.pop_back();
            return true;
        }
        // Checked on every round, so a stop ends the read even while the client sends nothing;
        // when Readable reports no data, the loop comes back to this check.
        if (m_server.Stopping()) return false;
        if (!LoopbackServer::Readable(s)) continue;
        char buf[512];
        int n = recv(s, buf, sizeof buf, 0);
        // Zero (the peer closed) or an error ends the reading, and any partial line still in
        // m_pending is dropped.
        if (n <= 0) return false;
        m_pending.append(buf, (size_t)n);
    }
}

void SmtpPeer::reply(SOCKET s, const std::string& text) {
    std::string line = text + "\r\n";
    send(s, line.data(), (int)line.size(), 0);
}

bool SmtpPeer::badReplyAt(SOCKET s, const std::string& command, bool greeting) {
    BadReply kind;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Fires only for the case it was set for: an empty m_badAt means the greeting, and any
        // other text means the first command that begins with it.
        if (!m_bad || greeting != m_badAt.empty() || (!greeting && !startsWith(command, m_badAt.c_str()))) return false;
        kind = m_badKind;
    }
    std::string text = "250 ";
    size_t total = 0;
    // Stops after ten seconds, after 32 MB (32u << 20 = 33554432 bytes), on a failed send or when
    // the server stops. No CR LF is ever sent, so the client never gets a complete line.
    for (DWORD start = GetTickCount(); !m_server.Stopping() && GetTickCount() - start < 10000 && total < (32u << 20);) {
        if (kind == BadReply::EndlessLine) {
            // The first send is "250 " padded with 4092 x's to 4096 bytes; each later send is 4096
            // x's.
            text.resize(4096, 'x');
        } else {
            // Trickle sends "250 x" first and then one x every 50 ms, so at most about 200 sends
            // fit into the ten seconds.
            Sleep(50);
            text += 'x';
        }
        if (send(s, text.data(), (int)text.size(), 0) == SOCKET_ERROR) break;
        total += text.size();
        text.clear();
    }
    // Returns true even when the loop sent nothing, so the caller ends the dialogue without giving
    // another reply.
    return true;
}

void SmtpPeer::serve(SOCKET s) {
    if (m_silent) {
        std::string ignored;
        while (readLine(s, ignored)) {
        }
        return;
    }
    if (badReplyAt(s, std::string(), true)) return;
    // A greeting of two lines, as servers often give.
    reply(s, "220-peer.test ESMTP");
    reply(s, "220 ready");
    std::string line;
    while (readLine(s, line)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the bad-reply check, so a command that is answered with the bad
            // reply still appears in Commands.
            m_commands.push_back(line);
        }
        if (badReplyAt(s, line)) return;
        if (startsWith(line, "HELO ") || startsWith(line, "EHLO ")) {
            reply(s, "250 peer.test");
        } else if (startsWith(line, "MAIL FROM:<")) {
            reply(s, "250 2.1.0 ok");
        } else if (startsWith(line, "RCPT TO:<")) {
            // 9 is the length of "RCPT TO:<". For "RCPT TO:<b@x>" the '>' is at index 12, which
            // gives the 3 bytes "b@x"; with no '>', the rest of the line is taken.
            std::string address = line.substr(9, line.find('>') == std::string::npos ? std::string::npos : line.find('>') - 9);
            bool refused;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                refused = m_refused.count(address) != 0;
            }
            if (refused) reply(s, "550 5.1.1 <" + address + "> no such user");
            else reply(s, "250 2.1.5 ok");
        } else if (line == "DATA") {
            reply(s, "354 go ahead");
            std::string message, dataLine;
            while (readLine(s, dataLine) && dataLine != ".") {
                // Undoes dot-stuffing, so "..two" is stored as ".two", and a lone "." ends the
                // data. Each line is stored with CR LF appended, whatever ending it arrived with.
                if (!dataLine.empty() && dataLine[0] == '.') dataLine.erase(0, 1);
                message += dataLine + "\r\n";
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Stored before the check below, so a bad reply at "." leaves the message kept
                // even though the client never saw a 250.
                m_messages.push_back(message);
            }
            if (badReplyAt(s, ".")) return;
            reply(s, "250 2.0.0 queued");
        } else if (line == "QUIT") {
            reply(s, "221 bye");
            return;
        } else {
            reply(s, "500 5.5.1 unknown command");
        }
    }
}

MailService::MailService(unsigned short port) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    m_path = std::string(system) + "\\drivers\\etc\\services";
    // A line left by a run that did not end cleanly is dropped: the first "mail" line counts.
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    // getline in binary mode keeps each line's CR, so appending "\n" restores the CR LF; lines
    // starting with "mail " are dropped, and the match is case-sensitive.
    while (std::getline(in, line))
        if (line.compare(0, 5, "mail ") != 0) m_original += line + "\n";
    in.close();
    std::ofstream out(m_path, std::ios::binary);
    // Truncates the file and writes the kept lines plus one mail entry for the given port.
    out << m_original << "mail " << port << "/tcp\r\n";
}

// Writes back the text read at construction, which has every "mail " line removed.
MailService::~MailService() { std::ofstream(m_path, std::ios::binary) << m_original; }
