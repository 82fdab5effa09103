// CAsyncServerSocket: the connection of one document-server request. Connects blocking, sends
// the header and the text, then waits for the reply while the calling thread handles its
// messages; the reply's bytes arrive through read notifications of that thread.
#pragma once
#include "framework.h"
#include "fwsocket.h"
#include "RequestHeader.h"

class CAsyncServerSocket : public CAsyncSocket {
public:
    // Builds the header for the record (kept, not owned). Throws std::bad_alloc when the header
    // cannot be allocated, after showing message 5029.
    CAsyncServerSocket(RequestRecord* pRecord, int nTimeout);
    ~CAsyncServerSocket() override;

    // Connects to the record's server at the header's port; Retry/Cancel on failure.
    BOOL Connect();
    BOOL SendHeader();
    BOOL SendRequest();
    // 1 when the reply is complete: its header and then exactly the announced number of bytes
    // (GetReceived is then the body length); 0 when none came (time-out, peer closed early,
    // wrong length, read error); REQ_NO_MEMORY when the reply could not be held.
    int WaitForReply();
    // The reply body (after its 80 header bytes), or null when nothing is held.
    const BYTE* GetReply();
    long long GetReceived() const { return m_nReceived; }
    const RequestHeader* GetHeader() const { return m_pHeader; }

    void DrainInput();
    int ReportSocketError();

    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

protected:
    // Appends received bytes to the reply buffer; false when they cannot be held.
    virtual BOOL AppendReply(const BYTE* pData, int nCount);

private:
    enum { kChunk = 65536, kDrainBuffer = 61520 };
    void CreateHeader();
    BOOL StartTimer();
    void StopTimer();
    BOOL sendAll(const char* p, int n);
    void readAvailable();
    void finish(int nFailure);
    void giveUp();

    long long m_nReceived = 0;      // bytes received; after a successful wait, the body length
    CMemFile m_reply{1024};         // every byte received, header included
    SIZE_T m_nCapacity = 0;         // bytes the reply buffer can hold without growing
    BOOL m_bExpectingHeader = TRUE;
    long long m_nExpectedTotal = 0; // 80 plus the reply header's length field
    BOOL m_bPeerClosed = FALSE;
    RequestRecord* m_pRecord;
    RequestHeader* m_pHeader = nullptr;
    UINT_PTR m_nTimer = 0;
    BOOL m_bComplete = FALSE;
    int m_nFailure = 0;             // 0, REQ_NO_REPLY or REQ_NO_MEMORY once complete
    int m_nTimeout;
};
