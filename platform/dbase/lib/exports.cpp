// The library's entries: each checks its handles, runs the data file's operation, and records a
// failure in the context. No C++ exception leaves an entry.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>
#include "../include/dbase.h"
#include "DataFile.h"

using dbase::DataFile;

namespace {

// The data files of one context; the context's `files` points to it.
struct OpenFiles {
    // Owns every DataFile of the context; erasing an entry destroys the object, so a DbData handle
    // stays usable only while its file is in this list.
    std::vector<std::unique_ptr<DataFile>> list;
};

// A context counts as initialised only while its version equals DB_VERSION; dbInitUndo sets it to
// 0, so later calls on it get null here.
OpenFiles* FilesOf(DbContext* c)
{
    return c && c->version == DB_VERSION ? static_cast<OpenFiles*>(c->files) : nullptr;
}

// Handles are the library objects' own pointers cast to the opaque types; nothing beyond the null
// checks in the entries verifies them.
DataFile* D(DbData d) { return reinterpret_cast<DataFile*>(d); }
dbase::Field* F(DbField f) { return reinterpret_cast<dbase::Field*>(f); }
dbase::Tag* T(DbTag t) { return reinterpret_cast<dbase::Tag*>(t); }

int Record(DbContext* c, int status)
{
    // Only negative statuses are stored, so positive results such as DbEof or DbAfter leave
    // errorCode as it was.
    if (status < 0 && c) c->errorCode = status;
    return status;
}

// Runs an operation; an allocation failure becomes DbErrMemory.
template <class Op>
int Guard(DbContext* c, Op op)
{
    // Only std::bad_alloc is turned into a status here; the operation's own status passes through
    // Record.
    try {
        return Record(c, op());
    } catch (const std::bad_alloc&) {
        return Record(c, DbErrMemory);
    }
}

template <class Op>
int OnData(DbData data, Op op)
{
    // A null handle has no context to record in, so DbErrArgument is only returned.
    if (!data) return DbErrArgument;
    DataFile* d = D(data);
    return Guard(d->Context(), [&] { return op(d); });
}

template <class Op>
int OnField(DbField field, Op op)
{
    if (!field) return DbErrArgument;
    dbase::Field* f = F(field);
    // Field operations record their failures in the context of the data file that owns the field.
    return Guard(f->owner->Context(), [&] { return op(f->owner, f); });
}

void CloseFiles(OpenFiles* files)
{
    // Close results are ignored; clearing the list destroys each DataFile, so every handle from
    // this context becomes invalid.
    for (auto& d : files->list) d->Close();
    files->list.clear();
}

DbData Keep(DbContext* c, std::unique_ptr<DataFile> d)
{
    // Callers have already checked FilesOf, so the list exists; the handle is the pointer the list
    // now owns.
    FilesOf(c)->list.push_back(std::move(d));
    return reinterpret_cast<DbData>(FilesOf(c)->list.back().get());
}

}  // namespace

extern "C" {

int dbInit(DbContext* context, int32_t version)
{
    if (!context) return DbErrArgument;
    *context = DbContext();
    dbase::ReadTestFaults();
    if (version != DB_VERSION) return context->errorCode = DbErrVersion;
    context->autoOpen = 1;
    context->errOpen = 1;
    context->safety = 1;
    context->lockAttempts = 1;
    context->uniqueResult = DbErrUnique;
    try {
        context->files = new OpenFiles;
    } catch (const std::bad_alloc&) {
        return context->errorCode = DbErrMemory;
    }
    // The version is set last, so the context counts as initialised only once its file list
    // exists.
    context->version = DB_VERSION;
    return DbSuccess;
}

int dbCloseAll(DbContext* context)
{
    OpenFiles* files = FilesOf(context);
    if (!files) return DbErrArgument;
    CloseFiles(files);
    return DbSuccess;
}

int dbInitUndo(DbContext* context)
{
    OpenFiles* files = FilesOf(context);
    if (!files) return DbErrArgument;
    CloseFiles(files);
    delete files;
    context->files = nullptr;
    context->version = 0;
    return DbSuccess;
}

DbData dbOpen(DbContext* context, const char* path)
{
    if (!FilesOf(context) || !path) return nullptr;
    DbData result = nullptr;
    Guard(context, [&] {
        std::unique_ptr<DataFile> d(new DataFile(context));
        bool missing = false;
        // When Open fails, the unique_ptr destroys the DataFile at the end of the lambda, and
        // result stays null.
        int r = d->Open(path, &missing);
        if (r == DbSuccess) result = Keep(context, std::move(d));
        else if (missing && !context->errOpen) r = DbSuccess;   // only null, as asked
        return r;
    });
    return result;
}

DbData dbCreate(DbContext* context, const char* path, const DbFieldInfo* fields, const DbTagInfo* tags)
{
    if (!FilesOf(context) || !path || !fields) return nullptr;
    DbData result = nullptr;
    Guard(context, [&] {
        std::unique_ptr<DataFile> d(new DataFile(context));
        int r = d->Create(path, fields, tags);
        if (r == DbSuccess) result = Keep(context, std::move(d));
        return r;
    });
    return result;
}

int dbClose(DbData data)
{
    if (!data) return DbErrArgument;
    DataFile* d = D(data);
    // The file list and context are fetched before Close because the object is destroyed when its
    // entry is erased. It is erased even when Close fails, so the handle is never usable again.
    OpenFiles* files = FilesOf(d->Context());
    int r = Guard(d->Context(), [&] { return d->Close(); });
    if (files) {
        auto it = std::find_if(files->list.begin(), files->list.end(),
                               [&](const std::unique_ptr<DataFile>& p) { return p.get() == d; });
        if (it != files->list.end()) files->list.erase(it);
    }
    return r;
}

int dbFlush(DbData data) { return OnData(data, [](DataFile* d) { return d->Flush(); }); }
int dbLockAll(DbData data) { return OnData(data, [](DataFile* d) { return d->LockAll(); }); }
int dbUnlock(DbData data) { return OnData(data, [](DataFile* d) { return d->Unlock(); }); }

int dbAppendStart(DbData data, int32_t useMemoEntries)
{
    return OnData(data, [&](DataFile* d) { return d->AppendStart(useMemoEntries != 0); });
}

void dbBlank(DbData data)
{
    // The status is dropped, but a failure still reaches errorCode through Guard.
    OnData(data, [](DataFile* d) { d->Blank(); return int(DbSuccess); });
}

int dbAppend(DbData data) { return OnData(data, [](DataFile* d) { return d->Append(); }); }
int dbWrite(DbData data) { return OnData(data, [](DataFile* d) { return d->Write(); }); }
int dbGo(DbData data, int32_t record) { return OnData(data, [&](DataFile* d) { return d->Go(record); }); }
int dbTop(DbData data) { return OnData(data, [](DataFile* d) { return d->Top(); }); }
int dbSkip(DbData data, int32_t count) { return OnData(data, [&](DataFile* d) { return d->Skip(count); }); }

int dbSeek(DbData data, const char* key)
{
    // Unlike a null handle, a null key is recorded in the data file's context.
    if (!key) return data ? Record(D(data)->Context(), DbErrArgument) : DbErrArgument;
    return OnData(data, [&](DataFile* d) { return d->Seek(key); });
}

// These queries never touch errorCode; a null handle gives 0 or -1.
int dbEof(DbData data) { return data && D(data)->Eof() ? 1 : 0; }
int32_t dbRecNo(DbData data) { return data ? int32_t(D(data)->RecNo()) : -1; }
int32_t dbRecCount(DbData data) { return data ? int32_t(D(data)->RecCount()) : -1; }

int dbDelete(DbData data) { return OnData(data, [](DataFile* d) { return d->Delete(); }); }
int dbRecall(DbData data) { return OnData(data, [](DataFile* d) { return d->Recall(); }); }
int dbDeleted(DbData data) { return data && D(data)->Deleted() ? 1 : 0; }

int16_t dbFieldCount(DbData data) { return data ? int16_t(D(data)->FieldCount()) : int16_t(-1); }

DbField dbFieldJ(DbData data, int16_t number)
{
    if (!data) return nullptr;
    dbase::Field* f = D(data)->FieldAt(number);
    // Range checking is FieldAt's; a miss is recorded as DbErrField and returned as null.
    if (!f) Record(D(data)->Context(), DbErrField);
    return reinterpret_cast<DbField>(f);
}

DbField dbField(DbData data, const char* name)
{
    if (!data) return nullptr;
    dbase::Field* f = name ? D(data)->FieldNamed(name) : nullptr;
    if (!f) Record(D(data)->Context(), DbErrField);
    return reinterpret_cast<DbField>(f);
}

// Width and name come from the field's definition in its data file; a null handle gives -1 or
// null.
int32_t dbFieldLen(DbField field) { return field ? F(field)->owner->Def(F(field)).width : -1; }
const char* dbFieldName(DbField field) { return field ? F(field)->owner->Def(F(field)).name.c_str() : nullptr; }

int dbFieldAssign(DbField field, const char* text)
{
    return OnField(field, [&](DataFile* d, dbase::Field* f) { return d->Assign(f, text ? text : ""); });
}

const char* dbFieldStr(DbField field)
{
    const char* text = nullptr;
    OnField(field, [&](DataFile* d, dbase::Field* f) {
        // The pointer refers to storage held by the data file, not a copy; it is null for a null
        // handle.
        text = d->Text(f);
        return int(DbSuccess);
    });
    return text;
}

int dbMemoAssign(DbField field, const char* text)
{
    return OnField(field, [&](DataFile* d, dbase::Field* f) { return d->MemoAssign(f, text ? text : ""); });
}

uint32_t dbMemoLen(DbField field)
{
    const std::string* text = nullptr;
    int r = OnField(field, [&](DataFile* d, dbase::Field* f) { return d->MemoRead(f, &text); });
    // Returns 0 both for an empty memo and for a failure; errorCode tells them apart.
    return r == DbSuccess && text ? uint32_t(text->size()) : 0;
}

const char* dbMemoStr(DbField field)
{
    const std::string* text = nullptr;
    int r = OnField(field, [&](DataFile* d, dbase::Field* f) { return d->MemoRead(f, &text); });
    // Falls back to "" so the caller can always read the result.
    return r == DbSuccess && text ? text->c_str() : "";
}

DbTag dbTag(DbData data, const char* name)
{
    if (!data) return nullptr;
    dbase::Tag* t = name ? D(data)->TagNamed(name) : nullptr;
    if (!t) Record(D(data)->Context(), DbErrTag);
    return reinterpret_cast<DbTag>(t);
}

// A null tag is passed on to Select, which the header defines as a return to record order.
int dbTagSelect(DbData data, DbTag tag) { return OnData(data, [&](DataFile* d) { return d->Select(T(tag)); }); }
const char* dbTagExpr(DbTag tag) { return tag ? T(tag)->Def().expression.c_str() : nullptr; }
const char* dbTagFilter(DbTag tag) { return tag ? T(tag)->Def().filter.c_str() : nullptr; }

int dbIndexCreate(DbData data, const DbTagInfo* tags)
{
    return OnData(data, [&](DataFile* d) { return d->CreateIndex(tags); });
}

int dbTranStart(DbData data) { return OnData(data, [](DataFile* d) { return d->TranStart(); }); }
int dbTranCommit(DbData data) { return OnData(data, [](DataFile* d) { return d->TranCommit(); }); }
int dbTranRollback(DbData data) { return OnData(data, [](DataFile* d) { return d->TranRollback(); }); }

int dbMemoCompress(DbData data) { return OnData(data, [](DataFile* d) { return d->MemoCompress(); }); }
int dbPack(DbData data) { return OnData(data, [](DataFile* d) { return d->Pack(); }); }

}  // extern "C"
