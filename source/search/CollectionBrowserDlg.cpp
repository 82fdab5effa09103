/*
 * Runs the collection dialog. OnInitDialog shortens the window in local mode, sets up a sorted
 * one-column list and disables OK. In server mode it first shows the server's message and cancels
 * the dialog when there is none. ListCollections then asks for the list, and ParseCollections
 * hands the reply to ReadCollectionList, whose callback AddCollection fills m_collections and the
 * rows. After that, the collections the browser view had chosen are selected again. Each selection
 * change runs UpdateOK, which enables OK only within the server's limit, and OnOK marks the
 * records whose names are selected.
 */
#include "CollectionBrowserDlg.h"
#include "MemoryReport.h"
#include "ServerRequest.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "resource.h"
#include <memory>
#include <new>

BEGIN_MESSAGE_MAP(CCollectionBrowserDlg, CDialog)
    ON_BN_CLICKED(IDC_PREFERENCES_BUTTON, OnHelpButton)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_COLLECTION_LIST, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_COLLECTION_LIST, OnDoubleClick)
END_MESSAGE_MAP()

namespace {

// Runs a request the program's way; the reply, or an empty text when the request did not give
// one. *pCreated tells whether a request object could be had.
CString runRequest(const CString& text, bool* pCreated, bool* pSucceeded) {
    // The request is owned here and destroyed on every return, so the reply buffer from GetResult
    // is copied into a CString before that happens.
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    *pCreated = request != nullptr;
    *pSucceeded = false;
    // Only a result of exactly 1 counts as success; any other value leaves *pSucceeded false and
    // gives an empty text.
    if (!request || request->Execute() != 1) return CString();
    *pSucceeded = true;
    char* reply = nullptr;
    int length = request->GetResult(&reply);
    // The copy is bounded by the reported length rather than by a terminating NUL, and a
    // non-positive length gives an empty text.
    return (length > 0 && reply) ? CString(reply, length) : CString();
}

} // namespace

CCollectionBrowserDlg::CCollectionBrowserDlg(CWnd* pParent) : CDialog(IDD_COLLECTIONS, pParent) {}

void CCollectionBrowserDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_COLLECTION_LIST, m_listCollections);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Text(pDX, IDC_SERVER_MESSAGE, m_strServerMessage);
}

BOOL CCollectionBrowserDlg::OnInitDialog() {
    CTessarinApp* pApp = GetTessarinApp();
    // Server mode means data source 0 and local mode means data source 1. With any other value, or
    // with no app, the dialog keeps its full height and asks for no server message.
    const bool serverMode = pApp && pApp->m_prefs.m_nDataSrc == 0;
    if (pApp && pApp->m_prefs.m_nDataSrc == 1) {
        // Local mode has no server message: the dialog is shorter.
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(&wp);
        RECT& r = wp.rcNormalPosition;
        // For example, a dialog 400 pixels high is cut to 230 (400 × 0.575), with its left, top
        // and width unchanged and no repaint.
        int height = static_cast<int>((r.bottom - r.top) * 0.575);
        MoveWindow(r.left, r.top, r.right - r.left, height, FALSE);
    }
    CDialog::OnInitDialog();
    // The server's message lies below the shorter dialog: hidden, Tab does not go there.
    if (pApp && pApp->m_prefs.m_nDataSrc == 1) ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SERVER_MESSAGE), SW_HIDE);

    CString heading;
    heading.LoadString(IDS_COLUMN_COLLECTION);
    m_listCollections.InsertColumn(0, heading, LVCFMT_LEFT, 150);
    // The rows are sorted by name, so a row index does not match the position in m_collections;
    // OnOK and the preselection therefore match rows to records by name.
    m_listCollections.ModifyStyle(0, LVS_SORTASCENDING);
    m_listCollections.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // OK stays disabled until EnableOK finds a selection it accepts.
    m_btnOK.EnableWindow(FALSE);

    // In server mode, a missing request object or an empty reply ends the dialog as cancelled
    // before any list is asked for.
    if (serverMode && !ShowServerMessage()) {
        if (m_hWnd) EndDialog(IDCANCEL);
        return TRUE;
    }
    // A result of 0 means no list came or no record could be read, and the dialog closes as
    // cancelled.
    if (!ListCollections()) {
        if (m_hWnd) EndDialog(IDCANCEL);
        return TRUE;
    }
    // The list has the focus: its first row too, so that Space chooses a collection at once.
    if (m_listCollections.GetItemCount() > 0) m_listCollections.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    return TRUE;
}

int CCollectionBrowserDlg::ShowServerMessage() {
    CWaitCursor wait;
    CString text;
    text.LoadString(IDS_REQ_SERVER_MESSAGE);
    bool created = false, succeeded = false;
    CString reply = runRequest(text, &created, &succeeded);
    if (!created || reply.IsEmpty()) return 0;
    // Lines end in CR LF in the edit control; runs of line feeds count as one.
    CString message;
    // Each line-feed-separated piece is appended with CR LF, and empty pieces are dropped. For
    // example, "a\n\nb" gives "a\r\n" for the first piece, nothing for the empty one and "b\r\n"
    // for the last.
    int start = 0;
    while (start < reply.GetLength()) {
        int end = reply.Find('\n', start);
        if (end < 0) end = reply.GetLength();
        if (end > start) message += reply.Mid(start, end - start) + "\r\n";
        start = end + 1;
    }
    m_strServerMessage = message;
    // The text goes straight to the control because no UpdateData follows; the member keeps it for
    // later data exchange.
    SetDlgItemText(IDC_SERVER_MESSAGE, m_strServerMessage);
    return 1;
}

int CCollectionBrowserDlg::ListCollections() {
    CWaitCursor wait;
    // Out of memory while the reply is copied: said here, and the dialog offers what it has.
    try {
        return RequestCollections();
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "CollectionBrowserDlg", __LINE__);
    } catch (CMemoryException* e) {
        ReportNoMemory(e, "CollectionBrowserDlg", __LINE__);
        // MFC exceptions are thrown as heap pointers and must be deleted by the catcher.
        e->Delete();
    }
    return 1;
}

int CCollectionBrowserDlg::RequestCollections() {
    CTessarinApp* pApp = GetTessarinApp();
    CString user = pApp ? pApp->GetUserName() : CString();
    CString password = pApp ? pApp->GetPassword() : CString();
    CString format, text;
    // The titled list is asked for first. A reply starting with "[" is read as records with a
    // description column; any other non-empty reply leads to the plain request.
    format.LoadString(IDS_REQ_COLLECTIONS_TITLED);
    text.Format(format, (const char*)user, (const char*)password);
    bool created = false, succeeded = false;
    CString reply = runRequest(text, &created, &succeeded);
    if (!created || reply.IsEmpty()) return 0;
    // An empty first reply gives 0 even when the request succeeded, so the plain list is only
    // tried after a non-empty reply that does not start with "[".
    if (reply[0] == '[') {
        m_bWithDescriptions = 1;
        return ParseCollections(reply, reply.GetLength());
    }
    // The server knows no descriptions: the plain list instead.
    format.LoadString(IDS_REQ_COLLECTIONS);
    text.Format(format, (const char*)user, (const char*)password);
    reply = runRequest(text, &created, &succeeded);
    // For the plain request, a failed request gives 0. A successful request with an empty reply
    // gives 1, and the dialog opens with an empty list.
    if (!created || !succeeded) return 0;
    if (reply.IsEmpty()) return 1;
    m_bWithDescriptions = 0;
    return ParseCollections(reply, reply.GetLength());
}

int CCollectionBrowserDlg::ParseCollections(const char* reply, int nLength) {
    try {
        // With descriptions, a second 400-pixel column shows each record's path field, which then
        // holds the title. Without them, the single column is widened instead.
        if (m_bWithDescriptions) {
            CString heading;
            heading.LoadString(IDS_COLUMN_DESCRIPTION);
            m_listCollections.InsertColumn(1, heading, LVCFMT_LEFT, 400, 1);
        } else {
            m_listCollections.SetColumnWidth(0, 343);
        }
        // A negative length is read as 0 bytes, which yields no record and so the damaged-list
        // message. Each record reaches AddCollection as soon as it is read, so rows already exist
        // if a later allocation fails.
        int read = ReadCollectionList(reply, nLength > 0 ? static_cast<size_t>(nLength) : 0, m_bWithDescriptions != 0,
                                      [this](const CollectionRecord& record) { AddCollection(record); });
        // Zero readable records gives 0, which makes ListCollections return 0 and the dialog close
        // as cancelled.
        if (read == 0) {
            AfxMessageBox(IDS_COLLECTION_LIST_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        // Runs after every row exists, so each chosen name can be found in the list.
        PreselectChosenCollections();
    } catch (const std::bad_alloc& e) {
        // The records made so far stay listed; the preselection is skipped.
        ReportNoMemory(e, "CollectionBrowserDlg", __LINE__);
    }
    return 1;
}

void CCollectionBrowserDlg::AddCollection(const CollectionRecord& record) {
    // The record is kept even when its row is refused. Every record starts unselected, because a
    // freshly read CollectionRecord has selected 0.
    m_collections.push_back(record);
    int row = m_listCollections.InsertItem(m_listCollections.GetItemCount(), record.name);
    // A refused row is reported only for the plain list; with descriptions it is skipped silently.
    if (row < 0) {
        if (!m_bWithDescriptions) {
            CString message;
            message.Format(IDS_COLLECTION_ROW_REFUSED, record.name);
            AfxShowMessageBox(nullptr, message, nullptr, MB_OK, IDS_COLLECTION_ROW_REFUSED);
        }
        return;
    }
    if (m_bWithDescriptions) m_listCollections.SetItemText(row, 1, record.path);
}

void CCollectionBrowserDlg::PreselectChosenCollections() {
    // The collections chosen last time are chosen again.
    CTessarinApp* pApp = GetTessarinApp();
    // DYNAMIC_DOWNCAST gives null when there is no view or it is of another class, and then
    // nothing is preselected.
    auto* pView = DYNAMIC_DOWNCAST(CTessBrowserView, pApp ? pApp->GetBrowserView() : nullptr);
    if (!pView) return;
    for (const CollectionRecord& chosen : pView->m_chosenCollections) {
        if (!chosen.selected) continue;
        LVFINDINFOA find{};
        find.flags = LVFI_STRING;
        find.psz = chosen.name;
        // The -1 start index searches from the first row. LVFI_STRING asks for a whole-string
        // match, which the list view makes without regard to case.
        int row = static_cast<int>(m_listCollections.SendMessage(LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                                                 reinterpret_cast<LPARAM>(&find)));
        // The case-sensitive comparison rejects a row whose name differs from the chosen one only
        // in case.
        if (row < 0 || m_listCollections.GetItemText(row, 0) != chosen.name) continue;
        m_listCollections.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // Checked after each selection, so OK follows the preselection and the limit warning can
        // appear during it.
        UpdateOK();
    }
}

BOOL CCollectionBrowserDlg::UpdateOK() {
    // Any failure inside leaves OK as it was.
    try {
        return EnableOK();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

BOOL CCollectionBrowserDlg::EnableOK() {
    CTessarinApp* pApp = GetTessarinApp();
    const bool serverMode = pApp && pApp->m_prefs.m_nDataSrc == 0;
    // The limit is read as an unsigned 16-bit value, so a setting of -1 becomes 65535. Without the
    // app, the limit is 0 and server mode is off.
    const unsigned limit = pApp ? static_cast<unsigned short>(pApp->m_prefs.m_nMaxServerCollections) : 0;
    unsigned selected = static_cast<unsigned>(m_listCollections.SendMessage(LVM_GETSELECTEDCOUNT));
    // m_bLimitWarned is set here and never cleared, so the warning appears at most once per
    // dialog.
    if (serverMode && selected > limit && !m_bLimitWarned) {
        m_bLimitWarned = 1;
        CString message;
        message.Format(IDS_TOO_MANY_COLLECTIONS, static_cast<int>(limit));
        AfxShowMessageBox(m_hWnd, message, nullptr, MB_OK | MB_ICONINFORMATION, IDS_TOO_MANY_COLLECTIONS);
    }
    // For example, with a limit of 8, selecting 9 rows disables OK and going back to 8 enables it
    // again. In local mode any non-empty selection is accepted.
    BOOL ok = selected > 0 && (!serverMode || selected <= limit);
    m_btnOK.EnableWindow(ok);
    return ok;
}

void CCollectionBrowserDlg::OnOK() {
    // With nothing selected, OnOK tells the user so and the dialog stays open.
    if (m_listCollections.SendMessage(LVM_GETSELECTEDCOUNT) == 0) {
        AfxMessageBox(IDS_NO_COLLECTION_CHOSEN, MB_OK);
        return;
    }
    for (int row = m_listCollections.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listCollections.GetNextItem(row, LVNI_SELECTED)) {
        CString name = m_listCollections.GetItemText(row, 0);
        // Every record with exactly this name is marked, so duplicate names are marked together.
        // Records are only ever set here, never cleared.
        for (CollectionRecord& record : m_collections)
            if (name == record.name) record.selected = 1;
    }
    CDialog::OnOK();
}

void CCollectionBrowserDlg::OnHelpButton() { AfxGetApp()->WinHelp(HELP_CONTEXT_COLLECTIONS, HELP_CONTEXT); }

void CCollectionBrowserDlg::OnItemChanged(NMHDR*, LRESULT* pResult) {
    UpdateOK();
    *pResult = 0;
}

void CCollectionBrowserDlg::OnDoubleClick(NMHDR*, LRESULT* pResult) {
    // A double click closes the dialog only when the selection would enable OK.
    if (UpdateOK()) OnOK();
    *pResult = 0;
}
