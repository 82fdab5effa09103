#include "MemoryReport.h"
#include "resource.h"

void ReportOutOfMemory(const char* lpszSource, int nLine) {
    char reason[289] = "";
    CMemoryException().GetErrorMessage(reason, sizeof reason);
    CString format, text;
    format.LoadString(IDS_NO_MEMORY_AT);
    text.Format(format, reason, lpszSource, nLine);
    AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONSTOP, IDS_NO_MEMORY_AT);
}
