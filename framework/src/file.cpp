/*
 * Puts system file handles and growable memory buffers behind the same read, write and seek
 * interface. CFile opens a handle from mode flags. Each failing system call becomes a thrown
 * CFileException through ThrowOsError, carrying the file name, and the handle is closed on
 * destruction only while m_bCloseOnDelete is set. CMemFile keeps a buffer, a used size and a
 * position, and grows the buffer in steps of m_nGrowBytes when a write passes its end. It frees
 * the buffer only when m_bAutoDelete is set, which happens once it allocated the buffer itself or
 * after Detach or Close.
 */
#include "fwfile.h"
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

// This constructor throws instead of returning FALSE, rebuilding the exception from the details
// Open recorded in e.
CFile::CFile(const char* lpszFileName, UINT nOpenFlags) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete) CloseHandle(m_hFile);
}

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // The error record is reset first, so a successful open leaves it at none. The name is kept so
    // that messages for later failures can show it.
    if (pError) { pError->m_cause = CFileException::none; pError->m_lOsError = 0; pError->m_strFileName = lpszFileName; }
    m_strFileName = lpszFileName;
    DWORD access = 0;
    // A value matching none of the access modes falls back to read-only access.
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    DWORD share = 0;
    // The sharing bits are matched as one field. Compatibility, exclusive and any unknown value
    // share nothing with other openers.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    case shareCompat: case shareExclusive: default: share = 0; break;
    }
    DWORD create = OPEN_EXISTING;
    // Without modeCreate the file must already exist. With it, modeNoTruncate keeps existing
    // contents (OPEN_ALWAYS); otherwise the file is created or emptied (CREATE_ALWAYS).
    if (nOpenFlags & modeCreate) create = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    // The handle is inherited by child processes unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE h = CreateFileA(lpszFileName, access, share, &sa, create, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // GetLastError is read straight after the failed call, before anything else can
            // overwrite it.
            pError->m_lOsError = static_cast<LONG>(GetLastError());
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    // A zero count returns at once without a system call. The result can be smaller than nCount,
    // and reaching end of file returns 0 rather than throwing.
    if (nCount == 0) return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // A short write that reports no system error is thrown as a full disk, with OS code -1.
    if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// nFrom is passed straight to SetFilePointerEx as the move method, so begin, current and end must
// carry the system's values.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    LARGE_INTEGER dist, pos;
    dist.QuadPart = lOff;
    if (!SetFilePointerEx(m_hFile, dist, &pos, nFrom))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(pos.QuadPart);
}

// Moving by zero from the current position reads the position without changing it.
ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER zero{}, pos;
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

// SetEndOfFile cuts or extends the file at the file pointer, so the pointer is moved first and
// stays at the new length afterwards.
void CFile::SetLength(ULONGLONG dwNewLen) {
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Flush() {
    if (m_hFile != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

// The object is reset before the error is raised, so it is closed even when the close fails. The
// exception carries no file name because the name was already cleared.
void CFile::Close() {
    BOOL ok = TRUE;
    if (m_hFile != INVALID_HANDLE_VALUE) ok = CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!ok) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), nullptr);
}

// Abort is a Close that never throws, for cleanup paths.
void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// Keeps the text after the last backslash or slash, whichever comes later. With neither, both
// finds give -1 and Mid(0) returns the whole name; "c:\dir/a.txt" gives "a.txt".
CString CFile::GetFileName() const {
    int slash = m_strFileName.ReverseFind('\\');
    int other = m_strFileName.ReverseFind('/');
    if (other > slash) slash = other;
    return m_strFileName.Mid(slash + 1);
}

void CFile::Remove(const char* lpszFileName) {
    if (!DeleteFileA(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

void CFile::Rename(const char* lpszOldName, const char* lpszNewName) {
    if (!MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

// ---------------------------------------------------------------- CMemFile

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
    // The caller's buffer is used in place and is not freed by this object. With nGrowBytes zero
    // it is treated as full of data and cannot grow.
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    // When growing is allowed, the buffer starts with no data and writes fill it from the start.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

// After Detach the caller owns the returned buffer. The object is left empty and will free any
// buffer it allocates later.
BYTE* CMemFile::Detach() {
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return p;
}

// The buffer grows in whole steps of m_nGrowBytes: buffer 1024, step 1024 and need 2500 give 3072.
// A fixed buffer (step zero) or a size that wraps around throws a memory exception.
void CMemFile::GrowFile(SIZE_T dwNewLen) {
    if (dwNewLen <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) AfxThrowMemoryException();
    SIZE_T newSize = m_nBufferSize;
    while (newSize < dwNewLen) {
        SIZE_T next = newSize + m_nGrowBytes;
        if (next < newSize) AfxThrowMemoryException();
        newSize = next;
    }
    BYTE* p = nullptr;
    // A buffer this object allocated is resized with realloc. A caller's buffer is copied into new
    // memory and left to the caller.
    if (m_bAutoDelete) {
        p = static_cast<BYTE*>(realloc(m_lpBuffer, newSize));
    } else {
        p = static_cast<BYTE*>(malloc(newSize));
        // Only the used bytes are copied, not the whole old buffer.
        if (p && m_lpBuffer) memcpy(p, m_lpBuffer, m_nFileSize);
    }
    if (!p) AfxThrowMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = newSize;
    m_bAutoDelete = TRUE;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    // Reads stop at the used size, not at the buffer size, and a position at or past the end reads
    // nothing.
    if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
    SIZE_T n = m_nFileSize - m_nPosition;
    if (n > nCount) n = nCount;
    memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    SIZE_T end = m_nPosition + nCount;
    // If end has wrapped below the position, the sum overflowed.
    if (end < m_nPosition) AfxThrowMemoryException();
    if (end > m_nBufferSize) GrowFile(end);
    memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

// Any nFrom other than begin or current counts from the used size. A negative result throws
// badSeek. A position past the end is accepted and only matters at the next write, which grows the
// buffer up to it.
ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? static_cast<LONGLONG>(m_nPosition)
                                                          : static_cast<LONGLONG>(m_nFileSize);
    LONGLONG pos = base + lOff;
    if (pos < 0) AfxThrowFileException(CFileException::badSeek);
    m_nPosition = static_cast<SIZE_T>(pos);
    return m_nPosition;
}

// Shrinking keeps the buffer but pulls the position back inside the data: length 100 with position
// 150 leaves the position at 100.
void CMemFile::SetLength(ULONGLONG dwNewLen) {
    if (dwNewLen > m_nBufferSize) GrowFile(static_cast<SIZE_T>(dwNewLen));
    if (dwNewLen < m_nPosition) m_nPosition = static_cast<SIZE_T>(dwNewLen);
    m_nFileSize = static_cast<SIZE_T>(dwNewLen);
}

// Frees only a buffer this object owns, then returns to the empty state in which it owns whatever
// it allocates.
void CMemFile::Close() {
    if (m_lpBuffer && m_bAutoDelete) free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}
