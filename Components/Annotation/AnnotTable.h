// The annotation plug-in's table: one row per stored text note, keyed by document identifier
// and page. The rows a page load puts back on its page are given up when the page's notes are
// stored again, in the same step that writes them.
#pragma once
#include <cstdint>
#include <set>
#include <vector>
#include "DbTable.h"

// The fields of a note record (and of a row), in order.
enum NoteField {
    NF_DATE1, NF_COLOR1, NF_COLOR2, NF_COLOR3, NF_COLOR4, NF_COLORSPACE, NF_TOP, NF_BOTTOM, NF_RIGHT, NF_LEFT,
    NF_DOC_ID, NF_COLLECTION, NF_TITLE, NF_PAGE, NF_NUM_ANNOTS, NF_STATE, NF_TEXT,
    NF_COUNT
};

// A note record: 17 texts in field order (the fields that are always blank stay empty).
typedef CDbValues CNoteRecord;
CNoteRecord MakeNoteRecord();

// The rows a page load put back on its page. The next store of that page gives them up in the
// step that writes the page's notes; until then they stay in the table, so a viewer that ends
// without storing the page loses none of them.
class CFreeRows {
public:
    void Add(uint32_t row) { m_rows.push_back(row); }
    const std::vector<uint32_t>& Rows() const { return m_rows; }
    void Clear() { m_rows.clear(); }

private:
    std::vector<uint32_t> m_rows;
};

// Messages of the table.
const UINT IDS_ANNOT_DB_NOT_CREATED = 7;
const UINT IDS_ANNOT_DB_LINK = 30;   // a file of the table is a link: the table is not used
const UINT IDS_ANNOT_DB_READ_ONLY = 31;   // read-only, or held by another program
const UINT IDS_ANNOT_INDEX_REBUILT = 33;   // the log's: the index was built again from the rows

// What the annotation table tells of its opening.
extern const CDbMessages kAnnotTableMessages;

class CAnnotDB : public CDbTable {
public:
    CAnnotDB(const char* path, CDbReportProc report);

    // The notes give way to the records in one step: the rows `gone` are given up and one row
    // is appended for each record. False when nothing changed.
    bool ReplaceNotes(const std::vector<uint32_t>& gone, const std::vector<CNoteRecord>& records);

    // The key of a page's rows: the document identifier and the page number, each at its width.
    CString PageKey(const char* documentId, int page);
    // The first row of the key (in index order) whose number is not in skip: read into *record
    // (TEXT from the memo), its number in *row; false when there is none.
    bool ReadPageRow(const CString& key, const std::set<uint32_t>& skip, CNoteRecord* record, uint32_t* row);

    // Compresses the memo file and packs the table: 1 when both succeeded, else 0.
    int Compress();
    // Closes every file of the table.
    void Close();
};

extern const DbFieldInfo kAnnotFields[];
extern const DbTagInfo kAnnotTags[];
