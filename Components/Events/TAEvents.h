// TAEvents32: links the viewer to Tessarin. It announces the viewer's process to Tessarin,
// reports every document the viewer opens through the broker, and applies the hit lists that
// Tessarin sends back.
#pragma once
#include <windows.h>

#include "HiLiteEventSink.h"
#include "TAESvr.h"
#include "fwapp.h"
#include "fwcom.h"

class CTAEventsApp : public CWinApp {
public:
    // Runs at the viewer's first call of the plug-in (never inside DllMain).
    BOOL InitInstance() override;
    int ExitInstance() override;

    fw::ComPtr<IUnknown> m_pSink;                   // the highlight sink, null until made
    fw::ComPtr<IUnknown> m_pHiLiteSource;           // the TessarinHiLite broker object, or null
    DWORD m_dwAdviseCookie = 0;
    fw::ComPtr<IAcroExchangeDoc> m_pDocBroker;      // the AcroExchangeDoc broker object, or null

    DECLARE_MESSAGE_MAP()

private:
    void AnnounceProcessId();
};

CTAEventsApp& TheEventsApp();
