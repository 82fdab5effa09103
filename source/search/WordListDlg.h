// CWordListDlg: the browser view's modeless word list. The user types the beginning of a word;
// the dialog asks the search service for the words of the chosen collections that begin with it
// and lists them with their number of occurrences; the chosen words go into the search form or
// the query line with Insert, or by dragging one onto an edit (CEditDropTarget,
// CEditAppendDropTarget).
#pragma once
#include "framework.h"
#include "CollectionRecord.h"
#include "ListRows.h"
#include "WindowJob.h"
#include <memory>
#include <vector>

class CTessBrowserView;
class CServerRequest;

struct WordRow {
    long occurrences = 0;
    char word[100] = {};   // at most 99 characters
};

class CWordListDlg : public CDialog {
public:
    CWordListDlg(CTessBrowserView* pView, const std::vector<CollectionRecord>* pCollections);
    ~CWordListDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnPrefixChanged();
    void OnListWords();
    void OnInsertWords();
    void OnHelp();
    // The list's texts, drag and sorting; FALSE for a notification it leaves to the default.
    BOOL OnListNotify(NMHDR* pNMHDR, LRESULT* pResult);

    // Whether words are being asked for, read or sorted: a List or a click on a heading is
    // refused meanwhile.
    bool IsWorking() const { return m_bRequesting || m_job.IsRunning(); }

    // Asks for the words that begin with the prefix: true, with the request that holds the
    // reply, when there is a reply to read; false when the prefix is empty once cleaned or the
    // request failed or found nothing.
    bool RequestWords(std::unique_ptr<CServerRequest>& request, const char** ppReply, int* pLength);
    // Appends the rows of a reply to rows: a row whose word is empty or whose count cannot be
    // read is left out, and the rows behind it are read all the same. A word keeps its first 99
    // characters. Calls the job's Check now and then (when one is given). Throws std::bad_alloc
    // when memory runs out, the rows read so far staying.
    static void ParseWords(const char* reply, int nLength, std::vector<WordRow>& rows, const CWindowJob* pJob = nullptr);
    void DeleteRows();
    // The request text for the prefix and the chosen collections.
    static CString FormatRequest(const std::vector<CollectionRecord>& collections, const CString& prefix);
    // The prefix without "?" and "*".
    static CString CleanPrefix(const CString& prefix);
    static void WordCellText(const WordRow& row, int nColumn, char* text, int nSize);
    // The key by which the words (their first 99 characters, as a row keeps them) sort as
    // lstrcmpi orders them (letter case aside) in the locale, written into a buffer of nSize
    // bytes; its length. Keys compared byte by byte give that order, each word's key made once
    // instead of at every comparison.
    static int WordSortKey(const char* word, char* key, int nSize, LCID locale);
    static int WordSortKey(const char* word, char* key, int nSize) { return WordSortKey(word, key, nSize, GetThreadLocale()); }
    DECLARE_MESSAGE_MAP()

    CButton m_btnListWords;
    CButton m_btnInsert;
    CListCtrl m_listWords;
    CString m_strPrefix;
    CTessBrowserView* m_pView;
    const std::vector<CollectionRecord>* m_pCollections;
    // The list's rows, kept here: the list (made with LVS_OWNERDATA) asks for their texts.
    CListRows<WordRow> m_rows{m_listWords, WordCellText};

private:
    void BeginDrag(int nRow);
    // The List Words button: enabled when there is a prefix and no work under way.
    void UpdateListButton();
    // Reads the reply's rows on the job's thread; they are listed once read (OnJobEnd).
    void StartReading(std::unique_ptr<CServerRequest> request, const char* reply, int nLength);
    // Sorts the rows by a column on the job's thread; they are put in that order once it is made.
    void StartSorting(int nColumn);
    // The job's end, on this window's thread: its rows listed or put in order.
    void OnJobEnd(WPARAM wParam);
    // The last steps of a listing: the message when nothing was listed, the first row chosen.
    void EndListing(int nRows);

    bool m_bRequesting = false;
    // The job and what it works on: the request whose reply it reads and the rows read, or the
    // order of the rows it makes. The job reads m_rows while it sorts; this thread then changes
    // neither them nor these until the job has ended.
    enum class Work { Reading, Sorting } m_work = Work::Reading;
    std::unique_ptr<CServerRequest> m_pReading;
    std::vector<WordRow> m_read;
    std::vector<uint32_t> m_order;
    CWindowJob m_job;
};

// The drop target of a term edit of the search form: the dropped text goes where the caret is.
class CEditDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, POINT point) override;
};

// The drop target of the query line: the dropped text is appended after a blank.
class CEditAppendDropTarget : public CEditDropTarget {
public:
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, POINT point) override;
};

// The text of a dropped CF_TEXT block: up to its first NUL, never beyond the block's size.
// False when the object offers no text.
bool ReadDroppedText(COleDataObject* pDataObject, CString& text);
