// The bookmark plug-in's tables: the bookmark table (one row for each bookmark the user made or
// retitled in a closed document), the string store (one row for each closed document, holding
// its bookmark tree string) and the name table (for each file name, the content key its
// bookmarks were last stored under, for documents without identifier).
#pragma once
#include "DbTable.h"

// The message shown when a table cannot be opened or created.
const UINT IDS_BOOKMARK_DB_FAILED = 2;
// The message told once for a document when a table cannot be written (read-only, or in use).
const UINT IDS_BOOKMARK_DB_READ_ONLY = 5;
const UINT IDS_BOOKMARK_DB_LINK = 10;   // a file of a table is a link: the table is not used
// The log's message when a table's index was missing or could not be read and was built again.
const UINT IDS_BOOKMARK_INDEX_REBUILT = 11;

// What the bookmark tables tell of their opening.
extern const CDbMessages kBookmarkTableMessages;

class CBookmarkTable : public CDbTable {
public:
    CBookmarkTable(const char* path, CDbReportProc report);

    // Appends one row with the values (title, page, fit type, top, bottom, right, left, zoom,
    // key, identifier): 0 appended, else the row is not stored.
    int AppendRecord();
    // Finds the row of this key and document, copies its values and marks it deleted; without
    // a row every value stays empty.
    void Find(const char* key, const char* documentId);
    // The same read without consuming the row: its number in *row (0 when there is none).
    void Find(const char* key, const char* documentId, uint32_t* row);
    // The number of the row of this key and document, read no further; 0 when there is none.
    uint32_t RowOf(const char* key, const char* documentId);
    void ClearValues();
    // The first key from `from` on that no live row of the document has.
    int FreeKey(int from, const char* documentId);
    // Packs the table: 1 when the pack succeeded, else 0.
    int Close();

    // The title as stored over the TITLE field's whole width, trailing blanks aside (the
    // earlier UTF-16 form holds NUL bytes).
    CString m_title;
    CString m_destPage, m_fitType, m_top, m_bottom, m_right, m_left, m_zoom, m_key, m_docId;
    CString m_decKey1;   // as last read
};

class CStringStore : public CDbTable {
public:
    CStringStore(const char* path, CDbReportProc report);

    void SetRecord(const char* treeString, const char* documentId);
    // Adds one row with the identifier and the tree string: false when it is not stored.
    bool Write();
    // The first row of the identifier: its tree string into *treeString, the row marked deleted;
    // false (and *treeString untouched) when there is none.
    bool Read(const char* documentId, CString* treeString);
    // The same read without consuming the row: its number in *row.
    bool Read(const char* documentId, CString* treeString, uint32_t* row);
    // Every row of the identifier: their tree strings and numbers, in index order.
    void ReadAll(const char* documentId, std::vector<CString>* treeStrings, std::vector<uint32_t>* rows);
    // Compresses the memo file and packs the table: 1 when both succeeded, else 0.
    int Close();

    CString m_string, m_id;
};

class CNameTable : public CDbTable {
public:
    CNameTable(const char* path, CDbReportProc report);

    // The content key stored for a name key; empty when there is none.
    CString KeyOf(const char* nameKey);
    // Stores the content key of a name key in place of the one before, in one step: false when
    // it was not stored (the one before stays).
    bool Set(const char* nameKey, const char* contentKey);
};

// The field and tag descriptions of the tables.
extern const DbFieldInfo kBookmarkFields[];
extern const DbTagInfo kBookmarkTags[];
extern const DbFieldInfo kStringStoreFields[];
extern const DbTagInfo kStringStoreTags[];
extern const DbFieldInfo kNameFields[];
extern const DbTagInfo kNameTags[];
