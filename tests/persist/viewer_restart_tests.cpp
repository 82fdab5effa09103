// Bookmarks and notes kept from one run of the viewer program to the next: the built viewer in an
// installation of the test's own, Tessmarks32 and Tessnotes32 in its plug_ins folder, started on
// a document, edited through its automation server as a user would, ended (or killed) and started
// again on the same document, which is read back through automation too.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <string>
#include <vector>

#include "dispatchcall.h"
#include "pdffixture.h"
#include "viewerauto.h"
#include "viewerinstall.h"

using namespace testdisp;
using testviewer::ViewerInstallation;

namespace {

const DWORD kWait = 20000;
const char* const kFileId = "5E11A0DE0000CAFE5E11A0DE0000CAFE";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ViewerRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", "1");
        folder = testpdf::MakeTempFolder("tess-restart");
        ASSERT_TRUE(program.Install(folder, {"Tessmarks32.api", "Tessnotes32.api"}));
        document = folder + "\\Manual.pdf";
        ASSERT_TRUE(testpdf::WriteFileBytes(
            document, testpdf::MakeOutlinedPdf(6, {{1, "Intro", 0}, {2, "Scope", 1}, {1, "Usage", 2}}, kFileId)));
    }
    void TearDown() override {
        ReleaseDoc();
        if (!program.End(15000)) program.Kill();
        testpdf::RemoveFolder(folder);
        OleUninitialize();
    }

    // The viewer starts on the document, both plug-ins loaded.
    void Start() {
        ASSERT_TRUE(program.Start(document, kWait));
        const std::string plugins = CallText(program.App(), viewer::kAppGetPlugins);
        ASSERT_TRUE(Contains(plugins, "Tessmarks32.api\tTESSbookmark\t1\n") &&
                    Contains(plugins, "Tessnotes32.api\tTESSAnnotation\t1\n"))
            << plugins;
        ASSERT_EQ(1, CallLong(program.App(), viewer::kAppGetNumAVDocs));
        doc = program.Doc(0);
        ASSERT_TRUE(doc);
    }
    // The user closes the document and the viewer ends.
    void End() {
        ReleaseDoc();
        ASSERT_TRUE(program.End(kWait));
    }
    void Kill() {
        ReleaseDoc();
        program.Kill();
    }
    void ReleaseDoc() {
        if (doc) doc->Release();
        doc = nullptr;
    }

    std::string Log() { return CallText(program.App(), viewer::kAppGetViewerLog); }
    std::string Bookmarks() { return CallText(doc, viewer::kAVDocGetBookmarks); }
    // The listing with every character as automation hands it.
    std::wstring WideBookmarks() {
        Var r;
        if (FAILED(Call(doc, viewer::kAVDocGetBookmarks, {}, &r.v)) || V_VT(&r.v) != VT_BSTR) return L"<error>";
        return V_BSTR(&r.v) ? std::wstring(V_BSTR(&r.v)) : std::wstring();
    }
    bool AddBookmark(const wchar_t* title, LONG page, LONG parent) {
        return CallBool(doc, viewer::kAVDocAddBookmark, {Text(title), Long(page), Long(parent)});
    }
    // The user turns to the page, as notes are made and shown on the page in view.
    bool GoTo(LONG page) {
        IDispatch* view = CallObject(doc, viewer::kAVDocGetAVPageView);
        bool ok = view && CallBool(view, viewer::kPageViewGoTo, {Long(page)});
        if (view) view->Release();
        return ok;
    }
    // The notes of a page, turned to first.
    std::string Notes(LONG page) { return GoTo(page) ? CallText(doc, viewer::kAVDocGetAnnots, {Long(page)}) : "<no page>"; }
    std::wstring WideNotes(LONG page) {
        return GoTo(page) ? CallWideText(doc, viewer::kAVDocGetAnnots, {Long(page)}) : L"<no page>";
    }

    ViewerInstallation program;   // the viewer program
    std::string folder, document;
    IDispatch* doc = nullptr;
};

TEST_F(ViewerRestartTest, TheBookmarkTreeAndTheNotesOfEachPageComeBackWhenTheViewerStartsAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ("1\t0\t0\tIntro\n2\t1\t0\tScope\n1\t2\t0\tUsage\n", Bookmarks());

    // A small tree of the user's own over the document's outline: three levels, one bookmark
    // retitled and one deleted.
    ASSERT_TRUE(AddBookmark(L"Setup", 3, 0));     // 4, after Usage
    ASSERT_TRUE(AddBookmark(L"Install", 4, 4));   // 5
    ASSERT_TRUE(AddBookmark(L"Check", 4, 5));     // 6, below Install
    ASSERT_TRUE(AddBookmark(L"Remove", 5, 4));    // 7
    ASSERT_TRUE(AddBookmark(L"Details", 1, 1));   // 3, the last child of Intro
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocRenameBookmark, {Long(4), Text(L"Usage and care")}));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocDeleteBookmark, {Long(2)}));   // Scope
    const std::string tree =
        "1\t0\t0\tIntro\n"
        "2\t1\t0\tDetails\n"
        "1\t2\t0\tUsage and care\n"
        "1\t3\t0\tSetup\n"
        "2\t4\t0\tInstall\n"
        "3\t4\t0\tCheck\n"
        "2\t5\t0\tRemove\n";
    ASSERT_EQ(tree, Bookmarks());

    // Notes on two pages, one of them in two lines and one at a place of its own.
    ASSERT_TRUE(GoTo(2));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(2), Text(L"Two lines\nof text"), Text(L"reviewer")}));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote,
                         {Long(2), Text(L"Second on page two"), Text(L"editor"), Long(300), Long(500), Long(320), Long(480)}));
    ASSERT_TRUE(GoTo(4));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(4), Text(L"On page four"), Text(L"reviewer")}));
    const std::string page2 =
        "Text\t72\t720\t90\t702\t0\treviewer\tTwo lines\\nof text\n"
        "Text\t300\t500\t320\t480\t0\teditor\tSecond on page two\n";
    const std::string page4 = "Text\t72\t720\t90\t702\t0\treviewer\tOn page four\n";
    ASSERT_EQ(page2, Notes(2));
    ASSERT_EQ(page4, Notes(4));
    EXPECT_EQ("", Log());
    ASSERT_NO_FATAL_FAILURE(End());

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ(page2, Notes(2));
    EXPECT_EQ("", Notes(3));
    EXPECT_EQ(page4, Notes(4));
    EXPECT_EQ("", Notes(0));
    EXPECT_EQ("", Log());
}

// The most common way to add a note: on the page shown when the document opens, no page turned.
// The note is stored when the document closes, and it is back on that page when the document
// opens again, before any page is turned.
TEST_F(ViewerRestartTest, ANoteOnThePageShownAtOpeningIsStoredAndShownAtTheNextOpening) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(0), Text(L"On the first page"), Text(L"reviewer")}));
    const std::string note = "Text\t72\t720\t90\t702\t0\treviewer\tOn the first page\n";
    ASSERT_EQ(note, CallText(doc, viewer::kAVDocGetAnnots, {Long(0)}));
    ASSERT_NO_FATAL_FAILURE(End());
    // Its row, with the text in the row's memo.
    std::string row, memo;
    ASSERT_TRUE(testpdf::ReadFileText(program.PluginFolder() + "\\tessdata\\tessanno.dbf", row));
    ASSERT_TRUE(testpdf::ReadFileText(program.PluginFolder() + "\\tessdata\\tessanno.dbt", memo));
    EXPECT_NE(std::string::npos, row.find("reviewer"));
    EXPECT_NE(std::string::npos, memo.find("On the first page"));

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(note, CallText(doc, viewer::kAVDocGetAnnots, {Long(0)}));
    EXPECT_EQ("", Log());
}

// Titles with typographic characters, Greek and Japanese (which the viewer holds as UTF-16), and
// Latin-1 titles that begin as a byte order mark, come back exact after the viewer starts again,
// and the table keeps them readable for any dBASE reader (read_titles.py, with the tables copied
// to TESS_DBF_OUT).
TEST_F(ViewerRestartTest, TitlesWithTypographicCharactersComeBackExact) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const wchar_t* titles[] = {L"Schritt \u2013 3", L"\u2014 \u2019quoted\u2019 \u201Cdouble\u201D \u2026 20 \u20AC",
                               L"Caf\u00E9 chapter", L"\u039A\u03B5\u03C6\u03AC\u03BB\u03B1\u03B9\u03BF 3",
                               L"\u65E5\u672C\u8A9E\u306E\u7AE0", L"\u00FE\u00FFab", L"\u00EF\u00BB\u00BFTitel"};
    std::wstring tree = L"1\t0\t0\tIntro\n2\t1\t0\tScope\n1\t2\t0\tUsage\n";
    for (const wchar_t* title : titles) {
        ASSERT_TRUE(AddBookmark(title, 3, 0));
        tree += std::wstring(L"1\t3\t0\t") + title + L"\n";
    }
    ASSERT_EQ(tree, WideBookmarks());
    ASSERT_NO_FATAL_FAILURE(End());

    char out[MAX_PATH] = "";
    if (GetEnvironmentVariableA("TESS_DBF_OUT", out, MAX_PATH) > 0) {
        CreateDirectoryA(out, nullptr);
        const std::string table = program.PluginFolder() + "\\tessdata\\Tessmarks.dbf";
        EXPECT_TRUE(CopyFileA(table.c_str(), (std::string(out) + "\\viewer-Tessmarks.dbf").c_str(), FALSE));
    }

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, WideBookmarks());
    EXPECT_EQ("", Log());
}

// Notes holding characters that PDFDocEncoding holds but code page 1252 does not where it has
// them (a dagger, an opening quote), and Greek and CJK, come back the same after the viewer
// starts again, and the notes table reads in code page 1252 strictly (read_titles.py, with the
// table copied to TESS_DBF_OUT).
TEST_F(ViewerRestartTest, NotesComeBackTheSameAndTheirTableReadsStrictly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(GoTo(2));
    // The viewer takes the texts as the Unicode strings they are: nothing is "?" on the way.
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote,
                         {Long(2), Text(L"Dagger \u2020 and \u201Cquote"), Text(L"Caf\u00E9 \u2020")}));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(2), Text(L"plain note"), Text(L"reviewer")}));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote,
                         {Long(2), Text(L"\u03B1\u03B2\u03B3 \u7B2C\u4E00\u7AE0"), Text(L"\u0394")}));
    const std::wstring notes = WideNotes(2);
    ASSERT_EQ(L"Text\t72\t720\t90\t702\t0\tCaf\u00E9 \u2020\tDagger \u2020 and \u201Cquote\n"
              L"Text\t72\t720\t90\t702\t0\treviewer\tplain note\n"
              L"Text\t72\t720\t90\t702\t0\t\u0394\t\u03B1\u03B2\u03B3 \u7B2C\u4E00\u7AE0\n",
              notes);
    ASSERT_NO_FATAL_FAILURE(End());

    char out[MAX_PATH] = "";
    if (GetEnvironmentVariableA("TESS_DBF_OUT", out, MAX_PATH) > 0) {
        CreateDirectoryA(out, nullptr);
        for (const char* ext : {".dbf", ".dbt"}) {
            const std::string table = program.PluginFolder() + "\\tessdata\\tessanno" + ext;
            EXPECT_TRUE(CopyFileA(table.c_str(), (std::string(out) + "\\viewer-tessanno" + ext).c_str(), FALSE)) << ext;
        }
    }

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(notes, WideNotes(2));
    EXPECT_EQ("", Log());
}

// A document without identifier whose file is deleted while the viewer shows it (as Tessarin's
// shut-down deletes the copy it downloaded) keeps the bookmarks added meanwhile: they come back
// when the same file is opened again.
TEST_F(ViewerRestartTest, BookmarksOfADocumentWhoseFileWentBeforeItClosedComeBack) {
    const std::string bytes = testpdf::MakeOutlinedPdf(6, {{1, "Intro", 0}, {2, "Scope", 1}, {1, "Usage", 2}});
    ASSERT_TRUE(testpdf::WriteFileBytes(document, bytes));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(AddBookmark(L"Added while shown", 3, 0));
    const std::string tree = "1\t0\t0\tIntro\n2\t1\t0\tScope\n1\t2\t0\tUsage\n1\t3\t0\tAdded while shown\n";
    ASSERT_EQ(tree, Bookmarks());
    ASSERT_TRUE(DeleteFileA(document.c_str()));
    ASSERT_NO_FATAL_FAILURE(End());

    ASSERT_TRUE(testpdf::WriteFileBytes(document, bytes));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ("", Log());
}

// A document without identifier changed by one byte since its bookmarks were stored gets a new
// content key and opens without them; the bookmark log names it.
TEST_F(ViewerRestartTest, AFileChangedSinceItsBookmarksWereStoredIsNamedInTheBookmarkLog) {
    std::string bytes = testpdf::MakeOutlinedPdf(6, {{1, "Intro", 0}, {1, "Usage", 2}});
    ASSERT_TRUE(testpdf::WriteFileBytes(document, bytes));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(AddBookmark(L"Mine", 3, 0));
    ASSERT_NO_FATAL_FAILURE(End());
    const std::string logPath = program.PluginFolder() + "\\tessdata\\BookmarkLog.txt";
    std::string log;
    EXPECT_FALSE(testpdf::ReadFileText(logPath, log) && !log.empty()) << log;

    bytes[bytes.find("(Usage)") + 1] = 'u';
    ASSERT_TRUE(testpdf::WriteFileBytes(document, bytes));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ("1\t0\t0\tIntro\n1\t2\t0\tusage\n", Bookmarks());
    ASSERT_TRUE(testpdf::ReadFileText(logPath, log));
    EXPECT_NE(std::string::npos, log.find("RestoreBookmarks: No bookmarks are stored for this content of the file; "
                                          "those stored for its earlier content are not shown: "))
        << log;
    EXPECT_NE(std::string::npos, log.find("Manual.pdf\n")) << log;
}

TEST_F(ViewerRestartTest, AViewerKilledWithTheDocumentOpenLosesNothingStoredBefore) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(AddBookmark(L"Stored before", 4, 0));
    ASSERT_TRUE(AddBookmark(L"Below it", 5, 4));
    ASSERT_TRUE(GoTo(2));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(2), Text(L"Stored before"), Text(L"reviewer")}));
    ASSERT_NO_FATAL_FAILURE(End());
    const std::string tree =
        "1\t0\t0\tIntro\n2\t1\t0\tScope\n1\t2\t0\tUsage\n1\t4\t0\tStored before\n2\t5\t0\tBelow it\n";
    const std::string notes = "Text\t72\t720\t90\t702\t0\treviewer\tStored before\n";

    // Opened again, all of it is back on the document, and the user goes on working; the viewer
    // dies before the document closes.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(tree, Bookmarks());
    ASSERT_EQ(notes, Notes(2));
    ASSERT_TRUE(AddBookmark(L"Never stored", 3, 0));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocRenameBookmark, {Long(4), Text(L"Renamed, never stored")}));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(2), Text(L"Never stored"), Text(L"reviewer")}));
    ASSERT_TRUE(GoTo(5));
    ASSERT_NO_FATAL_FAILURE(Kill());

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ(notes, Notes(2));
    EXPECT_EQ("", Log());

    // The tables the dead viewer left behind take the next closing as any other.
    ASSERT_NO_FATAL_FAILURE(End());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ(notes, Notes(2));
    EXPECT_EQ("", Log());
}

// The viewer started again on the document after the tables' indexes were deleted shows the
// bookmarks and notes stored before and tells nothing (the plug-ins' logs name the indexes built
// again). Started while another program holds the tables so that nobody may write them, it shows
// them too, and tells once for each plug-in that changes to the document cannot be kept.
TEST_F(ViewerRestartTest, StoredBookmarksAndNotesShowWithoutIndexesAndWhenTheTablesCannotBeWritten) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(AddBookmark(L"Mine", 3, 0));
    ASSERT_TRUE(GoTo(2));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(2), Text(L"Kept"), Text(L"reviewer")}));
    const std::string tree = Bookmarks(), notes = Notes(2);
    ASSERT_NO_FATAL_FAILURE(End());

    const std::string data = program.PluginFolder() + "\\tessdata\\";
    for (const char* index : {"Tessmarks.tdx", "Tessbmstr.tdx", "tessanno.tdx"})
        ASSERT_TRUE(DeleteFileA((data + index).c_str())) << index;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ(notes, Notes(2));
    EXPECT_EQ("", Log());
    ASSERT_NO_FATAL_FAILURE(End());
    std::string log;
    ASSERT_TRUE(testpdf::ReadFileText(data + "BookmarkLog.txt", log));
    EXPECT_TRUE(Contains(log, "it was built again from the table's rows: " + data + "Tessmarks.dbf")) << log;

    std::vector<HANDLE> held;
    for (const char* table : {"Tessmarks.dbf", "Tessbmstr.dbf", "Tessbmstr.dbt", "tessanno.dbf", "tessanno.dbt"}) {
        held.push_back(CreateFileA((data + table).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, held.back()) << table;
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ(notes, Notes(2));
    ASSERT_TRUE(AddBookmark(L"Not kept", 4, 0));
    ASSERT_TRUE(CallBool(doc, viewer::kAVDocAddTextNote, {Long(2), Text(L"Not kept"), Text(L"reviewer")}));
    EXPECT_TRUE(GoTo(3) && GoTo(2));
    // Each once, in whichever order the plug-ins first meet the tables.
    const std::string told = Log();
    const std::string marks = "alert: The bookmark tables cannot be written (they are read-only or in use): the "
                              "bookmarks stored are shown, but changes to this document's bookmarks cannot be kept.\n";
    const std::string noted = "alert: The notes table cannot be written (it is read-only or in use): the notes stored "
                              "are shown, but changes to this document's notes cannot be kept.\n";
    EXPECT_TRUE(told == marks + noted || told == noted + marks) << told;
    ASSERT_NO_FATAL_FAILURE(End());
    for (HANDLE h : held) CloseHandle(h);

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(tree, Bookmarks());
    EXPECT_EQ(notes, Notes(2));
    EXPECT_EQ("", Log());
}

} // namespace
