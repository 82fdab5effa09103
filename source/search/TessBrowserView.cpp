/*
 * The browser's form view: the query form (four term rows, each with a field combo box, joined by
 * three connector combo boxes, or a single query line instead), the result list and the commands
 * that act on its current row. Opening collections and Search both wrap RunSearch between
 * BeginBusy and EndBusy. While a search runs, its message pump dispatches messages back into this
 * view, so m_bBusy turns most handlers away and m_bRunning is the flag the Stop click clears. The
 * constructor starts the search worker thread on four events, and the destructor ends it. The
 * list's row-change notifications are collapsed into one posted message, handled once the list has
 * finished its change.
 */
#include "TessBrowserView.h"
#include "CategoriesDlg.h"
#include "CollectionBrowserDlg.h"
#include "DocumentInfoDlg.h"
#include "FormViewChildFrame.h"
#include "MainFrm.h"
#include "MemoryReport.h"
#include "QueryLine.h"
#include "TessarinApp.h"
#include "WordListDlg.h"
#include "resource.h"
#include <algorithm>
#include <new>

// Lets the framework create the view from the document template at run time.
IMPLEMENT_DYNCREATE(CTessBrowserView, CFormView)

namespace {
// Posted to the view when the result list has changed a row's state: the list's change is
// complete when it comes.
const UINT WM_SETTLE_CURRENT_ROW = WM_APP + 1;
} // namespace

// The Categories and Occurrences commands arrive both from the menu or toolbar and from the form's
// own buttons. Both a click and a state change in the result list go to the same handler.
BEGIN_MESSAGE_MAP(CTessBrowserView, CFormView)
    ON_COMMAND(ID_OPEN_COLLECTIONS, OnOpenCollections)
    ON_UPDATE_COMMAND_UI(ID_OPEN_COLLECTIONS, OnUpdateOpenCollections)
    ON_BN_CLICKED(IDC_SEARCH, OnSearch)
    ON_BN_CLICKED(IDC_CLEAR, OnClear)
    ON_BN_CLICKED(IDC_OPEN, OpenSelectedDocument)
    ON_NOTIFY(NM_DBLCLK, IDC_RESULTS, OnListDoubleClick)
    ON_NOTIFY(NM_CLICK, IDC_RESULTS, OnListRowChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_RESULTS, OnListRowChanged)
    ON_MESSAGE(WM_SETTLE_CURRENT_ROW, OnSettleCurrentRow)
    ON_COMMAND(ID_PRINT_RESULTS, OnFilePrint)
    ON_UPDATE_COMMAND_UI(ID_PRINT_RESULTS, OnUpdatePrintResults)
    ON_COMMAND(ID_DOCUMENT_INFO, OnDocumentInfo)
    ON_UPDATE_COMMAND_UI(ID_DOCUMENT_INFO, OnUpdateDocumentInfo)
    ON_COMMAND(ID_MAIL_DOCUMENT, OnMailDocument)
    ON_UPDATE_COMMAND_UI(ID_MAIL_DOCUMENT, OnUpdateMailDocument)
    ON_UPDATE_COMMAND_UI(ID_SERVER_MESSAGE, OnUpdateServerMessage)
    ON_UPDATE_COMMAND_UI(ID_PREFERENCES, OnUpdatePreferences)
    ON_COMMAND(ID_NEXT_DOCUMENT, OnNextDocument)
    ON_UPDATE_COMMAND_UI(ID_NEXT_DOCUMENT, OnUpdateNextDocument)
    ON_COMMAND(ID_PREVIOUS_DOCUMENT, OnPreviousDocument)
    ON_UPDATE_COMMAND_UI(ID_PREVIOUS_DOCUMENT, OnUpdatePreviousDocument)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_CBN_SELCHANGE(IDC_CONNECTOR1, OnConnector1Changed)
    ON_CBN_SELCHANGE(IDC_CONNECTOR2, OnConnector2Changed)
    ON_CBN_SELCHANGE(IDC_CONNECTOR3, OnConnector3Changed)
    ON_CBN_SELCHANGE(IDC_FIELD1, OnField1Changed)
    ON_CBN_SELCHANGE(IDC_FIELD2, OnField2Changed)
    ON_CBN_SELCHANGE(IDC_FIELD3, OnField3Changed)
    ON_CBN_SELCHANGE(IDC_FIELD4, OnField4Changed)
    ON_COMMAND(ID_CATEGORIES, OnCategories)
    ON_BN_CLICKED(IDC_CATEGORIES_BUTTON, OnCategories)
    ON_UPDATE_COMMAND_UI(ID_CATEGORIES, OnUpdateCategories)
    ON_COMMAND(ID_OCCURRENCES, OnOccurrences)
    ON_BN_CLICKED(IDC_OCCURRENCES, OnOccurrences)
    ON_UPDATE_COMMAND_UI(ID_OCCURRENCES, OnUpdateOccurrences)
    ON_COMMAND(ID_WORD_LIST, OnWordList)
    ON_UPDATE_COMMAND_UI(ID_WORD_LIST, OnUpdateWordList)
    ON_COMMAND(ID_QUERY_LINE_MODE, OnQueryLineMode)
    ON_UPDATE_COMMAND_UI(ID_QUERY_LINE_MODE, OnUpdateQueryLineMode)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Connector k stands between term rows k and k+1 (counted from 0). ApplyConnectorRule and
// ApplyFieldRule pair the combo boxes by these indices.
const int kConnectorIds[] = {IDC_CONNECTOR1, IDC_CONNECTOR2, IDC_CONNECTOR3};
const int kFieldIds[] = {IDC_FIELD1, IDC_FIELD2, IDC_FIELD3, IDC_FIELD4};
const int kTermIds[] = {IDC_TERM1, IDC_TERM2, IDC_TERM3, IDC_TERM4};
// The fourteen controls that UpdateControls enables or disables together.
const int kFormControls[] = {IDC_CONNECTOR1, IDC_CONNECTOR2, IDC_CONNECTOR3, IDC_TERM1, IDC_TERM2,
                             IDC_TERM3, IDC_TERM4, IDC_FIELD1, IDC_FIELD2, IDC_FIELD3,
                             IDC_FIELD4, IDC_SEARCH, IDC_CLEAR, IDC_CATEGORIES_BUTTON, IDC_QUERY_LINE};

// Returns the string resource as a value, so that it can be passed inline wherever a text is
// wanted.
CString loadString(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

// Makes the column at least WIDTH wide, and wide enough to show its heading whole (the header
// keeps a margin on either side of the text).
void widenToHeading(CListCtrl& list, int column, int width) {
    // The total over both sides. For example, a heading that measures 70 pixels needs 86, so a
    // 65-pixel column is widened to 86.
    const int kHeadingMargins = 16;
    // Headings longer than 63 characters are read cut and measured cut.
    char text[64] = "";
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT;
    lvc.pszText = text;
    lvc.cchTextMax = sizeof text;
    // When the column's text cannot be read, only WIDTH is enforced.
    if (::SendMessageA(list.m_hWnd, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&lvc)))
        width = std::max(width, (int)::SendMessageA(list.m_hWnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)) +
                                    kHeadingMargins);
    // Never narrows: a column already wider, from autosizing or from the user, keeps its width.
    if (list.GetColumnWidth(column) < width) list.SetColumnWidth(column, width);
}

} // namespace

// All four events are auto-reset and start unset, so each SetEvent releases exactly one wait. The
// thread is given the address of m_worker, which therefore lives as long as the view. Unless all
// four events were made, no thread starts.
CTessBrowserView::CTessBrowserView() : CFormView(IDD_BROWSER_FORM), m_status(this) {
    m_worker.m_hQuit = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_worker.m_hStart = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_worker.m_hDone = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_worker.m_hRelease = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_worker.m_hQuit && m_worker.m_hStart && m_worker.m_hDone && m_worker.m_hRelease)
        m_pWorker = AfxBeginThread(SearchWorkerThread, &m_worker);
}

// Tears down in order: the document events, the result rows, the chosen collections, the
// categories dialog and the word list, then the worker thread and its events.
CTessBrowserView::~CTessBrowserView() {
    DisconnectDocumentEvents();
    DeleteResults();
    m_chosenCollections.clear();
    m_pCategoriesDlg.reset();
    CloseWordList();
    if (m_pWorker) {
        // The worker is idle between pages: it answers the quit event with its last signal.
        ::SetEvent(m_worker.m_hQuit);
        ::WaitForSingleObject(m_worker.m_hDone, INFINITE);
    }
    // The handles are closed only after the worker's last signal, so the thread no longer waits on
    // any of them.
    for (HANDLE h : {m_worker.m_hQuit, m_worker.m_hStart, m_worker.m_hDone, m_worker.m_hRelease})
        if (h) ::CloseHandle(h);
}

// The query line is subclassed only in OnInitialUpdate, after the base class's first exchange.
// That is why its text is exchanged only once it has a window.
void CTessBrowserView::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_STATUS, m_staticStatus);
    DDX_Control(pDX, IDC_LOWER_FRAME, m_frameLower);
    DDX_Control(pDX, IDC_LOWER_TEXT, m_staticLower);
    DDX_Control(pDX, IDC_SEARCH, m_btnSearch);
    DDX_Control(pDX, IDC_FIELD4, m_comboField4);
    DDX_Control(pDX, IDC_FIELD3, m_comboField3);
    DDX_Control(pDX, IDC_FIELD2, m_comboField2);
    DDX_Control(pDX, IDC_FIELD1, m_comboField1);
    DDX_Control(pDX, IDC_OCCURRENCES, m_btnOccurrences);
    DDX_Control(pDX, IDC_CATEGORIES_BUTTON, m_btnCategories);
    DDX_Control(pDX, IDC_TERM4, m_editTerm4);
    DDX_Control(pDX, IDC_TERM3, m_editTerm3);
    DDX_Control(pDX, IDC_TERM2, m_editTerm2);
    DDX_Control(pDX, IDC_TERM1, m_editTerm1);
    DDX_Control(pDX, IDC_CONNECTOR3, m_comboConnector3);
    DDX_Control(pDX, IDC_CONNECTOR1, m_comboConnector1);
    DDX_Control(pDX, IDC_CONNECTOR2, m_comboConnector2);
    DDX_Control(pDX, IDC_CLEAR, m_btnClear);
    DDX_Control(pDX, IDC_OPEN, m_btnOpen);
    DDX_Control(pDX, IDC_RESULTS, m_listResults);
    DDX_CBString(pDX, IDC_CONNECTOR1, m_strConnector1);
    DDX_CBString(pDX, IDC_CONNECTOR2, m_strConnector2);
    DDX_CBString(pDX, IDC_CONNECTOR3, m_strConnector3);
    DDX_Text(pDX, IDC_TERM1, m_strTerm1);
    DDX_Text(pDX, IDC_TERM2, m_strTerm2);
    DDX_Text(pDX, IDC_TERM3, m_strTerm3);
    DDX_Text(pDX, IDC_TERM4, m_strTerm4);
    DDX_CBString(pDX, IDC_FIELD1, m_strField1);
    DDX_CBString(pDX, IDC_FIELD2, m_strField2);
    DDX_CBString(pDX, IDC_FIELD3, m_strField3);
    DDX_CBString(pDX, IDC_FIELD4, m_strField4);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    // The query line's text, which the word list appends to and the full-text test reads.
    if (m_comboQuery.m_hWnd) DDX_Text(pDX, IDC_QUERY_LINE, m_strQueryLine);
}

// The base class makes the first data exchange, which binds the controls declared in
// DoDataExchange.
void CTessBrowserView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    // The choices of the form's combo boxes, in the order of their items.
    for (CComboBox* combo : {&m_comboField1, &m_comboField2, &m_comboField3, &m_comboField4}) {
        // Emptied first, so that a second initial update does not list each choice twice.
        combo->ResetContent();
        // The item order fixes the indices the rest of the view relies on: field 0 is full text, 1
        // is title, 2 is number.
        for (UINT id : {IDS_FIELD_FULL_TEXT, IDS_FIELD_TITLE, IDS_FIELD_NUMBER}) combo->AddString(loadString(id));
    }
    for (CComboBox* combo : {&m_comboConnector1, &m_comboConnector2, &m_comboConnector3}) {
        combo->ResetContent();
        // Connector 0 is AND, 1 is OR and 2 is NEAR. ApplyConnectorRule tests index 2 for NEAR.
        for (UINT id : {IDS_CONNECTOR_AND, IDS_CONNECTOR_OR, IDS_CONNECTOR_NEAR}) combo->AddString(loadString(id));
    }

    // Attached after the base class's exchange, so the query line's text was left out of that
    // exchange.
    m_comboQuery.SubclassDlgItem(IDC_QUERY_LINE, this);
    m_bQueryLineMode = 0;
    CFormViewChildFrame::RecordLayout(this);
    // A click anywhere on a row selects the whole row.
    m_listResults.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The current row stays highlighted while the focus is on a button or on the form.
    m_listResults.ModifyStyle(0, LVS_SHOWSELALWAYS);
    ResizeParentToFit();
    // Columns 0 to 4: score, number, revision, title and product. OnOpenCollections gives columns
    // 3 and 4 these same minimum widths (101 and 65) again after autosizing them.
    static const struct { UINT text; int format; int width; } columns[] = {
        {IDS_COLUMN_SCORE, LVCFMT_CENTER, 65}, {IDS_COLUMN_NUMBER, LVCFMT_LEFT, 100},
        {IDS_COLUMN_REVISION, LVCFMT_CENTER, 60}, {IDS_COLUMN_TITLE, LVCFMT_LEFT, 101},
        {IDS_COLUMN_PRODUCT, LVCFMT_LEFT, 65}};
    int i = 0;
    for (const auto& c : columns) {
        m_listResults.InsertColumn(i, loadString(c.text), c.format, c.width);
        widenToHeading(m_listResults, i++, c.width);
    }

    m_status.m_bCollectionsOpened = 0;
    m_strStatus.LoadString(IDS_STATUS_NO_COLLECTIONS);
    // Pushes the status text and the members into the controls. The selections and the term texts
    // are then set to their first values.
    UpdateData(FALSE);
    for (CComboBox* combo : {&m_comboConnector1, &m_comboConnector2, &m_comboConnector3}) combo->SetCurSel(0);
    for (CEdit* edit : {&m_editTerm1, &m_editTerm2, &m_editTerm3, &m_editTerm4}) edit->SetWindowText("");
    for (CComboBox* combo : {&m_comboField1, &m_comboField2, &m_comboField3, &m_comboField4}) combo->SetCurSel(0);

    // 16-by-16 images in 24-bit colour with a mask, room for three, growing by one.
    m_imageList = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
    if (m_imageList) {
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(IDB_RESULT_ROW), (const char*)RT_BITMAP);
        HBITMAP hBitmap = ::LoadBitmapA(hInst, MAKEINTRESOURCEA(IDB_RESULT_ROW));
        if (hBitmap) {
            // White pixels become transparent. The image list keeps its own copy of the bitmap, so
            // the bitmap is deleted right after.
            ImageList_AddMasked(m_imageList, hBitmap, RGB(255, 255, 255));
            ::DeleteObject(hBitmap);
        }
        m_listResults.SetImageList(m_imageList, LVSIL_SMALL);
    }
    UpdateControls();
    CTessarinApp* pApp = GetTessarinApp();
    // The preference can start the view in query-line mode.
    if (pApp && pApp->m_prefs.m_nQueryLineStart) LayoutPanel(1);
    ConnectDocumentEvents();
}

// ------------------------------------------------------------------ commands

void CTessBrowserView::OnOpenCollections() {
    // Refused while a search runs: the pump of the running search would reach here.
    if (m_bBusy) return;
    CTessarinApp* pApp = GetTessarinApp();
    // With no known data source, the collections are not offered; the user is asked for a source
    // instead.
    if (pApp && !pApp->HasKnownDataSource()) {
        // The sheet's change of source opens the collections again.
        pApp->AskForDataSource();
        return;
    }
    CWaitCursor wait;
    try {
        auto dlg = std::make_unique<CCollectionBrowserDlg>(this);
        // Cancel keeps the former collections, results and form.
        if (dlg->DoModal() == IDCANCEL) return;
        ResetForm();
        // The chosen collections are copied; the dialog is destroyed at the end of the block.
        m_chosenCollections = dlg->m_collections;
        BeginBusy();
        // Without a query and not quiet: every document of the selected collections is listed, and
        // an empty result is reported.
        RunSearch(0, 0);
        EndBusy();
        // Autosizing fits columns 3 and 4 to their texts and may narrow them below their headings;
        // the widenToHeading calls then restore the minimum widths.
        for (int column : {3, 4}) m_listResults.SetColumnWidth(column, LVSCW_AUTOSIZE);
        widenToHeading(m_listResults, 3, 101);
        widenToHeading(m_listResults, 4, 65);
        // Made once and reused on each later opening. It is handed the address of the view's
        // records.
        if (!m_pCategoriesDlg) m_pCategoriesDlg = std::make_unique<CCategoriesDlg>(this, &m_records);
        // The categories are gathered from the results just listed.
        m_pCategoriesDlg->CollectCategories();
        m_status.m_bCollectionsOpened = 1;
        UpdateControls();
    } catch (const std::bad_alloc& e) {
        // A search cut short by lack of memory must not leave the form busy, with Search still
        // reading Stop.
        if (m_bBusy) EndBusy();
        ReportNoMemory(e, "TessBrowserView", __LINE__);
    }
}

void CTessBrowserView::OnSearch() {
    // Validation and history happen on every press, Stop included.
    if (m_bQueryLineMode) {
        // The line's test flags ordinary words ("motor" holds "OR") as well as real faults, so
        // its verdict stops nothing: a line that makes no query is refused below.
        m_comboQuery.ValidateQuery();
        m_comboQuery.AddToHistory();
    }
    // During a search, this handler is reached through the search's message pump. Clearing
    // m_bRunning is what SearchCollection checks before each page. Disabling the button prevents a
    // second Stop.
    if (m_bRunning) {
        // Stop: the search ends after the page in progress, and its status says it was stopped.
        m_btnSearch.EnableWindow(FALSE);
        m_bRunning = 0;
        return;
    }
    // Busy but no longer running: the search is finishing, and a new one must wait.
    if (m_bBusy) return;
    UpdateData(TRUE);
    FormQuery query = BuildFormQueryOfView(1);
    // A refused query is reported and nothing is searched; the former results stay.
    if (query.status == FormQuery::Refused) {
        ReportQueryRefused();
        return;
    }
    // An empty form asks for nothing.
    if (query.status == FormQuery::Empty) return;
    BeginBusy();
    if (CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd())) {
        // The occurrences window is closed before the results it came from are deleted and listed
        // again.
        pFrame->CloseSearchOccurrences();
        pFrame->UpdateWindow();
    }
    // With the query, and not quiet: a failed collection ends the run, and an empty result is
    // reported.
    RunSearch(1, 0);
    EndBusy();
    // Enabled again even when the run listed nothing, so the form can be cleared.
    m_btnClear.EnableWindow(TRUE);
}

void CTessBrowserView::OnClear() {
    if (m_bBusy) return;
    ResetForm();
    DeleteResults();
    // Lists again under the cleared form's query. Quiet means no "nothing found" message, and a
    // failing collection does not stop the next ones.
    if (!m_chosenCollections.empty()) {
        BeginBusy();
        RunSearch(1, 1);
        EndBusy();
    }
}

// Refused while busy, as the other result-changing commands are. Otherwise it forgets the
// collections and every failure or stop flag that the status would report.
void CTessBrowserView::ClearResults() {
    if (m_bBusy) return;
    DeleteResults();
    m_chosenCollections.clear();
    m_bSearchFailed = 0;
    m_nSearchFailure = 0;
    m_bSearchStopped = 0;
    m_strStatus.LoadString(IDS_STATUS_NO_COLLECTIONS);
    m_status.m_nListed = 0;
    UpdateControls();
}

void CTessBrowserView::ResetForm() {
    if (CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd())) {
        pFrame->CloseSearchOccurrences();
        pFrame->UpdateWindow();
    }
    // These messages do not raise CBN_SELCHANGE, so the NEAR rules are applied explicitly just
    // below.
    for (int id : kConnectorIds) ::SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, 0, 0);
    for (int id : kTermIds) ::SetDlgItemTextA(m_hWnd, id, "");
    for (int id : kFieldIds) ::SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, 0, 0);
    for (int k = 0; k < 3; ++k) ApplyConnectorRule(k);
    for (int k = 0; k < 4; ++k) ApplyFieldRule(k);
    // The cleared controls are copied into the members that the query is built from.
    UpdateData(TRUE);
}

void CTessBrowserView::UpdateControls() {
    int rows = m_listResults.GetItemCount();
    // Any listed row enables the whole form.
    if (rows > 0) {
        for (int id : kFormControls) ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    } else if (m_status.m_nListed == 0) {
        for (int id : kFormControls) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
    EnableOpenAndOccurrences();
    m_status.Update();
    // The rules run after the blanket enabling. ApplyConnectorRule copies a connector's enabled
    // state to the field after it, and a NEAR choice must lock its field again.
    for (int k = 0; k < 3; ++k) ApplyConnectorRule(k);
    for (int k = 1; k < 4; ++k) ApplyFieldRule(k);
    // The blanket enabling must not reopen these buttons in the middle of a search.
    if (m_bBusy) {
        m_btnClear.EnableWindow(FALSE);
        m_btnCategories.EnableWindow(FALSE);
        m_btnOpen.EnableWindow(FALSE);
    }
}

void CTessBrowserView::EnableOpenAndOccurrences() {
    // A current row counts only outside a search.
    bool current = GetCurrentRow() >= 0 && !m_bBusy;
    // Nothing is opened while a search runs, nor shown in the occurrences window.
    m_btnOpen.EnableWindow(current);
    // Occurrences also needs the status to report text terms in the query.
    m_btnOccurrences.EnableWindow(current && m_status.HasTextTerms());
}

void CTessBrowserView::SetMessageText(const char* lpszText) {
    // Goes to the main frame's status bar; without a main frame, nothing is shown.
    if (CFrameWnd* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd())) pFrame->SetMessageText(lpszText);
}

void CTessBrowserView::SetToolbarButton(UINT nID, BOOL bEnable) {
    CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
    // Sets the toolbar button directly, without waiting for the command-update pass.
    if (pFrame && pFrame->m_wndToolBar.m_hWnd) pFrame->m_wndToolBar.SendMessage(TB_ENABLEBUTTON, nID, MAKELPARAM(bEnable, 0));
}

// Clears the failure, stop and cancel flags that RunSearch and the status read when the run ends.
// m_bRunning must be set before RunSearch, whose collection loop stops when it is clear.
void CTessBrowserView::BeginBusy() {
    SetMessageText(loadString(IDS_STATUS_SEARCHING));
    m_status.Clear();
    m_bBusy = 1;
    m_bRunning = 1;
    m_bSearchFailed = 0;
    m_nSearchFailure = 0;
    m_bSearchStopped = 0;
    m_btnSearch.SetWindowText(loadString(IDS_STOP_BUTTON));
    // The Search button now reads Stop and stays enabled, so that the search can be stopped.
    m_btnSearch.EnableWindow(TRUE);
    m_btnClear.EnableWindow(FALSE);
    m_btnCategories.EnableWindow(FALSE);
    m_btnOpen.EnableWindow(FALSE);
    m_btnOccurrences.EnableWindow(FALSE);
    for (UINT id : {ID_OPEN_COLLECTIONS, ID_NEXT_DOCUMENT, ID_PREVIOUS_DOCUMENT, ID_OCCURRENCES, ID_MAIL_DOCUMENT})
        SetToolbarButton(id, FALSE);
}

void CTessBrowserView::EndBusy() {
    // m_bBusy is cleared before UpdateControls, so that Open and Occurrences follow the current
    // row again.
    m_btnSearch.SetWindowText(loadString(IDS_SEARCH_BUTTON));
    m_bBusy = 0;
    // Only Open Collections is re-enabled here; the other toolbar buttons that BeginBusy disabled
    // are left to their update handlers.
    SetToolbarButton(ID_OPEN_COLLECTIONS, TRUE);
    m_btnSearch.EnableWindow(TRUE);
    m_btnClear.EnableWindow(TRUE);
    m_btnCategories.EnableWindow(TRUE);
    UpdateControls();
}

// Returns the first selected row; failing that, the focused row; -1 when there is neither.
int CTessBrowserView::GetCurrentRow() const {
    int row = m_listResults.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) row = m_listResults.GetNextItem(-1, LVNI_FOCUSED);
    return row;
}

void CTessBrowserView::SelectRow(int nRow) {
    // Adds selection and focus without clearing other rows: callers deselect the old row
    // themselves.
    m_listResults.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // FALSE asks for the whole row to be scrolled into view, not just part of it.
    m_listResults.EnsureVisible(nRow, FALSE);
}

void CTessBrowserView::OnNextDocument() {
    if (m_bBusy) return;
    int row = GetCurrentRow();
    // With five rows and row 4 current, row + 1 = 5 reaches the count, so nothing happens.
    if (row < 0 || row + 1 >= m_listResults.GetItemCount()) return;
    // The old row is deselected, so that only one row stays selected.
    m_listResults.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectRow(row + 1);
    // The newly current row's document is opened at once.
    if (DocumentRecord* record = GetRowRecord(row + 1)) GetTessarinApp()->OpenDocumentRecord(record);
}

void CTessBrowserView::OnPreviousDocument() {
    if (m_bBusy) return;
    int row = GetCurrentRow();
    // Covers both no current row (-1) and the first row (0).
    if (row <= 0) return;
    m_listResults.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectRow(row - 1);
    if (DocumentRecord* record = GetRowRecord(row - 1)) GetTessarinApp()->OpenDocumentRecord(record);
}

void CTessBrowserView::OnUpdateNextDocument(CCmdUI* pCmdUI) {
    int row = GetCurrentRow();
    // The same test OnNextDocument makes, so the command is enabled exactly when it acts.
    pCmdUI->Enable(!m_bBusy && row >= 0 && row + 1 < m_listResults.GetItemCount());
}

void CTessBrowserView::OnUpdatePreviousDocument(CCmdUI* pCmdUI) {
    // Matches OnPreviousDocument: there must be a row above the current one.
    pCmdUI->Enable(!m_bBusy && GetCurrentRow() > 0);
}

void CTessBrowserView::OnDocumentInfo() {
    if (m_bBusy) return;
    // GetRowRecord is handed -1 when no row is current; the code then relies on a null return.
    DocumentRecord* record = GetRowRecord(GetCurrentRow());
    if (!record) return;
    CDocumentInfoDlg dlg(this, *record);
    dlg.DoModal();
}

void CTessBrowserView::OnUpdateDocumentInfo(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy && GetCurrentRow() >= 0); }

void CTessBrowserView::OnUpdateOpenCollections(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy); }

void CTessBrowserView::OnUpdateServerMessage(CCmdUI* pCmdUI) {
    // Enabled only when the data-source preference is 0, and never during a search.
    pCmdUI->Enable(!m_bBusy && GetTessarinApp()->m_prefs.m_nDataSrc == 0);
}

void CTessBrowserView::OnUpdatePreferences(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy); }

void CTessBrowserView::OnEditPaste() {
    // The edit commands go to whichever window has the focus, a term edit or the query line among
    // them. With no focus, nothing is sent.
    if (HWND h = ::GetFocus()) ::SendMessageA(h, WM_PASTE, 0, 0);
}
void CTessBrowserView::OnEditCopy() {
    if (HWND h = ::GetFocus()) ::SendMessageA(h, WM_COPY, 0, 0);
}
void CTessBrowserView::OnEditCut() {
    if (HWND h = ::GetFocus()) ::SendMessageA(h, WM_CUT, 0, 0);
}
void CTessBrowserView::OnEditUndo() {
    if (HWND h = ::GetFocus()) ::SendMessageA(h, EM_UNDO, 0, 0);
}

// ------------------------------------------------------------------ list notifications

void CTessBrowserView::OnListDoubleClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // Double clicks during a search are ignored, as Open is.
    if (!m_bBusy) OpenSelectedDocument();
}

// Both row notifications come here. m_bSettlePosted keeps at most one settle message pending; if
// posting fails, the flag stays false, so the next notification tries again.
void CTessBrowserView::OnListRowChanged(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // The list tells each step of a change of selection: on its way to a new row it deselects the
    // old one while the focus still stands there. The current row is looked at once the whole
    // change has been made.
    if (!m_bSettlePosted && PostMessage(WM_SETTLE_CURRENT_ROW)) m_bSettlePosted = true;
}

LRESULT CTessBrowserView::OnSettleCurrentRow(WPARAM, LPARAM) {
    // Cleared first, so that a change made while this runs posts a new settle message.
    m_bSettlePosted = false;
    // Nothing is acted on during a search, nor after the list is gone. RunSearch settles the
    // current row itself when it ends.
    if (m_bBusy || !m_listResults.m_hWnd) return 0;
    UpdateData(TRUE);
    // The controls are updated only when a row ends up selected.
    if (SelectFocusedRow()) UpdateControls();
    return 0;
}

bool CTessBrowserView::SelectFocusedRow() {
    // No row selected but one focused (a click that left nothing selected, or a row given the
    // focus alone by the viewer's activation of its document): that row is selected.
    if (m_listResults.GetNextItem(-1, LVNI_SELECTED) >= 0) return true;
    // SelectFocusedRow returns false only when no row is focused, which RunSearch takes as the cue
    // to select row 0.
    int focused = m_listResults.GetNextItem(-1, LVNI_FOCUSED);
    if (focused < 0) return false;
    SelectRow(focused);
    return true;
}

// ------------------------------------------------------------------ messages

BOOL CTessBrowserView::PreTranslateMessage(MSG* pMsg) {
    // The status bar's idle text: the framework's in English, none in other languages.
    // Not while a search runs: the status bar then tells the search's progress.
    CTessarinApp* pApp = GetTessarinApp();
    // Read on every message that reaches the view, from the user's profile; "English" is the
    // default.
    if (pApp && !m_bBusy) {
        pApp->SetKey(HKEY_CURRENT_USER);
        CString language = pApp->GetProfileStringA("Preferences", "Language", "English");
        if (CFrameWnd* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd())) {
            // Compared without regard to case.
            if (language.CompareNoCase("English") == 0) pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
            else pFrame->SetMessageText("");
        }
    }
    // Only while the result list has the focus.
    if (m_listResults.m_hWnd && ::GetFocus() == m_listResults.m_hWnd) {
        int row = GetCurrentRow();
        // No current row: Open and Occurrences are disabled at once, before the settle message
        // arrives.
        if (row < 0) {
            m_btnOpen.EnableWindow(FALSE);
            m_btnOccurrences.EnableWindow(FALSE);
        } else {
            UpdateData(TRUE);
            EnableOpenAndOccurrences();
            // Enter opens the current row's document, which is then selected and focused again.
            // TRUE keeps the key from going any further.
            if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && !m_bBusy) {
                OpenSelectedDocument();
                SelectRow(row);
                return TRUE;
            }
        }
        // Enter in the list does what Open does, which is nothing while a search runs: it must
        // not reach the form's default button, which is Stop meanwhile.
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_bBusy) return TRUE;
    }
    // All other messages take the ordinary route.
    return CFormView::PreTranslateMessage(pMsg);
}

// Result-list notifications go to OnResultListNotify first. Only those it leaves unhandled reach
// the message map's entries for IDC_RESULTS.
LRESULT CTessBrowserView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (pNMHDR && pNMHDR->idFrom == IDC_RESULTS && OnResultListNotify(pNMHDR, &result)) return result;
    }
    return CFormView::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------------ the form's query

void CTessBrowserView::ReadFieldSelections() {
    // These orders match the combo-box items filled in OnInitialUpdate.
    const UINT fieldWords[] = {IDS_FIELD_FULL_TEXT, IDS_FIELD_TITLE, IDS_FIELD_NUMBER};
    const UINT connectorWords[] = {IDS_CONNECTOR_AND, IDS_CONNECTOR_OR, IDS_CONNECTOR_NEAR};
    CString* fields[] = {&m_strField1, &m_strField2, &m_strField3, &m_strField4};
    CComboBox* fieldCombos[] = {&m_comboField1, &m_comboField2, &m_comboField3, &m_comboField4};
    for (int k = 0; k < 4; ++k) {
        int sel = fieldCombos[k]->GetCurSel();
        // The word is taken from the selected index rather than from the exchanged text. With no
        // selection (-1), the member keeps its former text.
        if (sel >= 0 && sel <= 2) *fields[k] = loadString(fieldWords[sel]);
    }
    CString* connectors[] = {&m_strConnector1, &m_strConnector2, &m_strConnector3};
    CComboBox* connectorCombos[] = {&m_comboConnector1, &m_comboConnector2, &m_comboConnector3};
    for (int k = 0; k < 3; ++k) {
        int sel = connectorCombos[k]->GetCurSel();
        if (sel < 0) continue;
        // The NEAR word may be missing from a connector's list: compare the item's own text.
        CString text;
        // Text matching none of the three words leaves the member unchanged.
        connectorCombos[k]->GetLBText(sel, text);
        for (UINT id : connectorWords)
            if (text == loadString(id)) *connectors[k] = text;
    }
}

// Empty until the categories dialog exists, which happens when collections are first opened.
CString CTessBrowserView::GetCategoryFilter() const { return m_pCategoriesDlg ? m_pCategoriesDlg->m_strFilter : CString(); }

FormQuery CTessBrowserView::BuildFormQueryOfView(int withCategories) {
    // Query-line mode builds the query from the line alone; the term rows are not read.
    if (m_bQueryLineMode) return BuildQueryFromLine(withCategories);
    CTessarinApp* pApp = GetTessarinApp();
    FormQueryInput input;
    if (pApp) {
        input.multiSearchWords = pApp->m_prefs.m_nMultiSearchWords;
        // Only the first three characters of the near-distance preference are used.
        input.nearDistance = pApp->m_prefs.m_strIsNear.Left(3);
    }
    // Can be called before the view has a window; the members are then used as they stand.
    if (m_hWnd) UpdateData(TRUE);
    ReadFieldSelections();
    input.terms[0] = m_strTerm1;
    input.terms[1] = m_strTerm2;
    input.terms[2] = m_strTerm3;
    input.terms[3] = m_strTerm4;
    input.fields[0] = m_strField1;
    input.fields[1] = m_strField2;
    input.fields[2] = m_strField3;
    input.fields[3] = m_strField4;
    input.connectors[0] = m_strConnector1;
    input.connectors[1] = m_strConnector2;
    input.connectors[2] = m_strConnector3;
    // The category filter goes in only when asked for.
    if (withCategories) input.categoryFilter = GetCategoryFilter();
    FormQuery query = BuildFormQuery(input, FormQueryWords::Load());
    // The text is kept whatever the query's status, empty or refused included.
    m_strLastQuery = query.text;
    return query;
}

// Only the text; the status is dropped. OnSearch checks the status through BuildFormQueryOfView
// before any search.
CString CTessBrowserView::BuildQuery(int withCategories) { return BuildFormQueryOfView(withCategories).text; }

FormQuery CTessBrowserView::BuildQueryFromLine(int withCategories) {
    LineQueryInput input;
    if (CTessarinApp* pApp = GetTessarinApp()) {
        input.multiSearchWords = pApp->m_prefs.m_nMultiSearchWords;
        input.nearDistance = pApp->m_prefs.m_strIsNear.Left(3);
    }
    if (m_hWnd) UpdateData(TRUE);
    // Read after the exchange, straight from the line's control.
    input.line = m_comboQuery.GetText();
    if (withCategories) input.categoryFilter = GetCategoryFilter();
    FormQuery query = BuildLineQuery(input, FormQueryWords::Load());
    // Kept as the form's query text is, whatever the status.
    m_strLastQuery = query.text;
    return query;
}

// The NEAR rules: the engine's proximity operator joins two full-text terms.
void CTessBrowserView::ApplyConnectorRule(int nConnector) {
    CComboBox* connectors[] = {&m_comboConnector1, &m_comboConnector2, &m_comboConnector3};
    // Connector k governs the field of the row after it, hence the fields start at the second row.
    CComboBox* fields[] = {&m_comboField2, &m_comboField3, &m_comboField4};
    if (!connectors[nConnector]->m_hWnd) return;
    // Index 2 is NEAR, in the order filled in by OnInitialUpdate. The field after it is forced to
    // full text and locked.
    if (connectors[nConnector]->GetCurSel() == 2) {
        fields[nConnector]->SetCurSel(0);
        fields[nConnector]->EnableWindow(FALSE);
    } else {
        // Enabled with the rest of the form, not while the form is off.
        fields[nConnector]->EnableWindow(connectors[nConnector]->IsWindowEnabled());
    }
}

// Field k governs connector k after it. Any field other than full text takes NEAR out of that
// connector's choices; full text puts it back.
void CTessBrowserView::ApplyFieldRule(int nField) {
    if (nField > 2) return;   // row 4 has no connector below it
    CComboBox* fields[] = {&m_comboField1, &m_comboField2, &m_comboField3};
    CComboBox* connectors[] = {&m_comboConnector1, &m_comboConnector2, &m_comboConnector3};
    if (!fields[nField]->m_hWnd) return;
    CString nearWord = loadString(IDS_CONNECTOR_NEAR);
    // -1 when NEAR is not among the connector's items.
    int at = connectors[nField]->FindStringExact(-1, nearWord);
    if (fields[nField]->GetCurSel() != 0) {
        if (at >= 0) {
            // A connector that stood at NEAR falls back to AND rather than to no word at all.
            bool wasSelected = connectors[nField]->GetCurSel() == at;
            // For example, when field 1 is set to Title while connector 1 stands at NEAR, NEAR is
            // deleted, the connector falls back to AND, and ApplyConnectorRule unlocks field 2.
            connectors[nField]->DeleteString(at);
            if (wasSelected) {
                connectors[nField]->SetCurSel(0);
                ApplyConnectorRule(nField);
            }
        }
    } else if (at < 0) {
        // Added back only when missing, so NEAR is never listed twice.
        connectors[nField]->AddString(nearWord);
    }
}

// The user's changes come here; changes made in code call the rules directly.
void CTessBrowserView::OnConnector1Changed() { ApplyConnectorRule(0); }
void CTessBrowserView::OnConnector2Changed() { ApplyConnectorRule(1); }
void CTessBrowserView::OnConnector3Changed() { ApplyConnectorRule(2); }
void CTessBrowserView::OnField1Changed() { ApplyFieldRule(0); }
void CTessBrowserView::OnField2Changed() { ApplyFieldRule(1); }
void CTessBrowserView::OnField3Changed() { ApplyFieldRule(2); }
void CTessBrowserView::OnField4Changed() { ApplyFieldRule(3); }

int CTessBrowserView::CountSelectedCollections() const {
    // Counts only the collections marked selected among those chosen.
    int n = 0;
    for (const CollectionRecord& c : m_chosenCollections)
        if (c.selected) ++n;
    return n;
}

CString CTessBrowserView::GetFirstSelectedCollection() const {
    for (const CollectionRecord& c : m_chosenCollections)
        if (c.selected) return CString(c.name);
    // An empty name when no chosen collection is selected.
    return CString();
}
