// The search run: the document counts of the chosen collections, then each selected
// collection's matches page by page. Each page request runs on the view's worker thread while
// the user-interface thread keeps its windows alive by pumping messages, so that Stop works.
#include "TessBrowserView.h"
#include "ReplyNumber.h"
#include "ResultPage.h"
#include "ServerRequest.h"
#include "resource.h"
#include <memory>

namespace {

const char kCountRequest[] = "%d;1;%s;;MISC;HTML;0;1000;0;";
const char kPageRequest[] =
    "5301;1;%s;;MISC;HTML;%d;%d;12;VdkVgwKey;DocumentNumber;DocumentRevision;DocumentTitle;Score;DocumentType;"
    "DocumentFunction;ProductName;NumPages;EncryptOnCD;SubmitterEMail;LanguageCode;Score desc;%s";
const int kPageSize = 100;

// Waits for the event while the thread's messages go on being handled, those that other
// programs send included; the queue is looked at before the event, so no message waits for the
// end of a page. Ends early when the wait is given up (the program is closing).
void pumpUntil(HANDLE hEvent, CWaitCursor& wait, fw::PumpingWait& pump) {
    MSG msg;
    for (;;) {
        int signalled = -1;
        if (pump.Next(msg, 1, &hEvent, INFINITE, &signalled)) {
            pump.Dispatch(msg);
            wait.Restore();
            continue;
        }
        // The worker's event resets itself: the wait that saw it set is the only one to know.
        if (signalled == 0) break;
        if (pump.IsGivenUp()) {
            // The worker's request gives up with the wait; its end is awaited plainly.
            ::WaitForSingleObject(hEvent, INFINITE);
            break;
        }
    }
    // What came with the page's end is handled before the next page is asked for.
    while (pump.Next(msg, 0, nullptr, 0)) pump.Dispatch(msg);
}

} // namespace

void CTessBrowserView::RunSearch(int withQuery, int quiet) {
    m_bSearchCancelled = 0;
    DeleteResults();
    if (!withQuery) m_status.m_nListed = 0;
    if (m_chosenCollections.empty()) return;
    CountCollectionDocuments();
    for (const CollectionRecord& collection : m_chosenCollections) {
        if (!collection.selected) continue;
        if (!SearchCollection(collection, withQuery) && !quiet) break;
    }
    m_bRunning = 0;
    ShowResultRows(true);
    int rows = m_listResults.GetItemCount();
    if (m_bSearchCancelled) {
        // The user has answered the request's question already.
    } else if (m_bSearchFailed) {
        // A failed request is not "nothing found": the user is told that the search failed, or
        // that its query cannot be searched.
        AfxMessageBox(m_nSearchFailure ? m_nSearchFailure : IDS_SEARCH_FAILED, MB_OK | MB_ICONEXCLAMATION);
    } else if (rows == 0 && !quiet) {
        AfxMessageBox(IDS_NOTHING_FOUND, MB_OK);
    }
    // The first row is chosen only when the user chose none while the rows arrived.
    if (rows > 0 && !SelectFocusedRow()) SelectRow(0);
    UpdateControls();
}

int CTessBrowserView::Stopped() {
    // Only the user's Stop ends a search this way without a failure told. A list that holds
    // every document of the collections already is complete, whenever the Stop came.
    if (!m_bSearchFailed && m_rows.Count() != m_nTotalDocuments) m_bSearchStopped = 1;
    return 0;
}

void CTessBrowserView::endCancelled() {
    // Cancel at a request's question (the server cannot be reached, or does not answer) ends
    // the whole search or listing: no further request asks again. The status says it failed.
    m_bRunning = 0;
    m_bSearchFailed = 1;
    m_bSearchCancelled = 1;
}

void CTessBrowserView::CountCollectionDocuments() {
    int32_t total = 0;
    bool counted = true;
    for (const CollectionRecord& collection : m_chosenCollections) {
        if (!collection.selected) continue;
        CString text;
        text.Format(kCountRequest, 5307, collection.name);
        std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
        if (!request) return;   // the total keeps its former value
        request->Execute();
        char* reply = nullptr;
        int length = request->GetResult(&reply);
        if (request->WasCancelled()) {
            endCancelled();
            return;
        }
        int32_t count = 0;
        // A count that cannot be read, or a sum that does not fit, leaves the total unknown.
        if (length > 0 && reply && !(ReadReplyTotal(reply, static_cast<size_t>(length), &count) && AddReplyCount(&total, count)))
            counted = false;
    }
    m_nTotalDocuments = counted ? total : kUnknownTotal;
}

int CTessBrowserView::SearchCollection(const CollectionRecord& collection, int withQuery) {
    if (!m_bRunning) return Stopped();
    CWaitCursor wait;
    fw::PumpingWait pump;
    CString query = withQuery ? BuildQuery(1) : CString();
    int more = 1;
    for (int page = 0; more; ++page) {
        if (!m_bRunning) return Stopped();
        CString text;
        text.Format(kPageRequest, collection.name, page * kPageSize + 1, kPageSize, (const char*)query);
        if (text.GetLength() > CServerRequest::kMaxText) {
            // The request would go out cut, and its query with it: such a query cannot be searched.
            m_bRunning = 0;
            m_bSearchFailed = 1;
            m_nSearchFailure = IDS_QUERY_NOT_ACCEPTED;
            return 0;
        }
        CServerRequest* pRequest = CreateServerRequest(text);
        if (!pRequest) {
            m_bRunning = 0;
            m_bSearchFailed = 1;
            return 0;
        }
        pRequest->AbandonWhen(pump.GetGiveUpEvent());
        m_worker.m_pRequest = pRequest;   // the worker deletes it
        ::SetEvent(m_worker.m_hStart);
        pumpUntil(m_worker.m_hDone, wait, pump);

        bool last = false;
        if (pump.IsGivenUp()) {
            // The program is closing: the search stops without a word.
            m_bRunning = 0;
            more = 0;
        } else if (m_worker.m_bCancelled) {
            endCancelled();
            more = 0;
        } else if (m_worker.m_nExecuteResult != 1 || m_worker.m_nReplyLength < 1 || !m_worker.m_pszReply) {
            // No reply at all: the request failed (a search that finds nothing still answers
            // with its count), or the search service refused its query.
            m_bSearchFailed = 1;
            if (m_worker.m_nFailureMessage == IDS_QUERY_NOT_ACCEPTED ||
                m_worker.m_nFailureMessage == IDS_COLLECTION_FOLDER_MISSING)
                m_nSearchFailure = m_worker.m_nFailureMessage;
            more = 0;
        } else {
            int32_t total = 0;
            bool totalRead = ReadReplyTotal(m_worker.m_pszReply, static_cast<size_t>(m_worker.m_nReplyLength), &total);
            int rows = 0;
            more = ParseResultPage(m_worker.m_pszReply, m_worker.m_nReplyLength, collection, withQuery, &rows);
            // The last page: the one that reaches the total in front of it (a total of 200 has
            // two pages, and no third is asked for), and whenever the server sent fewer rows than
            // asked or a total that cannot be read, so that a server promising more than it sends
            // is not asked again and again.
            last = !totalRead || total <= static_cast<int64_t>(page + 1) * kPageSize || rows < kPageSize;
        }
        // The reply has been read: the worker deletes the request, and its reply with it.
        ::SetEvent(m_worker.m_hRelease);
        ::WaitForSingleObject(m_worker.m_hDone, INFINITE);
        if (last) break;
    }
    return more;
}

UINT CTessBrowserView::SearchWorkerThread(LPVOID pParam) {
    SearchWorkerBlock* w = static_cast<SearchWorkerBlock*>(pParam);
    for (;;) {
        HANDLE handles[2] = {w->m_hStart, w->m_hQuit};
        if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::SetEvent(w->m_hDone);
            return 0;
        }
        w->m_pszReply = nullptr;
        w->m_nFailureMessage = 0;
        int rc = w->m_pRequest ? w->m_pRequest->Execute() : 0;
        w->m_nExecuteResult = rc;
        w->m_nReplyLength = rc;
        if (rc != 0) w->m_nReplyLength = w->m_pRequest->GetResult(&w->m_pszReply);
        if (w->m_pRequest) w->m_nFailureMessage = w->m_pRequest->GetFailureMessage();
        w->m_bCancelled = w->m_pRequest && w->m_pRequest->WasCancelled();
        ::SetEvent(w->m_hDone);
        ::WaitForSingleObject(w->m_hRelease, INFINITE);
        std::unique_ptr<CServerRequest> finished(w->m_pRequest);
        w->m_pRequest = nullptr;
        w->m_pszReply = nullptr;
        finished.reset();
        ::SetEvent(w->m_hDone);
    }
}
