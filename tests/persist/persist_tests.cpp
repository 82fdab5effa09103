// Bookmarks and notes that outlive their document: Tessmarks32 and Tessnotes32 loaded by the
// viewer's plug-in host in this process, documents opened, edited as a user would, closed, the
// host ended and started again, the documents opened once more.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "TestFiles.h"
#include "dbase.h"
#include "documentwindow.h"
#include "fwmodule.h"
#include "host/pluginhost.h"
#include "opendocument.h"
#include "pdffixture.h"
#include "ProcessorTime.h"

using namespace viewer;

namespace {

const char* const kFileId = "0AFF007B01C0FFEE0AFF007B01C0FFEE";   // identifier 1025501231
// Set for the child process of the test of a viewer that is killed.
const char* const kChildVariable = "TESS_PERSIST_CHILD";

std::string ExeFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of('\\'));
}

// The plug-ins keep their tables below the viewer program's folder: here, the test's own.
std::string DataFolder() { return ExeFolder() + "\\plug_ins\\tessdata"; }

int32_t RowCount(const std::string& table, bool liveOnly)
{
    DbContext c;
    dbInit(&c, DB_VERSION);
    DbData d = dbOpen(&c, (DataFolder() + "\\" + table).c_str());
    int32_t n = -1;
    if (d) {
        n = 0;
        for (int32_t r = 1; r <= dbRecCount(d); ++r) {
            dbGo(d, r);
            if (!liveOnly || !dbDeleted(d)) ++n;
        }
    }
    dbInitUndo(&c);
    return n;
}

class PersistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Through the C library too, which the framework reads: an alert is a line on standard
        // error, never a box that waits.
        SetEnvironmentVariableA(fw::kMessagesToStderrVar, "1");
        _putenv((std::string(fw::kMessagesToStderrVar) + "=1").c_str());
        folder = testpdf::MakeTempFolder("tess-persist");
        child = GetEnvironmentVariableA(kChildVariable, nullptr, 0) > 0;
        if (!child) testpdf::RemoveFolder(DataFolder());
        ASSERT_TRUE(DocumentWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
    }
    void TearDown() override
    {
        Stop();
        testpdf::RemoveFolder(folder);
        if (!child) testpdf::RemoveFolder(DataFolder());
    }

    void Start(std::vector<const char*> plugins)
    {
        std::string dir = folder + "\\plug_ins";
        CreateDirectoryA(dir.c_str(), nullptr);
        for (const char* plugin : plugins) {
            std::string from = testpdf::BinFolder() + "\\Plug_ins\\" + plugin;
            ASSERT_TRUE(CopyFileA(from.c_str(), (dir + "\\" + plugin).c_str(), FALSE)) << from;
        }
        HostOptions options;
        options.pluginFolder = dir;
        host = std::make_unique<PluginHost>(session, options);
        host->LoadPlugins();
        ASSERT_EQ(session.plugins.size(), plugins.size()) << Messages();
        for (const auto& p : session.plugins) ASSERT_TRUE(p.initialised) << p.file;
    }
    // The viewer ends: documents closed, plug-ins unloaded.
    void Stop()
    {
        if (!host) return;
        while (session.documents.Count() > 0) host->RequestClose(session.documents.At(0));
        host->UnloadPlugins();
        host.reset();
    }
    // Opens the document at folder\name, written from bytes when it is not there yet.
    DocumentPtr Open(const std::string& bytes, const char* name = "manual.pdf")
    {
        std::string path = folder + "\\" + name;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            EXPECT_TRUE(testpdf::WriteFileBytes(path, bytes));
        std::string why;
        DocumentPtr doc = OpenPdfDocument(session, path, SW_HIDE, why);
        EXPECT_TRUE(doc) << why;
        return doc;
    }
    // A bookmark of that title added to the outlined document and a note on its page 2, stored by
    // a viewer that ends; the tree as it comes back.
    std::string StoreMarkAndNote(const char* title);
    // The items sweep.store() stores in a document, then the close of sweep.edit()'s edits run
    // once for each of its changes to the tables' files, stopped after that change (every change
    // after it fails: the files are left as a kill right after it leaves them, and the viewer ends
    // without writing anything more); each time the document opened again in a viewer started
    // anew shows the items stored before or the new ones, whole (sweep.shown()).
    void SweepStops(const struct StopSweep& sweep);
    std::string Messages() const
    {
        std::string all;
        for (const auto& m : session.messages) all += m + "\n";
        return all;
    }

    ViewerSession session;
    std::unique_ptr<PluginHost> host;
    std::string folder;
    bool child = false;
};

// ---------------------------------------------------------------------------- bookmarks

// The tree as "indent title page" lines in pre-order, below the root.
std::string Tree(const DocumentModel& model)
{
    std::string out;
    for (Bookmark* b : model.PreOrder()) {
        if (b->isRoot) continue;
        out += std::to_string(model.Indent(b)) + " " + b->title + " " + std::to_string(b->Page()) + "\n";
    }
    return out;
}

Bookmark* Find(const DocumentModel& model, const std::string& title)
{
    for (Bookmark* b : model.PreOrder())
        if (b->title == title) return b;
    return nullptr;
}

std::string OutlinedPdf()
{
    using testpdf::OutlineItem;
    return testpdf::MakeOutlinedPdf(
        8, {{1, "Intro", 0}, {2, "Scope", 1}, {1, "Usage", 2}, {2, "Steps", 3}, {1, "Index", 6}}, kFileId);
}

TEST_F(PersistTest, TheUsersBookmarkTreeComesBackAfterTheViewerRestarts)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    DocumentModel& model = *doc->model();
    ASSERT_EQ(Tree(model), "1 Intro 0\n2 Scope 1\n1 Usage 2\n2 Steps 3\n1 Index 6\n");
    EXPECT_EQ(model.viewMode, VP_VIEW_BOOKMARKS);

    // As the user would: a new bookmark, a retitled one, a moved one, a deleted one.
    auto added = model.NewBookmark("Added");
    PdfDestination dest;
    dest.page = 5;
    dest.fit = "XYZ";
    dest.top = 700 * 65536 + 49152;   // 700.75 points
    dest.zoom = 65536;
    added->action = std::make_shared<Action>(std::make_shared<Destination>(dest));
    ASSERT_TRUE(model.AddChild(Find(model, "Usage"), added.get()));
    Bookmark* scope = Find(model, "Scope");
    scope->title = "Scope and aims";
    host->Notify(VpNotify_BookmarkDidChange, host->HandleOf<VpBookmark>(model.Share(scope)),
                 VpAtom(host->atoms.FromString("Title")));
    Bookmark* index = Find(model, "Index");
    model.Unlink(index);
    ASSERT_TRUE(model.AddNext(Find(model, "Intro"), index));
    ASSERT_TRUE(model.Delete(Find(model, "Steps")));
    const std::string edited = "1 Intro 0\n2 Scope and aims 1\n1 Index 6\n1 Usage 2\n2 Added 5\n";
    ASSERT_EQ(Tree(model), edited);

    Stop();
    EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 1);
    EXPECT_EQ(RowCount("Tessmarks.dbf", true), 2);   // the new and the retitled bookmark

    Start({"Tessmarks32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Tree(*doc->model()), edited) << Messages();
    Bookmark* back = Find(*doc->model(), "Added");
    ASSERT_TRUE(back && back->action && back->action->destination);
    const PdfDestination& d = back->action->destination->value;
    EXPECT_EQ(d.fit, "XYZ");
    EXPECT_EQ(d.top, 700 * 65536);   // whole points
    EXPECT_EQ(d.zoom, 65536);
    EXPECT_EQ(doc->model()->flags & VP_PDDOC_NEEDS_SAVE, 0);
    for (Bookmark* b : doc->model()->PreOrder()) {
        if (!b->isRoot) EXPECT_FALSE(b->open) << b->title;
    }

    // Read back, the rows stay until the document closes again (a viewer that ends before
    // loses nothing); then they give way to the rows written, and unloading compacts them away.
    EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 1);
    EXPECT_EQ(RowCount("Tessmarks.dbf", true), 2);
    Stop();
    EXPECT_EQ(RowCount("Tessbmstr.dbf", false), 1);   // written again at the closing
    EXPECT_EQ(RowCount("Tessmarks.dbf", false), 2);
}

TEST_F(PersistTest, ADocumentWithoutUserChangesWritesNothing)
{
    Start({"Tessmarks32.api"});
    ASSERT_TRUE(Open(testpdf::MakeOutlinedPdf(3, {}, kFileId)));
    Stop();
    EXPECT_EQ(RowCount("Tessbmstr.dbf", false), 0);
}

// The stored tree string of the document: the memo of the string store's first row.
std::string StoredTree()
{
    DbContext c;
    dbInit(&c, DB_VERSION);
    std::string text = "(none)";
    if (DbData d = dbOpen(&c, (DataFolder() + "\\Tessbmstr.dbf").c_str())) {
        if (dbRecCount(d) >= 1 && dbGo(d, 1) == 0)
            text = std::string(dbDeleted(d) ? "deleted:" : "") + dbMemoStr(dbField(d, "STRING"));
    }
    dbInitUndo(&c);
    return text;
}

// Puts another tree string into the string store's first row, as a damaged or hostile table
// would hold it.
void ReplaceStoredTree(const std::string& text)
{
    DbContext c;
    dbInit(&c, DB_VERSION);
    DbData d = dbOpen(&c, (DataFolder() + "\\Tessbmstr.dbf").c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(dbGo(d, 1), 0);
    ASSERT_EQ(dbMemoAssign(dbField(d, "STRING"), text.c_str()), 0);
    ASSERT_EQ(dbClose(d), 0);
    dbInitUndo(&c);
}

// Puts a text into a field of a table's row, as a table written by an earlier version holds it.
void ReplaceField(const char* table, int32_t row, const char* field, const std::string& text)
{
    DbContext c;
    dbInit(&c, DB_VERSION);
    DbData d = dbOpen(&c, (DataFolder() + "\\" + table).c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(dbGo(d, row), 0);
    ASSERT_EQ(dbFieldAssign(dbField(d, field), text.c_str()), 0);
    ASSERT_EQ(dbClose(d), 0);
    dbInitUndo(&c);
}

// The stored texts of a field (or memo) in the table's live rows, in record order, without
// their trailing blanks.
std::vector<std::string> FieldTexts(const char* table, const char* field, bool memo = false)
{
    std::vector<std::string> out;
    DbContext c;
    dbInit(&c, DB_VERSION);
    if (DbData d = dbOpen(&c, (DataFolder() + "\\" + table).c_str())) {
        DbField f = dbField(d, field);
        for (int32_t r = 1; r <= dbRecCount(d); ++r) {
            dbGo(d, r);
            if (dbDeleted(d)) continue;
            std::string text = memo ? std::string(dbMemoStr(f), dbMemoLen(f)) : std::string(dbFieldStr(f));
            out.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
    }
    dbInitUndo(&c);
    return out;
}

// Whether every byte is defined in code page 1252, as a strict reader of the tables asks.
bool Valid1252(const std::string& bytes)
{
    return bytes.find_first_of(std::string("\x81\x8D\x8F\x90\x9D")) == std::string::npos;
}

std::string ReadLog(const char* name = "BookmarkLog.txt")
{
    std::string text;
    if (FILE* f = fopen((DataFolder() + "\\" + name).c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    return text;
}

// Twenty thousand bookmarks of the user's, written by the plug-in at the closing, come back at
// the next opening in one pass: wide runs of siblings and a path as deep as a stored tree goes.
TEST_F(PersistTest, AStoredTreeOfTwentyThousandBookmarksComesBackAtOnce)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    DocumentModel& model = *doc->model();
    Bookmark* root = model.root().get();
    std::string expected = Tree(model);
    int made = 0;
    auto add = [&](Bookmark* parent, const std::string& title, int depth) {
        auto b = model.NewBookmark(title);
        PdfDestination dest;
        dest.page = made % 8;
        dest.fit = "Fit";
        b->action = std::make_shared<Action>(std::make_shared<Destination>(dest));
        ++made;
        model.AddChild(parent, b.get());
        expected += std::to_string(depth) + " " + title + " " + std::to_string(b->Page()) + "\n";
        return b.get();
    };
    for (int chapter = 0; chapter < 1000 && made < 20000; ++chapter) {
        Bookmark* c = add(root, "Chapter " + std::to_string(chapter), 1);
        for (int section = 0; section < 19; ++section) add(c, "Section " + std::to_string(section), 2);
    }
    Bookmark* deep = root;
    for (int depth = 1; depth <= 64; ++depth) deep = add(deep, "Level " + std::to_string(depth), depth);
    ASSERT_EQ(Tree(model), expected);
    Stop();
    EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 1);
    EXPECT_EQ(RowCount("Tessmarks.dbf", true), made);

    Start({"Tessmarks32.api"});
    ULONGLONG started = testtime::ProcessorMilliseconds();
    doc = Open("");
    ULONGLONG took = testtime::ProcessorMilliseconds() - started;
    ASSERT_TRUE(doc);
    EXPECT_EQ(Tree(*doc->model()), expected);
    EXPECT_LT(took, 15000u) << "ms of processor time";
    EXPECT_TRUE(session.messages.empty()) << Messages();
    EXPECT_EQ(ReadLog(), "");
}

// A tree deeper than a stored tree may go is not written at the closing (it could not be taken
// back): the failure is logged, and the document comes back with its own bookmarks.
TEST_F(PersistTest, ATreeTooDeepToTakeBackIsNotWritten)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    const std::string own = Tree(*doc->model());
    Bookmark* deep = doc->model()->root().get();
    for (int depth = 1; depth <= 65; ++depth) {
        auto b = doc->model()->NewBookmark("Level " + std::to_string(depth));
        ASSERT_TRUE(doc->model()->AddChild(deep, b.get()));
        deep = b.get();
    }
    Stop();
    EXPECT_EQ(RowCount("Tessbmstr.dbf", false), 0);
    EXPECT_EQ(RowCount("Tessmarks.dbf", false), 0);
    EXPECT_NE(ReadLog().find("BuildString: Error processing bookmark tree."), std::string::npos) << ReadLog();

    Start({"Tessmarks32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Tree(*doc->model()), own);
}

// A stored tree that the plug-in cannot take is refused whole with its database message: the
// document keeps its own bookmarks, the stored row stays as it is, and nothing is added to it
// at the closing.
TEST_F(PersistTest, AStoredTreeThePluginCannotTakeIsRefusedAndLeftAsItIs)
{
    std::string deepChain = "0*1*0*";
    for (int level = 1; level <= 20000; ++level) deepChain += std::to_string(level) + "*0*" + std::to_string(level) + "*";
    deepChain += "-1";
    struct Case {
        const char* what;
        std::string tree;
    } cases[] = {
        {"one level more than it takes", [] {
             std::string t = "0*1*0*";
             for (int level = 1; level <= 65; ++level) t += std::to_string(level) + "*0*" + std::to_string(level) + "*";
             return t + "-1";
         }()},
        {"no end", "0*1*0*1*1*1*1*1*3*"},
        {"something after the end", "0*1*0*1*1*1*-1x"},
        {"a cut entry", "0*1*0*1*1*1*2*1*-1"},
        {"two levels deeper at once", "0*1*0*1*1*1*3*1*2*-1"},
        {"beside the root", "0*1*0*1*1*1*0*1*3*-1"},
        {"an own bookmark twice", "0*1*0*1*1*1*1*1*1*-1"},
        {"the root below itself", "0*1*0*1*1*0*-1"},
        {"no such flag", "0*1*0*1*2*1*-1"},
        {"a negative row", "0*1*0*1*0*-5*-1"},
        {"twenty thousand levels deep", deepChain},
    };
    const std::string own = "1 Intro 0\n2 Scope 1\n1 Usage 2\n2 Steps 3\n1 Index 6\n";
    // A row the plug-in wrote itself; each case changes its tree string.
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    doc->model()->Unlink(Find(*doc->model(), "Index"));
    Stop();
    ASSERT_EQ(RowCount("Tessbmstr.dbf", false), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceStoredTree(c.tree);
        Start({"Tessmarks32.api"});
        ULONGLONG started = GetTickCount64();
        doc = Open("");
        EXPECT_LT(GetTickCount64() - started, 5000u);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Tree(*doc->model()), own);
        EXPECT_EQ(Messages(), "alert: Error: can't initialize database.\n");
        EXPECT_NE(ReadLog().find("BuildString: Error processing bookmark tree."), std::string::npos) << ReadLog();
        EXPECT_EQ(StoredTree(), c.tree);
        Stop();
        EXPECT_EQ(StoredTree(), c.tree);
        EXPECT_EQ(RowCount("Tessbmstr.dbf", false), 1);
        session.messages.clear();
    }
}

// PDF text in UTF-16, as the viewer holds a title that its single-byte encoding cannot give.
std::string Utf16(const std::wstring& text)
{
    std::string out = "\xFE\xFF";
    for (wchar_t c : text) {
        out.push_back(char(c >> 8));
        out.push_back(char(c & 0xFF));
    }
    return out;
}

std::vector<std::string> Titles(const DocumentModel& model)
{
    std::vector<std::string> out;
    for (Bookmark* b : model.PreOrder())
        if (!b->isRoot) out.push_back(b->title);
    return out;
}

// Copies the plug-ins' tables to TESS_DBF_OUT, when it is set, for an independent dBASE reader
// (read_titles.py).
void KeepTablesForReader(const char* prefix)
{
    char out[MAX_PATH] = "";
    if (GetEnvironmentVariableA("TESS_DBF_OUT", out, MAX_PATH) == 0) return;
    CreateDirectoryA(out, nullptr);
    for (const char* name : {"Tessmarks.dbf", "tessanno.dbf", "tessanno.dbt"}) {
        std::string from = DataFolder() + "\\" + name;
        if (GetFileAttributesA(from.c_str()) != INVALID_FILE_ATTRIBUTES)
            EXPECT_TRUE(CopyFileA(from.c_str(), (std::string(out) + "\\" + prefix + name).c_str(), FALSE)) << name;
    }
}

// Titles in every form the viewer gives them, PDFDocEncoding or UTF-16, come back whole and
// exact; the table keeps each readable for any dBASE reader.
TEST_F(PersistTest, TitlesComeBackWholeWhateverTheirEncoding)
{
    const std::vector<std::string> titles = {
        "Intro",
        "Caf\xE9 chapter",                                      // PDFDocEncoding, as stored always
        "Step \x85 one",                                        // PDFDocEncoding's en dash
        Utf16(L"Schritt \u2013 3"),
        Utf16(L"\u2014 \u2019quoted\u2019 \u201Cdouble\u201D 20 \u20AC"),
        Utf16(L"\u039A\u03B5\u03C6\u03AC\u03BB\u03B1\u03B9\u03BF 3"),      // Greek
        Utf16(L"\u65E5\u672C\u8A9E\u306E\u7AE0"),                            // Japanese
        Utf16(L"+/v8- looks marked"),
        Utf16(L"Smile \xD83D\xDE00 past the basic plane"),
        Utf16(std::wstring(127, L'x') + L"\u2013"),              // 128 characters, stored whole
    };
    // What comes back: the same title, in the form that any reader takes alike.
    std::vector<std::string> expected = titles;
    expected[2] = Utf16(L"Step \u2013 one");
    expected[7] = "+/v8- looks marked";

    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    DocumentModel& model = *doc->model();
    std::vector<std::string> before = Titles(model);
    for (const std::string& title : titles) ASSERT_TRUE(model.AddChild(model.root().get(), model.NewBookmark(title).get()));
    Stop();
    EXPECT_EQ(RowCount("Tessmarks.dbf", true), int32_t(titles.size()));
    KeepTablesForReader("titles-");

    Start({"Tessmarks32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    std::vector<std::string> after = Titles(*doc->model());
    ASSERT_EQ(after.size(), before.size() + titles.size()) << Messages();
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(after[before.size() + i], expected[i]) << i;
    EXPECT_EQ(ReadLog(), "");
}

// Titles as earlier versions stored them come back as they were meant, and are stored again in a
// form every strict reader takes: the earlier plug-in's UTF-16 bytes of a title with no ASCII
// character, a plain title that begins like the marked form, the viewer's PDFDocEncoding bytes
// that code page 1252 leaves undefined.
TEST_F(PersistTest, TitlesStoredByEarlierVersionsComeBackAsTheyWereMeant)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    DocumentModel& model = *doc->model();
    std::vector<std::string> expected = Titles(model);
    for (const char* title : {"one", "two", "three"})
        ASSERT_TRUE(model.AddChild(model.root().get(), model.NewBookmark(title).get()));
    Stop();
    ASSERT_EQ(FieldTexts("Tessmarks.dbf", "TITLE"), (std::vector<std::string>{"one", "two", "three"}));
    ReplaceField("Tessmarks.dbf", 1, "TITLE", "\xFE\xFF\x03\xB1\x03\xB2\x03\xB3");
    ReplaceField("Tessmarks.dbf", 2, "TITLE", "+/v8 old title");
    ReplaceField("Tessmarks.dbf", 3, "TITLE", "Dagger \x81 quote \x8D");
    expected.push_back(Utf16(L"\u03B1\u03B2\u03B3"));
    expected.push_back("+/v8 old title");
    expected.push_back(Utf16(L"Dagger \u2020 quote \u201C"));

    // Read, stored again at the closing, and read once more: the same titles each time.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Start({"Tessmarks32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        EXPECT_EQ(Titles(*doc->model()), expected);
        Stop();
        for (const std::string& title : FieldTexts("Tessmarks.dbf", "TITLE")) EXPECT_TRUE(Valid1252(title)) << title;
    }
    EXPECT_EQ(ReadLog(), "");
}

// Puts bytes, NUL bytes included, into the title (the first field, 129 bytes) of a row of the
// bookmark table, padded with blanks, as an earlier version's row holds them.
void PutTitleBytes(int32_t row, const std::string& bytes)
{
    std::string padded = bytes.substr(0, 129);
    padded.resize(129, ' ');
    FILE* f = fopen((DataFolder() + "\\Tessmarks.dbf").c_str(), "r+b");
    ASSERT_TRUE(f);
    unsigned char head[12] = {};
    ASSERT_EQ(fread(head, 1, sizeof head, f), sizeof head);
    const long headerLength = head[8] | (head[9] << 8), recordLength = head[10] | (head[11] << 8);
    fseek(f, headerLength + (row - 1) * recordLength + 1, SEEK_SET);
    fwrite(padded.data(), 1, padded.size(), f);
    fclose(f);
}

// Rows of the earlier UTF-16 form are read over the field's whole width, NUL bytes and all;
// one cut by the width in the middle of a unit gives no character for the half left. A row in
// the marked form whose base64 ends on whole units is read decoded.
TEST_F(PersistTest, EarlierUtf16TitlesAreReadOverTheFieldsWholeWidth)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    DocumentModel& model = *doc->model();
    std::vector<std::string> expected = Titles(model);
    for (const char* title : {"one", "two", "three", "four", "five"})
        ASSERT_TRUE(model.AddChild(model.root().get(), model.NewBookmark(title).get()));
    Stop();
    const std::wstring longTitle(64, L'\u0416');
    PutTitleBytes(1, Utf16(L"\u0413\u043B\u0430\u0432\u0430 1"));
    PutTitleBytes(2, Utf16(L"\u03B1\u03B2\u03B3 \u03B4"));
    PutTitleBytes(3, Utf16(L"\u00DCberblick \u2013 Teil 2"));
    PutTitleBytes(4, Utf16(longTitle));   // 130 bytes in 129
    PutTitleBytes(5, "+/v8AOk-");
    for (const std::wstring& title : {std::wstring(L"\u0413\u043B\u0430\u0432\u0430 1"),
                                      std::wstring(L"\u03B1\u03B2\u03B3 \u03B4"),
                                      std::wstring(L"\u00DCberblick \u2013 Teil 2"), longTitle.substr(0, 63)})
        expected.push_back(Utf16(title));
    expected.push_back(":");

    // Read, stored again at the closing, and read once more: the same titles each time (the
    // long one cut to what its field holds in the form it is stored again).
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Start({"Tessmarks32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        std::vector<std::string> titles = Titles(*doc->model());
        ASSERT_EQ(titles.size(), expected.size());
        const size_t cut = expected.size() - 2;
        EXPECT_EQ(titles[cut].substr(0, round == 1 ? std::string::npos : 40), expected[cut].substr(0, round == 1 ? std::string::npos : 40));
        titles.erase(titles.begin() + std::ptrdiff_t(cut));
        std::vector<std::string> others = expected;
        others.erase(others.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(titles, others);
        Stop();
    }
    EXPECT_EQ(ReadLog(), "");
}

// A disc that is full when the document closes: the close tells the user, and the tree stored
// before comes back whole, titles and all, once there is room again; the table's header counts
// the rows it holds. With room for part of the new tree the same holds; with room for all of
// it the new tree is stored. At every moment one whole tree is on the disc.
TEST_F(PersistTest, AFullDiscAtTheCloseKeepsTheTreeStoredBefore)
{
    struct Case {
        int room;          // bytes the tables' files may grow by from each opening of a table
        bool stored;       // the new tree fits
    } cases[] = {{0, false}, {3000, false}, {1 << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        testpdf::RemoveFolder(DataFolder());
        Start({"Tessmarks32.api"});
        DocumentPtr doc = Open(OutlinedPdf());
        ASSERT_TRUE(doc);
        for (int i = 0; i < 25; ++i)
            ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(),
                                               doc->model()->NewBookmark("Old " + std::to_string(i)).get()));
        Stop();

        Start({"Tessmarks32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        const std::string old = Tree(*doc->model());
        ASSERT_NE(old.find("Old 24 "), std::string::npos);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(),
                                               doc->model()->NewBookmark("New " + std::to_string(i)).get()));
        // Bookmarks without a destination come back on page 0.
        std::string added = Tree(*doc->model());
        for (size_t at; (at = added.find(" -1\n")) != std::string::npos;) added.replace(at, 4, " 0\n");
        SetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", std::to_string(c.room).c_str());
        ASSERT_TRUE(host->RequestClose(doc));
        doc.reset();
        Stop();
        SetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", nullptr);
        const bool told = Messages().find("could not be stored") != std::string::npos;
        EXPECT_EQ(told, !c.stored) << Messages();
        EXPECT_GE(RowCount("Tessmarks.dbf", false), 25);   // the header agrees with the file

        session.messages.clear();
        Start({"Tessmarks32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        EXPECT_EQ(Tree(*doc->model()), c.stored ? added : old) << Messages();
        Stop();
    }
}

// A tree string that names rows the bookmark table no longer holds makes no empty bookmarks:
// the entries whose rows cannot be read are left out.
TEST_F(PersistTest, ATreeNamingRowsThatCannotBeReadMakesNoEmptyBookmarks)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    ASSERT_TRUE(doc);
    const std::string own = Tree(*doc->model());
    for (const char* title : {"kept", "lost"})
        ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark(title).get()));
    Stop();
    // The row of "lost" is gone (marked deleted, as a store that stopped would leave it).
    {
        DbContext c;
        dbInit(&c, DB_VERSION);
        DbData d = dbOpen(&c, (DataFolder() + "\\Tessmarks.dbf").c_str());
        ASSERT_TRUE(d);
        ASSERT_EQ(dbGo(d, 2), 0);
        ASSERT_EQ(dbDelete(d), 0);
        ASSERT_EQ(dbClose(d), 0);
        dbInitUndo(&c);
    }
    Start({"Tessmarks32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Tree(*doc->model()), own + "1 kept 0\n");
}

// ---------------------------------------------------------------------------- documents without identifier

// Documents without a permanent identifier (many producers write none) each keep their own tree,
// also when one is opened after a document that has one.
TEST_F(PersistTest, DocumentsWithoutIdentifierKeepTheirOwnTrees)
{
    using testpdf::OutlineItem;
    const std::string withId = testpdf::MakeOutlinedPdf(4, {{1, "Identified", 0}}, kFileId);
    const std::string plotA = testpdf::MakeOutlinedPdf(3, {{1, "Plot A", 0}});
    const std::string plotB = testpdf::MakeOutlinedPdf(5, {{1, "Plot B", 0}});
    auto addOwn = [](const DocumentPtr& doc, const char* title) {
        DocumentModel& m = *doc->model();
        ASSERT_TRUE(m.AddChild(m.root().get(), m.NewBookmark(title).get()));
    };
    auto closeDoc = [&](const DocumentPtr& doc) { ASSERT_TRUE(host->RequestClose(doc)); };

    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(withId, "identified.pdf");
    ASSERT_TRUE(doc);
    addOwn(doc, "Mark of identified");
    closeDoc(doc);
    doc = Open(plotA, "plota.pdf");
    ASSERT_TRUE(doc);
    addOwn(doc, "Mark of A");
    closeDoc(doc);
    doc = Open(plotB, "plotb.pdf");
    ASSERT_TRUE(doc);
    addOwn(doc, "Mark of B");
    closeDoc(doc);
    Stop();
    EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 3);   // one tree each

    Start({"Tessmarks32.api"});
    struct Expect {
        const char* name;
        std::vector<std::string> titles;
    } expect[] = {
        {"plotb.pdf", {"Plot B", "Mark of B"}},
        {"identified.pdf", {"Identified", "Mark of identified"}},
        {"plota.pdf", {"Plot A", "Mark of A"}},
    };
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.name);
        doc = Open("", e.name);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Titles(*doc->model()), e.titles);
        closeDoc(doc);
    }
    EXPECT_EQ(ReadLog(), "");
    EXPECT_TRUE(session.messages.empty()) << Messages();
}

// One document open under two names at once (two copies of a file without identifier), a
// bookmark added in each: the closing last replaces the key's tree, so the key never has two
// and every opening after shows the same tree, under either name.
TEST_F(PersistTest, ADocumentOpenUnderTwoNamesKeepsTheTreeClosedLast)
{
    const std::string plot = testpdf::MakeOutlinedPdf(3, {{1, "Plot", 0}});
    Start({"Tessmarks32.api"});
    DocumentPtr one = Open(plot, "copy1.pdf");
    DocumentPtr two = Open(plot, "copy2.pdf");
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(one->model()->AddChild(one->model()->root().get(), one->model()->NewBookmark("Mark in one").get()));
    ASSERT_TRUE(two->model()->AddChild(two->model()->root().get(), two->model()->NewBookmark("Mark in two").get()));
    ASSERT_TRUE(host->RequestClose(one));
    ASSERT_TRUE(host->RequestClose(two));
    EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 1);
    EXPECT_EQ(RowCount("Tessmarks.dbf", true), 1);
    Stop();

    for (const char* name : {"copy1.pdf", "copy2.pdf", "copy1.pdf"}) {
        SCOPED_TRACE(name);
        Start({"Tessmarks32.api"});
        DocumentPtr doc = Open("", name);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Titles(*doc->model()), (std::vector<std::string>{"Plot", "Mark in two"}));
        Stop();
        EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 1);
        EXPECT_EQ(RowCount("Tessmarks.dbf", true), 1);
    }
    EXPECT_EQ(ReadLog(), "");
}

// A document without identifier is stored at its closing under the key it opened with: its file
// deleted (as the program's shut-down deletes a copy the viewer still shows) or changed
// meanwhile, its bookmarks come back with the file as it was.
TEST_F(PersistTest, ADocumentIsStoredUnderTheKeyItOpenedWith)
{
    const std::string plot = testpdf::MakeOutlinedPdf(3, {{1, "Plot", 0}});
    const std::string path = folder + "\\plot.pdf";
    struct Case {
        const char* what;
        std::string later;   // the file's bytes before the closing; empty: no file
    } cases[] = {
        {"deleted", ""},
        {"changed", testpdf::MakeOutlinedPdf(4, {{1, "Plot", 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start({"Tessmarks32.api"});
        DocumentPtr doc = Open(plot, "plot.pdf");
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark("Mark").get()));
        ASSERT_TRUE(DeleteFileA(path.c_str()));
        if (!c.later.empty()) ASSERT_TRUE(testpdf::WriteFileBytes(path, c.later));
        Stop();
        EXPECT_EQ(RowCount("Tessbmstr.dbf", true), 1);

        ASSERT_TRUE(testpdf::WriteFileBytes(path, plot));
        Start({"Tessmarks32.api"});
        doc = Open("", "plot.pdf");
        ASSERT_TRUE(doc);
        EXPECT_EQ(Titles(*doc->model()), (std::vector<std::string>{"Plot", "Mark"}));
        EXPECT_EQ(ReadLog(), "");
        Stop();
        DeleteFileA(path.c_str());
        testpdf::RemoveFolder(DataFolder());
    }
}

// A file changed by one byte gets a new content key, so its bookmarks are not shown: the opening
// that finds no tree for it while its file name has one stored under another content names the
// document in the log. A document never stored writes no such line.
TEST_F(PersistTest, AChangedFileWhoseBookmarksAreNotShownIsNamedInTheLog)
{
    const std::string plot = testpdf::MakeOutlinedPdf(3, {{1, "Plot", 0}});
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(plot, "plot.pdf");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark("Mark").get()));
    ASSERT_TRUE(host->RequestClose(doc));
    ASSERT_TRUE(Open(testpdf::MakeOutlinedPdf(5, {{1, "Other", 0}}), "other.pdf"));
    Stop();
    EXPECT_EQ(ReadLog(), "");

    // The same file opened again shows its tree and says nothing.
    Start({"Tessmarks32.api"});
    ASSERT_TRUE(Open("", "plot.pdf"));
    Stop();
    EXPECT_EQ(ReadLog(), "");

    std::string changed = plot;
    changed[changed.find("(Plot)") + 1] = 'p';
    ASSERT_TRUE(testpdf::WriteFileBytes(folder + "\\plot.pdf", changed));
    Start({"Tessmarks32.api"});
    doc = Open("", "plot.pdf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Titles(*doc->model()), std::vector<std::string>{"plot"});
    const std::string log = ReadLog();
    EXPECT_NE(log.find("RestoreBookmarks: No bookmarks are stored for this content of the file; those stored for "
                       "its earlier content are not shown: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("plot.pdf\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    Stop();
}

// ---------------------------------------------------------------------------- notes

std::shared_ptr<Annotation> AddNote(PluginHost& host, DocumentModel& model, int page, const std::string& text,
                                    const char* subtype = "Text")
{
    FixedRect r;
    r.left = 250 * 65536;
    r.top = 700 * 65536;
    r.right = 300 * 65536;
    r.bottom = 650 * 65536;
    auto note = model.NewAnnotation(subtype, r);
    note->text = text;
    note->title = "reviewer";
    note->open = page % 2 == 1;
    std::shared_ptr<Page> p = model.PageAt(page);
    p->annotations.push_back(note);
    host.Notify(VpNotify_AnnotDidCreate, host.HandleOf<VpAnnot>(note), host.HandleOf<VpPDPage>(p));
    return note;
}

std::vector<std::string> Notes(const DocumentModel& model, int page)
{
    std::vector<std::string> out;
    for (const auto& a : model.PageAt(page)->annotations)
        out.push_back(a->subtype + ":" + a->title + ":" + a->text + (a->open ? ":open" : ""));
    return out;
}

TEST_F(PersistTest, TheNotesOfEachPageComeBackAfterTheViewerRestarts)
{
    Start({"Tessnotes32.api"});
    DocumentPtr doc = Open(testpdf::MakeOutlinedPdf(6, {}, kFileId));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 2));
    AddNote(*host, *doc->model(), 2, "on page two");
    AddNote(*host, *doc->model(), 2, "", "Link");   // not a note: stays with the document
    ASSERT_TRUE(GoToPage(session, doc, 3));
    AddNote(*host, *doc->model(), 3, "on page three");
    AddNote(*host, *doc->model(), 3, std::string(300, 'n'));
    Stop();
    EXPECT_EQ(RowCount("tessanno.dbf", true), 3) << Messages();

    Start({"Tessnotes32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Notes(*doc->model(), 2).empty());   // not shown yet: loaded when the page is
    ASSERT_TRUE(GoToPage(session, doc, 2));
    EXPECT_EQ(Notes(*doc->model(), 2), std::vector<std::string>{"Text:reviewer:on page two"});
    ASSERT_TRUE(GoToPage(session, doc, 3));
    EXPECT_EQ(Notes(*doc->model(), 3),
              (std::vector<std::string>{"Text:reviewer:on page three:open",
                                        "Text:reviewer:" + std::string(254, 'n') + ":open"}));
    EXPECT_EQ(RowCount("tessanno.dbf", true), 3);   // shown, and still in the table
    const auto& rect = doc->model()->PageAt(3)->annotations[0]->rect;
    EXPECT_EQ(rect.left, 250 * 65536);
    EXPECT_EQ(rect.top, 700 * 65536);

    // Shown again, the notes are stored again at the closing, into the rows they came from.
    Stop();
    EXPECT_EQ(RowCount("tessanno.dbf", true), 3) << Messages();
    EXPECT_TRUE(session.messages.empty()) << Messages();
}

// A note's text and title in UTF-16 (as a viewer holds what its single-byte encoding cannot
// give) come back exact; single-byte ones as they always were.
TEST_F(PersistTest, NotesInUnicodeComeBackWhole)
{
    Start({"Tessnotes32.api"});
    DocumentPtr doc = Open(testpdf::MakeOutlinedPdf(4, {}, kFileId));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 1));
    const std::string greek = Utf16(L"\u03A3\u03B7\u03BC\u03B5\u03AF\u03C9\u03C3\u03B7 \u2013 \u65E5\u672C");
    auto note = AddNote(*host, *doc->model(), 1, greek);
    note->title = Utf16(L"R\u00E9viseur \u2013 \u03B1");
    AddNote(*host, *doc->model(), 1, "Caf\xE9 note");
    ASSERT_TRUE(GoToPage(session, doc, 2));
    Stop();
    EXPECT_EQ(RowCount("tessanno.dbf", true), 2) << Messages();
    KeepTablesForReader("notes-");

    Start({"Tessnotes32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 1));
    EXPECT_EQ(Notes(*doc->model(), 1),
              (std::vector<std::string>{"Text:" + Utf16(L"R\u00E9viseur \u2013 \u03B1") + ":" + greek + ":open",
                                        "Text:reviewer:Caf\xE9 note:open"}));
    EXPECT_TRUE(session.messages.empty()) << Messages();
}

// Note texts and titles are stored in the forms of bookmark titles, cut at whole characters: a
// PDFDocEncoding byte that code page 1252 leaves undefined (every strict reader of the table
// would fail on it) and a long UTF-8 text are stored valid, and each comes back the same (a
// single-byte text as the bytes the viewer gave; the UTF-8 text as its first 254 characters).
// A row holding such a byte, as earlier versions stored it, reads as the viewer meant it.
TEST_F(PersistTest, NotesAreStoredInFormsEveryStrictReaderTakes)
{
    Start({"Tessnotes32.api"});
    DocumentPtr doc = Open(testpdf::MakeOutlinedPdf(4, {}, kFileId));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 1));
    AddNote(*host, *doc->model(), 1, "Dagger \x81 and \x8Dquoted\x8E");   // PDFDocEncoding: † and “quoted”
    std::string utf8 = "\xEF\xBB\xBF";
    for (int i = 0; i < 300; ++i) utf8 += "\xC3\xA9";
    auto note = AddNote(*host, *doc->model(), 1, utf8);
    note->title = "Editor \x8D" "1\x8E";
    AddNote(*host, *doc->model(), 1, "+/v8 looks marked");
    ASSERT_TRUE(GoToPage(session, doc, 2));
    Stop();
    ASSERT_EQ(RowCount("tessanno.dbf", true), 3) << Messages();
    for (const std::string& text : FieldTexts("tessanno.dbf", "TEXT", true)) EXPECT_TRUE(Valid1252(text)) << text;
    for (const std::string& title : FieldTexts("tessanno.dbf", "TITLE")) EXPECT_TRUE(Valid1252(title)) << title;
    KeepTablesForReader("strict-notes-");

    const std::vector<std::string> expected = {
        "Text:reviewer:Dagger \x81 and \x8Dquoted\x8E:open",
        "Text:Editor \x8D" "1\x8E:" + std::string(254, '\xE9') + ":open",
        "Text:reviewer:+/v8 looks marked:open",
    };
    Start({"Tessnotes32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 1));
    EXPECT_EQ(Notes(*doc->model(), 1), expected);
    Stop();

    // The first row as an earlier version left it: the viewer's bytes as they were.
    ReplaceField("tessanno.dbf", 1, "TITLE", "Old \x81");
    Start({"Tessnotes32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 1));
    EXPECT_EQ(Notes(*doc->model(), 1)[0], "Text:Old \x81:Dagger \x81 and \x8Dquoted\x8E:open");
    Stop();
    for (const std::string& title : FieldTexts("tessanno.dbf", "TITLE")) EXPECT_TRUE(Valid1252(title)) << title;
    EXPECT_TRUE(session.messages.empty()) << Messages();
}

TEST_F(PersistTest, NotesOfAnotherDocumentStayWithIt)
{
    Start({"Tessnotes32.api"});
    DocumentPtr doc = Open(testpdf::MakeOutlinedPdf(4, {}, kFileId));
    ASSERT_TRUE(GoToPage(session, doc, 1));
    AddNote(*host, *doc->model(), 1, "first document");
    Stop();

    // Same pages, another identifier: nothing of the first document's notes.
    testpdf::RemoveFolder(folder);
    folder = testpdf::MakeTempFolder("tess-persist");
    Start({"Tessnotes32.api"});
    doc = Open(testpdf::MakeOutlinedPdf(4, {}, "01020304050000000000000000000000"));
    ASSERT_TRUE(GoToPage(session, doc, 1));
    EXPECT_TRUE(Notes(*doc->model(), 1).empty());
}

// ---------------------------------------------------------------------------- a viewer killed

std::string OutlinedPdfForKill()
{
    return testpdf::MakeOutlinedPdf(4, {{1, "Intro", 0}, {1, "Usage", 2}}, kFileId);
}

// Run only as the child of the test below: the viewer opens the document, shows the page, takes
// a new note and a new bookmark, and dies before it closes anything.
TEST_F(PersistTest, DISABLED_ViewerDiesWithTheDocumentOpen)
{
    Start({"Tessmarks32.api", "Tessnotes32.api"});
    DocumentPtr doc = Open(OutlinedPdfForKill());
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 2));
    ASSERT_EQ(doc->model()->PageAt(2)->annotations.size(), 1u);
    AddNote(*host, *doc->model(), 2, "never stored");
    auto b = doc->model()->NewBookmark("never stored");
    doc->model()->AddChild(doc->model()->root().get(), b.get());
    TerminateProcess(GetCurrentProcess(), 7);
}

TEST_F(PersistTest, AViewerKilledWithADocumentOpenLosesNothingStoredBefore)
{
    Start({"Tessmarks32.api", "Tessnotes32.api"});
    DocumentPtr doc = Open(OutlinedPdfForKill());
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 2));
    AddNote(*host, *doc->model(), 2, "stored before");
    auto added = doc->model()->NewBookmark("Added before");
    doc->model()->AddChild(doc->model()->root().get(), added.get());
    Stop();

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self +
                          "\" --gtest_also_run_disabled_tests --gtest_filter=PersistTest.DISABLED_ViewerDiesWithTheDocumentOpen";
    SetEnvironmentVariableA(kChildVariable, "1");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(code, 7u);   // it died where it was meant to

    Start({"Tessmarks32.api", "Tessnotes32.api"});
    doc = Open("");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 2));
    EXPECT_EQ(Notes(*doc->model(), 2), std::vector<std::string>{"Text:reviewer:stored before"});
    EXPECT_EQ(Tree(*doc->model()), "1 Intro 0\n1 Usage 2\n1 Added before 0\n");
}

// The child of the test below: a bookmark added, the document closed and the viewer ended, the
// process killed by the table layer at the step its parent names (exit code 3); 7 when no step
// was reached.
TEST_F(PersistTest, DISABLED_ViewerKilledWhileStoringTheTree)
{
    Start({"Tessmarks32.api"});
    DocumentPtr doc = Open(OutlinedPdfForKill());
    ASSERT_TRUE(doc);
    auto b = doc->model()->NewBookmark("Added later");
    doc->model()->AddChild(doc->model()->root().get(), b.get());
    ASSERT_TRUE(host->RequestClose(doc));
    doc.reset();
    Stop();
    TerminateProcess(GetCurrentProcess(), 7);
}

// A viewer killed while it stores the tree at the close, or while it compacts the tables at its
// end, leaves one whole tree: the one stored before or the new one, every title with it.
TEST_F(PersistTest, AViewerKilledWhileStoringKeepsOneWholeTree)
{
    const std::string before = "1 Intro 0\n1 Usage 2\n1 Added before 0\n";
    for (const char* step : {"replace-written", "replace-moved", "compress-ready", "compress-data-moved"}) {
        SCOPED_TRACE(step);
        testpdf::RemoveFolder(DataFolder());
        Start({"Tessmarks32.api"});
        DocumentPtr doc = Open(OutlinedPdfForKill());
        ASSERT_TRUE(doc);
        auto added = doc->model()->NewBookmark("Added before");
        doc->model()->AddChild(doc->model()->root().get(), added.get());
        doc.reset();
        Stop();

        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string command = std::string("\"") + self +
                              "\" --gtest_also_run_disabled_tests --gtest_filter=PersistTest.DISABLED_ViewerKilledWhileStoringTheTree";
        SetEnvironmentVariableA(kChildVariable, "1");
        SetEnvironmentVariableA("TESS_DBASE_STOP_AT", step);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        SetEnvironmentVariableA(kChildVariable, nullptr);
        SetEnvironmentVariableA("TESS_DBASE_STOP_AT", nullptr);
        ASSERT_TRUE(started);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT_EQ(code, 3u);   // killed at the step

        Start({"Tessmarks32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        const std::string tree = Tree(*doc->model());
        EXPECT_TRUE(tree == before || tree == before + "1 Added later 0\n") << tree;
        doc.reset();
        Stop();
    }
}

// ---------------------------------------------------------------------------- whole or not at all

// The files of the data folder, each with its bytes.
std::vector<std::pair<std::string, std::string>> DataFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : testfiles::FilesBelow(DataFolder()))
        files.push_back({name, testfiles::ReadFileBytes(DataFolder() + "\\" + name)});
    return files;
}

void PutDataFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    testpdf::RemoveFolder(DataFolder());
    CreateDirectoryA(DataFolder().c_str(), nullptr);
    for (const auto& f : files) ASSERT_TRUE(testpdf::WriteFileBytes(DataFolder() + "\\" + f.first, f.second));
}

// A tree as it comes back: a bookmark without destination on page 0.
std::string AsStored(std::string tree)
{
    for (size_t at; (at = tree.find(" -1\n")) != std::string::npos;) tree.replace(at, 4, " 0\n");
    return tree;
}

std::string PersistTest::StoreMarkAndNote(const char* title)
{
    Start({"Tessmarks32.api", "Tessnotes32.api"});
    DocumentPtr doc = Open(OutlinedPdf());
    if (!doc || !doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark(title).get()) ||
        !GoToPage(session, doc, 2))
        return std::string();
    const std::string tree = AsStored(Tree(*doc->model()));
    AddNote(*host, *doc->model(), 2, "on page two");
    doc.reset();
    Stop();
    return tree;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// The indexes of the tables deleted, damaged, or each a link that leads nowhere: the document
// comes back with its bookmarks and notes, each index built again from its table's rows is named
// in the log, nothing else is told, and the indexes are the tables' own and current again, so
// that the next opening builds none.
TEST_F(PersistTest, IndexesMissingOrUnreadableAreBuiltAgainFromTheRows)
{
    const std::string tree = StoreMarkAndNote("Mine");
    ASSERT_FALSE(tree.empty());
    // A viewer started anew shows the bookmarks and the note stored.
    auto showsStored = [&] {
        Start({"Tessmarks32.api", "Tessnotes32.api"});
        DocumentPtr doc = Open("");
        ASSERT_TRUE(doc);
        EXPECT_EQ(Tree(*doc->model()), tree);
        ASSERT_TRUE(GoToPage(session, doc, 2));
        EXPECT_EQ(Notes(*doc->model(), 2), std::vector<std::string>{"Text:reviewer:on page two"});
        doc.reset();
        Stop();
    };
    const char* indexes[] = {"Tessmarks.tdx", "Tessbmstr.tdx", "tessanno.tdx"};
    const std::string outside = folder + "\\outside";
    CreateDirectoryA(outside.c_str(), nullptr);
    for (const char* damage : {"deleted", "cut", "a link to nothing"}) {
        SCOPED_TRACE(damage);
        std::vector<std::unique_ptr<testfiles::UnixLink>> links;
        for (const char* name : indexes) {
            const std::string path = DataFolder() + "\\" + name;
            const std::string bytes = testfiles::ReadFileBytes(path);
            ASSERT_EQ(bytes.substr(0, 4), "TDX1") << name;
            ASSERT_TRUE(DeleteFileA(path.c_str()));
            if (damage[0] == 'c') ASSERT_TRUE(testpdf::WriteFileBytes(path, bytes.substr(0, bytes.size() / 2)));
            if (damage[0] == 'a') {
                ASSERT_TRUE(testpdf::WriteFileBytes(outside + "\\gone", "x"));
                links.emplace_back(new testfiles::UnixLink(path, outside + "\\gone"));
                ASSERT_TRUE(links.back()->made());
                ASSERT_TRUE(DeleteFileA((outside + "\\gone").c_str()));
            }
        }
        DeleteFileA((DataFolder() + "\\BookmarkLog.txt").c_str());
        DeleteFileA((DataFolder() + "\\AnnoLog.txt").c_str());
        ASSERT_NO_FATAL_FAILURE(showsStored());
        EXPECT_TRUE(session.messages.empty()) << Messages();
        const std::string marks = ReadLog(), notes = ReadLog("AnnoLog.txt");
        for (const char* table : {"Tessmarks.dbf\n", "Tessbmstr.dbf\n"}) {
            EXPECT_NE(marks.find("OpenTable: The index of this table was missing or could not be read; it was built "
                                 "again from the table's rows: " + DataFolder() + "\\" + table),
                      std::string::npos)
                << marks;
        }
        EXPECT_NE(notes.find("OpenTable: The index of this table was missing or could not be read; it was built "
                             "again from the table's rows: " + DataFolder() + "\\tessanno.dbf\n"),
                  std::string::npos)
            << notes;
        for (const char* name : indexes)
            EXPECT_EQ(testfiles::ReadFileBytes(DataFolder() + "\\" + name).substr(0, 4), "TDX1") << name;
        EXPECT_TRUE(testfiles::FilesBelow(outside).empty());

        // Built once: the next opening reads the indexes as they are.
        ASSERT_NO_FATAL_FAILURE(showsStored());
        EXPECT_EQ(ReadLog(), marks);
        EXPECT_EQ(ReadLog("AnnoLog.txt"), notes);
    }
}

// What a stop sweep stores, edits and reads of a document (see SweepStops).
struct StopSweep {
    std::vector<const char*> plugins;
    std::function<void(PluginHost&, ViewerSession&, const DocumentPtr&)> store, edit;
    std::function<std::string(ViewerSession&, const DocumentPtr&)> shown;
    std::string before, after;   // what is shown with the old items stored, and with the new
};

void PersistTest::SweepStops(const StopSweep& sweep)
{
    Start(sweep.plugins);
    DocumentPtr doc = Open(OutlinedPdfForKill());
    ASSERT_TRUE(doc);
    sweep.store(*host, session, doc);
    doc.reset();
    Stop();
    const auto stored = DataFiles();
    // Every change from the moment the variable takes this value on fails.
    auto stopAfter = [](int64_t changes) {
        SetEnvironmentVariableA("TESS_DBASE_FAIL_AFTER", changes < 0 ? nullptr : std::to_string(changes).c_str());
    };
    int64_t changes = 0;
    for (int64_t after = 0; after <= changes; ++after) {
        SCOPED_TRACE(after);
        PutDataFiles(stored);
        Start(sweep.plugins);
        doc = Open("");
        ASSERT_TRUE(doc);
        sweep.edit(*host, session, doc);
        // The first run counts the changes of the whole close.
        stopAfter(after == 0 ? 1000000 : after);
        ASSERT_TRUE(host->RequestClose(doc));
        doc.reset();
        if (after == 0) {
            char count[32] = "";
            GetEnvironmentVariableA("TESS_DBASE_CHANGES", count, sizeof count);
            changes = _strtoi64(count, nullptr, 10);
            ASSERT_GT(changes, 5);
            stopAfter(0);
        }
        Stop();   // with nothing more written, as after a kill

        stopAfter(-1);
        Start(sweep.plugins);
        doc = Open("");
        ASSERT_TRUE(doc);
        const std::string shown = sweep.shown(session, doc);
        EXPECT_TRUE(shown == sweep.before || shown == sweep.after) << shown;
        if (after == 0 || after == changes) EXPECT_EQ(shown, sweep.after);
        doc.reset();
        stopAfter(0);   // this viewer leaves the tables as they are
        Stop();
        stopAfter(-1);
        session.messages.clear();
    }
}

// A close that stops after any one of its changes to the bookmark tables' files: the document
// opened again in a viewer started anew shows the tree stored before or the new one, whole.
TEST_F(PersistTest, AStopAfterAnyChangeOfACloseKeepsTheOldOrTheNewTreeWhole)
{
    StopSweep sweep;
    sweep.plugins = {"Tessmarks32.api"};
    sweep.store = [](PluginHost&, ViewerSession&, const DocumentPtr& doc) {
        ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark("Added before").get()));
    };
    sweep.edit = [](PluginHost& host, ViewerSession&, const DocumentPtr& doc) {
        ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark("Added later").get()));
        Bookmark* usage = Find(*doc->model(), "Usage");
        ASSERT_TRUE(usage);
        usage->title = "Usage, retitled";
        host.Notify(VpNotify_BookmarkDidChange, host.HandleOf<VpBookmark>(doc->model()->Share(usage)),
                    VpAtom(host.atoms.FromString("Title")));
    };
    sweep.shown = [](ViewerSession&, const DocumentPtr& doc) { return Tree(*doc->model()); };
    sweep.before = "1 Intro 0\n1 Usage 2\n1 Added before 0\n";
    sweep.after = "1 Intro 0\n1 Usage, retitled 2\n1 Added before 0\n1 Added later 0\n";
    SweepStops(sweep);
}

// The same for the notes of two pages, one with a note stored before: the pages show the notes
// stored before or the new ones, each whole.
TEST_F(PersistTest, AStopAfterAnyChangeOfACloseKeepsTheOldOrTheNewNotesWhole)
{
    StopSweep sweep;
    sweep.plugins = {"Tessnotes32.api"};
    sweep.store = [](PluginHost& host, ViewerSession& session, const DocumentPtr& doc) {
        ASSERT_TRUE(GoToPage(session, doc, 2));
        AddNote(host, *doc->model(), 2, "old note");
    };
    sweep.edit = [](PluginHost& host, ViewerSession& session, const DocumentPtr& doc) {
        ASSERT_TRUE(GoToPage(session, doc, 2));
        AddNote(host, *doc->model(), 2, "new on 2");
        ASSERT_TRUE(GoToPage(session, doc, 3));
        AddNote(host, *doc->model(), 3, "new on 3");
    };
    sweep.shown = [](ViewerSession& session, const DocumentPtr& doc) {
        std::string notes;
        for (int page : {2, 3}) {
            if (!GoToPage(session, doc, page)) return std::string("no page");
            notes += Lines(Notes(*doc->model(), page)) + "|";
        }
        return notes;
    };
    sweep.before = "Text:reviewer:old note\n||";
    sweep.after = "Text:reviewer:old note\nText:reviewer:new on 2\n|Text:reviewer:new on 3:open\n|";
    SweepStops(sweep);
}

// Notes added on pages that have stored notes and on one that has none, closed while the disc
// is full, or has room for part of them only: the user is told that the notes were not stored
// and the earlier ones are kept, and once there is room again each page shows its notes stored
// before, none lost and none doubled. With room for all of them, all are stored.
TEST_F(PersistTest, NotesClosedOnAFullDiscKeepTheNotesStoredBefore)
{
    const std::string oldNotes = "|Text:reviewer:old 2\n|Text:reviewer:old 3:open\n";
    for (int room : {0, 600, 3000, 1 << 20}) {
        SCOPED_TRACE(room);
        testpdf::RemoveFolder(DataFolder());
        Start({"Tessnotes32.api"});
        DocumentPtr doc = Open(testpdf::MakeOutlinedPdf(6, {}, kFileId));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(GoToPage(session, doc, 2));
        AddNote(*host, *doc->model(), 2, "old 2");
        ASSERT_TRUE(GoToPage(session, doc, 3));
        AddNote(*host, *doc->model(), 3, "old 3");
        ASSERT_TRUE(GoToPage(session, doc, 4));
        doc.reset();
        Stop();

        Start({"Tessnotes32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        std::string newNotes;
        for (int page = 1; page <= 3; ++page) {
            ASSERT_TRUE(GoToPage(session, doc, page));
            for (int i = 0; i < 3; ++i) AddNote(*host, *doc->model(), page, "new " + std::to_string(page) + std::to_string(i));
            newNotes += (page > 1 ? "|" : "") + Lines(Notes(*doc->model(), page));
        }
        SetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", std::to_string(room).c_str());
        ASSERT_TRUE(host->RequestClose(doc));
        doc.reset();
        Stop();
        SetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", nullptr);
        const bool told = Messages().find("The notes could not be stored (is the disc of the data folder full?); the "
                                          "notes stored before are kept.") != std::string::npos;
        session.messages.clear();

        Start({"Tessnotes32.api"});
        doc = Open("");
        ASSERT_TRUE(doc);
        std::string notes;
        for (int page = 1; page <= 3; ++page) {
            ASSERT_TRUE(GoToPage(session, doc, page));
            notes += (page > 1 ? "|" : "") + Lines(Notes(*doc->model(), page));
        }
        EXPECT_EQ(notes, told ? oldNotes : newNotes);
        if (room == 0) EXPECT_TRUE(told);
        if (room == 1 << 20) EXPECT_FALSE(told);
        doc.reset();
        Stop();
    }
}

// Compacting the notes table when the viewer ends on a full disc: the user is told what went
// wrong, and nothing of the compaction is left in the data folder.
TEST_F(PersistTest, ACompactionOnAFullDiscSaysWhatWentWrong)
{
    Start({"Tessnotes32.api"});
    DocumentPtr doc = Open(testpdf::MakeOutlinedPdf(4, {}, kFileId));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(GoToPage(session, doc, 1));
    AddNote(*host, *doc->model(), 1, "kept");
    ASSERT_TRUE(host->RequestClose(doc));
    doc.reset();
    SetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", "0");
    Stop();
    SetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", nullptr);
    EXPECT_EQ(Messages(),
              "alert: The database was not able to remove annotations (a file of the notes table could not be "
              "written: is the disc of the data folder full?)\n");
    std::vector<std::string> files = testfiles::FilesBelow(DataFolder());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"tessanno.dbf", "tessanno.dbt", "tessanno.tdx"}));
}

}  // namespace

// Tables that cannot be written (here: held by another program that lets nobody write) are read:
// the document shows its stored bookmarks and notes, and each plug-in tells once for the
// document, however it is edited and closed, that its changes cannot be kept; never as a table
// that cannot be made. The tables stay as they were.
TEST_F(PersistTest, ReadOnlyTablesAreReadAndToldOnceForEachDocument)
{
    const std::string tree = StoreMarkAndNote("mine");
    ASSERT_FALSE(tree.empty());
    const auto stored = DataFiles();
    std::vector<HANDLE> held;
    for (const auto& file : stored) {
        if (file.first.find(".txt") != std::string::npos) continue;
        held.push_back(CreateFileA((DataFolder() + "\\" + file.first).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << file.first;
    }
    Start({"Tessmarks32.api", "Tessnotes32.api"});
    DocumentPtr doc = Open("");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Tree(*doc->model()), tree);
    ASSERT_TRUE(GoToPage(session, doc, 2));
    EXPECT_EQ(Notes(*doc->model(), 2), std::vector<std::string>{"Text:reviewer:on page two"});
    // Edited as ever: nothing more is told.
    ASSERT_TRUE(doc->model()->AddChild(doc->model()->root().get(), doc->model()->NewBookmark("later").get()));
    AddNote(*host, *doc->model(), 2, "later");
    ASSERT_TRUE(GoToPage(session, doc, 3));
    ASSERT_TRUE(GoToPage(session, doc, 2));
    doc.reset();
    Stop();
    for (HANDLE h : held) CloseHandle(h);
    EXPECT_EQ(Messages(),
              "alert: The bookmark tables cannot be written (they are read-only or in use): the bookmarks stored are "
              "shown, but changes to this document's bookmarks cannot be kept.\n"
              "alert: The notes table cannot be written (it is read-only or in use): the notes stored are shown, but "
              "changes to this document's notes cannot be kept.\n");
    for (const auto& file : stored)
        if (file.first.find(".txt") == std::string::npos)
            EXPECT_EQ(testfiles::ReadFileBytes(DataFolder() + "\\" + file.first), file.second) << file.first;
}
