/*
 * Serves the browser view's connection to a document-event broker. ConnectDocumentEvents advises
 * the view's m_xDocEvents sink, and DisconnectDocumentEvents undoes it. When a document is
 * activated, the sink finds its row by file name, moves the list focus there and refreshes the
 * occurrences. When a document is opened, it wraps that record's hit bytes in a VARIANT for the
 * highlighter.
 */
#include "DocumentEventSink.h"
#include "ServerRequest.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "fwcom.h"
#include "resource.h"
#include <cstring>

namespace {

// The event's file name as the program's texts are written.
CString nameOf(BSTR bstr) {
    if (!bstr) return CString();
    int len = static_cast<int>(::SysStringLen(bstr));
    // The first call only measures the ANSI byte count and the second converts. The length comes
    // from SysStringLen, so no terminating NUL is converted.
    int n = ::WideCharToMultiByte(CP_ACP, 0, bstr, len, nullptr, 0, nullptr, nullptr);
    CString name;
    if (n > 0) {
        ::WideCharToMultiByte(CP_ACP, 0, bstr, len, name.GetBuffer(n), n, nullptr, nullptr);
        name.ReleaseBuffer(n);
    }
    return name;
}

} // namespace

bool MakeHitListVariant(const char* pBytes, int nCount, VARIANT& v) {
    ::VariantInit(&v);
    // Null or non-positive input leaves v empty (VT_EMPTY) and still counts as success.
    if (!pBytes || nCount < 1) return true;
    SAFEARRAY* sa = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(nCount));
    if (!sa) return false;
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(sa, &data))) {
        ::SafeArrayDestroy(sa);
        return false;
    }
    memcpy(data, pBytes, static_cast<size_t>(nCount));
    ::SafeArrayUnaccessData(sa);
    // On success the VARIANT owns the array, and VariantClear frees it.
    V_VT(&v) = VT_ARRAY | VT_UI1;
    V_ARRAY(&v) = sa;
    return true;
}

STDMETHODIMP CDocumentEventSink::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (InlineIsEqualGUID(riid, IID_IUnknown) || InlineIsEqualGUID(riid, IID_IAcroExchangeDocEvents)) {
        *ppv = static_cast<IAcroExchangeDocEvents*>(this);
        // A successful query must hand out a counted reference.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CDocumentEventSink::OnActivate(BSTR bstrPDFFileName) {
    CListCtrl& list = m_pView->m_listResults;
    int current = m_pView->GetCurrentRow();
    DocumentRecord* pRecord = nullptr;
    int row = m_pView->FindDocumentRow(nameOf(bstrPDFFileName), &pRecord);
    // A file that is not in the result list is ignored, and the broker still gets S_OK.
    if (row == -1) return S_OK;
    if (row != current) {
        // The previous row loses selection and focus. The new row gets the focus but not the
        // selection, because the mask covers both and the state holds only the focus.
        if (current >= 0) list.SetItemState(current, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(row, LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(row, TRUE);
    }
    m_pView->RefreshOccurrences(pRecord);
    return S_OK;
}

STDMETHODIMP CDocumentEventSink::OnOpen(BSTR bstrPDFFileName) {
    DocumentRecord* pRecord = nullptr;
    CTessarinApp* pApp = GetTessarinApp();
    if (m_pView->FindDocumentRow(nameOf(bstrPDFFileName), &pRecord) == -1 || !pRecord || !pApp->m_pHiLite) return S_OK;
    VARIANT hits;
    ::VariantInit(&hits);
    // Without hit data, the empty VARIANT is passed and the highlighter gets no hits.
    if (pRecord->HitData) {
        char* reply = nullptr;
        int count = pRecord->HitData->GetResult(&reply);
        MakeHitListVariant(reply, count, hits);
    }
    pApp->m_pHiLite->Refresh(bstrPDFFileName, hits);
    ::VariantClear(&hits);
    return S_OK;
}

void CTessBrowserView::ConnectDocumentEvents() {
    IUnknown* pBroker = nullptr;
    // The broker is created only to find out whether it is registered.
    if (FAILED(::CoCreateInstance(CLSID_AcroExchangeDoc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&pBroker))))
        return;   // the broker is not registered: no events, and nothing to say
    DWORD cookie = 0;
    if (FAILED(AtlAdvise(pBroker, static_cast<IAcroExchangeDocEvents*>(&m_xDocEvents), IID_IAcroExchangeDocEvents,
                         &cookie))) {
        pBroker->Release();
        ::MessageBeep(MB_OK);
        AfxMessageBox(IDS_NO_HILITE, MB_OK | MB_ICONHAND);
        return;
    }
    // The broker is kept only after the advise succeeds, so m_pBroker tells
    // DisconnectDocumentEvents whether there is a connection to undo.
    m_pBroker = pBroker;
    m_dwCookie = cookie;
}

void CTessBrowserView::DisconnectDocumentEvents() {
    if (!m_pBroker) return;
    // The cookie from AtlAdvise identifies this connection; it is undone before the broker
    // reference is released.
    AtlUnadvise(m_pBroker, IID_IAcroExchangeDocEvents, m_dwCookie);
    m_pBroker->Release();
    m_pBroker = nullptr;
    // References that other processes still hold through the broker end here, not in a view
    // that is gone.
    ::CoDisconnectObject(static_cast<IAcroExchangeDocEvents*>(&m_xDocEvents), 0);
}
