// CSearchOptionsPage: the options of the query language (near distance, how several full-text
// rows are joined), whether the search-occurrences window stays on top, and clearing the query
// line's history.
#pragma once
#include "framework.h"

class CSearchOptionsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSearchOptionsPage)
public:
    explicit CSearchOptionsPage(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClearHistory();
    // Only the user's changes count: filling the controls as the page opens changes nothing.
    void OnChanged() {
        if (m_bFilled) SetModified(TRUE);
    }
    DECLARE_MESSAGE_MAP()

    CButton m_checkThesaurus;
    CEdit m_editNear;
    CString m_strNear;
    int m_nMultiWords;
    int m_nThesaurus;
    int m_nQueryLineStart;
    int m_nHistorySize;
    int m_nOnTop;
    int m_nHistorySizeBefore;

private:
    bool m_bFilled = false;
};
