// CWordCompletionList: the small pop-up list that the query line shows under its caret while the
// user types, one entry a line, one entry highlighted. It never takes the keyboard: the combo box
// that owns it moves the highlight and asks for it, and the list tells the owner about a
// double-clicked entry, or a typed character that matches no entry, by posting a message.
#pragma once
#include "framework.h"

// Posted to the owner: no entry holds the typed character (wParam 0).
#define WM_COMPLETION_NO_MATCH  1257
// Posted to the owner: an entry was double-clicked (wParam its row).
#define WM_COMPLETION_CHOSEN    1258
// The list window's control identifier.
#define IDC_COMPLETION_LIST     12345

class CWordCompletionList : public CWnd {
public:
    CWordCompletionList() = default;
    ~CWordCompletionList() override = default;

    // Measures the entries (at least one) in the owner's font, places the list under the owner's
    // caret as a child of the owner's parent and shows it. FALSE when no window was made.
    BOOL Create(CWnd* pOwner, const CStringArray& entries);
    // The highlight moves down (after the last entry: the first) or up (before the first, or
    // from none: the last).
    void SelectNext();
    void SelectPrevious();
    // The highlighted entry, -1 for none.
    int GetSelection() const { return m_nSelection; }
    // Highlights the first entry that holds the typed character, without regard to case; asks
    // the owner to close the list when none does.
    void UpdateFromEdit(int ch);

    void OnPaint();
    void OnLButtonDown(UINT nFlags, POINT point);
    void OnLButtonDblClk(UINT nFlags, POINT point);
    DECLARE_MESSAGE_MAP()

    int m_nLineHeight = 0;
    CStringArray m_entries;
    CWnd* m_pOwner = nullptr;
    int m_nSelection = -1;
    CStringArray m_upperEntries;

private:
    int rowAt(POINT point) const { return point.y / (m_nLineHeight + 2); }
};
