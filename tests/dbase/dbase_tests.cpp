// The dBASE library through its entries, as the plug-ins call it: tables made, filled, sought,
// skipped, marked deleted, compacted and opened again; damaged files refused with a status.
#include "TestFiles.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Folder.h"
#include "dbase.h"

namespace {

std::string TempFolder(const std::string& tag)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "tess-dbase-" + tag + "-" + std::to_string(GetCurrentProcessId());
    searchkit::RemoveTree(root);
    searchkit::MakeFolder(root);
    return root;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string Trimmed(const char* s)
{
    std::string t = s ? s : "";
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// A context per test, ended with the test.
struct Context : DbContext {
    Context() { EXPECT_EQ(dbInit(this, DB_VERSION), DbSuccess); }
    ~Context() { dbInitUndo(this); }
};

// The process's environment for the library's test faults, read by each context made after it
// is set; put back when the guard goes.
struct FaultVariable {
    FaultVariable(const char* name, const std::string& value) : name(name)
    {
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~FaultVariable() { SetEnvironmentVariableA(name, nullptr); }
    const char* name;
};

const DbFieldInfo kFields[] = {
    {"KEY", 'C', 15, 0, 0},
    {"DOC_ID", 'C', 20, 0, 0},
    {"TITLE", 'C', 30, 0, 0},
    {"TEXT", 'M', 10, 0, 0},
    {nullptr, 0, 0, 0, 0},
};
const DbTagInfo kTags[] = {
    {"TAG", "KEY+DOC_ID", ".NOT.DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

class DbaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = folder + "\\notes.dbf";
    }
    void TearDown() override { searchkit::RemoveTree(folder); }

    DbData Create(Context& c) { return dbCreate(&c, path.c_str(), kFields, kTags); }

    // Appends one row: key, document, title, memo.
    void Add(DbData d, const char* key, const char* doc, const char* title, const char* text)
    {
        ASSERT_EQ(dbAppendStart(d, 0), DbSuccess);
        dbBlank(d);
        ASSERT_EQ(dbFieldAssign(dbFieldJ(d, 1), key), DbSuccess);
        ASSERT_EQ(dbFieldAssign(dbFieldJ(d, 2), doc), DbSuccess);
        ASSERT_EQ(dbFieldAssign(dbFieldJ(d, 3), title), DbSuccess);
        ASSERT_EQ(dbMemoAssign(dbField(d, "TEXT"), text), DbSuccess);
        ASSERT_EQ(dbAppend(d), DbSuccess);
    }

    std::string Title(DbData d) { return Trimmed(dbFieldStr(dbField(d, "TITLE"))); }

    // The table made anew with rows 0 (a memo of 600 bytes), 1 (900 bytes, marked deleted) and 2
    // ("short"), and closed.
    void CreateRowsToCompact()
    {
        searchkit::RemoveTree(folder);
        searchkit::MakeFolder(folder);
        Context c;
        DbData d = Create(c);
        ASSERT_NE(d, nullptr);
        Add(d, "0", "7", "row 0", std::string(600, 'a').c_str());
        Add(d, "1", "7", "row 1", std::string(900, 'b').c_str());
        Add(d, "2", "7", "row 2", "short");
        ASSERT_EQ(dbGo(d, 2), DbSuccess);
        ASSERT_EQ(dbDelete(d), DbSuccess);
        ASSERT_EQ(dbClose(d), DbSuccess);
    }

    // The table made with the rows one and two (keys 1 and 2 of document 7), and closed.
    void CreateOneAndTwo()
    {
        Context c;
        DbData d = Create(c);
        ASSERT_NE(d, nullptr);
        Add(d, "1", "7", "one", "memo one");
        Add(d, "2", "7", "two", "memo two");
    }

    // The key the tag stores for these values: each padded to its field's width.
    static std::string Key(const std::string& key, const std::string& doc)
    {
        return key + std::string(15 - key.size(), ' ') + doc + std::string(20 - doc.size(), ' ');
    }

    std::string folder, path;
};

TEST_F(DbaseTest, SeekSkipAndDeleteFollowTheTagAndItsFilter)
{
    Context c;
    DbData d = Create(c);
    ASSERT_NE(d, nullptr);
    Add(d, "2", "1025501231", "second", "b");
    Add(d, "1", "1025501231", "first", "a");
    Add(d, "1", "99", "other document", "c");
    Add(d, "2", "1025501231", "second again", "d");
    ASSERT_EQ(dbRecCount(d), 4);
    ASSERT_EQ(dbTagSelect(d, dbTag(d, "tag")), DbSuccess);   // tag names ignore letter case

    struct Case {
        std::string key;
        int result;
        const char* title;   // the record positioned on ("" at end of file)
    } cases[] = {
        {Key("1", "1025501231"), DbSuccess, "first"},
        {Key("1", "99"), DbSuccess, "other document"},
        {Key("2", "1025501231"), DbSuccess, "second"},   // the first of two equal keys
        {"2", DbSuccess, "second"},                         // leading characters match
        {Key("1", "5"), DbAfter, "other document"},
        {Key("3", "1"), DbEof, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(dbSeek(d, k.key.c_str()), k.result);
        EXPECT_EQ(Title(d), k.title);
    }

    // Tag order: keys ascending, equal keys in record order.
    std::vector<std::string> order;
    for (int r = dbTop(d); r == DbSuccess; r = dbSkip(d, 1)) order.push_back(Title(d));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "other document", "second", "second again"}));
    EXPECT_TRUE(dbEof(d));
    EXPECT_EQ(dbSkip(d, -1), DbSuccess);
    EXPECT_EQ(Title(d), "second again");
    EXPECT_EQ(dbSkip(d, -10), DbBof);
    EXPECT_EQ(Title(d), "first");

    // A record marked deleted leaves the tag once written; the seek then finds the next one.
    ASSERT_EQ(dbSeek(d, Key("2", "1025501231").c_str()), DbSuccess);
    ASSERT_EQ(dbDelete(d), DbSuccess);
    EXPECT_EQ(dbSeek(d, Key("2", "1025501231").c_str()), DbSuccess);
    EXPECT_EQ(Title(d), "second again");
    ASSERT_EQ(dbDelete(d), DbSuccess);
    EXPECT_EQ(dbSeek(d, Key("2", "1025501231").c_str()), DbEof);

    // Recalled, the first comes back; record order still shows all four.
    ASSERT_EQ(dbGo(d, 1), DbSuccess);
    EXPECT_TRUE(dbDeleted(d));
    ASSERT_EQ(dbRecall(d), DbSuccess);
    EXPECT_EQ(dbSeek(d, Key("2", "1025501231").c_str()), DbSuccess);
    EXPECT_EQ(dbRecNo(d), 1);
    ASSERT_EQ(dbTagSelect(d, nullptr), DbSuccess);
    int seen = 0;
    for (int r = dbTop(d); r == DbSuccess; r = dbSkip(d, 1)) ++seen;
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(dbGo(d, 5), DbErrRecord);
    EXPECT_EQ(c.errorCode, DbErrRecord);
}

TEST_F(DbaseTest, RowsMemosAndTagsSurviveClosingAndOpening)
{
    std::string longText(1500, 'x');
    longText[0] = 'L';
    {
        Context c;
        DbData d = Create(c);
        ASSERT_NE(d, nullptr);
        Add(d, "1", "7", "long", longText.c_str());
        Add(d, "2", "7", "empty", "");
        Add(d, "3", "7", "cut", "before\x1a" "after");
        ASSERT_EQ(dbDelete(d), DbSuccess);   // written when the file closes
    }
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dbRecCount(d), 3);
    EXPECT_EQ(dbFieldCount(d), 4);
    EXPECT_STREQ(dbFieldName(dbFieldJ(d, 2)), "DOC_ID");
    EXPECT_EQ(dbFieldLen(dbField(d, "text")), 10);   // a memo field stores its block number
    DbTag tag = dbTag(d, "TAG");
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(dbTagExpr(tag), "KEY+DOC_ID");
    EXPECT_STREQ(dbTagFilter(tag), ".NOT.DELETED()");

    struct Case {
        int record;
        std::string text;
        bool deleted;
    } cases[] = {{1, longText, false}, {2, "", false}, {3, "before", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.record);
        ASSERT_EQ(dbGo(d, k.record), DbSuccess);
        DbField memo = dbField(d, "TEXT");
        EXPECT_EQ(dbMemoLen(memo), k.text.size());
        EXPECT_EQ(std::string(dbMemoStr(memo)), k.text);
        EXPECT_EQ(dbDeleted(d) != 0, k.deleted);
    }
    EXPECT_EQ(dbSeek(d, Key("3", "7").c_str()), DbEof);   // the filter holds after reopening
}

TEST_F(DbaseTest, ChangedRowsRewriteTheirMemoAndKey)
{
    Context c;
    DbData d = Create(c);
    ASSERT_NE(d, nullptr);
    Add(d, "1", "7", "one", "first text");
    Add(d, "2", "7", "two", "second text");
    ASSERT_EQ(dbGo(d, 1), DbSuccess);
    ASSERT_EQ(dbFieldAssign(dbField(d, "KEY"), "9"), DbSuccess);
    ASSERT_EQ(dbMemoAssign(dbField(d, "TEXT"), "rewritten"), DbSuccess);
    ASSERT_EQ(dbWrite(d), DbSuccess);
    EXPECT_EQ(dbSeek(d, Key("1", "7").c_str()), DbAfter);   // the old key is gone
    EXPECT_EQ(dbSeek(d, Key("9", "7").c_str()), DbSuccess);
    EXPECT_STREQ(dbMemoStr(dbField(d, "TEXT")), "rewritten");

    // A long value is cut at the field's width; a short one padded with blanks.
    ASSERT_EQ(dbFieldAssign(dbField(d, "TITLE"), std::string(40, 'T').c_str()), DbSuccess);
    EXPECT_EQ(std::string(dbFieldStr(dbField(d, "TITLE"))), std::string(30, 'T'));
    ASSERT_EQ(dbFieldAssign(dbField(d, "TITLE"), "ab"), DbSuccess);
    EXPECT_EQ(std::string(dbFieldStr(dbField(d, "TITLE"))), "ab" + std::string(28, ' '));
}

TEST_F(DbaseTest, PackAndMemoCompressKeepWhatIsNotDeleted)
{
    Context c;
    DbData d = Create(c);
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 6; ++i) {
        std::string n = std::to_string(i);
        Add(d, n.c_str(), "7", ("row " + n).c_str(), std::string(600, char('a' + i)).c_str());
    }
    for (int r : {2, 4, 5}) {
        ASSERT_EQ(dbGo(d, r), DbSuccess);
        ASSERT_EQ(dbDelete(d), DbSuccess);
    }
    // Memos rewritten leave their old blocks behind until the memo file is compressed.
    ASSERT_EQ(dbGo(d, 1), DbSuccess);
    ASSERT_EQ(dbMemoAssign(dbField(d, "TEXT"), "short"), DbSuccess);
    ASSERT_EQ(dbFlush(d), DbSuccess);
    std::string memoPath = folder + "\\notes.dbt";
    size_t before = testfiles::ReadFileBytes(memoPath).size();

    ASSERT_EQ(dbLockAll(d), DbSuccess);
    ASSERT_EQ(dbMemoCompress(d), DbSuccess);
    ASSERT_EQ(dbPack(d), DbSuccess);
    ASSERT_EQ(dbUnlock(d), DbSuccess);
    EXPECT_LT(testfiles::ReadFileBytes(memoPath).size(), before);
    EXPECT_EQ(dbRecCount(d), 3);

    std::vector<std::string> titles, texts;
    for (int r = dbTop(d); r == DbSuccess; r = dbSkip(d, 1)) {
        titles.push_back(Title(d));
        texts.push_back(dbMemoStr(dbField(d, "TEXT")));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"row 0", "row 2", "row 5"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"short", std::string(600, 'c'), std::string(600, 'f')}));
    EXPECT_EQ(dbSeek(d, Key("5", "7").c_str()), DbSuccess);
    EXPECT_EQ(dbRecNo(d), 3);
    EXPECT_EQ(dbSeek(d, Key("3", "7").c_str()), DbAfter);

    // The packed file is as long as its three records say.
    ASSERT_EQ(dbClose(d), DbSuccess);
    const size_t header = 32 + 4 * 32 + 1, record = 1 + 15 + 20 + 30 + 10;
    EXPECT_EQ(testfiles::ReadFileBytes(path).size(), header + 3 * record + 1);
}

TEST_F(DbaseTest, AnIndexOlderThanItsDataIsBuiltAgain)
{
    std::string indexPath = folder + "\\notes.tdx";
    std::string oldIndex;
    {
        Context c;
        DbData d = Create(c);
        ASSERT_NE(d, nullptr);
        Add(d, "1", "7", "one", "");
        ASSERT_EQ(dbFlush(d), DbSuccess);
        oldIndex = testfiles::ReadFileBytes(indexPath);
        Add(d, "2", "7", "two", "");
        ASSERT_EQ(dbSeek(d, Key("1", "7").c_str()), DbSuccess);
        ASSERT_EQ(dbDelete(d), DbSuccess);
    }
    // As if the writer had stopped before it wrote its index: the index knows one record only.
    WriteAll(indexPath, oldIndex);
    Sleep(20);
    {
        std::fstream touch(path, std::ios::in | std::ios::out | std::ios::binary);
        touch.seekp(3);
        touch.put(char(testfiles::ReadFileBytes(path)[3]));
    }
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dbSeek(d, Key("1", "7").c_str()), DbAfter);
    EXPECT_EQ(dbSeek(d, Key("2", "7").c_str()), DbSuccess);
    ASSERT_EQ(dbClose(d), DbSuccess);

    // A writer that stopped right after a change, on a clock too coarse to tell the change's time
    // from the index's: the index was marked before the change, and its keys are built again.
    {
        FaultVariable stop("TESS_DBASE_FAIL_AFTER", "2");   // the mark and the record
        Context w;
        d = dbOpen(&w, path.c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(dbSeek(d, Key("2", "7").c_str()), DbSuccess);
        ASSERT_EQ(dbDelete(d), DbSuccess);
        ASSERT_EQ(dbWrite(d), DbSuccess);
        EXPECT_NE(dbClose(d), DbSuccess);   // the index is not written
    }
    {
        HANDLE index = CreateFileA(indexPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE data = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME t;
        ASSERT_TRUE(GetFileTime(index, nullptr, nullptr, &t));
        ASSERT_TRUE(SetFileTime(data, nullptr, nullptr, &t));
        CloseHandle(index);
        CloseHandle(data);
    }
    d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dbSeek(d, Key("2", "7").c_str()), DbEof);

    // Without its index file the table opens without tags: a seek says so.
    dbCloseAll(&c);
    DeleteFileA(indexPath.c_str());
    d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dbTag(d, "TAG"), nullptr);
    EXPECT_EQ(dbSeek(d, "1"), DbErrTag);
}

// An index that is missing, cannot be read, or is a link that leads nowhere is made again from
// the tag descriptions and the records; the table keeps it current from then on.
TEST_F(DbaseTest, AnIndexIsMadeAgainFromTheRecords)
{
    const std::string indexPath = folder + "\\notes.tdx", outside = folder + "\\outside";
    {
        Context c;
        DbData d = Create(c);
        ASSERT_NE(d, nullptr);
        Add(d, "2", "7", "two", "memo two");
        Add(d, "1", "7", "one", "memo one");
        Add(d, "3", "7", "gone", "");
        ASSERT_EQ(dbDelete(d), DbSuccess);
    }
    const std::string good = testfiles::ReadFileBytes(indexPath);
    struct Case {
        const char* what;
        bool damaged;   // else missing
        bool link;      // a link that leads nowhere in its place
    } cases[] = {{"missing", false, false}, {"cut short", true, false}, {"a link to nothing", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DeleteFileA(indexPath.c_str());
        if (k.damaged) WriteAll(indexPath, good.substr(0, good.size() / 2));
        std::unique_ptr<testfiles::UnixLink> link;
        if (k.link) {
            searchkit::MakeFolder(outside);
            WriteAll(outside + "\\target", "x");
            link.reset(new testfiles::UnixLink(indexPath, outside + "\\target"));
            ASSERT_TRUE(link->made());
            DeleteFileA((outside + "\\target").c_str());
        }
        Context c;
        c.autoOpen = k.damaged ? 0 : 1;   // a damaged index is refused with its table
        DbData d = dbOpen(&c, path.c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dbTag(d, "TAG"), nullptr);
        ASSERT_EQ(dbIndexCreate(d, kTags), DbSuccess);
        ASSERT_EQ(dbTagSelect(d, dbTag(d, "TAG")), DbSuccess);
        std::vector<std::string> order;
        for (int r = dbTop(d); r == DbSuccess; r = dbSkip(d, 1)) order.push_back(Title(d));
        EXPECT_EQ(order, (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(dbSeek(d, Key("3", "7").c_str()), DbEof);   // its filter holds
        Add(d, "0", "7", "zero", "");
        ASSERT_EQ(dbClose(d), DbSuccess);
        if (link) EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((outside + "\\target").c_str()));

        // Written in place of what was there, and current.
        Context again;
        d = dbOpen(&again, path.c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dbSeek(d, Key("0", "7").c_str()), DbSuccess);
        EXPECT_EQ(Title(d), "zero");
        ASSERT_EQ(dbDelete(d), DbSuccess);
    }
}

// Byte surgery on a written table: each damage makes the open fail with its status.
TEST_F(DbaseTest, DamagedFilesAreRefusedWithAStatus)
{
    ASSERT_NO_FATAL_FAILURE(CreateOneAndTwo());
    const std::string good = testfiles::ReadFileBytes(path);
    const std::string goodMemo = testfiles::ReadFileBytes(folder + "\\notes.dbt");
    const std::string goodIndex = testfiles::ReadFileBytes(folder + "\\notes.tdx");
    const size_t header = 32 + 4 * 32 + 1;

    struct Case {
        const char* what;
        std::string table, memo, index;
        int status;
    };
    auto patched = [](std::string s, size_t at, char c) { s[at] = c; return s; };
    std::vector<Case> cases = {
        {"version byte", patched(good, 0, 0x30), goodMemo, goodIndex, DbErrDamaged},
        {"header length", patched(good, 8, 40), goodMemo, goodIndex, DbErrDamaged},
        {"record length", patched(good, 10, 60), goodMemo, goodIndex, DbErrDamaged},
        {"no terminator", patched(good, header - 1, 'X'), goodMemo, goodIndex, DbErrDamaged},
        {"field type", patched(good, 32 + 11, 'X'), goodMemo, goodIndex, DbErrDamaged},
        {"truncated record", good.substr(0, good.size() - 10), goodMemo, goodIndex, DbErrDamaged},
        {"header cut", good.substr(0, 20), goodMemo, goodIndex, DbErrDamaged},
        {"memo header", good, patched(goodMemo, 0, 0), goodIndex, DbErrDamaged},
        {"index magic", good, goodMemo, patched(goodIndex, 0, 'X'), DbErrDamaged},
        {"index cut", good, goodMemo, goodIndex.substr(0, goodIndex.size() - 3), DbErrDamaged},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteAll(path, k.table);
        WriteAll(folder + "\\notes.dbt", k.memo);
        WriteAll(folder + "\\notes.tdx", k.index);
        Context c;
        EXPECT_EQ(dbOpen(&c, path.c_str()), nullptr);
        EXPECT_EQ(c.errorCode, k.status);
    }

    // A memo reference past the memo file's end: the row opens, the memo read says so.
    WriteAll(path, good);
    WriteAll(folder + "\\notes.dbt", goodMemo);
    WriteAll(folder + "\\notes.tdx", goodIndex);
    std::string badRef = good;
    memcpy(&badRef[header + 1 + 15 + 20 + 30], "      9999", 10);
    WriteAll(path, badRef);
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dbGo(d, 1), DbSuccess);
    EXPECT_STREQ(dbMemoStr(dbField(d, "TEXT")), "");
    EXPECT_EQ(c.errorCode, DbErrDamaged);
}

TEST_F(DbaseTest, MissingFilesAndWrongFieldsGiveTheirStatus)
{
    Context c;
    c.errOpen = 0;
    EXPECT_EQ(dbOpen(&c, path.c_str()), nullptr);
    EXPECT_EQ(c.errorCode, DbSuccess);   // a missing file alone is no error when asked so
    c.errOpen = 1;
    EXPECT_EQ(dbOpen(&c, path.c_str()), nullptr);
    EXPECT_EQ(c.errorCode, DbErrOpen);

    DbData d = Create(c);
    ASSERT_NE(d, nullptr);
    c.errorCode = 0;
    EXPECT_EQ(dbField(d, "NOPE"), nullptr);
    EXPECT_EQ(c.errorCode, DbErrField);
    EXPECT_EQ(dbFieldJ(d, 0), nullptr);
    EXPECT_EQ(dbFieldJ(d, 5), nullptr);
    EXPECT_EQ(dbFieldAssign(dbField(d, "KEY"), "1"), DbErrRecord);   // no current record
    Add(d, "1", "7", "one", "");
    EXPECT_EQ(dbMemoAssign(dbField(d, "KEY"), "text"), DbErrMemo);
    EXPECT_EQ(dbTag(d, "NOTAG"), nullptr);
    EXPECT_EQ(c.errorCode, DbErrTag);
    dbCloseAll(&c);

    // Creating over an existing table is refused while safety is on, and the table is kept.
    std::string before = testfiles::ReadFileBytes(path);
    EXPECT_EQ(Create(c), nullptr);
    EXPECT_EQ(c.errorCode, DbErrExists);
    EXPECT_EQ(testfiles::ReadFileBytes(path), before);
}

TEST_F(DbaseTest, DescriptionsThatCannotBeStoredAreRefused)
{
    struct Case {
        const char* what;
        DbFieldInfo field;
        DbTagInfo tag;
        int status;
    } cases[] = {
        {"same first 10", {"KEY_AND_MORE", 'C', 5, 0, 0}, {"T", "KEY_AND_MO", "", 0, 0}, DbErrField},
        {"name with a blank", {"A B", 'C', 5, 0, 0}, {"T", "KEY_AND_MO", "", 0, 0}, DbErrField},
        {"width 0", {"A", 'C', 0, 0, 0}, {"T", "KEY_AND_MO", "", 0, 0}, DbErrField},
        {"width 255", {"A", 'C', 255, 0, 0}, {"T", "KEY_AND_MO", "", 0, 0}, DbErrField},
        {"type", {"A", 'X', 5, 0, 0}, {"T", "KEY_AND_MO", "", 0, 0}, DbErrField},
        {"duplicate name", {"key_and_mo", 'C', 5, 0, 0}, {"T", "KEY_AND_MO", "", 0, 0}, DbErrField},
        {"unknown field in key", {"A", 'C', 5, 0, 0}, {"T", "KEY_AND_MO+B", "", 0, 0}, DbErrExpression},
        {"memo in key", {"A", 'M', 10, 0, 0}, {"T", "A", "", 0, 0}, DbErrExpression},
        {"filter", {"A", 'C', 5, 0, 0}, {"T", "KEY_AND_MO", "KEY>1", 0, 0}, DbErrExpression},
        {"tag name", {"A", 'C', 5, 0, 0}, {"1T", "KEY_AND_MO", "", 0, 0}, DbErrTag},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DbFieldInfo fields[] = {{"KEY_AND_MO", 'C', 5, 0, 0}, k.field, {nullptr, 0, 0, 0, 0}};
        DbTagInfo tags[] = {k.tag, {nullptr, nullptr, nullptr, 0, 0}};
        Context c;
        EXPECT_EQ(dbCreate(&c, path.c_str(), fields, tags), nullptr);
        EXPECT_EQ(c.errorCode, k.status);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(DbaseTest, LongNamesAreStoredAsTheirFirstTenCharacters)
{
    const DbFieldInfo fields[] = {{"DEST_PAGENUM", 'C', 5, 0, 0}, {"DEST_FIT_TYPE", 'C', 6, 0, 0}, {nullptr, 0, 0, 0, 0}};
    const DbTagInfo tags[] = {{"PAGE_AND_FIT", "DEST_PAGENUM+DEST_FIT_TYPE", "", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    Context c;
    DbData d = dbCreate(&c, path.c_str(), fields, tags);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(dbFieldName(dbFieldJ(d, 1)), "DEST_PAGEN");
    EXPECT_STREQ(dbFieldName(dbFieldJ(d, 2)), "DEST_FIT_T");
    EXPECT_EQ(dbField(d, "dest_pagenum"), dbFieldJ(d, 1));
    EXPECT_EQ(dbField(d, "DEST_FIT_T"), dbFieldJ(d, 2));
    EXPECT_NE(dbTag(d, "PAGE_AND_FIT"), nullptr);
    EXPECT_EQ(dbTag(d, "PAGE_AND_F"), dbTag(d, "PAGE_AND_FIT"));
}

TEST_F(DbaseTest, UniqueTagsRefuseADuplicateKeyAsTheContextSays)
{
    const DbFieldInfo fields[] = {{"ID", 'C', 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
    const DbTagInfo unique[] = {{"ID", "ID", "", 1, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    for (int result : {int(DbErrUnique), int(DbUnique)}) {
        SCOPED_TRACE(result);
        Context c;
        c.safety = 0;
        c.uniqueResult = result;
        DbData d = dbCreate(&c, path.c_str(), fields, unique);
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(dbAppendStart(d, 0), DbSuccess);
            dbBlank(d);
            dbFieldAssign(dbFieldJ(d, 1), "A");
            EXPECT_EQ(dbAppend(d), i == 0 ? DbSuccess : result);
        }
        EXPECT_EQ(dbRecCount(d), 1);
    }
}

TEST_F(DbaseTest, ALockKeepsOtherHandlesOut)
{
    Context first, second;
    second.safety = 0;
    DbData a = Create(first);
    ASSERT_NE(a, nullptr);
    DbData b = dbOpen(&second, path.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(dbLockAll(a), DbSuccess);
    EXPECT_EQ(dbLockAll(b), DbErrLock);
    ASSERT_EQ(dbUnlock(a), DbSuccess);
    EXPECT_EQ(dbLockAll(b), DbSuccess);
    EXPECT_EQ(dbUnlock(b), DbSuccess);
}

TEST(DbaseContext, OnlyItsOwnVersionInitialisesAContext)
{
    DbContext c;
    EXPECT_EQ(dbInit(&c, 6100), DbErrVersion);
    EXPECT_EQ(dbOpen(&c, "x.dbf"), nullptr);
    EXPECT_EQ(dbInit(&c, DB_VERSION), DbSuccess);
    EXPECT_EQ(dbInitUndo(&c), DbSuccess);
}

}  // namespace

// ---------------------------------------------------------------------------- a full disc, a kill

namespace {

std::vector<std::string> SortedFiles(const std::string& folder)
{
    std::vector<std::string> files = testfiles::FilesBelow(folder);
    std::sort(files.begin(), files.end());
    return files;
}

// The live rows of the table at path as "title=memo" in record order, and the record count;
// "unreadable" when the table does not open.
std::string Contents(const std::string& path, int32_t* count = nullptr)
{
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    if (!d) return "unreadable";
    std::string out;
    if (count) *count = dbRecCount(d);
    for (int32_t r = 1; r <= dbRecCount(d); ++r) {
        if (dbGo(d, r) != DbSuccess) return "unreadable";
        if (dbDeleted(d)) continue;
        DbField memo = dbField(d, "TEXT");
        out += Trimmed(dbFieldStr(dbField(d, "TITLE"))) + "=" + std::string(dbMemoStr(memo), dbMemoLen(memo)) + ";";
    }
    return out;
}

}  // namespace

// On a full disc every write that grows a file fails, a short one included: the operation says
// so, the header keeps counting the rows the file holds, and what was stored before is read
// back whole. Compacting on a full disc leaves the table as it was.
TEST_F(DbaseTest, AFullDiscFailsTheWriteAndKeepsTheTableWhole)
{
    {
        Context c;
        DbData d = Create(c);
        ASSERT_NE(d, nullptr);
        Add(d, "1", "7", "kept", "memo one");
        Add(d, "2", "7", "gone", std::string(700, 'x').c_str());
        ASSERT_EQ(dbGo(d, 2), DbSuccess);
        ASSERT_EQ(dbDelete(d), DbSuccess);
        ASSERT_EQ(dbClose(d), DbSuccess);
    }
    const std::string stored = Contents(path);
    ASSERT_EQ(stored, "kept=memo one;");

    // Room for nothing, for part of a record, for a memo but not its record.
    for (int limit : {0, 40, 520}) {
        SCOPED_TRACE(limit);
        FaultVariable full("TESS_DBASE_WRITE_LIMIT", std::to_string(limit));
        Context c;
        DbData d = dbOpen(&c, path.c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(dbAppendStart(d, 0), DbSuccess);
        dbBlank(d);
        ASSERT_EQ(dbFieldAssign(dbField(d, "TITLE"), "new"), DbSuccess);
        ASSERT_EQ(dbMemoAssign(dbField(d, "TEXT"), std::string(300, 'n').c_str()), DbSuccess);
        EXPECT_EQ(dbAppend(d), DbErrWrite);
        EXPECT_EQ(dbRecCount(d), 2);
        EXPECT_EQ(dbLockAll(d), DbSuccess);
        EXPECT_NE(dbMemoCompress(d), DbSuccess);
        EXPECT_NE(dbPack(d), DbSuccess);
        dbClose(d);
        int32_t count = 0;
        EXPECT_EQ(Contents(path, &count), stored);
        EXPECT_EQ(count, 2);
        // Nothing of the failed compaction is left beside the table.
        EXPECT_EQ(SortedFiles(folder), (std::vector<std::string>{"notes.dbf", "notes.dbt", "notes.tdx"}));
    }
    // With room again the table takes rows and compacts as ever.
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    ASSERT_NE(d, nullptr);
    Add(d, "3", "7", "later", "memo three");
    ASSERT_EQ(dbMemoCompress(d), DbSuccess);
    ASSERT_EQ(dbPack(d), DbSuccess);
    ASSERT_EQ(dbClose(d), DbSuccess);
    int32_t count = 0;
    EXPECT_EQ(Contents(path, &count), "kept=memo one;later=memo three;");
    EXPECT_EQ(count, 2);
}

// Between its start and its commit a transaction leaves the data file on the disc as it was
// (another reader sees the old rows); the commit shows all its changes at once; a rollback, and
// a commit that fails on a full disc, none of them.
TEST_F(DbaseTest, ATransactionChangesTheTableWholeAtItsCommitOrNotAtAll)
{
    ASSERT_NO_FATAL_FAILURE(CreateOneAndTwo());
    const std::string before = "one=memo one;two=memo two;";
    struct Case {
        const char* what;
        int limit;    // room on the disc from the start; -1 no limit
        bool commit;  // else rolled back
    } cases[] = {{"committed", -1, true}, {"rolled back", -1, false}, {"full disc", 0, true}, {"nearly full", 700, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<FaultVariable> full;
        if (k.limit >= 0) full.reset(new FaultVariable("TESS_DBASE_WRITE_LIMIT", std::to_string(k.limit)));
        Context c;
        DbData d = dbOpen(&c, path.c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(dbTranStart(d), DbSuccess);
        ASSERT_EQ(dbSeek(d, Key("1", "7").c_str()), DbSuccess);
        ASSERT_EQ(dbDelete(d), DbSuccess);
        Add(d, "3", "7", "three", "memo three");
        EXPECT_EQ(dbSeek(d, Key("3", "7").c_str()), DbSuccess);   // seen in the transaction
        EXPECT_EQ(Contents(path), before);                        // not on the disc
        if (!k.commit) {
            EXPECT_EQ(dbTranRollback(d), DbSuccess);
        } else if (k.limit >= 0) {
            EXPECT_EQ(dbTranCommit(d), DbErrWrite);
        } else {
            EXPECT_EQ(dbTranCommit(d), DbSuccess);
        }
        const bool changed = k.commit && k.limit < 0;
        // What the handle sees agrees with the disc.
        EXPECT_EQ(dbSeek(d, Key("1", "7").c_str()), changed ? DbAfter : DbSuccess);
        EXPECT_EQ(dbSeek(d, Key("3", "7").c_str()), changed ? DbSuccess : DbEof);
        dbClose(d);
        EXPECT_EQ(Contents(path), changed ? "two=memo two;three=memo three;" : before);
        EXPECT_EQ(SortedFiles(folder), (std::vector<std::string>{"notes.dbf", "notes.dbt", "notes.tdx"}));
        if (changed) break;
    }
}

// A table held by a program that lets nobody write it opens for reading when the context asks so:
// its rows and tags read as ever, and whatever would write it fails and writes nothing.
TEST_F(DbaseTest, ATableThatCannotBeWrittenOpensForReading)
{
    ASSERT_NO_FATAL_FAILURE(CreateOneAndTwo());
    std::vector<std::string> names = {"notes.dbf", "notes.dbt", "notes.tdx"};
    std::vector<std::string> bytes;
    std::vector<HANDLE> held;
    for (const std::string& name : names) {
        bytes.push_back(testfiles::ReadFileBytes(folder + "\\" + name));
        held.push_back(CreateFileA((folder + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    {
        Context c;
        EXPECT_EQ(dbOpen(&c, path.c_str()), nullptr);
        EXPECT_EQ(c.errorCode, DbErrOpen);
        c.errorCode = 0;
        c.readOnly = 1;
        DbData d = dbOpen(&c, path.c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(dbSeek(d, Key("2", "7").c_str()), DbSuccess);
        EXPECT_EQ(Title(d), "two");
        EXPECT_STREQ(dbMemoStr(dbField(d, "TEXT")), "memo two");
        ASSERT_EQ(dbAppendStart(d, 0), DbSuccess);
        dbBlank(d);
        EXPECT_EQ(dbAppend(d), DbErrWrite);
        EXPECT_EQ(dbTranStart(d), DbErrWrite);
        EXPECT_EQ(dbLockAll(d), DbSuccess);
        EXPECT_EQ(dbPack(d), DbErrWrite);
        EXPECT_EQ(dbMemoCompress(d), DbErrWrite);
        EXPECT_EQ(dbFlush(d), DbSuccess);
        dbClose(d);
    }
    for (HANDLE h : held) CloseHandle(h);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(testfiles::ReadFileBytes(folder + "\\" + names[i]), bytes[i]) << names[i];
}

// Compacting in a child process that is killed at one step of it: the child test runs only
// when its parent names the table.
TEST(DbaseKilledChild, CompactsTheTable)
{
    char path[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("TESS_DBASE_KILL_TABLE", path, MAX_PATH)) GTEST_SKIP();
    Context c;
    DbData d = dbOpen(&c, path);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dbLockAll(d), DbSuccess);
    ASSERT_EQ(dbMemoCompress(d), DbSuccess);
    ASSERT_EQ(dbPack(d), DbSuccess);
    dbClose(d);
}

// A kill at any step of the compaction leaves the table whole, before or after: the memos of
// its rows read back, and the next opening finishes or undoes what the kill left.
TEST_F(DbaseTest, AKillAtAnyStepOfCompactingLeavesOneWholeVersion)
{
    const std::string before = "row 0=" + std::string(600, 'a') + ";row 2=short;";
    for (const char* step : {"compress-written", "compress-ready", "compress-data-moved", "replace-written",
                             "replace-moved"}) {
        SCOPED_TRACE(step);
        ASSERT_NO_FATAL_FAILURE(CreateRowsToCompact());
        ASSERT_EQ(Contents(path), before);

        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string command = std::string("\"") + exe + "\" --gtest_filter=DbaseKilledChild.*";
        DWORD code = 0;
        {
            FaultVariable stop("TESS_DBASE_STOP_AT", step);
            FaultVariable table("TESS_DBASE_KILL_TABLE", path);
            STARTUPINFOA si = {};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi = {};
            ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
            WaitForSingleObject(pi.hProcess, INFINITE);
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        EXPECT_EQ(code, 3u);   // killed at the step
        int32_t count = 0;
        EXPECT_EQ(Contents(path, &count), before);
        EXPECT_TRUE(count == 2 || count == 3) << count;
        // Opened once more, nothing is left to finish: the same rows.
        EXPECT_EQ(Contents(path), before);
    }
}

// A row marked deleted, a transaction that gives up one row for a new one, a compaction.
void ChangeAndCompact(const std::string& path)
{
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    if (!d) return;   // every change failed from the first: nothing to do
    dbLockAll(d);
    if (dbGo(d, 3) == DbSuccess) dbDelete(d);
    dbFlush(d);
    dbTranStart(d);
    if (dbGo(d, 1) == DbSuccess) dbDelete(d);
    if (dbAppendStart(d, 0) == DbSuccess) {
        dbBlank(d);
        dbFieldAssign(dbField(d, "KEY"), "3");
        dbFieldAssign(dbField(d, "DOC_ID"), "7");
        dbFieldAssign(dbField(d, "TITLE"), "row 3");
        dbMemoAssign(dbField(d, "TEXT"), "three");
        dbAppend(d);
    }
    if (dbTranCommit(d) != DbSuccess) dbTranRollback(d);
    dbMemoCompress(d);
    dbPack(d);
    dbClose(d);
}

// Whether the tag of the table at path holds exactly its live records, each under its key.
bool TagMatchesRecords(const std::string& path)
{
    Context c;
    DbData d = dbOpen(&c, path.c_str());
    if (!d) return false;
    size_t live = 0;
    for (int32_t r = 1; r <= dbRecCount(d); ++r) {
        if (dbGo(d, r) != DbSuccess) return false;
        if (dbDeleted(d)) continue;
        ++live;
        const std::string key = std::string(dbFieldStr(dbField(d, "KEY"))) + dbFieldStr(dbField(d, "DOC_ID"));
        if (dbSeek(d, key.c_str()) != DbSuccess) return false;
    }
    size_t held = 0;
    dbTagSelect(d, dbTag(d, "TAG"));
    for (int r = dbTop(d); r == DbSuccess; r = dbSkip(d, 1)) {
        if (dbDeleted(d)) return false;
        ++held;
    }
    return held == live;
}

// The work above stopped after each of its changes to a file in turn (each write, file made,
// moved or deleted; every change after fails, so the files are left as a kill right after it
// leaves them): the table is whole in one of the states the work passes through, the memos of
// its rows read back, its tag holds exactly its live rows, and the next opening finishes or
// undoes what the stop left.
TEST_F(DbaseTest, AStopAfterAnyChangeLeavesOneWholeVersion)
{
    const std::string a(600, 'a');
    const std::vector<std::string> states = {
        "row 0=" + a + ";row 2=short;",   // as made
        "row 0=" + a + ";",               // row 2 marked deleted
        "row 3=three;",                   // the transaction
    };
    int64_t changes = 0;
    for (int64_t after = 0; after <= changes; ++after) {
        SCOPED_TRACE(after);
        ASSERT_NO_FATAL_FAILURE(CreateRowsToCompact());
        {
            // The first run counts the changes of the whole work.
            FaultVariable stop("TESS_DBASE_FAIL_AFTER", std::to_string(after == 0 ? 1000000 : after));
            ChangeAndCompact(path);
            if (after == 0) {
                char count[32] = "";
                GetEnvironmentVariableA("TESS_DBASE_CHANGES", count, sizeof count);
                changes = _strtoi64(count, nullptr, 10);
                ASSERT_GT(changes, 10);
            }
        }
        const std::string contents = Contents(path);
        EXPECT_NE(std::find(states.begin(), states.end(), contents), states.end()) << contents;
        if (after == 0 || after == changes) EXPECT_EQ(contents, states.back());
        EXPECT_TRUE(TagMatchesRecords(path));
        // Opened once more, nothing is left to finish: the same rows.
        EXPECT_EQ(Contents(path), contents);
    }
}

// Links made from the Unix side, which under Wine look like plain files, lead their writes to
// their targets and whose deletion deletes their targets: making a table neither deletes,
// overwrites nor makes a file that a link of one of its names leads to. A link at a name the
// library alone uses is replaced.
TEST(DbaseLinks, MakingATableGoesThroughNoLink)
{
    const std::string folder = TempFolder("links"), outside = folder + "\\outside", tables = folder + "\\tables";
    const DbFieldInfo plainFields[] = {{"KEY", 'C', 15, 0, 0}, {nullptr, 0, 0, 0, 0}};
    struct Case {
        const char* name;
        const char* link;           // in the tables' folder, to outside\target
        bool targetThere;           // else the link leads nowhere
        const DbFieldInfo* fields;
        const DbTagInfo* tags;
        bool made;
    };
    const Case cases[] = {
        {"memo file of a table without memo", "t.dbt", true, plainFields, nullptr, true},
        {"memo file of a table with memo", "t.dbt", true, kFields, nullptr, false},
        {"the index's temporary file (replaced, never followed)", "t.tdx.tmp", true, kFields, kTags, true},
        {"the index of a table without tags", "t.tdx", true, plainFields, nullptr, true},
        {"the table, leading nowhere", "t.dbf", false, plainFields, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        searchkit::RemoveTree(outside);
        searchkit::RemoveTree(tables);
        searchkit::MakeFolder(outside);
        searchkit::MakeFolder(tables);
        const std::string target = outside + "\\target";
        WriteAll(target, "the user's own");
        {
            testfiles::UnixLink link(tables + "\\" + c.link, target);
            ASSERT_TRUE(link.made());
            // Windows does not see a link that leads nowhere: it is made while its target is there.
            if (!c.targetThere) DeleteFileA(target.c_str());
            Context ctx;
            ctx.safety = 1;
            DbData d = dbCreate(&ctx, (tables + "\\t.dbf").c_str(), c.fields, c.tags);
            EXPECT_EQ(c.made, d != nullptr);
            if (d) dbClose(d);
            if (c.targetThere) {
                EXPECT_EQ("the user's own", testfiles::ReadFileBytes(target));
            } else {
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
            }
            EXPECT_EQ(std::vector<std::string>(c.targetThere ? 1 : 0, "target"), testfiles::FilesBelow(outside));
        }
    }
    searchkit::RemoveTree(folder);
}

// A link at a name that the library's compaction or its index uses (as a crash or another program
// may leave one) is never followed nor moved: opening, writing and compacting the table go on as
// ever, and what the link leads to stays where it is, as it is.
TEST(DbaseLinks, LinksAtTheNamesOfTheLibrarysOwnFilesAreNeitherFollowedNorMoved)
{
    const std::string folder = TempFolder("ownnames"), outside = folder + "\\outside", tables = folder + "\\tables";
    const std::string path = tables + "\\t.dbf";
    struct Case {
        const char* link;
        bool targetThere;   // else the link leads nowhere
    } cases[] = {
        {"t.dbt.next", true}, {"t.dbf.next", true}, {"t.dbt.tmp", true}, {"t.dbf.tmp", true},
        {"t.tdx.tmp", true},  {"t.tdx.tmp", false}, {"t.dbt.next", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + (c.targetThere ? "" : " to nothing"));
        searchkit::RemoveTree(outside);
        searchkit::RemoveTree(tables);
        searchkit::MakeFolder(outside);
        searchkit::MakeFolder(tables);
        {
            Context ctx;
            DbData d = dbCreate(&ctx, path.c_str(), kFields, kTags);
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(dbAppendStart(d, 0), DbSuccess);
            dbBlank(d);
            dbFieldAssign(dbField(d, "TITLE"), "first");
            dbMemoAssign(dbField(d, "TEXT"), "memo of the first");
            ASSERT_EQ(dbAppend(d), DbSuccess);
        }
        const std::string target = outside + "\\target";
        WriteAll(target, "the user's own");
        {
            testfiles::UnixLink link(tables + "\\" + c.link, target);
            ASSERT_TRUE(link.made());
            if (!c.targetThere) DeleteFileA(target.c_str());
            Context ctx;
            DbData d = dbOpen(&ctx, path.c_str());
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(dbAppendStart(d, 0), DbSuccess);
            dbBlank(d);
            dbFieldAssign(dbField(d, "TITLE"), "second");
            dbMemoAssign(dbField(d, "TEXT"), "memo of the second");
            EXPECT_EQ(dbAppend(d), DbSuccess);
            EXPECT_EQ(dbFlush(d), DbSuccess);
            ASSERT_EQ(dbGo(d, 1), DbSuccess);
            ASSERT_EQ(dbDelete(d), DbSuccess);
            ASSERT_EQ(dbLockAll(d), DbSuccess);
            EXPECT_EQ(dbMemoCompress(d), DbSuccess);
            EXPECT_EQ(dbPack(d), DbSuccess);
            EXPECT_EQ(dbClose(d), DbSuccess);
            EXPECT_EQ(Contents(path), "second=memo of the second;");
        }
        if (c.targetThere) EXPECT_EQ("the user's own", testfiles::ReadFileBytes(target));
        EXPECT_EQ(std::vector<std::string>(c.targetThere ? 1 : 0, "target"), testfiles::FilesBelow(outside));
    }
    searchkit::RemoveTree(folder);
}
