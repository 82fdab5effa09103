/*
 * Lets the user choose the interface language from a list box that is filled again each time the
 * page opens. The stored language is preselected. The choice reaches the application's preferences
 * only when the page is confirmed. Until then the page works on its own copy, taken from the
 * preferences when the page is constructed.
 */
#include "LanguageSheet.h"
#include "ResourceLibraryList.h"
#include "TessarinApp.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CLanguageSheet, CPropertyPage)

BEGIN_MESSAGE_MAP(CLanguageSheet, CPropertyPage)
    ON_LBN_SELCHANGE(IDC_LANGUAGES, OnSelectionChanged)
END_MESSAGE_MAP()

CLanguageSheet::CLanguageSheet() : CPropertyPage(IDD_LANGUAGE_PAGE), m_strLanguage(GetTessarinApp()->m_prefs.m_strLanguage) {}

void CLanguageSheet::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_LANGUAGES, m_listLanguages); }

BOOL CLanguageSheet::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    {
        // Built afresh each time, so a library installed meanwhile is offered.
        CResourceLibraryList catalogue;
        catalogue.FillListBox(&m_listLanguages);
    }
    // The first entry that begins with the language, without regard to case.
    m_listLanguages.SendMessage(LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char*)m_strLanguage);
    return TRUE;
}

bool CLanguageSheet::takeSelection() {
    int i = m_listLanguages.GetCurSel();
    if (i == LB_ERR) return false;
    m_listLanguages.GetText(i, m_strLanguage);
    return true;
}

void CLanguageSheet::OnSelectionChanged() {
    // Only a choice that differs from the stored setting, ignoring case, enables Apply.
    if (takeSelection() && m_strLanguage.CompareNoCase(GetTessarinApp()->m_prefs.m_strLanguage) != 0) SetModified(TRUE);
}

void CLanguageSheet::OnOK() {
    if (takeSelection()) GetTessarinApp()->m_prefs.m_strLanguage = m_strLanguage;
    // Cleared before the base class runs, so the page is not left marked as changed.
    SetModified(FALSE);
    CPropertyPage::OnOK();
}
