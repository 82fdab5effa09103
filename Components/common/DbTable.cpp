#include "DbTable.h"
#include "finalpath.h"
#include <algorithm>
#include <string>

namespace {
const size_t kMaxKey = 255;

// The path with its extension replaced (".dbt", ".tdx").
std::string withExtension(const std::string& path, const char* ext)
{
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    return (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) + ext;
}

// Whether something that is not a file of the folder's own holds the name: a link (which under
// Wine looks like a plain file and leads to its target) or a folder.
bool isForeignName(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    bool refused = false;
    HANDLE h = OpenOwnFileAt(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, &refused);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return refused || (h == INVALID_HANDLE_VALUE && (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY));
}

// Whether a link that leads nowhere holds the name of the table's data file or memo file (one
// in the index's place is replaced by the index built again).
bool hasLinkToNothing(const std::string& path)
{
    return IsLinkToNothing(path) || IsLinkToNothing(withExtension(path, ".dbt"));
}

// Whether the open table has every tag of the descriptions.
bool hasTags(DbContext* context, DbData data, const DbTagInfo* tags)
{
    bool all = true;
    for (const DbTagInfo* t = tags; t && t->name && all; ++t) all = dbTag(data, t->name) != nullptr;
    context->errorCode = 0;   // a tag sought and not found is no error of the opening
    return all;
}
}  // namespace

bool IsTableALink(const char* path)
{
    for (const std::string& file : {std::string(path), withExtension(path, ".dbt"), withExtension(path, ".tdx")})
        if (isForeignName(file)) return true;
    return false;
}

CDbTable::CDbTable(int lockAttempts) : m_dataFile(nullptr), m_fieldCount(0)
{
    dbInit(this, DB_VERSION);
    this->lockAttempts = lockAttempts;
}

CDbTable::~CDbTable()
{
    dbCloseAll(this);
    dbInitUndo(this);
}

DbData CDbTable::OpenFiles(const char* path, bool* withoutIndex)
{
    errorCode = 0;
    DbData data = dbOpen(this, path);
    if (!data && errorCode == DbErrDamaged) {
        // Perhaps its index alone: the table opens without it, and its keys are built again.
        autoOpen = 0;
        errorCode = 0;
        data = dbOpen(this, path);
        autoOpen = 1;
        if (data) *withoutIndex = true;
        else errorCode = DbErrDamaged;
    }
    return data;
}

int CDbTable::OpenOrCreate(const char* path, int fieldCount, const DbFieldInfo* fields, const DbTagInfo* tags)
{
    // A missing table is no error (it is created); a damaged one is, and safety keeps the
    // create from replacing it.
    autoOpen = 1;
    errOpen = 0;
    safety = 1;
    readOnly = 0;
    errorCode = 0;
    m_fieldCount = fieldCount;
    m_openStatus = 0;
    m_readOnly = false;
    m_indexRebuilt = false;
    // Read or written through a link, the table would be a file outside the data folder.
    if (IsTableALink(path)) return kTableIsLink;
    bool withoutIndex = false;
    m_dataFile = OpenFiles(path, &withoutIndex);
    const int openError = int(errorCode);
    if (!m_dataFile && openError == DbErrOpen && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        // Files that cannot be opened for writing are read.
        readOnly = 1;
        m_dataFile = OpenFiles(path, &withoutIndex);
        m_readOnly = m_dataFile != nullptr;
        if (!m_readOnly) readOnly = 0;
    }
    int result = 0;
    if (m_readOnly) {
        m_openStatus = openError;
    } else if (!m_dataFile && openError < 0) {
        result = -1;
        m_openStatus = openError;
    } else if (!m_dataFile) {
        m_dataFile = dbCreate(this, path, fields, tags);
        if (errorCode != 0) result = -1;
        m_openStatus = int(errorCode);
    }
    // A link that leads nowhere in the place of a file of the table: nothing can be made there.
    if (result != 0 && hasLinkToNothing(path)) return kTableIsLink;
    // An index is derived from the rows: one that is missing or cannot be read is made again.
    if (m_dataFile && (withoutIndex || !hasTags(this, m_dataFile, tags))) {
        dbIndexCreate(m_dataFile, tags);
        m_indexRebuilt = true;
        errorCode = 0;
    }
    return result;
}

int CDbTable::Open(const char* path, int fieldCount, const DbFieldInfo* fields, const DbTagInfo* tags,
                   const CDbMessages& messages, CDbReportProc report)
{
    const int opened = OpenOrCreate(path, fieldCount, fields, tags);
    if (report) {
        if (opened == kTableIsLink) report(messages.link, path);
        else if (opened != 0 && !CannotBeWritten()) report(messages.failed, path);
        if (m_indexRebuilt) report(messages.indexRebuilt, path);
    }
    return opened;
}

int CDbTable::AppendRow(const CDbValues& values, const char* memoField)
{
    int r = dbAppendStart(m_dataFile, 0);
    if (r != DbSuccess) return r;
    dbBlank(m_dataFile);
    for (int j = 1; j <= m_fieldCount && r == DbSuccess; ++j) {
        const char* value = size_t(j) <= values.size() ? values[size_t(j - 1)].GetString() : "";
        r = dbFieldAssign(dbFieldJ(m_dataFile, int16_t(j)), value);
    }
    if (r == DbSuccess && memoField) {
        const char* value = size_t(m_fieldCount) < values.size() ? values[size_t(m_fieldCount)].GetString() : "";
        r = dbMemoAssign(dbField(m_dataFile, memoField), value);
    }
    return r == DbSuccess ? dbAppend(m_dataFile) : r;
}

int CDbTable::AppendFields(const CDbValues& values, const char* memoField)
{
    if (!m_dataFile || dbLockAll(m_dataFile) != DbSuccess) return -1;
    const int r = AppendRow(values, memoField);
    dbUnlock(m_dataFile);
    if (r == DbSuccess) return 0;
    if (r == DbUnique || r == DbErrUnique) return 1;
    return -1;
}

bool CDbTable::ReplaceRows(const std::vector<uint32_t>& gone, const std::vector<CDbValues>& added,
                           const char* memoField, std::vector<uint32_t>* rows)
{
    if (rows) rows->clear();
    if (!Writable() || dbLockAll(m_dataFile) != DbSuccess) return false;
    int r = dbTranStart(m_dataFile);
    for (size_t i = 0; i < gone.size() && r == DbSuccess; ++i) {
        r = dbGo(m_dataFile, int32_t(gone[i]));
        if (r == DbSuccess) r = dbDelete(m_dataFile);
        if (r == DbSuccess) r = dbWrite(m_dataFile);
    }
    for (size_t i = 0; i < added.size() && r == DbSuccess; ++i) {
        r = AppendRow(added[i], memoField);
        if (r == DbSuccess && rows) rows->push_back(uint32_t(dbRecNo(m_dataFile)));
    }
    // The step: the commit puts the changed table in the old one's place; a failed one leaves
    // the old one.
    if (r == DbSuccess) r = dbTranCommit(m_dataFile);
    else dbTranRollback(m_dataFile);
    dbUnlock(m_dataFile);
    if (r != DbSuccess && rows) rows->clear();
    return r == DbSuccess;
}

std::vector<uint32_t> CDbTable::RowsWhere(const char* tagName, const char* field, const CString& key)
{
    std::vector<uint32_t> rows;
    DbField f = m_dataFile ? dbField(m_dataFile, field) : nullptr;
    if (!f) return rows;
    CString padded = key.Left(int(dbFieldLen(f)));
    while (padded.GetLength() < int(dbFieldLen(f))) padded += ' ';
    dbTagSelect(m_dataFile, dbTag(m_dataFile, tagName));
    dbTop(m_dataFile);
    for (int r = dbSeek(m_dataFile, padded); r == DbSuccess && CString(dbFieldStr(f)) == padded; r = dbSkip(m_dataFile, 1))
        rows.push_back(uint32_t(dbRecNo(m_dataFile)));
    return rows;
}

int CDbTable::DeleteRows(const std::vector<uint32_t>& rows)
{
    if (rows.empty()) return 0;
    if (!Writable() || dbLockAll(m_dataFile) != DbSuccess) return -1;
    int r = DbSuccess;
    for (size_t i = 0; i < rows.size() && r == DbSuccess; ++i) {
        r = dbGo(m_dataFile, int32_t(rows[i]));
        if (r == DbSuccess) r = dbDelete(m_dataFile);
        if (r == DbSuccess) r = dbWrite(m_dataFile);
    }
    dbUnlock(m_dataFile);
    return r == DbSuccess ? 0 : -1;
}

int CDbTable::Flush()
{
    return m_dataFile && dbFlush(m_dataFile) == DbSuccess ? 0 : -1;
}

int CDbTable::Pack(bool withMemo)
{
    if (!m_dataFile || dbLockAll(m_dataFile) != DbSuccess) return 0;
    int r = withMemo ? dbMemoCompress(m_dataFile) : DbSuccess;
    if (r == DbSuccess) r = dbPack(m_dataFile);
    dbUnlock(m_dataFile);
    return r == DbSuccess ? 1 : 0;
}

CString CDbTable::MakeTagKey(const char* tagName, const CDbValues& values)
{
    DbTag tag = m_dataFile ? dbTag(m_dataFile, tagName) : nullptr;
    if (!tag) return CString();
    std::string expression = dbTagExpr(tag);
    std::vector<int> widths;
    size_t start = 0;
    for (;;) {
        size_t plus = expression.find('+', start);
        std::string name = expression.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        DbField field = dbField(m_dataFile, name.c_str());
        widths.push_back(field ? std::max(0, int(dbFieldLen(field))) : 0);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return BuildTagKey(widths, values);
}

CString BuildTagKey(const std::vector<int>& widths, const CDbValues& values)
{
    std::string buffer(kMaxKey, ' ');
    size_t position = 0;
    for (size_t k = 0; k < widths.size() && position < kMaxKey; ++k) {
        // The field's place is blanked, then the value copied; a longer value runs into the next
        // field's place, which the next value takes over. Nothing is written past 255.
        size_t width = std::min(size_t(widths[k]), kMaxKey - position);
        buffer.replace(position, width, width, ' ');
        const CString value = k < values.size() ? values[k] : CString();
        size_t n = std::min(size_t(value.GetLength()), kMaxKey - position);
        buffer.replace(position, n, value.GetString(), n);
        position += width;
    }
    return CString(buffer.substr(0, position));
}

CString DbFieldText(DbData data, const char* field)
{
    DbField f = data ? dbField(data, field) : nullptr;
    CString text(f ? dbFieldStr(f) : "");
    text.TrimRight(' ');
    return text;
}
