// CTAESvrApp: the module object of TAESvr. It is initialised on the first call of one of the
// library's entries, never while the library is being loaded.
#pragma once
#include <windows.h>
#include "fwcom.h"

class CTAESvrApp {
public:
    CTAESvrApp() = default;
    ~CTAESvrApp();
    CTAESvrApp(const CTAESvrApp&) = delete;
    CTAESvrApp& operator=(const CTAESvrApp&) = delete;

    // Runs InitInstance once.
    void EnsureInitialized();
    // Hands the instance handle to the proxy/stub code and sets up the module object with the
    // object map of the four coclasses.
    BOOL InitInstance();
    int ExitInstance();

private:
    INIT_ONCE m_once = INIT_ONCE_STATIC_INIT;
    bool m_bInitialized = false;
};

extern CTAESvrApp theApp;
