// CWordListDlg: the browser view's modeless word list. The user types the beginning of a word;
// the dialog asks the search service for the words of the chosen collections that begin with it
// and lists them with their number of occurrences; the chosen words go into the search form or
// the query line with Insert, or by dragging one onto an edit (CEditDropTarget,
// CEditAppendDropTarget).
#pragma once
#include "framework.h"
#include "CollectionRecord.h"
#include "ListRows.h"
#include <vector>

class CTessBrowserView;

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

    // Asks for the words that begin with the prefix; the number of listed rows, 0 when the
    // request failed or found nothing (the list is then empty).
    int RequestWords();
    // Replaces the rows with those of a reply and lists them; the number of rows.
    int ParseWords(const char* reply, int nLength);
    // Appends a row; the list shows it once the reply has been read.
    void AddWord(const WordRow& row);
    void DeleteRows();
    // The request text for the prefix and the chosen collections.
    static CString FormatRequest(const std::vector<CollectionRecord>& collections, const CString& prefix);
    // The prefix without "?" and "*".
    static CString CleanPrefix(const CString& prefix);
    static void WordCellText(const WordRow& row, int nColumn, char* text, int nSize);
    // The key by which the words (their first 99 characters, as a row keeps them) sort as
    // lstrcmpi orders them (letter case aside), written into a buffer of nSize bytes; its length.
    // Keys compared byte by byte give that order, each word's key made once instead of at every
    // comparison.
    static int WordSortKey(const char* word, char* key, int nSize);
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
