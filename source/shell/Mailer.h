// CMailer: sends a comment on a listed document by mail. Compose shows the mail form, builds the
// recipients and a labelled plain-text body and hands them to Send; CMapiMailer and CSmtpMailer
// do the sending. The application makes one mailer per run on the first mail command.
#pragma once
#include "framework.h"
#include <memory>
#include <vector>

class CMailer {
public:
    CMailer() = default;
    virtual ~CMailer() = default;
    CMailer(const CMailer&) = delete;
    CMailer& operator=(const CMailer&) = delete;

    // Shows the mail form and sends what it gives; the form's result (IDOK or IDCANCEL).
    virtual int Compose();
    virtual void Logoff() = 0;
    // 1 on success, 0 after the failure was shown.
    virtual int Logon() = 0;
    virtual int Send() = 0;
    virtual int Initialise() = 0;

    void AddPresetAddress(const char* lpszAddress) { m_presetAddresses.Add(lpszAddress); }
    void ClearPresetAddresses() { m_presetAddresses.RemoveAll(); }
    // Preset i, or empty when there is none.
    CString GetPresetAddress(int i) const { return i < m_presetAddresses.GetSize() ? m_presetAddresses.GetAt(i) : CString(); }

    // Presets: 0 the support address, 1 the document's submitter, 2 the user's further ones.
    CStringArray m_presetAddresses;
    CStringList m_recipients{10};
    CString m_strCollection;
    CString m_strDocument;
    CString m_strNumber;
    CString m_strBody;
    CString m_strSender;
    CString m_strSubject;
    CString m_strLanguage;
};

// The mailer of this workstation, initialised: Simple MAPI when WIN.INI's [MAIL] MAPI is set and
// MAPI32.DLL is on the search path, SMTP otherwise. Null when it cannot be initialised.
std::unique_ptr<CMailer> CreateMailer();

// The recipients of a text of addresses separated by ';': each piece as it stands (an empty
// piece an empty recipient); white space at the end of what is left is dropped before each step.
std::vector<CString> SplitAddresses(const CString& strAddresses);
// True when the address is empty or white space only.
bool IsBlankAddress(const CString& strAddress);
// The labelled body of a comment, lines ending with a line feed.
CString BuildMailBody(const CString& strSender, const CString& strCollection, const CString& strDocument,
                      const CString& strNumber, const CString& strLanguage, const CString& strComment);
