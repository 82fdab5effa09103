/*
 * Edits the viewer preferences. The constructor copies them from the application's m_prefs, and
 * data exchange moves them between the members and the controls. The click handlers keep the
 * controls' enabled and read-only states in step and mark the page modified. OnOK writes the
 * members back into m_prefs. While automatic lookup is on, the helper program and the plug-in
 * folder come from the preferences' FindAcrobat and cannot be edited.
 */
#include "ViewerPage.h"
#include "FolderBrowser.h"
#include "TessarinApp.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CViewerPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CViewerPage, CPropertyPage)
    ON_BN_CLICKED(IDC_SIZE_DEFAULT, OnWindowSizeFixed)
    ON_BN_CLICKED(IDC_SIZE_MAXIMIZED, OnWindowSizeFixed)
    ON_BN_CLICKED(IDC_SIZE_CUSTOM, OnWindowSizeCustom)
    ON_BN_CLICKED(IDC_VIEW_EXTERNAL, OnViewingMethod)
    ON_BN_CLICKED(IDC_VIEW_HOSTED, OnViewingMethod)
    ON_BN_CLICKED(IDC_AUTO_LOOKUP, OnAutoLookup)
    ON_BN_CLICKED(IDC_BROWSE_HELPER, OnBrowseHelper)
    ON_BN_CLICKED(IDC_BROWSE_PLUGIN, OnBrowsePlugin)
    ON_EN_CHANGE(IDC_WINDOW_WIDTH, OnChanged)
    ON_EN_CHANGE(IDC_WINDOW_HEIGHT, OnChanged)
    ON_CBN_SELCHANGE(IDC_OPEN_TO, OnChanged)
END_MESSAGE_MAP()

CViewerPage::CViewerPage(CWnd*) : CPropertyPage(IDD_VIEWER_PAGE) {
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    m_nHeight = prefs.m_nHeight;
    m_nWindowSize = prefs.m_nWindowSize;
    m_nViewingMethod = prefs.m_nViewingMethod;
    m_nWidth = prefs.m_nWidth;
    m_nOpenTo = prefs.m_nOpenTo;
    m_strHelperName = prefs.m_strHelperName;
    m_strPluginLoc = prefs.m_strPluginLoc;
    m_nAutoLookup = prefs.m_nAutoAcroLookup;
}

void CViewerPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_HELPER_NAME, m_editHelper);
    DDX_Control(pDX, IDC_PLUGIN_LOC, m_editPlugin);
    DDX_Control(pDX, IDC_BROWSE_HELPER, m_btnBrowseHelper);
    DDX_Control(pDX, IDC_BROWSE_PLUGIN, m_btnBrowsePlugin);
    DDX_Control(pDX, IDC_AUTO_LOOKUP, m_checkAutoLookup);
    DDX_Control(pDX, IDC_WINDOW_HEIGHT, m_editHeight);
    DDX_Control(pDX, IDC_WINDOW_WIDTH, m_editWidth);
    DDX_Text(pDX, IDC_WINDOW_HEIGHT, m_nHeight);
    DDX_CBIndex(pDX, IDC_ZOOM, m_nZoomIndex);
    DDX_Radio(pDX, IDC_SIZE_DEFAULT, m_nWindowSize);
    DDX_Radio(pDX, IDC_VIEW_EXTERNAL, m_nViewingMethod);
    DDX_Text(pDX, IDC_WINDOW_WIDTH, m_nWidth);
    DDX_CBIndex(pDX, IDC_OPEN_TO, m_nOpenTo);
    DDX_Text(pDX, IDC_HELPER_NAME, m_strHelperName);
    DDX_Text(pDX, IDC_PLUGIN_LOC, m_strPluginLoc);
    DDX_Check(pDX, IDC_AUTO_LOOKUP, m_nAutoLookup);
}

BOOL CViewerPage::OnInitDialog() {
    // Cleared first so that the edit and combo notifications sent while the controls are being
    // filled do not mark the page modified.
    m_bFilled = false;
    CPropertyPage::OnInitDialog();
    // CPropertyPage::OnInitDialog has already filled the controls, so this read-back finds the
    // same value and leaves the page unmarked.
    OnViewingMethod();
    // Width and height can be edited only when neither of the first two size choices is set.
    enableSize(m_nWindowSize != 0 && m_nWindowSize != 1);
    UpdateData(FALSE);
    // Passed false, so the page is marked modified here only when automatic lookup is on and has
    // rewritten the program and folder.
    autoLookup(false);
    m_bFilled = true;
    return TRUE;
}

// Example: the window size is 0 and the user clicks the second size button; UpdateData(TRUE) sets
// it to 1, which differs from 0, so the page is marked modified. Clicking the button that is
// already chosen leaves the page unmarked.
void CViewerPage::readBack(const int* pValue) {
    int before = *pValue;
    UpdateData(TRUE);
    if (*pValue != before) SetModified(TRUE);
}

void CViewerPage::enableSize(BOOL bEnable) {
    m_editWidth.EnableWindow(bEnable);
    m_editHeight.EnableWindow(bEnable);
}

void CViewerPage::OnWindowSizeFixed() {
    readBack(&m_nWindowSize);
    enableSize(FALSE);
}

void CViewerPage::OnWindowSizeCustom() {
    readBack(&m_nWindowSize);
    enableSize(TRUE);
}

void CViewerPage::OnViewingMethod() { readBack(&m_nViewingMethod); }

void CViewerPage::OnAutoLookup() { autoLookup(true); }

void CViewerPage::autoLookup(bool bClicked) {
    // Reads the controls first so that m_nAutoLookup holds the box's current state.
    UpdateData(TRUE);
    BOOL bAuto = m_nAutoLookup != 0;
    if (bAuto) {
        CPreferences& prefs = GetTessarinApp()->m_prefs;
        // FindAcrobat rewrites the program and plug-in folder in the application's preferences at
        // once, before OnOK runs; the page then shows those values.
        prefs.FindAcrobat();
        m_strHelperName = prefs.m_strHelperName;
        m_strPluginLoc = prefs.m_strPluginLoc;
        UpdateData(FALSE);
    }
    m_btnBrowseHelper.EnableWindow(!bAuto);
    m_btnBrowsePlugin.EnableWindow(!bAuto);
    m_editHelper.SendMessage(EM_SETREADONLY, bAuto);
    m_editPlugin.SendMessage(EM_SETREADONLY, bAuto);
    if (bClicked || bAuto) SetModified(TRUE);
}

void CViewerPage::OnBrowseHelper() {
    CString ext, pattern, filter, title;
    ext.LoadString(IDS_EXE_EXTENSION);
    pattern.LoadString(IDS_EXE_PATTERN);
    filter.LoadString(IDS_BROWSE_HELPER_FILTER);
    title.LoadString(IDS_BROWSE_HELPER_TITLE);
    // Opens an existing-file dialog whose default extension, initial name pattern and filter come
    // from string resources.
    CFileDialog dlg(TRUE, ext, pattern, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter, this);
    dlg.m_ofn.lpstrTitle = title;
    // Only the edit's text changes, and m_strHelperName takes it at the next UpdateData(TRUE). No
    // change handler is mapped for this edit, so the choice alone does not mark the page modified.
    if (dlg.DoModal() != IDCANCEL) m_editHelper.SetWindowText(dlg.GetPathName());
}

void CViewerPage::OnBrowsePlugin() {
    CString path;
    if (BrowseForFolder(this, IDS_BROWSE_PLUGIN_TITLE, path)) m_editPlugin.SetWindowText(path);
}

void CViewerPage::OnOK() {
    // A failed validation, such as a width that is not a number, leaves the preferences untouched.
    if (!UpdateData(TRUE)) return;
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.m_nViewingMethod = (short)m_nViewingMethod;
    prefs.m_nWindowSize = (short)m_nWindowSize;
    prefs.m_nOpenTo = (short)m_nOpenTo;
    prefs.m_nWidth = m_nWidth;
    prefs.m_nHeight = m_nHeight;
    prefs.m_nAutoAcroLookup = m_nAutoLookup;
    prefs.m_strHelperName = m_strHelperName;
    prefs.m_strPluginLoc = m_strPluginLoc;
    SetModified(FALSE);
    CPropertyPage::OnOK();
}
