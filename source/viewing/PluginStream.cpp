#include "PluginStream.h"
#include "DocumentSource.h"
#include "HostFunctions.h"
#include "PluginModule.h"
#include "Viewer.h"
#include "resource.h"
#include <algorithm>
#include <new>

CPluginStream::CPluginStream(CPluginViewer* pOwner, const char* lpszURL, const char* lpszMimeType, int32_t nLength)
    : m_pStream(new NPStream{}), m_pOwner(pOwner), m_strURL(lpszURL), m_strMimeType(lpszMimeType) {
    m_pStream->ndata = this;
    m_pStream->url = m_strURL;
    m_pStream->end = uint32_t(std::max<int32_t>(nLength, 0));
    NPPluginFuncs* funcs = pOwner->m_pModule->m_pPluginFuncs.get();
    if (funcs->newstream) {
        uint16_t type = NP_NORMAL;
        m_nNewStreamError = funcs->newstream(pOwner->m_pInstance.get(), const_cast<char*>((const char*)m_strMimeType),
                                             m_pStream.get(), TRUE, &type);
        // A stream the plug-in refused is none of its own: it is not told when it goes.
        if (m_nNewStreamError != NPERR_NO_ERROR) m_bDone = true;
    }
}

CPluginStream::~CPluginStream() {
    // No worker may touch the stream once it is going: they are told to stop, a request one of
    // them waits for is abandoned (its document is closing: no reply is wanted and no box is
    // shown for it), and they are joined.
    m_bStopping = true;
    m_abandon.SetEvent();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_workersLock);
        workers.swap(m_workers);
    }
    for (std::thread& t : workers) t.join();
    m_ranges.clear();
    if (!m_bDone) m_pOwner->DestroyStream(this, NPRES_DONE);
}

int32_t CPluginStream::WriteReady() {
    NPPluginFuncs* funcs = m_pOwner->m_pModule->m_pPluginFuncs.get();
    return funcs->writeready ? funcs->writeready(m_pOwner->m_pInstance.get(), m_pStream.get()) : 0;
}

int CPluginStream::WriteRange(int64_t nOffset, int64_t nLength) {
    NPPluginFuncs* funcs = m_pOwner->m_pModule->m_pPluginFuncs.get();
    if (!funcs->write) return 0;
    CDocumentSource source(m_pOwner->m_pDocument);
    source.m_hAbandon = m_abandon;
    source.Open(0);
    int result = 0;
    m_nReadFailure = 0;
    int32_t ready = WriteReady();
    // Every length is cut before anything is allocated: to what the plug-in is ready for, then
    // to the stream's end.
    int64_t length = std::min<int64_t>(nLength, ready);
    int64_t end = m_pStream->end;
    if (nOffset >= 0 && nOffset < end && length > 0) {
        length = std::min(length, end - nOffset);
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(length) + 1]);
        if (!buffer) {
            CString format, text;
            format.LoadString(IDS_PLUGIN_NO_MEMORY);
            text.Format(format, "PlugIn", __LINE__);
            AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONSTOP, IDS_PLUGIN_NO_MEMORY);
        } else {
            int n = source.Read(buffer.get(), long(nOffset), long(length));
            if (n >= 1) {
                buffer[n] = '\0';
                int32_t position = int32_t(nOffset), remaining = n;
                char* data = buffer.get();
                while (remaining > 0) {
                    int32_t w = funcs->write(m_pOwner->m_pInstance.get(), m_pStream.get(), position, remaining, data);
                    if (w <= 0) break;
                    w = std::min(w, remaining);
                    position += w;
                    remaining -= w;
                    data += w;
                }
                result = 1;
            } else {
                m_nReadFailure = source.m_nFailure;
            }
        }
    }
    source.Close();
    return result;
}

int CPluginStream::WriteFirstPart(int32_t nValue) { return WriteRange(0, 2 * int64_t(nValue)); }

int CPluginStream::AddRequestedRange(int32_t nOffset, int32_t nLength) {
    try {
        m_ranges.push_front(RequestedRange{nOffset, nLength});
        return 1;
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
        return 0;
    }
}

int CPluginStream::DeliverAsFile() {
    std::lock_guard<std::mutex> lock(m_lock);
    NPPluginFuncs* funcs = m_pOwner->m_pModule->m_pPluginFuncs.get();
    if (funcs->asfile) funcs->asfile(m_pOwner->m_pInstance.get(), m_pStream.get(), HighlightFilePath());
    m_pOwner->DestroyStream(this, NPRES_DONE);
    m_bDone = true;
    return 1;
}

NPError CPluginStream::RequestRead(NPByteRange* pRangeList) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (NPByteRange* r = pRangeList; r; r = r->next) {
        CString format, status;
        format.LoadString(IDS_PLUGIN_RANGE_STATUS);
        status.Format(format, long(r->offset), long(r->offset + int64_t(r->length)));
        m_pOwner->OnStatus(m_pOwner->m_pInstance.get(), status);
        AddRequestedRange(r->offset, int32_t(std::min<uint32_t>(r->length, INT32_MAX)));
    }
    if (m_bStopping) return NPERR_NO_ERROR;
    DWORD caller = ::GetCurrentThreadId();
    std::lock_guard<std::mutex> workersLock(m_workersLock);
    try {
        m_workers.emplace_back([this, caller] { serveRanges(caller); });
    } catch (const std::exception&) {
        // No worker: the ranges stay queued for the next request's worker.
    }
    return NPERR_NO_ERROR;
}

// A range worker: serves every range queued so far, the latest asked first. A range that
// cannot be delivered closes the document on the thread that asked.
void CPluginStream::serveRanges(DWORD nCallerThread) {
    std::lock_guard<std::mutex> lock(m_lock);
    while (!m_ranges.empty() && !m_bStopping) {
        RequestedRange range = m_ranges.front();
        m_ranges.pop_front();
        if (!WriteRange(range.offset, range.length)) {
            // The thread that asked closes the document and says why; not when it is going anyway.
            if (!m_bStopping)
                ::PostThreadMessageA(nCallerThread, WM_USER + 1, reinterpret_cast<WPARAM>(m_pOwner->m_pDocument),
                                     LPARAM(m_nReadFailure));
            break;
        }
    }
}

NPError NP_LOADDS NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
    CPluginStream* pStream = stream ? static_cast<CPluginStream*>(stream->ndata) : nullptr;
    return pStream ? pStream->RequestRead(rangeList) : NPError(NPERR_NO_ERROR);
}
