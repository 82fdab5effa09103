/*
 * The dBASE library (c4dll.dll): data files with memo files and index tags.
 *
 * Files
 * -----
 *   NAME.dbf  the data file: a dBASE III header (version 0x03, or 0x83 with a memo file), one
 *             32-byte descriptor per field, fixed-width records that begin with the deletion
 *             flag (' ' kept, '*' marked deleted), and the end-of-file byte 0x1A. Any dBASE
 *             reader reads it.
 *   NAME.dbt  the memo file (only when a field is of type 'M'): 512-byte blocks, block 0 holds
 *             the next free block; a memo starts at a block and ends with 0x1A 0x1A. The record
 *             holds the memo's first block as a right-aligned decimal number (blank: no memo).
 *   NAME.tdx  the production index: the tags (name, key expression, filter, flags) and their
 *             sorted keys, in this library's own format. It is opened with its data file when
 *             the context's autoOpen is set; a data file without it opens without tags, and
 *             dbIndexCreate makes it anew from the tag descriptions and the records. It is
 *             marked as no longer current before its data file first changes, so keys that may
 *             not match the data file (a writer stopped before it wrote its index) are built
 *             again when it is opened.
 *
 * Every file the library makes, writes, moves or deletes is the folder's own file: a link
 * (which looks like a plain file and leads elsewhere) in the place of a table's own file is
 * neither written, moved nor deleted through; one in the place of a name the library alone
 * uses (its temporary files, the index) is replaced, never followed.
 *
 * Key expressions are field names joined by "+" (for example "KEY+DOC_ID"); a key is the
 * fields' stored texts placed end to end. Filters: "" (every record), ".NOT.DELETED()" (records
 * not marked deleted; blanks between the words are allowed) and "DELETED()".
 *
 * Contexts
 * --------
 * A DbContext is the caller's structure (it may derive from it); dbInit prepares it for the
 * interface version DB_VERSION, dbInitUndo closes its files and ends it. Every operation that
 * fails sets the context's errorCode (operations that succeed leave it as it was) and returns a
 * negative status; handles that an operation cannot give are null.
 *
 * Records
 * -------
 * A data file has a current record (its number from 1; 0 before the first positioning; the
 * record count + 1 at the end of file) and a record buffer. Field assignments change the
 * buffer; the changed record is written when the file is positioned elsewhere, flushed or
 * closed, or by dbWrite. Marking a record deleted is such a change: from the write on, the tags
 * whose filter is ".NOT.DELETED()" no longer hold it.
 *
 * Transactions
 * ------------
 * Between dbTranStart and dbTranCommit the changes to a data file (records written, appended,
 * marked deleted) change a copy of it that the library holds; the commit puts the copy in the
 * data file's place in one step that a stop cannot split, dbTranRollback drops it. Until the
 * commit, the data file on the disc is as it was. Memos are written to the memo file at once: a
 * memo that no record of the data file names is unused space.
 */
#ifndef DBASE_H
#define DBASE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DB_VERSION 6200

/* Results: 0 success, small positive numbers say where a positioning ended, negative numbers
 * are errors. */
enum {
    DbSuccess = 0,
    DbAfter = 2,        /* seek: the key is absent; positioned on the next greater key */
    DbEof = 3,          /* positioned past the last record */
    DbBof = 4,          /* skip: moved before the first record; positioned on the first */
    DbUnique = 20,      /* append: a unique tag holds the key; nothing appended */

    DbErrMemory = -10,
    DbErrArgument = -20,    /* a null handle or text, or a value out of its range */
    DbErrVersion = -30,     /* dbInit with another interface version */
    DbErrOpen = -40,        /* the file cannot be opened (missing, or in use) */
    DbErrCreate = -50,      /* the file cannot be created */
    DbErrExists = -55,      /* dbCreate over an existing file while the context's safety is on */
    DbErrRead = -60,
    DbErrWrite = -70,
    DbErrDamaged = -80,     /* a data, memo or index file whose bytes are not what they claim */
    DbErrField = -90,       /* no such field, a field description that is not allowed */
    DbErrTag = -100,        /* no such tag, or no tag to seek in */
    DbErrExpression = -110, /* a key or filter expression this library cannot compute */
    DbErrRecord = -120,     /* a record number out of range, or no current record */
    DbErrLock = -130,       /* the lock cannot be had within the context's attempts */
    DbErrMemo = -140,       /* a memo operation on a field that is not a memo */
    DbErrUnique = -340      /* append: a unique tag holds the key; nothing appended */
};

typedef struct DbContext {
    int32_t version;        /* DB_VERSION once initialised */
    int32_t errorCode;      /* the last error; 0 none; the caller may clear it */
    /* Settings, read by the operations made after they are set. dbInit gives the defaults. */
    int32_t autoOpen;       /* 1: dbOpen opens the data file's index file too (default 1) */
    int32_t errOpen;        /* 1: dbOpen of a missing file is an error; 0: it only gives null
                               (default 1) */
    int32_t safety;         /* 1: dbCreate refuses to replace an existing file (default 1) */
    int32_t lockAttempts;   /* tries before dbLockAll fails; -1 waits until it succeeds
                               (default 1) */
    int32_t uniqueResult;   /* what a duplicate key in a unique tag gives: DbUnique or
                               DbErrUnique (default DbErrUnique) */
    int32_t readOnly;       /* 1: dbOpen opens the files for reading only; what would write
                               them fails with DbErrWrite (default 0) */
    void *files;            /* the library's own: the data files open in this context */
} DbContext;

typedef struct DbData_ *DbData;     /* an open data file */
typedef struct DbField_ *DbField;   /* a field of an open data file */
typedef struct DbTag_ *DbTag;       /* a tag of an open data file's index */

/* A field to create; an array of them ends with an entry whose name is null. */
typedef struct DbFieldInfo {
    const char *name;       /* letters, digits, '_', a letter first; stored (and looked up)
                               as its first 10 characters */
    int16_t type;           /* 'C' character (width 1 to 254) or 'M' memo (stored width 10) */
    uint16_t width;
    uint16_t decimals;      /* 0 (a character field keeps none) */
    uint16_t nulls;         /* 0 */
} DbFieldInfo;

/* A tag to create; an array of them ends with an entry whose name is null. */
typedef struct DbTagInfo {
    const char *name;       /* as a field name */
    const char *expression; /* field names joined by "+" */
    const char *filter;     /* null or "" for every record */
    int16_t unique;         /* 1: a key may appear once */
    uint16_t descending;    /* 1: keys in descending order */
} DbTagInfo;

/* Contexts */
int dbInit(DbContext *context, int32_t version);
int dbInitUndo(DbContext *context);                 /* closes every file, ends the context */
int dbCloseAll(DbContext *context);                 /* closes every file of the context */

/* Data files */
DbData dbOpen(DbContext *context, const char *path);
DbData dbCreate(DbContext *context, const char *path, const DbFieldInfo *fields,
                const DbTagInfo *tags);             /* the created file, open */
int dbClose(DbData data);                           /* writes what changed and closes */
int dbFlush(DbData data);                           /* writes what changed */
int dbLockAll(DbData data);                         /* the whole file, for this handle alone */
int dbUnlock(DbData data);

/* Appending: start (the buffer keeps the current record's values; memo fields are carried
 * only when useMemoEntries is 1), assign, append. */
int dbAppendStart(DbData data, int32_t useMemoEntries);
void dbBlank(DbData data);                          /* every field blank, not deleted */
int dbAppend(DbData data);                          /* 0, DbUnique or an error */
int dbWrite(DbData data);                           /* writes the current record now */

/* Positioning: in the selected tag's order (record order when none is selected), except
 * dbGo. dbSeek uses the selected tag, else the first tag, and compares the key given with the
 * leading characters of the stored keys. */
int dbGo(DbData data, int32_t record);
int dbTop(DbData data);                             /* 0 or DbEof (no record) */
int dbSkip(DbData data, int32_t count);             /* 0, DbEof or DbBof */
int dbSeek(DbData data, const char *key);           /* 0 found, DbAfter, DbEof or an error */
int dbEof(DbData data);                             /* 1 past the last record */
int32_t dbRecNo(DbData data);
int32_t dbRecCount(DbData data);

/* The deletion flag of the current record. */
int dbDelete(DbData data);
int dbRecall(DbData data);
int dbDeleted(DbData data);                         /* 1 marked deleted */

/* Fields */
int16_t dbFieldCount(DbData data);
DbField dbFieldJ(DbData data, int16_t number);      /* by number, from 1 */
DbField dbField(DbData data, const char *name);     /* by name, letter case ignored */
int32_t dbFieldLen(DbField field);                  /* the stored width */
const char *dbFieldName(DbField field);
int dbFieldAssign(DbField field, const char *text); /* cut at the width, padded with blanks;
                                                       on a memo field the same as
                                                       dbMemoAssign */
const char *dbFieldStr(DbField field);              /* the stored text, blanks included; valid
                                                       until the field's next read */
int dbMemoAssign(DbField field, const char *text);  /* the memo's text (up to a 0x1A byte) */
uint32_t dbMemoLen(DbField field);
const char *dbMemoStr(DbField field);               /* the memo's text, "" when none; valid
                                                       until the field's next read */

/* Tags */
DbTag dbTag(DbData data, const char *name);         /* letter case ignored */
int dbTagSelect(DbData data, DbTag tag);            /* null: record order */
const char *dbTagExpr(DbTag tag);                   /* as stored, for example "KEY+DOC_ID" */
const char *dbTagFilter(DbTag tag);
/* The data file's tags defined anew from the descriptions (an array ended by an entry without a
 * name), their keys built from its records, and its index file written in place of whatever
 * held its name (opened for reading: the keys serve this opening only). */
int dbIndexCreate(DbData data, const DbTagInfo *tags);

/* Transactions */
int dbTranStart(DbData data);
int dbTranCommit(DbData data);                      /* an error: the data file is as it was */
int dbTranRollback(DbData data);

/* Compacting */
int dbMemoCompress(DbData data);                    /* memo file rewritten with the memos in use */
int dbPack(DbData data);                            /* records marked deleted removed, tags rebuilt */

#ifdef __cplusplus
}
#endif

#endif /* DBASE_H */
