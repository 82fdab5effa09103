// collrec: the record of one local collection. The same record serves the program's collection
// table (filled from the local collection list; only name, server, directory and state are set
// there) and the search wrapper's own collection array (which also keeps the kit handles and the
// counts of one search).
//
// How the wrapper reaches the program's table: the program that loads the wrapper exports the
// function named by kCollectionTableExport (see PFNCOLLECTIONTABLE). The wrapper looks it up in
// the process's main module when it adds a collection and only reads the entries it is given.
#pragma once

struct _VdkSession;
struct _VdkCollection;
struct _VdkSearch;
struct _VdkBatch;

// Collection states (see the wrapper class).
enum {
    COLL_ADDED = 0,        // the program's table holds it
    COLL_UNAVAILABLE = 2,  // not in the table, or the kit reports it not ready
    COLL_OPEN = 3,         // session and collection opened, collection ready
    COLL_SEARCHED = 4,     // the search ran and its document count is known
    COLL_FAILED = -1       // a kit call failed; the record's kit handles were released
};

struct collrec {
    _VdkSession* session;        // the wrapper's kit session
    _VdkCollection* collection;  // the opened collection
    _VdkSearch* search;          // the collection's search
    _VdkBatch* batch;            // the fields read for the result range
    int rows;                    // rows written for this collection by the last reply
    int documents;               // documents found, or rows read into the batch (32-bit)
    int found;                   // documents found by the search
    int status;                  // last status returned by the kit
    int bytes;                   // bytes of reply written for this collection
    int state;                   // COLL_...
    char* name;                  // compared with the names in search requests
    char* server;                // "dummyserver" in every local entry
    char* directory;             // folder below "\collect\" that holds the collection
};

// The program's collection table: sets *ppEntries to the entry array (or null when there is
// none yet) and returns the number of entries in use.
typedef int (*PFNCOLLECTIONTABLE)(const collrec** ppEntries);
constexpr const char* kCollectionTableExport = "TessarinCollectionTable";
