// The local collection table: the application's records of the collections named in the local
// collection list, read by the search-engine wrapper to find each collection's directory.
#pragma once
#include <cstddef>

// One collection. The kit handles and counts belong to the search-engine wrapper, which uses
// the same record for its own collection array; the table sets only state, name, server and
// directory.
struct collrec {
    void* session;        // the wrapper's kit session
    void* collection;     // the opened collection
    void* search;         // the collection's search
    void* batch;          // the fields read for the result range
    int rows;             // rows written for this collection by the last reply
    int documents;        // documents found or rows read into the batch (16-bit, low half)
    int found;            // documents found by the search
    int status;           // last status returned by the kit
    int bytes;            // bytes of reply written for this collection
    int state;            // 0 added, 2 not available, 3 open, 4 searched, -1 failed
    char* name;           // owned: the name compared with the names in search requests
    char* server;         // owned: "dummyserver" in every local entry
    char* directory;      // owned: folder below "\collect\" that holds the collection
};

enum { kMaxCollections = 50 };

// An array of kMaxCollections cleared records; throws std::bad_alloc.
collrec* AllocCollectionTable();
// Frees the strings of the first nCount records, leaving the array.
void ClearCollectionTable(collrec* pTable, int& nCount);
// Frees the strings of the entries in use and the array; both members end empty.
void FreeCollectionTable(collrec*& pTable, int& nCount);
// Fills the next entry (state 0); false when no memory is left for its strings.
bool SetCollectionEntry(collrec& entry, const char* lpszName, const char* lpszServer, const char* lpszDirectory);
