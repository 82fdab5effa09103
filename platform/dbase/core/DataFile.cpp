/*
 * Keeps a table of fixed-length records that follow a header, with an optional memo file for long
 * text and an optional index file holding tags, which are sorted keys over the records. One record
 * at a time is loaded into m_buffer. Edits set m_changed and are written by Leave, which runs
 * before every move. A new record is built between AppendStart and Append. Tags live in memory:
 * they are loaded from the index file when it is current, rebuilt from the records otherwise, and
 * written back by WriteIndex. BeforeChange marks the index file stale before the first direct data
 * write. Inside a transaction, ReadData and WriteData work on m_image, a copy of the data file
 * that replaces the file on commit. Pack and MemoCompress also write whole new files, and
 * FinishCompression completes or undoes an interrupted compression when the table is opened for
 * writing.
 */
#include "DataFile.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "IndexFormat.h"

namespace dbase {

namespace {
// Sits one byte past the last record. Create, Append, Pack, MemoCompress and TranCommit each put
// it there, and TranStart fills the image's extra byte with it.
const uint8_t kEndOfFile = 0x1A;
const char* const kMemoExtension = ".dbt";
const char* const kIndexExtension = ".tdx";
// A compression's new data and memo files, beside the old ones until they take their place.
const char* const kNextSuffix = ".next";
// A compression's new memo file while it is being written.
const char* const kTempSuffix = ".tmp";

// Returns false, leaving *t untouched, when the attributes cannot be read. OpenIndex then counts
// the index as not current.
bool LastWrite(const std::string& path, FILETIME* t)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
    *t = a.ftLastWriteTime;
    return true;
}

// The memo's first block from the record's text: blank is no memo.
bool BlockOf(const uint8_t* p, int width, uint32_t* block)
{
    // Blanks and NULs before the digits are skipped, and the first one after a digit ends the
    // number. For example, "  12  " gives 12, "1 2" gives 1, and an all-blank field gives 0 (no
    // memo). Any other character gives false.
    uint64_t n = 0;
    bool digits = false;
    for (int i = 0; i < width; ++i) {
        char c = char(p[i]);
        if (c == ' ' || c == '\0') {
            if (digits) break;
            continue;
        }
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint64_t(c - '0');
        // Checked after each digit, so n never exceeds ten times the 32-bit limit and cannot
        // overflow the 64-bit sum. A value past 4294967295 is refused.
        if (n > 0xffffffffu) return false;
        digits = true;
    }
    *block = uint32_t(n);
    return true;
}

void PutBlock(uint8_t* p, int width, uint32_t block)
{
    char text[16];
    // Right-aligns the number in width columns. For example, width 10 and block 7 give nine spaces
    // then '7'.
    snprintf(text, sizeof text, "%*u", width, block);
    memcpy(p, text, size_t(width));
}

// The tags of the descriptions (an array ended by an entry without a name) over the fields.
int DefineTags(const DbTagInfo* tags, const std::vector<FieldDef>& fields, std::vector<Tag>* defined)
{
    // Stops at a null array or at the first entry with a null name. Null expressions and filters
    // become empty strings. The first Define error is returned, and a repeated name gives
    // DbErrTag. On failure *defined holds only the tags before that point, and both callers
    // discard it.
    for (const DbTagInfo* ti = tags; ti && ti->name; ++ti) {
        TagDef d;
        d.name = ti->name;
        d.expression = ti->expression ? ti->expression : "";
        d.filter = ti->filter ? ti->filter : "";
        d.unique = ti->unique != 0;
        d.descending = ti->descending != 0;
        Tag t;
        int r = t.Define(d, fields);
        if (r != DbSuccess) return r;
        for (const Tag& other : *defined)
            if (other.Def().name == t.Def().name) return DbErrTag;
        defined->push_back(std::move(t));
    }
    return DbSuccess;
}
}  // namespace

// Close rolls back an open transaction and writes pending changes, so destruction does too, but
// only when the data file is open.
DataFile::~DataFile()
{
    if (m_file.IsOpen()) Close();
}

uint64_t DataFile::RecordOffset(uint32_t record) const
{
    // Records are numbered from 1. For example, headerLength 65, recordLength 11 and record 3 give
    // 65 + 2*11 = 87. RecordOffset(recordCount + 1) is where the end-of-file byte goes.
    return uint64_t(m_header.headerLength) + uint64_t(record - 1) * m_header.recordLength;
}

// ---------------------------------------------------------------------------- opening

int DataFile::ReadHeader(bool* missing)
{
    // An opening for reading uses Reading mode and never writes. Otherwise the file must already
    // exist; *missing is set by Open.
    if (!m_file.Open(m_path, m_readOnly ? OpenMode::Reading : OpenMode::Existing, missing)) return DbErrOpen;
    return ParseFileHeader();
}

// Reads in two steps. The fixed prologue gives the header length, then that many bytes are read
// and parsed. A header longer than the file, or a record count the file is too short to hold,
// gives DbErrDamaged.
int DataFile::ParseFileHeader()
{
    uint8_t prologue[kTableHeaderSize];
    uint16_t headerLength, recordLength;
    uint64_t size = 0;
    if (!m_file.Size(&size) || !m_file.ReadAt(0, prologue, sizeof prologue) ||
        !ReadPrologue(prologue, sizeof prologue, &headerLength, &recordLength) || headerLength > size)
        return DbErrDamaged;
    std::vector<uint8_t> bytes(headerLength);
    std::string why;
    if (!m_file.ReadAt(0, bytes.data(), bytes.size()) || !ParseHeader(bytes.data(), bytes.size(), &m_header, &why))
        return DbErrDamaged;
    // Every record the header counts must be in the file.
    if (uint64_t(m_header.headerLength) + uint64_t(m_header.recordCount) * m_header.recordLength > size)
        return DbErrDamaged;
    return DbSuccess;
}

// Completes or undoes what MemoCompress left. MemoCompress writes .tmp and the data .next file,
// renames .tmp to the memo .next, moves the data .next over the data file, then moves the memo
// .next over the memo file. So a memo .next without a data .next means the data move happened and
// the memo must follow. If both exist, or only the data .next, the old files are still whole and
// the leftovers are deleted. A .tmp is always deleted.
void DataFile::FinishCompression()
{
    const std::string memoPath = WithExtension(m_path, kMemoExtension);
    const std::string dataNext = m_path + kNextSuffix, memoNext = memoPath + kNextSuffix;
    const std::string memoTemp = memoPath + kTempSuffix;
    // Only files of the library's own under these names are a compression's: a link there is
    // none (the library makes no links), and goes without its target being touched.
    for (const std::string& name : {dataNext, memoNext, memoTemp})
        if (FileExists(name) && !IsOwnFile(name)) ClearOwnName(name);
    bool memoReady = FileExists(memoNext);
    if (memoReady && !FileExists(dataNext)) {
        // The new data file is in place: its memo file follows.
        MoveReplacing(memoNext, memoPath);
    } else {
        if (memoReady) DeleteOwnFile(memoNext);
        if (FileExists(dataNext)) DeleteOwnFile(dataNext);
    }
    if (FileExists(memoTemp)) DeleteOwnFile(memoTemp);
}

// Compression leftovers are settled before the header is read, since the data file may be the one
// just moved in. On any failure the memo and data files are closed again and the error is
// returned. Ready runs only on success.
int DataFile::Open(const std::string& path, bool* missing)
{
    m_path = path;
    *missing = false;
    m_readOnly = m_context->readOnly != 0;
    if (!m_readOnly) FinishCompression();
    int r = ReadHeader(missing);
    if (r == DbSuccess && m_header.hasMemo) {
        m_memo.reset(new MemoFile);
        r = m_memo->Open(WithExtension(path, kMemoExtension), m_readOnly ? OpenMode::Reading : OpenMode::Existing);
    }
    // With autoOpen set, a damaged or unopenable index fails the whole opening.
    if (r == DbSuccess && m_context->autoOpen) r = OpenIndex();
    if (r != DbSuccess) {
        m_memo.reset();
        m_file.Close();
        return r;
    }
    return Ready();
}

// Gives each header field one Field that knows its owner and its position in m_header.fields.
// ToNone then leaves no current record.
int DataFile::Ready()
{
    m_fields.resize(m_header.fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i].owner = this;
        m_fields[i].index = i;
    }
    ToNone();
    return DbSuccess;
}

// Reads the whole index file (at most 0x7fffffff bytes) at once. Each stored tag is defined again
// against the current fields, and a key-length mismatch drops all tags with DbErrDamaged. Stored
// keys are used only when the file is current; otherwise the tags are rebuilt and marked for
// writing.
int DataFile::OpenIndex()
{
    std::string indexPath = WithExtension(m_path, kIndexExtension);
    DiskFile f;
    // Without its index file (or with a link that leads nowhere in its place) the table opens
    // without tags.
    if (!f.Open(indexPath, OpenMode::Reading)) return FileExists(indexPath) ? DbErrOpen : DbSuccess;
    uint64_t size = 0;
    if (!f.Size(&size) || size > 0x7fffffff) return DbErrDamaged;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    IndexContents c;
    if (!f.ReadAt(0, bytes.data(), bytes.size()) || !ParseIndex(bytes.data(), bytes.size(), &c)) return DbErrDamaged;
    f.Close();

    // Keys written before the data file last changed (a writer that stopped before it wrote
    // its index) are built again from the records.
    FILETIME dataTime, indexTime;
    // Current needs the file's own flag, the same record count, and a data file written no later
    // than the index. CompareFileTime returns 1 when the data file is newer, and unreadable times
    // also count as not current.
    bool current = c.current && c.recordCount == m_header.recordCount && LastWrite(m_path, &dataTime) &&
                   LastWrite(indexPath, &indexTime) && CompareFileTime(&dataTime, &indexTime) <= 0;
    m_tags.resize(c.tags.size());
    for (size_t i = 0; i < c.tags.size(); ++i) {
        if (m_tags[i].Define(c.tags[i].def, m_header.fields) != DbSuccess ||
            m_tags[i].KeyLength() != c.tags[i].keyLength) {
            m_tags.clear();
            return DbErrDamaged;
        }
        // A failed Load turns later tags to rebuilding too. RebuildTags clears and refills every
        // tag, so tags loaded before the failure are redone as well.
        if (current && !m_tags[i].Load(std::move(c.tags[i].entries), m_header.recordCount)) current = false;
    }
    m_indexLoaded = true;
    m_indexCurrentOnDisc = current;
    if (!current) {
        RebuildTags();
        m_indexDirty = true;
    }
    return DbSuccess;
}

// Refused inside a transaction. A pending edit is written first. The new tags replace all old
// ones, are filled from the records, and are written unless the table was opened for reading.
int DataFile::CreateIndex(const DbTagInfo* tags)
{
    if (m_inTran) return DbErrArgument;
    int r = Leave();
    if (r < 0) return r;
    std::vector<Tag> defined;
    if ((r = DefineTags(tags, m_header.fields, &defined)) != DbSuccess) return r;
    // m_selected points into m_tags, which the move below replaces, so the selection is cleared.
    m_selected = nullptr;
    m_tags = std::move(defined);
    m_indexLoaded = true;
    m_indexCurrentOnDisc = false;
    RebuildTags();
    m_indexDirty = true;
    // Opened for reading, the keys serve this opening alone.
    return m_readOnly ? DbSuccess : WriteIndex();
}

// Records that cannot be read are skipped and get no keys. Reads go through ReadData, so inside a
// transaction they come from m_image. Each tag is sorted once, after all keys are added.
void DataFile::RebuildTags()
{
    for (Tag& t : m_tags) t.Clear();
    std::vector<uint8_t> bytes(m_header.recordLength);
    for (uint32_t r = 1; r <= m_header.recordCount; ++r) {
        if (ReadRecord(r, bytes.data()) != DbSuccess) continue;
        for (Tag& t : m_tags) t.Add(r, bytes.data());
    }
    for (Tag& t : m_tags) t.Sort();
}

// Every field name and tag is checked before any file is touched. Names must normalise and be
// unique, 'C' widths must be 1 to 254, 'M' takes kMemoWidth, any other type is refused, and at
// least one field is needed. Then the header and the end-of-file byte are written, the memo file
// is created or an old one deleted, and the index is written or a stale one deleted.
int DataFile::Create(const std::string& path, const DbFieldInfo* fields, const DbTagInfo* tags)
{
    m_path = path;
    TableHeader h;
    for (const DbFieldInfo* fi = fields; fi && fi->name; ++fi) {
        FieldDef f;
        if (!NormaliseName(fi->name, &f.name)) return DbErrField;
        for (const FieldDef& other : h.fields)
            if (other.name == f.name) return DbErrField;
        f.type = char(fi->type);
        if (f.type == 'C') {
            if (fi->width < 1 || fi->width > 254) return DbErrField;
            f.width = fi->width;
        } else if (f.type == 'M') {
            f.width = int(kMemoWidth);
        } else {
            return DbErrField;
        }
        h.fields.push_back(f);
    }
    if (h.fields.empty()) return DbErrField;
    LayOut(&h);

    std::vector<Tag> defined;
    int r = DefineTags(tags, h.fields, &defined);
    if (r != DbSuccess) return r;

    // With safety set, an existing table is left alone and DbErrExists returned, before
    // OpenMode::New could replace it.
    if (m_context->safety && FileExists(path)) return DbErrExists;
    m_header = h;
    if (!m_file.Open(path, OpenMode::New)) return DbErrCreate;
    // Makes WriteHeader write the whole header, field descriptions included, rather than only the
    // table header.
    m_headerDirty = true;
    if (WriteHeader() != DbSuccess || !m_file.WriteAt(m_header.headerLength, &kEndOfFile, 1)) return DbErrWrite;

    std::string memoPath = WithExtension(path, kMemoExtension);
    std::string indexPath = WithExtension(path, kIndexExtension);
    if (m_header.hasMemo) {
        m_memo.reset(new MemoFile);
        r = m_memo->Create(memoPath);
        if (r != DbSuccess) return r;
    } else {
        DeleteOwnFile(memoPath);
    }
    m_tags = std::move(defined);
    m_indexLoaded = true;
    m_indexDirty = true;
    if (m_tags.empty()) DeleteOwnFile(indexPath);
    else if (WriteIndex() != DbSuccess) return DbErrCreate;

    return Ready();
}

// ---------------------------------------------------------------------------- writing

bool DataFile::Stamp()
{
    // Sets the header date to today's local date. Returns true when that differs from the date it
    // held.
    SYSTEMTIME now;
    GetLocalTime(&now);
    bool changed = m_header.year != now.wYear || m_header.month != now.wMonth || m_header.day != now.wDay;
    m_header.year = now.wYear;
    m_header.month = now.wMonth;
    m_header.day = now.wDay;
    return changed;
}

// Goes through WriteData, so inside a transaction the header lands in m_image. Once written in
// full, later calls write only the first kTableHeaderSize bytes.
int DataFile::WriteHeader()
{
    Stamp();
    std::vector<uint8_t> bytes = FormatHeader(m_header);
    // Only the 32-byte table header changes after creation.
    size_t n = m_file.IsOpen() && !m_headerDirty ? kTableHeaderSize : bytes.size();
    if (!WriteData(0, bytes.data(), n)) return DbErrWrite;
    m_headerDirty = false;
    return DbSuccess;
}

// With no tags nothing is written and the dirty flag is dropped. Otherwise the whole index is
// formatted with the current record count and replaces the file. Only success makes the on-disc
// index current.
int DataFile::WriteIndex()
{
    // A transaction's keys wait for its commit; opened for reading, nothing is written.
    if (!m_indexLoaded || !m_indexDirty || m_inTran || m_readOnly) return DbSuccess;
    std::string indexPath = WithExtension(m_path, kIndexExtension);
    if (m_tags.empty()) {
        m_indexDirty = false;
        return DbSuccess;
    }
    std::vector<uint8_t> bytes = FormatIndex(m_tags, m_header.recordCount);
    if (!ReplaceFile(indexPath, bytes.data(), bytes.size())) return DbErrWrite;
    m_indexDirty = false;
    m_indexCurrentOnDisc = true;
    return DbSuccess;
}

// Runs before each direct data write. The first write after the index became current overwrites
// the start of the index file with kStaleIndexMark. m_indexCurrentOnDisc then stays false, so
// later writes skip this until WriteIndex writes the index again. A failed mark stops the data
// write.
int DataFile::BeforeChange()
{
    if (!m_indexCurrentOnDisc) return DbSuccess;
    std::string indexPath = WithExtension(m_path, kIndexExtension);
    // An index that is not the folder's own file is none of this table's: nothing to mark.
    if (IsOwnFile(indexPath)) {
        DiskFile f;
        if (!f.Open(indexPath, OpenMode::Existing) || !f.WriteAt(0, kStaleIndexMark, sizeof kStaleIndexMark))
            return DbErrWrite;
    }
    m_indexCurrentOnDisc = false;
    return DbSuccess;
}

// Inside a transaction, reads come from m_image. The bounds test subtracts rather than adds, so a
// large offset plus size cannot wrap past the check.
bool DataFile::ReadData(uint64_t offset, void* into, size_t size)
{
    if (!m_inTran) return m_file.ReadAt(offset, into, size);
    if (offset > m_image.size() || size > m_image.size() - offset) return false;
    memcpy(into, m_image.data() + offset, size);
    return true;
}

// Inside a transaction the image grows as needed, for example for a record appended past its end.
// Outside, the index is marked stale before the data file changes.
bool DataFile::WriteData(uint64_t offset, const void* bytes, size_t size)
{
    if (m_inTran) {
        if (offset + size > m_image.size()) m_image.resize(size_t(offset + size));
        memcpy(m_image.data() + offset, bytes, size);
        return true;
    }
    return BeforeChange() == DbSuccess && m_file.WriteAt(offset, bytes, size);
}

int DataFile::ReadRecord(uint32_t record, uint8_t* into)
{
    return ReadData(RecordOffset(record), into, m_header.recordLength) ? DbSuccess : DbErrRead;
}

int DataFile::WriteRecord(uint32_t record, const uint8_t* bytes)
{
    return WriteData(RecordOffset(record), bytes, m_header.recordLength) ? DbSuccess : DbErrWrite;
}

// Each changed memo field is settled into m_buffer. An empty memo blanks the block field. Other
// text is appended to the memo file as new blocks, and the first block's number goes into the
// buffer. Old blocks stay until MemoCompress copies only those in use. Memo writes go straight to
// the memo file, even inside a transaction.
int DataFile::WriteMemos()
{
    for (Field& f : m_fields) {
        if (f.memoState != Field::Memo::Changed) continue;
        const FieldDef& d = m_header.fields[f.index];
        if (f.memo.empty()) {
            memset(&m_buffer[size_t(d.offset)], ' ', size_t(d.width));
        } else {
            uint32_t block = 0;
            int r = m_memo->Append(f.memo, &block);
            if (r != DbSuccess) return r;
            PutBlock(&m_buffer[size_t(d.offset)], d.width, block);
        }
        f.memoState = Field::Memo::Read;
    }
    return DbSuccess;
}

// An append is written by Append, not here. A change to no record or to end-of-file is dropped.
// Every tag's unique check runs before anything is written, so a refusal returns the context's
// uniqueResult with nothing changed on disc.
int DataFile::WriteCurrent()
{
    if (!m_changed || m_appending) return DbSuccess;
    if (m_record < 1 || m_record > m_header.recordCount) {
        m_changed = false;
        return DbSuccess;
    }
    for (Tag& t : m_tags)
        if (t.Refuses(t.KeyOf(m_buffer.data()), m_record)) return m_context->uniqueResult;
    int r = WriteMemos();
    if (r == DbSuccess) r = WriteRecord(m_record, m_buffer.data());
    if (r != DbSuccess) return r;
    for (Tag& t : m_tags) t.Update(m_record, m_buffer.data());
    m_indexDirty = true;
    m_changed = false;
    return DbSuccess;
}

// Every move calls this first. A pending edit is written; an unfinished append is dropped.
int DataFile::Leave()
{
    if (m_appending) {
        // An append that was started but not made is dropped.
        m_appending = false;
        m_changed = false;
        return DbSuccess;
    }
    return WriteCurrent();
}

int DataFile::Write()
{
    return WriteCurrent();
}

// Writes the current record, then the header if still dirty, then the index. An error from the
// record stops the rest.
int DataFile::WriteChanged()
{
    int r = WriteCurrent();
    if (r < 0) return r;
    if (m_headerDirty && WriteHeader() != DbSuccess) return DbErrWrite;
    return WriteIndex();
}

int DataFile::Flush()
{
    int r = WriteChanged();
    if (r < 0) return r;
    // Opened for reading nothing was written; a transaction's changes wait for its commit.
    if (m_readOnly) return DbSuccess;
    // Inside a transaction the data file is untouched until commit, so it is not flushed. The memo
    // file still is, since memo writes bypass the image.
    if ((!m_inTran && !m_file.FlushToDisc()) || (m_memo && !m_memo->FlushToDisc())) return DbErrWrite;
    return DbSuccess;
}

// An open transaction is rolled back first, so its changes are lost. The lock is released and both
// files are closed even when the final writes fail.
int DataFile::Close()
{
    if (m_inTran) TranRollback();
    int r = WriteChanged();
    Unlock();
    m_memo.reset();
    m_file.Close();
    return r < 0 ? r : DbSuccess;
}

int DataFile::LockAll()
{
    if (!m_file.Lock(m_context->lockAttempts)) return DbErrLock;
    m_locked = true;
    return DbSuccess;
}

int DataFile::Unlock()
{
    if (m_locked) m_file.Unlock();
    m_locked = false;
    return DbSuccess;
}

// ---------------------------------------------------------------------------- appending

int DataFile::AppendStart(bool useMemoEntries)
{
    // A pending edit is written first. The new record starts as a copy of the current one, or as
    // blanks at end-of-file or with no record, and its deletion flag is cleared.
    int r = Leave();
    if (r < 0) return r;
    if (Eof() || m_record == 0) Blank();
    m_buffer[0] = ' ';
    for (Field& f : m_fields) {
        const FieldDef& d = m_header.fields[f.index];
        if (d.type != 'M') continue;
        // Marking the memo Changed makes WriteMemos append a fresh copy, so the two records never
        // share memo blocks.
        if (useMemoEntries) {
            // The new record gets its own copy of the memo when it is appended.
            const std::string* text = nullptr;
            // A memo that cannot be read is still marked Changed, so the new record gets an empty
            // memo.
            if (MemoRead(&f, &text) != DbSuccess) f.memo.clear();
            f.memoState = Field::Memo::Changed;
        } else {
            f.memo.clear();
            f.memoState = Field::Memo::Read;
            memset(&m_buffer[size_t(d.offset)], ' ', size_t(d.width));
        }
    }
    m_appending = true;
    // Blank above sets m_changed; it is cleared because the append itself holds the pending
    // record.
    m_changed = false;
    return DbSuccess;
}

void DataFile::Blank()
{
    std::fill(m_buffer.begin(), m_buffer.end(), uint8_t(' '));
    for (Field& f : m_fields) {
        f.memo.clear();
        f.memoState = Field::Memo::Read;
    }
    m_changed = true;
}

// The new record is number recordCount + 1. A unique refusal ends the append. Tags are updated,
// and the record made current, only after the header count is written.
int DataFile::Append()
{
    if (!m_appending) return DbErrRecord;
    uint32_t record = m_header.recordCount + 1;
    for (Tag& t : m_tags) {
        if (t.Refuses(t.KeyOf(m_buffer.data()), record)) {
            m_appending = false;
            m_changed = false;
            return m_context->uniqueResult;
        }
    }
    int r = WriteMemos();
    // The record and the end-of-file byte first, then the count: a writer stopped in between
    // leaves a file whose header still counts only whole records.
    if (r == DbSuccess) r = WriteRecord(record, m_buffer.data());
    // RecordOffset(record + 1) is the byte just past the new record.
    if (r == DbSuccess && !WriteData(RecordOffset(record + 1), &kEndOfFile, 1)) r = DbErrWrite;
    if (r != DbSuccess) return r;
    m_header.recordCount = record;
    if (WriteHeader() != DbSuccess) {
        // The header still counts the records before: so does the file.
        m_header.recordCount = record - 1;
        return DbErrWrite;
    }
    for (Tag& t : m_tags) t.Update(record, m_buffer.data());
    m_indexDirty = true;
    m_appending = false;
    m_changed = false;
    m_record = record;
    return DbSuccess;
}

// ---------------------------------------------------------------------------- positioning

void DataFile::ResetMemos()
{
    // Unread makes MemoRead fetch each memo from the memo file only when asked.
    for (Field& f : m_fields) {
        f.memo.clear();
        f.memoState = Field::Memo::Unread;
    }
}

// End-of-file is record recordCount + 1, with a blank buffer and empty memos that need no reading.
void DataFile::ToEof()
{
    m_buffer.assign(m_header.recordLength, uint8_t(' '));
    m_record = m_header.recordCount + 1;
    m_changed = false;
    for (Field& f : m_fields) {
        f.memo.clear();
        f.memoState = Field::Memo::Read;
    }
}

// Record 0 means no current record, which Skip, Delete, Recall and Assign refuse.
void DataFile::ToNone()
{
    ToEof();
    m_record = 0;
}

// A read failure leaves no current record rather than a half-loaded buffer.
int DataFile::Load(uint32_t record)
{
    m_buffer.resize(m_header.recordLength);
    int r = ReadRecord(record, m_buffer.data());
    if (r != DbSuccess) {
        ToNone();
        return r;
    }
    m_record = record;
    m_changed = false;
    ResetMemos();
    return DbSuccess;
}

// Works on physical record numbers whatever tag orders the table. An out-of-range number returns
// DbErrRecord after the pending edit is written.
int DataFile::Go(int32_t record)
{
    int r = Leave();
    if (r < 0) return r;
    if (record < 1 || uint32_t(record) > m_header.recordCount) return DbErrRecord;
    return Load(uint32_t(record));
}

// Goes to the order tag's first entry, or to record 1 without one. An empty tag or table gives
// end-of-file and DbEof.
int DataFile::Top()
{
    int r = Leave();
    if (r < 0) return r;
    if (Tag* t = OrderTag()) {
        if (t->Entries().empty()) {
            ToEof();
            return DbEof;
        }
        return Load(t->Entries().front().record);
    }
    if (m_header.recordCount == 0) {
        ToEof();
        return DbEof;
    }
    return Load(1);
}

// With a tag, steps through its entries. From end-of-file, size 5 and count -1 give target 4, the
// last entry. Without a tag, steps through physical records: record 3 and count 2 give target 4,
// which loads record 5. A target past the end gives end-of-file. One before the start loads the
// first entry and returns DbBof.
int DataFile::Skip(int32_t count)
{
    int r = Leave();
    if (r < 0) return r;
    if (m_record == 0) return DbErrRecord;
    int64_t target, size;
    Tag* t = OrderTag();
    if (t) {
        size = int64_t(t->Entries().size());
        if (Eof()) {
            target = size + count;
        } else {
            size_t pos = t->PositionOf(t->KeyOf(m_buffer.data()), m_record);
            bool member = pos < t->Entries().size() && t->Entries()[pos].record == m_record;
            // From a record the tag does not hold, the next entry is one step forward.
            target = int64_t(pos) + count - (member || count <= 0 ? 0 : 1);
        }
    } else {
        size = int64_t(m_header.recordCount);
        target = int64_t(m_record) - 1 + count;
    }
    if (target >= size) {
        ToEof();
        return DbEof;
    }
    bool before = target < 0;
    if (before) target = 0;
    if (size == 0) {
        ToEof();
        return DbEof;
    }
    r = Load(t ? t->Entries()[size_t(target)].record : uint32_t(target + 1));
    if (r != DbSuccess) return r;
    return before ? DbBof : DbSuccess;
}

// Uses the selected tag, or the first tag. A position past the last entry gives end-of-file.
// Otherwise the found record is loaded, and DbAfter reports that its key did not match.
int DataFile::Seek(const std::string& key)
{
    int r = Leave();
    if (r < 0) return r;
    Tag* t = m_selected ? m_selected : (m_tags.empty() ? nullptr : &m_tags.front());
    if (!t) return DbErrTag;
    size_t pos = t->Find(key);
    if (pos >= t->Entries().size()) {
        ToEof();
        return DbEof;
    }
    bool found = t->Matches(pos, key);
    r = Load(t->Entries()[pos].record);
    if (r != DbSuccess) return r;
    return found ? DbSuccess : DbAfter;
}

// Only the flag byte changes; the record is written on the next Leave or Write. This works on a
// record being appended too.
int DataFile::Delete()
{
    if (!m_appending && (m_record == 0 || Eof())) return DbErrRecord;
    if (m_buffer[0] != '*') {
        m_buffer[0] = '*';
        m_changed = true;
    }
    return DbSuccess;
}

int DataFile::Recall()
{
    if (!m_appending && (m_record == 0 || Eof())) return DbErrRecord;
    if (m_buffer[0] != ' ') {
        m_buffer[0] = ' ';
        m_changed = true;
    }
    return DbSuccess;
}

// ---------------------------------------------------------------------------- fields

Field* DataFile::FieldAt(int number)
{
    // Field numbers start at 1.
    if (number < 1 || number > FieldCount()) return nullptr;
    return &m_fields[size_t(number - 1)];
}

Field* DataFile::FieldNamed(const std::string& name)
{
    std::string n;
    if (!NormaliseName(name, &n)) return nullptr;
    for (Field& f : m_fields)
        if (m_header.fields[f.index].name == n) return &f;
    return nullptr;
}

// Text longer than the width is cut, and shorter text is padded with blanks. For example, width 5
// and "ab" give "ab   ".
int DataFile::Assign(Field* field, const char* text)
{
    const FieldDef& d = Def(field);
    if (d.type == 'M') return MemoAssign(field, text);
    if (!m_appending && (m_record == 0 || Eof())) return DbErrRecord;
    size_t n = std::min(strlen(text), size_t(d.width));
    uint8_t* p = &m_buffer[size_t(d.offset)];
    memcpy(p, text, n);
    memset(p + n, ' ', size_t(d.width) - n);
    m_changed = true;
    return DbSuccess;
}

// The pointer stays valid until the next Text call on the same field.
const char* DataFile::Text(Field* field)
{
    const FieldDef& d = Def(field);
    field->text.assign(reinterpret_cast<const char*>(&m_buffer[size_t(d.offset)]), size_t(d.width));
    return field->text.c_str();
}

int DataFile::MemoAssign(Field* field, const char* text)
{
    if (Def(field).type != 'M') return DbErrMemo;
    if (!m_appending && (m_record == 0 || Eof())) return DbErrRecord;
    field->memo = StorableMemo(text);
    field->memoState = Field::Memo::Changed;
    m_changed = true;
    return DbSuccess;
}

// *text always points at the field's memo, even on error. Only the first read after a record is
// loaded goes to the memo file. An unreadable block field gives DbErrDamaged and leaves the state
// Unread. Block 0 is an empty memo.
int DataFile::MemoRead(Field* field, const std::string** text)
{
    const FieldDef& d = Def(field);
    if (d.type != 'M') return DbErrMemo;
    *text = &field->memo;
    if (field->memoState != Field::Memo::Unread) return DbSuccess;
    uint32_t block = 0;
    if (!BlockOf(&m_buffer[size_t(d.offset)], d.width, &block)) return DbErrDamaged;
    field->memoState = Field::Memo::Read;
    if (block == 0) {
        field->memo.clear();
        return DbSuccess;
    }
    return m_memo->Read(block, &field->memo);
}

// ---------------------------------------------------------------------------- tags

Tag* DataFile::TagNamed(const std::string& name)
{
    std::string n;
    if (!NormaliseName(name, &n)) return nullptr;
    for (Tag& t : m_tags)
        if (t.Def().name == n) return &t;
    return nullptr;
}

// Only a tag of this table can be chosen; null clears the selection.
int DataFile::Select(Tag* tag)
{
    if (tag) {
        bool ours = false;
        for (Tag& t : m_tags) ours = ours || &t == tag;
        if (!ours) return DbErrTag;
    }
    m_selected = tag;
    return DbSuccess;
}

// ---------------------------------------------------------------------------- compacting

std::vector<uint8_t> DataFile::HeaderBytes(uint32_t recordCount)
{
    // Also stamps m_header's own date, so the copy and the table agree.
    TableHeader h = m_header;
    h.recordCount = recordCount;
    Stamp();
    h.year = m_header.year;
    h.month = m_header.month;
    h.day = m_header.day;
    return FormatHeader(h);
}

// Used after a file replacement. The lock is taken again when asked, and a lock failure leaves
// m_locked false.
int DataFile::Reopen(bool relock)
{
    bool missing = false;
    if (!m_file.Open(m_path, OpenMode::Existing, &missing)) return DbErrOpen;
    if (m_header.hasMemo) {
        m_memo.reset(new MemoFile);
        int r = m_memo->Open(WithExtension(m_path, kMemoExtension));
        if (r != DbSuccess) return r;
    }
    if (relock && !m_file.Lock(m_context->lockAttempts)) {
        m_locked = false;
        return DbErrLock;
    }
    return DbSuccess;
}

// *replaced tells the caller whether the disc file changed. A failed replacement returns
// DbErrWrite even if reopening succeeds.
int DataFile::ReplaceDataFile(const std::vector<uint8_t>& bytes, bool* replaced)
{
    // The file cannot be moved over while it is open here.
    bool locked = m_locked;
    m_memo.reset();
    m_file.Close();
    bool moved = ReplaceFile(m_path, bytes.data(), bytes.size());
    if (replaced) *replaced = moved;
    int r = Reopen(locked);
    return !moved ? DbErrWrite : r;
}

// Drops records flagged '*'; their memo blocks are not touched. The new file is the header with
// the kept count, the kept records and the end-of-file byte. Record numbers change, so there is no
// current record afterward and the tags are rebuilt.
int DataFile::Pack()
{
    if (m_inTran) return DbErrArgument;
    if (m_readOnly) return DbErrWrite;
    int r = Leave();
    if (r < 0) return r;
    // The records kept are written to a new file that takes the old one's place.
    std::vector<uint8_t> out;
    std::vector<uint8_t> bytes(m_header.recordLength);
    uint32_t kept = 0;
    for (uint32_t i = 1; i <= m_header.recordCount; ++i) {
        r = ReadRecord(i, bytes.data());
        if (r != DbSuccess) return r;
        if (bytes[0] == '*') continue;
        ++kept;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> whole = HeaderBytes(kept);
    whole.insert(whole.end(), out.begin(), out.end());
    whole.push_back(kEndOfFile);
    ToNone();
    // ReplaceDataFile does not go through WriteData, so the index is marked stale here.
    if ((r = BeforeChange()) != DbSuccess) return r;
    r = ReplaceDataFile(whole);
    if (r != DbSuccess) return r;
    m_header.recordCount = kept;
    // HeaderBytes already wrote a complete header into the new file.
    m_headerDirty = false;
    RebuildTags();
    m_indexDirty = true;
    return WriteIndex();
}

// Refused inside a transaction or when opened for reading. A table without memos is left as it is.
int DataFile::MemoCompress()
{
    if (m_inTran) return DbErrArgument;
    if (m_readOnly) return DbErrWrite;
    int r = Leave();
    if (r < 0) return r;
    if (!m_header.hasMemo) return DbSuccess;
    std::string memoPath = WithExtension(m_path, kMemoExtension);
    std::string memoTemp = memoPath + kTempSuffix;
    std::string memoNext = memoPath + kNextSuffix;
    std::string dataNext = m_path + kNextSuffix;
    // Every memo in use (records marked deleted included: they may be recalled) is copied to a
    // new memo file, and every record, with its new block numbers, to a new data file. The two
    // take the old ones' places in an order that a later opening can finish or undo: the new
    // memo file is named as ready only once the new data file is whole, and the data file moves
    // first.
    std::vector<uint8_t> whole = HeaderBytes(m_header.recordCount);
    {
        MemoFile fresh;
        r = fresh.Create(memoTemp, OpenMode::Replacing);
        std::vector<uint8_t> bytes(m_header.recordLength);
        std::string text;
        for (uint32_t i = 1; i <= m_header.recordCount && r == DbSuccess; ++i) {
            if ((r = ReadRecord(i, bytes.data())) != DbSuccess) break;
            for (const FieldDef& d : m_header.fields) {
                uint32_t block = 0;
                // Non-memo fields, blank block fields and unreadable ones are skipped, leaving
                // those bytes as read.
                if (d.type != 'M' || !BlockOf(&bytes[size_t(d.offset)], d.width, &block) || block == 0) continue;
                // The break leaves only the field loop. The record is still added, and the outer
                // condition then stops the loop.
                if ((r = m_memo->Read(block, &text)) != DbSuccess || (r = fresh.Append(text, &block)) != DbSuccess)
                    break;
                PutBlock(&bytes[size_t(d.offset)], d.width, block);
            }
            whole.insert(whole.end(), bytes.begin(), bytes.end());
        }
        if (r == DbSuccess && !fresh.FlushToDisc()) r = DbErrWrite;
    }
    whole.push_back(kEndOfFile);
    if (r == DbSuccess && !WriteWholeFile(dataNext, whole.data(), whole.size())) r = DbErrWrite;
    // Up to here the old files are untouched, so deleting the memo .tmp is enough to undo.
    if (r != DbSuccess) {
        DeleteOwnFile(memoTemp);
        return r;
    }
    TestStep("compress-written");
    if (!MoveReplacing(memoTemp, memoNext)) {
        DeleteOwnFile(memoTemp);
        DeleteOwnFile(dataNext);
        return DbErrWrite;
    }
    TestStep("compress-ready");
    bool locked = m_locked;
    ToNone();
    m_memo.reset();
    m_file.Close();
    // If the data move fails, both .next files go and the old files remain, so the old table is
    // reopened.
    if (!MoveReplacing(dataNext, m_path)) {
        DeleteOwnFile(memoNext);
        DeleteOwnFile(dataNext);
        r = DbErrWrite;
    } else {
        TestStep("compress-data-moved");
        // Without its memo file the new data file stays closed here; the next opening finishes.
        if (!MoveReplacing(memoNext, memoPath)) return DbErrWrite;
    }
    int opened = Reopen(locked);
    m_headerDirty = false;
    return r != DbSuccess ? r : opened;
}

// ---------------------------------------------------------------------------- transactions

int DataFile::TranStart()
{
    // The image is the header, every counted record and one extra end-of-file byte, read from
    // disc. Anything over 0x7fffffff bytes gives DbErrMemory. The index's dirty state is saved for
    // a rollback.
    if (m_readOnly) return DbErrWrite;
    if (m_inTran) return DbErrArgument;
    int r = Leave();
    if (r < 0) return r;
    const uint64_t size = RecordOffset(m_header.recordCount + 1);
    if (size > 0x7fffffff) return DbErrMemory;
    m_image.assign(size_t(size) + 1, kEndOfFile);
    if (!m_file.ReadAt(0, m_image.data(), size_t(size))) {
        m_image.clear();
        return DbErrRead;
    }
    m_tranIndexDirty = m_indexDirty;
    m_inTran = true;
    ToNone();
    return DbSuccess;
}

// A pending edit goes into the image first; if that fails, everything is rolled back. The image is
// cut or grown to the counted records, its table header is replaced by a fresh one, and it is
// ended with the end-of-file byte. Then the memo file is flushed, the index marked stale, and the
// data file replaced. If no replacement happened, the header and tags are read back from disc.
int DataFile::TranCommit()
{
    if (!m_inTran) return DbErrArgument;
    int r = Leave();
    if (r < 0) {
        TranRollback();
        return r;
    }
    // The copy: the header as it stands, the records it counts, the end-of-file byte.
    std::vector<uint8_t> head = HeaderBytes(m_header.recordCount);
    std::vector<uint8_t> bytes;
    bytes.swap(m_image);
    bytes.resize(size_t(RecordOffset(m_header.recordCount + 1)) + 1);
    memcpy(bytes.data(), head.data(), kTableHeaderSize);
    bytes.back() = kEndOfFile;
    m_inTran = false;
    ToNone();
    bool replaced = false;
    if (m_memo && !m_memo->FlushToDisc()) r = DbErrWrite;
    if (r == DbSuccess) r = BeforeChange();
    if (r == DbSuccess) r = ReplaceDataFile(bytes, &replaced);
    if (!replaced) {
        // The data file is as it was: so is what is known of it here.
        ReloadFromDisc();
        m_indexDirty = m_tranIndexDirty;
        return r != DbSuccess ? r : DbErrWrite;
    }
    m_headerDirty = false;
    m_indexDirty = true;
    // The keys are written now; when that fails, the index file is marked as not current and the
    // next opening builds them again.
    WriteIndex();
    return r;
}

// Tags were updated in memory during the transaction, so they are rebuilt from the unchanged file.
// Memo blocks appended during the transaction stay in the memo file, referenced by no record.
int DataFile::TranRollback()
{
    if (!m_inTran) return DbErrArgument;
    m_inTran = false;
    m_image.clear();
    m_appending = false;
    m_changed = false;
    int r = ReloadFromDisc();
    m_indexDirty = m_tranIndexDirty;
    return r;
}

// The tags are rebuilt and the position cleared even when the header cannot be reread.
int DataFile::ReloadFromDisc()
{
    int r = m_file.IsOpen() ? ParseFileHeader() : DbErrOpen;
    RebuildTags();
    ToNone();
    return r;
}

}  // namespace dbase
