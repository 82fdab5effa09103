// CAsyncServerSocket: the connection of one document-server request. Connects blocking, sends
// the header and the text, then waits for the reply while the calling thread handles its
// messages; the reply's bytes arrive through read notifications of that thread.
#pragma once
#include "framework.h"
#include "fwsocket.h"
#include "RequestHeader.h"
#include "ReplyBuffer.h"
#include <memory>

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
    // Retry/Cancel is asked when nothing arrives for the time-out, and when a reply has been
    // arriving for longer than the time-out in all; Retry grants another time-out.
    int WaitForReply();
    // Hands the reply body over after a successful wait: the announced bytes and a terminating
    // zero, in the one buffer they were read into. Null when nothing is held.
    std::unique_ptr<ReplyBuffer> TakeReply();
    long long GetReceived() const { return m_nReceived; }
    const RequestHeader* GetHeader() const { return m_pHeader.get(); }

    // Once the event is set, a connection attempt or a wait ends at once, without a word and
    // without a reply. Not owned.
    void AbandonWhen(HANDLE hEvent) { m_hAbandon = hEvent; }
    // Abandoned also when the wait for the reply has been given up (fw::PumpingWait).
    bool WasAbandoned() const {
        return (m_hAbandon && ::WaitForSingleObject(m_hAbandon, 0) == WAIT_OBJECT_0) || (m_pPump && m_pPump->IsGivenUp());
    }
    // Why the last wait brought no reply (a message number of the request layer); 0 when it
    // was abandoned or the memory report said it.
    UINT GetFailureMessage() const { return m_nFailureMessage; }
    // Whether the user answered Cancel to the Retry/Cancel question of the last connection
    // attempt or wait.
    bool WasCancelled() const { return m_bCancelled; }

    void DrainInput();
    int ReportSocketError();

    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

protected:
    // The buffer for a reply body of the announced length, reserved; null when it cannot be had.
    virtual std::unique_ptr<ReplyBuffer> AllocateReply(size_t nLength);

private:
    enum { kDrainBuffer = 61520, kCommitStep = 1 << 20 };
    void CreateHeader();
    BOOL StartTimer();
    void StopTimer();
    BOOL sendAll(const char* p, int n);
    void readAvailable();
    bool commitAhead();
    int receiveNext();
    bool wasReset();
    void finish(int nFailure, UINT nMessage = 0);
    void giveUp();

    long long m_nReceived = 0;        // bytes received; after a successful wait, the body length
    BYTE m_replyHeader[kHeaderSize];  // the reply's header as it came
    std::unique_ptr<ReplyBuffer> m_pReply;   // the body, once the header announced its length
    long long m_nExpectedTotal = 0;   // 80 plus the reply header's length field
    BOOL m_bPeerClosed = FALSE;
    RequestRecord* m_pRecord;
    std::unique_ptr<RequestHeader> m_pHeader;
    UINT_PTR m_nTimer = 0;
    DWORD m_nArrivingSince = 0;       // when the reply's first byte (or the last Retry) came
    BOOL m_bComplete = FALSE;
    int m_nFailure = 0;               // 0, REQ_NO_REPLY or REQ_NO_MEMORY once complete
    int m_nTimeout;
    HANDLE m_hAbandon = nullptr;
    const fw::PumpingWait* m_pPump = nullptr;   // the wait under way, while WaitForReply runs
    UINT m_nFailureMessage = 0;
    bool m_bCancelled = false;
};
