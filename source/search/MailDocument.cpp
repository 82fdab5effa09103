// The browser view's feedback mail: a comment on the current row's document.
#include "TessBrowserView.h"
#include "Mailer.h"
#include "PreferencesDlg.h"
#include "TessarinApp.h"

// The key's name part: the text after its last backslash, or after its last slash when it has
// none, upper-cased; "d:\lib\spec.pdf" gives "SPEC.PDF". A separator at index 0 or 1 is not cut
// at, so the whole key is upper-cased.
CString CTessBrowserView::MailDocumentName(const char* lpszKey) {
    CString key(lpszKey), name = key;
    int separator = key.ReverseFind('\\');
    if (separator < 0) separator = key.ReverseFind('/');
    if (separator >= 2) name = key.Mid(separator + 1);
    name.MakeUpper();
    return name;
}

// Offered only while the view is not busy and a row is current.
void CTessBrowserView::OnUpdateMailDocument(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy && GetCurrentRow() >= 0); }

void CTessBrowserView::OnMailDocument() {
    if (GetCurrentRow() < 0) return;
    CTessarinApp* pApp = GetTessarinApp();
    CMailer* pMailer = pApp->GetMailer();
    // The log-on may have shown dialogs: the row is read afresh.
    DocumentRecord* record = GetRowRecord(GetCurrentRow());
    if (!pMailer || !record) return;
    CPreferences& prefs = pApp->m_prefs;
    pMailer->m_strCollection = record->CollectionName;
    pMailer->m_strDocument = MailDocumentName(record->VdkVgwKey);
    pMailer->m_strNumber = record->DocumentNumber;
    pMailer->m_strSubject = record->DocumentTitle;
    pMailer->m_strLanguage = prefs.m_strLanguage;
    pMailer->m_strSender = prefs.m_strUserName;
    pMailer->ClearPresetAddresses();
    // HKEY_LOCAL_MACHINE is handed to SetKey before the support address is read. The three presets
    // are added in order: support, the document's submitter, then the user's alternate address.
    pApp->SetKey(HKEY_LOCAL_MACHINE);
    pMailer->AddPresetAddress(pApp->GetProfileStringA("Tessarin", "Support", ""));
    pMailer->AddPresetAddress(record->SubmitterEMail);
    pMailer->AddPresetAddress(prefs.m_strAlternateAddress);
    if (pMailer->Compose() != IDOK) return;
    // Only after Compose returns IDOK are the sender and preset 2 taken back into the preferences
    // as user name and alternate address.
    prefs.m_strUserName = pMailer->m_strSender;
    prefs.m_strAlternateAddress = pMailer->GetPresetAddress(2);
    // A sheet made only so that its SavePreferences writes the changed preferences.
    CPreferencesDlg sheet("", nullptr);
    sheet.SavePreferences();
}
