#include "TAESvrApp.h"
#include "AcroExchangeDoc.h"
#include "TessarinHiLite.h"
#include "TessarinMail.h"
#include "TessarinSearch.h"
#include "fwmodule.h"
#include "resource.h"

// The proxy/stub code's handle of this library.
extern "C" HINSTANCE hProxyDll;

CTAESvrApp theApp;

namespace {
const fw::ComClassEntry kObjectMap[] = {
    {&CLSID_AcroExchangeDoc, IDR_ACROEXCHANGEDOC, &fw::ComObject<CAcroExchangeDoc>::CreateInstance},
    {&CLSID_TessarinHiLite, IDR_TESSARINHILITE, &fw::ComObject<CTessarinHiLite>::CreateInstance},
    {&CLSID_TessarinMail, IDR_TESSARINMAIL, &fw::ComObject<CTessarinMail>::CreateInstance},
    {&CLSID_TessarinSearch, IDR_TESSARINSEARCH, &fw::ComObject<CTessarinSearch>::CreateInstance},
    {nullptr, 0, nullptr},
};

BOOL CALLBACK initOnce(PINIT_ONCE, PVOID param, PVOID*) {
    return static_cast<CTAESvrApp*>(param)->InitInstance();
}
} // namespace

CTAESvrApp::~CTAESvrApp() {
    if (m_bInitialized) ExitInstance();
}

void CTAESvrApp::EnsureInitialized() {
    InitOnceExecuteOnce(&m_once, initOnce, this, nullptr);
}

BOOL CTAESvrApp::InitInstance() {
    HINSTANCE hInstance = AfxGetInstanceHandle();
    hProxyDll = hInstance;
    fw::ComGetModule().Init(kObjectMap, hInstance);
    m_bInitialized = true;
    return TRUE;
}

int CTAESvrApp::ExitInstance() {
    fw::ComGetModule().Term();
    m_bInitialized = false;
    return 0;
}
