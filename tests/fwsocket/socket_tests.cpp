/*
 * Checks that asynchronous socket notifications run on the thread that created the socket while
 * that thread handles its messages. It also checks that notifications queued for a closed socket
 * never reach a later socket given the same handle. Each test sets up a listener on the loopback
 * address and a system-chosen port. Clients connect to it, accepted sockets record each
 * notification with its thread, and pumpUntil drives message handling until a condition holds.
 */
#include <gtest/gtest.h>
#include "framework.h"
#include "fwsocket.h"
#include <string>
#include <vector>

namespace {

// Records its notifications and the thread they ran on.
class RecordingSocket : public CAsyncSocket {
public:
    void OnAccept(int err) override { events.push_back("accept"); threads.push_back(GetCurrentThreadId()); (void)err; }
    void OnReceive(int err) override {
        char buf[256];
        // Reads up to 256 bytes of what has arrived and records them, so each read notification
        // shows the data that caused it.
        int n = Receive(buf, sizeof buf);
        events.push_back(n > 0 ? "read " + std::string(buf, size_t(n)) : "read nothing");
        threads.push_back(GetCurrentThreadId());
        (void)err;
    }
    void OnClose(int err) override { events.push_back("close"); threads.push_back(GetCurrentThreadId()); (void)err; }
    std::vector<std::string> events;
    std::vector<DWORD> threads;
};

// Handles this thread's messages until the condition holds or a second has passed.
template <class Pred>
bool pumpUntil(Pred done, DWORD nTimeout = 1000) {
    // Unsigned subtraction of tick counts still gives the elapsed time when the counter wraps.
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > nTimeout) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(1);
    }
    return true;
}

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxSocketInit());
        // Port 0 lets the system pick a free port; only accept notifications are requested.
        ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ACCEPT, "127.0.0.1"));
        ASSERT_TRUE(listener.Listen());
        CString address;
        // Reads back the port the system chose.
        ASSERT_TRUE(listener.GetSockName(address, port));
    }
    void TearDown() override {
        listener.Close();
        WSACleanup();
    }
    RecordingSocket listener;
    UINT port = 0;
};

TEST_F(SocketTest, NotificationsRunOnTheCreatingThreadWhileItPumps) {
    CAsyncSocket client;
    // The client requests no notifications; only the listener and the accepted socket record them.
    ASSERT_TRUE(client.Create(0, SOCK_STREAM, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    ASSERT_TRUE(pumpUntil([&] { return !listener.events.empty(); }));
    EXPECT_EQ(listener.events[0], "accept");

    RecordingSocket server;
    ASSERT_TRUE(listener.Accept(server));
    ASSERT_EQ(client.Send("ping", 4), 4);
    ASSERT_TRUE(pumpUntil([&] { return !server.events.empty(); }));
    EXPECT_EQ(server.events[0], "read ping");
    // Closing the client reaches the server as a close after its read.
    client.Close();
    ASSERT_TRUE(pumpUntil([&] { return server.events.size() >= 2 && server.events.back() == "close"; }));
    // Every notification ran on the test's own thread.
    for (DWORD t : server.threads) EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(SocketTest, AClosedSocketsQueuedNotificationsReachNoLaterSocket) {
    int reused = 0;
    // Several rounds, since handle reuse is likely but not certain in any one of them.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        CAsyncSocket client;
        ASSERT_TRUE(client.Create(0, SOCK_STREAM, 0));
        ASSERT_TRUE(client.Connect("127.0.0.1", port));
        ASSERT_TRUE(pumpUntil([&] { return !listener.events.empty(); }));
        // Clears the accept so the next round waits for a new one.
        listener.events.clear();
        CAsyncSocket client2;
        ASSERT_TRUE(client2.Create(0, SOCK_STREAM, 0));
        SOCKET firstHandle;
        {
            // Destroyed at the end of this block, before any message is handled.
            RecordingSocket first;
            ASSERT_TRUE(listener.Accept(first));
            firstHandle = first.m_hSocket;
            client.Send("x", 1);
            Sleep(20);   // its read notification is queued, and never handled
            ASSERT_TRUE(client2.Connect("127.0.0.1", port));
        }
        RecordingSocket second;   // often gets the handle the first one had
        ASSERT_TRUE(listener.Accept(second));
        // Counts the rounds in which the second socket got the first one's handle.
        reused += second.m_hSocket == firstHandle;
        // Pumps a fixed 100 ms so any queued notification is delivered; client2 sent nothing, so
        // second must record nothing.
        pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(second.events.empty()) << second.events[0];
    }
    EXPECT_GT(reused, 0);   // else this test shows nothing
}

} // namespace
