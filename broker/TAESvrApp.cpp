/*
 * Ties each coclass CLSID to its registration resource and creator function, and keeps the one
 * application object that hands this map to the module. The object is built lazily, through Get,
 * by whichever library entry runs first.
 */
#include "TAESvrApp.h"
#include "AcroExchangeDoc.h"
#include "TessarinHiLite.h"
#include "TessarinMail.h"
#include "TessarinSearch.h"
#include "fwcom.h"
#include "resource.h"

// The proxy/stub code's handle of this library.
extern "C" HINSTANCE hProxyDll;

namespace {
// The all-null entry ends the map.
const fw::ComClassEntry kObjectMap[] = {
    {&CLSID_AcroExchangeDoc, IDR_ACROEXCHANGEDOC, &fw::ComObject<CAcroExchangeDoc>::CreateInstance},
    {&CLSID_TessarinHiLite, IDR_TESSARINHILITE, &fw::ComObject<CTessarinHiLite>::CreateInstance},
    {&CLSID_TessarinMail, IDR_TESSARINMAIL, &fw::ComObject<CTessarinMail>::CreateInstance},
    {&CLSID_TessarinSearch, IDR_TESSARINSEARCH, &fw::ComObject<CTessarinSearch>::CreateInstance},
    {nullptr, 0, nullptr},
};
} // namespace

// Function-local statics give one-time construction and initialisation on the first call, and
// C++11 makes that initialisation safe against concurrent first calls.
CTAESvrApp& CTAESvrApp::Get() {
    static CTAESvrApp theApp;
    static const BOOL started = theApp.InitInstance();
    (void)started;
    return theApp;
}

// ExitInstance runs only if InitInstance ran and no ExitInstance has run since.
CTAESvrApp::~CTAESvrApp() {
    if (m_bInitialized) ExitInstance();
}

BOOL CTAESvrApp::InitInstance() {
    hProxyDll = m_hInstance;
    fw::ComGetModule().Init(kObjectMap, m_hInstance);
    m_bInitialized = true;
    return CWinApp::InitInstance();
}

int CTAESvrApp::ExitInstance() {
    fw::ComGetModule().Term();
    m_bInitialized = false;
    return CWinApp::ExitInstance();
}
