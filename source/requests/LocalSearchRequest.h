// CLocalSearchRequest: the "veritysrv" requests in local mode (DataSrc 1), answered in-process
// by the search-engine wrapper of the kit version that the first collection was built with.
#pragma once
#include "ServerRequest.h"

class CLocalSearchRequest : public CServerRequest {
public:
    CLocalSearchRequest(const char* lpszRequest, int nCode, int nServiceString);
    ~CLocalSearchRequest() override;

    int Execute() override;
    int GetResult(char** ppReply) override;

private:
    CString m_strReply;
    unsigned long m_nReplyLength = 0;
};
