/*
 * Implements dialog data exchange, wrappers over list, combo, list-view and tree controls, modal
 * and modeless dialogs, and the file dialog. Every DDX_ routine first calls PrepareCtrl or
 * PrepareEditCtrl, which records the control in the CDataExchange so a following DDV_ check or
 * Fail can act on it. m_bSaveAndValidate picks the direction: true copies from controls into
 * variables, false fills the controls. A failed check shows a message and calls Fail, which throws
 * a user exception. DoModal loads the template, disables the owner, runs the modal loop until
 * EndDialog, then restores the owner and destroys the window.
 */
#include "fwdlg.h"
#include "fwctrl.h"
#include "fwapp.h"
#include <cstdio>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

// ------------------------------------------------------------------ data exchange
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

// When filling controls it throws at once. When saving, it first focuses the last prepared control
// and, if that is an edit, selects all its text so the user can retype. Either way it never
// returns.
void CDataExchange::Fail() {
    if (!m_bSaveAndValidate) AfxThrowUserException();
    if (m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

// Subclasses only on the first exchange, so an already attached CWnd is left as it is. A missing
// control or a failed subclass throws a not-supported exception.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h || !rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

// The length is read first and the buffer gets room for the NUL. ReleaseBuffer then sets the
// string length from that NUL.
static CString windowText(HWND h) {
    CString s;
    int n = ::GetWindowTextLengthA(h);
    char* p = s.GetBuffer(n + 1);
    ::GetWindowTextA(h, p, n + 1);
    s.ReleaseBuffer();
    return s;
}

// Sets a control's text only when it differs, so that filling a dialog sends no change
// notification for a text that stays as it is.
static void setTextIfChanged(HWND h, const char* text) {
    // Comparing first means an unchanged text causes no SetWindowText call and so no change
    // notification.
    if (windowText(h) != text) ::SetWindowTextA(h, text);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = windowText(h);
    else setTextIfChanged(h, value);
}

// Shared by the integer overloads. The text is trimmed, then parsed in base 10 with strtoll for
// signed types or strtoull for unsigned ones. Fail throws, so the assignment is reached only for
// text that parsed fully. The result is cast to T; ranges are checked separately, for example by
// DDV_MinMaxInt.
template <class T>
static void ddxNumber(CDataExchange* pDX, int nIDC, T& value, bool isSigned) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = windowText(h);
        text.Trim();
        char* end = nullptr;
        long long v = isSigned ? strtoll(text, &end, 10) : (long long)strtoull(text, &end, 10);
        // Empty text, or end stopping before the NUL as in '12a', is a parse error.
        if (text.IsEmpty() || (end && *end)) {
            AfxMessageBox(AFX_IDP_PARSE_INT);
            pDX->Fail();
        }
        value = static_cast<T>(v);
    } else {
        // 32 bytes easily hold any 64-bit number in decimal; at most 20 characters plus the NUL
        // are needed.
        char buf[32];
        if (isSigned) snprintf(buf, sizeof buf, "%lld", (long long)value);
        else snprintf(buf, sizeof buf, "%llu", (unsigned long long)value);
        setTextIfChanged(h, buf);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ddxNumber(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ddxNumber(pDX, nIDC, value, false); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { ddxNumber(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { ddxNumber(pDX, nIDC, value, true); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // BM_GETCHECK gives 0 for unchecked, 1 for checked and 2 for an indeterminate three-state
    // button, and the number is stored as is.
    if (pDX->m_bSaveAndValidate) value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
    else ::SendMessageA(h, BM_SETCHECK, value, 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    // The group runs from the first button to the next control that starts a group; only its
    // radio buttons count (a label between them does not).
    HWND h = pDX->PrepareCtrl(nIDC);
    // When saving, -1 remains if no radio button in the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    // i counts radio buttons only, so value is a button's position among the group's radio buttons
    // in window order.
    int i = 0;
    while (h) {
        if (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageA(h, BM_GETCHECK, 0, 0)) value = i;
            } else {
                ::SendMessageA(h, BM_SETCHECK, i == value, 0);
            }
            ++i;
        }
        h = ::GetWindow(h, GW_HWNDNEXT);
        // The walk stops at the last sibling or at the next window with WS_GROUP. The first button
        // may carry WS_GROUP itself, since the style is tested only after moving on.
        if (!h || (::GetWindowLongPtrA(h, GWL_STYLE) & WS_GROUP)) break;
    }
}

// Loading asks CB_SELECTSTRING, with index -1 to search the whole list, for the first entry that
// starts with value, ignoring case. If none matches, value is written into the edit part instead.
// Saving reads the control's text.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = windowText(h);
    } else if (::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char*)value) == CB_ERR) {
        ::SetWindowTextA(h, value);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, and setting -1 clears the
    // selection.
    if (pDX->m_bSaveAndValidate) index = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
    else ::SendMessageA(h, CB_SETCURSEL, index, 0);
}

// Saving leaves value empty when nothing is selected. Loading selects the first entry that starts
// with value; if none matches, LB_SELECTSTRING leaves the selection unchanged.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int i = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
        value.Empty();
        if (i != LB_ERR) {
            int n = (int)::SendMessageA(h, LB_GETTEXTLEN, i, 0);
            char* p = value.GetBuffer(n + 1);
            ::SendMessageA(h, LB_GETTEXT, i, (LPARAM)p);
            value.ReleaseBuffer();
        }
    } else {
        ::SendMessageA(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char*)value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // LB_GETCURSEL gives LB_ERR (-1) for no selection in a single-selection list box.
    if (pDX->m_bSaveAndValidate) index = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
    else ::SendMessageA(h, LB_SETCURSEL, index, 0);
}

// Must follow the DDX call for the same control. When loading, it limits the edit that
// PrepareEditCtrl recorded. When saving, text longer than nChars shows a message and fails.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString num, prompt;
            num.Format("%d", nChars);
            AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, num);
            // If the formatted prompt comes back empty, a built-in text with the count is used
            // instead.
            if (prompt.IsEmpty()) prompt.Format("Enter no more than %d characters.", nChars);
            AfxShowMessageBox(nullptr, prompt, nullptr, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
            pDX->Fail();
        }
    } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, nChars, 0);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Checks only when saving. For example, value 0 with range 1 to 10 shows 'Enter an integer
    // between 1 and 10.' and fails.
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
        CString prompt;
        prompt.Format("Enter an integer between %d and %d.", minVal, maxVal);
        AfxMessageBox(prompt, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

// ------------------------------------------------------------------ controls
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    // The length is asked first so the buffer fits the entry and its NUL. An invalid index gives
    // CB_ERR and an empty string.
    int n = (int)SendMessage(CB_GETLBTEXTLEN, nIndex);
    if (n == CB_ERR) { rString.Empty(); return; }
    char* p = rString.GetBuffer(n + 1);
    SendMessage(CB_GETLBTEXT, nIndex, (LPARAM)p);
    rString.ReleaseBuffer();
}

void CListBox::GetText(int nIndex, CString& rString) const {
    // Same approach as the combo box: size from LB_GETTEXTLEN, and an empty string for an invalid
    // index.
    int n = (int)SendMessage(LB_GETTEXTLEN, nIndex);
    if (n == LB_ERR) { rString.Empty(); return; }
    char* p = rString.GetBuffer(n + 1);
    SendMessage(LB_GETTEXT, nIndex, (LPARAM)p);
    rString.ReleaseBuffer();
}

// Width and subitem are sent only when not -1, so -1 leaves them to the control. Returns the new
// column's index, or -1.
int CListCtrl::InsertColumn(int nCol, const char* lpszHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.fmt = nFormat;
    col.pszText = const_cast<char*>(lpszHeading);
    if (nWidth != -1) { col.mask |= LVCF_WIDTH; col.cx = nWidth; }
    if (nSubItem != -1) { col.mask |= LVCF_SUBITEM; col.iSubItem = nSubItem; }
    return (int)SendMessage(LVM_INSERTCOLUMNA, nCol, (LPARAM)&col);
}

// Returns the index the control gave the new item, or -1 on failure.
int CListCtrl::InsertItem(int nItem, const char* lpszItem, int nImage) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = nItem;
    it.pszText = const_cast<char*>(lpszItem);
    it.iImage = nImage;
    return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&it);
}

// LVM_SETITEMTEXT takes the item index in wParam and reads only iSubItem and pszText, so no mask
// or iItem is set.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* lpszText) {
    LVITEMA it{};
    it.iSubItem = nSubItem;
    it.pszText = const_cast<char*>(lpszText);
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, nItem, (LPARAM)&it);
}

// Text longer than the 1024-byte buffer is cut to fit. The message returns the number of
// characters copied, and that number sizes the result.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    char buf[1024];
    LVITEMA it{};
    it.iSubItem = nSubItem;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    int n = (int)SendMessage(LVM_GETITEMTEXTA, nItem, (LPARAM)&it);
    return CString(buf, n);
}

// LVIF_PARAM limits the change to lParam, which carries the caller's data.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEMA it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    it.lParam = (LPARAM)dwData;
    return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&it);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEMA it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    // If the message fails, lParam keeps its zero from the initializer, so 0 is returned.
    SendMessage(LVM_GETITEMA, 0, (LPARAM)&it);
    return (DWORD_PTR)it.lParam;
}

// The item index travels in wParam; -1 there applies the state to every item.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEMA it{};
    it.state = nState;
    it.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, nItem, (LPARAM)&it);
}

// TVIF_HANDLE marks hItem as valid. A failed call leaves lParam zero, so 0 is returned.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEMA it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = hItem;
    SendMessage(TVM_GETITEMA, 0, (LPARAM)&it);
    return (DWORD_PTR)it.lParam;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    TVITEMA it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = hItem;
    it.lParam = (LPARAM)dwData;
    return (BOOL)SendMessage(TVM_SETITEMA, 0, (LPARAM)&it);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    // Returns only the state bits selected by nStateMask.
    return (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)hItem, nStateMask);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    TVITEMA it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = hItem;
    it.state = nState;
    it.stateMask = nStateMask;
    return (BOOL)SendMessage(TVM_SETITEMA, 0, (LPARAM)&it);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // The buffer is zeroed so that a failed call yields an empty string. Longer text is cut to fit
    // the buffer.
    char buf[1024] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = hItem;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessage(TVM_GETITEMA, 0, (LPARAM)&it);
    return CString(buf);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, RECT* lpRect, BOOL bTextOnly) const {
    if (!lpRect) return FALSE;
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;   // the message takes the item in the rectangle
    // bTextOnly TRUE returns the bounds of the item's label only; FALSE returns the whole row.
    return (BOOL)SendMessage(TVM_GETITEMRECT, bTextOnly, (LPARAM)lpRect);
}

// pt is in the tree's client coordinates. flags tells where the point fell, and the item is null
// when no item is there.
HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    HTREEITEM item = (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)&info);
    if (pFlags) *pFlags = info.flags;
    return item;
}

// ------------------------------------------------------------------ dialogs
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
// A numeric template id also becomes the help id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::CDialog(const char* lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

// Finds the template in the module chosen by AfxFindResourceHandle and returns a pointer into the
// loaded resource. phInst is written only on success, and nullptr means the template could not be
// found or loaded.
LPCDLGTEMPLATEA CDialog::LoadTemplate(const char* lpszTemplateName, HINSTANCE* phInst) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, (const char*)RT_DIALOG);
    HRSRC hRes = ::FindResourceA(hInst, lpszTemplateName, (const char*)RT_DIALOG);
    if (!hRes) return nullptr;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
    if (!hGlobal) return nullptr;
    *phInst = hInst;
    return static_cast<LPCDLGTEMPLATEA>(::LockResource(hGlobal));
}

HWND CDialog::GetSafeOwner() const { return AfxGetModalOwner(m_pParentWnd->GetSafeHwnd()); }

// Returns -1 when the template cannot be loaded, IDCANCEL when the program is closing, and
// otherwise the result set by EndDialog.
INT_PTR CDialog::DoModal() {
    HINSTANCE hInst = nullptr;
    LPCDLGTEMPLATEA lpTemplate = LoadTemplate(m_lpszTemplateName, &hInst);
    if (!lpTemplate) return -1;
    // The program is ending once the stack has unwound: no new dialog is put up.
    if (fw::IsProgramClosing()) return IDCANCEL;
    fw::ModalScope modal;
    HWND hOwner = GetSafeOwner();
    BOOL bEnableOwner = FALSE;
    // The owner is disabled only if it was enabled, and bEnableOwner records this so only a
    // disable done here is undone.
    if (hOwner && ::IsWindowEnabled(hOwner)) {
        ::EnableWindow(hOwner, FALSE);
        bEnableOwner = TRUE;
    }
    m_nModalResult = -1;
    // Set before creation so that an EndDialog call made while the dialog is being created goes to
    // EndModalLoop rather than the system EndDialog.
    m_nFlags |= WF_CONTINUEMODAL;
    // The temporary CWnd only supplies the owner as parent. Its m_hWnd is cleared right after
    // creation so the wrapper no longer refers to the owner when it goes out of scope.
    CWnd owner(hOwner);
    BOOL created = CreateDlgIndirect(lpTemplate, hOwner ? &owner : nullptr, hInst);
    owner.m_hWnd = nullptr;
    if (created && (m_nFlags & WF_CONTINUEMODAL)) {
        // A template without WS_VISIBLE is shown before the loop starts.
        if (!(GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
        RunModalLoop();
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    // Hiding first, then re-enabling and activating the owner, lets activation return to the owner
    // before the dialog window is destroyed.
    if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (bEnableOwner) ::EnableWindow(hOwner, TRUE);
    if (hOwner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hOwner);
    DestroyWindow();
    // m_nModalResult stays -1 when no EndDialog set a result.
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

// Modeless creation returns as soon as the window exists. m_nIDHelp is taken from an integer
// template id only if none was set, and a null parent keeps the one given to the constructor in
// m_pParentWnd.
BOOL CDialog::Create(const char* lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && !m_nIDHelp) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    HINSTANCE hInst = nullptr;
    LPCDLGTEMPLATEA lpTemplate = LoadTemplate(lpszTemplateName, &hInst);
    if (!lpTemplate) return FALSE;
    return CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
}

void CDialog::EndDialog(int nResult) {
    // A dialog inside DoModal ends its modal loop with the result; any other dialog is ended
    // through the system EndDialog.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
    else ::EndDialog(m_hWnd, nResult);
}

// Reads records made of a 2-byte control id, a 2-byte message, a 4-byte length and that many bytes
// of NUL-terminated text, stopping at a zero id or the end. Only CB_ADDSTRING and LB_ADDSTRING
// records are sent; others are skipped. A missing resource counts as success, but a truncated
// record returns FALSE. For example, id 1001, CB_ADDSTRING, length 4 and 'Red' plus NUL add Red to
// combo 1001.
BOOL CDialog::ExecuteDlgInit(const char* lpszResourceName) {
    if (!lpszResourceName) return TRUE;
    const char* type = MAKEINTRESOURCEA(240);
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, type);
    HRSRC hRes = ::FindResourceA(hInst, lpszResourceName, type);
    if (!hRes) return TRUE;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
    const BYTE* p = hGlobal ? static_cast<const BYTE*>(::LockResource(hGlobal)) : nullptr;
    if (!p) return FALSE;
    const BYTE* end = p + ::SizeofResource(hInst, hRes);
    while (end - p >= 2) {
        WORD id, message;
        DWORD length;
        memcpy(&id, p, 2);
        if (id == 0) break;
        if (end - p < 8) return FALSE;
        memcpy(&message, p + 2, 2);
        memcpy(&length, p + 4, 4);
        p += 8;
        // The length must be non-zero, fit in what remains and end in a NUL, so the string sent
        // lies wholly inside the resource.
        if ((DWORD)(end - p) < length || length == 0 || p[length - 1] != '\0') return FALSE;
        if (message == CB_ADDSTRING || message == LB_ADDSTRING)
            ::SendDlgItemMessageA(m_hWnd, id, message, 0, reinterpret_cast<LPARAM>(p));
        p += length;
    }
    return TRUE;
}

// List and combo boxes are filled from the init resource before UpdateData(FALSE), so exchanges
// that select by string find their entries. Returning TRUE lets the system set the initial focus.
BOOL CDialog::OnInitDialog() {
    ExecuteDlgInit(m_lpszTemplateName);
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // If data exchange or validation fails, the dialog stays open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Only keyboard messages go to IsDialogMessage, which handles Tab, arrow keys, Enter and
    // Escape for the dialog.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && ::IsDialogMessageA(m_hWnd, pMsg)) return TRUE;
    return FALSE;
}

// ------------------------------------------------------------------ file dialogs
CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                         const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd), m_strDefExt(lpszDefExt) {
    // lstrcpyn copies at most MAX_PATH-1 characters and always adds the NUL.
    if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
    // Each '|' becomes a NUL and one more NUL is appended, giving the double-NUL list the file
    // dialog reads. For example, 'Text|*.txt|' becomes Text, NUL, *.txt, NUL, NUL.
    if (lpszFilter) {
        m_filter = lpszFilter;
        for (char& c : m_filter)
            if (c == '|') c = '\0';
        m_filter.push_back('\0');
    }
    m_ofn.lStructSize = sizeof m_ofn;
    // Explorer style and resizing are always added to the caller's flags.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
}

// The owner falls back to the main window when no parent was given. The chosen path is left in
// m_szFileName, and cancel and error both return IDCANCEL.
INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = m_pParentWnd->GetSafeHwnd();
    if (!m_ofn.hwndOwner) m_ofn.hwndOwner = AfxGetMainWnd()->GetSafeHwnd();
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    // Empty filter and extension are passed as null so the dialog uses none. The pointers refer to
    // members and stay valid for the call.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : (const char*)m_strDefExt;
    fw::ModalScope modal;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}
