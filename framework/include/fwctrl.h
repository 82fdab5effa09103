// Thin wrappers of the standard and common controls.
#pragma once
#include "fwwnd.h"

// Each Create here adds WS_CHILD to the given style, turns the rectangle into position and size,
// and passes the control ID through the menu-handle parameter, where child windows take their ID.
class CStatic : public CWnd {
public:
    BOOL Create(const char* lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff) {
        return CWnd::CreateEx(0, "STATIC", lpszText, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID);
    }
};

class CButton : public CWnd {
public:
    BOOL Create(const char* lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
        return CWnd::CreateEx(0, "BUTTON", lpszCaption, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID);
    }
    // Returns the BM_GETCHECK state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, nCheck); }
};

class CEdit : public CWnd {
public:
    // EM_LIMITTEXT with 0 sets the edit control's default maximum rather than a limit of zero
    // characters.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
    // Selects nStart to nEnd (0 and -1 select all the text), then scrolls the caret into view
    // unless bNoScroll is set.
    void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE) {
        SendMessage(EM_SETSEL, nStart, nEnd);
        if (!bNoScroll) SendMessage(EM_SCROLLCARET);
    }
    // bCanUndo goes in wParam and decides whether the replacement can be undone.
    void ReplaceSel(const char* lpszNewText, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
};

class CComboBox : public CWnd {
public:
    // The combo and list box wrappers return the control's result as an int, so CB_ERR and LB_ERR
    // (-1) come back for failures and for no selection.
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
    int AddString(const char* lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
    int InsertString(int nIndex, const char* lpszString) { return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)lpszString); }
    int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // The search starts after nIndexStart, so -1 searches the whole list from the beginning and
    // wraps around.
    int FindStringExact(int nIndexStart, const char* lpszFind) const { return (int)SendMessage(CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    int SelectString(int nStartAfter, const char* lpszString) { return (int)SendMessage(CB_SELECTSTRING, nStartAfter, (LPARAM)lpszString); }
    void GetLBText(int nIndex, CString& rString) const;
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, nMaxChars); }
};

class CListBox : public CWnd {
public:
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, nSelect); }
    int AddString(const char* lpszItem) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem); }
    int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int FindStringExact(int nIndexStart, const char* lpszFind) const { return (int)SendMessage(LB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    void GetText(int nIndex, CString& rString) const;
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(LB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
};

class CListCtrl : public CWnd {
public:
    // The list view wrappers send the message straight to the control and cast its result back to
    // the return type.
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    int InsertColumn(int nCol, const char* lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    int InsertItem(int nItem, const char* lpszItem, int nImage = 0);
    int InsertItem(const LVITEMA* pItem) { return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)pItem); }
    // Sorts by the items' data: pfnCompare(data1, data2, dwData) < 0 puts the first before.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) { return (BOOL)SendMessage(LVM_SORTITEMS, dwData, (LPARAM)pfnCompare); }
    BOOL SetItemText(int nItem, int nSubItem, const char* lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(LVM_DELETEITEM, nItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    // Only the state bits named in nMask are returned, for example LVIS_SELECTED.
    UINT GetItemState(int nItem, UINT nMask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, nItem, nMask); }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // An nItem of -1 starts before the first item; the flags, such as LVNI_SELECTED, go in the low
    // word.
    int GetNextItem(int nItem, int nFlags) const { return (int)SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)); }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK); }
    // A zero mask in wParam makes every extended style bit take its value from dwNewStyle; the
    // previous styles are returned.
    DWORD SetExtendedStyle(DWORD dwNewStyle) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle); }
    // cx goes in the low word; LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER are accepted as widths.
    BOOL SetColumnWidth(int nCol, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)); }
    int GetColumnWidth(int nCol) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, nCol); }
    // nImageList chooses which list is set (LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE); the
    // previous handle is returned.
    HIMAGELIST SetImageList(HIMAGELIST hList, int nImageList) { return (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, nImageList, (LPARAM)hList); }
};

class CProgressCtrl : public CWnd {
public:
    // The bar keeps its range as two 16-bit halves of one parameter.
    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    // SetPos, OffsetPos and StepIt return the position before the change; StepIt advances by the
    // amount set with SetStep.
    int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, nPos); }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    int OffsetPos(int nPos) { return (int)SendMessage(PBM_DELTAPOS, nPos); }
    int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, nStep); }
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

class CTreeCtrl : public CWnd {
public:
    // Only the text is set; the const is cast away because the structure's text field is not
    // const.
    HTREEITEM InsertItem(const char* lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST) {
        TVINSERTSTRUCTA tvis = {};
        tvis.hParent = hParent;
        tvis.hInsertAfter = hInsertAfter;
        tvis.item.mask = TVIF_TEXT;
        tvis.item.pszText = const_cast<char*>(lpszItem);
        return (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)&tvis);
    }
    // Deleting TVI_ROOT removes every item in the tree.
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    // The relation code goes in wParam and the starting item in lParam; the result is null when
    // there is no such item.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const { return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, nCode, (LPARAM)hItem); }
    // TVGN_ROOT ignores the item, so null is passed.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL GetItemRect(HTREEITEM hItem, RECT* lpRect, BOOL bTextOnly) const;
    // The item at a point of the client area; null when there is none.
    HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const;
};
