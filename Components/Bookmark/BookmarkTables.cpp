/*
 * Describes the layouts of three tables and the classes that work on them: bookmark rows keyed by
 * KEY and DOC_ID, tree strings kept in a memo under a document identifier, and names mapped to
 * identifiers. Each class opens its table in its constructor by passing Open the field count, the
 * field and tag arrays (each ended by a null entry) and the shared messages. Every lookup selects
 * a tag, goes to the top and seeks, so after a successful seek the current record is the one that
 * is read or deleted. Close compacts the table: Pack(false) for the bookmark table and Pack(true)
 * for the string store.
 */
#include "BookmarkTables.h"

// Twelve character fields in this order, which AppendRecord's values follow; TITLE holds up to 129
// characters.
const DbFieldInfo kBookmarkFields[] = {
    {"TITLE", 'C', 129, 0, 0},
    {"DEST_PAGENUM", 'C', 5, 0, 0},
    {"DEST_FIT_TYPE", 'C', 6, 0, 0},
    {"DEST_TOP", 'C', 20, 0, 0},
    {"DEST_BOTTOM", 'C', 20, 0, 0},
    {"DEST_RIGHT", 'C', 20, 0, 0},
    {"DEST_LEFT", 'C', 20, 0, 0},
    {"DEC_KEY1", 'C', 20, 0, 0},
    {"DEST_ZOOM", 'C', 20, 0, 0},
    {"FIT_TYPE", 'C', 5, 0, 0},
    {"KEY", 'C', 15, 0, 0},
    {"DOC_ID", 'C', 20, 0, 0},
    {nullptr, 0, 0, 0, 0},
};
const DbTagInfo kBookmarkTags[] = {
    {"TAG", "KEY+DOC_ID", ".NOT.DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};
const DbFieldInfo kStringStoreFields[] = {
    {"ID", 'C', 20, 0, 0},
    {"STRING", 'M', 10, 0, 0},
    {nullptr, 0, 0, 0, 0},
};
const DbTagInfo kStringStoreTags[] = {
    {"TAG1", "ID", ".NOT. DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

const DbFieldInfo kNameFields[] = {
    {"NAME", 'C', 20, 0, 0},
    {"ID", 'C', 20, 0, 0},
    {nullptr, 0, 0, 0, 0},
};
const DbTagInfo kNameTags[] = {
    {"TAG1", "NAME", ".NOT. DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

namespace {
// Each count has to match the non-null entries of its field array.
const int kBookmarkFieldCount = 12;
const int kStringStoreFieldCount = 2;
const int kNameFieldCount = 2;
// The width of the 20-character DOC_ID, ID and NAME fields.
const int kIdWidth = 20;

// A key at the width of a 20-character field, as its tag seeks it.
CString IdKey(const char* key)
{
    // The key is cut to 20 characters and then padded with blanks, so "A12" becomes "A12" followed
    // by 17 blanks and the seek compares the whole field.
    CString id = CString(key).Left(kIdWidth);
    while (id.GetLength() < kIdWidth) id += ' ';
    return id;
}

}  // namespace

const CDbMessages kBookmarkTableMessages = {IDS_BOOKMARK_DB_LINK, IDS_BOOKMARK_DB_FAILED, IDS_BOOKMARK_INDEX_REBUILT};

// ---------------------------------------------------------------------------- CBookmarkTable

CBookmarkTable::CBookmarkTable(const char* path, CDbReportProc report)
{
    Open(path, kBookmarkFieldCount, kBookmarkFields, kBookmarkTags, kBookmarkTableMessages, report);
}

int CBookmarkTable::AppendRecord()
{
    // FIT_TYPE and DEC_KEY1 are always written as "VOID", whatever m_decKey1 holds.
    return AppendFields({m_title, m_destPage, m_fitType, m_top, m_bottom, m_right, m_left, "VOID", m_zoom, "VOID",
                  m_key, m_docId});
}

void CBookmarkTable::ClearValues()
{
    for (CString* v : {&m_title, &m_destPage, &m_fitType, &m_top, &m_bottom, &m_right, &m_left, &m_zoom,
                       &m_key, &m_docId, &m_decKey1})
        v->Empty();
}

// Looks the row up, which loads its values, and deletes it when one is found; a missing row leaves
// every value empty.
void CBookmarkTable::Find(const char* key, const char* documentId)
{
    uint32_t row = 0;
    Find(key, documentId, &row);
    if (row) DeleteRows({row});
}

// Returns the first number from `from` upward that has no row in the document; with rows "3" and
// "4" present, a call with 3 returns 5.
int CBookmarkTable::FreeKey(int from, const char* documentId)
{
    CString key;
    for (;; ++from) {
        key.Format("%d", from);
        if (RowOf(key, documentId) == 0) return from;
    }
}

uint32_t CBookmarkTable::RowOf(const char* key, const char* documentId)
{
    // A row number of 0 stands for no row, both for a table that is not open and for a failed
    // seek.
    if (!m_dataFile) return 0;
    dbTagSelect(m_dataFile, dbTag(m_dataFile, "TAG"));
    dbTop(m_dataFile);
    CString seekKey = MakeTagKey("TAG", {key, documentId});
    // An empty key from MakeTagKey counts as not found.
    if (seekKey.IsEmpty() || dbSeek(m_dataFile, seekKey) != DbSuccess) return 0;
    return uint32_t(dbRecNo(m_dataFile));
}

void CBookmarkTable::Find(const char* key, const char* documentId, uint32_t* row)
{
    // The values are cleared first, so a failed lookup leaves them all empty.
    ClearValues();
    *row = RowOf(key, documentId);
    if (!*row) return;
    DbField title = dbField(m_dataFile, "TITLE");
    // The title is taken at its full field length and only its trailing blanks are trimmed; the
    // other fields are read through DbFieldText.
    m_title = CString(std::string(dbFieldStr(title), dbFieldLen(title)));
    m_title.TrimRight(' ');
    m_destPage = DbFieldText(m_dataFile, "DEST_PAGENUM");
    m_fitType = DbFieldText(m_dataFile, "DEST_FIT_TYPE");
    m_top = DbFieldText(m_dataFile, "DEST_TOP");
    m_bottom = DbFieldText(m_dataFile, "DEST_BOTTOM");
    m_right = DbFieldText(m_dataFile, "DEST_RIGHT");
    m_left = DbFieldText(m_dataFile, "DEST_LEFT");
    m_zoom = DbFieldText(m_dataFile, "DEST_ZOOM");
    m_decKey1 = DbFieldText(m_dataFile, "DEC_KEY1");
}

int CBookmarkTable::Close()
{
    return Pack(false);
}

// ---------------------------------------------------------------------------- CStringStore

CStringStore::CStringStore(const char* path, CDbReportProc report)
{
    Open(path, kStringStoreFieldCount, kStringStoreFields, kStringStoreTags, kBookmarkTableMessages, report);
}

void CStringStore::SetRecord(const char* treeString, const char* documentId)
{
    m_string = treeString;
    m_id = documentId;
}

bool CStringStore::Write()
{
    // A failed lock returns false before anything is written; after a successful lock the file is
    // unlocked on every path.
    if (!m_dataFile || dbLockAll(m_dataFile) != DbSuccess) return false;
    int r = dbAppendStart(m_dataFile, 0);
    // Each step runs only if the one before succeeded, so r holds the first failure code.
    if (r == DbSuccess) {
        dbBlank(m_dataFile);
        r = dbFieldAssign(dbField(m_dataFile, "ID"), m_id);
        if (r == DbSuccess) r = dbMemoAssign(dbField(m_dataFile, "STRING"), m_string);
        if (r == DbSuccess) r = dbAppend(m_dataFile);
    }
    dbUnlock(m_dataFile);
    return r == DbSuccess;
}

bool CStringStore::Read(const char* documentId, CString* treeString)
{
    uint32_t row = 0;
    if (!Read(documentId, treeString, &row)) return false;
    // Reading consumes the string: the row it came from is deleted.
    DeleteRows({row});
    return true;
}

bool CStringStore::Read(const char* documentId, CString* treeString, uint32_t* row)
{
    CString id = IdKey(documentId);
    m_string.Empty();
    m_id.Empty();
    if (!m_dataFile) return false;
    dbTagSelect(m_dataFile, dbTag(m_dataFile, "TAG1"));
    dbTop(m_dataFile);
    // Finds the first row with that identifier in TAG1 order.
    if (dbSeek(m_dataFile, id) != DbSuccess) return false;
    DbField memo = dbField(m_dataFile, "STRING");
    *treeString = CString(dbMemoStr(memo), int(dbMemoLen(memo)));
    *row = uint32_t(dbRecNo(m_dataFile));
    return true;
}

void CStringStore::ReadAll(const char* documentId, std::vector<CString>* treeStrings, std::vector<uint32_t>* rows)
{
    treeStrings->clear();
    *rows = RowsWhere("TAG1", "ID", documentId);
    // The memo field is fetched once; each row of the document is then made current so that its
    // string can be read.
    DbField memo = m_dataFile ? dbField(m_dataFile, "STRING") : nullptr;
    for (uint32_t row : *rows) {
        dbGo(m_dataFile, int32_t(row));
        treeStrings->push_back(CString(dbMemoStr(memo), int(dbMemoLen(memo))));
    }
}

int CStringStore::Close()
{
    return Pack(true);
}

// ---------------------------------------------------------------------------- CNameTable

CNameTable::CNameTable(const char* path, CDbReportProc report)
{
    Open(path, kNameFieldCount, kNameFields, kNameTags, kBookmarkTableMessages, report);
}

CString CNameTable::KeyOf(const char* nameKey)
{
    if (!m_dataFile) return CString();
    dbTagSelect(m_dataFile, dbTag(m_dataFile, "TAG1"));
    dbTop(m_dataFile);
    // The name is padded to the field width; an unknown name gives an empty string.
    if (dbSeek(m_dataFile, IdKey(nameKey)) != DbSuccess) return CString();
    return DbFieldText(m_dataFile, "ID");
}

bool CNameTable::Set(const char* nameKey, const char* contentKey)
{
    // Every row carrying the name is replaced by one row of the name and the content key, so
    // duplicate names collapse into one.
    return ReplaceRows(RowsWhere("TAG1", "NAME", nameKey), {CDbValues{nameKey, contentKey}});
}
