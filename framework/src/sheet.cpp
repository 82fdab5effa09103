#include "fwsheet.h"
#include "fwapp.h"
#include <prsht.h>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ------------------------------------------------------------------ pages
// The page's dialog procedure: the first message attaches the page's object to its window; from
// then on the framework's window procedure sees every message first.
static INT_PTR CALLBACK pageDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM lParam) {
    if (nMsg != WM_INITDIALOG) return FALSE;
    auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
    auto* pPage = reinterpret_cast<CPropertyPage*>(psp->lParam);
    if (pPage->m_hWnd != hWnd && !pPage->SubclassWindow(hWnd)) return FALSE;
    try {
        return pPage->OnInitDialog();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return TRUE;
    }
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {}

void CPropertyPage::SetModified(BOOL bChanged) {
    HWND hSheet = ::GetParent(m_hWnd);
    if (hSheet) ::SendMessageA(hSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    switch (pHdr->code) {
    case PSN_SETACTIVE: *pResult = OnSetActive() ? 0 : -1; break;
    case PSN_KILLACTIVE: *pResult = OnKillActive() ? FALSE : TRUE; break;
    case PSN_APPLY: *pResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; break;
    case PSN_RESET: OnReset(); *pResult = 0; break;
    case PSN_QUERYCANCEL: *pResult = OnQueryCancel() ? FALSE : TRUE; break;
    default: return CDialog::OnNotify(wParam, lParam, pResult);
    }
    // The sheet reads the answer from the dialog's result as well as from the return value.
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, *pResult);
    return TRUE;
}

// ------------------------------------------------------------------ sheets
CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage) {
    m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::CPropertySheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage) {}

int CPropertySheet::GetActiveIndex() const {
    if (!m_hWnd) return (int)m_nStartPage;
    HWND hTab = (HWND)::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0);
    return hTab ? (int)::SendMessageA(hTab, TCM_GETCURSEL, 0, 0) : -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    int i = GetActiveIndex();
    return i >= 0 && i < GetPageCount() ? m_pages[(size_t)i] : nullptr;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (!m_hWnd) {
        m_nStartPage = (UINT)nPage;
        return TRUE;
    }
    return (BOOL)::SendMessageA(m_hWnd, PSM_SETCURSEL, (WPARAM)nPage, 0);
}

INT_PTR CPropertySheet::DoModal() {
    // The pages' templates come from the resource library first, then from the program.
    std::vector<PROPSHEETPAGEA> pages;
    for (CPropertyPage* pPage : m_pages) {
        HINSTANCE hInst = nullptr;
        LPCDLGTEMPLATEA lpTemplate = CPropertyPage::LoadTemplate(pPage->m_lpszTemplateName, &hInst);
        if (!lpTemplate) return -1;
        PROPSHEETPAGEA& psp = pPage->m_psp;
        psp = PROPSHEETPAGEA{};
        psp.dwSize = sizeof psp;
        psp.dwFlags = PSP_DLGINDIRECT;
        psp.hInstance = hInst;
        psp.pResource = lpTemplate;
        psp.pfnDlgProc = pageDlgProc;
        psp.lParam = reinterpret_cast<LPARAM>(pPage);
        if (pPage->m_nIDCaption && pPage->m_strCaption.LoadString(pPage->m_nIDCaption)) {
            psp.dwFlags |= PSP_USETITLE;
            psp.pszTitle = pPage->m_strCaption;
        }
        pages.push_back(psp);
    }
    if (pages.empty()) return -1;
    // The program is ending once the stack has unwound: no new sheet is put up.
    if (fw::IsProgramClosing()) return IDCANCEL;
    fw::ModalScope modal;

    HWND hOwner = AfxGetModalOwner(m_pParentWnd->GetSafeHwnd());
    BOOL bEnableOwner = FALSE;
    if (hOwner && ::IsWindowEnabled(hOwner)) {
        ::EnableWindow(hOwner, FALSE);
        bEnableOwner = TRUE;
    }

    PROPSHEETHEADERA psh{};
    psh.dwSize = sizeof psh;
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    psh.hwndParent = hOwner;
    psh.hInstance = AfxGetResourceHandle();
    psh.pszCaption = m_strCaption;
    psh.nPages = (UINT)pages.size();
    psh.nStartPage = m_nStartPage < pages.size() ? m_nStartPage : 0;
    psh.ppsp = pages.data();

    // A sheet ended by its close box or by the system is a Cancel.
    m_nModalResult = IDCANCEL;
    AfxHookWindowCreate(this);
    HWND hSheet = (HWND)::PropertySheetA(&psh);
    AfxUnhookWindowCreate();
    if (!hSheet || hSheet == (HWND)-1) {
        if (bEnableOwner) ::EnableWindow(hOwner, TRUE);
        if (m_hWnd) Detach();
        return -1;
    }
    if (m_hWnd != hSheet) SubclassWindow(hSheet);
    if (!(GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
    RunModalLoop();

    // The owner comes back before the sheet goes, so that activation returns to it.
    if (bEnableOwner) ::EnableWindow(hOwner, TRUE);
    if (hOwner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hOwner);
    DestroyWindow();
    return m_nModalResult;
}

BOOL CPropertySheet::OnInitDialog() { return (BOOL)Default(); }

BOOL CPropertySheet::ContinueModal() {
    // The common controls end a modeless sheet after OK or Cancel by dropping its current page.
    return CWnd::ContinueModal() && m_hWnd && ::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    return (BOOL)::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg));
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Remembers which button ends the sheet; the common controls decide whether it ends.
    UINT nID = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (nID == IDOK || nID == IDCANCEL)) m_nModalResult = (int)nID;
    return CWnd::OnCommand(wParam, lParam);
}
