// reqbench: copies a 64 MiB document from the fake document server in "5151" ranges of 131072
// bytes through the request factory, as the helper viewer copies a document into its cache, and
// beside it the same bytes with plain blocking sockets (the same ranges, and one stream), and
// prints MB/s and the ratios.
#include "FakeDocServer.h"
#include "TessarinApp.h"
#include "ServerRequest.h"
#include "fwsocket.h"
#include "resource.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// 64 MiB in ranges of 131072 bytes gives the 512 requests the run names print. kDocumentSize must
// be a multiple of kRange, since every request is checked for exactly kRange bytes.
const size_t kDocumentSize = 64u << 20;
const long kRange = 131072;

class CBenchApp : public CTessarinApp {
public:
    CBenchApp() : CTessarinApp(NoStartMutex{}) {}
};

// Answers "5151;PATH;FIRST-LAST;" with the document's bytes, straight from memory.
ScriptedReply answerRange(const std::vector<char>& doc, const RecordedRequest& r) {
    // The range is the text after the second ';': in 5151;PATH;0-131071; the first strchr finds
    // the ';' after the code and the second finds the one before the range.
    const char* range = strchr(r.text.c_str(), ';');
    range = range ? strchr(range + 1, ';') : nullptr;
    long long first = 0, last = -1;
    // A missing or unparsable range, a negative start or a reversed range gets an empty body,
    // which makes the caller's length check fail.
    if (!range || sscanf(range + 1, "%lld-%lld", &first, &last) != 2 || first < 0 || last < first)
        return ScriptedReply::Whole("");
    // LAST is clipped to the document's last byte, so a range past the end is answered with the
    // bytes there are.
    if (last >= (long long)doc.size()) last = (long long)doc.size() - 1;
    ScriptedReply reply = ScriptedReply::Raw(ScriptedReply::Header(int32_t(last - first + 1)));
    ReplyStep body;
    // The body step points into doc, which main keeps alive for the whole run.
    body.external = doc.data() + first;
    body.externalSize = size_t(last - first + 1);
    reply.steps.push_back(body);
    return reply;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string rangeText(long first, long last) {
    CString format, text;
    // The request text comes from the IDS_REQ_DOCUMENT_BYTES format with the path parts and an
    // inclusive range; for example, first 131072 gives last 262143.
    format.LoadString(IDS_REQ_DOCUMENT_BYTES);
    text.Format(format, "/bench", "/doc.pdf", first, last);
    return std::string(text);
}

// The document through CreateServerRequest / Execute / GetResult.
bool copyWithRequests(std::vector<char>& out) {
    for (size_t first = 0; first < kDocumentSize; first += kRange) {
        std::unique_ptr<CServerRequest> req(CreateServerRequest(rangeText(long(first), long(first + kRange - 1)).c_str()));
        // A request that cannot be made, fails to execute, or returns anything but exactly kRange
        // bytes stops the copy, and main then reports the run as failed.
        if (!req || req->Execute() != 1) return false;
        char* p = nullptr;
        int n = req->GetResult(&p);
        if (n != kRange) return false;
        memcpy(out.data() + first, p, size_t(n));
    }
    return true;
}

bool recvAll(SOCKET s, char* p, size_t n) {
    while (n > 0) {
        // recv is asked for at most 1 MiB per call; a return of 0 (closed) or a negative value
        // (error) before all n bytes arrive fails.
        int got = recv(s, p, int(n > (1u << 20) ? (1u << 20) : n), 0);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// One request with a plain blocking socket: header and text out, header and body in.
bool plainRequest(unsigned short port, const std::string& text, char* dest, size_t expected) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    // The 80-byte header carries the code big-endian at offset 0, the service name at 20 and the
    // text length big-endian at 72; every other byte stays zero.
    std::string header(80, '\0');
    uint32_t code = htonl(5151), length = htonl(uint32_t(text.size()));
    memcpy(&header[0], &code, 4);
    memcpy(&header[20], "pdfsrv", 6);
    memcpy(&header[72], &length, 4);
    std::string request = header + text;
    // ok chains the steps, so a failed connect skips sending and receiving, yet the socket is
    // still closed below.
    ok = ok && send(s, request.data(), int(request.size()), 0) == int(request.size());
    char reply[80];
    ok = ok && recvAll(s, reply, 80);
    uint32_t announced = 0;
    if (ok) memcpy(&announced, reply + 72, 4);
    // The reply header's length at 72 must equal the expected count before the body is read, so a
    // refused or clipped range fails here.
    ok = ok && ntohl(announced) == expected && recvAll(s, dest, expected);
    closesocket(s);
    return ok;
}

bool copyPlainRanges(unsigned short port, std::vector<char>& out) {
    for (size_t first = 0; first < kDocumentSize; first += kRange)
        if (!plainRequest(port, rangeText(long(first), long(first + kRange - 1)), out.data() + first, kRange))
            return false;
    return true;
}

bool copyPlainStream(unsigned short port, std::vector<char>& out) {
    return plainRequest(port, rangeText(0, long(kDocumentSize - 1)), out.data(), kDocumentSize);
}

} // namespace

int main() {
    if (!AfxSocketInit()) return 1;
    // Every message box is printed to stderr and answered with the unattended default, so a
    // failing request cannot stall the run waiting for a click.
    fw::SetMessageBoxHook([](const fw::MessageBoxCall& call) {
        fprintf(stderr, "message %u: %s\n", call.id, (const char*)call.text);
        return fw::DefaultUnattendedAnswer(call.flags);
    });
    std::vector<char> doc(kDocumentSize);
    // The multiplied index fills the document with varying bytes, so bytes taken from a wrong
    // offset differ and the memcmp below catches them.
    for (size_t i = 0; i < doc.size(); ++i) doc[i] = char((i * 2654435761u) >> 13);

    FakeDocServer server;
    server.SetHandler([&doc](const RecordedRequest& r) { return answerRange(doc, r); });
    CBenchApp app;
    // Data source 0 makes CreateServerRequest connect to m_strServerIP and m_strServerPort, here
    // the fake server on loopback.
    app.m_prefs.m_nDataSrc = 0;
    app.m_prefs.m_strServerIP = "127.0.0.1";
    app.m_prefs.m_strServerPort = server.PortText().c_str();
    app.m_prefs.m_nTimeout = 90000;

    const double mb = double(kDocumentSize) / (1 << 20);
    struct Run { const char* name; std::function<bool(std::vector<char>&)> copy; double rate = 0; };
    Run runs[] = {
        {"requests, 512 ranges of 131072 bytes", [](std::vector<char>& o) { return copyWithRequests(o); }},
        {"plain sockets, the same 512 ranges", [&](std::vector<char>& o) { return copyPlainRanges(server.Port(), o); }},
        {"plain socket, one stream", [&](std::vector<char>& o) { return copyPlainStream(server.Port(), o); }},
    };
    printf("copying a %.0f MiB document over loopback\n", mb);
    for (Run& run : runs) {
        // Each run copies into its own zeroed buffer; a failed copy or any byte that differs from
        // doc ends the program with 1.
        std::vector<char> out(kDocumentSize, 0);
        auto start = std::chrono::steady_clock::now();
        bool ok = run.copy(out);
        double s = seconds(start);
        if (!ok || memcmp(out.data(), doc.data(), doc.size()) != 0) {
            printf("%-40s FAILED\n", run.name);
            return 1;
        }
        // mb is 64, so a run of 0.5 s gives 128; the printed MB/s is MiB per second.
        run.rate = mb / s;
        printf("%-40s %8.1f MB/s  (%.2f s)\n", run.name, run.rate, s);
    }
    printf("ratio requests / plain ranges: %.2f\n", runs[0].rate / runs[1].rate);
    printf("ratio requests / plain stream: %.2f\n", runs[0].rate / runs[2].rate);
    return 0;
}
