/*
 * Shows, for one listed document, the pages on which the query occurs and how often each, and
 * turns the PDF viewer to a chosen page through automation. TakeRecord copies the record, and
 * RequestOccurrences sends the request and hands the reply to ParseOccurrences. That function
 * fills m_rows, which holds the rows and answers the list's notifications, and the count, buttons
 * and first selection are set from the result. GoToOccurrence opens the document and then moves
 * the viewer's active document to the current row's page. m_bAutomation, set in OnInitDialog,
 * decides whether the turning buttons can ever be enabled.
 */
#include "SearchOccurrencesDlg.h"
#include "AcroApp.h"
#include "AcroAVDoc.h"
#include "AcroAVPageView.h"
#include "AcroPDDoc.h"
#include "DocumentSource.h"
#include "HTMLParser.h"
#include "MainFrm.h"
#include "MemoryReport.h"
#include "ReplyNumber.h"
#include "ServerRequest.h"
#include "TessarinApp.h"
#include "resource.h"
#include <new>

BEGIN_MESSAGE_MAP(CSearchOccurrencesDlg, CDialog)
    ON_BN_CLICKED(IDC_OCCURRENCE_GOTO, GoToOccurrence)
    ON_BN_CLICKED(IDC_OCCURRENCE_PREVIOUS, OnPrevious)
    ON_BN_CLICKED(IDC_OCCURRENCE_NEXT, OnNext)
    ON_BN_CLICKED(IDC_OCCURRENCE_OPEN, OnOpenDocument)
    ON_BN_CLICKED(IDC_OCCURRENCE_HELP, OnHelp)
    ON_WM_SYSCOMMAND()
    ON_WM_SIZING()
END_MESSAGE_MAP()

namespace {

const int kHelpContext = 61;
// The list may not be made this high or lower by dragging the bottom edge.
const int kMinListHeight = 50;

// Shows a message of the language library with the stop icon, its numbers filled in.
void showStop(UINT id, long a = 0, long b = 0) {
    CString text;
    text.Format(id, a, b);
    AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONSTOP, id);
}

} // namespace

// The request's format is a resource string, filled with the collection name, the document key and
// the query in that order; RequestOccurrences checks the key before this text is sent.
CString FormatOccurrencesRequest(const DocumentRecord& record, const CString& query) {
    CString format, text;
    format.LoadString(IDS_REQ_PAGE_OCCURRENCES);
    text.Format(format, record.CollectionName, record.VdkVgwKey, (const char*)query);
    return text;
}

CSearchOccurrencesDlg::CSearchOccurrencesDlg(CWnd* pParent, const DocumentRecord* pRecord, const CString& query)
    : CDialog(IDD_OCCURRENCES, pParent) {
    // The record is taken before any window exists; the request waits for OnInitDialog.
    TakeRecord(pRecord, query);
}

CSearchOccurrencesDlg::~CSearchOccurrencesDlg() = default;

void CSearchOccurrencesDlg::TakeRecord(const DocumentRecord* pRecord, const CString& query) {
    m_pGivenRecord = pRecord;
    // The dialog keeps its own copy of the record's fields; m_pGivenRecord serves only Refresh's
    // comparison. A null record leaves a default-constructed record.
    m_record = pRecord ? *pRecord : DocumentRecord();
    m_strCollection = m_record.CollectionName;
    m_strDocumentNumber = m_record.DocumentNumber;
    m_strQuery = query;
}

void CSearchOccurrencesDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_OCCURRENCE_PREVIOUS, m_btnPrevious);
    DDX_Control(pDX, IDC_OCCURRENCE_NEXT, m_btnNext);
    DDX_Control(pDX, IDC_OCCURRENCE_GOTO, m_btnGoTo);
    DDX_Control(pDX, IDC_OCCURRENCE_PAGES, m_listPages);
    DDX_Text(pDX, IDC_OCCURRENCE_COLLECTION, m_strCollection);
    DDX_Text(pDX, IDC_OCCURRENCE_NUMBER, m_strDocumentNumber);
    // m_nRows is set in RequestOccurrences just before UpdateData(FALSE) writes it here.
    DDX_Text(pDX, IDC_OCCURRENCE_COUNT, m_nRows);
}

BOOL CSearchOccurrencesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The main frame's icon is looked up in whichever module holds it, and set as the small icon
    // only when it loads.
    HINSTANCE hIcons = AfxFindResourceHandle(MAKEINTRESOURCEA(IDR_MAINFRAME), (const char*)RT_GROUP_ICON);
    if (HICON hIcon = ::LoadIconA(hIcons, MAKEINTRESOURCEA(IDR_MAINFRAME))) SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)hIcon);

    // An always-on-top entry goes below a separator in the system menu; OnSysCommand toggles it.
    if (HMENU hMenu = GetSystemMenu(FALSE)) {
        CString text;
        text.LoadString(IDS_ALWAYS_ON_TOP);
        ::AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(hMenu, MF_STRING, IDM_ALWAYS_ON_TOP, text);
    }
    if (m_bmpPrevious.LoadBitmap(IDB_OCCURRENCE_PREVIOUS)) m_btnPrevious.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)(HBITMAP)m_bmpPrevious);
    if (m_bmpNext.LoadBitmap(IDB_OCCURRENCE_NEXT)) m_btnNext.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)(HBITMAP)m_bmpNext);

    m_listPages.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_listPages.ModifyStyle(0, LVS_SHOWSELALWAYS);
    CString heading;
    heading.LoadString(IDS_OCCURRENCE_COLUMN_PAGE);
    m_listPages.InsertColumn(0, heading, LVCFMT_LEFT, 70);
    heading.LoadString(IDS_OCCURRENCE_COLUMN_HITS);
    m_listPages.InsertColumn(1, heading, LVCFMT_CENTER, 133);

    CTessarinApp* pApp = GetTessarinApp();
    // With viewing method 1 or a Reader install, the turning buttons are hidden and Open is shown;
    // m_bAutomation 0 keeps those buttons disabled in RequestOccurrences and in the list's item
    // changes.
    if (pApp && (pApp->m_prefs.m_nViewingMethod == 1 || pApp->m_prefs.m_bIsReader)) {
        m_bAutomation = 0;
        for (int id : {IDC_OCCURRENCE_PREVIOUS, IDC_OCCURRENCE_NEXT, IDC_OCCURRENCE_GOTO})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_OCCURRENCE_OPEN), SW_SHOW);
    } else if (pApp) {
        // Otherwise automation is started when not running. Only if it then exists is
        // m_bAutomation set to 1 and Go To shown; if it cannot start, nothing here changes the
        // buttons.
        if (!pApp->m_pAcroApp) pApp->StartAcrobatAutomation();
        if (pApp->m_pAcroApp) {
            m_bAutomation = 1;
            ::ShowWindow(::GetDlgItem(m_hWnd, IDC_OCCURRENCE_GOTO), SW_SHOW);
            ::ShowWindow(::GetDlgItem(m_hWnd, IDC_OCCURRENCE_OPEN), SW_HIDE);
        }
    }

    // Over the main window, whichever window asked for it: its parent is the desktop.
    CenterWindow(AfxGetMainWnd());
    // Fills the list now; the count field, the buttons and the first row's selection are set
    // inside.
    RequestOccurrences();

    // The preference gives the starting state, mirrored in the menu check that OnSysCommand later
    // toggles.
    bool onTop = pApp && pApp->m_prefs.m_nSearchOccurOnTop != 0;
    if (HMENU hMenu = GetSystemMenu(FALSE)) ::CheckMenuItem(hMenu, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND | (onTop ? MF_CHECKED : MF_UNCHECKED));
    SetWindowPos(onTop ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Enter goes to the current row's page instead of closing the dialog.
void CSearchOccurrencesDlg::OnOK() { GoToOccurrence(); }

void CSearchOccurrencesDlg::OnCancel() {
    // Closed while its own request (or a box) is awaited further down the stack: the request
    // gives up and the window goes once the stack has unwound.
    if (fw::CloseWhenNotModal(m_hWnd)) return;
    CDialog::OnCancel();
    // The main frame destroys and deletes this window: nothing of it may be touched after.
    if (CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd())) pFrame->CloseSearchOccurrences();
}

// ------------------------------------------------------------------ rows

void CSearchOccurrencesDlg::Refresh(const DocumentRecord* pRecord, const CString& query) {
    // The same record again: the address alone could be a new record's, so its key must agree.
    if (pRecord && pRecord == m_pGivenRecord && SameDocument(*pRecord, m_record))
        return;
    // The old rows go first, so a request that fails leaves none of the previous document's pages
    // under the new record.
    DeleteRows();
    TakeRecord(pRecord, query);
    RequestOccurrences();
}

void CSearchOccurrencesDlg::DeleteRows() { m_rows.Clear(); }

int CSearchOccurrencesDlg::RequestOccurrences() {
    CWaitCursor wait;
    fw::WaitOwner mine(m_hWnd);
    int result = 0;
    // The key is a field of the request: one that would add fields is refused, never sent.
    std::unique_ptr<CServerRequest> request;
    if (IsSafeRequestField(m_record.VdkVgwKey))
        request.reset(CreateServerRequest(FormatOccurrencesRequest(m_record, m_strQuery)));
    else
        ReportDocumentNotRead(m_record.VdkVgwKey, IDS_DOCUMENT_KEY_UNSENDABLE);
    // A refused key, a failed request or an empty reply still runs the steps below: the count, the
    // buttons and the field show the list as it stands, and result stays 0.
    if (request && request->Execute() == REQ_OK) {
        char* reply = nullptr;
        int length = request->GetResult(&reply);
        if (reply && length > 0) {
            ParseOccurrences(reply, length);
            result = 1;
        }
    }
    m_nRows = m_listPages.GetItemCount();
    // The turning buttons need both rows and automation.
    BOOL enable = m_nRows != 0 && m_bAutomation == 1;
    EnableButtons(enable);
    UpdateData(FALSE);
    // The first row is selected so that Go To, Next and Previous have a current row; the item
    // change this causes turns Previous off for row 0.
    if (m_nRows > 0) SelectRow(0);
    return result;
}

int CSearchOccurrencesDlg::ParseOccurrences(const char* reply, int nLength) {
    int added = 0;
    try {
        // Reserves, before any row is read, the count MostTwoCellRows gives for nLength bytes; a
        // failed reservation throws before a row is added.
        m_rows.Reserve(MostTwoCellRows(nLength));
        CHTMLRowReader rows(reply, nLength);
        CHTMLParser cells;
        CString rowText;
        while (rows.NextRow(rowText)) {
            CString page = cells.FindCell(rowText, 1);
            CString count = cells.FindCell(rowText, 2);
            // A row missing either cell ends the reading, and the rows after it are not read. A
            // row with an unreadable number is skipped alone.
            if (page.IsEmpty() || count.IsEmpty()) break;
            // A number that cannot be read is damaged: that row is left out, the others stay.
            int32_t pageNumber = 0, occurrences = 0;
            // A page cell of "12" with a count of "3" gives the row 12, 3; a cell such as "-1" or
            // "12a" fails, and only that row is left out.
            if (!ReadReplyCount(page, &pageNumber) || !ReadReplyCount(count, &occurrences)) continue;
            OccurrenceRow row;
            row.page = pageNumber;
            row.occurrences = occurrences;
            AddOccurrence(row);
            ++added;
        }
    } catch (const std::bad_alloc& e) {
        // The rows added before the failure are still shown, though 0 is returned.
        m_rows.Show();
        ReportNoMemory(e, "SearchOccurrencesDlg", __LINE__);
        return 0;
    }
    m_rows.Show();
    return added;
}

void CSearchOccurrencesDlg::AddOccurrence(const OccurrenceRow& row) { m_rows.Append(row); }

int CSearchOccurrencesDlg::CurrentRow() const {
    // The selected row first, else the focused one; -1 when there is neither.
    int row = m_listPages.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) row = m_listPages.GetNextItem(-1, LVNI_FOCUSED);
    return row;
}

void CSearchOccurrencesDlg::SelectRow(int nRow) {
    // Sets the state of this row alone; OnPrevious and OnNext clear the old row first.
    m_listPages.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listPages.EnsureVisible(nRow, FALSE);
}

void CSearchOccurrencesDlg::EnableButtons(BOOL bEnable) {
    m_btnPrevious.EnableWindow(bEnable);
    m_btnNext.EnableWindow(bEnable);
    m_btnGoTo.EnableWindow(bEnable);
}

// ------------------------------------------------------------------ turning the viewer

void CSearchOccurrencesDlg::OnPrevious() {
    int row = CurrentRow();
    // There is no earlier row on the first row, or when nothing is current.
    if (row <= 0) return;
    m_listPages.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectRow(row - 1);
    GoToOccurrence();
}

void CSearchOccurrencesDlg::OnNext() {
    int row = CurrentRow();
    // There is no later row on the last row, or when nothing is current.
    if (row < 0 || row + 1 >= m_listPages.GetItemCount()) return;
    m_listPages.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectRow(row + 1);
    GoToOccurrence();
}

void CSearchOccurrencesDlg::OnOpenDocument() {
    if (CTessarinApp* pApp = GetTessarinApp()) pApp->OpenDocumentRecord(&m_record);
}

void CSearchOccurrencesDlg::GoToOccurrence() {
    if (m_listPages.GetItemCount() == 0) return;
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return;
    // Automation is tried once more here. If it still cannot start, only a Reader install opens
    // the document, and no page is turned.
    if (!pApp->m_pAcroApp) {
        pApp->StartAcrobatAutomation();
        if (!pApp->m_pAcroApp) {
            if (pApp->m_prefs.m_bIsReader) pApp->OpenDocumentRecord(&m_record);
            return;
        }
    }
    // Opening the document makes it the viewer's active document; the buttons wait for it while
    // the document server sends it.
    bool fromServer = pApp->m_prefs.m_nDataSrc == 0;
    const int buttons[] = {IDCANCEL, IDC_OCCURRENCE_GOTO, IDC_OCCURRENCE_PREVIOUS, IDC_OCCURRENCE_NEXT};
    BOOL enabled[4] = {};
    if (fromServer) {
        // EnableWindow returns nonzero when the window was already disabled, so "== 0" records
        // whether each button was enabled before.
        for (int i = 0; i < 4; ++i) enabled[i] = ::EnableWindow(::GetDlgItem(m_hWnd, buttons[i]), FALSE) == 0;
    }
    pApp->OpenDocumentRecord(&m_record);
    // Each button as it was: Next stays off on the last row.
    if (fromServer)
        for (int i = 0; i < 4; ++i) ::EnableWindow(::GetDlgItem(m_hWnd, buttons[i]), enabled[i]);

    try {
        CAcroAVDoc avDoc(pApp->m_pAcroApp->GetActiveDoc());
        // Without an active document GetPDDoc is not called, and the stop box shows instead.
        LPDISPATCH pdDispatch = avDoc.m_lpDispatch ? avDoc.GetPDDoc() : nullptr;
        if (!pdDispatch) {
            showStop(IDS_NO_VIEWER_PAGE);
            return;
        }
        CAcroPDDoc pdDoc(pdDispatch);
        long pages = pdDoc.GetNumPages();
        // Without a current row, the first row is used.
        int row = CurrentRow();
        if (row < 0) row = 0;
        const OccurrenceRow* occurrence = m_rows.At(row);
        if (!occurrence) return;
        // The reply counts pages from 1 and the viewer from 0. With 10 pages, page 10 is index 9,
        // while page 11 gives index 10 and a stop box showing 10 and 10.
        long index = occurrence->page - 1;
        // A page the reply numbered below 1 is no page of the document either.
        if (index < 0 || index >= pages) {
            showStop(IDS_PAGE_BEYOND_DOCUMENT, index, pages);
            return;
        }
        CAcroAVPageView pageView(avDoc.GetAVPageView());
        pageView.GoTo(index);
    } catch (CException* e) {
        // The viewer went away or refused the call: there is no document to turn.
        e->Delete();
        showStop(IDS_NO_VIEWER_PAGE);
    }
}

// ------------------------------------------------------------------ list, menu, sizing

LRESULT CSearchOccurrencesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list's notifications reach OnListNotify before the message map; anything it does not
    // take goes on to CDialog.
    if (message == WM_NOTIFY) {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (pNMHDR && pNMHDR->idFrom == IDC_OCCURRENCE_PAGES && OnListNotify(pNMHDR, &result)) return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CSearchOccurrencesDlg::OnListNotify(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    // m_rows answers first; only what it leaves falls to the cases below.
    if (m_rows.OnNotify(pNMHDR, pResult)) return TRUE;
    switch (pNMHDR->code) {
    case LVN_COLUMNCLICK: {
        // Column 0 sorts by page, and any other column by occurrence count.
        bool byPage = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem == 0;
        try {
            m_rows.SortBy([byPage](const OccurrenceRow& row) { return byPage ? row.page : row.occurrences; });
        } catch (const std::bad_alloc& e) {
            ReportNoMemory(e, "SearchOccurrencesDlg", __LINE__);
        }
        return TRUE;
    }
    case NM_DBLCLK:
        GoToOccurrence();
        return TRUE;
    case LVN_ITEMCHANGED: {
        auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        // With automation only: as a row becomes selected or focused, Previous goes off on the
        // first row and Next on the last.
        if (m_bAutomation == 1 && info->iItem >= 0 && (info->uNewState & (LVIS_SELECTED | LVIS_FOCUSED))) {
            m_btnPrevious.EnableWindow(info->iItem != 0);
            m_btnNext.EnableWindow(info->iItem != m_listPages.GetItemCount() - 1);
        }
        // FALSE lets the list's default handling go on.
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void CSearchOccurrencesDlg::OccurrenceCellText(const OccurrenceRow& row, int nColumn, char* text, int nSize) {
    char number[24];
    // 24 bytes hold any long's decimal text with its sign; lstrcpynA then cuts it to the list's
    // nSize.
    wsprintfA(number, "%0ld", nColumn == 0 ? row.page : row.occurrences);
    lstrcpynA(text, number, nSize);
}

void CSearchOccurrencesDlg::OnHelp() {
    if (CWinApp* pApp = AfxGetApp()) pApp->WinHelp(kHelpContext, HELP_CONTEXT);
}

void CSearchOccurrencesDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if (nID == IDM_ALWAYS_ON_TOP) {
        if (HMENU hMenu = GetSystemMenu(FALSE)) {
            // The new state is the opposite of the menu's current check, so the check is the only
            // record of it here; the preference is not written.
            bool onTop = !(::GetMenuState(hMenu, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED);
            ::CheckMenuItem(hMenu, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND | (onTop ? MF_CHECKED : MF_UNCHECKED));
            SetWindowPos(onTop ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    // Every system command, this one included, still goes to CDialog.
    CDialog::OnSysCommand(nID, lParam);
}

void CSearchOccurrencesDlg::OnSizing(UINT fwSide, LPRECT pRect) {
    RECT window;
    GetWindowRect(&window);
    // Only the bottom edge can be dragged: on any other edge the window keeps its rectangle.
    if (fwSide != WMSZ_BOTTOM) {
        *pRect = window;
        return;
    }
    // d is how far the bottom edge moves. Dragging it 30 pixels lower makes a 100-high list 130
    // high, and each control whose top lies below the list's top moves 30 down.
    int d = pRect->bottom - window.bottom;
    RECT list;
    m_listPages.GetWindowRect(&list);
    // In client coordinates, so that list.top can be compared with the other controls' tops.
    ScreenToClient(&list);
    // A list that would be kMinListHeight or lower keeps the window as it is: with 50, a 60-high
    // list may shrink by at most 9.
    if ((list.bottom - list.top) + d <= kMinListHeight) {
        *pRect = window;
        return;
    }
    m_listPages.SetWindowPos(nullptr, 0, 0, list.right - list.left, list.bottom - list.top + d, SWP_NOMOVE | SWP_NOZORDER);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        ::GetWindowRect(child, &r);
        POINT topLeft{r.left, r.top};
        ::ScreenToClient(m_hWnd, &topLeft);
        // Controls beside or above the list's top stay where they are; the list itself is resized,
        // not moved.
        if (topLeft.y > list.top && child != m_listPages.m_hWnd)
            ::SetWindowPos(child, nullptr, topLeft.x, topLeft.y + d, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    CDialog::OnSizing(fwSide, pRect);
}
