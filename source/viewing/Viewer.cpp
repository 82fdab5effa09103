/*
 * Makes the viewer the settings choose, and fetches a document's hits from the server. The hits go
 * either into the highlight file at the string table's fixed path, or back to the caller as the
 * executed request. One process-wide critical section, taken through CHighlightFileLock,
 * serialises the writers and readers of that file. FetchHighlightFile holds it for its whole run.
 * The viewer's abandon handle is passed to the request, so a pending fetch can give up.
 */
#include "Viewer.h"
#include "DocumentRecord.h"
#include "HelperViewer.h"
#include "PluginModule.h"
#include "RequestMessages.h"
#include "ServerRequest.h"
#include "TessarinApp.h"
#include "TessarinDoc.h"
#include "resource.h"
#include <memory>
#include <new>

namespace {

CRITICAL_SECTION* highlightLock() {
    // Made before any thread can ask for it: the first caller is the user-interface thread.
    static CRITICAL_SECTION* cs = [] {
        static CRITICAL_SECTION section;
        ::InitializeCriticalSection(&section);
        return &section;
    }();
    return cs;
}

} // namespace

CHighlightFileLock::CHighlightFileLock() { ::EnterCriticalSection(highlightLock()); }
CHighlightFileLock::~CHighlightFileLock() { ::LeaveCriticalSection(highlightLock()); }

CString HighlightFilePath() {
    CString path;
    path.LoadString(IDS_HIGHLIGHT_FILE);
    return path;
}

CViewer* CreateViewer(const char* lpszName) {
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return nullptr;
    // 0 makes the viewer-program viewer and 1 the hosted plug-in of the module serving the name.
    // Any other value, or no module, yields null.
    switch (pApp->m_prefs.m_nViewingMethod) {
    case 0:
        try {
            return new CHelperViewer;
        } catch (const std::bad_alloc&) {
            CMemoryException().ReportError();
            return nullptr;
        }
    case 1:
        if (CPluginModule* pModule = pApp->GetPluginModule(lpszName)) return pModule->CreateInstance(2);   // full page
        return nullptr;
    default:
        return nullptr;
    }
}

int CViewer::FetchHighlightFile(std::unique_ptr<CServerRequest>* pHitData) {
    CHighlightFileLock lock;
    CString path = HighlightFilePath();
    // With an out pointer, the caller's previous request is dropped first. Without one, a file
    // left by an earlier fetch is deleted, so a failed fetch never leaves older hits in place.
    if (pHitData)
        pHitData->reset();
    else if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        ::DeleteFileA(path);

    CWaitCursor wait;
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp || !m_pDocument || !m_pDocument->m_pRecord) return 0;
    CString query = pApp->GetLastQuery();
    if (query.IsEmpty()) return 0;

    const DocumentRecord& record = *m_pDocument->m_pRecord;
    // The key is a field of the request: one that would add fields is not sent (its bytes are
    // refused with a message when they are asked for).
    if (!IsSafeRequestField(record.VdkVgwKey)) return 0;
    CString format, text;
    format.LoadString(IDS_REQ_HIGHLIGHT);
    text.Format(format, record.CollectionName, record.VdkVgwKey, (const char*)query);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    if (!request) return 0;
    request->AbandonWhen(m_hAbandonRequests);

    int executed = request->Execute();
    int count = 0;
    char* reply = nullptr;
    // The reply is read only when it goes to the file and Execute returned exactly 1.
    if (!pHitData && executed == 1) count = request->GetResult(&reply);

    if (!pHitData && count > 0 && reply) {
        CFile file;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
            ShowRequestMessage(IDS_ERR_LOCAL_OPEN, MB_OK, (const char*)path);
            count = 0;
        } else {
            try {
                file.Write(reply, static_cast<UINT>(count));
                file.Flush();
                file.Close();
            } catch (CFileException* e) {
                e->ReportError();
                e->Delete();
                file.Abort();
                count = 0;
            }
        }
    }
    if (pHitData) {
        *pHitData = std::move(request);
        return 0;
    }
    // A negative count, or a failed open or write, gives 0. Otherwise the byte count is returned:
    // a 1200-byte reply writes 1200 bytes and returns 1200.
    return count > 0 ? count : 0;
}
