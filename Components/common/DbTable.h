// CDbTable: the base of the plug-ins' tables. The object is its own dBASE library context and
// holds one open data file; it is made for one piece of work and closes its files when it goes.
#pragma once
#include <vector>
#include "dbase.h"
#include "fwstring.h"

// What OpenOrCreate returns when the table, its memo file or its index is a link or a folder.
const int kTableIsLink = -2;

// Whether the table's data file, its memo file (".dbt") or its index (".tdx") is there but is not
// a plain file at that very path: a link that leads elsewhere, or a folder.
bool IsTableALink(const char* path);

// Values in field order, one text per field.
typedef std::vector<CString> CDbValues;

// What a table tells of its opening, as its owner's messages: a file of the table that is a link
// (to a file elsewhere, or to nothing) or a folder; a table that cannot be opened or made
// (damaged); an index that was missing or could not be read and was built again from the rows
// (a line of the owner's log). A table that cannot be written is not told here: its owner tells
// that once for each document.
struct CDbMessages {
    UINT link;
    UINT failed;
    UINT indexRebuilt;
};
// Tells one of those messages of the table at path (a table made in a test records it instead).
typedef void (*CDbReportProc)(UINT messageId, const char* path);

class CDbTable : public DbContext {
public:
    // lockAttempts: how often a lock of the whole file is tried (-1: until it is had).
    explicit CDbTable(int lockAttempts = -1);
    ~CDbTable();
    CDbTable(const CDbTable&) = delete;
    CDbTable& operator=(const CDbTable&) = delete;

    // Opens the table at path, or creates it from the descriptions when it does not exist.
    // Files that cannot be opened for writing (read-only, or held by a program that lets nobody
    // write) are opened for reading. A table whose index is missing or cannot be read gets its
    // index built again from its rows. 0 (opened, perhaps for reading only, or created), -1 when
    // the library reported an error (a damaged table is never replaced), or kTableIsLink when a
    // file of the table is not the folder's own (then nothing is opened).
    int OpenOrCreate(const char* path, int fieldCount, const DbFieldInfo* fields, const DbTagInfo* tags);
    // The same, the outcome told through report.
    int Open(const char* path, int fieldCount, const DbFieldInfo* fields, const DbTagInfo* tags,
             const CDbMessages& messages, CDbReportProc report);
    // Appends one row: values 1 to the field count into fields 1 to the field count, and, when
    // memoField is given, the value after them into that memo field. 0 appended, 1 refused as a
    // duplicate key, -1 any other failure.
    int AppendFields(const CDbValues& values, const char* memoField = nullptr);
    // The seek key that the tag computes for these values (each value placed at its field's
    // width, at most 255 characters); empty when the table has no such tag.
    CString MakeTagKey(const char* tagName, const CDbValues& values);

    bool IsOpen() const { return m_dataFile != nullptr; }
    // Whether the table is open and can be written.
    bool Writable() const { return m_dataFile != nullptr && !m_readOnly; }
    // The library's status of the opening (0, or why the table could not be opened or made, or
    // opened for writing).
    int OpenStatus() const { return m_openStatus; }
    // Whether the table cannot be written: it is open for reading only, or its files could not be
    // opened for writing or made (they are read-only, or held by another program).
    bool CannotBeWritten() const
    {
        return m_readOnly || m_openStatus == DbErrOpen || m_openStatus == DbErrCreate;
    }
    // Whether the opening built the index again from the rows.
    bool IndexRebuilt() const { return m_indexRebuilt; }
    // Writes what changed and flushes the files to the disc: 0, or -1 when that failed.
    int Flush();
    // The numbers of the live rows whose field holds the key (padded to the field's width), in
    // the order of the tag on that field.
    std::vector<uint32_t> RowsWhere(const char* tagName, const char* field, const CString& key);
    // Marks the rows of these numbers deleted, under a lock of the whole file: 0, or -1 when one
    // of them could not be (the rows after it are left as they are).
    int DeleteRows(const std::vector<uint32_t>& rows);
    // The one whole-or-nothing change of the plug-ins' stored items: the rows `gone` are given up
    // and the rows `added` appended (each as AppendFields takes its values), in one step that a
    // stop cannot split; until that step the table reads as before, and after it as changed.
    // The numbers of the appended rows go into *rows. False when it failed: the table is as it
    // was.
    bool ReplaceRows(const std::vector<uint32_t>& gone, const std::vector<CDbValues>& added,
                     const char* memoField = nullptr, std::vector<uint32_t>* rows = nullptr);

    // Compacting under a lock of the whole file: 1 when it succeeded, else 0. Pack removes the
    // rows marked deleted; with the memo file, its unused memos go first.
    int Pack(bool withMemo);

protected:
    DbData m_dataFile;      // null until opened
    int m_fieldCount;       // the leading fields AppendFields assigns
    int m_openStatus = 0;
    bool m_readOnly = false;
    bool m_indexRebuilt = false;

private:
    // Opens the table's files; a table whose index is damaged opens without it (*withoutIndex).
    DbData OpenFiles(const char* path, bool* withoutIndex);
    // Appends one row without taking the lock: the library's status.
    int AppendRow(const CDbValues& values, const char* memoField);
};

// A field's stored text without its trailing blanks.
CString DbFieldText(DbData data, const char* field);

// The key of values placed at the fields' widths (in the order of the tag's expression): each
// value at its field's place padded with blanks, a longer one cut by the next, the whole at
// most 255 characters.
CString BuildTagKey(const std::vector<int>& widths, const CDbValues& values);
