/*
 * Shows word completions in a bordered child window under the owner's caret, one line per entry,
 * with the selected line on a light blue background. Create measures and copies the entries and
 * keeps upper-cased copies for UpdateFromEdit to search. The selection then moves by clicks, by
 * SelectNext and SelectPrevious, or by typed characters. The owner hears of the outcome only
 * through posted messages: WM_COMPLETION_CHOSEN with the double-clicked row, or
 * WM_COMPLETION_NO_MATCH when a typed character is in no entry.
 */
#include "WordCompletionList.h"

BEGIN_MESSAGE_MAP(CWordCompletionList, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CWordCompletionList::Create(CWnd* pOwner, const CStringArray& entries) {
    try {
        if (!pOwner || !pOwner->m_hWnd || entries.IsEmpty()) return FALSE;
        m_pOwner = pOwner;
        int textWidth = 0;
        {
            // The device context's default font: the one the list paints with.
            CClientDC dc(pOwner->m_hWnd);
            // The line height comes from the first entry alone; the width comes from the widest
            // entry.
            for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
                const CString& entry = entries[i];
                SIZE extent{};
                ::GetTextExtentPoint32A(dc, entry, entry.GetLength(), &extent);
                if (i == 0) m_nLineHeight = extent.cy;
                if (extent.cx > textWidth) textWidth = extent.cx;
            }
        }
        m_entries.Copy(entries);
        m_upperEntries.RemoveAll();
        // Index for index with m_entries, so UpdateFromEdit can match regardless of case.
        for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
            CString upper = entries[i];
            upper.MakeUpper();
            m_upperEntries.Add(upper);
        }

        CWnd* pParent = pOwner->GetParent();
        RECT rect;
        pOwner->GetWindowRect(&rect);
        if (pParent) pParent->ScreenToClient(&rect);
        POINT caret{};
        ::GetCaretPos(&caret);
        // Starting from the owner's place in the parent, the list opens just below the caret's
        // line; for example, a line height of 16 and three entries give a height of (16 + 2) * 3 +
        // 2 = 56.
        rect.left += caret.x;
        rect.top += caret.y + m_nLineHeight + 3;
        rect.right = rect.left + textWidth + 2;
        rect.bottom = rect.top + (m_nLineHeight + 2) * (int)entries.GetSize() + 2;
        return CWnd::Create(nullptr, "name", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, pParent, IDC_COMPLETION_LIST);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

void CWordCompletionList::OnPaint() {
    CPaintDC dc(m_hWnd);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        ::SetBkColor(dc, i == m_nSelection ? RGB(200, 200, 255) : RGB(255, 255, 255));
        const CString& entry = m_entries[i];
        ::TextOutA(dc, 0, (int)i * (m_nLineHeight + 2), entry, entry.GetLength());
    }
}

void CWordCompletionList::OnLButtonDown(UINT nFlags, POINT point) {
    m_nSelection = rowAt(point);
    if (m_hWnd) Invalidate();
    CWnd::OnLButtonDown(nFlags, point);
}

void CWordCompletionList::OnLButtonDblClk(UINT nFlags, POINT point) {
    if (m_pOwner) m_pOwner->PostMessage(WM_COMPLETION_CHOSEN, (WPARAM)rowAt(point), 0);
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CWordCompletionList::SelectNext() {
    // Wraps around, so moving past the last entry returns to the first.
    if (++m_nSelection > m_entries.GetUpperBound()) m_nSelection = 0;
    if (m_hWnd) Invalidate();
}

void CWordCompletionList::SelectPrevious() {
    if (--m_nSelection < 0) m_nSelection = (int)m_entries.GetUpperBound();
    if (m_hWnd) Invalidate();
}

void CWordCompletionList::UpdateFromEdit(int ch) {
    try {
        char text[2] = {(char)ch, 0};
        ::CharUpperA(text);
        // The first entry that holds the typed character anywhere becomes the selection, not only
        // an entry that starts with it.
        for (INT_PTR i = 0; i < m_upperEntries.GetSize(); ++i) {
            if (m_upperEntries[i].Find(text) >= 0) {
                m_nSelection = (int)i;
                if (m_hWnd) Invalidate();
                return;
            }
        }
        if (m_pOwner) m_pOwner->PostMessage(WM_COMPLETION_NO_MATCH, 0, 0);
    } catch (...) {
    }
}
