#include "TessarinHiLite.h"

STDMETHODIMP CTessarinHiLite::HitNext() {
    return FanOut([](ITessarinHiLiteEvents* s) { return s->OnHitNext(); });
}

STDMETHODIMP CTessarinHiLite::HitPrev() {
    return FanOut([](ITessarinHiLiteEvents* s) { return s->OnHitPrev(); });
}

// The name and the data go on as they came: neither copied nor freed.
STDMETHODIMP CTessarinHiLite::Refresh(BSTR bstrPDFFileName, VARIANT vHiLiteData) {
    return FanOut([&](ITessarinHiLiteEvents* s) { return s->OnRefresh(bstrPDFFileName, vHiLiteData); });
}
