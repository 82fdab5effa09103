// The annotation plug-in's table: one row per stored text note, keyed by document identifier
// and page. Rows that a page load consumes are marked deleted and their numbers kept in the
// free-row list, so the next notes stored fill them again.
#pragma once
#include <cstdint>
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

// The rows a page load marked deleted, to be filled again by the next notes stored. One list
// per loaded plug-in; it grows with the rows a load finds.
class CFreeRows {
public:
    // A page load: the first one after the plug-in loaded clears every slot.
    void StartLoad();
    // The row the load consumed as its n-th (from 0): its slot holds the row, and the next store
    // starts at the first slot.
    void Keep(size_t n, uint32_t row);
    // The row the next store fills, its slot emptied; false when the store appends.
    bool Take(uint32_t* row);

private:
    std::vector<uint32_t> m_slots;   // 0: empty
    size_t m_next = 0;
    bool m_active = false;           // a load found rows: stores take slots from m_next
    bool m_started = false;
};

// Messages of the table.
const UINT IDS_ANNOT_DB_NOT_CREATED = 7;

class CAnnotDB : public CDbTable {
public:
    CAnnotDB(const char* path, CFreeRows& freeRows, CDbAlertProc alert);

    // Stores one note into a freed row or a new one; true when the row was written. The TEXT
    // value is emptied afterwards.
    bool StoreRecord(CNoteRecord& record);

    // The key of a page's rows: the document identifier and the page number, each at its width.
    CString PageKey(const char* documentId, int page);
    // Positions on the first row not yet consumed of the key and reads it into *record (TEXT
    // from the memo); false when there is none.
    bool ReadPageRow(const CString& key, CNoteRecord* record);
    // Marks the row read last deleted and keeps it as the load's n-th freed row.
    void ConsumeRow(size_t n);

    // Compresses the memo file and packs the table: 1 when both succeeded, else 0.
    int Compress();
    // Closes every file of the table.
    void Close();

private:
    CFreeRows& m_freeRows;
};

extern const DbFieldInfo kAnnotFields[];
extern const DbTagInfo kAnnotTags[];
