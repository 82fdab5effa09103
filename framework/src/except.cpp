/*
 * Gives each framework exception class its run-time class record and a readable message, and
 * provides the functions that throw them. ReportError asks the virtual GetErrorMessage for text
 * and falls back to a string resource. Each subclass fills the caller's buffer through
 * copyMessage, and the file and archive exceptions pick their text from a table indexed by the
 * cause code. OsErrorToException folds system error codes into file-exception causes, which CFile
 * uses whenever a system call fails. Exceptions are thrown as pointers to objects made with new.
 */
#include "fwexcept.h"
#include "fwmodule.h"
#include <cstdio>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

static BOOL copyMessage(const char* text, char* out, UINT nMax) {
    // A null buffer or a zero size gives FALSE, meaning no message is available. Otherwise the
    // text is copied, cut to nMax-1 characters plus the terminator, and TRUE is returned even if
    // the text was cut.
    if (!out || nMax == 0) return FALSE;
    lstrcpynA(out, text, static_cast<int>(nMax));
    return TRUE;
}

// The base class has no message. It clears the help context and the buffer when they are given and
// returns FALSE, which ReportError takes as the cue to use a resource string instead.
BOOL CException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = '\0';
    return FALSE;
}

// The 512-byte buffer bounds the message. When GetErrorMessage gives none, nMessageID picks a
// string resource, and the result of the message box is returned.
int CException::ReportError(UINT nType, UINT nMessageID) {
    char text[512];
    if (GetErrorMessage(text, sizeof text))
        return AfxMessageBox(text, nType);
    // Example: a CUserException has no text, so ReportError(MB_OK, 0) shows the fixed
    // unsupported-operation sentence.
    if (nMessageID == 0) return AfxMessageBox("An unsupported operation was attempted.", nType);
    return AfxMessageBox(nMessageID, nType);
}

BOOL CMemoryException::GetErrorMessage(char* e, UINT n, UINT* h) {
    if (h) *h = 0;
    return copyMessage("Out of memory.", e, n);
}

BOOL CNotSupportedException::GetErrorMessage(char* e, UINT n, UINT* h) {
    if (h) *h = 0;
    return copyMessage("An unsupported operation was attempted.", e, n);
}

BOOL CResourceException::GetErrorMessage(char* e, UINT n, UINT* h) {
    if (h) *h = 0;
    return copyMessage("A required resource was unavailable.", e, n);
}

// Like the base class, this reports no text, so ReportError falls back to its message ID.
BOOL CUserException::GetErrorMessage(char* e, UINT n, UINT* h) {
    if (h) *h = 0;
    if (e && n) *e = '\0';
    return FALSE;
}

// Several system codes share one cause. For example ERROR_INVALID_DRIVE and ERROR_DIRECTORY both
// give badPath, and any code not listed gives genericException.
int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE: case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME: case ERROR_BAD_NETPATH: case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: case ERROR_CANNOT_MAKE:
        return accessDenied;
    case ERROR_INVALID_HANDLE: case ERROR_INVALID_ACCESS: case ERROR_INVALID_DATA:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NO_MORE_FILES: case ERROR_DIR_NOT_EMPTY: return directoryFull;
    case ERROR_SEEK: case ERROR_NEGATIVE_SEEK: case ERROR_SEEK_ON_DEVICE: return badSeek;
    case ERROR_NOT_READY: case ERROR_CRC: case ERROR_SECTOR_NOT_FOUND: case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: case ERROR_GEN_FAILURE: case ERROR_IO_DEVICE:
        return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: case ERROR_LOCK_FAILED: return lockViolation;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

// A zero code is ignored, so callers can pass GetLastError() straight through. Any other code
// throws with both the mapped cause and the raw code.
void CFileException::ThrowOsError(LONG lOsError, const char* lpszFileName) {
    if (lOsError != NO_ERROR) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(char* e, UINT n, UINT* h) {
    // The table is indexed directly by the cause value, so it must keep one entry for every cause
    // from none up to endOfFile.
    static const char* const kCause[] = {
        "No error occurred", "An unspecified error occurred", "was not found",
        "contains an invalid path", "could not be opened because there are too many open files",
        "could not be accessed", "is not a valid file", "could not be removed because it is the current directory",
        "could not be created because the directory is full", "could not be positioned",
        "could not be accessed because of a hardware I/O error", "could not be accessed because of a sharing violation",
        "could not be accessed because of a locking violation", "could not be written because the disk is full",
        "could not be read past its end"};
    if (h) *h = 0;
    // Out-of-range causes are shown as the generic error. Causes up to genericException are whole
    // sentences, and higher ones are phrases that need a subject: the cause whose entry is "was
    // not found" gives "a.txt was not found." with the name a.txt, and "The file was not found."
    // with no name.
    int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    CString text;
    if (cause <= genericException) text.Format("%s.", kCause[cause]);
    else text.Format("%s %s.", m_strFileName.IsEmpty() ? "The file" : (const char*)m_strFileName, kCause[cause]);
    return copyMessage(text, e, n);
}

BOOL CArchiveException::GetErrorMessage(char* e, UINT n, UINT* h) {
    static const char* const kCause[] = {
        "No error occurred.", "An unexpected error occurred while reading or writing.",
        "Tried to write to an archive opened for loading.", "Unexpected end of the file.",
        "Tried to read from an archive opened for storing.", "The file has an invalid format.",
        "The file holds an unexpected object.", "The file holds an unsupported version of an object."};
    if (h) *h = 0;
    // Causes outside none..badSchema show the generic text. Every entry is already a full
    // sentence, so no file name is added.
    int cause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : genericException;
    return copyMessage(kCause[cause], e, n);
}

// Each thrower allocates the exception with new and throws the pointer, so none of them returns.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, const char* lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, const char* lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}

IMPLEMENT_DYNAMIC(COleException, CException)

BOOL COleException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    // Unlike the other classes, this one reports a message whenever it is given a buffer: the
    // system's text when the code is known, otherwise the code in hex.
    if (!lpszError || nMaxError == 0) return FALSE;
    // Errors of the system ("facility Win32") are described by their code.
    DWORD code = HRESULT_FACILITY(m_sc) == FACILITY_WIN32 ? HRESULT_CODE(m_sc) : static_cast<DWORD>(m_sc);
    // For facilities other than Win32, the whole SCODE is handed to FormatMessage.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), lpszError, nMaxError, nullptr);
    // FormatMessage returns 0 when it has no text. The fallback then writes, for example, "OLE
    // error 0x8000FFFF.".
    if (n == 0) wsprintfA(lpszError, "OLE error 0x%08lX.", static_cast<unsigned long>(m_sc));
    return TRUE;
}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }
