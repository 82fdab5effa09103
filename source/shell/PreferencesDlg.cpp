/*
 * Loads, checks, saves and applies the settings held in the application's m_prefs, around a
 * property sheet of four pages. DoModal snapshots the settings and the values a change is judged
 * by, runs the sheet until the set passes CheckSettings and any confirmation is accepted, then
 * saves and hands off to ConfirmRestart, LogInAgain and ReloadViews in that order. Apply goes
 * through OnCommand, which lets the pages write into m_prefs and rolls the set back when
 * CheckSettings rejects it. Every helper reads m_prefs directly, so each must run after the pages
 * have stored their values.
 */
#include "PreferencesDlg.h"
#include "ConnectionPage.h"
#include "LanguageSheet.h"
#include "LoginDlg.h"
#include "SearchOptionsPage.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "ViewerPage.h"
#include "resource.h"
#include <new>

IMPLEMENT_DYNAMIC(CPreferencesDlg, CPropertySheet)

namespace {
// The viewer program's file name: HelperName after its last backslash.
CString viewerFile(const CPreferences& prefs) {
    // ReverseFind gives -1 when there is no backslash, so a bare name is returned whole;
    // "C:\\Tools\\View.exe" gives "View.exe".
    int slash = prefs.m_strHelperName.ReverseFind('\\');
    return slash >= 0 ? prefs.m_strHelperName.Mid(slash + 1) : prefs.m_strHelperName;
}

// The browser view, when there is one.
CTessBrowserView* browserView() { return DYNAMIC_DOWNCAST(CTessBrowserView, GetTessarinApp()->GetBrowserView()); }
} // namespace

CPreferencesDlg::CPreferencesDlg(UINT nIDCaption, CWnd* pParentWnd) : CPropertySheet(nIDCaption, pParentWnd) {}
CPreferencesDlg::CPreferencesDlg(const char* lpszCaption, CWnd* pParentWnd) : CPropertySheet(lpszCaption, pParentWnd) {}
CPreferencesDlg::~CPreferencesDlg() = default;

// The trailing backslash is removed from the stored setting itself, so a later Save writes the
// path without it.
int CPreferencesDlg::LoadPreferences() {
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.Load();
    // TESSARIN_HOME is left untouched when nothing was loaded or RootPath is empty.
    if (prefs.m_bLoaded && !prefs.m_strRootPath.IsEmpty()) {
        RemoveTrailingBackslash(prefs.m_strRootPath);
        ::SetEnvironmentVariableA("TESSARIN_HOME", prefs.m_strRootPath);
    }
    return prefs.m_bLoaded;
}

// Returns m_bLoaded, the flag the last Load left, not the outcome of Save.
int CPreferencesDlg::SavePreferences() {
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.Save();
    return prefs.m_bLoaded;
}

// make() runs before reset, so when new throws, pPage keeps what it held and no page is added.
void CPreferencesDlg::AddPages() {
    // A page that cannot be allocated is left out.
    auto add = [this](auto& pPage, auto make) {
        try {
            pPage.reset(make());
            AddPage(pPage.get());
        } catch (std::bad_alloc&) {
        }
    };
    // The order of these calls is the order of the sheet's tabs.
    add(m_pConnectionPage, [] { return new CConnectionPage; });
    add(m_pSearchOptionsPage, [] { return new CSearchOptionsPage; });
    add(m_pViewerPage, [] { return new CViewerPage; });
    add(m_pLanguagePage, [] { return new CLanguageSheet; });
}

BOOL CPreferencesDlg::OnInitDialog() {
    // Every showing starts from the stored settings; the pages keep what the user entered.
    LoadPreferences();
    return CPropertySheet::OnInitDialog();
}

// Any DataSrc other than 0 is judged by RootPath alone. With DataSrc 0, ServerIP "host" and an
// empty port, the result is IDS_NEED_SERVER and *pSourceComplete is false; with DataSrc 1, a
// RootPath, ViewingMethod 1 and an empty PluginLoc, it is IDS_NEED_PLUGIN_FOLDER with
// *pSourceComplete true.
UINT CPreferencesDlg::CheckSettings(const CPreferences& prefs, bool* pSourceComplete) {
    UINT missing = 0;
    if (prefs.m_nDataSrc == 0) {
        if (prefs.m_strServerIP.IsEmpty() || prefs.m_strServerPort.IsEmpty()) missing = IDS_NEED_SERVER;
        else if (prefs.m_nServerDocTransferMode == 1 && prefs.m_strServerDocRootPath.IsEmpty()) missing = IDS_NEED_DOC_ROOT;
    } else if (prefs.m_strRootPath.IsEmpty()) {
        missing = IDS_NEED_ROOT_PATH;
    }
    if (pSourceComplete) *pSourceComplete = missing == 0;
    if (missing) return missing;
    if (prefs.m_nViewingMethod == 1) return prefs.m_strPluginLoc.IsEmpty() ? IDS_NEED_PLUGIN_FOLDER : 0;
    return prefs.m_strHelperName.IsEmpty() ? IDS_NEED_HELPER : 0;
}

BOOL CPreferencesDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only a click on Apply is handled here; every other command goes to the sheet.
    if (LOWORD(wParam) != ID_APPLY_NOW || HIWORD(wParam) != BN_CLICKED) return CPropertySheet::OnCommand(wParam, lParam);
    // Apply lets the pages store their values, then keeps them only when the set is complete:
    // no other command may use or save an unchecked set.
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    const CPreferences kept = prefs;
    // The sheet's own handling of Apply is what makes the pages write their values into prefs, so
    // the copy above must be taken first.
    Default();
    if (UINT missing = CheckSettings(prefs)) {
        prefs = kept;
        AfxMessageBox(missing);
        // Marking the page modified keeps Apply available, so the user can correct the set and
        // apply again.
        if (CPropertyPage* pPage = GetActivePage()) pPage->SetModified(TRUE);
    }
    return TRUE;
}

INT_PTR CPreferencesDlg::DoModal() {
    CTessarinApp* pApp = GetTessarinApp();
    CPreferences& prefs = pApp->m_prefs;
    // Restored on Cancel, which also undoes what an earlier Apply wrote into prefs.
    const CPreferences before = prefs;
    const short nOldDataSrc = prefs.m_nDataSrc;
    const short nOldViewingMethod = prefs.m_nViewingMethod;
    const CString strOldViewerFile = viewerFile(prefs);
    const CString strOldRootPath = prefs.m_strRootPath;
    const CString strOldServerIP = prefs.m_strServerIP;
    const CString strOldServerPort = prefs.m_strServerPort;
    const CString strOldDocRootPath = prefs.m_strServerDocRootPath;
    const CString strOldLanguage = prefs.m_strLanguage;

    // No source chosen yet, or one the program does not know: the connection page opens in
    // local mode.
    if (nOldDataSrc != 0 && nOldDataSrc != 1) prefs.m_nDataSrc = 1;
    AddPages();
    for (;;) {
        if (CPropertySheet::DoModal() != IDOK) {
            prefs = before;
            return IDCANCEL;
        }
        bool sourceComplete = false;
        UINT missing = CheckSettings(prefs, &sourceComplete);
        // The viewer is applied once the source is complete, even when a viewer setting is still
        // missing: with the source complete and HelperName empty, ApplyViewingMethod runs, the
        // message is shown and the sheet opens again.
        if (sourceComplete) ApplyViewingMethod(nOldViewingMethod, strOldViewerFile);
        if (missing) {
            AfxMessageBox(missing);
            continue;
        }
        UINT question = confirmation(nOldDataSrc, strOldRootPath, strOldServerIP, strOldServerPort, strOldDocRootPath);
        // Cancel on the question shows the sheet again instead of leaving.
        if (question && AfxMessageBox(question, MB_OKCANCEL) != IDOK) continue;
        break;
    }

    // Saved before the language question, so the new language is stored even when the restart is
    // refused.
    SavePreferences();
    int result = IDOK;
    if (prefs.m_strLanguage.CompareNoCase(strOldLanguage) != 0) {
        // A wanted restart returns at once, without logging in again or reloading the views.
        if (ConfirmRestart() == 111) return 111;
        // The new language is stored and takes effect at the next start.
        prefs.m_strLanguage = strOldLanguage;
        result = IDCANCEL;
    }
    // LogInAgain returns 0 only after a refused log-in in server mode, when the main window is
    // already asked to close, so the views are not reloaded then.
    if (LogInAgain(nOldDataSrc, strOldRootPath, strOldServerIP, strOldServerPort, strOldDocRootPath))
        ReloadViews(nOldDataSrc, strOldRootPath, strOldServerIP, strOldServerPort, strOldDocRootPath);
    return result;
}

UINT CPreferencesDlg::confirmation(short nOldDataSrc, const CString& strOldRootPath, const CString& strOldServerIP,
                                   const CString& strOldServerPort, const CString& strOldDocRootPath) const {
    // Nothing is asked unless the browser view exists and has listed results; the first matching
    // change below decides the question.
    CTessBrowserView* pView = browserView();
    if (!pView || pView->m_status.m_nListed == 0) return 0;
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    // With nOldDataSrc -1 the source, root and document-root questions are skipped, but a changed
    // server address is still asked about.
    if (prefs.m_nDataSrc != nOldDataSrc && nOldDataSrc != -1) return IDS_CONFIRM_SOURCE_CHANGE;
    if (prefs.m_strServerIP != strOldServerIP || prefs.m_strServerPort != strOldServerPort) return IDS_CONFIRM_SERVER_CHANGE;
    if (prefs.m_strRootPath != strOldRootPath && nOldDataSrc != -1) return IDS_CONFIRM_ROOT_CHANGE;
    if (prefs.m_strServerDocRootPath != strOldDocRootPath && nOldDataSrc != -1) return IDS_CONFIRM_DOC_ROOT_CHANGE;
    return 0;
}

// A change to method 0 applies the program rule, a change to any other method stops automation,
// and an unchanged method 0 applies the rule only when the file name differs ignoring case;
// otherwise nothing happens.
void CPreferencesDlg::ApplyViewingMethod(short nOldViewingMethod, const CString& strOldViewerFile) {
    CTessarinApp* pApp = GetTessarinApp();
    const CPreferences& prefs = pApp->m_prefs;
    const CString file = viewerFile(prefs);
    // An external viewer program is automated unless it is the free reader.
    auto programRule = [&] {
        // A file name whose first five letters match "acror" in any case counts as the reader, for
        // which automation is stopped.
        if (file.Left(5).CompareNoCase("acror") == 0) {
            if (pApp->m_pAcroApp) pApp->StopAcrobatAutomation();
        } else if (!pApp->m_pAcroApp) {
            pApp->StartAcrobatAutomation();
            // A second start is tried when the first leaves no automation object.
            if (!pApp->m_pAcroApp) pApp->StartAcrobatAutomation();
        }
    };
    if (prefs.m_nViewingMethod != nOldViewingMethod) {
        if (prefs.m_nViewingMethod == 0) programRule();
        else if (pApp->m_pAcroApp) pApp->StopAcrobatAutomation();
    } else if (prefs.m_nViewingMethod == 0 && file.CompareNoCase(strOldViewerFile) != 0) {
        programRule();
    }
}

int CPreferencesDlg::ConfirmRestart() {
    ::MessageBeep(0xFFFFFFFF);
    // 111 when the user accepts, IDCANCEL otherwise; DoModal passes 111 on as its own result.
    return AfxMessageBox(IDS_CONFIRM_RESTART, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK ? 111 : IDCANCEL;
}

int CPreferencesDlg::LogInAgain(short nOldDataSrc, const CString&, const CString& strOldServerIP,
                                const CString& strOldServerPort, const CString&) {
    CTessarinApp* pApp = GetTessarinApp();
    const CPreferences& prefs = pApp->m_prefs;
    // A log-in is needed only in server mode, and only when the source was not already server or
    // the address or port changed.
    if (prefs.m_nDataSrc != 0) return 1;
    if (nOldDataSrc == 0 && prefs.m_strServerIP == strOldServerIP && prefs.m_strServerPort == strOldServerPort) return 1;
    // No log-in is asked when m_bPrefsFromLogin is set.
    if (pApp->m_bPrefsFromLogin) return 1;
    CLoginDlg dlg(nullptr);
    if (dlg.DoModal() != IDOK) {
        // Still in server mode without a log-in: the program ends its normal way.
        if (prefs.m_nDataSrc == 0) {
            if (pApp->m_pMainWnd) pApp->m_pMainWnd->PostMessage(WM_CLOSE);
            return 0;
        }
        return 1;
    }
    // The entered credentials replace the application's, for the next requests.
    pApp->m_strUserName = dlg.m_strUserName;
    pApp->m_strPassword = dlg.m_strPassword;
    return 1;
}

void CPreferencesDlg::ReloadViews(short nOldDataSrc, const CString& strOldRootPath, const CString& strOldServerIP,
                                  const CString& strOldServerPort, const CString& strOldDocRootPath) {
    CTessarinApp* pApp = GetTessarinApp();
    const CPreferences& prefs = pApp->m_prefs;
    // Any change of source reloads, including from -1. Local mode reloads on a new RootPath
    // ("D:\\A" to "D:\\B"); server mode reloads on a new address or port, and on a new document
    // root only when the transfer mode is 1.
    bool reload = prefs.m_nDataSrc != nOldDataSrc ||
                  (prefs.m_nDataSrc == 1 && prefs.m_strRootPath != strOldRootPath && nOldDataSrc != -1) ||
                  (prefs.m_nDataSrc == 0 && (prefs.m_strServerIP != strOldServerIP || prefs.m_strServerPort != strOldServerPort)) ||
                  (prefs.m_nDataSrc == 0 && prefs.m_nServerDocTransferMode == 1 && prefs.m_strServerDocRootPath != strOldDocRootPath);
    if (!reload) return;
    // FALSE closes the open viewer documents without asking to save them.
    if (pApp->m_pViewerTemplate) pApp->m_pViewerTemplate->CloseAllDocuments(FALSE);
    // The collections of the old source mean nothing now: they are chosen again.
    if (pApp->m_pBrowserTemplate && !pApp->m_bPrefsFromRequest) {
        if (CTessBrowserView* pView = browserView()) {
            pView->m_status.m_bCollectionsOpened = 0;
            pView->ClearResults();
            pView->OnClear();
            pView->OnOpenCollections();
        }
    }
}
