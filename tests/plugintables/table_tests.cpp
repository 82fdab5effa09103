// The plug-ins' tables over the dBASE library: the base class's open, append and tag keys, the
// bookmark table and string store, and the annotation table with its free-row list.
#include "TestFiles.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "AnnotTable.h"
#include "BookmarkTables.h"
#include "DbTable.h"
#include "Folder.h"
#include "StoredText.h"

namespace {

std::vector<UINT> g_alerts;
void RecordAlert(UINT id, const char* /*path*/) { g_alerts.push_back(id); }

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "tess-tables-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(GetCurrentProcessId());
        searchkit::RemoveTree(folder);
        searchkit::MakeFolder(folder);
        g_alerts.clear();
    }
    void TearDown() override { searchkit::RemoveTree(folder); }
    std::string Path(const char* name) const { return folder + "\\" + name; }

    std::string folder;
};

// ---------------------------------------------------------------------------- stored texts

std::string Utf16(const std::wstring& text)
{
    std::string out = "\xFE\xFF";
    for (wchar_t c : text) {
        out.push_back(char(c >> 8));
        out.push_back(char(c & 0xFF));
    }
    return out;
}

// A title as the viewer gives it, the form the table keeps and the title the viewer is given
// back: code page 1252 where it holds every character (ASCII and Latin-1 exactly as always), else
// UTF-7 of the byte order mark and the title; back as single bytes only where PDFDocEncoding and
// Latin-1 agree.
TEST(StoredText, TitlesAreKeptInAFormEveryReaderTakesAndComeBackTheSame)
{
    struct Case {
        const char* what;
        std::string pdf, stored, back;
    } cases[] = {
        {"ASCII", "Intro", "Intro", "Intro"},
        {"Latin-1", "Caf\xE9 chapter", "Caf\xE9 chapter", "Caf\xE9 chapter"},
        {"PDFDocEncoding's en dash", "A \x85 B", "A \x96 B", Utf16(L"A \u2013 B")},
        {"PDFDocEncoding's euro", "\xA0 5", "\x80 5", Utf16(L"\u20AC 5")},
        {"en dash", Utf16(L"Schritt \u2013 3"), "Schritt \x96 3", Utf16(L"Schritt \u2013 3")},
        {"quotes", Utf16(L"\u2014\u2019\u201C\u201D\u20AC"), "\x97\x92\x93\x94\x80", Utf16(L"\u2014\u2019\u201C\u201D\u20AC")},
        {"Greek", Utf16(L"\u0391\u03B2 2"), "+/v8DkQOy- 2", Utf16(L"\u0391\u03B2 2")},
        {"Japanese", Utf16(L"\u65E5\u672C"), "+/v9l5Wcs-", Utf16(L"\u65E5\u672C")},
        {"UTF-16 of Latin-1", Utf16(L"Caf\u00E9"), "Caf\xE9", "Caf\xE9"},
        {"a plus", Utf16(L"C++ \u03B1"), "+/v8-C+-+- +A7E-", Utf16(L"C++ \u03B1")},
        {"looks marked", "+/v8 title", "+/v8-+-/v8 title", "+/v8 title"},
        {"a NUL", Utf16(std::wstring(L"a\0b", 3)), "+/v8-a+AAA-b", Utf16(std::wstring(L"a\0b", 3))},
        {"C1 control", Utf16(L"a\u0081"), "+/v8-a+AIE-", Utf16(L"a\u0081")},
        {"UTF-8", "\xEF\xBB\xBFK\xC3\xA4se", "K\xE4se", "K\xE4se"},
        {"starts as a UTF-16 mark", Utf16(L"\u00FE\u00FFx"), "+/v8A/gD/-x", Utf16(L"\u00FE\u00FFx")},
        {"starts as a UTF-8 mark", Utf16(L"\u00EF\u00BB\u00BFx"), "\xEF\xBB\xBFx", Utf16(L"\u00EF\u00BB\u00BFx")},
        {"empty", "", "", ""},
        {"an empty UTF-16", "\xFE\xFF", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stored = plugin::StoreText(plugin::PdfTextToUnicode(c.pdf), 128, 129);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(plugin::UnicodeToPdfText(plugin::StoredTextToUnicode(stored)), c.back);
    }
}

// Whether every byte is defined in code page 1252, as a strict reader of the tables asks.
bool Valid1252(const std::string& bytes)
{
    return bytes.find_first_of(std::string("\x81\x8D\x8F\x90\x9D")) == std::string::npos;
}

// What earlier versions stored reads as it was meant: a text beginning FE FF is UTF-16BE (the
// whole title of an earlier version, its last unit's blank byte perhaps dropped by the field);
// a text not wholly in the marked form as it is written is plain; the bytes 1252 leaves
// undefined are the viewer's PDFDocEncoding bytes stored as they were. Each is stored again in a
// form every strict reader takes, and reads back the same.
TEST(StoredText, RowsOfEarlierVersionsAreReadAsTheyWereMeant)
{
    struct Case {
        const char* what;
        std::string stored;
        std::wstring text;
    } cases[] = {
        {"earlier UTF-16", "\xFE\xFF\x03\xB1\x03\xB2\x03\xB3", L"\u03B1\u03B2\u03B3"},
        {"earlier UTF-16, Japanese", "\xFE\xFF\x65\xE5\x67\x2C", L"\u65E5\u672C"},
        {"earlier UTF-16, its last blank dropped", "\xFE\xFF\x65\xE5\x4E", L"\u65E5\u4E20"},
        {"earlier UTF-16, empty", "\xFE\xFF", L""},
        {"marked", "+/v8DkQOy- 2", L"\u0391\u03B2 2"},
        {"marked, a plus", "+/v8-C+-+- +A7E-", L"C++ \u03B1"},
        {"marked, looking marked", "+/v8-+-/v8 title", L"+/v8 title"},
        {"plain that looks marked", "+/v8 old title", L"+/v8 old title"},
        {"a mark alone", "+/v8", L"+/v8"},
        {"a run not closed", "+/v8-a+AIE", L"+/v8-a+AIE"},
        {"bits left over, not zero", "+/v8AOk-", L":"},
        {"a whole digit left over", "+/v8AOkA-x", L"+/v8AOkA-x"},
        {"a part of a unit", "+/v8A-", L"+/v8A-"},
        {"a character never written directly", "+/v8-a!b", L"+/v8-a!b"},
        {"a byte past ASCII", "+/v8-caf\xE9", L"+/v8-caf\u00E9"},
        {"base64 without the mark", "+AGE-x", L"+AGE-x"},
        {"Latin-1", "Caf\xE9", L"Caf\u00E9"},
        {"1252", "\x93quoted\x94 \x80", L"\u201Cquoted\u201D \u20AC"},
        {"undefined in 1252", "a\x81" "b\x8D" "c\x8F\x90\x9D", L"a\u2020b\u201Cc\u2018\u2019\u0161"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring text = plugin::StoredTextToUnicode(c.stored);
        EXPECT_EQ(text, c.text);
        const std::string again = plugin::StoreText(text, 128, 129);
        EXPECT_TRUE(Valid1252(again)) << again;
        EXPECT_EQ(plugin::StoredTextToUnicode(again), c.text);
    }
}

// A title field of the earlier UTF-16 form, read over its whole width (129 bytes) with its
// trailing blanks taken off: every unit the field holds is read, NUL bytes and all; a field cut
// in the middle of a unit loses that half unit; a last unit whose low byte was a blank gets it
// back.
TEST(StoredText, EarlierUtf16FieldsAreReadOverTheirWholeWidth)
{
    const std::wstring longTitle(64, L'\u0416');
    struct Case {
        const char* what;
        std::string trimmed;
        std::wstring text;
    } cases[] = {
        {"NUL bytes inside", Utf16(L"\u00DCberblick \u2013 Teil 2"), L"\u00DCberblick \u2013 Teil 2"},
        {"cut by the width", Utf16(longTitle).substr(0, 129), longTitle.substr(0, 63)},
        {"a blank lost from the last unit", Utf16(L"\u0413\u0420").substr(0, 5), L"\u0413\u0420"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plugin::StoredFieldToUnicode(c.trimmed, 129), c.text);
    }
    EXPECT_EQ(plugin::StoredFieldToUnicode("Plain title", 129), L"Plain title");
}

// A note's text as the viewer gives it comes back as the same bytes when PDFDocEncoding holds it
// (every single byte, each in a valid stored form), else as UTF-16; never as single bytes that
// begin as a byte order mark.
TEST(StoredText, NoteTextsComeBackInTheBytesTheViewerGave)
{
    for (int b = 1; b < 256; ++b) {
        const std::string pdf = std::string("n") + char(b) + "t";
        const std::string stored = plugin::StoreText(plugin::PdfTextToUnicode(pdf), 254, std::string::npos);
        EXPECT_TRUE(Valid1252(stored)) << b;
        EXPECT_EQ(plugin::UnicodeToPdfDocText(plugin::StoredTextToUnicode(stored)), pdf) << b;
    }
    struct Case {
        std::string pdf, back;
    } cases[] = {
        {Utf16(L"\u03A3 \u2013"), Utf16(L"\u03A3 \u2013")},
        {Utf16(L"Schritt \u2013 3"), "Schritt \x85 3"},
        {"\xEF\xBB\xBF\xE2\x80\x9Cq\xE2\x80\x9D", "\x8Dq\x8E"},
        {Utf16(L"\u00FE\u00FFab"), Utf16(L"\u00FE\u00FFab")},
        {Utf16(L"\u00EF\u00BB\u00BF"), Utf16(L"\u00EF\u00BB\u00BF")},
        {Utf16(L"a\u0018"), Utf16(L"a\u0018")},
    };
    for (const Case& c : cases) {
        const std::string stored = plugin::StoreText(plugin::PdfTextToUnicode(c.pdf), 254, std::string::npos);
        EXPECT_EQ(plugin::UnicodeToPdfDocText(plugin::StoredTextToUnicode(stored)), c.back);
    }
}

// At most maxChars characters, cut further at whole characters (a surrogate pair is one) until
// the stored form fits the field.
TEST(StoredText, ALongTitleIsCutAtWholeCharactersToFitItsField)
{
    const std::wstring latin(200, L'x');
    EXPECT_EQ(plugin::StoreText(latin, 128, 129), std::string(128, 'x'));
    std::wstring greek;
    for (int i = 0; i < 128; ++i) greek += wchar_t(0x03B1 + i % 20);
    std::string stored = plugin::StoreText(greek, 128, 129);
    EXPECT_LE(stored.size(), 129u);
    std::wstring back = plugin::StoredTextToUnicode(stored);
    EXPECT_GT(back.size(), 40u);
    EXPECT_EQ(back, greek.substr(0, back.size()));
    const std::wstring pairs = L"\xD83D\xDE00\xD83D\xDE01\xD83D\xDE02";
    for (size_t width = 5; width < 20; ++width) {
        std::wstring cut = plugin::StoredTextToUnicode(plugin::StoreText(pairs, 128, width));
        EXPECT_EQ(cut.size() % 2, 0u) << width;
        EXPECT_EQ(cut, pairs.substr(0, cut.size())) << width;
    }
    EXPECT_EQ(plugin::StoredTextToUnicode(plugin::StoreText(pairs, 2, 129)), pairs.substr(0, 4));
}

// ---------------------------------------------------------------------------- tag keys

TEST(TagKey, ValuesArePlacedAtTheirFieldsWidths)
{
    struct Case {
        const char* what;
        std::vector<int> widths;
        CDbValues values;
        std::string key;
    } cases[] = {
        {"shorter values padded", {15, 20}, {"7", "1025501231"},
         "7" + std::string(14, ' ') + "1025501231" + std::string(10, ' ')},
        {"exact width, no blank between", {3, 4}, {"abc", "defg"}, "abcdefg"},
        {"longer value overwritten by the next", {3, 4}, {"abcdef", "x"}, "abcx   "},
        {"last value longer than its width", {3, 2}, {"a", "xyz"}, "a  xy"},
        {"missing value blank", {2, 2}, {"a"}, "a   "},
        {"widths past 255 cut at 255", {200, 100}, {"a", "b"}, "a" + std::string(199, ' ') + "b" + std::string(54, ' ')},
        {"long value cut at 255", {250, 10}, {std::string(300, 'q').c_str(), ""}, std::string(250, 'q') + std::string(5, ' ')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(BuildTagKey(k.widths, k.values).str(), k.key);
    }
}

TEST_F(TableTest, MakeTagKeyReadsTheTagsExpressionAndWidths)
{
    CBookmarkTable table(Path("marks.dbf").c_str(), RecordAlert);
    ASSERT_TRUE(table.IsOpen());
    CString key = table.MakeTagKey("tag", {"7", "1025501231"});
    EXPECT_EQ(key.str(), "7" + std::string(14, ' ') + "1025501231" + std::string(10, ' '));
    EXPECT_EQ(key.GetLength(), 35);
    EXPECT_TRUE(table.MakeTagKey("NOTAG", {"7", "1"}).IsEmpty());
}

// ---------------------------------------------------------------------------- base class

TEST_F(TableTest, OpenOrCreateMakesOpensAndNeverReplacesADamagedTable)
{
    std::string path = Path("marks.dbf");
    {
        CBookmarkTable created(path.c_str(), RecordAlert);
        EXPECT_TRUE(created.IsOpen());
        created.m_key = "1";
        created.AppendRecord();
    }
    {
        CBookmarkTable opened(path.c_str(), RecordAlert);
        EXPECT_TRUE(opened.IsOpen());
    }
    EXPECT_TRUE(g_alerts.empty());

    // A damaged table is reported and left as it is.
    std::string bytes = testfiles::ReadFileBytes(path);
    bytes[10] = char(bytes[10] + 1);   // record length
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    {
        CBookmarkTable damaged(path.c_str(), RecordAlert);
        EXPECT_FALSE(damaged.IsOpen());
        damaged.Find("1", "7");   // fails quietly inside the library
        EXPECT_TRUE(damaged.m_title.IsEmpty());
        EXPECT_EQ(damaged.Close(), 0);
    }
    EXPECT_EQ(g_alerts, std::vector<UINT>{IDS_BOOKMARK_DB_FAILED});
    EXPECT_EQ(testfiles::ReadFileBytes(path), bytes);
}

// A table any of whose files is a link (made from the Unix side: under Wine it looks like a plain
// file and leads reads and writes to its target), or whose data or memo file is a link that
// leads nowhere, is not used, and the user is told so; the target stays as it was.
TEST_F(TableTest, ATableWhoseFileIsALinkIsNotUsedAndSaysSo)
{
    const std::string target = Path("target");
    struct Case {
        const char* file;
        bool targetThere;
    } cases[] = {{"marks.dbf", true}, {"marks.dbt", true}, {"marks.tdx", true}, {"notes.dbf", true},
                 {"notes.dbt", true}, {"marks.dbf", false}, {"notes.dbf", false}, {"notes.dbt", false}};
    for (const Case& c : cases) {
        const char* file = c.file;
        SCOPED_TRACE(std::string(file) + (c.targetThere ? "" : " to nothing"));
        const bool notes = file[0] == 'n';
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "the user's own";
        g_alerts.clear();
        {
            testfiles::UnixLink link(Path(file), target);
            ASSERT_TRUE(link.made());
            if (!c.targetThere) DeleteFileA(target.c_str());
            if (notes) {
                CAnnotDB db(Path("notes.dbf").c_str(), RecordAlert);
                EXPECT_FALSE(db.IsOpen());
            } else {
                CBookmarkTable table(Path("marks.dbf").c_str(), RecordAlert);
                EXPECT_FALSE(table.IsOpen());
                table.m_key = "1";
                table.AppendRecord();
                EXPECT_EQ(table.Close(), 0);
            }
        }
        EXPECT_EQ(g_alerts, std::vector<UINT>{notes ? IDS_ANNOT_DB_LINK : IDS_BOOKMARK_DB_LINK});
        if (c.targetThere) EXPECT_EQ("the user's own", testfiles::ReadFileBytes(target));
        else EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
    }
}

// An index that is missing, cannot be read, or is a link that leads nowhere is built again from
// the table's rows when the table opens, and the owner is told (for its log); the index is the
// table's own file again, current, so the next opening builds nothing.
TEST_F(TableTest, AnIndexThatIsMissingOrUnreadableIsBuiltAgainFromTheRows)
{
    const std::string path = Path("marks.dbf"), index = Path("marks.tdx");
    {
        CBookmarkTable table(path.c_str(), RecordAlert);
        for (const char* key : {"4", "2"}) {
            table.m_key = key;
            table.m_title = (std::string("title ") + key).c_str();
            table.m_docId = "1025501231";
            ASSERT_EQ(table.AppendRecord(), 0);
        }
    }
    const std::string good = testfiles::ReadFileBytes(index);
    struct Case {
        const char* what;
        int damage;   // 0 deleted, 1 cut, 2 a link to nothing
    } cases[] = {{"deleted", 0}, {"cut", 1}, {"a link to nothing", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(index.c_str());
        if (c.damage == 1) std::ofstream(index, std::ios::binary) << good.substr(0, 10);
        std::unique_ptr<testfiles::UnixLink> link;
        if (c.damage == 2) {
            std::ofstream(Path("gone"), std::ios::binary) << "x";
            link.reset(new testfiles::UnixLink(index, Path("gone")));
            ASSERT_TRUE(link->made());
            DeleteFileA(Path("gone").c_str());
        }
        g_alerts.clear();
        uint32_t row = 0;
        {
            CBookmarkTable table(path.c_str(), RecordAlert);
            EXPECT_TRUE(table.Writable());
            EXPECT_TRUE(table.IndexRebuilt());
            table.Find("2", "1025501231", &row);
            EXPECT_EQ(table.m_title, "title 2");
        }
        EXPECT_EQ(g_alerts, std::vector<UINT>{IDS_BOOKMARK_INDEX_REBUILT});
        EXPECT_EQ(testfiles::ReadFileBytes(index).substr(0, 4), "TDX1");
        CBookmarkTable again(path.c_str(), RecordAlert);
        EXPECT_FALSE(again.IndexRebuilt());
        again.Find("4", "1025501231", &row);
        EXPECT_EQ(again.m_title, "title 4");
        EXPECT_EQ(g_alerts.size(), 1u);
    }
}

// Files that another program holds so that nobody may write them are opened for reading: what
// is stored reads as ever, nothing can be stored, nothing is told by the table (its owner tells
// once for each document), and the files stay as they are.
TEST_F(TableTest, ATableThatCannotBeWrittenIsOpenedForReading)
{
    const std::string path = Path("tessanno.dbf");
    CNoteRecord note = MakeNoteRecord();
    note[NF_DOC_ID] = "7";
    note[NF_PAGE] = "1";
    note[NF_TEXT] = "stored before";
    {
        CAnnotDB db(path.c_str(), RecordAlert);
        ASSERT_TRUE(db.ReplaceNotes({}, {note}));
    }
    std::vector<HANDLE> held;
    std::vector<std::string> bytes;
    for (const char* name : {"tessanno.dbf", "tessanno.dbt", "tessanno.tdx"}) {
        bytes.push_back(testfiles::ReadFileBytes(Path(name)));
        held.push_back(CreateFileA(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << name;
    }
    {
        CAnnotDB db(path.c_str(), RecordAlert);
        EXPECT_TRUE(db.IsOpen());
        EXPECT_FALSE(db.Writable());
        EXPECT_TRUE(db.CannotBeWritten());
        CNoteRecord read;
        uint32_t row = 0;
        ASSERT_TRUE(db.ReadPageRow(db.PageKey("7", 1), {}, &read, &row));
        EXPECT_EQ(read[NF_TEXT], "stored before");
        EXPECT_FALSE(db.ReplaceNotes({row}, {note}));
        EXPECT_NE(db.DeleteRows({row}), 0);
        EXPECT_EQ(db.Compress(), 0);
    }
    for (HANDLE h : held) CloseHandle(h);
    EXPECT_TRUE(g_alerts.empty());
    const char* names[] = {"tessanno.dbf", "tessanno.dbt", "tessanno.tdx"};
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(testfiles::ReadFileBytes(Path(names[i])), bytes[i]) << names[i];
}

TEST_F(TableTest, AppendWithoutUniqueTagNeverReportsADuplicate)
{
    CBookmarkTable table(Path("marks.dbf").c_str(), RecordAlert);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table.AppendFields({"same", "0"}), 0);
}

// ---------------------------------------------------------------------------- bookmark table

TEST_F(TableTest, FindConsumesTheFirstRowOfItsKeyAndDocument)
{
    std::string path = Path("marks.dbf");
    struct Row {
        const char* title;
        const char* key;
        const char* doc;
    } rows[] = {{"first", "0", "1025501231"}, {"twin", "0", "1025501231"}, {"other doc", "0", "99"},
                {"never read", "5", "99"}};
    for (const Row& r : rows) {
        CBookmarkTable t(path.c_str(), RecordAlert);
        t.m_title = r.title;
        t.m_destPage = "3";
        t.m_fitType = "XYZ";
        t.m_top = "700";
        t.m_zoom = "1.000000";
        t.m_key = r.key;
        t.m_docId = r.doc;
        t.AppendRecord();
    }
    struct Lookup {
        const char* key;
        const char* doc;
        const char* title;
    } lookups[] = {
        {"0", "1025501231", "first"},
        {"0", "1025501231", "twin"},
        {"0", "1025501231", ""},   // both consumed
        {"0", "99", "other doc"},
        {"1", "99", ""},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(std::string(l.key) + "/" + l.doc);
        CBookmarkTable t(path.c_str(), RecordAlert);
        t.Find(l.key, l.doc);
        EXPECT_EQ(t.m_title, l.title);
        bool found = *l.title != 0;
        EXPECT_EQ(t.m_destPage, found ? "3" : "");
        EXPECT_EQ(t.m_fitType, found ? "XYZ" : "");
        EXPECT_EQ(t.m_top, found ? "700" : "");
        EXPECT_EQ(t.m_zoom, found ? "1.000000" : "");
        EXPECT_EQ(t.m_decKey1, found ? "VOID" : "");
    }

    // Close packs: the consumed rows are gone, the unread one stays.
    {
        CBookmarkTable t(path.c_str(), RecordAlert);
        EXPECT_EQ(t.Close(), 1);
    }
    DbContext c;
    dbInit(&c, DB_VERSION);
    DbData d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dbRecCount(d), 1);
    dbGo(d, 1);
    EXPECT_EQ(DbFieldText(d, "TITLE"), "never read");
    EXPECT_EQ(DbFieldText(d, "DEST_PAGENUM"), "3");
    dbInitUndo(&c);
}

// ---------------------------------------------------------------------------- string store

TEST_F(TableTest, TheStringStoreGivesEachStoredStringOnce)
{
    std::string path = Path("strings.dbf");
    std::string longTree;
    for (int i = 0; i < 400; ++i) longTree += std::to_string(i % 5) + "*1*" + std::to_string(i) + "*";
    longTree += "-1";
    for (const std::string& s : {longTree, std::string("0*0*0*-1")}) {
        CStringStore store(path.c_str(), RecordAlert);
        store.SetRecord(s.c_str(), "1025501231");
        store.Write();
    }
    CString tree = "untouched";
    for (const std::string& expected : {longTree, std::string("0*0*0*-1")}) {
        CStringStore store(path.c_str(), RecordAlert);
        ASSERT_TRUE(store.Read("1025501231", &tree));
        EXPECT_EQ(tree.str(), expected);
    }
    {
        CStringStore store(path.c_str(), RecordAlert);
        tree = "untouched";
        EXPECT_FALSE(store.Read("1025501231", &tree));
        EXPECT_FALSE(store.Read("102550123", &tree));   // a shorter identifier is another one
        EXPECT_EQ(tree, "untouched");
        store.SetRecord("0*0*1*-1", "00000");
        store.Write();
        EXPECT_EQ(store.Close(), 1);
    }
    EXPECT_TRUE(g_alerts.empty());
    CStringStore store(path.c_str(), RecordAlert);
    ASSERT_TRUE(store.Read("00000", &tree));
    EXPECT_EQ(tree, "0*0*1*-1");
}

// ---------------------------------------------------------------------------- annotation table

class AnnotTest : public TableTest {
protected:
    CNoteRecord Note(const char* doc, int page, const char* text, const char* title = "me")
    {
        CNoteRecord r = MakeNoteRecord();
        r[NF_DOC_ID] = doc;
        r[NF_PAGE].Format("%i", page);
        r[NF_TOP] = "700";
        r[NF_BOTTOM] = "650";
        r[NF_RIGHT] = "300";
        r[NF_LEFT] = "250";
        r[NF_TITLE] = title;
        r[NF_STATE] = "0";
        r[NF_TEXT] = text;
        return r;
    }

    // A page load as the plug-in makes it: every row of the page not already on a page, kept in
    // the page's rows.
    std::vector<std::string> LoadPage(CAnnotDB& db, const char* doc, int page, CFreeRows& rows)
    {
        std::vector<std::string> texts;
        CString key = db.PageKey(doc, page);
        CNoteRecord r;
        uint32_t row = 0;
        while (db.ReadPageRow(key, onPages, &r, &row)) {
            texts.push_back(r[NF_TEXT].str());
            rows.Add(row);
            onPages.insert(row);
        }
        return texts;
    }

    // Stores the notes in place of the rows the page's load put back on it.
    void StorePage(CAnnotDB& db, std::vector<CNoteRecord> notes, CFreeRows& rows)
    {
        ASSERT_TRUE(db.ReplaceNotes(rows.Rows(), notes));
        for (uint32_t r : rows.Rows()) onPages.erase(r);
        rows.Clear();
    }
    // Stores notes as a page without earlier rows does.
    bool Store(CAnnotDB& db, std::vector<CNoteRecord> notes) { return db.ReplaceNotes({}, notes); }

    static int32_t CountRows(const std::string& path, bool liveOnly = false)
    {
        DbContext c;
        dbInit(&c, DB_VERSION);
        DbData d = dbOpen(&c, path.c_str());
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

    std::set<uint32_t> onPages;
};

TEST_F(AnnotTest, APageLoadsOnlyItsOwnDocumentsNotesOnce)
{
    std::string path = Path("tessanno.dbf");
    {
        CAnnotDB db(path.c_str(), RecordAlert);
        ASSERT_TRUE(db.IsOpen());
        EXPECT_TRUE(Store(db, {Note("123", 4, "doc 123 page 4"), Note("12", 34, "doc 12 page 34"), Note("123", 4, ""),
                               Note("123", 40, "doc 123 page 40"), Note("123", 4, std::string(254, 'z').c_str())}));
    }
    CAnnotDB db(path.c_str(), RecordAlert);
    CFreeRows page4, again, page34;
    EXPECT_EQ(LoadPage(db, "123", 4, page4), (std::vector<std::string>{"doc 123 page 4", "", std::string(254, 'z')}));
    EXPECT_TRUE(LoadPage(db, "123", 4, again).empty());   // already on the page: not loaded twice
    EXPECT_EQ(LoadPage(db, "12", 34, page34), std::vector<std::string>{"doc 12 page 34"});

    CNoteRecord r;
    uint32_t row = 0;
    ASSERT_TRUE(db.ReadPageRow(db.PageKey("123", 40), onPages, &r, &row));
    EXPECT_EQ(r[NF_TITLE], "me");
    EXPECT_EQ(r[NF_TOP], "700");
    EXPECT_EQ(r[NF_LEFT], "250");
    EXPECT_EQ(r[NF_STATE], "0");
    EXPECT_TRUE(r[NF_COLOR1].IsEmpty());
    EXPECT_TRUE(g_alerts.empty());
    // Loading changes nothing in the table: a viewer that ends now loses no note.
    EXPECT_EQ(CountRows(path, true), 5);
}

TEST_F(AnnotTest, AStoreReplacesTheRowsItsPageLoaded)
{
    std::string path = Path("tessanno.dbf");
    CAnnotDB db(path.c_str(), RecordAlert);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Store(db, {Note("9", 0, ("old " + std::to_string(i)).c_str())}));
    CFreeRows rows;
    ASSERT_EQ(LoadPage(db, "9", 0, rows).size(), 3u);
    std::vector<CNoteRecord> notes;
    for (int i = 0; i < 5; ++i) notes.push_back(Note("9", 0, ("new " + std::to_string(i)).c_str()));
    StorePage(db, notes, rows);
    EXPECT_EQ(CountRows(path, true), 5);
    CFreeRows back;
    EXPECT_EQ(LoadPage(db, "9", 0, back), (std::vector<std::string>{"new 0", "new 1", "new 2", "new 3", "new 4"}));

    // Notes the user removed: their rows go at the page's next store.
    StorePage(db, {Note("9", 0, "kept")}, back);
    EXPECT_EQ(CountRows(path, true), 1);
    CFreeRows last;
    EXPECT_EQ(LoadPage(db, "9", 0, last), std::vector<std::string>{"kept"});
}

// Any number of notes on one page load and store again.
TEST_F(AnnotTest, MoreThan250NotesOfAPageAreLoadedAndStoredAgain)
{
    std::string path = Path("tessanno.dbf");
    const int count = 300;
    CAnnotDB db(path.c_str(), RecordAlert);
    std::vector<CNoteRecord> notes;
    for (int i = 0; i <= count; ++i) notes.push_back(Note("5", 1, std::to_string(i).c_str()));
    ASSERT_TRUE(Store(db, std::vector<CNoteRecord>(notes.begin(), notes.end() - 1)));
    for (int round = 0; round < 2; ++round) {
        CFreeRows rows;
        ASSERT_EQ(LoadPage(db, "5", 1, rows).size(), size_t(count + round));
        for (int i = 0; i <= count; ++i) notes[size_t(i)][NF_TEXT] = std::to_string(i).c_str();
        StorePage(db, notes, rows);
        EXPECT_EQ(CountRows(path, true), count + 1);
    }
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(AnnotTest, CompressKeepsTheRowsInUse)
{
    std::string path = Path("tessanno.dbf");
    {
        CAnnotDB db(path.c_str(), RecordAlert);
        for (int p = 0; p < 4; ++p) ASSERT_TRUE(Store(db, {Note("7", p, ("page " + std::to_string(p)).c_str())}));
        CFreeRows one, two;
        LoadPage(db, "7", 1, one);
        LoadPage(db, "7", 2, two);
        StorePage(db, {}, one);   // the user removed the note of page 1
        EXPECT_EQ(db.Compress(), 1);
    }
    EXPECT_EQ(CountRows(path), 3);
    onPages.clear();
    CAnnotDB db(path.c_str(), RecordAlert);
    CFreeRows rows;
    EXPECT_EQ(LoadPage(db, "7", 3, rows), std::vector<std::string>{"page 3"});
    EXPECT_EQ(LoadPage(db, "7", 2, rows), std::vector<std::string>{"page 2"});
    EXPECT_TRUE(LoadPage(db, "7", 1, rows).empty());
}

TEST_F(AnnotTest, ATableThatCannotBeOpenedStoresNothingAndSaysSo)
{
    std::string path = Path("tessanno.dbf");
    std::ofstream(path, std::ios::binary) << "not a table at all, not even its header";
    CAnnotDB db(path.c_str(), RecordAlert);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(g_alerts, std::vector<UINT>{IDS_ANNOT_DB_NOT_CREATED});
    EXPECT_FALSE(Store(db, {Note("1", 0, "kept on the page")}));
    EXPECT_EQ(db.Compress(), 0);
}

}  // namespace

namespace {

// Writes the three tables as the plug-ins lay them out, with rows an independent dBASE reader
// then checks (read_tables.py): into TESS_DBF_OUT when set, else into a folder removed after.
TEST(ReaderFixture, WritesThePluginTables)
{
    char out[MAX_PATH] = "";
    bool keep = GetEnvironmentVariableA("TESS_DBF_OUT", out, MAX_PATH) > 0;
    std::string folder = keep ? out : std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\tess-dbf-out";
    searchkit::RemoveTree(folder);
    ASSERT_TRUE(searchkit::MakeFolder(folder));
    {
        CBookmarkTable marks((folder + "\\Tessmarks.dbf").c_str(), RecordAlert);
        marks.m_title = "Caf\xe9 chapter";
        marks.m_destPage = "12";
        marks.m_fitType = "XYZ";
        marks.m_top = "700";
        marks.m_bottom = "0";
        marks.m_right = "612";
        marks.m_left = "-3";
        marks.m_zoom = "1.000000";
        marks.m_key = "0";
        marks.m_docId = "1025501231";
        marks.AppendRecord();
        marks.m_title = "consumed";
        marks.m_key = "1";
        marks.AppendRecord();
        marks.Find("1", "1025501231");
    }
    {
        CStringStore store((folder + "\\Tessbmstr.dbf").c_str(), RecordAlert);
        store.SetRecord("0*0*0*1*1*1*1*0*0*-1", "1025501231");
        store.Write();
        std::string big(700, 'b');
        store.SetRecord(big.c_str(), "00000");
        store.Write();
    }
    {
        CAnnotDB notes((folder + "\\tessanno.dbf").c_str(), RecordAlert);
        CNoteRecord n = MakeNoteRecord();
        n[NF_TOP] = "700";
        n[NF_BOTTOM] = "650";
        n[NF_RIGHT] = "300";
        n[NF_LEFT] = "250";
        n[NF_DOC_ID] = "1025501231";
        n[NF_TITLE] = "reviewer";
        n[NF_PAGE] = "4";
        n[NF_STATE] = "1";
        n[NF_TEXT] = "first line\r\nsecond line";
        CNoteRecord second = n;
        second[NF_PAGE] = "5";
        second[NF_STATE] = "0";
        second[NF_TEXT].Empty();
        ASSERT_TRUE(notes.ReplaceNotes({}, {n, second}));
    }
    if (!keep) searchkit::RemoveTree(folder);
}

}  // namespace

#include "TreeString.h"

namespace {

TEST(TreeString, EntriesAreWrittenAndReadBackInOrder)
{
    // A root of level 0 with two children: the first recorded (1) with a recorded child (2),
    // the second a new bookmark written as row 0.
    CString tree;
    AppendTreeEntry(tree, 0, 1, 0);
    AppendTreeEntry(tree, 1, 1, 1);
    AppendTreeEntry(tree, 2, 1, 2);
    AppendTreeEntry(tree, 1, 0, 0);
    AppendTreeEnd(tree);
    EXPECT_EQ(tree, "0*1*0*1*1*1*2*1*2*1*0*0*-1");

    CTreeReader reader(tree);
    std::vector<std::vector<int>> entries;
    int level, flag, number;
    while (reader.PeekLevel() != CTreeReader::kEnd) {
        int peeked = reader.PeekLevel();
        ASSERT_TRUE(reader.ReadEntry(&level, &flag, &number));
        EXPECT_EQ(level, peeked);
        entries.push_back({level, flag, number});
    }
    EXPECT_EQ(entries, (std::vector<std::vector<int>>{{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {1, 0, 0}}));
    EXPECT_FALSE(reader.ReadEntry(&level, &flag, &number));
}

TEST(TreeString, WhatIsNotAWholeEntryEndsTheString)
{
    struct Case {
        const char* text;
        size_t entries;
    } cases[] = {
        {"", 0}, {"-1", 0}, {"0*1*0*", 1}, {"0*1*0*1*1", 1}, {"0*1*0*x*1*1*", 1},
        {"0*1*99999999999*", 0}, {"-1*1*0*0*0*3*-1", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CTreeReader reader(k.text);
        int level, flag, number;
        size_t n = 0;
        while (reader.ReadEntry(&level, &flag, &number)) ++n;
        EXPECT_EQ(n, k.entries);
        EXPECT_EQ(reader.PeekLevel(), CTreeReader::kEnd);
    }
}

TEST(TreeString, AWholeTreeIsTakenOrRefusedInOnePass)
{
    struct Case {
        const char* text;
        std::vector<std::vector<int>> entries;   // depth, flag, number; empty with taken false
        bool taken;
    } cases[] = {
        {"0*1*0*1*1*1*2*1*2*1*0*0*-1", {{1, 1, 1}, {2, 1, 2}, {1, 0, 0}}, true},
        {"0*0*7*-1", {}, true},                                    // a root alone
        {"3*1*0*4*0*0*5*0*1*4*1*4*-1", {{1, 0, 0}, {2, 0, 1}, {1, 1, 4}}, true},   // levels from the root's
        {"0*1*0*1*1*9999*-1", {{1, 1, 9999}}, true},                // unknown numbers are left to the rebuild
        {"", {}, false},
        {"-1", {}, false},
        {"0*1*0*1*1*1*", {}, false},                               // no end
        {"0*1*0*1*1*1*-1 ", {}, false},                            // something after it
        {"0*1*0*1*1*1*2*1*-1", {}, false},                         // a cut entry
        {"0*1*0*2*1*1*-1", {}, false},                             // two levels at once
        {"0*1*0*1*1*1*0*0*1*-1", {}, false},                       // beside the root
        {"0*1*0*1*1*1*1*1*1*-1", {}, false},                       // an own bookmark twice
        {"0*1*0*1*1*0*-1", {}, false},                             // the root below itself
        {"0*1*0*1*2*1*-1", {}, false},                             // no such flag
        {"0*1*0*1*0*-1*-1", {}, false},                            // a negative row
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::vector<TreeEntry> entries;
        EXPECT_EQ(ParseTreeString(k.text, strlen(k.text), &entries), k.taken);
        std::vector<std::vector<int>> got;
        for (const TreeEntry& e : entries) got.push_back({e.depth, e.flag, e.number});
        if (k.taken) EXPECT_EQ(got, k.entries);
    }
    // As deep as a stored tree goes, and one level more.
    for (int depth : {kMaxTreeDepth, kMaxTreeDepth + 1}) {
        CString tree;
        AppendTreeEntry(tree, 0, 1, 0);
        for (int level = 1; level <= depth; ++level) AppendTreeEntry(tree, level, 0, level);
        AppendTreeEnd(tree);
        std::vector<TreeEntry> entries;
        EXPECT_EQ(ParseTreeString(tree, size_t(tree.GetLength()), &entries), depth == kMaxTreeDepth) << depth;
    }
}

}  // namespace
