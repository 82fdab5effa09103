#include "CollectionTable.h"
#include <cstring>
#include <new>

namespace {
char* copyOf(const char* s) {
    size_t n = strlen(s) + 1;
    char* p = new (std::nothrow) char[n];
    if (p) memcpy(p, s, n);
    return p;
}
void freeStrings(collrec& r) {
    delete[] r.name;
    delete[] r.server;
    delete[] r.directory;
    r.name = r.server = r.directory = nullptr;
}
} // namespace

collrec* AllocCollectionTable() {
    return new collrec[kMaxCollections]();
}

void ClearCollectionTable(collrec* pTable, int& nCount) {
    if (pTable) {
        for (int i = 0; i < nCount && i < kMaxCollections; ++i) freeStrings(pTable[i]);
    }
    nCount = 0;
}

void FreeCollectionTable(collrec*& pTable, int& nCount) {
    ClearCollectionTable(pTable, nCount);
    delete[] pTable;
    pTable = nullptr;
}

bool SetCollectionEntry(collrec& entry, const char* lpszName, const char* lpszServer, const char* lpszDirectory) {
    freeStrings(entry);
    entry = collrec{};
    entry.name = copyOf(lpszName);
    entry.server = copyOf(lpszServer);
    entry.directory = copyOf(lpszDirectory);
    if (!entry.name || !entry.server || !entry.directory) {
        freeStrings(entry);
        return false;
    }
    return true;
}
