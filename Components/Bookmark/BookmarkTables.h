// The bookmark plug-in's two tables: the bookmark table (one row for each bookmark the user made
// or retitled in a closed document) and the string store (one row for each closed document,
// holding its bookmark tree string). Rows are consumed (marked deleted) when read back.
#pragma once
#include "DbTable.h"

// The message shown when a table cannot be opened or created.
const UINT IDS_BOOKMARK_DB_FAILED = 2;

class CBookmarkTable : public CDbTable {
public:
    CBookmarkTable(const char* path, CDbAlertProc alert);

    // Appends one row with the values (title, page, fit type, top, bottom, right, left, zoom,
    // key, identifier); the result is not used.
    void AppendRecord();
    // Finds the row of this key and document, copies its values and marks it deleted; without
    // a row every value stays empty.
    void Find(const char* key, const char* documentId);
    // The same read without consuming the row: its number in *row (0 when there is none).
    void Find(const char* key, const char* documentId, uint32_t* row);
    void ClearValues();
    // Packs the table: 1 when the pack succeeded, else 0.
    int Close();

    CString m_title, m_destPage, m_fitType, m_top, m_bottom, m_right, m_left, m_zoom, m_key, m_docId;
    CString m_decKey1;   // as last read
};

class CStringStore : public CDbTable {
public:
    CStringStore(const char* path, CDbAlertProc alert);

    void SetRecord(const char* treeString, const char* documentId);
    // Adds one row with the identifier and the tree string.
    void Write();
    // The first row of the identifier: its tree string into *treeString, the row marked deleted;
    // false (and *treeString untouched) when there is none.
    bool Read(const char* documentId, CString* treeString);
    // The same read without consuming the row: its number in *row.
    bool Read(const char* documentId, CString* treeString, uint32_t* row);
    // Compresses the memo file and packs the table: 1 when both succeeded, else 0.
    int Close();

    CString m_string, m_id;
};

// The field and tag descriptions of the two tables.
extern const DbFieldInfo kBookmarkFields[];
extern const DbTagInfo kBookmarkTags[];
extern const DbFieldInfo kStringStoreFields[];
extern const DbTagInfo kStringStoreTags[];
