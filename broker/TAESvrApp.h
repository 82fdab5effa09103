// CTAESvrApp: the application object of TAESvr. It is made and initialised on the first call of
// one of the library's entries, never while the library is being loaded.
#pragma once
#include <windows.h>
#include "fwapp.h"

class CTAESvrApp : public CWinApp {
public:
    CTAESvrApp() = default;
    ~CTAESvrApp() override;

    // The library's one application object, initialised once.
    static CTAESvrApp& Get();

    // Hands the instance handle to the proxy/stub code and sets up the module object with the
    // object map of the four coclasses.
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    bool m_bInitialized = false;
};
