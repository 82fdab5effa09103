// CTcpServerRequest: a request to the document server over TCP (DataSrc 0), one connection per
// request object, closed when the object is deleted.
#pragma once
#include "ServerRequest.h"
#include "RequestHeader.h"

class CAsyncServerSocket;

class CTcpServerRequest : public CServerRequest {
public:
    CTcpServerRequest(const char* lpszRequest, int nCode, int nServiceString);
    ~CTcpServerRequest() override;

    // Connects and sends header and text: 1, 0, -1, -2, -4, -5 or -6.
    int Execute() override;
    // Waits for the reply and hands out a terminated copy of its body: the body length, 0, -3
    // or -5. A second call hands out the same body again.
    int GetResult(char** ppReply) override;
    // Fills the record from the settings and the text: 1, 0, -5 or -6.
    int BuildRequestRecord();

    const RequestRecord* GetRecord() const { return m_pRecord; }

protected:
    virtual CAsyncServerSocket* CreateSocket(RequestRecord* pRecord, int nTimeout);

private:
    char* m_pReply = nullptr;              // the body copy handed out by GetResult
    int m_nReplyLength = 0;
    CAsyncServerSocket* m_pSocket = nullptr;
    RequestRecord* m_pRecord = nullptr;
    int m_nExecuteResult = REQ_FAILED;     // what the last Execute returned
};
