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

BEGIN_MESSAGE_MAP(CWordListDlg, CDialog)
    ON_EN_CHANGE(IDC_WORD_PREFIX, OnPrefixChanged)
    ON_BN_CLICKED(IDC_LIST_WORDS, OnListWords)
    ON_BN_CLICKED(IDC_INSERT_WORDS, OnInsertWords)
    ON_BN_CLICKED(IDC_WORD_LIST_HELP, OnHelp)
END_MESSAGE_MAP()

namespace {

const int kHelpContext = 66;
const int kWordSize = 100;   // the dragged block and a row's word, NUL included

} // namespace

CWordListDlg::CWordListDlg(CTessBrowserView* pView, const std::vector<CollectionRecord>* pCollections)
    : CDialog(IDD_WORD_LIST, pView), m_pView(pView), m_pCollections(pCollections) {}

CWordListDlg::~CWordListDlg() = default;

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
    CString heading;
    heading.LoadString(IDS_WORD_COLUMN_COUNT);
    m_listWords.InsertColumn(0, heading, LVCFMT_LEFT, 70);
    heading.LoadString(IDS_WORD_COLUMN_WORD);
    m_listWords.InsertColumn(1, heading, LVCFMT_LEFT, 217);
    m_btnListWords.EnableWindow(FALSE);
    m_btnInsert.EnableWindow(FALSE);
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
    m_btnListWords.EnableWindow(!m_strPrefix.IsEmpty());
}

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
    CWnd* pCancel = GetDlgItem(IDCANCEL);
    if (pCancel) pCancel->EnableWindow(FALSE);
    int rows = RequestWords();
    if (pCancel) pCancel->EnableWindow(TRUE);
    // A dialog closed meanwhile goes once this returns: it has nothing more to say.
    if (fw::IsCloseKept(m_hWnd)) return;
    if (rows == 0) AfxMessageBox(IDS_NO_WORDS, MB_OK | MB_ICONINFORMATION);
    if (m_listWords.GetItemCount() > 0) {
        m_listWords.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_btnInsert.EnableWindow(TRUE);
    } else {
        m_btnInsert.EnableWindow(FALSE);
    }
}

int CWordListDlg::RequestWords() {
    CWaitCursor wait;
    fw::WaitOwner mine(m_hWnd);
    UpdateData(TRUE);
    m_strPrefix = CleanPrefix(m_strPrefix);
    SetDlgItemText(IDC_WORD_PREFIX, m_strPrefix);
    ::SendDlgItemMessageA(m_hWnd, IDC_WORD_PREFIX, EM_SETSEL, m_strPrefix.GetLength(), m_strPrefix.GetLength());
    if (m_strPrefix.IsEmpty()) {
        OnPrefixChanged();
        return 0;
    }
    static const std::vector<CollectionRecord> none;
    CString text = FormatRequest(m_pCollections ? *m_pCollections : none, m_strPrefix);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    int rows = 0;
    char* reply = nullptr;
    int length = 0;
    if (request && request->Execute() == REQ_OK) length = request->GetResult(&reply);
    // A request that failed or found nothing leaves no rows of an earlier prefix behind.
    if (reply && length > 0) rows = ParseWords(reply, length);
    else DeleteRows();
    return rows;
}

void CWordListDlg::DeleteRows() { m_rows.Clear(); }

int CWordListDlg::ParseWords(const char* reply, int nLength) {
    DeleteRows();
    try {
        m_rows.Reserve(MostTwoCellRows(nLength));
        // One pass over the reply: row numbers have no limit, and no row is looked for twice.
        // The cells are read where they lie, no copy made of a row or a cell.
        CHTMLRowReader rows(reply, nLength);
        const char *rowStart, *rowEnd;
        while (rows.NextRow(&rowStart, &rowEnd)) {
            const char *word, *wordEnd, *count, *countEnd;
            if (!FindCellIn(rowStart, rowEnd, 1, &word, &wordEnd) || word == wordEnd ||
                !FindCellIn(rowStart, rowEnd, 2, &count, &countEnd) || count == countEnd)
                break;
            // A count that cannot be read is damaged: that row is left out, the others stay.
            int32_t occurrences = 0;
            if (!ReadReplyCount(count, static_cast<size_t>(countEnd - count), &occurrences)) continue;
            WordRow row;
            const size_t length = std::min(static_cast<size_t>(wordEnd - word), sizeof row.word - 1);
            memcpy(row.word, word, length);
            row.word[length] = '\0';
            row.occurrences = occurrences;
            AddWord(row);
        }
    } catch (const std::bad_alloc& e) {
        m_rows.Show();
        ReportNoMemory(e, "WordListDlg", __LINE__);
        return m_rows.Count();
    }
    m_rows.Show();
    return m_rows.Count();
}

void CWordListDlg::AddWord(const WordRow& row) { m_rows.Append(row); }

// ------------------------------------------------------------------ list notifications

LRESULT CWordListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (pNMHDR && pNMHDR->idFrom == IDC_WORD_ROWS && OnListNotify(pNMHDR, &result)) return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CWordListDlg::OnListNotify(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (m_rows.OnNotify(pNMHDR, pResult)) return TRUE;
    switch (pNMHDR->code) {
    case LVN_COLUMNCLICK: {
        try {
            if (reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem == 0)
                m_rows.SortBy([](const WordRow& row) { return row.occurrences; });
            else
                m_rows.SortByBytes([](const WordRow& row, char* key, int nSize) { return WordSortKey(row.word, key, nSize); });
        } catch (const std::bad_alloc& e) {
            ReportNoMemory(e, "WordListDlg", __LINE__);
        }
        return TRUE;
    }
    case LVN_BEGINDRAG: {
        auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        BeginDrag(info->iItem);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int CWordListDlg::WordSortKey(const char* word, char* key, int nSize) {
    // The key of the word in wide characters: the same key as of its narrow text, made in a
    // fraction of the time, which counts for a list of hundreds of thousands of words. A word
    // longer than a row's is cut there, as the row cuts it.
    const int length = static_cast<int>(strnlen(word, kWordSize - 1));
    wchar_t wide[kWordSize];
    int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, word, length, wide, kWordSize - 1) : 0;
    if (n > 0 || length == 0) {
        wide[n] = L'\0';
        n = LCMapStringW(GetThreadLocale(), LCMAP_SORTKEY | NORM_IGNORECASE, wide, -1, reinterpret_cast<wchar_t*>(key), nSize);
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
