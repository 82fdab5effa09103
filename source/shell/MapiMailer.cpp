/*
 * Loads MAPI32.DLL once and looks up its log-on, log-off and send entries. Send turns the
 * recipient list into MAPI recipient descriptors, each addressed with an "SMTP:" prefix, and sends
 * the subject and body. Each failure code is shown through ShowRequestMessage. The destructor ends
 * an open session before freeing the library that holds the entries.
 */
#include "MapiMailer.h"
#include "RequestMessages.h"
#include "resource.h"
#include <vector>

namespace {
ULONG_PTR mainWindow() { return reinterpret_cast<ULONG_PTR>(AfxGetMainWnd()->GetSafeHwnd()); }
} // namespace

CMapiMailer::~CMapiMailer() {
    // Logoff runs before FreeLibrary because the function it calls lives in the library.
    if (m_hSession) Logoff();
    if (m_hMapi) ::FreeLibrary(m_hMapi);
}

int CMapiMailer::Initialise() {
    // The library stays loaded across calls; only the first call loads it.
    if (!m_hMapi) m_hMapi = ::LoadLibraryA("MAPI32.DLL");
    if (m_hMapi) {
        m_pfnLogon = reinterpret_cast<LPMAPILOGON>(::GetProcAddress(m_hMapi, "MAPILogon"));
        m_pfnLogoff = reinterpret_cast<LPMAPILOGOFF>(::GetProcAddress(m_hMapi, "MAPILogoff"));
        m_pfnSendMail = reinterpret_cast<LPMAPISENDMAIL>(::GetProcAddress(m_hMapi, "MAPISendMail"));
        if (m_pfnLogon && m_pfnLogoff && m_pfnSendMail) return 1;
    }
    AfxMessageBox(IDS_NO_MAPI);
    return 0;
}

int CMapiMailer::Logon() {
    if (!m_pfnLogon) return 0;
    CWaitCursor wait;
    // MAPI_LOGON_UI lets the mail system ask for a profile or password.
    ULONG rc = m_pfnLogon(mainWindow(), nullptr, nullptr, MAPI_LOGON_UI, 0, &m_hSession);
    if (rc == SUCCESS_SUCCESS) return 1;
    m_hSession = 0;
    ShowRequestMessage(IDS_MAPI_LOGON_FAILED, MB_OK, rc);
    return 0;
}

int CMapiMailer::Send() {
    if (!m_pfnSendMail) return 0;
    CWaitCursor wait;
    // The descriptors point into these strings, which outlive the call.
    std::vector<CString> names, addresses;
    POSITION pos = m_recipients.GetHeadPosition();
    while (pos) {
        const CString& recipient = m_recipients.GetNext(pos);
        names.push_back(recipient);
        addresses.push_back("SMTP:" + recipient);
    }
    // The descriptors are filled only after both string vectors are complete, so vector growth can
    // no longer move the strings they point to.
    std::vector<MapiRecipDesc> recips(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        recips[i].ulRecipClass = MAPI_TO;
        recips[i].lpszName = const_cast<char*>((const char*)names[i]);
        recips[i].lpszAddress = const_cast<char*>((const char*)addresses[i]);
    }
    CString subject = m_strSubject, body = m_strBody;
    MapiMessage message{};
    message.lpszSubject = const_cast<char*>((const char*)subject);
    message.lpszNoteText = const_cast<char*>((const char*)body);
    message.nRecipCount = (ULONG)recips.size();
    message.lpRecips = recips.data();
    ULONG rc;
    {
        fw::ModalScope modal;   // the mail system may ask for a log-on
        // A zero session, as after a failed or absent Logon, is passed on as it is.
        rc = m_pfnSendMail(m_hSession, mainWindow(), &message, MAPI_LOGON_UI, 0);
    }
    if (rc == SUCCESS_SUCCESS) return 1;
    ShowRequestMessage(IDS_MAPI_SEND_FAILED, MB_OK, rc);
    return 0;
}

void CMapiMailer::Logoff() {
    if (m_pfnLogoff) {
        CWaitCursor wait;
        ULONG rc = m_pfnLogoff(m_hSession, mainWindow(), 0, 0);
        if (rc != SUCCESS_SUCCESS) ShowRequestMessage(IDS_MAPI_LOGOFF_FAILED, MB_OK, rc);
    }
    // Reset even when the log-off fails or the entry is missing.
    m_hSession = 0;
}
