// The local collection table: the application's records of the collections named in the local
// collection list, read by the search-engine wrapper to find each collection's directory.
#pragma once
#include <cstddef>

// One collection: collrec, the record that the search-engine wrapper also uses for its own
// collection array; the table sets only state, name, server and directory.
#include "collrec.h"

enum { kMaxCollections = 50 };

// An array of kMaxCollections cleared records; throws std::bad_alloc.
collrec* AllocCollectionTable();
// Frees the strings of the first nCount records, leaving the array.
void ClearCollectionTable(collrec* pTable, int& nCount);
// Frees the strings of the entries in use and the array; both members end empty.
void FreeCollectionTable(collrec*& pTable, int& nCount);
// Fills the next entry (state 0); false when no memory is left for its strings.
bool SetCollectionEntry(collrec& entry, const char* lpszName, const char* lpszServer, const char* lpszDirectory);
