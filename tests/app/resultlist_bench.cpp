// How fast Tessarin.exe lists a long result list, measured from outside as a user meets it: a
// library of 10,000 documents built with the collection builder, listed after Open Collections,
// searched for a word that half of the documents hold, and listed again after Clear; then the
// same against a document server that answers at once. Prints, for each step, the time until
// the status line tells the rows listed, the rows a second, the main window's longest answer to
// a message sent with a 2 s time-out (and the questions left unanswered), and the memory the
// program held (its working set, and how much it grew a row while listing); in local mode also the total time of the same page requests sent one by one
// through tessreq.exe --local, and the ratio of the two. Figures, not a test: nothing is timed
// against a bound. Not part of the test run (README: "Result list benchmark").
//
//   build/wine-own.sh resultbench build/tests/resultlist_bench.exe [--gtest_filter=*Local*]
//
// TESS_BENCH_DOCS sets another number of documents (an even number; 10000 when not set).
#include "ProgramDriver.h"
#include <cstdio>
#include <cstdlib>

using namespace programdriver;

namespace {

const char kCollection[] = "bench";
const char kWord[] = "turbine";
const int kPageSize = 100;
const DWORD kStepLimitMs = 900000;   // the program before its list kept no items took minutes

int documentCount() {
    const char* value = getenv("TESS_BENCH_DOCS");
    int n = value ? atoi(value) : 0;
    return n >= 2 ? n & ~1 : 10000;
}

double seconds(DWORD ms) { return ms / 1000.0; }

// The working set of the process and the most it has held.
struct Memory {
    size_t working = 0, peakWorking = 0;
};
Memory memoryOf(const Process& p) {
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    Memory m;
    if (GetProcessMemoryInfo(p.pi.hProcess, &counters, sizeof counters)) {
        m.working = counters.WorkingSetSize;
        m.peakWorking = counters.PeakWorkingSetSize;
    }
    return m;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The time until the form is idle and its status line begins with the text; kStepLimitMs + 1
// when that never came.
DWORD timeUntilStatus(const Browser& b, const std::string& prefix, DWORD start) {
    for (;;) {
        if (b.idle() && startsWith(b.status(), prefix)) return GetTickCount() - start;
        if (GetTickCount() - start > kStepLimitMs) return kStepLimitMs + 1;
        Sleep(5);
    }
}

// Presses a button of the form and returns once its handler has ended (a search runs inside it).
DWORD pressAndWait(const Browser& b, int id) {
    DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    SendMessageTimeoutA(b.form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(b.form, id), SMTO_NORMAL,
                        kStepLimitMs, &result);
    return GetTickCount() - start;
}

void report(const char* step, int rows, DWORD ms, const Process& app, const AnswerProbe& probe) {
    Memory m = memoryOf(app);
    printf("%-34s %6d rows %8.2f s %9.0f rows/s   longest answer %4lu ms (%d asked, %d unanswered)   "
           "working set %zu MB, peak %zu MB\n",
           step, rows, seconds(ms), ms ? rows * 1000.0 / ms : 0.0, probe.Longest(), probe.Asked(), probe.Unanswered(),
           m.working >> 20, m.peakWorking >> 20);
    fflush(stdout);
}

// The page requests that the program sends for a collection of n matches (first rows 1, 101...).
std::vector<std::string> pageRequests(int matches, const std::string& query) {
    std::vector<std::string> texts;
    for (int page = 0; page <= matches / kPageSize; ++page)
        texts.push_back(std::string("5301;1;") + kCollection + ";;MISC;HTML;" + std::to_string(page * kPageSize + 1) + ";" +
                        std::to_string(kPageSize) +
                        ";12;VdkVgwKey;DocumentNumber;DocumentRevision;DocumentTitle;Score;DocumentType;DocumentFunction;"
                        "ProductName;NumPages;EncryptOnCD;SubmitterEMail;LanguageCode;Score desc;" + query);
    return texts;
}

// Runs a command with its output thrown away; its exit code, or 99 when it did not run or end.
DWORD runQuietly(const std::string& command) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    std::string line = command;
    DWORD code = 99;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    return code;
}

// The total time of the requests sent one by one through tessreq.exe --local (a process each).
DWORD tessreqTotal(const std::string& root, const std::vector<std::string>& texts, int* failed) {
    DWORD total = 0;
    for (const std::string& text : texts) {
        DWORD start = GetTickCount();
        if (runQuietly("\"" + BinFolder() + "tessreq.exe\" --local \"" + root + "\" \"" + text + "\"") != 0) ++*failed;
        total += GetTickCount() - start;
    }
    return total;
}

class ResultListBench : public ProgramTest {
protected:
    static std::string benchRoot() { return libraryFolder() + " bench"; }

    // The library of n documents, one collection, for the local run: every document has its own
    // number and title, and the even ones hold the word.
    static void buildLibrary() {
        const int n = documentCount();
        const std::string root = benchRoot(), sources = root + " sources";
        testfiles::RemoveTree(root);
        testfiles::RemoveTree(sources);
        CreateDirectoryA(root.c_str(), nullptr);
        CreateDirectoryA(sources.c_str(), nullptr);
        std::string list;
        for (int i = 1; i <= n; ++i) {
            char name[32];
            snprintf(name, sizeof name, "\\doc%05d.txt", i);
            std::string path = sources + name;
            std::string text = "DocumentNumber: BN-" + std::to_string(i) + "\r\nDocumentRevision: A\r\nDocumentTitle: Bench Document " +
                               std::to_string(i) + "\r\nProductName: P" + std::to_string(i % 7) +
                               "\r\nDocumentType: Manual\r\n\r\nCheck the pump and the valve before use. " +
                               (i % 2 == 0 ? std::string(kWord) + " blades inspected." : std::string("Bearings inspected.")) +
                               "\r\n";
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr);
            CloseHandle(h);
            list += path + "\r\n";
        }
        std::string listFile = sources + ".lst";
        HANDLE h = CreateFileA(listFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, list.data(), (DWORD)list.size(), &written, nullptr);
        CloseHandle(h);

        DWORD start = GetTickCount();
        DWORD code = 99;
        CChildProcess mkcoll;
        ASSERT_TRUE(mkcoll.Start("\"" + BinFolder() + "mkcoll.exe\" --kit 3 --root \"" + root + "\" --collection " +
                                 kCollection + " --title \"Bench library\" @\"" + listFile + "\""));
        ASSERT_TRUE(mkcoll.WaitForExit(600000, &code));
        ASSERT_EQ(0u, code);
        printf("library of %d documents built by mkcoll in %.1f s\n", n, seconds(GetTickCount() - start));
        testfiles::RemoveTree(sources);
        DeleteFileA(listFile.c_str());
    }
    static void TearDownTestSuite() {
        testfiles::RemoveTree(benchRoot());
        ProgramTest::TearDownTestSuite();
    }

    // Chooses every collection of the dialog, then times the listing, a search for the word and
    // Clear; the times of the three steps.
    std::vector<DWORD> listSearchAndClear(const Process& app, HWND dialog) {
        const int n = documentCount();
        std::vector<DWORD> times;
        if (!dialog) {
            ADD_FAILURE() << "no collection dialog\n" << app.errors();
            return times;
        }
        EXPECT_TRUE(remote_select_all(GetDlgItem(dialog, 1021)));
        Browser b;
        b.form = formOf(windowOf(app, false));
        EXPECT_TRUE(b.form);
        Memory before = memoryOf(app);

        // The listing starts once the dialog has gone; the hiding of its window is told apart here.
        DWORD ok = GetTickCount();
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        while (IsWindow(dialog) && GetTickCount() - ok < 30000) Sleep(5);
        DWORD start = GetTickCount();
        printf("%-34s %8.2f s from OK until the dialog had gone\n", "Open Collections", seconds(start - ok));
        AnswerProbe probe(windowOf(app, false));
        DWORD listed = timeUntilStatus(b, "All " + std::to_string(n) + " documents listed in ", start);
        EXPECT_LE(listed, kStepLimitMs) << b.status() << app.errors();
        EXPECT_EQ(n, b.rows());
        report("Open Collections, all listed", b.rows(), listed, app, probe);
        Memory after = memoryOf(app);
        printf("%-34s %.0f bytes a row (working set)\n", "memory grown while listing",
               (double(after.working) - double(before.working)) / n);
        times.push_back(listed);

        SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM)kWord);
        DWORD searched = pressAndWait(b, 1052);
        EXPECT_TRUE(startsWith(b.status(), std::to_string(n / 2) + " of " + std::to_string(n) + " documents listed in "))
            << b.status() << app.errors();
        EXPECT_EQ(n / 2, b.rows());
        report((std::string("search \"") + kWord + "\"").c_str(), b.rows(), searched, app, probe);
        times.push_back(searched);

        DWORD cleared = pressAndWait(b, 1050);
        EXPECT_TRUE(startsWith(b.status(), "All " + std::to_string(n) + " documents listed in ")) << b.status();
        EXPECT_EQ(n, b.rows());
        report("Clear, all listed again", b.rows(), cleared, app, probe);
        times.push_back(cleared);

        probe.Stop();
        EXPECT_EQ(0, probe.Unanswered());
        PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
        EXPECT_TRUE(app.waitExit(60000));
        return times;
    }
};

TEST_F(ResultListBench, LocalMode) {
    const int n = documentCount();
    buildLibrary();
    if (HasFatalFailure()) return;
    setString(kPrefs, "RootPath", benchRoot());
    std::vector<DWORD> times;
    {
        Process app(tessarin(), m_errors);
        times = listSearchAndClear(app, waitDialogTitled(app, "Open Collections", 30000));
    }
    ASSERT_EQ(3u, times.size());

    // The same page requests through the request driver, one process each, in this sitting.
    int failed = 0;
    const std::vector<std::string> listingPages = pageRequests(n, "");
    const std::vector<std::string> searchPages = pageRequests(n / 2, std::string("(<MANY>") + kWord + ")");
    const DWORD listing = tessreqTotal(benchRoot(), listingPages, &failed);
    const DWORD search = tessreqTotal(benchRoot(), searchPages, &failed);
    EXPECT_EQ(0, failed);
    const struct { const char* step; DWORD program, requests; size_t pages; } steps[] = {
        {"Open Collections", times[0], listing, listingPages.size()},
        {"search", times[1], search, searchPages.size()},
        {"Clear", times[2], listing, listingPages.size()}};
    for (const auto& s : steps)
        printf("%-17s program %8.2f s   tessreq --local, the same %zu pages one by one %8.2f s   ratio %.2f\n", s.step,
               seconds(s.program), s.pages, seconds(s.requests), s.requests ? double(s.program) / s.requests : 0.0);
}

TEST_F(ResultListBench, ServerModeAgainstAPeerAnsweringAtOnce) {
    const int n = documentCount();
    FakeSearchLibrary all = manualsLibrary(), half = manualsLibrary();
    all.documents = {{"manuals", n}};
    half.documents = {{"manuals", n / 2}};
    FakeDocServer server;
    // A search (a page request with a query) finds half of the documents; a listing all.
    server.SetHandler([&](const RecordedRequest& r) {
        bool searchPage = r.text.compare(0, 5, "5301;") == 0 && !FakeSearchLibrary::Fields(r.text).back().empty();
        return searchPage ? half.Answer(r) : all.Answer(r);
    });
    useServer(server);
    Process app(tessarin(), m_errors);
    ASSERT_TRUE(logIn(app)) << app.errors();
    std::vector<DWORD> times = listSearchAndClear(app, waitDialogTitled(app, "Open Collections", 30000));
    EXPECT_EQ(3u, times.size());
}

}  // namespace
