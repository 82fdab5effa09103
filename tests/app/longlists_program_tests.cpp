// Whole-program runs of Tessarin.exe with long lists from the document server: the pages with hits
// of a document of a hundred thousand pages, the words of a library that begin with a letter, and
// the ten thousand documents of a collection; and a long list printed.
// The rows are listed while the main window keeps answering other programs, the memory stays a
// small multiple of the reply, and a close ends the program promptly. How long the listing and
// the sorting take is printed: a figure, which a busy machine stretches many times.
#include "ProgramDriver.h"
#include "TestPrinter.h"
#include <cstdio>
#include <thread>

using namespace programdriver;

namespace {

// A reply of two cells a row, as the search service writes its page and word lists.
std::string twoCellRows(int nRows, const std::function<std::string(int)>& first, const std::function<std::string(int)>& second) {
    std::string body;
    body.reserve(size_t(nRows) * 40);
    for (int i = 1; i <= nRows; ++i) body += "<TR><TD>" + first(i) + "</TD>\r\n<TD>" + second(i) + "</TD>\r\n</TR>\r\n";
    return body + "</TABLE>\r\n";
}

// An 80-byte header and a body sent from the caller's bytes, which outlive the reply.
ScriptedReply borrowedReply(const std::string& body) {
    ScriptedReply reply;
    ReplyStep header;
    header.bytes = ScriptedReply::Header(int32_t(body.size()));
    ReplyStep bytes;
    bytes.external = body.data();
    bytes.externalSize = body.size();
    reply.steps = {header, bytes};
    return reply;
}

// Waits until the condition holds, at most ms; the time it took (ms + 1 when it never held).
DWORD timeUntil(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return ms + 1;
        Sleep(50);
    }
    return GetTickCount() - start;
}

// A count of the list's rows that gives up after half a second on a program that does not answer.
int rowsWithin(HWND list) {
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 500, &count)) return -1;
    return int(count);
}

// Closes the main window; whether the program ended within the time, without a crash.
void expectClosedWithin(const Process& app, DWORD ms) {
    DWORD start = GetTickCount();
    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    EXPECT_TRUE(app.waitExit(ms)) << "still running " << ms << " ms after the close";
    printf("the close ended the program after %lu ms\n", GetTickCount() - start);
    EXPECT_EQ(std::string::npos, app.errors().find("Unhandled page fault")) << app.errors();
}

// Bounds that only a list never filled or a close that hangs reaches: the lists fill and sort in
// about a second on a quiet machine, and a close ends the program in a second or two. The window
// is asked to answer within the time after which the system calls it not responding.
const DWORD kListedWithinMs = 120000;
const DWORD kClosedWithinMs = 30000;

class LongListProgramTest : public ProgramTest {
protected:
    // The server answers as a library of one collection, "manuals", of n documents.
    void serveDocuments(int n) {
        m_manuals.documents = {{"manuals", n}};
        m_server.SetHandler([this](const RecordedRequest& r) { return m_manuals.Answer(r); });
        useServer(m_server);
    }
    // The server answers the requests whose text begins with code (as "5304;") with the long
    // body, and every other request as manualsLibrary does.
    void answerWith(const char* code, const std::string& body) {
        m_reply = body;
        m_server.SetHandler([this, code](const RecordedRequest& r) {
            return r.text.compare(0, strlen(code), code) == 0 ? borrowedReply(m_reply) : m_manuals.Answer(r);
        });
        useServer(m_server);
    }

private:
    std::string m_reply;
    FakeSearchLibrary m_manuals = manualsLibrary();
    FakeDocServer m_server;
};

TEST_F(LongListProgramTest, AHundredThousandPagesWithHitsAreListedWithinSecondsWhileTheProgramAnswers) {
    const int kPages = 100000;
    const std::string pages = twoCellRows(kPages, [](int i) { return std::to_string(i); },
                                          [](int i) { return std::to_string(1 + i % 9); });
    answerWith("5305;", pages);
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 3 documents listed in manuals")) << b.status() << app.errors();
    int row = b.rowTitled("Document 2");
    ASSERT_GE(row, 0);
    for (int i = 0; i < b.rows(); ++i) remote_select_row(b.list(), i, i == row);
    HWND button = GetDlgItem(b.form, 1034);
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowEnabled(button) != 0; }));

    size_t before = currentMegabytes(app);
    AnswerProbe probe(windowOf(app, false), kNotRespondingMs);
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1034, BN_CLICKED), (LPARAM)button);
    HWND window = nullptr;
    DWORD listed = timeUntil([&] {
        window = waitDialogTitled(app, "Search Occurrences", 50);
        return window && rowsWithin(GetDlgItem(window, 1091)) == kPages;
    }, kListedWithinMs);
    probe.Stop();
    size_t peak = peakMegabytes(app);
    printf("%d pages (%zu bytes) listed after %lu ms; memory %zu MB before, %zu MB at most; "
           "%d of %d questions unanswered, the longest answer %lu ms\n",
           kPages, pages.size(), listed, before, peak, probe.Unanswered(), probe.Asked(), probe.Longest());
    EXPECT_LE(listed, kListedWithinMs);
    EXPECT_EQ(0, probe.Unanswered());
    EXPECT_LT(peak, before + 8 * ((pages.size() >> 20) + 1)) << "the reply is " << (pages.size() >> 20) << " MB";
    ASSERT_TRUE(window) << app.errors();

    HWND list = GetDlgItem(window, 1091);
    EXPECT_EQ("1", cellOf(list, 0, 0));
    EXPECT_EQ("2", cellOf(list, 0, 1));
    EXPECT_EQ("100000", cellOf(list, kPages - 1, 0));
    EXPECT_EQ(std::to_string(kPages), controlTextOf(GetDlgItem(window, 1092)));
    EXPECT_EQ(0, (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));

    // Sorted by occurrences, the list answers within the same bounds; the chosen row goes along.
    AnswerProbe sorting(windowOf(app, false), kNotRespondingMs);
    DWORD start = GetTickCount();
    clickColumnHeader(list, 1);
    DWORD sorted = timeUntil([&] { return cellOf(list, 0, 1) == "1"; }, kListedWithinMs);
    printf("sorted by occurrences after %lu ms\n", GetTickCount() - start);
    EXPECT_LE(sorted, kListedWithinMs);
    sorting.Stop();
    EXPECT_EQ(0, sorting.Unanswered());
    EXPECT_EQ("9", cellOf(list, kPages - 1, 1));
    int chosen = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    EXPECT_EQ("1", cellOf(list, chosen, 0));

    expectClosedWithin(app, kClosedWithinMs);
}

// The width in pixels of a text in a list of another process.
int textWidthIn(HWND list, const char* text) {
    std::string bytes(text, strlen(text) + 1);
    return int(remote_send(list, LVM_GETSTRINGWIDTHA, 0, &bytes[0], bytes.size()));
}

// 400,000 words, of which two rows are damaged (one without a word, one without a count): the
// others are listed, and sorted while the window answers. The Word List opens over the main
// window and shows its headings whole.
TEST_F(LongListProgramTest, FourHundredThousandWordsAreListedAndSortedWhileTheWindowAnswers) {
    const int kWords = 400000;
    // "w1000001" on, but every thousandth word capitalised and numbered backwards: "W0000400" down
    // to "W0000001", which come first when sorted. The 4th row has no word, the 7th no count.
    auto word = [](int i) {
        char text[16];
        if (i == 4) return std::string();
        if (i % 1000) snprintf(text, sizeof text, "w%d", 1000000 + i);
        else snprintf(text, sizeof text, "W%07d", 401 - i / 1000);
        return std::string(text);
    };
    const std::string words = twoCellRows(kWords, word,
        [](int i) { return i == 7 ? std::string() : std::to_string(i % 1000); });
    const int kListed = kWords - 2;
    answerWith("5304;", words);
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    HWND dlg = openWordList(app);
    ASSERT_TRUE(dlg) << app.errors();
    RECT over{}, owner{};
    GetWindowRect(dlg, &over);
    GetWindowRect(main, &owner);
    POINT middle{(over.left + over.right) / 2, (over.top + over.bottom) / 2};
    EXPECT_TRUE(PtInRect(&owner, middle)) << "the Word List at " << over.left << "," << over.top
                                          << ", the main window at " << owner.left << "," << owner.top;
    HWND list = GetDlgItem(dlg, 1092);
    // A heading's text and the header's margins (6 pixels each side) within its column.
    EXPECT_GE(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), textWidthIn(list, "Occurrences") + 12);
    EXPECT_GE(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), textWidthIn(list, "Word") + 12);

    HWND listButton = GetDlgItem(dlg, 1024);
    SetDlgItemTextA(dlg, 1023, "w");
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowEnabled(listButton) != 0; }));

    size_t before = currentMegabytes(app);
    AnswerProbe probe(main, kNotRespondingMs);
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), (LPARAM)listButton);
    DWORD listed = timeUntil([&] { return rowsWithin(list) == kListed; }, kListedWithinMs);
    probe.Stop();
    size_t peak = peakMegabytes(app);
    printf("%d words (%zu bytes) listed after %lu ms; memory %zu MB before, %zu MB at most; "
           "%d of %d questions unanswered, the longest answer %lu ms\n",
           kListed, words.size(), listed, before, peak, probe.Unanswered(), probe.Asked(), probe.Longest());
    EXPECT_LE(listed, kListedWithinMs);
    EXPECT_EQ(0, probe.Unanswered());
    EXPECT_LT(peak, 300u);
    EXPECT_LT(peak, before + 8 * (words.size() >> 20)) << "the reply is " << (words.size() >> 20) << " MB";

    EXPECT_EQ("w1000001", cellOf(list, 0, 1));
    EXPECT_EQ("1", cellOf(list, 0, 0));
    EXPECT_EQ("w1000005", cellOf(list, 3, 1));
    EXPECT_EQ("w1000008", cellOf(list, 5, 1));
    EXPECT_EQ("w1399999", cellOf(list, kListed - 2, 1));
    EXPECT_EQ("W0000001", cellOf(list, kListed - 1, 1));
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowEnabled(GetDlgItem(dlg, 3)) != 0; }));

    // Sorted by the word, letter case aside, apart from the window: List Words waits for the
    // sort's end, and the window answers meanwhile.
    AnswerProbe sorting(main, kNotRespondingMs);
    DWORD start = GetTickCount();
    clickColumnHeader(list, 1);
    bool sortSeen = false;
    for (DWORD begun = GetTickCount(); !sortSeen && GetTickCount() - begun < 15000; Sleep(1))
        sortSeen = !IsWindowEnabled(listButton);
    bool answeredWhileSorting = false;
    while (sortSeen && !answeredWhileSorting && !IsWindowEnabled(listButton)) {
        DWORD_PTR result = 0;
        answeredWhileSorting = SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kNotRespondingMs, &result) &&
                               !IsWindowEnabled(listButton);
    }
    DWORD sorted = timeUntil([&] { return cellOf(list, 0, 1) == "W0000001"; }, kListedWithinMs);
    sorting.Stop();
    printf("sorted by word after %lu ms; %d of %d questions unanswered, the longest answer %lu ms\n",
           GetTickCount() - start, sorting.Unanswered(), sorting.Asked(), sorting.Longest());
    EXPECT_TRUE(sortSeen) << "List Words was never refused while the words sorted";
    EXPECT_TRUE(answeredWhileSorting) << "the window did not answer while the words sorted";
    EXPECT_LE(sorted, kListedWithinMs);
    EXPECT_EQ(0, sorting.Unanswered());
    EXPECT_EQ("W0000002", cellOf(list, 1, 1));
    EXPECT_EQ("w1000001", cellOf(list, 400, 1));
    EXPECT_EQ("w1000005", cellOf(list, 403, 1));
    EXPECT_TRUE(waitUpTo15s([&] { return IsWindowEnabled(listButton) != 0; }));

    expectClosedWithin(app, kClosedWithinMs);
}

TEST_F(LongListProgramTest, TenThousandDocumentsAreListedWithinSecondsWhileTheProgramAnswers) {
    const int kDocuments = 10000;
    serveDocuments(kDocuments);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    // From the collection dialog's end on: a hundred and one pages of the server, answered at once.
    ASSERT_TRUE(waitFor([] { return FindWindowA("#32770", "Open Collections") == nullptr; }, 15000));
    size_t before = currentMegabytes(app);
    AnswerProbe probe(windowOf(app, false), kNotRespondingMs);
    DWORD listed = timeUntil([&] { return b.idle() && b.status() == "All 10000 documents listed in manuals"; }, kListedWithinMs);
    probe.Stop();
    size_t peak = peakMegabytes(app);
    printf("%d documents listed after %lu ms; memory %zu MB before, %zu MB at most; "
           "%d of %d questions unanswered, the longest answer %lu ms\n",
           kDocuments, listed, before, peak, probe.Unanswered(), probe.Asked(), probe.Longest());
    EXPECT_LE(listed, kListedWithinMs) << b.status() << app.errors();
    EXPECT_EQ(0, probe.Unanswered());
    // Each record takes about 1.3 KB; its row may take at most about 1 KB more.
    EXPECT_LT(peak, before + kDocuments * 2400 / (1 << 20) + 8);

    // The rows in reply order, with their columns; the first is chosen.
    ASSERT_EQ(kDocuments, b.rows());
    EXPECT_EQ("N-1", b.cell(0, 1));
    EXPECT_EQ("Document 1", b.cell(0, 3));
    EXPECT_EQ("manuals", b.cell(0, 4));
    EXPECT_EQ("N-10000", b.cell(kDocuments - 1, 1));
    EXPECT_EQ("Document 10000", b.cell(kDocuments - 1, 3));
    EXPECT_EQ(0, (int)SendMessageA(b.list(), LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));

    // Sorted by number as text within the same bounds; the chosen row goes along with its document.
    remote_select_row(b.list(), 0, 0);
    remote_select_row(b.list(), 1, 1);
    AnswerProbe sorting(windowOf(app, false), kNotRespondingMs);
    DWORD start = GetTickCount();
    clickColumnHeader(b.list(), 1);
    DWORD sorted = timeUntil([&] { return b.cell(kDocuments - 1, 1) == "N-9999"; }, kListedWithinMs);
    printf("sorted by number after %lu ms\n", GetTickCount() - start);
    sorting.Stop();
    EXPECT_LE(sorted, kListedWithinMs);
    EXPECT_EQ(0, sorting.Unanswered());
    EXPECT_EQ("N-10", b.cell(1, 1));
    int chosen = (int)SendMessageA(b.list(), LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    EXPECT_EQ("N-2", b.cell(chosen, 1));
    EXPECT_EQ("Document 2", b.cell(chosen, 3));

    expectClosedWithin(app, kClosedWithinMs);
}

// Posts a click of the left button on a button of another process's dialog.
void clickOn(HWND dlg, int id) {
    HWND button = GetDlgItem(dlg, id);
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Print Results with the print dialog's OK clicked: the "Printing" box, once it shows.
HWND startPrinting(const Process& app) {
    PostMessageA(windowOf(app, false), WM_COMMAND, 32786, 0);
    HWND print = waitDialogTitled(app, "Print", 15000);
    if (!print) return nullptr;
    clickOn(print, IDOK);
    return waitDialogTitled(app, "Printing", 15000);
}

// The number of "Page N" that the "Printing" box shows (its control 0xE1A1).
int pageShown(HWND box) {
    char text[64] = "";
    GetDlgItemTextA(box, 0xE1A1, text, sizeof text);
    int page = 0;
    return sscanf(text, "Page %d", &page) == 1 ? page : 0;
}

// A long list printed: the "Printing" box names the pages one after another while the main window
// answers; Cancel, clicked, ends the job at once and throws it away, and the program goes on as
// before: the list untouched, the window taking input, the next print printing every page.
TEST_F(LongListProgramTest, ALongPrintShowsItsPagesAndCancelEndsItCleanly) {
    const int kDocuments = 2000;
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string output = std::string(tmp) + "tessprint.ps";
    ASSERT_EQ("", testprinter::Install(output));
    DeleteFileA(output.c_str());
    serveDocuments(kDocuments);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 2000 documents listed in manuals", 60000)) << b.status();
    HWND main = windowOf(app, false);

    HWND box = startPrinting(app);
    ASSERT_TRUE(box) << app.errors();
    AnswerProbe probe(main, kNotRespondingMs);
    std::vector<int> seen;
    waitFor([&] {
        int page = pageShown(box);
        if (page && (seen.empty() || seen.back() != page)) seen.push_back(page);
        return page >= 4;
    }, 60000);
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back(), 4);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(IsWindowEnabled(main));
    probe.Stop();
    DWORD start = GetTickCount();
    clickOn(box, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(box); }, 10000));
    DWORD ended = GetTickCount() - start;
    printf("pages shown before Cancel: %d, %d of %d questions unanswered meanwhile, the longest answer %lu ms; the "
           "box went %lu ms after Cancel\n", seen.back(), probe.Unanswered(), probe.Asked(), probe.Longest(), ended);
    EXPECT_EQ(0, probe.Unanswered());
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(main) != FALSE; }, 5000));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(output.c_str())) << "the cancelled job reached the printer";
    EXPECT_EQ(kDocuments, b.rows());
    EXPECT_EQ("Document 2000", b.cell(kDocuments - 1, 3));
    EXPECT_EQ("All 2000 documents listed in manuals", b.status());

    // The next print runs to its end: every page handed to the printer.
    box = startPrinting(app);
    ASSERT_TRUE(box) << app.errors();
    int last = 0;
    start = GetTickCount();
    EXPECT_TRUE(waitFor([&] {
        last = std::max(last, pageShown(box));
        return !IsWindow(box);
    }, 120000));
    int printed = testprinter::PagesIn(output);
    printf("the whole list printed on %d pages in %lu ms\n", printed, GetTickCount() - start);
    EXPECT_GT(printed, seen.back());
    EXPECT_GE(printed, last);
    DeleteFileA(output.c_str());

    expectClosedWithin(app, kClosedWithinMs);
}

// A close of the main window while a long list prints ends the job after the page under way
// (nothing of it printed) and then the program, promptly and without a fault.
TEST_F(LongListProgramTest, AProgramClosedWhilePrintingEndsTheJobAndThenItself) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string output = std::string(tmp) + "tessprint.ps";
    ASSERT_EQ("", testprinter::Install(output));
    DeleteFileA(output.c_str());
    serveDocuments(2000);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 2000 documents listed in manuals", 60000)) << b.status();
    HWND box = startPrinting(app);
    ASSERT_TRUE(box) << app.errors();
    ASSERT_TRUE(waitFor([&] { return pageShown(box) >= 2; }, 60000));
    expectClosedWithin(app, kClosedWithinMs);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(output.c_str())) << "the job cut short reached the printer";
}

// Whether a control of another process is there and disabled (a control gone is neither).
bool disabledAndThere(HWND control) { return !IsWindowEnabled(control) && IsWindow(control); }

// The "Printing" box offers Cancel for as long as a Cancel can take effect: while the finished job
// is handed to the printer it shows Cancel disabled, and a Cancel clicked while it was offered,
// at the last page's end too, throws the job away. (Before, Cancel stayed enabled while the job
// was handed over, and a Cancel then printed every page.)
TEST_F(LongListProgramTest, ACancelThePrintingBoxOffersIsHonouredUpToTheLastPage) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string output = std::string(tmp) + "tessprint.ps";
    ASSERT_EQ("", testprinter::Install(output));
    DeleteFileA(output.c_str());
    serveDocuments(150);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 150 documents listed in manuals", 60000)) << b.status();

    // A whole print, watched closely: the box withdraws Cancel before it goes.
    HWND box = startPrinting(app);
    ASSERT_TRUE(box) << app.errors();
    HWND cancel = GetDlgItem(box, IDCANCEL);
    bool withdrawn = false;
    int lastShown = 0;
    DWORD lastBegun = 0;
    for (DWORD start = GetTickCount(); IsWindow(box) && GetTickCount() - start < 60000; Sleep(0)) {
        withdrawn = withdrawn || disabledAndThere(cancel);
        int page = pageShown(box);
        if (page > lastShown) {
            lastShown = page;
            lastBegun = GetTickCount();
        }
    }
    ASSERT_FALSE(IsWindow(box));
    const DWORD lastPageMs = GetTickCount() - lastBegun;
    const int pages = testprinter::PagesIn(output);
    ASSERT_GT(pages, 1);
    EXPECT_TRUE(withdrawn) << "Cancel was offered until the box went";

    // Cancel clicked at moments from the last page's beginning to the box's end.
    for (int percent : {0, 25, 50, 75, 90, 97}) {
        const DWORD delay = lastPageMs * percent / 100;
        SCOPED_TRACE("Cancel " + std::to_string(delay) + " ms into the last page of " + std::to_string(lastPageMs));
        DeleteFileA(output.c_str());
        box = startPrinting(app);
        ASSERT_TRUE(box) << app.errors();
        cancel = GetDlgItem(box, IDCANCEL);
        for (DWORD start = GetTickCount(); IsWindow(box) && pageShown(box) < pages && GetTickCount() - start < 60000;)
            Sleep(0);
        Sleep(delay);
        const bool offered = IsWindowEnabled(cancel) != 0;
        if (offered) clickOn(box, IDCANCEL);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }, 30000));
        const bool printed = GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES;
        printf("Cancel %lu ms into the last page of %lu ms: %s\n", delay, lastPageMs,
               offered ? (printed ? "offered, and printed" : "offered and honoured") : "no longer offered");
        if (offered) EXPECT_FALSE(printed) << "a Cancel the box offered printed the job";
    }
    DeleteFileA(output.c_str());

    expectClosedWithin(app, kClosedWithinMs);
}

} // namespace
