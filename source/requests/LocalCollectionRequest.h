// CLocalCollectionRequest: the "billing" requests in local mode (DataSrc 1). The collection
// lists (5230, 5270) come from the local collection list "mount.dat" below RootPath\collect and
// fill the application's collection table; the server message (5203) and the log-in check (5223)
// have no local answer; every other code is answered "<ERROR>". Only what the list's first
// 2400 bytes hold counts, at most kMaxCollections collections (the user is told once when the
// list holds more), and every directory must be a folder below RootPath\collect.
#pragma once
#include "ServerRequest.h"

class CLocalCollectionRequest : public CServerRequest {
public:
    CLocalCollectionRequest(const char* lpszRequest, int nCode, int nServiceString);
    ~CLocalCollectionRequest() override = default;

    // 1 when a reply is ready; 0 when there is no local answer or the list cannot be read.
    int Execute() override;
    int GetResult(char** ppReply) override;

private:
    int AnswerFromList(int nCode);

    CString m_strReply;
    int m_nReplyLength = 0;
};
