/*
 * Drives the network path of server requests against FakeDocServer, which records each request's
 * 80-byte header and text and answers with a scripted reply. The fixture starts Winsock and points
 * the app at the fake server's port with a 3000 ms time-out, while a MessageRecorder collects
 * message boxes and feeds them scripted answers. Each test scripts a reply and makes a request
 * with CreateServerRequest. Execute connects and sends, and GetResult waits for the reply, so
 * time-outs, retry boxes, connection errors, message pumping, reply memory and window closes are
 * all observed through GetResult.
 */
#include <gtest/gtest.h>
#include "FakeDocServer.h"
#include "RequestTestSupport.h"
#include "TcpServerRequest.h"
#include "AsyncServerSocket.h"
#include "fwsocket.h"
#include "resource.h"
#include <deque>
#include <vector>

namespace {

class TcpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // AfxSocketInit is paired with the WSACleanup in TearDown, once per test.
        ASSERT_TRUE(AfxSocketInit());
        app.m_prefs.m_strServerPort = server.PortText().c_str();
        app.m_prefs.m_nTimeout = 3000;
    }
    void TearDown() override { WSACleanup(); }

    TestApp app;
    MessageRecorder messages;
    FakeDocServer server;
};

std::string field(const char* text) {
    // A header text field is 16 zero-filled bytes holding at most 15 characters, so its last byte
    // is always NUL; "billing" becomes 7 characters and 9 zeros.
    std::string f(16, '\0');
    memcpy(&f[0], text, strnlen(text, 15));
    return f;
}

std::string bigEndian(int32_t v) {
    uint32_t n = htonl(uint32_t(v));
    return std::string(reinterpret_cast<const char*>(&n), 4);
}

TEST_F(TcpRequestTest, SendsTheHeaderAndTextByteForByte) {
    server.Script(ScriptedReply::Whole("YES"));
    RequestRun run = RunRequest("5223;anna;secret;");
    EXPECT_EQ(run.execute, 1);
    EXPECT_EQ(run.result, 3);
    EXPECT_EQ(run.reply, "YES");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The 80 bytes are the code at 0, 16 zero bytes, the service at 20, 4 zero bytes, the port at
    // 40, the host at 56, the text length at 72 (17 for this text) and 4 trailing zero bytes.
    std::string expected = bigEndian(5223) + std::string(16, '\0') + field("billing") + std::string(4, '\0') +
                           field(server.PortText().c_str()) + field("127.0.0.1") + bigEndian(17) +
                           std::string(4, '\0');
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(requests[0].header, expected);
    EXPECT_EQ(requests[0].text, "5223;anna;secret;");
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(TcpRequestTest, ServiceNameFollowsTheCode) {
    // Each code is paired with the service name its header must carry; 5250 and 5307 both go to
    // veritysrv.
    const std::pair<const char*, const char*> cases[] = {
        {"5151;/f/a.pdf;0-9;;;;;;", "pdfsrv"}, {"5250;1;c;k;MISC;PLAIN;;;0;;q", "veritysrv"},
        {"5307;1;c;;MISC;HTML;0;1000;0;", "veritysrv"}, {"5270;u;p;", "billing"}};
    for (auto& c : cases) {
        server.Script(ScriptedReply::Whole("x"));
        EXPECT_EQ(RunRequest(c.first).result, 1);
    }
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].header.substr(20, 16), field(cases[i].second)) << cases[i].first;
        EXPECT_EQ(requests[i].text, cases[i].first);
    }
}

TEST_F(TcpRequestTest, HostFieldKeeps15CharactersButTheWholeAddressIsUsed) {
    // The header keeps only the first 15 characters, but the connection uses all 16, so the
    // request must still reach the loopback server.
    app.m_prefs.m_strServerIP = "127.000.000.0001";   // 16 characters, still the loopback address
    server.Script(ScriptedReply::Whole("ok"));
    RequestRun run = RunRequest("5204;");
    EXPECT_EQ(run.execute, 1);
    EXPECT_EQ(run.reply, "ok");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header.substr(56, 16), field("127.000.000.000"));
}

TEST_F(TcpRequestTest, HostNamesAreResolved) {
    app.m_prefs.m_strServerIP = "localhost";
    server.Script(ScriptedReply::Whole("v1"));
    EXPECT_EQ(RunRequest("5204;").reply, "v1");
    EXPECT_EQ(server.Requests().at(0).header.substr(56, 16), field("localhost"));
}

TEST_F(TcpRequestTest, LongTextGoesOnTheWireCutTo32766) {
    // The text is 40005 characters; both the header's length field and the bytes sent stop at
    // 32766.
    std::string text = "5203;" + std::string(40000, 'q');
    server.Script(ScriptedReply::Whole(""));
    RequestRun run = RunRequest(text);
    EXPECT_EQ(run.execute, 1);
    EXPECT_EQ(run.result, 0);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header.substr(72, 4), bigEndian(32766));
    EXPECT_EQ(requests[0].text, text.substr(0, 32766));
}

// result is the GetResult value expected, -3 for any reply that is not exactly its announced
// length; body is checked only when result is not negative.
struct ReplyCase {
    const char* name;
    ScriptedReply reply;
    int result;
    std::string body;
};

TEST_F(TcpRequestTest, RepliesAreCompleteOnlyWithExactlyTheAnnouncedBytes) {
    std::string binary;
    for (int i = 0; i < 300000; ++i) binary += char(i * 7 % 256);
    std::string text = "line one\nline two\r\n";
    // A header announcing 0x7FFFFFF0 bytes followed by only 3 must fail without waiting out the
    // time-out.
    std::string garbageLength = ScriptedReply::Header(0x7FFFFFF0);
    const ReplyCase cases[] = {
        {"whole binary body", ScriptedReply::Whole(binary), int(binary.size()), binary},
        {"chunks of 7 bytes", ScriptedReply::Chunks(text, 7), int(text.size()), text},
        {"chunks with pauses", ScriptedReply::Chunks(binary.substr(0, 5000), 1000, 30), 5000, binary.substr(0, 5000)},
        {"slow within the time-out", ScriptedReply::Slow(text, 400), int(text.size()), text},
        {"announces no body", ScriptedReply::Whole(""), 0, ""},
        {"closed mid-body", ScriptedReply::ClosedEarly(binary, 1000), -3, ""},
        {"closed after the header", ScriptedReply::ClosedEarly(text, 0), -3, ""},
        {"more than announced", ScriptedReply::WrongLength(text, 5), -3, ""},
        {"negative length", ScriptedReply::WrongLength(text, -2), -3, ""},
        {"short header", ScriptedReply::Raw(std::string(40, '\0')), -3, ""},
        {"nothing at all", ScriptedReply::Raw(""), -3, ""},
        {"garbage", ScriptedReply::Raw(std::string(200, '\xFF')), -3, ""},
        {"garbage length", ScriptedReply::Raw(garbageLength + "abc"), -3, ""},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.reply);
        DWORD start = GetTickCount();
        std::unique_ptr<CServerRequest> req(CreateServerRequest("5151;/m/doc.pdf;0-299999;;;;;;"));
        ASSERT_EQ(req->Execute(), 1);
        char* p = nullptr;
        int result = req->GetResult(&p);
        EXPECT_EQ(result, c.result);
        if (result >= 0) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(std::string(p, size_t(result)), c.body);
            EXPECT_EQ(p[result], '\0');
        } else {
            EXPECT_EQ(p, nullptr);
        }
        // Every outcome is known well before the time-out.
        EXPECT_LT(GetTickCount() - start, 2500u);
    }
    EXPECT_TRUE(messages.calls.empty()) << messages.calls.size() << " boxes, first " << messages.calls[0].id;
}

TEST_F(TcpRequestTest, ASecondGetResultHandsOutTheSameBody) {
    server.Script(ScriptedReply::Whole("message of the day"));
    std::unique_ptr<CServerRequest> req(CreateServerRequest("5203;"));
    ASSERT_EQ(req->Execute(), 1);
    char* first = nullptr;
    char* second = nullptr;
    EXPECT_EQ(req->GetResult(&first), 18);
    EXPECT_EQ(req->GetResult(&second), 18);
    EXPECT_EQ(first, second);
    // A null out-pointer is accepted and gives 0 even while a body is held.
    EXPECT_EQ(req->GetResult(nullptr), 0);
}

TEST_F(TcpRequestTest, NoReplyWithinTheTimeOutAsksRetryOrCancel) {
    app.m_prefs.m_nTimeout = 300;
    server.Script(ScriptedReply::Never());
    messages.answers = {IDRETRY, IDCANCEL};
    DWORD start = GetTickCount();
    RequestRun run = RunRequest("5204;");
    EXPECT_EQ(run.execute, 1);
    EXPECT_EQ(run.result, -3);
    // Two waits of about 300 ms, one before each box, take roughly 600 ms; the bound of 550 allows
    // for tick granularity.
    EXPECT_GE(GetTickCount() - start, 550u);
    EXPECT_EQ(messages.ids(), (std::vector<UINT>{IDS_ERR_NO_REPLY, IDS_ERR_NO_REPLY}));
    // The time-out box offers Retry and Cancel, with Cancel as the default button; cancelling ends
    // the request with -3.
    EXPECT_EQ(messages.calls[0].flags, UINT(MB_RETRYCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2));
}

TEST_F(TcpRequestTest, RetryAfterTheTimeOutStillTakesALateReply) {
    app.m_prefs.m_nTimeout = 200;
    server.Script(ScriptedReply::Slow("late", 500));
    // Each Retry waits about another 200 ms, so the reply due at 500 ms arrives during the third
    // wait; any answers left over stay unused.
    messages.answers = {IDRETRY, IDRETRY, IDRETRY, IDCANCEL};
    RequestRun run = RunRequest("5204;");
    EXPECT_EQ(run.result, 4);
    EXPECT_EQ(run.reply, "late");
    EXPECT_GE(messages.calls.size(), 1u);
}

ScriptedReply later(ScriptedReply reply, DWORD delayMs) {
    // Sets delayMs on the reply's first step; at() throws if the reply has no steps.
    reply.steps.at(0).delayMs = delayMs;
    return reply;
}

// A reply that keeps arriving has the time-out in all, not only between its bytes; a connection
// that died before the wait is noticed at once.
TEST_F(TcpRequestTest, TheWaitEndsOnATrickleOrADeadConnection) {
    const std::string body(100, 'b');
    // Each case gives the time-out, the box answers, a pause before GetResult, and the result,
    // boxes and wait duration expected. A reset shows IDS_WSAECONNRESET whenever it happens, while
    // an orderly close before the whole reply gives -3 without a box.
    const struct {
        const char* name;
        ScriptedReply reply;
        int timeout;
        std::deque<int> answers;
        DWORD pauseBeforeWait;   // after the server has the request, so that it is done before the wait
        int result;
        std::vector<UINT> messages;
        DWORD atLeast, below;    // milliseconds the wait takes
    } cases[] = {
        // A byte every 100 ms for 18 s: the question comes when it has been arriving for 600 ms.
        {"trickle, cancelled", ScriptedReply::Chunks(body, 1, 100), 600, {}, 0, -3, {IDS_ERR_NO_REPLY}, 550, 1500},
        {"trickle, retried once", ScriptedReply::Chunks(body, 1, 100), 600, {IDRETRY, IDCANCEL}, 0, -3,
         {IDS_ERR_NO_REPLY, IDS_ERR_NO_REPLY}, 1100, 2500},
        {"steady within the time-out", ScriptedReply::Chunks(body, 45, 50), 600, {}, 0, 100, {}, 0, 2000},
        {"reset before the wait", ScriptedReply::Reset(""), 3000, {}, 300, -3, {IDS_WSAECONNRESET}, 0, 1000},
        {"reset after part of the reply", ScriptedReply::Reset(ScriptedReply::Header(100) + "abc"), 3000, {}, 300, -3,
         {IDS_WSAECONNRESET}, 0, 1000},
        {"reset during the wait", later(ScriptedReply::Reset(ScriptedReply::Header(100) + "abc"), 300), 3000, {}, 0, -3,
         {IDS_WSAECONNRESET}, 250, 1300},
        {"closed before the wait", ScriptedReply::Raw(""), 3000, {}, 300, -3, {}, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_prefs.m_nTimeout = c.timeout;
        messages.calls.clear();
        messages.answers = c.answers;
        server.Script(c.reply);
        const size_t served = server.Requests().size();
        std::unique_ptr<CServerRequest> req(CreateServerRequest("5204;"));
        ASSERT_EQ(req->Execute(), 1);
        if (c.pauseBeforeWait) {
            // Polls for up to 2 s until the server has recorded this request, then pauses, so the
            // reset or close is done before GetResult starts waiting.
            for (int i = 0; i < 100 && server.Requests().size() == served; ++i) Sleep(20);
            Sleep(c.pauseBeforeWait);
        }
        DWORD start = GetTickCount();
        char* p = nullptr;
        EXPECT_EQ(req->GetResult(&p), c.result);
        DWORD took = GetTickCount() - start;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        EXPECT_EQ(messages.ids(), c.messages);
    }
}

TEST_F(TcpRequestTest, RefusedConnectionAsksRetryThenReportsTheSocketError) {
    app.m_prefs.m_strServerPort = std::to_string(UnusedLoopbackPort()).c_str();
    messages.answers = {IDRETRY, IDCANCEL};
    std::unique_ptr<CServerRequest> req(CreateServerRequest("5204;"));
    EXPECT_EQ(req->Execute(), -1);
    // The first refusal asks Retry or Cancel and, after Retry, the second asks again; after Cancel
    // a third box shows the socket error by its number, and Execute gives -1.
    EXPECT_EQ(messages.ids(), (std::vector<UINT>{IDS_ERR_NO_CONNECTION, IDS_ERR_NO_CONNECTION, 10061}));
    EXPECT_EQ(messages.calls[0].flags, UINT(MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2));
    // Nothing was sent, so nothing is awaited.
    DWORD start = GetTickCount();
    char* p = reinterpret_cast<char*>(1);
    EXPECT_EQ(req->GetResult(&p), -3);
    EXPECT_EQ(p, nullptr);
    EXPECT_LT(GetTickCount() - start, 200u);
}

TEST_F(TcpRequestTest, BadServerSettingsNeverReachTheNetwork) {
    // An empty address or port gives -6, while a port that is not a number or is above 65535, or a
    // host that cannot be resolved, gives -1. GetResult gives -3 each time, and the server sees no
    // connection.
    struct { const char* ip; const char* port; int execute; } cases[] = {
        {"", "10243", -6}, {"127.0.0.1", "", -6}, {"127.0.0.1", "port", -1}, {"127.0.0.1", "99999", -1},
        {"no.such.host.invalid", "10243", -1}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + ":" + c.port);
        app.m_prefs.m_strServerIP = c.ip;
        app.m_prefs.m_strServerPort = c.port;
        std::unique_ptr<CServerRequest> req(CreateServerRequest("5204;"));
        EXPECT_EQ(req->Execute(), c.execute);
        char* p = nullptr;
        EXPECT_EQ(req->GetResult(&p), -3);
    }
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(TcpRequestTest, TheWaitKeepsTheThreadsWindowsResponsive) {
    // handled is static because the lambda may be turned into a window procedure pointer only if
    // it captures nothing.
    static int handled = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP + 5) ++handled;
        return DefWindowProcA(h, m, w, l);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RequestWaitTestWindow";
    RegisterClassA(&wc);
    // HWND_MESSAGE makes a message-only window, which is enough to receive the posted message.
    HWND hWnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hWnd, nullptr);
    server.Script(ScriptedReply::Slow("done", 200));
    std::unique_ptr<CServerRequest> req(CreateServerRequest("5204;"));
    ASSERT_EQ(req->Execute(), 1);
    PostMessageA(hWnd, WM_APP + 5, 0, 0);
    char* p = nullptr;
    EXPECT_EQ(req->GetResult(&p), 4);
    // The message posted before GetResult was handled during the 200 ms wait, so the wait
    // dispatches the thread's messages.
    EXPECT_EQ(handled, 1);
    DestroyWindow(hWnd);
}

// A socket that cannot hold a reply buffer past a limit, and records what it was asked for.
class LimitedSocket : public CAsyncServerSocket {
public:
    LimitedSocket(RequestRecord* pRecord, int nTimeout, std::vector<size_t>& asked)
        : CAsyncServerSocket(pRecord, nTimeout), m_asked(asked) {}
protected:
    // Records each requested length and refuses any above 4096, so the request meets a failed
    // allocation for a larger reply.
    std::unique_ptr<ReplyBuffer> AllocateReply(size_t nLength) override {
        m_asked.push_back(nLength);
        return nLength <= 4096 ? CAsyncServerSocket::AllocateReply(nLength) : nullptr;
    }
    std::vector<size_t>& m_asked;
};

class LimitedRequest : public CTcpServerRequest {
public:
    using CTcpServerRequest::CTcpServerRequest;
    std::vector<size_t> asked;
protected:
    // LimitedRequest overrides the socket factory to use LimitedSocket, which records into the
    // request's asked vector.
    std::unique_ptr<CAsyncServerSocket> CreateSocket(RequestRecord* pRecord, int nTimeout) override {
        return std::make_unique<LimitedSocket>(pRecord, nTimeout, asked);
    }
};

TEST_F(TcpRequestTest, TheReplyBufferIsAskedForOnceByTheAnnouncedLength) {
    const struct {
        size_t length;
        int result;
    } cases[] = {{20000, -5}, {4096, 4096}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        server.Script(ScriptedReply::Chunks(std::string(c.length, 'z'), 1000, 5));
        LimitedRequest req("5203;", 5203, IDS_SERVICE_BILLING);
        ASSERT_EQ(req.Execute(), 1);
        DWORD start = GetTickCount();
        char* p = nullptr;
        EXPECT_EQ(req.GetResult(&p), c.result);
        EXPECT_EQ(p == nullptr, c.result < 0);
        EXPECT_LT(GetTickCount() - start, 2000u);
        // Asked for once, when the header has come.
        EXPECT_EQ(req.asked, std::vector<size_t>{c.length});
    }
    // A reply that cannot be held is reported once.
    ASSERT_EQ(messages.calls.size(), 1u);
    EXPECT_STREQ(messages.calls[0].text, "Out of memory.");
}

// The bytes of private memory this process has committed.
size_t committedBytes() {
    size_t total = 0;
    MEMORY_BASIC_INFORMATION mbi;
    const char* p = nullptr;
    // Walks the address space region by region with VirtualQuery and sums committed private
    // regions. The loop ends when a query fails or the next address does not move past the current
    // one, as at the top of the space.
    while (VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
        const char* next = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
        if (next <= p) break;
        p = next;
    }
    return total;
}

TEST_F(TcpRequestTest, AClientHoldsAboutWhatItWasSent) {
    const size_t kLength = 64u << 20;
    std::string body(kLength, '\0');
    // One marked byte per 4096-byte page makes neighbouring pages differ, so a body misplaced by
    // whole pages fails the comparison.
    for (size_t i = 0; i < kLength; i += 4096) body[i] = char(i / 4096);
    ScriptedReply reply = ScriptedReply::Raw(ScriptedReply::Header(int32_t(kLength)));
    ReplyStep step;
    step.external = body.data();
    step.externalSize = kLength;
    reply.steps.push_back(step);
    server.Script(reply);

    const size_t before = committedBytes();
    std::unique_ptr<CServerRequest> req(CreateServerRequest("5151;/m/big.pdf;0-67108863;;;;;;"));
    ASSERT_EQ(req->Execute(), 1);
    char* p = nullptr;
    ASSERT_EQ(req->GetResult(&p), int(kLength));
    // held is taken after GetResult while the request still holds the body, so it counts the
    // receive buffer and anything kept for the caller.
    const size_t held = committedBytes() - before;
    EXPECT_TRUE(std::string(p, kLength) == body);
    EXPECT_EQ(p[kLength], '\0');
    // One buffer of the body; no second copy for the caller.
    EXPECT_LT(held, kLength + kLength / 4) << (held >> 20) << " MiB held";
    req.reset();

    // A header that announces 2 GiB, 4 MiB of body, then silence: at the time-out question the
    // client holds what came, not what was announced.
    app.m_prefs.m_nTimeout = 500;
    ScriptedReply liar = ScriptedReply::Raw(ScriptedReply::Header(0x7FFFFFF0));
    step.externalSize = 4u << 20;
    liar.steps.push_back(step);
    // holdOpen keeps the connection open after the 4 MiB, so the client waits out the 500 ms
    // time-out instead of seeing a close.
    liar.holdOpen = true;
    server.Script(liar);
    size_t atQuestion = 0;
    const size_t start = committedBytes();
    // This hook replaces the recorder's for the rest of the test. It samples memory when the
    // time-out box appears and answers with the unattended default, after which the request must
    // end with -3.
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& call) {
        atQuestion = committedBytes() - start;
        return fw::DefaultUnattendedAnswer(call.flags);
    });
    req.reset(CreateServerRequest("5151;/m/big.pdf;0-67108863;;;;;;"));
    ASSERT_EQ(req->Execute(), 1);
    EXPECT_EQ(req->GetResult(&p), -3);
    // At least the 4 MiB received, and far below the 2 GiB announced.
    EXPECT_GT(atQuestion, size_t(4u << 20));
    EXPECT_LT(atQuestion, size_t(8u << 20)) << (atQuestion >> 20) << " MiB held";
}

// A window that closes the framework's way: kept while the thread waits, else destroyed.
class KeptCloseWnd : public CWnd {
public:
    // When fw::CloseWhenNotModal returns true, the close is kept and the window survives;
    // otherwise the close is counted and the window destroys itself.
    void OnClose() {
        if (fw::CloseWhenNotModal(m_hWnd)) return;
        ++closed;
        DestroyWindow();
    }
    int closed = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeptCloseWnd, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

// A close that arrives while a reply is awaited never destroys what the wait still uses: the
// close is kept until the wait has ended. A close of the program, or of the window whose request
// it is, gives the reply up at once and without a box; another window's close lets it come.
TEST_F(TcpRequestTest, ACloseDuringTheWaitIsKeptAndGivesUpTheReplyOfTheProgramOrOfItsWindow) {
    enum Closed { kMain, kOwner, kOther };
    const struct {
        Closed closed;
        bool givenUp;
    } cases[] = {{kMain, true}, {kOwner, true}, {kOther, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.closed));
        KeptCloseWnd main, owner, other;
        for (KeptCloseWnd* w : {&main, &owner, &other})
            ASSERT_TRUE(w->CreateEx(0, AfxRegisterWndClass(0), "wait", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
        app.m_pMainWnd = &main;
        messages.calls.clear();
        server.Script(c.givenUp ? ScriptedReply::Never() : ScriptedReply::Slow("done", 700));
        KeptCloseWnd* target = c.closed == kMain ? &main : c.closed == kOwner ? &owner : &other;
        DWORD start = GetTickCount();
        int result = 0;
        {
            // mine ties owner's window to the wait made in this block.
            fw::WaitOwner mine(owner.m_hWnd);
            std::unique_ptr<CServerRequest> req(CreateServerRequest("5204;"));
            ASSERT_EQ(req->Execute(), 1);
            // The close is posted before GetResult, so it is dispatched from inside the wait.
            target->PostMessage(WM_CLOSE);
            char* p = nullptr;
            result = req->GetResult(&p);
            EXPECT_NE(nullptr, target->m_hWnd);   // kept while the wait ran
            EXPECT_EQ(0, target->closed);
        }
        DWORD took = GetTickCount() - start;
        if (c.givenUp) {
            EXPECT_EQ(REQ_NO_REPLY, result);
            EXPECT_LT(took, 1500u);   // the time-out is 3 s
        } else {
            EXPECT_EQ(4, result);
        }
        EXPECT_TRUE(messages.calls.empty());
        // Once the wait has ended, the close that was kept goes on.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        EXPECT_EQ(1, target->closed);
        // m_pMainWnd is cleared and the windows destroyed before the window objects go out of
        // scope at the end of the case.
        app.m_pMainWnd = nullptr;
        for (KeptCloseWnd* w : {&main, &owner, &other})
            if (w->m_hWnd) w->DestroyWindow();
    }
}

TEST(RequestHeaderFormat, BuildHeaderLeavesTheRecordInHostOrder) {
    RequestRecord record;
    record.code = 5151;
    CopyHeaderField(record.host, "a-very-long-host-name.example");
    CopyHeaderField(record.port, "10243");
    CopyHeaderField(record.service, "pdfsrv");
    record.length = 0x01020304;
    RequestHeader header;
    // Filling the header with 0xCC first shows that BuildHeader writes every gap byte, not just
    // the fields.
    memset(&header, 0xCC, sizeof header);
    BuildHeader(record, header);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&header);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), bigEndian(5151));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 72), 4), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 56), 16), field("a-very-long-hos"));
    // Bytes 4 and 19 bound the zero run after the code, and 35, 55 and 71 are the NUL ends of the
    // service, port and host fields. 36 and 39 bound the gap before the port, and 76 and 79 are
    // the trailing bytes.
    for (int i : {4, 19, 35, 36, 39, 55, 71, 76, 79}) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(record.length, 0x01020304);
    EXPECT_EQ(record.code, 5151);
    // ReplyBodyLength reads the length at offset 72 back into host order, giving the value stored
    // in the record.
    EXPECT_EQ(ReplyBodyLength(b), 0x01020304);
}

} // namespace
