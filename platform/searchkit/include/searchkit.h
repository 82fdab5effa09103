/*
 * The search kit: sessions, collections, query parsers, searches, document fields and hit lists.
 *
 * One source is built twice: libvdk30.dll speaks interface version 0x311, vdk200.dll speaks 0x240.
 * Define SEARCHKIT_VERSION as 0x311 or 0x240 before including this header; the argument records
 * below then take that version's layout. Every argument record begins with its size in bytes
 * (sizeof the record) and the interface version; a caller clears the whole record, fills those
 * two and the members it needs. A record of the wrong size or version is refused with
 * VdkErrBadRecord. Every operation returns a 16-bit status, VdkSuccess (0) or a negative error.
 *
 * The operations are exported by ordinal only (see the .def file of the kit).
 * A session and everything made in it serve one thread at a time; separate sessions may work on
 * separate threads at once. Results a session hands out (information, batches, document reads,
 * hit lists) stay valid until their own free operation, even after the collection is closed.
 *
 * Query language (texts given to kitNewSearch)
 * --------------------------------------------
 *   term          one or more words: engine, engine oil (the words in a row), "engine oil"
 *                 A word is a run of ASCII letters and digits; matching ignores letter case.
 *                 Wildcards inside a word: * any run of characters, ? one character
 *                 (eng*, *gine, *ngi*, en?ine).
 *   <MANY>x       ranks x by how densely its words occur in a document. A "*" written in front
 *                 of <MANY> belongs to the term's first word: *<MANY>eng* means *eng*.
 *   Field <CONTAINS> value
 *                 the document field holds the value's words in a row (wildcards allowed);
 *                 the value is bare (up to the closing parenthesis or the next operator) or
 *                 quoted ("..."). Exists <CONTAINS> 1 holds for every document.
 *   Field <MATCHES> value
 *                 the whole field value equals the value, letter case ignored, * and ? allowed
 *                 (VdkVgwKey <MATCHES> guide/docs/intro.pdf).
 *                 A quoted value ends at the first quote that the end, a closing parenthesis
 *                 or an operator follows. Inside it a backslash takes the next character as
 *                 it stands: \" a quote, \\ a backslash, \* and \? a star and a question mark
 *                 that are no wildcards. So "..." with every quote, backslash, star and
 *                 question mark escaped is a literal that matches exactly its text
 *                 (VdkVgwKey <MATCHES> "guide/docs/manual (2).pdf").
 *   <FILTER>(x)   x restricts the documents found without changing their scores; a filter and
 *                 a field condition give no hits and score 1.
 *   (x)           grouping.
 *   a AND b, a <AND> b                   both
 *   a <NEAR/n> b                         both, at most n words apart
 *   a <SENTENCE> b, a <PARAGRAPH> b      both within one sentence / one paragraph
 *   a <PHRASE> b                         b directly follows a
 *   a OR b, a <OR> b                     either
 * Precedence: the AND-like operators (AND, <AND>, <NEAR/n>, <SENTENCE>, <PARAGRAPH>, <PHRASE>)
 * bind tighter than the OR-like ones (OR, <OR>); operators of one level group from left to right:
 *   a OR b AND c <NEAR/3> d  is  a OR ((b AND c) <NEAR/3> d).
 * The bare words AND and OR are operators only in capitals; the bracketed operators in any case.
 * A proximity operator with a side that holds no words (a field condition) acts as AND.
 * A text that does not follow this grammar is refused with VdkErrBadQuery.
 *
 * Sort phrases: "Score desc" (the default), "Score asc", or a text field name followed by
 * "asc" (the default) or "desc"; ties keep the documents' order in the collection.
 *
 * Documents carry the text fields VdkVgwKey, DocumentNumber, DocumentRevision, DocumentTitle,
 * DocumentType, DocumentFunction, ProductName, NumPages, EncryptOnCD, SubmitterEMail,
 * LanguageCode, VgwPath, the binary PageMap (one 16-bit count of words per page, low byte first)
 * and the computed Score ("0.0000" to "1.0000"). Hit offsets count the words of the whole
 * document from 0, so the page map tells the page of every hit.
 */
#ifndef SEARCHKIT_H
#define SEARCHKIT_H

#include <stdint.h>

#if !defined(SEARCHKIT_VERSION)
#error "define SEARCHKIT_VERSION as 0x311 or 0x240 before including searchkit.h"
#elif SEARCHKIT_VERSION == 0x311
#define VDK_PICK(v311, v240) v311
#elif SEARCHKIT_VERSION == 0x240
#define VDK_PICK(v311, v240) v240
#else
#error "SEARCHKIT_VERSION must be 0x311 or 0x240"
#endif

#define VDK_VERSION SEARCHKIT_VERSION

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t VdkError;
enum {
    VdkSuccess = 0,
    VdkErrFail = -1,         /* unspecified failure */
    VdkErrBadArgument = -2,  /* a null pointer or a value out of its range */
    VdkErrBadRecord = -3,    /* argument record of the wrong size or version */
    VdkErrNoMemory = -4,
    VdkErrNoCollection = -5, /* the collection folder or its index is missing */
    VdkErrDamaged = -6,      /* the index file is damaged, or the collection's style file and
                                index name different kit versions */
    VdkErrBadQuery = -7,     /* the query text does not follow the grammar */
    VdkErrBadSort = -8,      /* the sort phrase names no field or a bad order */
    VdkErrBadHandle = -9,    /* a handle that is null, freed or of another kind */
    VdkErrNoSuchDoc = -10,   /* a result index or document identifier that does not exist */
    VdkErrNoSuchField = -11, /* a field that the document does not hold */
    VdkErrOldIndex = -12     /* the index was written by an earlier kit in a format this kit does
                                not read: rebuild the collection with mkcoll.exe */
};

typedef struct _VdkSession* VdkSession;
typedef struct _VdkCollection* VdkCollection;
typedef struct _VdkQParser* VdkQParser;
typedef struct _VdkSearch* VdkSearch;
typedef uint32_t VdkDocId;

/* kitOpenSession */
typedef struct VdkSessionNewArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1[5];
    const char* home;             /* the kit's home folder; may be null or empty */
    int32_t reserved2[VDK_PICK(42, 43)];
} VdkSessionNewArg;

/* kitOpenCollection */
typedef struct VdkCollectionOpenArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1;
    const char* path;             /* the collection's folder (its index lies in it) */
    int32_t reserved2[4];
    int16_t openMode;             /* 1: read */
    int16_t reserved3;
    int32_t reserved4[VDK_PICK(14, 15)];
} VdkCollectionOpenArg;

/* kitCollectionInfo */
typedef struct VdkCollectionGetInfoArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved[VDK_PICK(8, 6)];
} VdkCollectionGetInfoArg;

typedef struct VdkCollectionInfo {
    uint16_t argSize;
    uint16_t version;
    int32_t docCount;             /* documents in the collection */
    const char* title;            /* the collection's title */
    const char* path;             /* the folder it was opened from */
    int32_t termCount;            /* distinct words */
    int32_t reserved[4];
    int32_t ready;                /* 1: the collection can be searched */
} VdkCollectionInfo;

/* kitNewQueryParser: the parser options are kept with the parser; the kit's own defaults apply */
typedef struct VdkQParserNewArg {
    uint16_t argSize;
    uint16_t version;
    int32_t languageId;           /* -1: the session's language */
    int32_t reserved1[6];
    int32_t wordOperator;         /* 11 */
    int32_t reserved2;
    int32_t phraseOperator;       /* 11 */
    int32_t reserved3[8];
    int32_t nearLimit;            /* 10 */
    int32_t reserved4[6];
} VdkQParserNewArg;

/* kitNewSearch: searches every collection opened in the session */
typedef struct VdkSearchNewArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1[6];
    const char* query;            /* the query text; null or empty finds every document */
    VdkQParser parser;            /* may be null */
    int32_t reserved2[3];
    int32_t maxDocs;              /* -1 or 0: no limit; else at most this many results */
    const char* sortSpec;         /* null or empty: "Score desc" */
    int32_t reserved3[VDK_PICK(22, 21)];
} VdkSearchNewArg;

/* kitSearchInfo: the information belongs to the search and lives until kitFreeSearch */
typedef struct VdkSearchGetInfoArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved[5];
} VdkSearchGetInfoArg;

typedef struct VdkSearchInfo {
    uint16_t argSize;
    uint16_t version;
    int32_t docsSearched;         /* documents in the searched collections */
    int32_t reserved[6];
    int32_t docsFound;            /* documents found */
} VdkSearchInfo;

/* kitBatchRead: rows of text field values of a search's results */
typedef struct VdkBatchReadArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1[2];
    VdkSearch search;
    int32_t firstRow;             /* result index from 0; negative is refused */
    int32_t rowCount;             /* rows wanted; fewer are read past the last result */
    int32_t reserved2[2];
    int16_t numFields;
    int16_t reserved3;
    const char* const* fieldNames; /* numFields names */
    int32_t reserved4[VDK_PICK(2, 1)];
} VdkBatchReadArg;

typedef struct _VdkBatch {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1;
    int16_t numRows;              /* rows read */
    int16_t numFields;
    int32_t firstRow;
    char** values;                /* numFields texts per row, row after row; "" for no value */
} *VdkBatch;

/* VdkDocRead: one field of one document */
typedef struct VdkDocReadArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1[2];
    VdkDocId docId;
    const char* fieldName;
    int32_t readMode;             /* 2: the value's bytes as stored */
    int32_t reserved2[VDK_PICK(4, 2)];
} VdkDocReadArg;

typedef struct VdkDocReadResult {
    uint16_t argSize;
    uint16_t version;
    VdkDocId docId;
    const char* fieldName;
    int32_t reserved[3];
    int32_t valueLength;          /* bytes of the value */
    const void* value;            /* followed by a zero byte */
} VdkDocReadResult;

/* kitDocOccurrences: the hits of a search's query in one result document */
enum { VdkOccOffsets = 1, VdkOccWords = 2 };

typedef struct VdkDocOccArg {
    uint16_t argSize;
    uint16_t version;
    int32_t reserved1[2];
    int32_t occFlags;             /* 0: the count alone; VdkOccOffsets|VdkOccWords: the hit list too */
    VdkSearch search;
    int32_t reserved2;
    int32_t resultIndex;          /* from 0 */
    int32_t reserved3[VDK_PICK(2, 1)];
} VdkDocOccArg;

typedef struct VdkHit {
    struct VdkHit* next;          /* null after the last hit */
    uint32_t offset;              /* word offset in the document, from 0 */
    const char* word;             /* the word as the document spells it */
    uint32_t reserved;
    uint16_t length;              /* the word's length in characters */
} VdkHit;

typedef struct VdkDocOccResult {
    uint16_t argSize;
    uint16_t version;
    VdkDocId docId;
    int32_t resultIndex;
    int32_t reserved[3];
    int32_t numHits;              /* hits in the document */
    VdkHit* hits;                 /* ascending offsets; null with occFlags 0 or no hits */
} VdkDocOccResult;

#if defined(SEARCHKIT_BUILD) || !defined(_WIN32)
#define VDKIMPORT
#else
#define VDKIMPORT __declspec(dllimport)
#endif

/* Ordinals in both libraries: see the comment of each operation. */
VDKIMPORT VdkError kitOpenSession(VdkSession* session, VdkSessionNewArg* arg);                    /* 10 */
VDKIMPORT VdkError kitCloseSession(VdkSession session);                                           /* 12 */
VDKIMPORT VdkError kitOpenCollection(VdkSession session, VdkCollection* collection,
                                     VdkCollectionOpenArg* arg);                                  /* 20 */
VDKIMPORT VdkError kitCloseCollection(VdkCollection collection);                                  /* 21 */
VDKIMPORT VdkError kitCollectionInfo(VdkCollection collection, VdkCollectionGetInfoArg* arg,
                                     VdkCollectionInfo** info);                                   /* 22 */
VDKIMPORT VdkError kitFreeCollectionInfo(VdkCollectionInfo* info);                                /* 23 */
/* The kit version (0x311 or 0x240) the index in a collection's folder was built for, read from
   its header without opening the collection: VdkErrNoCollection when the folder holds no index,
   VdkErrOldIndex for an index of an earlier format, VdkErrDamaged for a header of no kit. */
VDKIMPORT VdkError kitCollectionVersion(const char* path, int32_t* kitVersion);                  /* 24 */
VDKIMPORT VdkError kitNewSearch(VdkSession session, VdkSearch* search, VdkSearchNewArg* arg);     /* 30 */
VDKIMPORT VdkError kitFreeSearch(VdkSearch search);                                               /* 31 */
VDKIMPORT VdkError kitSearchInfo(VdkSearch search, VdkSearchGetInfoArg* arg,
                                 VdkSearchInfo** info);                                           /* 32 */
VDKIMPORT VdkError VdkSearchNthtoDocId(VdkSearch search, int32_t index, VdkDocId* docId,
                                       int32_t reserved);                                         /* 37 */
VDKIMPORT VdkError kitDocOccurrences(VdkSession session, VdkDocOccArg* arg,
                                     VdkDocOccResult** result);                                   /* 40 */
VDKIMPORT VdkError kitFreeDocOccurrences(VdkDocOccResult* result);                                /* 41 */
VDKIMPORT VdkError kitNewQueryParser(VdkSession session, VdkQParser* parser,
                                     VdkQParserNewArg* arg);                                      /* 46 */
VDKIMPORT VdkError VdkDocRead(VdkSession session, VdkDocReadArg* arg, VdkDocReadResult** result); /* 50 */
VDKIMPORT VdkError kitFreeDocRead(VdkDocReadResult* result);                                      /* 51 */
VDKIMPORT VdkError kitBatchRead(VdkSession session, VdkBatchReadArg* arg, VdkBatch* batch);       /* 52 */
VDKIMPORT VdkError kitFreeBatch(VdkBatch batch);                                                  /* 53 */

/* The ordinals, for callers that resolve the operations themselves. */
enum {
    VdkOrdOpenSession = 10, VdkOrdCloseSession = 12,
    VdkOrdOpenCollection = 20, VdkOrdCloseCollection = 21,
    VdkOrdCollectionInfo = 22, VdkOrdFreeCollectionInfo = 23, VdkOrdCollectionVersion = 24,
    VdkOrdNewSearch = 30, VdkOrdFreeSearch = 31, VdkOrdSearchInfo = 32,
    VdkOrdSearchNthtoDocId = 37,
    VdkOrdDocOccurrences = 40, VdkOrdFreeDocOccurrences = 41,
    VdkOrdNewQueryParser = 46,
    VdkOrdDocRead = 50, VdkOrdFreeDocRead = 51,
    VdkOrdBatchRead = 52, VdkOrdFreeBatch = 53
};

#ifdef __cplusplus
}
#endif

#endif /* SEARCHKIT_H */
