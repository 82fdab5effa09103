/*
 * Each method passes its arguments unchanged to FanOut, as a lambda calling the sink's matching On
 * method, and returns whatever FanOut returns.
 */
#include "AcroExchangeDoc.h"

STDMETHODIMP CAcroExchangeDoc::Activate(BSTR bstrPDFFileName) {
    return FanOut([&](IAcroExchangeDocEvents* s) { return s->OnActivate(bstrPDFFileName); });
}

STDMETHODIMP CAcroExchangeDoc::Close(BSTR bstrPDFFileName) {
    return FanOut([&](IAcroExchangeDocEvents* s) { return s->OnClose(bstrPDFFileName); });
}

STDMETHODIMP CAcroExchangeDoc::Open(BSTR bstrPDFFileName) {
    return FanOut([&](IAcroExchangeDocEvents* s) { return s->OnOpen(bstrPDFFileName); });
}

STDMETHODIMP CAcroExchangeDoc::PageChanged(BSTR bstrPDFFileName, long nOldPage, long nNewPage) {
    return FanOut([&](IAcroExchangeDocEvents* s) { return s->OnPageChanged(bstrPDFFileName, nOldPage, nNewPage); });
}
