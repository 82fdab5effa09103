// Loads one kit library at run time and resolves its operations by ordinal. For programs that
// use a kit without linking it (tests, the benchmark); include searchkit.h first.
#pragma once
#include <windows.h>
#include <string.h>
#include "searchkit.h"

// An argument record of this interface version: cleared, with its size and version filled in.
template <class Arg>
Arg KitRecord()
{
    Arg a;
    // Zeroing the whole record leaves every reserved member at zero, as searchkit.h asks of
    // callers; VDK_VERSION follows SEARCHKIT_VERSION, so the record suits only the library of that
    // version.
    memset(&a, 0, sizeof a);
    a.argSize = sizeof a;
    a.version = VDK_VERSION;
    return a;
}

class KitLibrary {
public:
    explicit KitLibrary(const char* path) : m_module(LoadLibraryA(path))
    {
        // A failed load leaves m_ok false and every pointer null.
        if (!m_module) return;
        // The && chain stops at the first ordinal the library does not export, leaving that
        // pointer and all later ones null and Ok() false, so check Ok() before calling any
        // pointer.
        m_ok = Get(OpenSession, VdkOrdOpenSession) && Get(CloseSession, VdkOrdCloseSession) &&
               Get(OpenCollection, VdkOrdOpenCollection) && Get(CloseCollection, VdkOrdCloseCollection) &&
               Get(CollectionInfo, VdkOrdCollectionInfo) && Get(FreeCollectionInfo, VdkOrdFreeCollectionInfo) &&
               Get(CollectionVersion, VdkOrdCollectionVersion) &&
               Get(NewSearch, VdkOrdNewSearch) && Get(FreeSearch, VdkOrdFreeSearch) &&
               Get(SearchInfo, VdkOrdSearchInfo) && Get(NthtoDocId, VdkOrdSearchNthtoDocId) &&
               Get(DocOccurrences, VdkOrdDocOccurrences) && Get(FreeDocOccurrences, VdkOrdFreeDocOccurrences) &&
               Get(NewQueryParser, VdkOrdNewQueryParser) && Get(DocRead, VdkOrdDocRead) &&
               Get(FreeDocRead, VdkOrdFreeDocRead) && Get(BatchRead, VdkOrdBatchRead) &&
               Get(FreeBatch, VdkOrdFreeBatch);
    }
    ~KitLibrary()
    {
        // The pointers lead into the module, so none may be called once this object is destroyed.
        if (m_module) FreeLibrary(m_module);
    }
    // Copying is refused because two copies would each call FreeLibrary on one handle.
    KitLibrary(const KitLibrary&) = delete;
    KitLibrary& operator=(const KitLibrary&) = delete;

    bool Ok() const { return m_ok; }

    // Each pointer has the exact type of the declared operation, so calls through it are checked
    // against searchkit.h.
    decltype(&kitOpenSession) OpenSession = nullptr;
    decltype(&kitCloseSession) CloseSession = nullptr;
    decltype(&kitOpenCollection) OpenCollection = nullptr;
    decltype(&kitCloseCollection) CloseCollection = nullptr;
    decltype(&kitCollectionInfo) CollectionInfo = nullptr;
    decltype(&kitFreeCollectionInfo) FreeCollectionInfo = nullptr;
    decltype(&kitCollectionVersion) CollectionVersion = nullptr;
    decltype(&kitNewSearch) NewSearch = nullptr;
    decltype(&kitFreeSearch) FreeSearch = nullptr;
    decltype(&kitSearchInfo) SearchInfo = nullptr;
    decltype(&VdkSearchNthtoDocId) NthtoDocId = nullptr;
    decltype(&kitDocOccurrences) DocOccurrences = nullptr;
    decltype(&kitFreeDocOccurrences) FreeDocOccurrences = nullptr;
    decltype(&kitNewQueryParser) NewQueryParser = nullptr;
    decltype(&VdkDocRead) DocRead = nullptr;
    decltype(&kitFreeDocRead) FreeDocRead = nullptr;
    decltype(&kitBatchRead) BatchRead = nullptr;
    decltype(&kitFreeBatch) FreeBatch = nullptr;

private:
    template <class F>
    bool Get(F& f, int ordinal)
    {
        // MAKEINTRESOURCEA turns the ordinal into the form GetProcAddress takes for lookup by
        // ordinal; the step through void* converts its FARPROC result to the operation's pointer
        // type.
        f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module, MAKEINTRESOURCEA(ordinal))));
        return f != nullptr;
    }

    HMODULE m_module;
    bool m_ok = false;
};
