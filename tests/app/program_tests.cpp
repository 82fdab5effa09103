// Whole-program runs of Tessarin.exe: single instance, start-up and shut-down order as seen from
// outside (the viewer's limit, the splash, the announced viewer process, the saved placement).
#include "ProgramDriver.h"
#include "DrawnText.h"
#include "PdfWriter.h"

using namespace programdriver;

namespace {

TEST_F(ProgramTest, StartsBehindTheSplashAndShutsDownInOrder) {
    Process viewer(keeper());
    ASSERT_TRUE(viewer.pi.hProcess);
    Process app(tessarin(), m_errors);
    HWND main = waitWindow(app, false, 15000);
    ASSERT_TRUE(main) << app.errors();
    DWORD shown = GetTickCount();
    // While the splash is up the main window is disabled and the viewer's limit is 10. The
    // window shows before its document is made and disabled, which a busy machine draws out:
    // looked for until the collection dialog that follows the splash.
    bool disabled = false;
    for (int i = 0; i < 300 && !disabled && !windowOf(app, true); ++i, Sleep(50)) disabled = !IsWindowEnabled(main);
    EXPECT_TRUE(disabled);
    DWORD limit = 0;
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(10u, limit);
    PostMessageA(main, RegisterWindowMessageA("Tessarin Please Kill Me"), viewer.pi.dwProcessId, 0);

    // The collection dialog follows the splash, five seconds after the main window appeared.
    HWND dlg = waitWindow(app, true, 15000);
    ASSERT_TRUE(dlg) << app.errors();
    EXPECT_GE(GetTickCount() - shown, 4000u);
    EXPECT_TRUE(windowOf(app, false));

    // Quitting while minimised stores the restore command.
    ShowWindow(main, SW_MINIMIZE);
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    DWORD showCmd = 0;
    EXPECT_TRUE(readDword(kWindowState, "WPshowCmd", showCmd));
    EXPECT_EQ((DWORD)SW_RESTORE, showCmd);
    EXPECT_TRUE(viewer.waitExit(1000));
    EXPECT_EQ(0xFAFBFCFDu, viewer.exitCode());
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(20u, limit);
    DWORD top = 0;
    EXPECT_TRUE(readDword(kWindowState, "WPrcNormalPositiontop", top));
    EXPECT_EQ(std::string(), app.errors());
}

TEST_F(ProgramTest, PlacementIsRestoredAndTheToolBarFloatsAndDocksAgain) {
    setDword(kWindowState, "WPshowCmd", SW_SHOWNORMAL);
    setDword(kWindowState, "WPrcNormalPositionleft", 40);
    setDword(kWindowState, "WPrcNormalPositiontop", 30);
    setDword(kWindowState, "WPrcNormalPositionright", 840);
    setDword(kWindowState, "WPrcNormalPositionbottom", 630);
    Process app(tessarin(), m_errors);
    HWND main = waitWindow(app, false, 15000);
    ASSERT_TRUE(main) << app.errors();
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(main, &wp);
    EXPECT_EQ(40, wp.rcNormalPosition.left);
    EXPECT_EQ(30, wp.rcNormalPosition.top);
    EXPECT_EQ(840, wp.rcNormalPosition.right);
    EXPECT_EQ(630, wp.rcNormalPosition.bottom);
    EXPECT_FALSE(IsIconic(main));
    ASSERT_TRUE(waitWindow(app, true, 15000));   // start-up done

    HWND bar = FindWindowExA(main, nullptr, "ToolbarWindow32", nullptr);
    ASSERT_TRUE(bar);
    RECT r;
    GetClientRect(bar, &r);
    LPARAM empty = MAKELPARAM(r.right - 4, r.bottom / 2), below = MAKELPARAM(r.right - 4, r.bottom + 200);
    // Dragged by its background below the frame's top band, the bar floats in a frame of its own
    // with the large buttons; a double click on that frame's caption docks it again.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, empty);
    SendMessageA(bar, WM_LBUTTONUP, 0, below);
    HWND floating = floatingFrameOf(app);
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating, GetAncestor(bar, GA_ROOT));
    EXPECT_EQ(MAKELONG(31, 29), (DWORD)SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0));
    EXPECT_TRUE(GetWindowLongA(floating, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SendMessageA(floating, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(nullptr, floatingFrameOf(app));
    EXPECT_EQ(main, GetParent(bar));
    EXPECT_EQ(MAKELONG(23, 22), (DWORD)SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, SecondStartWaitsUntilTheFirstHasShutDown) {
    Process first(tessarin(), m_errors);
    ASSERT_TRUE(waitWindow(first, false, 15000));
    Process second(tessarin());
    Sleep(2000);
    EXPECT_FALSE(second.waitExit(0));
    EXPECT_EQ(nullptr, windowOf(second, false));
    closeProgram(first);
    ASSERT_TRUE(first.waitExit(15000));
    ASSERT_TRUE(waitWindow(second, false, 15000));
    closeProgram(second);
    EXPECT_TRUE(second.waitExit(15000));
}

TEST_F(ProgramTest, AStartLeftBehindByAnEndedInstanceProceedsAndCancelledLogInEndsIt) {
    setDword(kViewerKey, "MaxOpenDocuments", 25);
    {
        // An instance that ends without shutting down leaves its start-up mutex abandoned, and
        // the viewer's limit at its own 10.
        Process first(tessarin());
        ASSERT_TRUE(waitWindow(first, false, 15000));
        TerminateProcess(first.pi.hProcess, 1);
        ASSERT_TRUE(first.waitExit(5000));
    }
    DWORD limit = 0;
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(10u, limit);
    setDword(kPrefs, "DataSrc", 0);
    Process second(tessarin(), m_errors);
    ASSERT_TRUE(waitWindow(second, false, 15000));
    // In server mode the log-in dialog follows the splash; Cancel ends the program.
    HWND login = waitWindow(second, true, 15000);
    ASSERT_TRUE(login);
    char title[64];
    GetWindowTextA(login, title, sizeof title);
    EXPECT_EQ(std::string("Log In to the Document Server"), title);
    PostMessageA(login, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(second.waitExit(15000)) << second.errors();
    EXPECT_EQ(nullptr, windowOf(second, false));
    // The run after the killed one puts back the viewer's own limit, not the killed run's.
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(25u, limit);
    EXPECT_FALSE(readDword(kRestoreKey, "MaxOpenDocuments", limit));
}

TEST_F(ProgramTest, LogInInServerModeSendsTheUsersPairAndGoesOnToTheCollections) {
    // The request texts are the program's own strings, not the language library's: the log-in
    // must reach the server with exactly the pair the user typed.
    FakeDocServer server;
    FakeSearchLibrary library;
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    Process app(tessarin(), m_errors);
    HWND login = waitDialogTitled(app, "Log In to the Document Server", 20000);
    ASSERT_TRUE(login) << app.errors();
    SetDlgItemTextA(login, 1022, "USER");
    SetDlgItemTextA(login, 1023, "PASSWORD");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(login, IDOK)));
    PostMessageA(login, WM_COMMAND, IDOK, 0);

    EXPECT_TRUE(waitDialogTitled(app, "Open Collections", 15000)) << app.errors();
    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("5223;USER;PASSWORD;", requests.front().text);
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("not accepted")) << app.errors();
}

TEST_F(ProgramTest, ACloseRequestWhileAStartUpBoxOrDialogIsUpEndsTheProgramCleanlyAfterIt) {
    // A library whose collection list is empty: the collection dialog says so in a message box.
    const std::string empty = m_library + " empty";
    CreateDirectoryA(empty.c_str(), nullptr);
    CreateDirectoryA((empty + "\\collect").c_str(), nullptr);
    CloseHandle(CreateFileA((empty + "\\collect\\mount.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Real boxes, as the user sees them.
    SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", nullptr);

    struct Case {
        const char* what;
        std::string root;
        std::function<HWND(const Process&)> shown;
    };
    const Case cases[] = {
        {"the message of an empty collection list", empty,
         [](const Process& app) { return waitMessageBox(app, "The local collection list holds no collection.", 20000); }},
        {"the collection dialog", m_library,
         [](const Process& app) { return waitDialogTitled(app, "Open Collections", 20000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setString(kPrefs, "RootPath", c.root);
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kViewerKey, "MaxOpenDocuments");
        Process app(tessarin(), m_errors);
        ASSERT_TRUE(c.shown(app)) << app.errors();
        EXPECT_EQ(0u, endTask(app));
        // The close request closes the box or dialog too; the program then ends as a normal exit
        // does, the viewer's limit put back.
        ASSERT_TRUE(app.waitExit(20000)) << app.errors();
        EXPECT_EQ(0u, app.exitCode()) << app.errors();
        DWORD limit = 0;
        EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
        EXPECT_EQ(20u, limit);
    }
    testfiles::RemoveTree(empty);
}

TEST_F(ProgramTest, ALanguageWithoutLibraryEndsTheStartWithItsMessage) {
    setString(kPrefs, "Language", "german");
    Process app(tessarin(), m_errors);
    ASSERT_TRUE(app.waitExit(15000));
    EXPECT_EQ(nullptr, windowOf(app, false));
    EXPECT_NE(std::string::npos, app.errors().find("message 6009: Cannot verify the German resource library."))
        << app.errors();
    DWORD limit = 0;
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(20u, limit);
}

TEST_F(ProgramTest, ALibraryThatCannotBeLoadedEndsTheStartWithItsMessage) {
    // A copy of the English library that serves "Testlan" and is built for another machine: its
    // version block reads, but it does not load.
    std::string bin = buildFolder() + "bin\\";
    HANDLE h = CreateFileA((bin + "TessEnu.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::vector<char> bytes(GetFileSize(h, nullptr));
    DWORD n = 0;
    ReadFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(h);
    const char english[] = "E\0n\0g\0l\0i\0s\0h\0\0";
    const char testlan[] = "T\0e\0s\0t\0l\0a\0n\0\0";
    auto it = std::search(bytes.begin(), bytes.end(), english, english + sizeof english - 1);
    ASSERT_NE(bytes.end(), it);
    std::copy(testlan, testlan + sizeof testlan - 1, it);
    DWORD peOffset = *reinterpret_cast<DWORD*>(&bytes[0x3C]);
    *reinterpret_cast<WORD*>(&bytes[peOffset + 4]) = IMAGE_FILE_MACHINE_I386;
    std::string bad = bin + "TessTestlan.dll";
    h = CreateFileA(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(h);

    setString(kPrefs, "Language", "TESTLAN");
    {
        Process app(tessarin(), m_errors);
        ASSERT_TRUE(app.waitExit(15000));
        EXPECT_NE(std::string::npos, app.errors().find("message 6010: Cannot load the resource library \"Testlan\"."))
            << app.errors();
    }
    DeleteFileA(bad.c_str());
}

TEST_F(ProgramTest, ALanguageLibraryOfAnotherVersionEndsTheStartWithAMessageThatNamesItInEveryLanguage) {
    // The library cannot give the text: the program's own, in English for a language other than
    // French, never an empty box.
    const struct {
        const char* language;
        const char* message;
    } cases[] = {
        {"Italian", "message 6000: Tessarin version "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageLibraryCopy other("TessOther.dll", c.language, "9.9.1");
        setString(kPrefs, "Language", c.language);
        Process app(tessarin(), m_errors);
        ASSERT_TRUE(app.waitExit(15000));
        EXPECT_EQ(nullptr, windowOf(app, false));
        const std::string errors = app.errors();
        EXPECT_NE(std::string::npos, errors.find(c.message)) << errors;
        EXPECT_NE(std::string::npos, errors.find("version 9.9.1)")) << errors;
        EXPECT_NE(std::string::npos, errors.find("\"TessOther.dll\"")) << errors;
        EXPECT_NE(std::string::npos, errors.find(std::string("Language setting \"") + c.language + "\"")) << errors;
    }
}

TEST_F(ProgramTest, LocalSearchListsRankedDocumentsThatSortByColumn) {
    Process app(tessarin(), m_errors);
    std::vector<std::string> collections;
    Browser b = chooseAllCollections(app, &collections);
    ASSERT_TRUE(b.form) << app.errors();
    EXPECT_EQ((std::vector<std::string>{"guides", "notes"}), collections);
    ASSERT_TRUE(b.waitStatus("All 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ(6, b.rows());
    // Every row, button and the status line show, in the default window and maximised.
    EXPECT_EQ("", controlsOutside(b.form));
    HWND main = windowOf(app, false);
    ShowWindow(main, SW_MAXIMIZE);
    Sleep(300);
    EXPECT_EQ("", controlsOutside(b.form));
    ShowWindow(main, SW_RESTORE);

    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    ASSERT_EQ(3, b.rows());
    // Each collection's documents by falling score, with their columns.
    EXPECT_EQ("guides", b.cell(0, 4));
    EXPECT_EQ("guides", b.cell(1, 4));
    EXPECT_EQ("notes", b.cell(2, 4));
    EXPECT_GE(atof(b.cell(0, 0).c_str()), atof(b.cell(1, 0).c_str()));
    EXPECT_EQ("RN-10", b.cell(2, 1));
    EXPECT_EQ("A", b.cell(2, 2));
    EXPECT_EQ("Release Notes 1.0", b.cell(2, 3));
    EXPECT_NE(b.cell(0, 3), b.cell(1, 3));

    // A click on the title's header sorts the rows by title.
    HWND header = (HWND)SendMessageA(b.list(), LVM_GETHEADER, 0, 0);
    int x = 0;
    for (int c = 0; c < 3; ++c) x += (int)SendMessageA(b.list(), LVM_GETCOLUMNWIDTH, c, 0);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 10, 5));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x + 10, 5));
    Sleep(200);
    EXPECT_EQ("LX4 User Manual", b.cell(0, 3));
    EXPECT_EQ("OM9 Installation Guide", b.cell(1, 3));
    EXPECT_EQ("Release Notes 1.0", b.cell(2, 3));

    // A search that finds nothing says so, and the form stays usable.
    b.search("zzyzx");
    ASSERT_TRUE(b.waitStatus("0 of 6 documents listed in 2 collections")) << b.status();
    EXPECT_NE(std::string::npos, app.errors().find("message 5059: No documents were found.")) << app.errors();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(b.form, 1022)));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, ServerSearchPagesStopsAndReportsAFailedRequest) {
    FakeDocServer server;
    FakeSearchLibrary library;
    library.documents = {{"manuals", 250}, {"notes", 3}};
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 253 documents listed in 2 collections")) << b.status() << app.errors();

    // Pages of 100 follow one another; the query goes with each of them.
    auto pages = [&](const std::string& query) {
        std::vector<std::string> starts;
        for (const RecordedRequest& r : server.Requests()) {
            std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
            if (f[0] == "5301" && f.size() > 20 && f.back() == query) starts.push_back(f[2] + "@" + f[6]);
        }
        return starts;
    };
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "manuals@101", "manuals@201", "notes@1"}), pages(""));
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 253 documents listed in 2 collections")) << b.status();
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "manuals@101", "manuals@201", "notes@1"}), pages("(<MANY>oil)"));
    EXPECT_EQ("manuals", b.cell(0, 4));
    EXPECT_EQ("Document 1", b.cell(0, 3));

    // Stop while the first page is awaited: that page is listed, nothing more is asked for, and the
    // status says the list was cut.
    library.pageDelayMs = 500;
    HWND form = b.form;
    library.onFirstPage = [form] {
        PostMessageA(form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(form, 1052));
    };
    b.search("pump");
    ASSERT_TRUE(b.waitStatus("Search stopped: 100 of 253 documents listed in 2 collections")) << b.status();
    EXPECT_EQ((std::vector<std::string>{"manuals@1"}), pages("(<MANY>pump)"));
    library.onFirstPage = nullptr;
    library.pageDelayMs = 0;

    // A request that fails is a failure, not "nothing found".
    library.failPages = true;
    b.search("valve");
    ASSERT_TRUE(b.waitStatus("The search failed: a request to the search service was not answered. Documents listed so far "
                             "may be incomplete.")) << b.status() << app.errors();
    EXPECT_NE(std::string::npos, app.errors().find("message 5191: The search failed")) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message 5059")) << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, PreferencesShowFourPagesAndAskBeforeAChangeClearsTheListedDocuments) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    HWND tab = FindWindowExA(sheet, nullptr, "SysTabControl32", nullptr);
    EXPECT_EQ(4, (int)SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE((int)SendMessageA(GetDlgItem(showPage(sheet, 3), 1002), LB_GETCOUNT, 0, 0), 1);

    // Another library folder would clear the listed documents: the sheet asks first, and comes
    // back when the answer is Cancel.
    typeInto(showPage(sheet, 0), 1103, (m_library + " elsewhere").c_str());
    clickButton(sheet, IDOK);
    ASSERT_TRUE(waitFor([&] { return app.errors().find("message 5096: ") != std::string::npos; }, 10000)) << app.errors();
    HWND again = nullptr;
    ASSERT_TRUE(waitFor([&] { again = waitDialogTitled(app, "Preferences", 100); return again && again != sheet; }, 10000));
    clickButton(again, IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(windowOf(app, false)) != FALSE; }, 10000));
    EXPECT_EQ(m_library, readString(kPrefs, "RootPath"));
    EXPECT_EQ(6, b.rows());
    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, AChangeOfLanguageRestartsTheProgramInTheNewLanguage) {
    TestlanLibrary testlan;
    // Real message boxes: the restart question is answered by its OK button.
    SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", nullptr);
    Process app(tessarin(), m_errors);
    HWND collections = waitDialogTitled(app, "Open Collections", 20000);
    ASSERT_TRUE(collections);
    PostMessageA(collections, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(windowOf(app, false)) != FALSE; }, 10000));
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet);
    HWND page = showPage(sheet, 3);
    HWND list = GetDlgItem(page, 1002);
    ASSERT_EQ(2, (int)SendMessageA(list, LB_GETCOUNT, 0, 0));   // English, Testlan (sorted)
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1002, LBN_SELCHANGE), (LPARAM)list);
    clickButton(sheet, IDOK);
    HWND question = waitDialogTitled(app, "Tessarin", 10000);
    ASSERT_TRUE(question);
    PostMessageA(question, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(app.waitExit(20000));
    EXPECT_EQ("Testlan", readString(kPrefs, "Language"));

    DWORD pid = 0;
    HWND restarted = nullptr;
    ASSERT_TRUE(waitFor([&] { return (restarted = otherTessarin(app.pi.dwProcessId, &pid)) != nullptr; }, 20000));
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    EXPECT_TRUE(processHasModule(pid, "TessTestlan.dll"));
    // The restarted program goes through its start-up as usual: cancel the collections, close.
    HWND dlg = nullptr;
    waitFor([&] {
        dlg = nullptr;
        EnumThreadWindows(GetWindowThreadProcessId(restarted, nullptr), [](HWND h, LPARAM l) -> BOOL {
            char cls[16];
            GetClassNameA(h, cls, sizeof cls);
            if (strcmp(cls, "#32770") == 0 && IsWindowVisible(h)) *reinterpret_cast<HWND*>(l) = h;
            return TRUE;
        }, reinterpret_cast<LPARAM>(&dlg));
        return dlg != nullptr;
    }, 20000);
    if (dlg) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    Sleep(500);
    PostMessageA(restarted, WM_CLOSE, 0, 0);
    bool ended = WaitForSingleObject(process, 15000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process, 1);
    CloseHandle(process);
    EXPECT_TRUE(ended);
}

TEST_F(ProgramTest, TheNearDistanceOfThePreferencesReachesTheQueryAndACommentIsMailedThroughSmtp) {
    FakeDocServer server;
    FakeSearchLibrary library;
    library.documents = {{"manuals", 3}, {"notes", 2}};
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);
    setString(kPrefs, "IsNear", "8");
    SmtpPeer peer;
    MailService service(peer.Port());
    char mapi[16];
    GetProfileStringA("MAIL", "MAPI", "<none>", mapi, sizeof mapi);
    WriteProfileStringA("MAIL", "MAPI", "0");

    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 5 documents listed in 2 collections")) << b.status() << app.errors();

    // The search options: a near distance of 3, applied and kept.
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    typeInto(showPage(sheet, 1), 1022, "3");
    clickButton(sheet, 0x3021);   // Apply
    clickButton(sheet, IDOK);
    // Saved once the sheet is gone.
    ASSERT_TRUE(waitFor([&] { return readString(kPrefs, "IsNear") == "3"; }, 10000)) << app.errors();
    HWND connector = GetDlgItem(b.form, 1043);
    SendMessageA(connector, CB_SETCURSEL, 2, 0);   // NEAR
    SendMessageA(b.form, WM_COMMAND, MAKEWPARAM(1043, CBN_SELCHANGE), (LPARAM)connector);
    SendMessageA(GetDlgItem(b.form, 1023), WM_SETTEXT, 0, (LPARAM) "pump");
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 5 documents listed in 2 collections")) << b.status();
    bool nearThree = false;
    for (const RecordedRequest& r : server.Requests()) nearThree = nearThree || r.text.find("oil<NEAR/3> <MANY>pump") != std::string::npos;
    EXPECT_TRUE(nearThree);

    // A comment on the first listed document, to an address the user types.
    std::string title = b.cell(0, 3);
    ASSERT_TRUE(remote_select_row(b.list(), 0, 1));
    PostMessageA(windowOf(app, false), WM_COMMAND, 32845, 0);
    HWND server_ = waitDialogTitled(app, "Mail Server", 10000);
    ASSERT_TRUE(server_) << app.errors();
    typeInto(server_, 1005, "127.0.0.1");
    clickButton(server_, IDOK);
    HWND form = waitDialogTitled(app, "Mail a Comment", 10000);
    ASSERT_TRUE(form) << app.errors();
    typeInto(form, 1000, "user@example.com");
    typeInto(form, 1003, "Please check page 2.");
    SendDlgItemMessageA(form, 1135, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(form, 1137, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(1137, BN_CLICKED), (LPARAM)GetDlgItem(form, 1137));
    typeInto(form, 1004, "dev@example.com");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form, IDOK)));
    clickButton(form, IDOK);
    ASSERT_TRUE(waitFor([&] { return !peer.Messages().empty(); }, 15000)) << app.errors();
    std::string message = peer.Messages()[0];
    EXPECT_NE(std::string::npos, message.find("To: <dev@example.com>\r\n")) << message;
    EXPECT_NE(std::string::npos, message.find("Subject: " + title + "\r\n")) << message;
    EXPECT_NE(std::string::npos, message.find("\r\n\r\nTessarin user:  user@example.com\r\nCollection: manuals\r\n")) << message;
    EXPECT_NE(std::string::npos, message.find("Comment:\r\nPlease check page 2.\r\n")) << message;
    EXPECT_FALSE(peer.BareLineFeedSeen());
    ASSERT_TRUE(waitFor([&] { return readString(kPrefs, "UserName") == "user@example.com"; }, 5000));
    EXPECT_EQ("dev@example.com", readString(kPrefs, "AlternateAddress"));

    // A server that answers the next comment with a reply line without end: the user is told at
    // once, and the program stays usable.
    peer.GiveBadReply(SmtpPeer::BadReply::EndlessLine, ".");
    PostMessageA(windowOf(app, false), WM_COMMAND, 32845, 0);
    form = waitDialogTitled(app, "Mail a Comment", 10000);
    ASSERT_TRUE(form) << app.errors();
    typeInto(form, 1003, "And page 3.");
    SendDlgItemMessageA(form, 1135, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(form, 1137, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(1137, BN_CLICKED), (LPARAM)GetDlgItem(form, 1137));
    typeInto(form, 1004, "dev@example.com");
    clickButton(form, IDOK);
    ASSERT_TRUE(waitFor([&] { return app.errors().find("message 5199: ") != std::string::npos; }, 5000)) << app.errors();
    ASSERT_TRUE(waitFor([&] { return peer.Messages().size() == 2; }, 5000));
    EXPECT_NE(std::string::npos, peer.Messages()[1].find("Comment:\r\nAnd page 3.\r\n"));
    b.search("oil");
    EXPECT_TRUE(b.waitStatus("All 5 documents listed in 2 collections", 10000)) << b.status();

    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    WriteProfileStringA("MAIL", "MAPI", strcmp(mapi, "<none>") ? mapi : nullptr);
}

TEST_F(ProgramTest, QueryLineCompletesKeywordsSearchesAndRemembersTheQuery) {
    const char* history = "Software\\Tessarin\\59648\\1053";
    RegDeleteTreeA(HKEY_CURRENT_USER, history);
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);

    PostMessageA(windowOf(app, false), WM_COMMAND, ID_QUERY_LINE_MODE_CMD, 0);
    HWND line = GetDlgItem(b.form, kQueryLine);
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowVisible(line) != 0; })) << app.errors();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(b.form, 1022)));
    HWND edit = GetWindow(line, GW_CHILD);
    // A click puts the caret into the line; after a term and a blank the field labels are
    // offered, and the first goes in with Enter.
    PostMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    typeInto(edit, "battery ");
    HWND offered = nullptr;
    ASSERT_TRUE(waitUpTo15s([&] { return (offered = GetDlgItem(b.form, 12345)) != nullptr && IsWindowVisible(offered); }))
        << controlTextOf(line);
    pressKey(edit, VK_DOWN);
    pressKey(edit, VK_RETURN);
    ASSERT_TRUE(waitUpTo15s([&] { return controlTextOf(line) == "battery FULL TEXT"; })) << controlTextOf(line);
    EXPECT_FALSE(IsWindow(offered));
    // Enter again searches.
    pressKey(edit, VK_RETURN);
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();

    // The query is the history's newest entry, in the registry and in the line's list.
    char stored[200] = "";
    DWORD size = sizeof stored;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, history, "10", RRF_RT_REG_SZ, nullptr, stored, &size));
    EXPECT_STREQ("battery FULL TEXT", stored);
    EXPECT_EQ(1, (int)SendMessageA(line, CB_GETCOUNT, 0, 0));

    // The search options' button clears the history at once, though the sheet is then cancelled.
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    clickButton(showPage(sheet, 1), 1145);
    clickButton(sheet, IDCANCEL);
    HKEY key = nullptr;
    EXPECT_TRUE(waitUpTo15s([&] { return (int)SendMessageA(line, CB_GETCOUNT, 0, 0) == 0; }));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, history, 0, KEY_READ, &key));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    RegDeleteTreeA(HKEY_CURRENT_USER, history);
}

// The visible controls of the browser form that cover one another, cross the edge of the lower
// frame or lie outside the form: "" when none does.
std::string layoutFaults(HWND form) {
    struct Shown {
        std::string id;
        RECT r;
    };
    std::vector<Shown> shown;
    for (HWND h = GetWindow(form, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        RECT r;
        if (IsWindowVisible(h) && GetWindowRect(h, &r)) shown.push_back({std::to_string(GetDlgCtrlID(h)), r});
    }
    auto inside = [](const RECT& outer, const RECT& r) {
        return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
    };
    RECT client, frame, common;
    GetClientRect(form, &client);
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(GetDlgItem(form, 1123), &frame);
    std::string faults;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& a = shown[i];
        if (!inside(client, a.r)) faults += a.id + " outside the form; ";
        if (a.id == "1123") continue;
        if (IntersectRect(&common, &a.r, &frame) && !inside(frame, a.r)) faults += a.id + " across the frame's edge; ";
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[j].id != "1123" && IntersectRect(&common, &a.r, &shown[j].r)) faults += a.id + " over " + shown[j].id + "; ";
    }
    return faults;
}

// In either mode, at any size of the window, no control of the browser form covers another or
// crosses the lower frame's edge: in the query line's mode Search, Clear and Categories move
// down with the frame. (Before, they stayed where the four-row form has them, Search across Open
// and the frame's top edge.)
TEST_F(ProgramTest, QueryLineModeAndTheFormLayNoControlOverAnotherAtAnySize) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);
    HWND line = GetDlgItem(b.form, kQueryLine);
    auto setMode = [&](bool queryLine) {
        if ((IsWindowVisible(line) != 0) != queryLine) PostMessageA(main, WM_COMMAND, ID_QUERY_LINE_MODE_CMD, 0);
        return waitUpTo15s([&] { return (IsWindowVisible(line) != 0) == queryLine; });
    };
    const struct {
        const char* what;
        std::function<void()> size;
    } sizes[] = {
        {"as it starts", [] {}},
        {"maximised", [&] { ShowWindow(main, SW_MAXIMIZE); }},
        {"800 x 600", [&] { ShowWindow(main, SW_RESTORE); MoveWindow(main, 40, 30, 800, 600, TRUE); }},
        {"1200 x 950", [&] { MoveWindow(main, 10, 10, 1200, 950, TRUE); }},
        {"720 x 560", [&] { MoveWindow(main, 60, 40, 720, 560, TRUE); }},
        {"minimised and restored", [&] { ShowWindow(main, SW_MINIMIZE); Sleep(300); ShowWindow(main, SW_RESTORE); }},
    };
    for (const auto& size : sizes) {
        size.size();
        for (bool queryLine : {true, false, true}) {
            SCOPED_TRACE(std::string(size.what) + (queryLine ? ", query line" : ", four-row form"));
            ASSERT_TRUE(setMode(queryLine));
            Sleep(300);
            EXPECT_EQ("", layoutFaults(b.form));
        }
    }

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, CategoryFilterNarrowsTheListToTheChosenProductsOfAType) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);

    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1051, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1051));
    HWND dlg = waitDialogTitled(app, "Categories", 15000);
    ASSERT_TRUE(dlg) << app.errors();
    EXPECT_EQ((std::vector<std::string>{"LX4", "OM9", "P200", "QS"}), listBoxLines(GetDlgItem(dlg, 1021)));
    chooseCategoryValue(dlg, 0, "LX4");
    chooseCategoryValue(dlg, 0, "OM9");
    chooseCategoryValue(dlg, 2, "Guide");
    EXPECT_EQ((std::vector<std::string>{"Product = LX4", "OR Product = OM9", "AND Type = Guide"}),
              listBoxLines(GetDlgItem(dlg, 1022)));
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);

    // Products LX4 or OM9, and of the type Guide: the OM9 guide alone (not every LX4 document).
    ASSERT_TRUE(b.waitStatus("1 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ("OM9 Installation Guide", b.cell(0, 3));
    // A term is searched within the same filter.
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("1 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ("OM9 Installation Guide", b.cell(0, 3));
    // So are terms joined by OR, every one of them: "battery" (the LX4 manual and notes, the OM9
    // guide) or "torque" (the LX4 manual, the P200 reference) still lists the OM9 guide alone.
    HWND connector = GetDlgItem(b.form, 1043);
    SendMessageA(connector, CB_SETCURSEL, 1, 0);   // OR
    SendMessageA(b.form, WM_COMMAND, MAKEWPARAM(1043, CBN_SELCHANGE), (LPARAM)connector);
    SendMessageA(GetDlgItem(b.form, 1023), WM_SETTEXT, 0, (LPARAM) "torque");
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("1 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ("OM9 Installation Guide", b.cell(0, 3));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, SearchOccurrencesListThePagesWithHitsAndTurnTheViewerToThem) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    std::string viewerProgram = buildFolder() + "bin\\Viewer\\Acrobat.exe";
    ASSERT_TRUE(testviewer::EnsureAutomationKeys(viewerProgram));
    setString(kPrefs, "HelperName", viewerProgram);
    // The viewer shows the manual already, as the document the program opens for the row.
    std::string manual = m_library + "\\collect\\guides\\docs\\lx4.pdf";
    std::string cmd = "\"" + viewerProgram + "\" \"" + manual + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION viewerProcess{};
    ASSERT_TRUE(CreateProcessA(viewerProgram.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &viewerProcess));
    ASSERT_TRUE(waitUpTo15s([] { return FindWindowA(viewer::kDocumentWindowClass, "lx4.pdf") != nullptr; }));

    {
        Process app(tessarin(), m_errors);
        Browser b = listWholeLibrary(app);
        ASSERT_TRUE(b.form);
        b.search("battery");
        ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
        // The window opens over the main window, wherever that stands.
        HWND main = windowOf(app, false);
        ShowWindow(main, SW_RESTORE);
        MoveWindow(main, 300, 200, 900, 700, TRUE);
        HWND window = showOccurrencesOf(app, b, "LX4 User Manual");
        ASSERT_TRUE(window) << app.errors();
        RECT mainRect, rect;
        GetWindowRect(main, &mainRect);
        GetWindowRect(window, &rect);
        EXPECT_TRUE(rect.left >= mainRect.left && rect.top >= mainRect.top && rect.right <= mainRect.right &&
                    rect.bottom <= mainRect.bottom)
            << rect.left << "," << rect.top << " - " << rect.right << "," << rect.bottom;
        HWND pages = GetDlgItem(window, 1091);
        ASSERT_TRUE(waitUpTo15s([&] { return rowsOf(pages) == 2; })) << rowsOf(pages);
        EXPECT_EQ("1", cellOf(pages, 0, 0));
        EXPECT_EQ("1", cellOf(pages, 0, 1));
        EXPECT_EQ("3", cellOf(pages, 1, 0));
        EXPECT_EQ("2", cellOf(pages, 1, 1));
        EXPECT_EQ("KW-1035", controlTextOf(GetDlgItem(window, 1088)));
        EXPECT_EQ("guides", controlTextOf(GetDlgItem(window, 1089)));

        // Next goes to the second row's page: the third page, from 0 the second.
        HWND next = GetDlgItem(window, 1134);
        ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, 1027))) << "the viewer's automation is at hand";
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(1134, BN_CLICKED), (LPARAM)next);
        EXPECT_TRUE(waitUpTo15s([] { return activePage() == 2; })) << activePage() << app.errors();
        EXPECT_EQ(1, (int)SendMessageA(pages, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));

        // Enter on a chosen row goes to its page, as a double click does, and leaves the window
        // open (before, it closed the window); Escape closes it.
        ASSERT_TRUE(clickRow(pages, 0));
        ASSERT_TRUE(waitUpTo15s([&] { return selectedRows(pages) == std::vector<int>{0}; }));
        pressKey(pages, VK_RETURN);
        EXPECT_TRUE(waitUpTo15s([] { return activePage() == 0; })) << activePage() << app.errors();
        Sleep(500);
        EXPECT_TRUE(IsWindowVisible(window));
        pressKey(pages, VK_ESCAPE);
        EXPECT_TRUE(waitUpTo15s([&] { return !IsWindow(window); }));
        closeProgram(app);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    }
    if (HWND w = FindWindowA(viewer::kDocumentWindowClass, "lx4.pdf")) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(viewerProcess.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(viewerProcess.hProcess, 1);
    CloseHandle(viewerProcess.hProcess);
    CloseHandle(viewerProcess.hThread);
    OleUninitialize();
}

TEST_F(ProgramTest, WordListListsWordsByTheirBeginningAndInsertsTheChosenOneIntoTheForm) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);

    HWND dlg = openWordList(app);
    ASSERT_TRUE(dlg) << app.errors();
    HWND listButton = GetDlgItem(dlg, 1024);
    EXPECT_FALSE(IsWindowEnabled(listButton));
    SetDlgItemTextA(dlg, 1023, "bat*");
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowEnabled(listButton) != 0; }));
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), (LPARAM)listButton);
    HWND words = GetDlgItem(dlg, 1092);
    ASSERT_TRUE(waitUpTo15s([&] { return rowsOf(words) > 0; })) << app.errors();
    EXPECT_EQ("bat", controlTextOf(GetDlgItem(dlg, 1023)));
    EXPECT_EQ(1, rowsOf(words));
    EXPECT_EQ("battery", cellOf(words, 0, 1));
    EXPECT_EQ("5", cellOf(words, 0, 0));

    // Insert puts the word into the form's first empty row; a search finds its documents.
    remote_select_row(words, 0, 1);
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 3));
    ASSERT_TRUE(waitUpTo15s([&] { return controlTextOf(GetDlgItem(b.form, 1022)) == "battery"; })) << app.errors();
    b.search(controlTextOf(GetDlgItem(b.form, 1022)).c_str());
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();

    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUpTo15s([&] { return !IsWindow(dlg); }));
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ViewingProgramTest, ALocalDocumentOpensInTheViewerAndTheBrokerCarriesItsHitsToTheViewer) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    ASSERT_EQ("notes", b.cell(2, 4));

    // A double click on a row starts the viewer on the library's file, in place.
    doubleClickFirstRow(b.list());
    std::string first;
    for (int i = 0; i < 200 && first.empty(); ++i, Sleep(100))
        for (const std::string& t : viewerWindows()) first = t;
    ASSERT_FALSE(first.empty()) << app.errors();
    std::string firstPath = m_library + "\\collect\\guides\\docs\\" + first;
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(firstPath.c_str())) << firstPath;
    // Open on another row: the viewer shows that one too.
    pressOpen(b, 2);
    ASSERT_TRUE(waitViewerWindow("rel10.pdf")) << app.errors();
    const std::string notesPath = m_library + "\\collect\\notes\\docs\\rel10.pdf";

    // When the viewer reports a listed document opened, the browser sends that document's hit
    // list (the hits of the query in it, as the search service gives them) to the highlighting.
    CChildProcess listener;
    ASSERT_TRUE(listener.Start(probe("listen TessarinHiLite 60")));
    std::string line;
    ASSERT_TRUE(listener.WaitForLine(line, 20000));
    ASSERT_EQ("ready", line);
    EXPECT_EQ(0u, Registrations::run(probe("call AcroExchangeDoc Open \"" + notesPath + "\"")));
    std::string refresh, heard;
    for (int i = 0; i < 20 && refresh.empty(); ++i) {
        if (!listener.WaitForLine(line, 1000)) continue;
        heard += line + "\n";
        if (line.compare(0, 10, "OnRefresh ") == 0 && line.find(notesPath) != std::string::npos) refresh = line;
    }
    ASSERT_FALSE(refresh.empty()) << heard << app.errors();
    std::string hits = fromHex(refresh.substr(refresh.rfind(' ') + 1));

    EXPECT_NE(std::string::npos, hits.find("<loc pg=")) << hits;
    EXPECT_EQ(releaseNotesHits(m_library), hits);

    // A document that is not listed gets nothing.
    const std::string other = m_library + "\\collect\\notes\\docs\\unlisted.pdf";
    EXPECT_EQ(0u, Registrations::run(probe("call AcroExchangeDoc Open \"" + other + "\"")));
    Sleep(1500);
    for (const std::string& l : listener.TakeLines()) EXPECT_EQ(std::string::npos, l.find(other)) << l;

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

TEST_F(ViewingProgramTest, AnOpenOccurrencesWindowFollowsTheDocumentOpenedFromTheListOrActivatedInTheViewer) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    const int guide = b.rowTitled("OM9 Installation Guide");
    ASSERT_GE(guide, 0);
    HWND window = showOccurrencesOf(app, b, "LX4 User Manual");
    ASSERT_TRUE(window) << app.errors();
    HWND pages = GetDlgItem(window, 1091);
    // The document the window shows: its number, its collection and its pages with hits.
    auto shown = [&] {
        std::string text = controlTextOf(GetDlgItem(window, 1088)) + " " + controlTextOf(GetDlgItem(window, 1089));
        for (int i = 0; i < rowsOf(pages); ++i) text += " " + cellOf(pages, i, 0) + ":" + cellOf(pages, i, 1);
        return text;
    };
    ASSERT_TRUE(waitUpTo15s([&] { return shown() == "KW-1035 guides 1:1 3:2"; })) << shown();

    // Another listed document opened from the list: the viewer shows it, the window its pages.
    pressOpen(b, guide);
    ASSERT_TRUE(waitViewerWindow("om9.pdf")) << app.errors();
    EXPECT_TRUE(waitUpTo15s([&] { return shown() == "KW-2040 guides 1:1"; })) << shown();

    // The viewer reports another listed document activated: the window follows it too.
    const std::string notes = m_library + "\\collect\\notes\\docs\\rel10.pdf";
    EXPECT_EQ(0u, Registrations::run(probe("call AcroExchangeDoc Activate \"" + notes + "\"")));
    EXPECT_TRUE(waitUpTo15s([&] { return shown() == "RN-10 notes 1:1"; })) << shown();
    EXPECT_EQ(window, waitDialogTitled(app, "Search Occurrences", 1000));

    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUpTo15s([&] { return !IsWindow(window); }));
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

TEST_F(ViewingProgramTest, ServerModeCopiesTheDocumentIntoTheCacheWithItsProgressThenOpensIt) {
    CacheFolder cacheFolder(m_library + " cache");
    const std::string& cache = cacheFolder.path();

    // A linearised document of three and a half ranges, and its hit list.
    std::string pdf = serverPdf();
    const std::string xml = "<XML><Highlight><loc pg=0 pos=3></Highlight></XML>";
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    std::vector<std::string> ranges;
    std::vector<std::string> progress;
    int hitLists = 0;
    std::mutex mutex;
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        std::lock_guard<std::mutex> lock(mutex);
        if (f[0] == "5151") {
            ranges.push_back(f[1] + " " + f[2]);
            HWND dlg = FindWindowA("#32770", "Copying Document");
            char status[256] = "";
            if (dlg) GetDlgItemTextA(dlg, 1005, status, sizeof status);
            progress.push_back(dlg && IsWindowVisible(dlg) ? status : "");
            if (f[1] != "/manuals/docs/doc1.pdf") return ScriptedReply::Whole("");
            return ScriptedReply::Whole(ByteRange(f[2]).Of(pdf));
        }
        if (f[0] == "5250") {
            ++hitLists;
            return ScriptedReply::Whole(xml);
        }
        return library.Answer(r);
    });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);

    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 3 documents listed in manuals")) << b.status() << app.errors();

    pressOpen(b, 0);
    ASSERT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
    const std::string copy = cache + "\\manuals\\docs\\doc1.pdf";
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ((std::vector<std::string>{"/manuals/docs/doc1.pdf 0-1023", "/manuals/docs/doc1.pdf 0-131071",
                                            "/manuals/docs/doc1.pdf 131072-262143", "/manuals/docs/doc1.pdf 262144-393215",
                                            "/manuals/docs/doc1.pdf 393216-458751"}),
                  ranges);
        for (const std::string& text : progress)
            EXPECT_EQ("Copying manuals/docs/doc1.pdf from the document server 127.0.0.1...", text);
        EXPECT_EQ(1, hitLists);
    }
    HANDLE h = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::string bytes(pdf.size() + 1, '\0');
    DWORD n = 0;
    ReadFile(h, &bytes[0], DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(pdf.size(), n);
    EXPECT_TRUE(bytes.substr(0, n) == pdf);
    EXPECT_FALSE(FindWindowA("#32770", "Copying Document"));

    // Opened again, the copy is used: no byte and no hit list is asked for again. (The viewer
    // keeps its window; closing it now would end a viewer that the program still drives.)
    pressOpen(b, 0);
    Sleep(2000);
    EXPECT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(5u, ranges.size());
        EXPECT_EQ(1, hitLists);
    }

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    // The copy goes with the program.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

TEST_F(ViewingProgramTest, CopiesLeftByAKilledRunAreDeletedAtTheNextStartAndTheDocumentIsAskedForAgain) {
    CacheFolder cacheFolder(m_library + " cache");
    const std::string& cache = cacheFolder.path();
    const std::string pdf = serverPdf();
    std::string changed = pdf;
    for (size_t i = 2000; i < 2100; ++i) changed[i] = 'x';   // the server's document as it is later
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    std::mutex mutex;
    std::vector<std::string> ranges;
    std::atomic<bool> later{false};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] == "5151") {
            ByteRange range(f[2]);
            {
                std::lock_guard<std::mutex> lock(mutex);
                ranges.push_back(f[1] + " " + f[2]);
            }
            // The second range of document 2 never comes: its copy is under way when the run ends.
            if (f[1] == "/manuals/docs/doc2.pdf" && range.first == 131072) return ScriptedReply::Never();
            return ScriptedReply::Whole(range.Of(later ? changed : pdf));
        }
        if (f[0] == "5250") return ScriptedReply::Whole("<XML><Highlight><loc pg=0 pos=3></Highlight></XML>");
        return library.Answer(r);
    });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);
    const std::string copy = cache + "\\manuals\\docs\\doc1.pdf";
    // A file of the user's own in the copies' folder, and one beside the cache folder that a
    // record line leading out of it names: neither is the program's to delete.
    const std::string own = cache + "\\manuals\\docs\\notes.txt";
    const std::string outside = m_library + " outside.txt";
    auto tempFiles = [&] {
        std::vector<std::string> temps;
        for (const std::string& f : testfiles::FilesBelow(cache + "\\manuals"))
            if (f.find(".tmp") != std::string::npos) temps.push_back(f);
        return temps;
    };
    {
        Process app(tessarin(), m_errors);
        Browser b = logInAndListManuals(app);
        ASSERT_TRUE(b.form);
        b.search("oil");
        ASSERT_TRUE(b.waitStatus("All 3 documents listed in manuals")) << b.status() << app.errors();
        pressOpen(b, b.rowTitled("Document 1"));
        ASSERT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
        pressOpen(b, b.rowTitled("Document 2"));
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return std::find(ranges.begin(), ranges.end(), "/manuals/docs/doc2.pdf 131072-262143") != ranges.end();
        }, 20000)) << app.errors();
        Sleep(500);
        // The run is killed while the second copy is under way.
        TerminateProcess(app.pi.hProcess, 1);
        ASSERT_TRUE(app.waitExit(5000));
    }
    closeViewer();
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
    ASSERT_EQ(1u, tempFiles().size()) << "no partial copy of document 2";
    testfiles::WriteFileBytes(own, "mine");
    testfiles::WriteFileBytes(outside, "mine too");
    {
        HANDLE h = CreateFileA((cache + "\\.tessarin-copies").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, h) << "the copies are not recorded";
        std::string line = "..\\" + outside.substr(outside.rfind('\\') + 1) + "\r\n";
        DWORD n = 0;
        if (h != INVALID_HANDLE_VALUE) WriteFile(h, line.data(), DWORD(line.size()), &n, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }

    // The next run deletes what the killed one left and asks the server again for the document,
    // which has changed meanwhile.
    later = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ranges.clear();
    }
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_EQ("mine", testfiles::ReadFileBytes(own));
    EXPECT_EQ("mine too", testfiles::ReadFileBytes(outside));
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 3 documents listed in manuals")) << b.status() << app.errors();
    pressOpen(b, b.rowTitled("Document 1"));
    ASSERT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(5, std::count_if(ranges.begin(), ranges.end(), [](const std::string& r) {
                      return r.rfind("/manuals/docs/doc1.pdf ", 0) == 0;
                  }));
    }
    EXPECT_TRUE(testfiles::ReadFileBytes(copy) == changed);
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
    EXPECT_EQ("mine", testfiles::ReadFileBytes(own));
    DeleteFileA(outside.c_str());
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

// Another program sharing the cache folder (of another session, or another machine) holds the
// record of copies for a moment: the opening waits for it, the document opens, and the line the
// other program wrote meanwhile stays in the record with the copy's. Held for longer than the
// wait, the record refuses the opening as being in use (not as a disc without room).
TEST_F(ViewingProgramTest, AnotherProgramHoldingTheCacheRecordDelaysTheOpeningAndLosesNoLine) {
    CacheFolder cacheFolder(m_library + " cache");
    const std::string& cache = cacheFolder.path();
    const std::string pdf = serverPdf();
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    serveCopies(server, library, pdf);
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 3 documents listed in manuals")) << b.status() << app.errors();

    // The other program's turn with the record: its lock held open, a line of its own written.
    const std::string record = cache + "\\.tessarin-copies", lockFile = cache + "\\.tessarin-copies.lock";
    auto takeRecord = [&] {
        return CreateFileA(lockFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE held = takeRecord();
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    pressOpen(b, b.rowTitled("Document 1"));
    EXPECT_FALSE(waitViewerWindow("doc1.pdf", 1500)) << "the opening did not wait for the record";
    testfiles::WriteFileBytes(record, testfiles::ReadFileBytes(record) + "other\\guide.pdf\r\n");
    CloseHandle(held);
    ASSERT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
    EXPECT_EQ("other\\guide.pdf\r\nmanuals\\docs\\doc1.pdf\r\n", testfiles::ReadFileBytes(record));
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();

    held = takeRecord();
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    pressOpen(b, b.rowTitled("Document 2"));
    const std::string inUse = "message 5247: The copy of the document " + cache +
                              "\\manuals\\docs\\doc2.pdf cannot be made now: another program has been using";
    EXPECT_TRUE(waitFor([&] { return app.errors().find(inUse) != std::string::npos; }, 20000)) << app.errors();
    CloseHandle(held);
    EXPECT_FALSE(waitViewerWindow("doc2.pdf", 500));
    EXPECT_EQ(std::string::npos, app.errors().find("message 5084")) << app.errors();
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// Links made from the Unix side, where Wine shows a link to a file as a plain file and deletes its
// target when asked to delete it: a recorded copy that a link replaced, a link at the top of the
// cache folder, and the record itself a link. No start, copy or shut-down deletes or writes the
// files outside that they lead to.
TEST_F(ViewingProgramTest, LinksInTheCacheFolderLeadNoStartOrCopyToAFileOutsideIt) {
    CacheFolder cacheFolder(m_library + " cache");
    const std::string& cache = cacheFolder.path();
    const std::string outside = m_library + " outside";
    CreateDirectoryA(outside.c_str(), nullptr);
    const std::string pdf = serverPdf();
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    serveCopies(server, library, pdf);
    CreateDirectoryA((cache + "\\manuals").c_str(), nullptr);
    CreateDirectoryA((cache + "\\manuals\\docs").c_str(), nullptr);
    const std::string thesis = outside + "\\thesis.pdf", letter = outside + "\\letter.txt", list = outside + "\\list.txt";
    testfiles::WriteFileBytes(thesis, "mine");
    testfiles::WriteFileBytes(letter, "mine too");
    const std::string record = cache + "\\.tessarin-copies";
    testfiles::WriteFileBytes(record, "manuals\\docs\\doc1.pdf\r\n");
    testfiles::WriteFileBytes(cache + "\\stale.pdf", "x");
    {
        // The copy a killed run recorded is now a link to a file of the user's, and another link
        // lies at the top of the folder.
        testfiles::UnixLink copy(cache + "\\manuals\\docs\\doc1.pdf", thesis);
        testfiles::UnixLink top(cache + "\\letter.txt", letter);
        ASSERT_TRUE(copy.made() && top.made());
        Process app(tessarin(), m_errors);
        Browser b = logInAndListManuals(app);
        ASSERT_TRUE(b.form);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((cache + "\\stale.pdf").c_str())) << "the start purged";
        EXPECT_EQ("mine", testfiles::ReadFileBytes(thesis));
        EXPECT_EQ("mine too", testfiles::ReadFileBytes(letter));
        closeProgram(app);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
        EXPECT_EQ("mine", testfiles::ReadFileBytes(thesis));
        EXPECT_EQ("mine too", testfiles::ReadFileBytes(letter));
    }

    // The record a link to a file outside: the start neither reads nor deletes it, and an opened
    // document is not copied rather than written down there.
    DeleteFileA(record.c_str());
    const std::string kept = cache + "\\manuals\\docs\\kept.pdf";
    testfiles::WriteFileBytes(kept, "x");
    const std::string names = "manuals\\docs\\kept.pdf\r\n";
    testfiles::WriteFileBytes(list, names);
    {
        testfiles::UnixLink recordLink(record, list);
        ASSERT_TRUE(recordLink.made());
        Process app(tessarin(), m_errors);
        Browser b = logInAndListManuals(app);
        ASSERT_TRUE(b.form);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(kept.c_str()));
        EXPECT_EQ(names, testfiles::ReadFileBytes(list));
        pressOpen(b, b.rowTitled("Document 1"));
        const std::string notCreated = "message 5083: The copy of the document " + cache +
                                       "\\manuals\\docs\\doc1.pdf cannot be created in the cache folder.";
        EXPECT_TRUE(waitFor([&] { return app.errors().find(notCreated) != std::string::npos; }, 20000)) << app.errors();
        EXPECT_FALSE(waitViewerWindow("doc1.pdf", 500));
        EXPECT_EQ(names, testfiles::ReadFileBytes(list));
        closeProgram(app);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
        EXPECT_EQ(names, testfiles::ReadFileBytes(list));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(kept.c_str()));
    }
    testfiles::RemoveTree(outside);
}

// A Cache value that names no folder of the program's own — relative (the start makes the
// program's folder the current one), a drive alone, or a drive's root — is told once at the
// opening of a document, as an empty one is: nothing there is purged, asked for or copied.
TEST_F(ViewingProgramTest, ACacheValueThatIsRelativeOrADriveOrItsRootIsRefusedAndNothingThereIsPurgedOrCopied) {
    std::atomic<int> ranges{0};
    const std::string pdf = serverPdf();
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] == "5151") {
            ++ranges;
            return ScriptedReply::Whole(ByteRange(f[2]).Of(pdf));
        }
        if (f[0] == "5250") return ScriptedReply::Whole("<XML><Highlight><loc pg=0 pos=3></Highlight></XML>");
        return library.Answer(r);
    });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);
    // A folder beside the program, which a relative value names, and a drive of the test's own
    // whose root holds a file of the user's.
    const std::string program = tessarin();
    const std::string besideName = "tess program tests relative cache";
    const std::string beside = program.substr(0, program.rfind('\\') + 1) + besideName;
    const std::string rooted = m_library + " drive";
    for (const std::string& folder : {beside, rooted}) {
        CreateDirectoryA(folder.c_str(), nullptr);
        testfiles::WriteFileBytes(folder + "\\left.pdf", "mine");
    }
    {
        const testfiles::FolderAsDrive drive(rooted);
        ASSERT_FALSE(drive.drive().empty()) << "no drive of the test's own could be made";
        for (const std::string& value : {besideName, drive.drive(), drive.drive() + "\\"}) {
            SCOPED_TRACE(value);
            MachineValue cacheValue("Cache", value);
            Process app(tessarin(), m_errors);
            Browser b = logInAndListManuals(app);
            ASSERT_TRUE(b.form);
            for (const std::string& folder : {beside, rooted}) EXPECT_EQ("mine", testfiles::ReadFileBytes(folder + "\\left.pdf"));
            pressOpen(b, b.rowTitled("Document 1"));
            const std::string told = "message 5242: The cache folder set for copies of documents, \"" + value + "\", is not";
            EXPECT_TRUE(waitFor([&] { return app.errors().find(told) != std::string::npos; }, 20000)) << app.errors();
            EXPECT_FALSE(waitViewerWindow("doc1.pdf", 500));
            closeProgram(app);
            ASSERT_TRUE(app.waitExit(15000)) << app.errors();
            EXPECT_EQ(1u, occurrences(app.errors(), "message 5242")) << app.errors();
            EXPECT_EQ(0, ranges.load());
            for (const std::string& folder : {beside, rooted})
                EXPECT_EQ(std::vector<std::string>{"left.pdf"}, testfiles::FilesBelow(folder)) << folder;
        }
    }
    for (const std::string& folder : {beside, rooted}) testfiles::RemoveTree(folder);
}

TEST_F(ViewingProgramTest, AServerDocumentWhoseCopyFailsSaysWhyAndOpensNothing) {
    CacheFolder cache(m_library + " cache");
    const std::string pdf = serverPdf();
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    // How the second range of the copy is answered, by the case of the table below (none: as
    // the document has it).
    struct Case {
        const char* name;
        std::function<ScriptedReply(const std::string& bytes)> reply;
        const char* why;
    };
    const Case cases[] = {
        {"cut short", [](const std::string& b) { return ScriptedReply::ClosedEarly(b, 4000); },
         "the document server ended the connection before its reply was complete"},
        {"longer than announced", [](const std::string& b) { return ScriptedReply::WrongLength(b, int32_t(b.size() - 10)); },
         "the document server's reply did not have the length it announced"},
        {"reset", [](const std::string& b) { return ScriptedReply::Reset(ScriptedReply::Header(int32_t(b.size())) + "x"); },
         "the document server ended the connection before its reply was complete"},
        {"no bytes", [](const std::string&) { return ScriptedReply::Whole(""); }, "none of the bytes asked for came"},
    };
    std::atomic<int> misbehaving{-1};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] == "5151") {
            ByteRange range(f[2]);
            std::string bytes = range.Of(pdf);
            int c = misbehaving;
            if (c >= 0 && range.first == 131072) return cases[c].reply(bytes);
            return ScriptedReply::Whole(bytes);
        }
        if (f[0] == "5250") return ScriptedReply::Whole("<XML><Highlight><loc pg=0 pos=3></Highlight></XML>");
        return library.Answer(r);
    });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);

    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);

    // Open, and the copy fails: the user is told why, no viewer starts, no copy is left.
    const std::string kNotRead = "message 5156: The document manuals/docs/doc1.pdf could not be read: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        misbehaving = int(&c - cases);
        size_t before = occurrences(app.errors(), kNotRead);
        pressOpen(b, 0);
        EXPECT_TRUE(waitFor([&] { return occurrences(app.errors(), kNotRead) > before; }, 20000)) << app.errors();
        EXPECT_NE(std::string::npos, app.errors().find(kNotRead + c.why + ".")) << app.errors();
        EXPECT_FALSE(waitViewerWindow("doc1.pdf", 500));
        EXPECT_FALSE(cache.holdsFiles());
    }
    // With the server well again, the document opens.
    misbehaving = -1;
    pressOpen(b, 0);
    EXPECT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, WithTheHostedViewerAListedDocumentShowsInTessarinsOwnWindowWithItsHits) {
    SavedValues viewing(kPrefs, {"ViewingMethod", "PluginLoc"});
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    std::string log = m_library + "\\plugin.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "256");   // the sample documents are small
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", nullptr);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", nullptr);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();

    // A double click on a row opens a document window of Tessarin's in which the plug-in reads
    // the document range by range, then asks for the query's hits and gets them as a file.
    doubleClickFirstRow(b.list());
    std::string text;
    for (int i = 0; i < 300 && text.find("\nasfile ") == std::string::npos; ++i, Sleep(100)) text = testfiles::ReadFileBytes(log);
    ASSERT_NE(std::string::npos, text.find("\nasfile file:///c|/tessxml.tmp c:\\tessxml.tmp ")) << text << app.errors();
    EXPECT_EQ(std::string::npos, text.find("asfile file:///c|/tessxml.tmp c:\\tessxml.tmp 0\n"));   // hits, not nothing
    EXPECT_NE(std::string::npos, text.find("\nrequest ")) << text;
    // The plug-in was handed the document key with the highlight address, and its image of the
    // document is the library's file.
    size_t at = text.find("newstream ");
    ASSERT_NE(std::string::npos, at);
    std::string key = text.substr(at + 10, text.find("#xml=file:///c|/tessxml.tmp application/pdf ", at) - at - 10);
    std::string pdf = testfiles::ReadFileBytes(m_library + "\\collect\\" + key);
    ASSERT_FALSE(pdf.empty()) << key;
    EXPECT_NE(std::string::npos, text.find("complete " + std::to_string(pdf.size()) + " " + testfiles::Fnv1aHex(pdf) + " ")) << text;
    HWND main = windowOf(app, false);
    EXPECT_TRUE(findDescendant(main, "TessPdfPluginView"));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    text = testfiles::ReadFileBytes(log);
    EXPECT_NE(std::string::npos, text.find("destroy\nshutdown\n")) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    DeleteFileA(log.c_str());
}

// A linearised document of one page written as LuaTeX writes one: its words in hexadecimal
// strings of two-byte codes in a Type 0 font whose /ToUnicode map gives the letters, a comment
// among them, and a line drawn by a form.
std::string hexTextPdf() {
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<</Length " + std::to_string(data.size()) + entries + ">>\nstream\n" + data + "\nendstream";
    };
    // Codes 0010 to 0029: "a" to "z"; 0003: a space; 0002: the fi ligature; 0001: "H".
    auto hex = [](const std::string& text) {
        std::string out = "<";
        char code[8];
        for (char c : text) {
            std::snprintf(code, sizeof code, "%04X", c == ' ' ? 3 : c == 'H' ? 1 : c - 'a' + 0x10);
            out += code;
        }
        return out + ">";
    };
    const std::vector<std::string> objects = {
        "<</Linearized 1/L 0000000000/E 0000000000/N 1/O 4/H [0 0]/T 0>>",
        "<</Type/Catalog/Pages 3 0 R>>",
        "<</Type/Pages/Kids [4 0 R]/Count 1>>",
        "<</Type/Page/Parent 3 0 R/MediaBox [0 0 612 792]/Contents 5 0 R/Resources <</Font <</F1 6 0 R>>/XObject <</Fm 9 0 R>>>>>>",
        stream("", "BT /F1 24 Tf 72 700 Td [" + hex("Hello") + "-333" + hex("de") + "30<0002>" + hex("ne") +
                       "]TJ ET % (not shown) Tj\nq /Fm Do Q"),
        "<</Type/Font/Subtype/Type0/BaseFont/LMRoman10-Regular/Encoding/Identity-H/DescendantFonts [7 0 R]/ToUnicode 8 0 R>>",
        "<</Type/Font/Subtype/CIDFontType0/BaseFont/LMRoman10-Regular/DW 500"
        "/CIDSystemInfo <</Registry (Adobe)/Ordering (Identity)/Supplement 0>>>>",
        stream("", "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                   "3 beginbfchar <0001> <0048> <0002> <FB01> <0003> <0020> endbfchar\n"
                   "1 beginbfrange <0010> <0029> <0061> endbfrange\n"),
        stream("/Type/XObject/Subtype/Form/BBox [0 0 612 792]", "BT /F1 24 Tf 72 650 Td " + hex("drawn in a form") + "Tj ET"),
    };
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> at;
    for (size_t k = 0; k < objects.size(); ++k) {
        at.push_back(pdf.size());
        pdf += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    }
    const size_t table = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : at) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 2 0 R>>\nstartxref\n" + std::to_string(table) +
           "\n%%EOF\n";
    char length[16];
    std::snprintf(length, sizeof length, "%010zu", pdf.size());
    for (const char* hint : {"/L ", "/E "}) pdf.replace(pdf.find(hint) + 3, 10, length);
    return pdf;
}

// Whether the window shows the line: the line drawn as the plug-in draws its text (the dialog
// font, black on the window's colour) found among the window's pixels on the screen.
bool ShowsLine(HWND window, const std::wstring& line) {
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    auto ink = [&](int width, int height, const std::function<void(HDC)>& draw) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        draw(memory);
        GdiFlush();
        std::vector<bool> dark(size_t(width) * size_t(height));
        const unsigned char* p = static_cast<const unsigned char*>(bits);
        for (size_t k = 0; k < dark.size(); ++k) dark[k] = p[4 * k] + p[4 * k + 1] + p[4 * k + 2] < 3 * 128;
        SelectObject(memory, old);
        DeleteObject(bitmap);
        return dark;
    };
    const std::vector<bool> shown = ink(w, h, [&](HDC dc) { BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY); });
    SIZE extent = {};
    HGDIOBJ font = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(memory, line.c_str(), int(line.size()), &extent);
    const int tw = extent.cx, th = extent.cy;
    const std::vector<bool> text = ink(tw, th, [&](HDC dc) {
        RECT all = {0, 0, tw, th};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 0, 0, line.c_str(), int(line.size()));
    });
    SelectObject(memory, font);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    size_t inked = 0;
    for (bool b : text) inked += b;
    // The place where the two differ in the fewest pixels, at most a few of those the text inks.
    for (int y = 0; y + th <= h; ++y) {
        for (int x = 0; x + tw <= w; ++x) {
            size_t differ = 0;
            for (int ty = 0; ty < th && differ <= inked / 20; ++ty)
                for (int tx = 0; tx < tw && differ <= inked / 20; ++tx)
                    differ += shown[size_t(y + ty) * size_t(w) + size_t(x + tx)] != text[size_t(ty) * size_t(tw) + size_t(tx)];
            if (inked > 0 && differ <= inked / 20) return true;
        }
    }
    return false;
}

// The hosted viewer shows the text of a manual as LuaTeX writes one: words in hexadecimal strings
// through the font's map (the ligature as its letters), the line a form draws, and no comment.
TEST_F(ProgramTest, TheHostedViewerShowsTheWordsOfAManualWrittenInHexadecimalStringsAndForms) {
    SavedValues viewing(kPrefs, {"ViewingMethod", "PluginLoc"});
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    const std::string pdf = hexTextPdf();
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] == "5151") return ScriptedReply::Whole(ByteRange(f[2]).Of(pdf));
        return library.Answer(r);
    });
    useServer(server);
    std::string log = m_library + "\\plugin.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", log.c_str());
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", nullptr);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    pressOpen(b, 0);
    const std::string complete = "complete " + std::to_string(pdf.size()) + " ";
    ASSERT_TRUE(waitFor([&] { return testfiles::ReadFileBytes(log).find(complete) != std::string::npos; }, 20000))
        << testfiles::ReadFileBytes(log) << app.errors();
    HWND plugin = findDescendant(main, "TessPdfPluginView");
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(waitFor([&] { return ShowsLine(plugin, L"Hello define"); }, 10000));
    EXPECT_TRUE(ShowsLine(plugin, L"drawn in a form"));
    EXPECT_FALSE(ShowsLine(plugin, L"not shown"));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    DeleteFileA(log.c_str());
}

TEST_F(ProgramTest, AHostedServerDocumentThatCannotBeShownOrIsClosedWhileARangeIsAwaitedLeavesTheProgramAnswering) {
    SavedValues viewing(kPrefs, {"ViewingMethod", "PluginLoc", "Timeout"});
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    setDword(kPrefs, "Timeout", 120000);
    // The first document is served as far as its first part, and every range the plug-in asks
    // for after that is accepted and never answered; the second claims a length in its first
    // kilobyte that the plug-in cannot hold.
    const std::string pdf = serverPdf(), huge = serverPdf("2147483647");
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    std::atomic<int> held{0}, hugeAsked{0};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] != "5151") return library.Answer(r);
        ByteRange range(f[2]);
        if (f[1] == "/manuals/docs/doc2.pdf") {
            ++hugeAsked;
            return ScriptedReply::Whole(range.Of(huge));
        }
        if (range.first == 0) return ScriptedReply::Whole(range.Of(pdf));
        ++held;
        return ScriptedReply::Never();
    });
    useServer(server);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "16384");
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", nullptr);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    // The plug-in refuses the second document's stream: its message says so, and the window
    // that would stay empty is closed.
    pressOpen(b, 1);
    EXPECT_TRUE(waitFor([&] { return app.errors().find("The document viewer plug-in ran out of memory.") != std::string::npos; },
                        20000)) << app.errors();
    EXPECT_GT(hugeAsked, 0);
    EXPECT_TRUE(waitFor([&] { return !findDescendant(main, "TessPdfPluginView"); }, 10000));

    // The first document waits for a range that never comes; its window is closed meanwhile.
    pressOpen(b, 0);
    ASSERT_TRUE(waitFor([&] { return held > 0; }, 20000)) << app.errors();
    HWND plugin = findDescendant(main, "TessPdfPluginView");
    ASSERT_TRUE(plugin);
    HWND frame = GetParent(GetParent(plugin));
    Sleep(500);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // The window goes at once, and the main window keeps answering.
    EXPECT_TRUE(waitFor([&] { return !IsWindow(frame); }, 5000));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
    // No box is shown for the document that is gone, and the next search lists its own results.
    Sleep(1000);
    EXPECT_EQ(std::string::npos, app.errors().find("message 5135")) << app.errors();
    b.search("nothing");
    EXPECT_TRUE(waitFor([&] { return b.idle() && b.rows() == 0; }, 20000)) << b.rows() << " rows; " << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message 5135")) << app.errors();
}

// A hosted document whose first page is longer than its window. The plug-in's window has the
// focus once the document shows, and again when its document window is activated anew, so the
// keys and the wheel reach it as a viewer's: they scroll within the page until its last line
// shows, and Page Down and Page Up turn pages, each shown from its top.
TEST_F(ProgramTest, AHostedDocumentScrollsWithTheKeysAndTheWheelToTheLastLineOfALongPage) {
    SavedValues viewing(kPrefs, {"ViewingMethod", "PluginLoc"});
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    auto lineOf = [](int i) {
        char text[48];
        snprintf(text, sizeof text, "Pump manual, first page, line %03d", i);
        return std::string(text);
    };
    std::string firstPage;
    for (int i = 1; i <= 150; ++i) firstPage += lineOf(i) + "\n";
    const std::string pdf = PdfWriter::Build({firstPage, "Pump manual, second page"}, "Pump manual", "long page");
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] != "5151") return library.Answer(r);
        ByteRange range(f[2]);
        return ScriptedReply::Whole(range.first < pdf.size() ? range.Of(pdf) : std::string());
    });
    useServer(server);
    const std::string log = m_library + "\\plugin.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", log.c_str());
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", nullptr);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    // What the plug-in drew last, from its log: "show page P lines A-B of N".
    auto lastShown = [&] {
        const std::string text = testfiles::ReadFileBytes(log);
        const size_t at = text.rfind("show page ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    auto shows = [&](const std::string& what) { return waitFor([&] { return lastShown() == what; }, 20000); };
    pressOpen(b, 0);
    ASSERT_TRUE(waitFor([&] { return lastShown().find("show page 1 lines 1-") == 0; }, 30000))
        << testfiles::ReadFileBytes(log) << app.errors();
    HWND plugin = findDescendant(main, "TessPdfPluginView");
    ASSERT_TRUE(plugin);
    const std::string first = lastShown();
    const int rows = atoi(first.c_str() + first.find('-') + 1);
    ASSERT_GT(rows, 3) << first;
    ASSERT_LT(rows, 150) << first;
    const std::string ofPage = " of 150";
    EXPECT_EQ("show page 1 lines 1-" + std::to_string(rows) + ofPage, first);

    // The keys and the wheel go where the keyboard and the mouse send them: to the focus.
    const DWORD thread = GetWindowThreadProcessId(plugin, nullptr);
    auto focus = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
    };
    EXPECT_TRUE(waitFor([&] { return focus() == plugin; }, 5000)) << focus();
    auto key = [&](UINT vk) {
        HWND to = focus();
        PostMessageA(to, WM_KEYDOWN, vk, 1);
        PostMessageA(to, WM_KEYUP, vk, 0xC0000001);
    };
    auto wheel = [&](int notches) {
        RECT r{};
        GetWindowRect(plugin, &r);
        for (int i = 0; i < notches; ++i)
            PostMessageA(focus(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(r.left + 40, r.top + 40));
    };
    auto range = [&](int from) {
        return "show page 1 lines " + std::to_string(from) + "-" + std::to_string(from + rows - 1) + ofPage;
    };
    key(VK_DOWN);
    key(VK_DOWN);
    EXPECT_TRUE(shows(range(3))) << lastShown();
    wheel(1);
    EXPECT_TRUE(shows(range(6))) << lastShown();   // three lines a notch
    wheel(60);
    EXPECT_TRUE(shows(range(151 - rows))) << lastShown();
    // The last line shows whole on the screen.
    EXPECT_GE(drawntext::RowOf(drawntext::OfWindow(plugin, true), lineOf(150)), 0);
    key(VK_UP);
    EXPECT_TRUE(shows(range(150 - rows))) << lastShown();

    // Page Down turns to the next page, Page Up back to the first, shown from its top; the
    // document window's status line names the page.
    HWND frame = GetParent(GetParent(plugin));
    HWND statusLine = findDescendant(frame, "msctls_statusbar32");
    ASSERT_TRUE(statusLine);
    auto status = [&] {
        char text[128] = "";
        SendMessageA(statusLine, WM_GETTEXT, sizeof text, LPARAM(text));
        return std::string(text);
    };
    EXPECT_EQ("Page 1 of 2", status());
    key(VK_NEXT);
    EXPECT_TRUE(shows("show page 2 lines 1-1 of 1")) << lastShown();
    EXPECT_TRUE(waitFor([&] { return status() == "Page 2 of 2"; }, 5000)) << status();
    key(VK_PRIOR);
    EXPECT_TRUE(shows(range(1))) << lastShown();
    EXPECT_TRUE(waitFor([&] { return status() == "Page 1 of 2"; }, 5000)) << status();

    // Another window activated and the document's again: the plug-in has the focus once more.
    HWND client = GetParent(frame);
    SendMessageA(client, WM_MDIACTIVATE, WPARAM(GetParent(b.form)), 0);
    EXPECT_TRUE(waitFor([&] { return focus() != plugin; }, 5000));
    SendMessageA(client, WM_MDIACTIVATE, WPARAM(frame), 0);
    EXPECT_TRUE(waitFor([&] { return focus() == plugin; }, 5000)) << focus();
    key(VK_DOWN);
    EXPECT_TRUE(shows(range(2))) << lastShown();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_NE(std::string::npos, testfiles::ReadFileBytes(log).find("destroy\nshutdown\n"));
    DeleteFileA(log.c_str());
}

TEST_F(RoundTripProgramTest, AnOpenedDocumentReceivesItsHitListThroughTheEventsPlugin) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    ASSERT_EQ("Release Notes 1.0", b.cell(2, 3));

    // Open: the viewer shows the file; its events plug-in reports it opened, Tessarin answers
    // with the document's hit list, and the plug-in hands it to the document.
    pressOpen(b, 2);
    ASSERT_TRUE(waitViewerWindow("rel10.pdf")) << app.errors();
    IDispatch* viewerApp = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(viewer::kViewerAppClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&viewerApp)));
    // The viewer that shows it is the installation's, with the plug-ins Tessarin put there.
    std::string plugins = testdisp::CallText(viewerApp, viewer::kAppGetPlugins);
    EXPECT_NE(std::string::npos, plugins.find("TAEvents32.api\tTESStaevents\t1\n")) << plugins;
    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowA("TessViewerDocument", "rel10.pdf"), &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    char image[MAX_PATH] = "";
    DWORD imageSize = MAX_PATH;
    QueryFullProcessImageNameA(process, 0, image, &imageSize);
    CloseHandle(process);
    EXPECT_EQ(0, lstrcmpiA(image, viewer().c_str())) << image;

    IDispatch* doc = testdisp::CallObject(viewerApp, viewer::kAppGetActiveDoc);   // the one opened
    ASSERT_TRUE(doc);
    std::string type;
    for (int i = 0; i < 100 && type != "xml"; ++i, Sleep(100)) type = testdisp::CallText(doc, viewer::kAVDocGetAuxDataType);
    ASSERT_EQ("xml", type) << app.errors();
    // The data is the document's hit list for the query: the search service's 5250 reply.
    std::string bytes = arrayBytes(doc, viewer::kAVDocGetAuxData);
    EXPECT_NE(std::string::npos, bytes.find("<loc pg=")) << bytes;
    EXPECT_EQ(releaseNotesHits(m_library), bytes);

    // The viewer's File Exit ends it (its document closes first).
    quitViewer(viewerApp, doc, pid);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

// A real manual (written by reportlab, rewritten by qpdf with object streams and linearized, as a
// document server holds it) in place of a listed document: opened from the result list, the
// viewer shows its pages and its outline titles in full Unicode, as qpdf reads them, and it
// receives the document's hit list. The search finds it as before: the index is the collection's.
TEST_F(RoundTripProgramTest, ARealManualOpensFromTheListWithItsPagesOutlineAndHits) {
    char folder[MAX_PATH] = "";
    ASSERT_GT(GetEnvironmentVariableA("TESS_REAL_PDFS", folder, MAX_PATH), 0u) << "the real files' folder";
    const std::string real = std::string(folder) + "\\reportlab-linearized-objstm.pdf";
    const std::string listed = m_library + "\\collect\\notes\\docs\\rel10.pdf";
    const std::string kept = listed + ".kept";
    ASSERT_TRUE(CopyFileA(listed.c_str(), kept.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(real.c_str(), listed.c_str(), FALSE));
    struct PutBack {
        std::string listed, kept;
        ~PutBack() { MoveFileExA(kept.c_str(), listed.c_str(), MOVEFILE_REPLACE_EXISTING); }
    } putBack{listed, kept};
    // What qpdf read in the file: its pages and its titles by level.
    std::string truth = testfiles::ReadFileBytes(std::string(folder) + "\\truth.tsv");
    int pages = -1;
    std::wstring titles;
    for (size_t at = 0; at < truth.size();) {
        size_t end = truth.find('\n', at);
        if (end == std::string::npos) end = truth.size();
        std::string line = truth.substr(at, end - at);
        at = end + 1;
        const std::string name = "reportlab-linearized-objstm.pdf\t";
        if (line.compare(0, name.size(), name) != 0) continue;
        line = line.substr(name.size());
        if (line.compare(0, 6, "pages\t") == 0) pages = atoi(line.c_str() + 6);
        if (line.compare(0, 6, "title\t") == 0) {
            std::string levelAndTitle = line.substr(6);
            int n = MultiByteToWideChar(CP_UTF8, 0, levelAndTitle.data(), (int)levelAndTitle.size(), nullptr, 0);
            std::wstring wide(n > 0 ? (size_t)n : 0, L'\0');
            if (n > 0) MultiByteToWideChar(CP_UTF8, 0, levelAndTitle.data(), (int)levelAndTitle.size(), &wide[0], n);
            titles += wide + L"\n";
        }
    }
    ASSERT_EQ(5, pages);
    ASSERT_NE(std::wstring::npos, titles.find(L"1\t\x65e5\x672c\x8a9e\x306e\x7ae0\n"));   // 日本語の章

    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    const int row = b.rowTitled("Release Notes 1.0");
    ASSERT_GE(row, 0);
    pressOpen(b, row);
    ASSERT_TRUE(waitViewerWindow("rel10.pdf")) << app.errors();
    IDispatch* viewerApp = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(viewer::kViewerAppClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&viewerApp)));
    IDispatch* doc = testdisp::CallObject(viewerApp, viewer::kAppGetActiveDoc);
    ASSERT_TRUE(doc);
    IDispatch* pd = testdisp::CallObject(doc, viewer::kAVDocGetPDDoc);
    ASSERT_TRUE(pd);
    EXPECT_EQ(pages, testdisp::CallLong(pd, viewer::kPDDocGetNumPages));
    pd->Release();
    // The bookmarks: "LEVEL\tPAGE\tOPEN\tTITLE" each; the levels and titles are qpdf's.
    std::wstring listing = testdisp::CallWideText(doc, viewer::kAVDocGetBookmarks), shown;
    for (size_t at = 0; at < listing.size();) {
        size_t end = listing.find(L'\n', at);
        if (end == std::wstring::npos) end = listing.size();
        std::wstring line = listing.substr(at, end - at);
        at = end + 1;
        size_t page = line.find(L'\t'), open = line.find(L'\t', page + 1), title = line.find(L'\t', open + 1);
        if (title == std::wstring::npos) continue;
        shown += line.substr(0, page) + L"\t" + line.substr(title + 1) + L"\n";
    }
    EXPECT_TRUE(shown == titles) << "the viewer shows other titles";
    std::string type;
    for (int i = 0; i < 100 && type != "xml"; ++i, Sleep(100)) type = testdisp::CallText(doc, viewer::kAVDocGetAuxDataType);
    ASSERT_EQ("xml", type) << app.errors();
    EXPECT_EQ(releaseNotesHits(m_library), arrayBytes(doc, viewer::kAVDocGetAuxData));
    EXPECT_EQ(std::string::npos, testdisp::CallText(viewerApp, viewer::kAppGetViewerLog).find("damaged"));

    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowA("TessViewerDocument", "rel10.pdf"), &pid);
    quitViewer(viewerApp, doc, pid);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

}  // namespace
