// CMapiMailer: sends through Simple MAPI, loaded from MAPI32.DLL at run time, in one session
// that stays open while the program runs.
#pragma once
#include "Mailer.h"
#include <mapi.h>

class CMapiMailer : public CMailer {
public:
    CMapiMailer() = default;
    ~CMapiMailer() override;
    void Logoff() override;
    int Logon() override;
    int Send() override;
    // Loads the library and finds its three entries; message 5141 when one is missing.
    int Initialise() override;

    LHANDLE m_hSession = 0;
    HMODULE m_hMapi = nullptr;   // freed only by the destructor
    LPMAPILOGON m_pfnLogon = nullptr;
    LPMAPILOGOFF m_pfnLogoff = nullptr;
    LPMAPISENDMAIL m_pfnSendMail = nullptr;
};
