// Property sheets and their pages over the common controls' property sheet. The sheet runs
// modeless under the framework's own modal loop, so its messages pass the thread's pump and
// pre-translation like every other window's.
#pragma once
#include <vector>
#include "fwdlg.h"

#ifndef ID_APPLY_NOW
#define ID_APPLY_NOW 0x3021
#endif

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    // Enables the sheet's Apply button (or, with FALSE, tells the sheet this page is clean).
    void SetModified(BOOL bChanged = TRUE);

    // Notifications of the sheet. OnKillActive takes the values from the controls (FALSE keeps
    // the page); OnApply calls OnOK and stores the page; OnReset calls OnCancel.
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    virtual BOOL OnApply() { OnOK(); return TRUE; }
    virtual void OnReset() { OnCancel(); }
    virtual BOOL OnQueryCancel() { return TRUE; }
    // A page never ends the sheet itself: OK and Cancel belong to the sheet.
    void OnOK() override {}
    void OnCancel() override {}
    // The sheet does the dialog keyboard for every page.
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The page's entry for the common controls, filled when the sheet is created.
    PROPSHEETPAGEA m_psp{};
    UINT m_nIDCaption = 0;
    CString m_strCaption;

    friend class CPropertySheet;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(const char* pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // The sheet does not own its pages.
    void AddPage(CPropertyPage* pPage) { m_pages.push_back(pPage); }
    int GetPageCount() const { return (int)m_pages.size(); }
    CPropertyPage* GetPage(int nPage) const { return m_pages.at((size_t)nPage); }
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const;
    BOOL SetActivePage(int nPage);

    // Shows the sheet and runs it until OK or Cancel: IDOK, IDCANCEL, or -1 when it could not
    // be created. Each call creates the sheet's window and its pages' windows anew.
    virtual INT_PTR DoModal();
    // Runs on the sheet's WM_INITDIALOG; the base lets the common controls lay the sheet out
    // and create the first page.
    virtual BOOL OnInitDialog();

    BOOL ContinueModal() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nStartPage = 0;

protected:
    std::vector<CPropertyPage*> m_pages;
};
