// CPreferencesDlg: the preferences sheet, the one place where the user edits the settings. Around
// the sheet's modal loop it checks the whole set after OK, asks before a change closes the open
// documents, saves, asks for a restart after a change of language, logs in again after a change
// of server and resets the views after a change of document source. Start-up and the mail
// command use its loading and saving without showing it.
#pragma once
#include "framework.h"
#include "Preferences.h"
#include <memory>

class CConnectionPage;
class CSearchOptionsPage;
class CViewerPage;
class CLanguageSheet;

class CPreferencesDlg : public CPropertySheet {
    DECLARE_DYNAMIC(CPreferencesDlg)
public:
    CPreferencesDlg(UINT nIDCaption, CWnd* pParentWnd);
    CPreferencesDlg(const char* lpszCaption, CWnd* pParentWnd);
    ~CPreferencesDlg() override;

    // 1 (OK), 2 (Cancel, or OK with a refused restart) or 111 (restart wanted). Cancel leaves
    // the settings as they were when the sheet opened, also after Apply.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Loads the settings and sets TESSARIN_HOME to RootPath without one trailing backslash.
    int LoadPreferences();
    int SavePreferences();

    void AddPages();
    void ApplyViewingMethod(short nOldViewingMethod, const CString& strOldViewerFile);
    int ConfirmRestart();
    int LogInAgain(short nOldDataSrc, const CString& strOldRootPath, const CString& strOldServerIP,
                   const CString& strOldServerPort, const CString& strOldDocRootPath);
    void ReloadViews(short nOldDataSrc, const CString& strOldRootPath, const CString& strOldServerIP,
                     const CString& strOldServerPort, const CString& strOldDocRootPath);

    // The first setting missing from the set, as its message (0 when none is): the document
    // source's (5091, 5137, 5092), then, when those are there, the viewer's (5093, 5094).
    // *pSourceComplete tells whether the document source's settings are complete.
    static UINT CheckSettings(const CPreferences& prefs, bool* pSourceComplete = nullptr);

    std::unique_ptr<CConnectionPage> m_pConnectionPage;
    std::unique_ptr<CSearchOptionsPage> m_pSearchOptionsPage;
    std::unique_ptr<CViewerPage> m_pViewerPage;
    std::unique_ptr<CLanguageSheet> m_pLanguagePage;

private:
    // The confirmation to ask before the change takes effect (0 when none is needed).
    UINT confirmation(short nOldDataSrc, const CString& strOldRootPath, const CString& strOldServerIP,
                      const CString& strOldServerPort, const CString& strOldDocRootPath) const;
};
