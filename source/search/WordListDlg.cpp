#include "WordListDlg.h"
#include "HTMLParser.h"
#include "MemoryReport.h"
#include "ReplyNumber.h"
#include "ServerRequest.h"
#include "TessBrowserView.h"
#include "resource.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

BEGIN_MESSAGE_MAP(CWordListDlg, CDialog)
    ON_EN_CHANGE(IDC_WORD_PREFIX, OnPrefixChanged)
    ON_BN_CLICKED(IDC_LIST_WORDS, OnListWords)
    ON_BN_CLICKED(IDC_INSERT_WORDS, OnInsertWords)
    ON_BN_CLICKED(IDC_WORD_LIST_HELP, OnHelp)
END_MESSAGE_MAP()

namespace {

const int kHelpContext = 66;
const int kWordSize = 100;   // the dragged block and a row's word, NUL included
// Posted by the job when it has ended (wParam: the job's number).
const UINT kJobEnded = WM_APP + 1;

} // namespace

CWordListDlg::CWordListDlg(CTessBrowserView* pView, const std::vector<CollectionRecord>* pCollections)
    : CDialog(IDD_WORD_LIST, pView), m_pView(pView), m_pCollections(pCollections) {}

// The window stops its job when it goes: the rows the job reads go with it.
CWordListDlg::~CWordListDlg() { m_job.Stop(); }

void CWordListDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_LIST_WORDS, m_btnListWords);
    DDX_Control(pDX, IDC_INSERT_WORDS, m_btnInsert);
    DDX_Control(pDX, IDC_WORD_ROWS, m_listWords);
    DDX_Text(pDX, IDC_WORD_PREFIX, m_strPrefix);
}

BOOL CWordListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listWords.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_listWords.ModifyStyle(0, LVS_SHOWSELALWAYS);
    // A heading is shown whole, however long the language's word for it: the column holds its
    // text, the header's margins (three edges on each side) and an edge more on each side.
    static const struct { UINT heading; int width; } columns[] = {{IDS_WORD_COLUMN_COUNT, 70}, {IDS_WORD_COLUMN_WORD, 217}};
    const int padding = 8 * ::GetSystemMetrics(SM_CXEDGE);
    for (int i = 0; i < 2; ++i) {
        CString heading;
        heading.LoadString(columns[i].heading);
        const int needed = static_cast<int>(m_listWords.SendMessage(LVM_GETSTRINGWIDTHA, 0, (LPARAM)(const char*)heading)) + padding;
        m_listWords.InsertColumn(i, heading, LVCFMT_LEFT, std::max(columns[i].width, needed));
    }
    m_btnListWords.EnableWindow(FALSE);
    m_btnInsert.EnableWindow(FALSE);
    // Over the window it belongs to.
    if (HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER)) CenterWindow(CWnd::FromHandle(hOwner));
    return TRUE;
}

void CWordListDlg::OnCancel() {
    // Closed while its own request (or a box) is awaited further down the stack: the request
    // gives up and the dialog goes once the stack has unwound.
    if (fw::CloseWhenNotModal(m_hWnd)) return;
    // The view destroys this dialog and its drop targets.
    if (m_pView) m_pView->CloseWordList();
}

void CWordListDlg::OnPrefixChanged() {
    UpdateData(TRUE);
    UpdateListButton();
}

void CWordListDlg::UpdateListButton() { m_btnListWords.EnableWindow(!m_strPrefix.IsEmpty() && !IsWorking()); }

void CWordListDlg::OnHelp() {
    if (CWinApp* pApp = AfxGetApp()) pApp->WinHelp(kHelpContext, HELP_CONTEXT);
}

// ------------------------------------------------------------------ listing

CString CWordListDlg::CleanPrefix(const CString& prefix) {
    CString cleaned = prefix;
    cleaned.Remove('?');
    cleaned.Remove('*');
    return cleaned;
}

CString CWordListDlg::FormatRequest(const std::vector<CollectionRecord>& collections, const CString& prefix) {
    int count = 0;
    CString names;
    for (const CollectionRecord& c : collections) {
        if (c.selected != 1) continue;
        ++count;
        names += c.name;
        names += ";";
    }
    CString format, text;
    format.LoadString(IDS_REQ_WORD_LIST);
    text.Format(format, count, (const char*)names, (const char*)prefix, "");
    return text;
}

void CWordListDlg::OnListWords() {
    // One listing or sort at a time: a click meanwhile is refused.
    if (IsWorking()) return;
    m_bRequesting = true;
    UpdateListButton();
    CWnd* pCancel = GetDlgItem(IDCANCEL);
    if (pCancel) pCancel->EnableWindow(FALSE);
    std::unique_ptr<CServerRequest> request;
    const char* reply = nullptr;
    int length = 0;
    bool replied = RequestWords(request, &reply, &length);
    if (pCancel) pCancel->EnableWindow(TRUE);
    m_bRequesting = false;
    // A dialog closed meanwhile goes once this returns: it has nothing more to say.
    if (fw::IsCloseKept(m_hWnd)) return;
    // A request that failed or found nothing leaves no rows of an earlier prefix behind.
    DeleteRows();
    m_btnInsert.EnableWindow(FALSE);
    if (replied) {
        StartReading(std::move(request), reply, length);
    } else {
        UpdateListButton();
        EndListing(0);
    }
}

bool CWordListDlg::RequestWords(std::unique_ptr<CServerRequest>& request, const char** ppReply, int* pLength) {
    CWaitCursor wait;
    fw::WaitOwner mine(m_hWnd);
    UpdateData(TRUE);
    m_strPrefix = CleanPrefix(m_strPrefix);
    SetDlgItemText(IDC_WORD_PREFIX, m_strPrefix);
    ::SendDlgItemMessageA(m_hWnd, IDC_WORD_PREFIX, EM_SETSEL, m_strPrefix.GetLength(), m_strPrefix.GetLength());
    if (m_strPrefix.IsEmpty()) return false;
    static const std::vector<CollectionRecord> none;
    CString text = FormatRequest(m_pCollections ? *m_pCollections : none, m_strPrefix);
    request.reset(CreateServerRequest(text));
    char* reply = nullptr;
    int length = 0;
    if (request && request->Execute() == REQ_OK) length = request->GetResult(&reply);
    if (!reply || length <= 0) return false;
    *ppReply = reply;
    *pLength = length;
    return true;
}

void CWordListDlg::StartReading(std::unique_ptr<CServerRequest> request, const char* reply, int nLength) {
    m_pReading = std::move(request);
    m_read.clear();
    m_work = Work::Reading;
    m_job.Start(m_hWnd, kJobEnded, [this, reply, nLength] { ParseWords(reply, nLength, m_read, &m_job); });
    UpdateListButton();
}

void CWordListDlg::StartSorting(int nColumn) {
    m_order.clear();
    m_work = Work::Sorting;
    // The words compare in this thread's locale, wherever the keys are made.
    const LCID locale = GetThreadLocale();
    const CWindowJob* job = &m_job;
    auto check = [job] { job->Check(); };
    m_job.Start(m_hWnd, kJobEnded, [this, nColumn, locale, check] {
        if (nColumn == 0)
            m_order = m_rows.OrderBy([](const WordRow& row) { return row.occurrences; }, check);
        else
            m_order = m_rows.OrderByBytes([locale](const WordRow& row, char* key, int nSize) {
                return WordSortKey(row.word, key, nSize, locale);
            }, check);
    });
    UpdateListButton();
}

void CWordListDlg::OnJobEnd(WPARAM wParam) {
    if (!m_job.End(wParam)) return;
    const bool noMemory = m_job.RanOutOfMemory();
    if (m_work == Work::Reading) {
        // Out of memory the rows read so far are listed.
        m_rows.Assign(std::move(m_read));
        m_read = std::vector<WordRow>();
        m_pReading.reset();
        m_rows.Show();
        UpdateListButton();
        if (noMemory) ReportNoMemory(std::bad_alloc(), "WordListDlg", __LINE__);
        EndListing(m_rows.Count());
        return;
    }
    std::vector<uint32_t> order = std::move(m_order);
    m_order = std::vector<uint32_t>();
    UpdateListButton();
    // Out of memory the rows stay as they were.
    if (noMemory) ReportNoMemory(std::bad_alloc(), "WordListDlg", __LINE__);
    else m_rows.Arrange(order);
}

void CWordListDlg::EndListing(int nRows) {
    if (nRows == 0) AfxMessageBox(IDS_NO_WORDS, MB_OK | MB_ICONINFORMATION);
    if (m_listWords.GetItemCount() > 0) {
        m_listWords.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_btnInsert.EnableWindow(TRUE);
    } else {
        m_btnInsert.EnableWindow(FALSE);
    }
}

void CWordListDlg::DeleteRows() { m_rows.Clear(); }

void CWordListDlg::ParseWords(const char* reply, int nLength, std::vector<WordRow>& rows, const CWindowJob* pJob) {
    // Room for the most rows the reply can hold, in one piece; where that much cannot be had the
    // rows grow as they come.
    try {
        rows.reserve(rows.size() + MostTwoCellRows(nLength));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // One pass over the reply: row numbers have no limit, and no row is looked for twice.
    // The cells are read where they lie, no copy made of a row or a cell.
    CHTMLRowReader reader(reply, nLength);
    const char *rowStart, *rowEnd;
    for (size_t n = 0; reader.NextRow(&rowStart, &rowEnd); ++n) {
        if (pJob && n % 4096 == 0) pJob->Check();
        const char *word, *wordEnd, *count, *countEnd;
        // A row without a word, or whose count cannot be read, is damaged: that row is left
        // out, the others stay.
        if (!FindCellIn(rowStart, rowEnd, 1, &word, &wordEnd) || word == wordEnd ||
            !FindCellIn(rowStart, rowEnd, 2, &count, &countEnd))
            continue;
        int32_t occurrences = 0;
        if (!ReadReplyCount(count, static_cast<size_t>(countEnd - count), &occurrences)) continue;
        WordRow row;
        const size_t length = std::min(static_cast<size_t>(wordEnd - word), sizeof row.word - 1);
        memcpy(row.word, word, length);
        row.word[length] = '\0';
        row.occurrences = occurrences;
        rows.push_back(row);
    }
}

// ------------------------------------------------------------------ list notifications

LRESULT CWordListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY: {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (pNMHDR && pNMHDR->idFrom == IDC_WORD_ROWS && OnListNotify(pNMHDR, &result)) return result;
        break;
    }
    case kJobEnded:
        OnJobEnd(wParam);
        return 0;
    case WM_SETCURSOR:
        // Work under way behind a window that still takes input.
        if (m_job.IsRunning()) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        m_job.Stop();
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CWordListDlg::OnListNotify(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (m_rows.OnNotify(pNMHDR, pResult)) return TRUE;
    switch (pNMHDR->code) {
    case LVN_COLUMNCLICK:
        // One sort at a time, and none while words are asked for or read: a click meanwhile is
        // refused.
        if (!IsWorking()) StartSorting(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem == 0 ? 0 : 1);
        return TRUE;
    case LVN_BEGINDRAG: {
        auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        BeginDrag(info->iItem);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int CWordListDlg::WordSortKey(const char* word, char* key, int nSize, LCID locale) {
    // The key of the word in wide characters: the same key as of its narrow text, made in a
    // fraction of the time, which counts for a list of hundreds of thousands of words. A word
    // longer than a row's is cut there, as the row cuts it.
    const int length = static_cast<int>(strnlen(word, kWordSize - 1));
    wchar_t wide[kWordSize];
    int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, word, length, wide, kWordSize - 1) : 0;
    if (n > 0 || length == 0) {
        wide[n] = L'\0';
        n = LCMapStringW(locale, LCMAP_SORTKEY | NORM_IGNORECASE, wide, -1, reinterpret_cast<wchar_t*>(key), nSize);
    }
    if (n > 0) return n - 1;   // without the key's terminating zero
    // No key to be had: the word's own bytes.
    n = static_cast<int>(strnlen(word, static_cast<size_t>(nSize)));
    memcpy(key, word, static_cast<size_t>(n));
    return n;
}

void CWordListDlg::WordCellText(const WordRow& row, int nColumn, char* text, int nSize) {
    if (nColumn != 0) {
        lstrcpynA(text, row.word, nSize);
        return;
    }
    char count[24];
    wsprintfA(count, "%0ld", row.occurrences);
    lstrcpynA(text, count, nSize);
}

void CWordListDlg::BeginDrag(int nRow) {
    if (nRow < 0) return;
    const WordRow* row = m_rows.At(nRow);
    if (!row) return;
    HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, kWordSize);
    if (!hText) return;
    if (char* p = static_cast<char*>(::GlobalLock(hText))) {
        lstrcpynA(p, row->word, kWordSize);
        ::GlobalUnlock(hText);
    }
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, hText);
    source.DoDragDrop(DROPEFFECT_COPY);
    source.Empty();
}

// ------------------------------------------------------------------ insertion

void CWordListDlg::OnInsertWords() {
    if (!m_pView) return;
    for (int row = m_listWords.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_listWords.GetNextItem(row, LVNI_SELECTED)) {
        const WordRow* word = m_rows.At(row);
        if (!word) continue;
        if (!m_pView->InsertWord(word->word)) {
            ::MessageBeep(MB_ICONASTERISK);
            AfxMessageBox(IDS_FORM_FULL, MB_OK | MB_ICONINFORMATION);
            break;
        }
    }
}

// ------------------------------------------------------------------ drop targets

bool ReadDroppedText(COleDataObject* pDataObject, CString& text) {
    if (!pDataObject) return false;
    HGLOBAL hData = pDataObject->GetGlobalData(CF_TEXT);
    if (!hData) return false;
    bool ok = false;
    SIZE_T size = ::GlobalSize(hData);
    if (const char* p = static_cast<const char*>(::GlobalLock(hData))) {
        // A block need not hold a NUL: no byte beyond its size is read.
        text = CString(p, (int)strnlen(p, size));
        ::GlobalUnlock(hData);
        ok = true;
    }
    ::GlobalFree(hData);
    return ok;
}

DROPEFFECT CEditDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, POINT) {
    if (!pDataObject || !pDataObject->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CEditDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point) {
    return OnDragEnter(pWnd, pDataObject, dwKeyState, point);
}

BOOL CEditDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT, POINT) {
    CString text;
    if (!pWnd || !ReadDroppedText(pDataObject, text)) return FALSE;
    DWORD start = 0, end = 0;
    pWnd->SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    int length = (int)pWnd->SendMessage(EM_LINELENGTH, 0);
    CString insertion = text;
    if (start == end && length > 0) {
        // Into text: the word stands apart from its neighbours. The drop point is not used.
        if (start > 0) insertion = " " + insertion;
        if ((int)start < length) insertion += " ";
    }
    pWnd->SendMessage(EM_REPLACESEL, FALSE, (LPARAM)(const char*)insertion);
    return TRUE;
}

BOOL CEditAppendDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT, POINT) {
    CString text;
    if (!pWnd || !ReadDroppedText(pDataObject, text)) return FALSE;
    CString line;
    pWnd->GetWindowText(line);
    if (!line.IsEmpty()) line += " ";
    line += text;
    pWnd->SetWindowText(line);
    return TRUE;
}
