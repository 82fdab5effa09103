/*
 * Answers request 5151 locally by reading a byte range of a library document from disk. Execute
 * parses the text with ParseByteRangeRequest, turns the "/" path into a path below
 * RootPath\collect, resolves it with ResolveBelow, and reads the range into m_pBuffer, which each
 * Execute resets first. GetResult hands out that buffer and m_nRead, so its pointer means
 * something only after Execute and until the next one.
 */
#include "LocalFileRequest.h"
#include "LibraryPath.h"
#include "RequestMessages.h"
#include "TessarinApp.h"
#include "resource.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

int ToBackslashes(char* lpszPath) {
    int n = 0;
    for (; lpszPath[n]; ++n)
        if (lpszPath[n] == '/') lpszPath[n] = '\\';
    return n;
}

namespace {
// Only text that starts with a digit is accepted, so a sign or a leading space fails; errno
// catches overflow and the end check refuses trailing characters such as "12x".
bool parseOffset(const CString& text, long long& value) {
    const char* s = text;
    if (!*s || *s < '0' || *s > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = strtoll(s, &end, 10);
    return errno == 0 && *end == '\0';
}
} // namespace

// Fields are found by position: the path lies between the first and second ";", FIRST ends at the
// next "-" and LAST at the ";" after it. For "5151;a/b.pdf;0-99;x" the path is "a/b.pdf", first 0
// and last 99; without that closing ";" the text fails.
bool ParseByteRangeRequest(const char* lpszText, ByteRangeRequest& request) {
    CString text(lpszText);
    int codeEnd = text.Find(';');
    if (codeEnd < 0) return false;
    int pathEnd = text.Find(';', codeEnd + 1);
    if (pathEnd < 0) return false;
    int dash = text.Find('-', pathEnd + 1);
    if (dash < 0) return false;
    int lastEnd = text.Find(';', dash + 1);
    if (lastEnd < 0) return false;
    request.path = text.Mid(codeEnd + 1, pathEnd - codeEnd - 1);
    if (request.path.IsEmpty()) return false;
    return parseOffset(text.Mid(pathEnd + 1, dash - pathEnd - 1), request.first) &&
           parseOffset(text.Mid(dash + 1, lastEnd - dash - 1), request.last);
}

CLocalFileRequest::CLocalFileRequest(const char* lpszRequest, int nCode, int nServiceString)
    : CServerRequest(lpszRequest, nCode, nServiceString) {}

int CLocalFileRequest::Execute() {
    m_pBuffer.reset();
    m_nRead = 0;
    // The factory sends every pdfsrv code, 5101 to 5152, here in local mode, but only 5151 is
    // answered.
    if (m_nRequestCode != 5151) return REQ_FAILED;

    ByteRangeRequest range;
    if (!ParseByteRangeRequest(m_szRequest, range)) {
        ShowRequestMessage(IDS_ERR_LOCAL_REQUEST, MB_OK, m_szRequest);
        return REQ_FAILED;
    }
    // A reversed range fails silently, unlike a malformed text, which is reported.
    if (range.last < range.first) return REQ_FAILED;
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return REQ_FAILED;

    CString collect;
    collect.LoadString(IDS_COLLECT_FOLDER);
    CString relative = range.path;
    ToBackslashes(relative.GetBuffer());
    relative.ReleaseBuffer();
    const CString folder = pApp->m_prefs.m_strRootPath + "\\" + collect;
    CString path = folder + "\\" + relative;

    // Only documents of the library are read: a path that leads out of its folder or names a
    // device is refused like a document that cannot be opened.
    CString resolved;
    CFile file;
    if (!ResolveBelow(folder, relative, resolved) ||
        !file.Open(resolved, CFile::modeRead | CFile::shareDenyNone)) {
        ShowRequestMessage(IDS_ERR_LOCAL_OPEN, MB_OK, (const char*)path);
        return REQ_FAILED;
    }
    try {
        // Only what the file holds from the first offset on is read, so the buffer never
        // exceeds the file whatever range was asked for.
        ULONGLONG size = file.GetLength();
        // For a 1000-byte file and range 900-1999, wanted is 1100 and available 100, so 100 bytes
        // are read; a first offset at or past the end gives 0 and an empty reply that still
        // succeeds.
        ULONGLONG wanted = static_cast<ULONGLONG>(range.last - range.first) + 1;
        ULONGLONG available = size > static_cast<ULONGLONG>(range.first) ? size - range.first : 0;
        ULONGLONG count = wanted < available ? wanted : available;
        // The cap keeps count plus the terminator within int, so m_nRead and the Read length fit.
        if (count > 0x7FFFFFFEull) count = 0x7FFFFFFEull;
        try {
            // The extra byte holds the terminator written after the read.
            m_pBuffer.reset(new char[static_cast<size_t>(count) + 1]);
        } catch (const std::bad_alloc&) {
            CMemoryException e;
            e.ReportError();
            return REQ_FAILED;
        }
        UINT got = 0;
        if (count > 0) {
            // Seek and Read report failure by throwing CFileException, caught below.
            file.Seek(range.first, CFile::begin);
            got = file.Read(m_pBuffer.get(), static_cast<UINT>(count));
        }
        // The terminator goes after the bytes actually read, which may be fewer than count.
        m_pBuffer[got] = '\0';
        m_nRead = static_cast<int>(got);
        file.Close();
        return REQ_OK;
    } catch (CFileException* e) {
        e->Delete();
        ShowRequestMessage(IDS_ERR_LOCAL_READ, MB_OK, (const char*)path);
        m_pBuffer.reset();
        m_nRead = 0;
        return REQ_FAILED;
    }
}

// The pointer belongs to this request and stays valid until the next Execute or its destruction.
int CLocalFileRequest::GetResult(char** ppReply) {
    if (!ppReply) return REQ_FAILED;
    *ppReply = m_pBuffer.get();
    return m_nRead;
}
