// CTessarinHiLite: relays hit highlighting to every ITessarinHiLiteEvents sink.
#pragma once
#include "BrokerObject.h"
#include "TAESvr.h"

class CTessarinHiLite
    : public CBrokerObject<ITessarinHiLite, &IID_ITessarinHiLite, ITessarinHiLiteEvents, &IID_ITessarinHiLiteEvents> {
public:
    // The table name gives the shared block and its mutex "CTessarinHiLiteMutex". All processes
    // must use the same name to share sinks.
    CTessarinHiLite() : CBrokerObject("CTessarinHiLite") {}
    STDMETHOD(HitNext)() override;
    STDMETHOD(HitPrev)() override;
    STDMETHOD(Refresh)(BSTR bstrPDFFileName, VARIANT vHiLiteData) override;
};
