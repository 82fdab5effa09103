/*
 * Implements the fake document server's connection handling and the reply builders that tests
 * script it with. For each accepted connection, serve reads an 80-byte header, takes the text
 * length from bytes 72 to 75 in network order, reads that text, and records both under the mutex.
 * It then takes the next scripted reply or, when the script is empty, asks the handler. The
 * reply's steps are sent in order with their delays, and the reply's flags then choose between a
 * reset, holding the connection open and an orderly close.
 */
#include "FakeDocServer.h"
#include <ws2tcpip.h>
#include <cstring>

// Builds 80 zero bytes with the length big-endian at offsets 72 to 75, the same place serve reads
// a request's length from; for 5, those four bytes are 00 00 00 05.
std::string ScriptedReply::Header(int32_t nLength) {
    std::string h(80, '\0');
    uint32_t n = htonl(static_cast<uint32_t>(nLength));
    memcpy(&h[72], &n, 4);
    return h;
}

ScriptedReply ScriptedReply::Whole(const std::string& body) { return Raw(Header(int32_t(body.size())) + body); }

// Splits header plus body into steps of chunkSize bytes, the last one shorter, and only the first
// goes out without delay; a 20-byte body with chunkSize 30 gives 100 bytes in steps of 30, 30, 30
// and 10.
ScriptedReply ScriptedReply::Chunks(const std::string& body, size_t chunkSize, DWORD delayMs) {
    std::string all = Header(int32_t(body.size())) + body;
    ScriptedReply r;
    for (size_t i = 0; i < all.size(); i += chunkSize) {
        ReplyStep step;
        step.delayMs = i ? delayMs : 0;
        step.bytes = all.substr(i, chunkSize);
        r.steps.push_back(step);
    }
    return r;
}

ScriptedReply ScriptedReply::Slow(const std::string& body, DWORD delayMs) {
    // Whole always yields exactly one step, so steps[0] exists and the delay falls before the
    // entire reply.
    ScriptedReply r = Whole(body);
    r.steps[0].delayMs = delayMs;
    return r;
}

ScriptedReply ScriptedReply::Never() {
    // With no steps, serve sends nothing and then, because of holdOpen, keeps reading until the
    // client closes or the server stops.
    ScriptedReply r;
    r.holdOpen = true;
    return r;
}

ScriptedReply ScriptedReply::ClosedEarly(const std::string& body, size_t nSent) {
    // substr caps nSent at the body's size, so an nSent past the end sends the whole body while
    // still announcing it.
    return Raw(Header(int32_t(body.size())) + body.substr(0, nSent));
}

ScriptedReply ScriptedReply::WrongLength(const std::string& body, int32_t nAnnounced) {
    return Raw(Header(nAnnounced) + body);
}

ScriptedReply ScriptedReply::Raw(const std::string& bytes) {
    ScriptedReply r;
    ReplyStep step;
    step.bytes = bytes;
    r.steps.push_back(step);
    return r;
}

ScriptedReply ScriptedReply::Reset(const std::string& bytes) {
    ScriptedReply r = Raw(bytes);
    r.reset = true;
    return r;
}

FakeDocServer::FakeDocServer() = default;
FakeDocServer::~FakeDocServer() = default;

void FakeDocServer::Script(const ScriptedReply& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(reply);
}

void FakeDocServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

// Returns a copy taken under the lock, so the caller can inspect it while further connections are
// being recorded.
std::vector<RecordedRequest> FakeDocServer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeDocServer::accepted(SOCKET s) {
    BOOL noDelay = TRUE;
    // Turns off Nagle's algorithm so each step, however small, is sent at once instead of being
    // held back to join the next one, which keeps chunk delays visible to the client.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    serve(s);
}

// Loops until n bytes have arrived; returns false when the server is stopping or recv reports a
// close or error, and checking Stopping before each readability poll lets a stop end the wait.
bool FakeDocServer::readExact(SOCKET s, char* p, size_t n) {
    while (n > 0) {
        if (m_server.Stopping()) return false;
        if (!LoopbackServer::Readable(s)) continue;
        int got = recv(s, p, int(n), 0);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// send may accept fewer bytes than asked, so the rest is sent again until all is out or send
// fails.
bool FakeDocServer::sendAll(SOCKET s, const char* p, size_t n) {
    while (n > 0) {
        int sent = send(s, p, int(n), 0);
        if (sent <= 0) return false;
        p += sent;
        n -= size_t(sent);
    }
    return true;
}

void FakeDocServer::serve(SOCKET s) {
    RecordedRequest request;
    request.header.assign(80, '\0');
    // A connection that closes before 80 header bytes arrive is neither recorded nor answered.
    if (!readExact(s, &request.header[0], 80)) return;
    uint32_t n;
    memcpy(&n, &request.header[72], 4);
    int32_t length = int32_t(ntohl(n));
    // Only lengths from 1 to 1 MiB are read; zero, negative or larger lengths leave the text empty
    // and whatever follows unread.
    if (length > 0 && length <= (1 << 20)) {
        request.text.assign(size_t(length), '\0');
        // A short read still records the request, with empty text, and still answers it.
        if (!readExact(s, &request.text[0], size_t(length))) request.text.clear();
    }
    ScriptedReply reply;
    bool haveReply = false;
    Handler handler;
    {
        // The request is recorded and the reply chosen under one lock; the handler is only copied
        // here and called after the lock is released, so it may call Script or Requests without
        // blocking on it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        if (!m_script.empty()) {
            reply = m_script.front();
            m_script.pop_front();
            haveReply = true;
        } else {
            handler = m_handler;
        }
    }
    if (!haveReply && handler) {
        reply = handler(request);
        haveReply = true;
    }
    // With neither a scripted reply nor a handler, the request stays recorded but nothing is sent.
    if (!haveReply) return;
    for (const ReplyStep& step : reply.steps) {
        if (step.delayMs) Sleep(step.delayMs);
        // A step with external set sends that borrowed buffer and ignores its own bytes.
        bool ok = step.external ? sendAll(s, step.external, step.externalSize)
                                : sendAll(s, step.bytes.data(), step.bytes.size());
        // A failed send abandons the remaining steps and skips the reset, hold and shutdown
        // handling.
        if (!ok) return;
    }
    if (reply.reset) {
        // Closing with a zero linger time resets the connection.
        linger abort{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
        return;
    }
    if (reply.holdOpen) {
        char scratch[4096];
        while (!m_server.Stopping()) {
            if (!LoopbackServer::Readable(s)) continue;
            if (recv(s, scratch, sizeof scratch, 0) <= 0) break;
        }
        return;
    }
    shutdown(s, SD_SEND);
    // Let the client read everything and close first, so the close is orderly.
    char scratch[256];
    // At most 40 readable polls, so a client that never closes cannot keep the thread here.
    for (int i = 0; i < 40 && !m_server.Stopping(); ++i) {
        if (!LoopbackServer::Readable(s)) continue;
        if (recv(s, scratch, sizeof scratch, 0) <= 0) break;
    }
}

// Binds a loopback socket, closes it at once and returns its port, so a test can connect where
// nothing listens.
unsigned short UnusedLoopbackPort() {
    unsigned short port = 0;
    closesocket(LoopbackServer::BindLoopback(port));
    return port;
}
