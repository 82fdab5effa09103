/*
 * Turns the mail form's input into a message. Compose fills the form from the mailer's fields,
 * then takes the recipients from a preset or from the user's own ';'-separated list and drops the
 * blank ones. It builds the labelled body and calls the subclass's Send. CreateMailer chooses the
 * subclass and initialises it.
 */
#include "Mailer.h"
#include "MapiMailer.h"
#include "SmtpMailer.h"
#include "SupportMailDlg.h"
#include "resource.h"

std::vector<CString> SplitAddresses(const CString& strAddresses) {
    std::vector<CString> pieces;
    CString rest = strAddresses;
    for (;;) {
        // Only the right end is trimmed. So " a; b ;" yields " a" and " b ", and the trailing ';'
        // adds no empty piece.
        rest.TrimRight();
        if (rest.IsEmpty()) break;
        int semicolon = rest.Find(';');
        if (semicolon < 0) {
            pieces.push_back(rest);
            break;
        }
        pieces.push_back(rest.Left(semicolon));
        rest = rest.Mid(semicolon + 1);
    }
    return pieces;
}

bool IsBlankAddress(const CString& strAddress) {
    CString trimmed = strAddress;
    trimmed.Trim();
    return trimmed.IsEmpty();
}

CString BuildMailBody(const CString& strSender, const CString& strCollection, const CString& strDocument,
                      const CString& strNumber, const CString& strLanguage, const CString& strComment) {
    auto label = [](UINT nID) {
        CString s;
        s.LoadString(nID);
        return s;
    };
    CString body;
    body += label(IDS_MAIL_USER_LABEL) + " " + strSender + "\n";
    body += label(IDS_MAIL_COLLECTION_LABEL) + " " + strCollection + "\n";
    body += label(IDS_MAIL_DOCUMENT_LABEL) + " " + strDocument + "\n";
    body += label(IDS_MAIL_NUMBER_LABEL) + " " + strNumber + "\n";
    body += label(IDS_MAIL_LANGUAGE_LABEL) + " " + strLanguage + "\n\n\n";
    body += label(IDS_MAIL_COMMENT_LABEL) + "\n";
    body += strComment;
    return body;
}

int CMailer::Compose() {
    // Emptied first, so a cancelled compose, or one with no recipients, leaves no body from an
    // earlier mail.
    m_strBody.Empty();
    CSupportMailDlg form(AfxGetMainWnd());
    form.m_strSender = m_strSender;
    form.m_strCollection = m_strCollection;
    form.m_strDocument = m_strDocument;
    form.m_strNumber = m_strNumber;
    form.m_strAddresses = GetPresetAddress(2);
    int result = (int)form.DoModal();
    if (result != IDOK) return result;
    // Repaints what the closed form covered before the send begins.
    if (CWnd* pMain = AfxGetMainWnd()) pMain->UpdateWindow();

    m_recipients.RemoveAll();
    switch (form.m_nRecipient) {
    case 0: m_recipients.AddTail(GetPresetAddress(0)); break;
    case 1: m_recipients.AddTail(GetPresetAddress(1)); break;
    case 2:
        // SetAtGrow adds the slot when fewer than three presets exist, so the user's list is
        // offered again next time.
        m_presetAddresses.SetAtGrow(2, form.m_strAddresses);
        for (const CString& address : SplitAddresses(form.m_strAddresses)) m_recipients.AddTail(address);
        break;
    }
    m_strSender = form.m_strSender;

    // An address of blanks only reaches nobody.
    POSITION pos = m_recipients.GetHeadPosition();
    while (pos) {
        // The position is saved before GetNext moves past it, because RemoveAt needs the position
        // of the element being removed.
        POSITION here = pos;
        if (IsBlankAddress(m_recipients.GetNext(pos))) m_recipients.RemoveAt(here);
    }
    if (m_recipients.IsEmpty()) {
        AfxMessageBox(IDS_MAIL_NO_RECIPIENT);
        return result;
    }
    m_strBody = BuildMailBody(form.m_strSender, form.m_strCollection, form.m_strDocument, form.m_strNumber, m_strLanguage,
                              form.m_strComment);
    // Send's result is not passed on; the form's result is returned either way.
    Send();
    return result;
}

std::unique_ptr<CMailer> CreateMailer() {
    std::unique_ptr<CMailer> pMailer;
    char path[MAX_PATH];
    // MAPI is used only when both conditions hold; otherwise SMTP is used.
    if (::GetProfileIntA("MAIL", "MAPI", 0) != 0 && ::SearchPathA(nullptr, "MAPI32.DLL", nullptr, MAX_PATH, path, nullptr))
        pMailer.reset(new CMapiMailer);
    else
        pMailer.reset(new CSmtpMailer);
    // A mailer that fails to initialise is discarded, so the caller gets null.
    if (!pMailer->Initialise()) pMailer.reset();
    return pMailer;
}
