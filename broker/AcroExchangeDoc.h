// CAcroExchangeDoc: relays the viewer's document events to every IAcroExchangeDocEvents sink.
#pragma once
#include "BrokerObject.h"
#include "TAESvr.h"

class CAcroExchangeDoc
    : public CBrokerObject<IAcroExchangeDoc, &IID_IAcroExchangeDoc, IAcroExchangeDocEvents, &IID_IAcroExchangeDocEvents> {
public:
    // The table name "CAcroExchangeDoc" names the shared block and its mutex
    // "CAcroExchangeDocMutex", so every instance in every process shares one set of sinks.
    CAcroExchangeDoc() : CBrokerObject("CAcroExchangeDoc") {}
    STDMETHOD(Activate)(BSTR bstrPDFFileName) override;
    STDMETHOD(Close)(BSTR bstrPDFFileName) override;
    STDMETHOD(Open)(BSTR bstrPDFFileName) override;
    STDMETHOD(PageChanged)(BSTR bstrPDFFileName, long nOldPage, long nNewPage) override;
};
