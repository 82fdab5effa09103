// One open data file with its memo file and index tags, its current record and record buffer.
// Every operation returns a library status (0, a positioning result, or a negative error).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "../include/dbase.h"
#include "DiskFile.h"
#include "MemoFile.h"
#include "TableHeader.h"
#include "Tag.h"

namespace dbase {

class DataFile;

// A field handle: stable for the file's lifetime, with the buffers its reads hand out.
struct Field {
    enum class Memo { Unread, Read, Changed };
    DataFile* owner = nullptr;
    size_t index = 0;
    std::string text;   // the last dbFieldStr
    std::string memo;   // the current record's memo text once read or assigned
    Memo memoState = Memo::Unread;
};

class DataFile {
public:
    explicit DataFile(DbContext* context) : m_context(context) {}
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Open: DbErrOpen with *missing set when the file does not exist. With the context's
    // readOnly set the files are opened for reading only, and nothing of them is written.
    int Open(const std::string& path, bool* missing);
    int Create(const std::string& path, const DbFieldInfo* fields, const DbTagInfo* tags);
    int Close();
    // Writes what changed and flushes the files to the disc.
    int Flush();
    // Defines the tags anew, builds their keys from the records and writes the index file.
    int CreateIndex(const DbTagInfo* tags);

    // A transaction: from its start, what changes in the data file changes a copy of it held
    // here; the commit puts that copy in the data file's place in one step, the rollback drops
    // it. Memos go to the memo file at once (one that no record of the data file names is
    // unused). Until the commit the data file on the disc is as it was.
    int TranStart();
    int TranCommit();
    int TranRollback();
    DbContext* Context() const { return m_context; }

    int LockAll();
    int Unlock();

    int AppendStart(bool useMemoEntries);
    void Blank();
    int Append();
    int Write();

    int Go(int32_t record);
    int Top();
    int Skip(int32_t count);
    int Seek(const std::string& key);
    bool Eof() const { return m_record == m_header.recordCount + 1; }
    uint32_t RecNo() const { return m_record; }
    uint32_t RecCount() const { return m_header.recordCount; }

    int Delete();
    int Recall();
    bool Deleted() const { return m_buffer[0] == '*'; }

    int FieldCount() const { return int(m_fields.size()); }
    Field* FieldAt(int number);
    Field* FieldNamed(const std::string& name);
    const FieldDef& Def(const Field* f) const { return m_header.fields[f->index]; }
    int Assign(Field* field, const char* text);
    const char* Text(Field* field);
    int MemoAssign(Field* field, const char* text);
    int MemoRead(Field* field, const std::string** text);

    Tag* TagNamed(const std::string& name);
    int Select(Tag* tag);

    int MemoCompress();
    int Pack();

private:
    int ReadHeader(bool* missing);
    int ParseFileHeader();
    // The header and the keys again as the data file on the disc holds them.
    int ReloadFromDisc();
    int WriteChanged();
    // A compression stopped after its new files were made: finished when the new data file
    // took the old one's place, else its new files are removed.
    void FinishCompression();
    // Puts the new bytes of the data file in place of the old in one step; the file is open
    // (and locked, when it was) afterwards in either case. *replaced tells whether the new bytes
    // took the old ones' place.
    int ReplaceDataFile(const std::vector<uint8_t>& bytes, bool* replaced = nullptr);
    int Reopen(bool relock);
    std::vector<uint8_t> HeaderBytes(uint32_t recordCount);
    int Ready();             // field handles made, no current record
    int OpenIndex();
    void RebuildTags();
    int WriteIndex();
    // Before the data file on the disc changes: an index file that matches it is marked as no
    // longer current, so that an opening after a stop builds its keys again.
    int BeforeChange();
    // The data file's bytes, from the disc or, in a transaction, from its copy.
    bool ReadData(uint64_t offset, void* into, size_t size);
    bool WriteData(uint64_t offset, const void* bytes, size_t size);
    int WriteHeader();
    int ReadRecord(uint32_t record, uint8_t* into);
    int WriteRecord(uint32_t record, const uint8_t* bytes);
    int Load(uint32_t record);
    int Leave();             // writes the changed record, or drops an append not made
    int WriteCurrent();
    int WriteMemos();
    void ToEof();
    void ToNone();
    void ResetMemos();
    uint64_t RecordOffset(uint32_t record) const;
    Tag* OrderTag() const { return m_selected; }
    bool Stamp();

    DbContext* m_context;
    std::string m_path;
    DiskFile m_file;
    std::unique_ptr<MemoFile> m_memo;
    TableHeader m_header;
    std::vector<Field> m_fields;
    std::vector<Tag> m_tags;
    Tag* m_selected = nullptr;
    bool m_indexLoaded = false;
    bool m_indexDirty = false;
    bool m_indexCurrentOnDisc = false;   // the index file holds the keys of the data file there
    bool m_readOnly = false;
    bool m_inTran = false;
    std::vector<uint8_t> m_image;        // the data file's copy in a transaction
    bool m_tranIndexDirty = false;       // m_indexDirty when the transaction started

    std::vector<uint8_t> m_buffer;
    uint32_t m_record = 0;
    bool m_changed = false;
    bool m_appending = false;
    bool m_headerDirty = false;
    bool m_locked = false;
};

}  // namespace dbase
