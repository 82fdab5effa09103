// Test support: a TCP server on a port of its own on 127.0.0.1 that hands each connection, one at
// a time, to the function its owner gives, on a thread of its own, until it is destroyed. Declare
// it as its owner's last member, so that its thread has ended before the rest of the owner goes.
#pragma once
#include <winsock2.h>
#include <atomic>
#include <functional>
#include <thread>

class LoopbackServer {
public:
    using Serve = std::function<void(SOCKET)>;

    explicit LoopbackServer(Serve serve) : m_serve(std::move(serve)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = BindLoopback(m_port);
        listen(m_listener, 16);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        closesocket(m_listener);
        WSACleanup();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    unsigned short Port() const { return m_port; }
    int Connections() const { return m_connections; }
    // True once the server is being destroyed: a serving function waiting for input gives up.
    bool Stopping() const { return m_stop; }

    // A socket bound to a port of its own on 127.0.0.1, which it tells; not inherited by the
    // programs a test starts, which would keep the port open.
    static SOCKET BindLoopback(unsigned short& port) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        int len = sizeof sa;
        getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        return s;
    }
    // Waits up to 50 ms for s to become readable.
    static bool Readable(SOCKET s) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{0, 50000};
        return select(0, &set, nullptr, nullptr, &tv) > 0;
    }

private:
    void run() {
        while (!m_stop) {
            if (!Readable(m_listener)) continue;
            SOCKET s = accept(m_listener, nullptr, nullptr);
            if (s == INVALID_SOCKET) continue;
            ++m_connections;
            m_serve(s);
            closesocket(s);
        }
    }

    Serve m_serve;
    SOCKET m_listener = INVALID_SOCKET;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};
