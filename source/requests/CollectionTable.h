// The local collection table: the application's records of the collections named in the local
// collection list, read by the search-engine wrapper to find each collection's directory.
#pragma once
#include <cstddef>
#include <memory>

// One collection: collrec, the record that the search-engine wrapper also uses for its own
// collection array; the table sets only state, name, server and directory.
#include "collrec.h"

enum { kMaxCollections = 50 };

// The table's array of kMaxCollections records and the texts its entries point to, freed
// together. The records keep their plain layout: the wrapper reads them through the array.
class CollectionTable {
public:
    CollectionTable() = default;
    CollectionTable(const CollectionTable&) = delete;
    CollectionTable& operator=(const CollectionTable&) = delete;

    // The array, or null before the first Allocate.
    collrec* get() const { return m_records.get(); }
    explicit operator bool() const { return m_records != nullptr; }
    collrec& operator[](int i) const { return m_records[i]; }

    // Makes the array of cleared records when there is none yet; throws std::bad_alloc.
    void Allocate();
    // Frees the texts of the first nCount records, leaving the array; nCount ends 0.
    void Clear(int& nCount);
    // Frees the texts of the entries in use and the array; both end empty.
    void Free(int& nCount);
    // Fills entry i (state 0); false when no memory is left for its texts.
    bool SetEntry(int i, const char* lpszName, const char* lpszServer, const char* lpszDirectory);

private:
    struct Texts {
        std::unique_ptr<char[]> name, server, directory;
    };
    void clearEntry(int i);

    std::unique_ptr<collrec[]> m_records;
    std::unique_ptr<Texts[]> m_texts;   // what entry i points to, at index i
};
