/*
 * Keeps the sink register of one coclass in a named memory block that every process opening the
 * same name maps, and runs each operation under the named mutex. Add marshals a sink into a packet
 * and appends it behind the used count. Remove closes the gaps left by the calling thread's
 * entries. First and Next walk the entries with this object's own cursor, copy each packet into a
 * stream and unmarshal it. Until Create has mapped the view, every other call returns early.
 */
#include "SharedSinkTable.h"
#include <cstring>
#include "fwcom.h"

namespace {
// Holds the table's mutex for one operation.
class TableLock {
public:
    // A null mutex or a failed wait leaves the lock unheld, and the caller then returns without
    // touching the block.
    explicit TableLock(CMutex* pMutex) : m_pMutex(pMutex) { m_bLocked = m_pMutex && m_pMutex->Lock(INFINITE); }
    ~TableLock() { if (m_bLocked) m_pMutex->Unlock(); }
    bool Locked() const { return m_bLocked; }
private:
    CMutex* m_pMutex;
    bool m_bLocked = false;
};
} // namespace

CSharedSinkTable::~CSharedSinkTable() {
    if (m_pView) UnmapViewOfFile(m_pView);
    if (m_hMapping) CloseHandle(m_hMapping);
    // The mutex is closed after the block, when m_pMutex goes.
}

// The mutex name is the block name with "Mutex" appended, so instances of one coclass in different
// processes share both.
BOOL CSharedSinkTable::Create(const char* lpszName) {
    // A new mapping is zero-filled by the system; an existing one keeps its entries.
    m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, lpszName);
    if (!m_hMapping) AfxThrowOleException(HRESULT_FROM_WIN32(GetLastError()));
    m_pView = static_cast<BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_WRITE, 0, 0, kBlockSize));
    if (!m_pView) AfxThrowOleException(HRESULT_FROM_WIN32(GetLastError()));
    CString mutexName(lpszName);
    mutexName += "Mutex";
    m_pMutex = std::make_unique<CMutex>(FALSE, mutexName);
    return TRUE;
}

DWORD CSharedSinkTable::ReadUsed() const {
    DWORD used;
    // The count is copied with memcpy, so no aligned read from the view is assumed.
    memcpy(&used, m_pView, sizeof used);
    return used;
}

void CSharedSinkTable::WriteUsed(DWORD used) { memcpy(m_pView, &used, sizeof used); }

HRESULT CSharedSinkTable::Add(IUnknown* pSink, REFIID riid, DWORD dwCookie) {
    if (!m_pView) return E_UNEXPECTED;
    TableLock lock(m_pMutex.get());
    if (!lock.Locked()) return HRESULT_FROM_WIN32(GetLastError());
    DWORD used = ReadUsed();

    fw::ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr)) return hr;
    // Table-strong marshalling keeps the packet valid for any number of unmarshals until
    // CoReleaseMarshalData, which lets every process reach the sink.
    hr = CoMarshalInterface(stream, riid, pSink, MSHCTX_LOCAL, nullptr, MSHLFLAGS_TABLESTRONG);
    if (FAILED(hr)) return hr;

    HGLOBAL hMem = nullptr;
    hr = GetHGlobalFromStream(stream, &hMem);
    SIZE_T size = SUCCEEDED(hr) ? GlobalSize(hMem) : 0;
    const BYTE* packet = size ? static_cast<const BYTE*>(GlobalLock(hMem)) : nullptr;
    if (SUCCEEDED(hr) && !packet) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        if (SUCCEEDED(hr)) hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        // Each test is ordered so that no subtraction can wrap. With kMaxUsed 2044, used 2000 and
        // a 30-byte packet, 30 fits in the 44 bytes left, but the 16-byte header does not fit in
        // the remaining 14, so the result is STG_E_MEDIUMFULL.
        if (used > kMaxUsed || size > kMaxUsed - used || kHeaderSize > kMaxUsed - used - size) {
            hr = STG_E_MEDIUMFULL;
        } else {
            m_header = EntryHeader{GetCurrentProcessId(), GetCurrentThreadId(), dwCookie, static_cast<DWORD>(size)};
            // Entries start 4 bytes in, behind the used count, and the count is written only after
            // the entry is complete.
            memcpy(m_pView + 4 + used, &m_header, kHeaderSize);
            memcpy(m_pView + 4 + used + kHeaderSize, packet, size);
            used += kHeaderSize + static_cast<DWORD>(size);
            WriteUsed(used);
        }
    }
    if (packet) GlobalUnlock(hMem);
    if (FAILED(hr)) {
        // Nothing was written: give back the strong reference that the marshalling registered.
        LARGE_INTEGER zero = {};
        if (SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) CoReleaseMarshalData(stream);
    }
    return hr;
}

void CSharedSinkTable::Remove(DWORD dwCookie) {
    if (!m_pView) return;
    const DWORD pid = GetCurrentProcessId();
    const DWORD tid = GetCurrentThreadId();
    TableLock lock(m_pMutex.get());
    if (!lock.Locked()) return;
    DWORD used = ReadUsed();
    if (used == 0 || used > kMaxUsed) return;
    BYTE* entries = m_pView + 4;
    DWORD pos = 0;
    // A matching entry is cut out in place and pos stays where it is, because the next entry has
    // moved there. For example, with entries of 40 and 50 bytes where the first matches, used
    // falls from 90 to 50 and the next pass reads at pos 0.
    while (pos < used) {
        if (used - pos < kHeaderSize) break;                       // damaged: a partial header
        memcpy(&m_header, entries + pos, kHeaderSize);
        if (m_header.dwLength > used - pos - kHeaderSize) break;  // damaged: runs past the end
        const DWORD len = kHeaderSize + m_header.dwLength;
        if (m_header.dwProcessId == pid && m_header.dwThreadId == tid && m_header.dwCookie == dwCookie) {
            memmove(entries + pos, entries + pos + len, used - pos - len);
            // The freed tail is zeroed so the block beyond used stays blank.
            memset(entries + used - len, 0, len);
            used -= len;
        } else {
            pos += len;
        }
    }
    WriteUsed(used);
}

IStream* CSharedSinkTable::ReadEntry() {
    if (!m_pView) return nullptr;
    TableLock lock(m_pMutex.get());
    if (!lock.Locked()) return nullptr;
    const DWORD used = ReadUsed();
    // The entry must lie wholly inside the used part of the block; a damaged table ends the walk.
    if (used == 0 || used > kMaxUsed || m_dwCursor >= used || used - m_dwCursor < kHeaderSize) return nullptr;
    EntryHeader header;
    memcpy(&header, m_pView + 4 + m_dwCursor, kHeaderSize);
    if (header.dwLength > used - m_dwCursor - kHeaderSize) return nullptr;

    fw::ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    m_header = header;
    ULONG written = 0;
    HRESULT hr = stream->Write(m_pView + 4 + m_dwCursor + kHeaderSize, header.dwLength, &written);
    if (FAILED(hr) || written != header.dwLength) return nullptr;
    LARGE_INTEGER zero = {};
    // The write left the position at the packet's end, where unmarshalling would find nothing to
    // read.
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return nullptr;
    m_dwCursor += kHeaderSize + header.dwLength;
    return stream.Detach();
}

// Resetting the cursor starts a new walk. A walk still in progress on this object is lost.
IUnknown* CSharedSinkTable::First(REFIID riid) {
    m_dwCursor = 0;
    return Next(riid);
}

// Entries that fail to unmarshal are skipped, so a dead sink does not end the walk. Only the end
// of the table or a damaged entry makes this return null.
IUnknown* CSharedSinkTable::Next(REFIID riid) {
    for (;;) {
        fw::ComPtr<IStream> stream;
        stream.Attach(ReadEntry());
        if (!stream) return nullptr;
        // The table keeps its strong reference: unmarshalling reads the packet without using it up.
        IUnknown* pSink = nullptr;
        if (SUCCEEDED(CoUnmarshalInterface(stream, riid, reinterpret_cast<void**>(&pSink))) && pSink)
            return pSink;
    }
}
