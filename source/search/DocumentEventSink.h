// The browser view's sink for the event broker's document events (m_xDocEvents of the view).
// When the viewer reports a document opened, the view answers with that listed document's hit
// list for highlighting; when it reports one activated, the view moves its list to that row and
// shows that document in an open search-occurrences window.
#pragma once
#include "framework.h"
#include "TAESvr.h"

class CTessBrowserView;

class CDocumentEventSink : public IAcroExchangeDocEvents {
public:
    explicit CDocumentEventSink(CTessBrowserView* pView) : m_pView(pView) {}
    CDocumentEventSink(const CDocumentEventSink&) = delete;
    CDocumentEventSink& operator=(const CDocumentEventSink&) = delete;

    // A part of the view, which outlives every connection: the count only tells how many
    // references are out.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHOD_(ULONG, Release)() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    STDMETHOD(OnActivate)(BSTR bstrPDFFileName) override;
    STDMETHOD(OnClose)(BSTR) override { return S_OK; }
    STDMETHOD(OnOpen)(BSTR bstrPDFFileName) override;
    STDMETHOD(OnPageChanged)(BSTR, long, long) override { return S_OK; }

private:
    CTessBrowserView* m_pView;
    volatile LONG m_cRef = 0;
};

// The bytes of a hit list as the broker carries them: a one-dimensional array of VT_UI1 (an
// empty VARIANT for no bytes). False when the array cannot be made.
bool MakeHitListVariant(const char* pBytes, int nCount, VARIANT& v);
