#include "LocalSearchRequest.h"

CLocalSearchRequest::CLocalSearchRequest(const char* lpszRequest, int nCode, int nServiceString)
    : CServerRequest(lpszRequest, nCode, nServiceString) {}

CLocalSearchRequest::~CLocalSearchRequest() = default;

// The search-engine wrapper is not linked yet: no local search is answered.
int CLocalSearchRequest::Execute() { return REQ_FAILED; }

int CLocalSearchRequest::GetResult(char** ppReply) {
    if (!ppReply) return REQ_FAILED;
    *ppReply = m_strReply.GetBuffer();
    return static_cast<int>(m_nReplyLength);
}
