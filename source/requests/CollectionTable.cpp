/*
 * Keeps each collection record's name, server and directory pointing into string copies the table
 * owns, so a record's texts and its pointers are always set or cleared together, and freeing the
 * table drops both arrays at once.
 */
#include "CollectionTable.h"
#include <cstring>
#include <new>

namespace {
std::unique_ptr<char[]> copyOf(const char* s) {
    size_t n = strlen(s) + 1;
    std::unique_ptr<char[]> p(new (std::nothrow) char[n]);
    if (p) memcpy(p.get(), s, n);
    return p;
}
} // namespace

void CollectionTable::Allocate() {
    if (m_records) return;
    // Both arrays are made before either member is set: if the second allocation throws, the first
    // is freed and the table stays empty.
    auto texts = std::make_unique<Texts[]>(kMaxCollections);
    m_records = std::make_unique<collrec[]>(kMaxCollections);
    m_texts = std::move(texts);
}

void CollectionTable::clearEntry(int i) {
    collrec& r = m_records[i];
    r.name = r.server = r.directory = nullptr;
    m_texts[i] = Texts{};
}

void CollectionTable::Clear(int& nCount) {
    if (m_records) {
        // nCount is capped at the array size.
        for (int i = 0; i < nCount && i < kMaxCollections; ++i) clearEntry(i);
    }
    nCount = 0;
}

void CollectionTable::Free(int& nCount) {
    Clear(nCount);
    m_records.reset();
    m_texts.reset();
}

bool CollectionTable::SetEntry(int i, const char* lpszName, const char* lpszServer, const char* lpszDirectory) {
    clearEntry(i);
    collrec& entry = m_records[i];
    entry = collrec{};
    Texts& texts = m_texts[i];
    texts.name = copyOf(lpszName);
    texts.server = copyOf(lpszServer);
    texts.directory = copyOf(lpszDirectory);
    // A failed copy leaves the entry all zero rather than pointing at a partial set of texts.
    if (!texts.name || !texts.server || !texts.directory) {
        texts = Texts{};
        return false;
    }
    entry.name = texts.name.get();
    entry.server = texts.server.get();
    entry.directory = texts.directory.get();
    return true;
}
