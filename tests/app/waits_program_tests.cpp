// Whole-program runs of Tessarin.exe against a document server that stalls: a close while a
// request is awaited (of the waiting window or of the program) never destroys what the wait still
// uses, and the main window answers other programs while a search page is awaited.
#include "ProgramDriver.h"
#include <map>

using namespace programdriver;

namespace {

// A crash under Wine often ends with exit code 0: its trace on standard error tells it.
bool crashed(const Process& app) {
    std::string errors = app.errors();
    return errors.find("Unhandled page fault") != std::string::npos || errors.find("Unhandled exception") != std::string::npos;
}

// How long the main window takes to answer a message sent by another program (2 s at most).
DWORD answerTime(HWND main) {
    DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result)) return 2000;
    return GetTickCount() - start;
}

// How long the window takes to go after its close box is pressed (the limit when it stays).
DWORD closeTime(HWND window, DWORD limitMs) {
    DWORD start = GetTickCount();
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (!waitFor([&] { return !IsWindow(window); }, limitMs)) return limitMs;
    return GetTickCount() - start;
}

// A connection that the server keeps without a word, then ends after the delay.
ScriptedReply endedAfter(DWORD delayMs) {
    ScriptedReply reply;
    reply.steps.push_back(ReplyStep{delayMs, std::string()});
    return reply;
}

class WaitsProgramTest : public ProgramTest {
protected:
    WaitsProgramTest() : m_waits(kPrefs, {"Timeout", "ViewingMethod", "PluginLoc"}) {}
    void SetUp() override {
        ProgramTest::SetUp();
        // Only the server ends a wait here: no time-out box comes between.
        setDword(kPrefs, "Timeout", 120000);
        setDword(kPrefs, "ViewingMethod", 0);
    }
    // The occurrences requests the server has received for the document (its key's file name).
    int occurrencesAsked(const char* file) {
        int n = 0;
        for (const RecordedRequest& r : server.Requests())
            if (r.text.compare(0, 5, "5305;") == 0 && r.text.find(file) != std::string::npos) ++n;
        return n;
    }
    // Answers what the manuals library answers; the occurrences of doc1.pdf with one page, those
    // of any other document as `stalled` says.
    void serve(std::function<ScriptedReply()> stalled) {
        server.SetHandler([this, stalled](const RecordedRequest& r) {
            if (r.text.compare(0, 5, "5305;") == 0) {
                if (r.text.find("doc1.pdf") != std::string::npos)
                    return ScriptedReply::Whole("1;<TR><TD>2</TD><TD>5</TD></TR></TABLE>");
                return stalled();
            }
            return library.Answer(r);
        });
        useServer(server);
    }
    // Starts the program, logs in, lists the manuals and searches "oil" in them.
    Browser searchManuals(const Process& app) {
        Browser b = logInAndListManuals(app);
        if (!b.form) return b;
        b.search("oil");
        if (!b.waitStatus("All 3 documents listed in manuals")) {
            ADD_FAILURE() << "not searched: " << b.status() << "\n" << app.errors();
            b.form = nullptr;
        }
        return b;
    }
    // Selects the row of the title alone and presses Search Occurrences, without waiting.
    void pressOccurrences(const Browser& b, const std::string& title) {
        int row = b.rowTitled(title);
        ASSERT_GE(row, 0) << title;
        for (int i = 0; i < b.rows(); ++i) remote_select_row(b.list(), i, i == row);
        HWND button = GetDlgItem(b.form, 1034);
        ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(button) != 0; }, 10000));
        PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1034, BN_CLICKED), (LPARAM)button);
    }
    // The program ended as a normal exit does: no crash, exit code 0, the viewer's limit put back.
    void expectCleanEnd(const Process& app, DWORD ms) {
        ASSERT_TRUE(app.waitExit(ms)) << app.errors();
        EXPECT_EQ(0u, app.exitCode()) << app.errors();
        EXPECT_FALSE(crashed(app)) << app.errors();
        DWORD limit = 0;
        EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
        EXPECT_EQ(20u, limit);
    }

    SavedValues m_waits;
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
};

// The occurrences window closed with its close box while it asks for the next document's pages:
// the request is given up and the window goes at once; when the server ends that connection
// later, nothing happens. (Before, the window was deleted under its own request and the program
// crashed when the connection ended.)
TEST_F(WaitsProgramTest, TheOccurrencesWindowClosedWhileItsPagesAreAwaitedGoesAtOnceAndTheProgramLivesOn) {
    serve([] { return endedAfter(5000); });
    Process app(tessarin(), m_errors);
    Browser b = searchManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);
    HWND window = showOccurrencesOf(app, b, "Document 1");
    ASSERT_TRUE(window) << app.errors();
    ASSERT_TRUE(waitFor([&] { return rowsOf(GetDlgItem(window, 1091)) == 1; }, 10000));

    pressOccurrences(b, "Document 2");
    ASSERT_TRUE(waitFor([&] { return occurrencesAsked("doc2.pdf") == 1; }, 10000)) << app.errors();
    Sleep(300);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(window); }, 3000));
    EXPECT_LT(answerTime(main), 1000u);

    // The server ends the connection it kept: the program goes on as before.
    Sleep(6000);
    EXPECT_FALSE(app.waitExit(0)) << app.errors();
    EXPECT_FALSE(crashed(app)) << app.errors();
    EXPECT_LT(answerTime(main), 1000u);
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
    // The window opens again for another document.
    EXPECT_TRUE(showOccurrencesOf(app, b, "Document 1")) << app.errors();

    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 15000);
}

// A close request to the program while the occurrences window waits for its pages, whether it is
// being opened or refreshed for the next document, and whether it comes as WM_CLOSE or from End
// Task: the wait gives up and the program ends cleanly at once. (Before, the main window was
// destroyed under the request and the program crashed some seconds later.)
TEST_F(WaitsProgramTest, AProgramCloseWhileTheOccurrencesWindowWaitsForItsPagesEndsTheProgramCleanly) {
    serve([] { return ScriptedReply::Never(); });
    const struct {
        const char* what;
        bool refresh;   // the window is open already and asks for the next document
        bool endTask;   // taskkill without /f, else WM_CLOSE to the main window
    } cases[] = {
        {"opening, WM_CLOSE", false, false},
        {"opening, End Task", false, true},
        {"refreshing, WM_CLOSE", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kViewerKey, "MaxOpenDocuments");
        Process app(tessarin(), m_errors);
        Browser b = searchManuals(app);
        ASSERT_TRUE(b.form);
        HWND main = windowOf(app, false);
        if (c.refresh) {
            HWND window = showOccurrencesOf(app, b, "Document 1");
            ASSERT_TRUE(window) << app.errors();
            ASSERT_TRUE(waitFor([&] { return rowsOf(GetDlgItem(window, 1091)) == 1; }, 10000));
        }
        int asked = occurrencesAsked("doc3.pdf");
        pressOccurrences(b, "Document 3");
        ASSERT_TRUE(waitFor([&] { return occurrencesAsked("doc3.pdf") == asked + 1; }, 10000)) << app.errors();
        Sleep(300);
        if (c.endTask)
            EXPECT_EQ(0u, endTask(app));
        else
            PostMessageA(main, WM_CLOSE, 0, 0);
        expectCleanEnd(app, 8000);
        EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
    }
}

// A close request to the program while a document shown by the hosted viewer waits for its first
// range, with no box and no progress dialog up: the wait gives up and the program ends cleanly.
// (Before, the program crashed some seconds later.)
TEST_F(WaitsProgramTest, AProgramCloseWhileAHostedDocumentWaitsForItsFirstRangeEndsTheProgramCleanly) {
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    std::atomic<int> firstRange{0};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] != "5151") return library.Answer(r);
        ++firstRange;
        return ScriptedReply::Never();
    });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);
    pressOpen(b, 0);
    ASSERT_TRUE(waitFor([&] { return firstRange > 0; }, 20000)) << app.errors();
    Sleep(300);
    EXPECT_LT(answerTime(main), 1000u);
    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 8000);
    EXPECT_EQ(1, firstRange);
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

// While a search waits for a server that answers each page late, the main window answers every
// message another program sends it within a fraction of a second, as Windows expects of a window
// that is not hung. (Before, none was answered until the page had come.) The pages hold a few
// rows each, so that listing them takes no time worth counting.
TEST_F(WaitsProgramTest, TheMainWindowAnswersOtherProgramsWhileASearchPageIsAwaited) {
    library.documents = {{"manuals", 3}, {"notes", 2}};
    library.collectionList = "[127.0.0.1];10243;manuals;manuals;Product manuals;[127.0.0.1];10243;notes;notes;Notes;";
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 5 documents listed in 2 collections")) << b.status() << app.errors();
    HWND main = windowOf(app, false);

    library.pageDelayMs = 4000;
    SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM) "oil");
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1052));
    ASSERT_TRUE(waitFor([&] { return !b.idle(); }, 5000));
    std::vector<DWORD> times;
    while (!b.idle() && times.size() < 60) {
        times.push_back(answerTime(main));
        Sleep(250);
    }
    ASSERT_TRUE(b.waitStatus("All 5 documents listed in 2 collections", 20000)) << b.status() << app.errors();
    ASSERT_GE(times.size(), 10u);   // two pages of 4 s each
    EXPECT_LT(*std::max_element(times.begin(), times.end()), 500u);

    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 15000);
}

// While a wait is under way (a search paging slowly, the occurrences window asking for its pages,
// a document asking for its first range), a window that the wait does not use closes at once: the
// Word List, and a document window of the hosted viewer; the main window's close during the
// search is refused with its message. (Before, each close was kept until the whole search, or
// the request, had ended.)
TEST_F(WaitsProgramTest, WhileASearchOrARequestWaitsAWindowItDoesNotUseClosesAtOnce) {
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    const std::string pdf = serverPdf();
    std::atomic<bool> holdRanges{false}, holdOccurrences{false};
    std::atomic<int> rangesHeld{0};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] == "5151") {
            if (!holdRanges) return ScriptedReply::Whole(ByteRange(f[2]).Of(pdf));
            ++rangesHeld;
            return ScriptedReply::Never();
        }
        if (f[0] == "5305") return holdOccurrences ? endedAfter(8000) : ScriptedReply::Whole("1;<TR><TD>2</TD><TD>5</TD></TR></TABLE>");
        return library.Answer(r);
    });
    useServer(server);
    // The plug-in's log says when it has read the whole document: no range of it is awaited then.
    const std::string log = m_library + "\\closes plugin.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", log.c_str());
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", nullptr);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    // A document window of the hosted viewer, its document read, and the Word List.
    pressOpen(b, 0);
    ASSERT_TRUE(waitFor([&] { return findDescendant(main, "TessPdfPluginView") != nullptr; }, 20000)) << app.errors();
    ASSERT_TRUE(waitFor([&] { return testfiles::ReadFileBytes(log).find("\ncomplete ") != std::string::npos; }, 30000))
        << testfiles::ReadFileBytes(log);
    HWND document = GetParent(GetParent(findDescendant(main, "TessPdfPluginView")));
    HWND words = openWordList(app);
    ASSERT_TRUE(words) << app.errors();

    // A search that finds a thousand documents, a page of 100 every 2 s.
    library.documents["manuals"] = 1000;
    library.pageDelayMs = 2000;
    SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM) "oil");
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1052));
    ASSERT_TRUE(waitFor([&] { return !b.idle(); }, 5000));
    Sleep(500);
    EXPECT_LT(closeTime(words, 5000), 3000u) << "the Word List during the search";
    // A hosted document's window takes a moment to end its plug-in, while the test's server
    // answers one connection at a time: it goes while the search still runs.
    PostMessageA(document, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(document); }, 10000)) << "a document window during the search";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitFor([&] { return app.errors().find("Cannot quit Tessarin... Search is in progress.") != std::string::npos; },
                        3000)) << app.errors();
    EXPECT_FALSE(b.idle());   // still searching
    EXPECT_TRUE(IsWindow(main));
    // Stop: the page under way is listed and no other is asked for.
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1052));
    ASSERT_TRUE(waitFor([&] { return b.idle(); }, 10000)) << b.status();
    library.pageDelayMs = 0;

    // The occurrences window waits for its pages (the server ends that connection after 8 s).
    ASSERT_TRUE(waitFor([&] { return !IsWindow(words); }, 10000));
    words = openWordList(app);
    ASSERT_TRUE(words) << app.errors();
    holdOccurrences = true;
    pressOccurrences(b, "Document 2");
    ASSERT_TRUE(waitFor([&] { return occurrencesAsked("doc2.pdf") == 1; }, 10000)) << app.errors();
    Sleep(300);
    EXPECT_LT(closeTime(words, 5000), 3000u) << "the Word List while the occurrences are awaited";
    HWND occurrencesWindow = waitDialogTitled(app, "Search Occurrences", 15000);
    ASSERT_TRUE(occurrencesWindow) << app.errors();
    PostMessageA(occurrencesWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(occurrencesWindow); }, 5000));

    // A document window waits for its first range.
    ASSERT_TRUE(waitFor([&] { return !IsWindow(words); }, 10000));
    words = openWordList(app);
    ASSERT_TRUE(words) << app.errors();
    holdRanges = true;
    pressOpen(b, 0);
    ASSERT_TRUE(waitFor([&] { return rangesHeld > 0; }, 20000)) << app.errors();
    Sleep(300);
    EXPECT_LT(closeTime(words, 5000), 3000u) << "the Word List while a document's first range is awaited";
    EXPECT_LT(answerTime(main), 1000u);

    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 15000);
    DeleteFileA(log.c_str());
}

// The Word List closed while its words are awaited goes at once and says nothing more: no "No
// words were found" box comes after it, neither when its wait gives up nor when the server ends
// the connection later. A Word List that is not closed still says so when no word is found.
// (Before, that box came 0.3 s after the close, the disabled Word List behind it.)
TEST_F(WaitsProgramTest, AWordListClosedWhileItsWordsAreAwaitedSaysNothingAfterwards) {
    std::atomic<bool> hold{true};
    std::atomic<int> asked{0};
    server.SetHandler([&](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5304;") != 0) return library.Answer(r);
        ++asked;
        return hold ? endedAfter(4000) : ScriptedReply::Whole("");
    });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);
    const char* kNoWords = "message 5064: ";
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed while its words are awaited" : "left open");
        hold = closed;
        int before = asked;
        HWND words = openWordList(app);
        ASSERT_TRUE(words) << app.errors();
        SetDlgItemTextA(words, 1023, "oil");
        ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(GetDlgItem(words, 1024)) != 0; }, 10000));
        clickButton(words, 1024);
        ASSERT_TRUE(waitFor([&] { return asked == before + 1; }, 10000)) << app.errors();
        if (closed) {
            Sleep(300);
            EXPECT_LT(closeTime(words, 5000), 3000u);
            Sleep(1500);
            EXPECT_EQ(0u, occurrences(app.errors(), kNoWords)) << app.errors();
            // The server ends the connection it kept.
            Sleep(4000);
            EXPECT_EQ(0u, occurrences(app.errors(), kNoWords)) << app.errors();
            EXPECT_LT(answerTime(main), 1000u);
        } else {
            EXPECT_TRUE(waitFor([&] { return occurrences(app.errors(), kNoWords) == 1; }, 10000)) << app.errors();
            EXPECT_LT(closeTime(words, 5000), 3000u);
        }
    }
    EXPECT_EQ(1u, occurrences(app.errors(), "message ")) << app.errors();
    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 15000);
}

// Cancel in the "Copying" dialog while the server holds a range: the question comes at once, not
// when the range has come; No asks for the range again and the copy goes on, Yes stops it and
// leaves no file in the cache folder. (Before, the question came only once the range had come, or
// the time-out had passed.)
TEST_F(WaitsProgramTest, CancelInTheCopyingDialogGivesTheAwaitedRangeUpAtOnce) {
    CacheFolder cacheFolder(m_library + " cache");
    setDword(kPrefs, "ServerDocTransferMode", 0);
    const std::string pdf = serverPdf();
    std::mutex mutex;
    std::map<std::string, int> asked;   // document -> times its second range was asked for
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] != "5151") return library.Answer(r);
        ByteRange range(f[2]);
        std::lock_guard<std::mutex> lock(mutex);
        // The first document's second range is held the first time; the second's every time.
        if (range.first == 131072 && (asked[f[1]]++ == 0 || f[1] == "/manuals/docs/doc2.pdf")) return ScriptedReply::Never();
        return ScriptedReply::Whole(range.Of(pdf));
    });
    useServer(server);
    auto timesAsked = [&](const char* document) {
        std::lock_guard<std::mutex> lock(mutex);
        return asked[document];
    };
    // Real boxes, as the user sees and answers them.
    SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", nullptr);
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", "1");
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    const struct {
        const char* document;
        int row;
        int answer;
        bool copied;
    } cases[] = {
        {"/manuals/docs/doc1.pdf", 0, IDNO, true},
        {"/manuals/docs/doc2.pdf", 1, IDYES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        pressOpen(b, c.row);
        ASSERT_TRUE(waitFor([&] { return timesAsked(c.document) == 1; }, 20000)) << app.errors();
        HWND copying = waitDialogTitled(app, "Copying Document", 5000);
        ASSERT_TRUE(copying);
        Sleep(300);
        DWORD start = GetTickCount();
        PostMessageA(copying, WM_COMMAND, IDCANCEL, 0);
        std::string question = std::string("Stop copying ") + (c.document + 1) + "?";
        HWND box = waitMessageBox(app, question.c_str(), 10000);
        EXPECT_LT(GetTickCount() - start, 3000u);
        ASSERT_TRUE(box) << app.errors();
        clickButton(box, c.answer);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(copying); }, 10000));
        std::string copy = cacheFolder.path() + "\\manuals\\docs\\" + (strrchr(c.document, '/') + 1);
        if (c.copied) {
            EXPECT_TRUE(waitFor([&] { return testfiles::ReadFileBytes(copy) == pdf; }, 10000));
        }
        EXPECT_EQ(c.copied ? 2 : 1, timesAsked(c.document));
    }
    // Only the finished copy is there: nothing of the stopped one.
    const std::vector<std::string> finished{"manuals\\docs\\doc1.pdf"};
    EXPECT_TRUE(waitFor([&] { return cacheFolder.copies() == finished; }, 5000));
    EXPECT_EQ(finished, cacheFolder.copies());
    EXPECT_LT(answerTime(main), 1000u);

    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 15000);
}

// With the document server down, a search and a listing each ask once whether to try again, and
// the Cancel that answers ends them: no other request asks, and no "search failed" box follows.
// (Before, every request of the search asked again: the count, then the page, then the failure.)
TEST_F(WaitsProgramTest, CancelWhenTheServerCannotBeReachedEndsTheSearchItBelongsTo) {
    auto down = std::make_unique<FakeDocServer>();
    down->SetHandler([this](const RecordedRequest& r) { return library.Answer(r); });
    useServer(*down);
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);
    down.reset();   // nothing listens at the port any more

    const char* kAsked = "message 5004: ";
    const struct {
        const char* what;
        std::function<void()> start;
    } runs[] = {
        {"search", [&] {
             SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM) "oil");
             PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1052));
         }},
        {"listing by Clear", [&] { PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1050, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1050)); }},
        {"search again", [&] {
             SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM) "oil");
             PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1052));
         }},
    };
    size_t asked = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(waitFor([&] { return b.idle() && IsWindowEnabled(GetDlgItem(b.form, 1052)); }, 10000));
        r.start();
        ASSERT_TRUE(waitFor([&] { return occurrences(app.errors(), kAsked) > asked; }, 15000)) << app.errors();
        ASSERT_TRUE(waitFor([&] { return b.idle(); }, 15000)) << app.errors();
        Sleep(1000);   // no other box comes
        EXPECT_EQ(++asked, occurrences(app.errors(), kAsked)) << app.errors();
        EXPECT_EQ(0u, occurrences(app.errors(), "message 5191: ") + occurrences(app.errors(), "message 5059: ")) << app.errors();
        EXPECT_EQ("The search failed: a request to the search service was not answered. Documents listed so far may be incomplete.",
                  b.status());
    }
    EXPECT_LT(answerTime(main), 1000u);
    PostMessageA(main, WM_CLOSE, 0, 0);
    expectCleanEnd(app, 15000);
}

} // namespace
