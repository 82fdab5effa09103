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

class CDbTable : public DbContext {
public:
    // lockAttempts: how often a lock of the whole file is tried (-1: until it is had).
    explicit CDbTable(int lockAttempts = -1);
    ~CDbTable();
    CDbTable(const CDbTable&) = delete;
    CDbTable& operator=(const CDbTable&) = delete;

    // Opens the table at path, or creates it from the descriptions when it does not exist.
    // 0, -1 when the library reported an error (a damaged table is never replaced), or
    // kTableIsLink when a file of the table is not the folder's own (then nothing is opened).
    int OpenOrCreate(const char* path, int fieldCount, const DbFieldInfo* fields, const DbTagInfo* tags);
    // Appends one row: values 1 to the field count into fields 1 to the field count, and, when
    // memoField is given, the value after them into that memo field. 0 appended, 1 refused as a
    // duplicate key, -1 any other failure.
    int AppendFields(const CDbValues& values, const char* memoField = nullptr);
    // The seek key that the tag computes for these values (each value placed at its field's
    // width, at most 255 characters); empty when the table has no such tag.
    CString MakeTagKey(const char* tagName, const CDbValues& values);

    bool IsOpen() const { return m_dataFile != nullptr; }
    // The library's status of the opening (0, or why the table could not be opened or made).
    int OpenStatus() const { return m_openStatus; }
    // Whether the opening failed because the files cannot be opened for writing or made (they
    // are read-only, or held by another program).
    bool CannotBeWritten() const { return m_openStatus == DbErrOpen || m_openStatus == DbErrCreate; }
    // Writes what changed and flushes the files to the disc: 0, or -1 when that failed.
    int Flush();
    // The numbers of the live rows whose field holds the key (padded to the field's width), in
    // the order of the tag on that field.
    std::vector<uint32_t> RowsWhere(const char* tagName, const char* field, const CString& key);
    // Marks the rows of these numbers deleted, under a lock of the whole file.
    void DeleteRows(const std::vector<uint32_t>& rows);

    // Compacting under a lock of the whole file: 1 when it succeeded, else 0. Pack removes the
    // rows marked deleted; with the memo file, its unused memos go first.
    int Pack(bool withMemo);

protected:
    DbData m_dataFile;      // null until opened
    int m_fieldCount;       // the leading fields AppendFields assigns
    int m_openStatus = 0;
};

// A field's stored text without its trailing blanks.
CString DbFieldText(DbData data, const char* field);

// The key of values placed at the fields' widths (in the order of the tag's expression): each
// value at its field's place padded with blanks, a longer one cut by the next, the whole at
// most 255 characters.
CString BuildTagKey(const std::vector<int>& widths, const CDbValues& values);

// What a table shows when it cannot be opened or created: the plug-in's alert of one of its
// messages (a table made in a test records it instead).
typedef void (*CDbAlertProc)(UINT messageId);
