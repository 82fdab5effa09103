// Whole-program runs of Tessarin.exe about what it says when something fails: a log-in that
// cannot be checked, a data-source setting that names no source, a query the search engine
// refuses. The messages are read as "message ID: TEXT" lines on the program's standard error.
#include "ProgramDriver.h"

using namespace programdriver;

namespace {

const WPARAM ID_OPEN_COLLECTIONS_CMD = 32784;
const char kLogin[] = "Log In to the Document Server";

// Whether the program's standard error holds the line of the message.
bool told(const Process& app, UINT id) {
    return app.errors().find("message " + std::to_string(id) + ": ") != std::string::npos;
}

// The ids of the messages on the program's standard error, in order.
std::vector<UINT> messagesOf(const Process& app) {
    std::vector<UINT> ids;
    const std::string text = app.errors();
    for (size_t at = 0; (at = text.find("message ", at)) != std::string::npos; at += 8) {
        if (at > 0 && text[at - 1] != '\n') continue;
        ids.push_back(UINT(strtoul(text.c_str() + at + 8, nullptr, 10)));
    }
    return ids;
}

// Whether no dialog of the program shows within the time.
bool noDialogFor(const Process& app, DWORD ms) {
    return !waitFor([&] { return windowOf(app, true) != nullptr; }, ms);
}

class MessagesProgramTest : public ProgramTest {};

TEST_F(MessagesProgramTest, ALogInThatCannotBeCheckedSaysWhyAndOnlyTheServersRefusalBlamesThePassword) {
    FakeDocServer server;
    server.SetHandler([](const RecordedRequest&) { return ScriptedReply::Whole("NO"); });
    const std::string port = server.PortText();
    struct Case {
        const char* what;
        const char* host;
        std::string port;
        bool closeUnanswered;         // the server ends the connection without a reply
        std::vector<UINT> messages;   // what is told, in order (10049, 11001: the socket errors)
        const char* line = "";        // a line of the program's standard error
    };
    const Case cases[] = {
        {"no server address", "", port, false, {5232},
         "message 5232: The user name and password could not be checked: no document server address or port is set."},
        {"port 0", "127.0.0.1", "0", false, {5004, 10049}},
        {"port 65536", "127.0.0.1", "65536", false, {5004, 10049}},
        {"port 70000", "127.0.0.1", "70000", false, {5004, 10049}},
        {"a port as text", "127.0.0.1", "abc", false, {5004, 10049}},
        {"a host name that is not known", "no-such-host.invalid", port, false, {5004, 11001}},
        {"a server that ends the connection without a reply", "127.0.0.1", port, true, {5232},
         "message 5232: The user name and password could not be checked: the document server ended the connection "
         "before its reply was complete."},
        {"a server that refuses the pair", "127.0.0.1", port, false, {5058}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setDword(kPrefs, "DataSrc", 0);
        setString(kPrefs, "ServerIP", c.host);
        setString(kPrefs, "ServerPort", c.port);
        if (c.closeUnanswered) server.Script(ScriptedReply::Raw(""));
        Process app(tessarin(), m_errors);
        HWND login = waitDialogTitled(app, kLogin, 20000);
        ASSERT_TRUE(login) << app.errors();
        SetDlgItemTextA(login, 1022, "USER");
        SetDlgItemTextA(login, 1023, "PASSWORD");
        PostMessageA(login, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(waitFor([&] { return told(app, c.messages.back()); }, 20000)) << app.errors();
        // The dialog stays for another try; Cancel then ends the program.
        Sleep(500);
        EXPECT_EQ(login, waitDialogTitled(app, kLogin, 5000));
        PostMessageA(login, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
        EXPECT_EQ(c.messages, messagesOf(app)) << app.errors();
        EXPECT_NE(std::string::npos, app.errors().find(c.line)) << app.errors();
        EXPECT_EQ(std::string::npos, app.errors().find("Unhandled page fault")) << app.errors();
    }
}

TEST_F(MessagesProgramTest, ADataSourceSettingThatNamesNoSourceIsToldAndThePreferencesChooseOne) {
    const struct {
        const char* what;
        std::function<void()> store;
        const char* shown;
    } cases[] = {
        {"DataSrc 7", [] { setDword(kPrefs, "DataSrc", 7); }, "(7)"},
        {"DataSrc \"1\" stored as text", [] { setString(kPrefs, "DataSrc", "1"); }, "(49)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.store();
        Process app(tessarin(), m_errors);
        // Told at start-up, the user is shown the preferences instead of a log-in or the collections.
        HWND sheet = waitDialogTitled(app, "Preferences", 20000);
        ASSERT_TRUE(sheet) << app.errors();
        EXPECT_NE(std::string::npos, app.errors().find(std::string("message 5233: The data-source setting ") + c.shown +
                                                       " is not understood"))
            << app.errors();
        // Cancelled, nothing opens; Open Collections asks again.
        clickButton(sheet, IDCANCEL);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 10000));
        EXPECT_TRUE(noDialogFor(app, 2000)) << app.errors();
        HWND main = windowOf(app, false);
        ASSERT_TRUE(main);
        PostMessageA(main, WM_COMMAND, ID_OPEN_COLLECTIONS_CMD, 0);
        ASSERT_TRUE(waitFor([&] { return messagesOf(app).size() == 2; }, 15000)) << app.errors();
        sheet = waitDialogTitled(app, "Preferences", 15000);
        ASSERT_TRUE(sheet) << app.errors();
        EXPECT_EQ((std::vector<UINT>{5233, 5233}), messagesOf(app)) << app.errors();
        // The sheet offers the local library, which OK takes: the collections of that library follow.
        HWND page = showPage(sheet, 0);
        EXPECT_EQ(BST_CHECKED, (int)SendDlgItemMessageA(page, 1102, BM_GETCHECK, 0, 0));
        clickButton(sheet, IDOK);
        Browser b = listWholeLibrary(app);
        EXPECT_TRUE(b.form) << app.errors();
        DWORD stored = 99;
        EXPECT_TRUE(readDword(kPrefs, "DataSrc", stored));
        EXPECT_EQ(1u, stored);
        PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
        EXPECT_EQ(std::string::npos, app.errors().find("Unhandled page fault")) << app.errors();
    }
}

TEST_F(MessagesProgramTest, AQueryTheSearchEngineRefusesIsSaidToBeUnsearchableNotUnanswered) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    const std::string unsearchable =
        "These search terms cannot be searched: they do not make a query that the search service accepts. Please "
        "change the terms.";
    for (const char* term : {"((turbine", "turbine))", "AND OR NEAR", "<turbine>"}) {
        SCOPED_TRACE(term);
        b.search(term);
        EXPECT_TRUE(b.waitStatus(unsearchable)) << b.status() << "\n" << app.errors();
    }
    EXPECT_EQ((std::vector<UINT>{5234, 5234, 5234, 5234}), messagesOf(app)) << app.errors();
    // A query the engine takes is searched as before.
    b.search("battery");
    EXPECT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << "\n" << app.errors();
    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("Unhandled page fault")) << app.errors();
}

}  // namespace
