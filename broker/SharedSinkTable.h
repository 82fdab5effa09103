// CSharedSinkTable: the register of advised sinks of one broker coclass, shared by every process
// that holds an instance of that coclass. The table lives in a named 2048-byte block of shared
// memory guarded by a named mutex; each entry holds a sink's interface pointer marshalled
// table-strong for the local machine, so that any process may unmarshal it any number of times.
//
// Block: used (4 bytes, little-endian: bytes of entries that follow), then the entries back to
// back in the order they were added. Entry: process id, thread id, cookie, length (4 bytes each),
// then length bytes of marshalled packet.
#pragma once
#include <windows.h>
#include <objbase.h>
#include "fwsync.h"
#include <memory>

class CSharedSinkTable {
public:
    static constexpr DWORD kBlockSize = 2048;
    static constexpr DWORD kHeaderSize = 16;
    static constexpr DWORD kMaxUsed = kBlockSize - 4;

    struct EntryHeader {
        DWORD dwProcessId;
        DWORD dwThreadId;
        DWORD dwCookie;
        DWORD dwLength;
    };

    CSharedSinkTable() = default;
    virtual ~CSharedSinkTable();
    CSharedSinkTable(const CSharedSinkTable&) = delete;
    CSharedSinkTable& operator=(const CSharedSinkTable&) = delete;

    // Opens the block and its mutex ("<name>Mutex"), creating them when this is the first table
    // of that name in the system. Throws COleException (block) or CResourceException (mutex).
    BOOL Create(const char* lpszName);

    // Appends an entry for the calling process and thread. STG_E_MEDIUMFULL when it does not fit.
    HRESULT Add(IUnknown* pSink, REFIID riid, DWORD dwCookie);
    // Removes every entry of the calling process and thread with that cookie.
    void Remove(DWORD dwCookie);

    // The entry at the read position as a stream positioned at its packet's start (caller
    // releases), the read position moved behind it; null at the end or at a damaged entry.
    IStream* ReadEntry();
    // The first and the following sinks, unmarshalled as riid (caller releases); null at the end.
    // An entry that cannot be unmarshalled (its process ended without unadvising) is passed over.
    IUnknown* First(REFIID riid);
    IUnknown* Next(REFIID riid);

private:
    DWORD ReadUsed() const;
    void WriteUsed(DWORD used);

    BYTE* m_pView = nullptr;
    HANDLE m_hMapping = nullptr;
    std::unique_ptr<CMutex> m_pMutex;
    DWORD m_dwCursor = 0;
    EntryHeader m_header = {};   // the entry last read or written
};
