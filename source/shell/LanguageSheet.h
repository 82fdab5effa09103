// CLanguageSheet: the user-interface languages whose resource libraries are installed beside
// the program; the chosen one becomes the language setting.
#pragma once
#include "framework.h"

class CLanguageSheet : public CPropertyPage {
    DECLARE_DYNCREATE(CLanguageSheet)
public:
    CLanguageSheet();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelectionChanged();
    DECLARE_MESSAGE_MAP()

    CListBox m_listLanguages;
    CString m_strLanguage;

private:
    // The selected entry's text into m_strLanguage; false when nothing is selected.
    bool takeSelection();
};
