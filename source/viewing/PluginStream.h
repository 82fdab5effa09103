// CPluginStream: one stream of the hosted plug-in: the document itself, served range by range on
// worker threads, or the highlight file, handed over as a file.
#pragma once
#include "framework.h"
#include "fwsync.h"
#include "browserplugin.h"
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CPluginViewer;

struct RequestedRange {
    int32_t offset;
    int32_t length;
};

class CPluginStream {
public:
    // Announces the stream to the plug-in (its new-stream entry, seekable, type NP_NORMAL); its
    // answer is kept in m_nNewStreamError. Throws the resource exception when the stream's
    // event cannot be made.
    CPluginStream(CPluginViewer* pOwner, const char* lpszURL, const char* lpszMimeType, int32_t nLength);
    // Stops the stream's workers, abandoning the request a worker waits for, and joins them;
    // then tells the plug-in the stream is done unless it was told already or refused it.
    ~CPluginStream();
    CPluginStream(const CPluginStream&) = delete;
    CPluginStream& operator=(const CPluginStream&) = delete;

    int32_t WriteReady();
    int WriteRange(int64_t nOffset, int64_t nLength);
    int WriteFirstPart(int32_t nValue);
    int AddRequestedRange(int32_t nOffset, int32_t nLength);
    int DeliverAsFile();

    // NPN_RequestRead on this stream: queues the ranges and starts a worker that serves them.
    NPError RequestRead(NPByteRange* pRangeList);

    std::unique_ptr<NPStream> m_pStream;
    CPluginViewer* m_pOwner;
    std::deque<RequestedRange> m_ranges;   // newest first
    std::mutex m_lock;
    CString m_strURL;
    CString m_strMimeType;
    bool m_bDone = false;                  // the plug-in was told the stream is done
    NPError m_nNewStreamError = NPERR_NO_ERROR;   // the plug-in's answer to the new stream
    UINT m_nReadFailure = 0;               // why the last WriteRange read nothing (0: no reason to give)

private:
    void serveRanges(DWORD nCallerThread);

    std::atomic<bool> m_bStopping{false};
    CEvent m_abandon{FALSE, TRUE};         // set when the stream goes: a waiting read gives up
    std::mutex m_workersLock;
    std::vector<std::thread> m_workers;
};
