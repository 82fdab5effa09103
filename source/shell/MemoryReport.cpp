/*
 * Formats a resource message with the exception text, source file and line, and shows it with a
 * stop icon. The overloads only extract the text.
 */
#include "MemoryReport.h"
#include "resource.h"

void ReportNoMemory(const char* lpszExceptionText, const char* lpszSourceFile, int nLine) {
    CString reason = CString(lpszExceptionText ? lpszExceptionText : "").Left(288);
    CString format, text;
    format.LoadString(IDS_NO_MEMORY_AT);
    text.Format(format, (const char*)reason, lpszSourceFile, nLine);
    AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONSTOP, IDS_NO_MEMORY_AT);
}

void ReportNoMemory(const std::exception& e, const char* lpszSourceFile, int nLine) {
    ReportNoMemory(e.what(), lpszSourceFile, nLine);
}

void ReportNoMemory(CException* e, const char* lpszSourceFile, int nLine) {
    char reason[289] = {};
    // A null exception, or one with no message, gives an empty reason. The 289 bytes hold 288
    // characters plus the terminator.
    if (!e || !e->GetErrorMessage(reason, sizeof reason)) reason[0] = '\0';
    ReportNoMemory(reason, lpszSourceFile, nLine);
}
