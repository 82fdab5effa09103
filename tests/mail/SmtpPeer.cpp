#include "SmtpPeer.h"
#include <windows.h>
#include <fstream>
#include <iterator>

SmtpPeer::SmtpPeer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    int len = sizeof sa;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    listen(m_listener, 8);
    m_thread = std::thread([this] { run(); });
}

SmtpPeer::~SmtpPeer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    closesocket(m_listener);
    WSACleanup();
}

void SmtpPeer::Refuse(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refused.insert(address);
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
bool readable(SOCKET s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{0, 50000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}
bool startsWith(const std::string& s, const char* prefix) { return _strnicmp(s.c_str(), prefix, strlen(prefix)) == 0; }
} // namespace

void SmtpPeer::run() {
    while (!m_stop) {
        if (!readable(m_listener)) continue;
        SOCKET s = accept(m_listener, nullptr, nullptr);
        if (s == INVALID_SOCKET) continue;
        ++m_connections;
        m_pending.clear();
        serve(s);
        closesocket(s);
    }
}

bool SmtpPeer::readLine(SOCKET s, std::string& line) {
    for (;;) {
        size_t lf = m_pending.find('\n');
        if (lf != std::string::npos) {
            line = m_pending.substr(0, lf);
            m_pending.erase(0, lf + 1);
            if (line.empty() || line.back() != '\r') m_bareLineFeed = true;
            else line.pop_back();
            return true;
        }
        if (m_stop) return false;
        if (!readable(s)) continue;
        char buf[512];
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) return false;
        m_pending.append(buf, (size_t)n);
    }
}

void SmtpPeer::reply(SOCKET s, const std::string& text) {
    std::string line = text + "\r\n";
    send(s, line.data(), (int)line.size(), 0);
}

void SmtpPeer::serve(SOCKET s) {
    if (m_silent) {
        std::string ignored;
        while (readLine(s, ignored)) {
        }
        return;
    }
    // A greeting of two lines, as servers often give.
    reply(s, "220-peer.test ESMTP");
    reply(s, "220 ready");
    std::string line;
    while (readLine(s, line)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(line);
        }
        if (startsWith(line, "HELO ") || startsWith(line, "EHLO ")) {
            reply(s, "250 peer.test");
        } else if (startsWith(line, "MAIL FROM:<")) {
            reply(s, "250 2.1.0 ok");
        } else if (startsWith(line, "RCPT TO:<")) {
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
                if (!dataLine.empty() && dataLine[0] == '.') dataLine.erase(0, 1);
                message += dataLine + "\r\n";
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_messages.push_back(message);
            }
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
    while (std::getline(in, line))
        if (line.compare(0, 5, "mail ") != 0) m_original += line + "\n";
    in.close();
    std::ofstream out(m_path, std::ios::binary);
    out << m_original << "mail " << port << "/tcp\r\n";
}

MailService::~MailService() { std::ofstream(m_path, std::ios::binary) << m_original; }
