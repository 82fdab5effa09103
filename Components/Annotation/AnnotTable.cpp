/*
 * Keeps the annotation table's layout and reads and writes its rows. The layout has 17 character
 * fields, with TEXT held in the memo file, and one index tag over DOC_ID+PAGE. CAnnotDB opens the
 * table through CDbTable with that layout, builds a page's key with PageKey and reads that page's
 * rows one at a time with ReadPageRow. Each call passes a skip set that holds the rows already
 * returned, so repeated calls walk the page's rows. ReplaceNotes gives up rows and appends records
 * in one call, and Compress and Close finish the table's use.
 */
#include "AnnotTable.h"

// The null entry ends the list. TEXT is the only 'M' (memo) field, and the others are character
// fields of the given widths.
const DbFieldInfo kAnnotFields[] = {
    {"DATE1", 'C', 8, 0, 0},
    {"COLOR1", 'C', 10, 0, 0},
    {"COLOR2", 'C', 10, 0, 0},
    {"COLOR3", 'C', 10, 0, 0},
    {"COLOR4", 'C', 10, 0, 0},
    {"COLORSPACE", 'C', 10, 0, 0},
    {"TOP", 'C', 10, 0, 0},
    {"BOTTOM", 'C', 10, 0, 0},
    {"RIGHT", 'C', 10, 0, 0},
    {"LEFT", 'C', 10, 0, 0},
    {"DOC_ID", 'C', 20, 2, 0},
    {"COLLECTION", 'C', 10, 2, 0},
    {"TITLE", 'C', 31, 0, 0},
    {"PAGE", 'C', 20, 0, 0},
    {"NUM_ANNOTS", 'C', 10, 0, 0},
    {"STATE", 'C', 3, 0, 0},
    {"TEXT", 'M', 150, 0, 0},
    {nullptr, 0, 0, 0, 0},
};
// The filter leaves rows marked deleted out of the index, so a seek on a page key never lands on
// one.
const DbTagInfo kAnnotTags[] = {
    {"TAG1", "DOC_ID+PAGE", ".NOT.DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

namespace {
// These are fields 1 to 16 by position, which fill record slots NF_DATE1 to NF_STATE (0 to 15).
const int kLeadingFields = 16;   // assigned in order; TEXT apart
const char* const kMemoField = "TEXT";
const char* const kPageTag = "Tag1";
// One try for each lock: the notes of a page are stored or left on it, never waited for.
const int kLockAttempts = 1;
}  // namespace

CNoteRecord MakeNoteRecord()
{
    // The record has NF_COUNT (17) empty texts, one slot for each NoteField.
    return CNoteRecord(NF_COUNT);
}

const CDbMessages kAnnotTableMessages = {IDS_ANNOT_DB_LINK, IDS_ANNOT_DB_NOT_CREATED, IDS_ANNOT_INDEX_REBUILT};

// ---------------------------------------------------------------------------- CAnnotDB

CAnnotDB::CAnnotDB(const char* path, CDbReportProc report) : CDbTable(kLockAttempts)
{
    Open(path, kLeadingFields, kAnnotFields, kAnnotTags, kAnnotTableMessages, report);
}

bool CAnnotDB::ReplaceNotes(const std::vector<uint32_t>& gone, const std::vector<CNoteRecord>& records)
{
    return ReplaceRows(gone, records, kMemoField);
}

CString CAnnotDB::PageKey(const char* documentId, int page)
{
    CString number;
    number.Format("%i", page);
    return MakeTagKey(kPageTag, {documentId, number});
}

bool CAnnotDB::ReadPageRow(const CString& key, const std::set<uint32_t>& skip, CNoteRecord* record, uint32_t* row)
{
    if (!m_dataFile || key.IsEmpty()) return false;
    dbTagSelect(m_dataFile, dbTag(m_dataFile, kPageTag));
    DbField docId = dbField(m_dataFile, "DOC_ID"), page = dbField(m_dataFile, "PAGE");
    // The seek puts the table on the first row of the key in tag order, and each skip moves to the
    // next row. The loop stops at the first result that is not DbSuccess.
    for (int r = dbSeek(m_dataFile, key); r == DbSuccess; r = dbSkip(m_dataFile, 1)) {
        // The key is the two fields' stored texts end to end.
        if (CString(dbFieldStr(docId)) + dbFieldStr(page) != key) return false;
        uint32_t number = uint32_t(dbRecNo(m_dataFile));
        if (skip.count(number)) continue;
        *record = MakeNoteRecord();
        // The first 16 fields are read by position into slots 0 to 15, with their padding blanks
        // trimmed.
        for (int j = 1; j <= kLeadingFields; ++j) {
            CString value(dbFieldStr(dbFieldJ(m_dataFile, int16_t(j))));
            value.TrimRight(' ');
            (*record)[size_t(j - 1)] = value;
        }
        DbField memo = dbField(m_dataFile, kMemoField);
        // The memo text is read using its stated length.
        CString text(dbMemoStr(memo), int(dbMemoLen(memo)));
        text.TrimRight(' ');
        (*record)[NF_TEXT] = text;
        *row = number;
        return true;
    }
    return false;
}

int CAnnotDB::Compress()
{
    return Pack(true);
}

void CAnnotDB::Close()
{
    dbCloseAll(this);
    // With m_dataFile null, any later ReadPageRow returns false at once.
    m_dataFile = nullptr;
}
