// A document server for tests: listens on 127.0.0.1 on a port of its own, records every
// request's header and text, and answers each connection with the next scripted reply (or what
// a handler makes of the request). Runs on a thread of its own with blocking sockets.
#pragma once
#include <winsock2.h>
#include "LoopbackServer.h"
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string header;   // the 80 header bytes as they came
    std::string text;     // the bytes that followed, as many as the header announced
};

// One step of a reply: wait, then send bytes (own or borrowed).
struct ReplyStep {
    DWORD delayMs = 0;
    std::string bytes;
    const char* external = nullptr;   // sent instead of bytes when set; not owned
    size_t externalSize = 0;
};

struct ScriptedReply {
    std::vector<ReplyStep> steps;
    bool holdOpen = false;   // after the steps, keep the connection until the client closes it
    bool reset = false;      // after the steps, reset the connection instead of closing it

    // An 80-byte reply header announcing nLength bytes.
    static std::string Header(int32_t nLength);
    static ScriptedReply Whole(const std::string& body);
    static ScriptedReply Chunks(const std::string& body, size_t chunkSize, DWORD delayMs = 0);
    static ScriptedReply Slow(const std::string& body, DWORD delayMs);
    static ScriptedReply Never();
    // Announces the whole body, sends its first nSent bytes and closes.
    static ScriptedReply ClosedEarly(const std::string& body, size_t nSent);
    static ScriptedReply WrongLength(const std::string& body, int32_t nAnnounced);
    static ScriptedReply Raw(const std::string& bytes);
    // Sends the bytes, then resets the connection.
    static ScriptedReply Reset(const std::string& bytes);
};

class FakeDocServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    FakeDocServer();
    ~FakeDocServer();
    FakeDocServer(const FakeDocServer&) = delete;
    FakeDocServer& operator=(const FakeDocServer&) = delete;

    unsigned short Port() const { return m_server.Port(); }
    std::string PortText() const { return std::to_string(Port()); }
    // Replies given in order to the next connections; when none is left, the handler answers
    // (or the connection is closed after the request).
    void Script(const ScriptedReply& reply);
    void SetHandler(Handler handler);
    std::vector<RecordedRequest> Requests();
    int Connections() const { return m_server.Connections(); }

private:
    void accepted(SOCKET s);
    void serve(SOCKET s);
    bool readExact(SOCKET s, char* p, size_t n);
    bool sendAll(SOCKET s, const char* p, size_t n);

    std::mutex m_mutex;
    std::deque<ScriptedReply> m_script;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
    LoopbackServer m_server{[this](SOCKET s) { accepted(s); }};   // last: its thread ends first
};

// A port on 127.0.0.1 where nothing listens.
unsigned short UnusedLoopbackPort();
