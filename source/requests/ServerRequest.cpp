/*
 * Keeps a bounded copy of the request text for every request type and maps request codes to the
 * service that answers them.
 */
#include "ServerRequest.h"
#include "resource.h"
#include <cstring>

CServerRequest::CServerRequest(const char* lpszRequest, int nCode, int nServiceString)
    : m_nRequestCode(nCode), m_nServiceString(nServiceString) {
    // A longer text is cut at kMaxText characters; null gives an empty text.
    size_t n = lpszRequest ? strnlen(lpszRequest, kMaxText) : 0;
    memcpy(m_szRequest, lpszRequest ? lpszRequest : "", n);
    m_szRequest[n] = '\0';
}

int ServiceOfRequestCode(long nCode) {
    // 5250 is tested before the billing range 5201 to 5279, so it goes to veritysrv.
    if (nCode == 5250) return IDS_SERVICE_VERITYSRV;
    if (nCode >= 5201 && nCode <= 5279) return IDS_SERVICE_BILLING;
    if (nCode >= 5301 && nCode <= 5307) return IDS_SERVICE_VERITYSRV;
    if (nCode >= 5101 && nCode <= 5152) return IDS_SERVICE_PDFSRV;
    return 0;
}
