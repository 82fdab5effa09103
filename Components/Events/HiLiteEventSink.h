// CHiLiteEventSink: TAEvents32's sink on the broker's highlight object. OnRefresh hands the hit
// list Tessarin sends for a file to the open document of that file name, as auxiliary data of
// type "xml"; the viewer highlights the hits.
#pragma once
#include <string>

#include "HighlightData.h"
#include "TAESvr.h"
#include "fwcom.h"

class CHiLiteEventSink : public fw::ComObjectRoot, public ITessarinHiLiteEvents {
public:
    FW_BEGIN_COM_MAP(CHiLiteEventSink)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinHiLiteEvents, ITessarinHiLiteEvents)
    FW_END_COM_MAP()

    STDMETHOD(OnHitNext)() override { return S_OK; }
    STDMETHOD(OnHitPrev)() override { return S_OK; }
    // Accepts an empty VARIANT (nothing to send) or a one-dimensional array of bytes; any other
    // VARIANT is refused with E_INVALIDARG and nothing of it is read.
    STDMETHOD(OnRefresh)(BSTR bstrPDFFileName, VARIANT vHiLiteData) override;
};
