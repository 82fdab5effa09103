// The browser view's query helpers: the category filter, the search occurrences, the word list
// with its drop targets, and the switch between the four-row form and the query line.
#include "TessBrowserView.h"
#include "CategoriesDlg.h"
#include "MainFrm.h"
#include "MemoryReport.h"
#include "TessarinApp.h"
#include "WordListDlg.h"
#include "resource.h"
#include <algorithm>
#include <new>

namespace {

// The form's eleven controls that the query line stands in for.
const int kRowControls[] = {IDC_FIELD1, IDC_FIELD2, IDC_FIELD3, IDC_FIELD4, IDC_CONNECTOR1, IDC_CONNECTOR2,
                            IDC_CONNECTOR3, IDC_TERM1, IDC_TERM2, IDC_TERM3, IDC_TERM4};
// How far the controls under the result list move when the query line replaces the rows.
const int kQueryLineShift = 50;

// Maps both corners from screen coordinates into the parent's client coordinates. A missing
// control gives an all-zero rectangle, and moveChild then finds no window and moves nothing.
RECT childRect(HWND hParent, int nID) {
    RECT r{0, 0, 0, 0};
    if (HWND h = ::GetDlgItem(hParent, nID)) {
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

void moveChild(HWND hParent, int nID, const RECT& r) {
    if (HWND h = ::GetDlgItem(hParent, nID)) ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

// ------------------------------------------------------------------ category filter

void CTessBrowserView::OnCategories() {
    // Nothing runs while busy. A missing dialog or Cancel leaves the results as they are; only OK
    // reruns the search between BeginBusy and EndBusy.
    if (m_bBusy) return;
    CWaitCursor wait;
    if (!m_pCategoriesDlg || m_pCategoriesDlg->DoModal() == IDCANCEL) return;
    BeginBusy();
    RunSearch(1, 0);
    EndBusy();
}

void CTessBrowserView::OnUpdateCategories(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy && m_status.m_bCollectionsOpened); }

// ------------------------------------------------------------------ search occurrences

void CTessBrowserView::OnOccurrences() {
    if (m_bBusy) return;
    // A current row with a record is required; the occurrences are shown for that record with the
    // query built from the current inputs.
    DocumentRecord* record = GetRowRecord(GetCurrentRow());
    if (!record) return;
    CWaitCursor wait;
    CString query = BuildQuery(0);
    if (CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd())) pFrame->ShowSearchOccurrences(record, query);
}

void CTessBrowserView::RefreshOccurrences(const DocumentRecord* pRecord) {
    CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
    // This only refreshes occurrences the frame already shows; it never opens them.
    if (!pRecord || !pFrame || !pFrame->HasSearchOccurrences()) return;
    CWaitCursor wait;
    pFrame->ShowSearchOccurrences(pRecord, BuildQuery(0));
}

void CTessBrowserView::OnUpdateOccurrences(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!m_bBusy && m_status.HasTextTerms() && GetCurrentRow() >= 0);
}

// ------------------------------------------------------------------ word list

void CTessBrowserView::OnWordList() {
    CWaitCursor wait;
    // A second call brings the existing dialog forward instead of creating another one.
    if (m_pWordListDlg) {
        m_pWordListDlg->ShowWindow(SW_SHOW);
        ::SetActiveWindow(m_pWordListDlg->m_hWnd);
        return;
    }
    try {
        // Drop targets go on the four term edits and the query combo before the dialog is created.
        // If Create fails or an allocation throws, CloseWordList releases them again.
        std::unique_ptr<CEditDropTarget>* targets[] = {&m_pDropTarget1, &m_pDropTarget2, &m_pDropTarget3, &m_pDropTarget4};
        CEdit* edits[] = {&m_editTerm1, &m_editTerm2, &m_editTerm3, &m_editTerm4};
        for (int k = 0; k < 4; ++k) {
            *targets[k] = std::make_unique<CEditDropTarget>();
            (*targets[k])->Register(edits[k]);
        }
        m_pAppendDropTarget = std::make_unique<CEditAppendDropTarget>();
        m_pAppendDropTarget->Register(&m_comboQuery);
        // The dialog stays in a local until Create succeeds, so m_pWordListDlg holds only a
        // created dialog.
        auto dlg = std::make_unique<CWordListDlg>(this, &m_chosenCollections);
        if (!dlg->Create(IDD_WORD_LIST, this)) {
            CloseWordList();
            return;
        }
        m_pWordListDlg = std::move(dlg);
        m_pWordListDlg->ShowWindow(SW_SHOW);
    } catch (const std::bad_alloc& e) {
        CloseWordList();
        ReportNoMemory(e, "TessBrowserView", __LINE__);
    }
}

void CTessBrowserView::OnUpdateWordList(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy && m_status.m_bCollectionsOpened); }

void CTessBrowserView::CloseWordList() {
    for (auto* target : {&m_pDropTarget1, &m_pDropTarget2, &m_pDropTarget3, &m_pDropTarget4}) target->reset();
    m_pAppendDropTarget.reset();
    // Taken out first: the dialog's own Cancel comes here.
    std::unique_ptr<CWordListDlg> dlg = std::move(m_pWordListDlg);
    // The local owns the dialog while DestroyWindow runs and deletes it when the function returns.
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
}

BOOL CTessBrowserView::InsertWord(const char* lpszWord) {
    // The controls are read into the members first, so text the user typed is kept when the
    // members are written back.
    UpdateData(TRUE);
    if (m_bQueryLineMode) {
        m_strQueryLine += " ";
        m_strQueryLine += lpszWord;
    } else {
        CString* terms[] = {&m_strTerm1, &m_strTerm2, &m_strTerm3, &m_strTerm4};
        // In form mode the word fills the first empty term box. For example, with terms 1 and 2
        // filled it goes into term 3. When all four are filled the result is FALSE and the
        // controls are not rewritten.
        CString** empty = std::find_if(std::begin(terms), std::end(terms), [](CString* t) { return t->IsEmpty(); });
        if (empty == std::end(terms)) return FALSE;
        **empty = lpszWord;
    }
    UpdateData(FALSE);
    return TRUE;
}

// ------------------------------------------------------------------ form and query line

void CTessBrowserView::OnQueryLineMode() { LayoutPanel(m_bQueryLineMode ? 0 : 1); }

void CTessBrowserView::OnUpdateQueryLineMode(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bQueryLineMode ? 1 : 0); }

void CTessBrowserView::LayoutPanel(BYTE bQueryLineMode) {
    // A repeated request does nothing, so the 50-pixel shift happens once per switch. Switching to
    // the line hides the eleven row controls, loads the history, shifts by +50 and places the
    // combo; switching back shifts by −50.
    if (bQueryLineMode == m_bQueryLineMode) return;
    m_bQueryLineMode = bQueryLineMode;
    for (int id : kRowControls) ::ShowWindow(::GetDlgItem(m_hWnd, id), bQueryLineMode ? SW_HIDE : SW_SHOW);
    if (bQueryLineMode) m_comboQuery.LoadHistory();
    ShiftLowerPanel(bQueryLineMode ? kQueryLineShift : -kQueryLineShift);
    if (bQueryLineMode) PlaceQueryLine();
    m_comboQuery.ShowWindow(bQueryLineMode ? SW_SHOW : SW_HIDE);
    Invalidate();
}

// The seven controls move by dy. The frame's top moves while its bottom stays, and the result
// list's bottom moves. With dy = 50 the list grows by 50 and the frame shrinks by 50.
void CTessBrowserView::ShiftLowerPanel(int dy) {
    for (int id : {IDC_LOWER_TEXT, IDC_OCCURRENCES, IDC_OPEN, IDC_STATUS, IDC_SEARCH, IDC_CLEAR, IDC_CATEGORIES_BUTTON}) {
        RECT r = childRect(m_hWnd, id);
        ::OffsetRect(&r, 0, dy);
        moveChild(m_hWnd, id, r);
    }
    RECT frame = childRect(m_hWnd, IDC_LOWER_FRAME);
    frame.top += dy;
    moveChild(m_hWnd, IDC_LOWER_FRAME, frame);
    RECT list = childRect(m_hWnd, IDC_RESULTS);
    list.bottom += dy;
    moveChild(m_hWnd, IDC_RESULTS, list);
}

void CTessBrowserView::PlaceQueryLine() {
    // The frame's anchors do not know the query line: it takes the width of the form's first row
    // (whose controls it hides, but which the anchors keep placing) under the lower text.
    RECT term = childRect(m_hWnd, IDC_TERM1);
    RECT field = childRect(m_hWnd, IDC_FIELD1);
    RECT text = childRect(m_hWnd, IDC_LOWER_TEXT);
    // The combo's height includes its drop-down list. The line sits 4 pixels under the lower text
    // and spans from term 1's left edge to field 1's right edge.
    const int dropHeight = 160;
    ::SetWindowPos(m_comboQuery.m_hWnd, nullptr, term.left, text.bottom + 4, field.right - term.left, dropHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTessBrowserView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // The frame's anchors have placed the controls as for the form.
    if (m_bQueryLineMode && m_listResults.m_hWnd) {
        ShiftLowerPanel(kQueryLineShift);
        PlaceQueryLine();
    }
}

void CTessBrowserView::ClearQueryHistory() { m_comboQuery.ClearHistory(); }

void CTessBrowserView::SetQueryHistorySize(int nSize) { m_comboQuery.SetMaxEntries(nSize); }
