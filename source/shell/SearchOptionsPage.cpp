/*
 * A property page that copies the search preferences from the application when it is constructed,
 * shows them through DDX while it is open, and writes them back on OK. OnChanged marks the page
 * modified only after OnInitDialog has filled the controls. A changed history size, and the Clear
 * History button, act on the browser view's query line directly, unless the preferences sheet was
 * opened by a request.
 */
#include "SearchOptionsPage.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CSearchOptionsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSearchOptionsPage, CPropertyPage)
    ON_BN_CLICKED(IDC_CLEAR_HISTORY, OnClearHistory)
    ON_EN_CHANGE(IDC_NEAR_DISTANCE, OnChanged)
    ON_EN_CHANGE(IDC_HISTORY_SIZE, OnChanged)
    ON_CBN_SELCHANGE(IDC_MULTI_WORDS, OnChanged)
    ON_BN_CLICKED(IDC_THESAURUS, OnChanged)
    ON_BN_CLICKED(IDC_QUERY_LINE_START, OnChanged)
    ON_BN_CLICKED(IDC_OCCUR_ON_TOP, OnChanged)
END_MESSAGE_MAP()

CSearchOptionsPage::CSearchOptionsPage(CWnd*) : CPropertyPage(IDD_SEARCH_OPTIONS_PAGE) {
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    m_strNear = prefs.m_strIsNear;
    m_nMultiWords = prefs.m_nMultiSearchWords;
    m_nThesaurus = prefs.m_nUseThesaurus;
    m_nQueryLineStart = prefs.m_nQueryLineStart;
    m_nHistorySize = prefs.m_nHistorySize;
    m_nOnTop = prefs.m_nSearchOccurOnTop;
    // Keeps the size at opening, so that OnOK can tell whether the query line must learn a new
    // size.
    m_nHistorySizeBefore = prefs.m_nHistorySize;
}

void CSearchOptionsPage::DoDataExchange(CDataExchange* pDX) {
    // The two controls used in OnInitDialog are attached here; the base OnInitDialog runs this
    // exchange before they are touched.
    DDX_Control(pDX, IDC_THESAURUS, m_checkThesaurus);
    DDX_Control(pDX, IDC_NEAR_DISTANCE, m_editNear);
    DDX_Text(pDX, IDC_NEAR_DISTANCE, m_strNear);
    DDX_CBIndex(pDX, IDC_MULTI_WORDS, m_nMultiWords);
    DDX_Check(pDX, IDC_THESAURUS, m_nThesaurus);
    DDX_Check(pDX, IDC_OCCUR_ON_TOP, m_nOnTop);
}

BOOL CSearchOptionsPage::OnInitDialog() {
    // Cleared before the base OnInitDialog because that call exchanges data into the controls, and
    // the change notifications this causes must not mark the page modified.
    m_bFilled = false;
    CPropertyPage::OnInitDialog();
    m_checkThesaurus.ShowWindow(SW_HIDE);
    // The near distance field takes at most three characters.
    m_editNear.LimitText(3);
    // The default near text reaches the control only through the UpdateData(FALSE) below, since
    // the base exchange has already run.
    if (m_strNear.IsEmpty()) m_strNear.LoadString(IDS_DEFAULT_NEAR);
    // The four entries come from consecutive string IDs, and an entry's position is the index that
    // DDX_CBIndex exchanges as m_nMultiWords. The combo must therefore be filled before
    // UpdateData(FALSE) selects the entry.
    for (UINT id = IDS_MULTI_WORDS_FIRST; id < IDS_MULTI_WORDS_FIRST + 4; ++id) {
        CString text;
        text.LoadString(id);
        ::SendDlgItemMessageA(m_hWnd, IDC_MULTI_WORDS, CB_ADDSTRING, 0, (LPARAM)(const char*)text);
    }
    UpdateData(FALSE);
    m_bFilled = true;
    return TRUE;
}

void CSearchOptionsPage::OnOK() {
    // If validation fails, the page stays open and no preference is written.
    if (!UpdateData(TRUE)) return;
    CTessarinApp* pApp = GetTessarinApp();
    CPreferences& prefs = pApp->m_prefs;
    // m_nMultiWords is the combo's index, 0 to 3, or -1 when nothing is selected.
    prefs.m_nMultiSearchWords = (short)m_nMultiWords;
    prefs.m_strIsNear = m_strNear;
    prefs.m_nUseThesaurus = m_nThesaurus;
    prefs.m_nQueryLineStart = m_nQueryLineStart;
    prefs.m_nHistorySize = m_nHistorySize;
    prefs.m_nSearchOccurOnTop = m_nOnTop;
    SetModified(FALSE);
    // A new history size reaches the query line at once, unless a local collection request runs
    // the sheet (the browser view may be in the middle of that request).
    if (m_nHistorySize != m_nHistorySizeBefore && pApp->m_pBrowserTemplate && !pApp->m_bPrefsFromRequest) {
        if (CTessBrowserView* pView = DYNAMIC_DOWNCAST(CTessBrowserView, pApp->GetBrowserView()))
            pView->SetQueryHistorySize(m_nHistorySize);
    }
    CPropertyPage::OnOK();
}

// At once, not at OK: the query line's history goes even when the sheet is then cancelled.
void CSearchOptionsPage::OnClearHistory() {
    CTessarinApp* pApp = GetTessarinApp();
    // With no browser template, or during a request, no query line is touched.
    if (!pApp || !pApp->m_pBrowserTemplate || pApp->m_bPrefsFromRequest) return;
    if (CTessBrowserView* pView = DYNAMIC_DOWNCAST(CTessBrowserView, pApp->GetBrowserView())) pView->ClearQueryHistory();
}
