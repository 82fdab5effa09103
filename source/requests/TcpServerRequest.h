// CTcpServerRequest: a request to the document server over TCP (DataSrc 0), one connection per
// request object, closed when the object is deleted.
#pragma once
#include "ServerRequest.h"
#include "RequestHeader.h"
#include "ReplyBuffer.h"
#include <memory>

class CAsyncServerSocket;

class CTcpServerRequest : public CServerRequest {
public:
    CTcpServerRequest(const char* lpszRequest, int nCode, int nServiceString);
    ~CTcpServerRequest() override;

    // Connects and sends header and text: 1, 0, -1, -2, -4, -5 or -6.
    int Execute() override;
    // Waits for the reply and hands out its body, terminated: the body length, 0, -3 or -5.
    // A second call hands out the same body again.
    int GetResult(char** ppReply) override;
    // Fills the record from the settings and the text: 1, 0, -5 or -6.
    int BuildRequestRecord();

    UINT GetFailureMessage() const override { return m_nFailureMessage; }
    bool WasCancelled() const override;

    const RequestRecord* GetRecord() const { return m_pRecord.get(); }

protected:
    virtual std::unique_ptr<CAsyncServerSocket> CreateSocket(RequestRecord* pRecord, int nTimeout);

private:
    std::unique_ptr<ReplyBuffer> m_pReply; // the body handed out by GetResult, as it was read
    int m_nReplyLength = 0;
    std::unique_ptr<CAsyncServerSocket> m_pSocket;
    std::unique_ptr<RequestRecord> m_pRecord;
    int m_nExecuteResult = REQ_FAILED;     // what the last Execute returned
    UINT m_nFailureMessage = 0;            // why the last Execute or GetResult failed
};
