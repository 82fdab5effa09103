// CreateServerRequest: the service from the request code, the transport from DataSrc.
#include "ServerRequest.h"
#include "TcpServerRequest.h"
#include "LocalCollectionRequest.h"
#include "LocalFileRequest.h"
#include "LocalSearchRequest.h"
#include "TessarinApp.h"
#include "resource.h"
#include <cstdlib>
#include <cstring>
#include <new>

CServerRequest* CreateServerRequest(const char* lpszRequest) {
    if (!lpszRequest || !*lpszRequest) return nullptr;

    // The code is the first token, read as a decimal number; text that is no number gives 0.
    char szCode[16];
    // The code is the text before the first ";" (or the whole text), cut to 15 characters;
    // "5151;a;0-9;" gives 5151.
    size_t n = strcspn(lpszRequest, ";");
    // A text that begins with ";" has no code.
    if (n == 0) return nullptr;
    if (n >= sizeof szCode) n = sizeof szCode - 1;
    memcpy(szCode, lpszRequest, n);
    szCode[n] = '\0';
    long nCode = strtol(szCode, nullptr, 10);

    int nService = ServiceOfRequestCode(nCode);
    // A code outside the served ranges yields no request.
    if (!nService) return nullptr;

    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return nullptr;
    int nDataSrc = pApp->m_prefs.m_nDataSrc;
    int code = static_cast<int>(nCode);
    try {
        // DataSrc 0 sends every service over TCP; DataSrc 1 picks a local class by service; any
        // other value returns null.
        if (nDataSrc == 0) return new CTcpServerRequest(lpszRequest, code, nService);
        if (nDataSrc == 1) {
            switch (nService) {
            case IDS_SERVICE_BILLING: return new CLocalCollectionRequest(lpszRequest, code, nService);
            case IDS_SERVICE_PDFSRV: return new CLocalFileRequest(lpszRequest, code, nService);
            case IDS_SERVICE_VERITYSRV: return new CLocalSearchRequest(lpszRequest, code, nService);
            }
        }
    } catch (const std::bad_alloc&) {
        CMemoryException e;
        e.ReportError();
    } catch (CMemoryException* e) {
        e->ReportError();
        e->Delete();
    }
    return nullptr;
}
