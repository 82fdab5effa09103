// CServerRequest: one request of the program to the document server or to its local stand-in.
// The caller writes the request text (the decimal request code, then fields each followed by
// ";"), gets an object from CreateServerRequest, calls Execute, calls GetResult when Execute
// returned 1, and deletes the object, which owns the reply.
#pragma once
#include "framework.h"

// Return codes of Execute and GetResult (GetResult gives the reply length when above 0).
enum {
    REQ_OK = 1,
    REQ_FAILED = 0,           // not answerable here, malformed, unreadable, or no pointer given
    REQ_NO_CONNECTION = -1,
    REQ_SEND_FAILED = -2,
    REQ_NO_REPLY = -3,
    REQ_SOCKET_EXCEPTION = -4,
    REQ_NO_MEMORY = -5,
    REQ_NO_SERVER = -6
};

class CServerRequest {
public:
    enum { kTextSize = 32768, kMaxText = kTextSize - 2 };

    virtual ~CServerRequest() = default;
    CServerRequest(const CServerRequest&) = delete;
    CServerRequest& operator=(const CServerRequest&) = delete;

    // Runs the request: 1 on success, 0 or a negative code on failure.
    virtual int Execute() { return REQ_OK; }
    // Points *ppReply at the reply, owned by this object; the reply length, or 0 / a negative code.
    virtual int GetResult(char** ppReply) { return REQ_OK; }

    // Why the last Execute or GetResult failed, in words of the request layer (a message
    // number); 0 when it did not fail, was abandoned, or has told the user itself already.
    virtual UINT GetFailureMessage() const { return 0; }
    // Whether the user answered Cancel to a Retry/Cancel question of the last Execute or
    // GetResult (the server cannot be reached, or does not answer): what the request belongs
    // to ends there and asks nothing more.
    virtual bool WasCancelled() const { return false; }
    // Once the event is set, a request that is still waiting gives up at once and without a
    // word: whoever wanted its reply has gone. The event stays the caller's.
    void AbandonWhen(HANDLE hEvent) { m_hAbandon = hEvent; }

    const char* GetText() const { return m_szRequest; }
    int GetCode() const { return m_nRequestCode; }
    int GetServiceString() const { return m_nServiceString; }

protected:
    // Keeps at most kMaxText characters of the text.
    CServerRequest(const char* lpszRequest, int nCode, int nServiceString);

    char m_szRequest[kTextSize];
    int m_nRequestCode;
    int m_nServiceString;   // IDS_SERVICE_PDFSRV, IDS_SERVICE_BILLING or IDS_SERVICE_VERITYSRV
    HANDLE m_hAbandon = nullptr;
};

// A new request object for the text, chosen by its code and the DataSrc setting; null for an
// empty text, an unknown code or a DataSrc other than 0 and 1. The caller deletes it.
CServerRequest* CreateServerRequest(const char* lpszRequest);

// The string-table number of the service that answers the request code, 0 for none.
int ServiceOfRequestCode(long nCode);
