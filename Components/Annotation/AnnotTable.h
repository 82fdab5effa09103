// The annotation plug-in's table: one row per stored text note, keyed by document identifier
// and page. Rows that a page load consumes are marked deleted and their numbers kept in the
// free-row list, so the next notes stored fill them again.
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

// The rows a page load put back on its page. The next store of that page fills them again before
// it appends; the rows it leaves (notes the user removed) are deleted then. Until that store the
// rows stay in the table, so a viewer that ends without storing the page loses none of them.
class CFreeRows {
public:
    void Add(uint32_t row) { m_rows.push_back(row); }
    // The row the next store fills; false when the store appends.
    bool Take(uint32_t* row);
    // The rows no store filled; the list is emptied.
    std::vector<uint32_t> Rest();
    const std::vector<uint32_t>& Rows() const { return m_rows; }

private:
    std::vector<uint32_t> m_rows;
    size_t m_next = 0;
};

// Messages of the table.
const UINT IDS_ANNOT_DB_NOT_CREATED = 7;
const UINT IDS_ANNOT_DB_LINK = 30;   // a file of the table is a link: the table is not used
const UINT IDS_ANNOT_DB_READ_ONLY = 31;   // read-only, or held by another program

class CAnnotDB : public CDbTable {
public:
    CAnnotDB(const char* path, CDbAlertProc alert);

    // Stores one note into the next row of rows, else a new one; true when the row was written.
    // The TEXT value is emptied afterwards.
    bool StoreRecord(CNoteRecord& record, CFreeRows& rows);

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
