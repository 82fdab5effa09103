// CTessBrowserView: the browser form where collections are chosen, queries written and found
// documents listed. Its duties are spread over a few files: the form and its commands
// (TessBrowserView.cpp), the search run and its worker thread (SearchRun.cpp) and the result
// list (ResultList.cpp).
#pragma once
#include "framework.h"
#include "CollectionRecord.h"
#include "DocumentRecord.h"
#include "FormQuery.h"
#include "ListRows.h"
#include "QueryComboBox.h"
#include "ResultList.h"
#include "ResultStatus.h"
#include "DocumentEventSink.h"
#include <memory>
#include <vector>

class CServerRequest;
class CCategoriesDlg;
class CWordListDlg;
class CEditDropTarget;
class CEditAppendDropTarget;

// What the search worker shares with the user-interface thread. The four events are auto-reset;
// the hand-shake of one page orders every access to the request and its reply (SearchRun.cpp).
struct SearchWorkerBlock {
    HANDLE m_hQuit = nullptr;
    HANDLE m_hStart = nullptr;
    HANDLE m_hDone = nullptr;
    HANDLE m_hRelease = nullptr;
    CServerRequest* m_pRequest = nullptr;   // handed to the worker, which deletes it
    char* m_pszReply = nullptr;             // owned by m_pRequest
    int m_nReplyLength = 0;
    int m_nExecuteResult = 0;               // what the request's Execute returned
    UINT m_nFailureMessage = 0;             // the request's failure message once it has run
    bool m_bCancelled = false;              // the user answered Cancel to the request's question
};

class CTessBrowserView : public CFormView {
    DECLARE_DYNCREATE(CTessBrowserView)
public:
    CTessBrowserView();
    ~CTessBrowserView() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInitialUpdate() override;
    void OnSize(UINT nType, int cx, int cy);

    // ---- form and commands (TessBrowserView.cpp)
    // The collection command: the collection dialog, then the listing of the chosen collections.
    void OnOpenCollections();
    void OnSearch();
    void OnClear();
    // Deletes every row, record and chosen collection and shows the empty status.
    void ClearResults();
    void ResetForm();
    void UpdateControls();
    void BeginBusy();
    void EndBusy();
    void OnNextDocument();
    void OnPreviousDocument();
    void OnUpdateNextDocument(CCmdUI* pCmdUI);
    void OnUpdatePreviousDocument(CCmdUI* pCmdUI);
    void OnDocumentInfo();
    // The query of the form: the full query (with the category filter) for searching, without it
    // for hit lists. Also kept in m_strLastQuery. Empty when the form is empty or refused.
    CString BuildQuery(int withCategories);
    // The form's query together with what became of it (a query, empty, refused).
    FormQuery BuildFormQueryOfView(int withCategories);
    void ReadFieldSelections();
    // The filter text of the category dialog's last OK; empty before collections were opened.
    CString GetCategoryFilter() const;
    // The query of the query line, with or without the category filter; also kept in
    // m_strLastQuery.
    FormQuery BuildQueryFromLine(int withCategories);

    // ---- query helpers (QueryHelpers.cpp)
    void OnCategories();
    void OnUpdateCategories(CCmdUI* pCmdUI);
    void OnOccurrences();
    void OnUpdateOccurrences(CCmdUI* pCmdUI);
    // Shows the record in the search-occurrences window when that window is open; nothing
    // otherwise.
    void RefreshOccurrences(const DocumentRecord* pRecord);
    void OnWordList();
    void OnUpdateWordList(CCmdUI* pCmdUI);
    // Revokes and deletes the drop targets and destroys the word list.
    void CloseWordList();
    // Puts a word of the word list into the query line (query-line mode) or into the first empty
    // term row of the form; false when all four rows hold terms.
    BOOL InsertWord(const char* lpszWord);
    void OnQueryLineMode();
    void OnUpdateQueryLineMode(CCmdUI* pCmdUI);
    // Shows the query line (1) or the four-row form (0).
    void LayoutPanel(BYTE bQueryLineMode);
    void ClearQueryHistory();
    void SetQueryHistorySize(int nSize);
    int CountSelectedCollections() const;
    CString GetFirstSelectedCollection() const;
    // The current row: the first selected row, else the focused row, else -1.
    int GetCurrentRow() const;

    // ---- feedback mail (MailDocument.cpp)
    // Mails a comment on the current row's document through the application's mailer.
    void OnMailDocument();
    void OnUpdateMailDocument(CCmdUI* pCmdUI);
    // The document's name in a mail: the key's file name (after its last backslash, else its
    // last slash, when that stands at index 2 or later), upper-cased.
    static CString MailDocumentName(const char* lpszKey);

    // ---- search run (SearchRun.cpp)
    void RunSearch(int withQuery, int quiet);
    void CountCollectionDocuments();
    int SearchCollection(const CollectionRecord& collection, int withQuery);
    // Ends the search after the user's Cancel at a request's question.
    void endCancelled();
    // A page that is not asked for because the search no longer runs: the list is cut, which
    // the status tells unless a failure is told instead. Returns 0.
    int Stopped();
    static UINT SearchWorkerThread(LPVOID pParam);

    // ---- printing the result list (ResultPrinting.cpp)
    void OnBeginPrinting(HDC hDC, CPrintInfo* pInfo) override;
    void OnPrepareDC(HDC hDC, CPrintInfo* pInfo = nullptr) override;
    void OnPrint(HDC hDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(HDC hDC, CPrintInfo* pInfo) override;
    void OnUpdatePrintResults(CCmdUI* pCmdUI);

    // ---- result list (ResultList.cpp)
    // Lists the records of a reply page of nLength bytes; 1 when it was read, 0 when memory ran
    // out (reported; the records made before stay listed). *pRows gets the rows the page held.
    int ParseResultPage(const char* reply, int nLength, const CollectionRecord& collection, int withQuery,
                        int* pRows = nullptr);
    // Keeps the record and puts its row behind the others; the list shows the page's rows when
    // the page has been read. Throws std::bad_alloc, the record then not kept.
    int AddResultRecord(std::unique_ptr<DocumentRecord> record, int withQuery);
    int InsertResultRow(DocumentRecord* record);
    // Shows the rows added since the last time, and which row the listing has reached: the first
    // rows of a listing at once, later ones together at most five times a second, unless bNow.
    void ShowResultRows(bool bNow);
    // Sorts the rows by the column (a stable sort), the chosen rows staying on their documents;
    // the rows that arrive afterwards go where the same sorts of every row would put them.
    void SortResultRows(int nColumn);
    void DeleteResults();
    // The row of the listed document that the file name or path names, or -1; *out gets its
    // record when given.
    int FindDocumentRow(const char* lpszName, DocumentRecord** out = nullptr);
    // Opens the current row's document and shows it in an open search-occurrences window.
    void OpenSelectedDocument();
    DocumentRecord* GetRowRecord(int nRow) const;
    // The list's texts by callback and its sorting by column header.
    BOOL OnResultListNotify(NMHDR* pNMHDR, LRESULT* pResult);

    // Message-map handlers.
    void OnUpdateOpenCollections(CCmdUI* pCmdUI);
    void OnUpdateServerMessage(CCmdUI* pCmdUI);
    void OnUpdatePreferences(CCmdUI* pCmdUI);
    void OnUpdateDocumentInfo(CCmdUI* pCmdUI);
    void OnListDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
    // A click on the list or a change of a row's state: asks once for OnSettleCurrentRow.
    void OnListRowChanged(NMHDR* pNMHDR, LRESULT* pResult);
    // Once the list's change of selection is complete: a row focused while none is selected is
    // selected, and the buttons follow the current row.
    LRESULT OnSettleCurrentRow(WPARAM, LPARAM);
    // Selects the focused row when no row is selected; false when no row is either.
    bool SelectFocusedRow();
    void OnEditPaste();
    void OnEditCopy();
    void OnEditCut();
    void OnEditUndo();
    void OnConnector1Changed();
    void OnConnector2Changed();
    void OnConnector3Changed();
    void OnField1Changed();
    void OnField2Changed();
    void OnField3Changed();
    void OnField4Changed();
    DECLARE_MESSAGE_MAP()

    CStatic m_staticStatus;
    CButton m_frameLower;
    CStatic m_staticLower;
    CQueryComboBox m_comboQuery;
    CButton m_btnSearch;
    CComboBox m_comboField4, m_comboField3, m_comboField2, m_comboField1;
    CButton m_btnOccurrences;
    CButton m_btnCategories;
    CEdit m_editTerm4, m_editTerm3, m_editTerm2, m_editTerm1;
    CComboBox m_comboConnector3, m_comboConnector1, m_comboConnector2;
    CButton m_btnClear;
    CButton m_btnOpen;
    CListCtrl m_listResults;
    CString m_strConnector1, m_strConnector2, m_strConnector3;
    CString m_strTerm1, m_strTerm2, m_strTerm3, m_strTerm4;
    CString m_strField1, m_strField2, m_strField3, m_strField4;
    CString m_strStatus;
    CString m_strQueryLine;
    CString m_strLastQuery;
    HIMAGELIST m_imageList = nullptr;   // the result list's small images; the list destroys it
    CResultStatus m_status;
    std::vector<std::unique_ptr<DocumentRecord>> m_records;   // the listed documents, in insertion order
    // The rows of the result list (made with LVS_OWNERDATA), in list order: each the record it
    // shows, one of m_records.
    CListRows<DocumentRecord*> m_rows{m_listResults, ResultCellText};
    DWORD m_dwRowsShownAt = 0;   // when the list was last told its rows
    std::vector<CollectionRecord> m_chosenCollections;         // the last collection dialog's list
    std::unique_ptr<CCategoriesDlg> m_pCategoriesDlg;          // made the first time collections are opened
    std::unique_ptr<CFont> m_pFontNormal, m_pFontTitle;   // live from the beginning to the end of printing
    int m_bBusy = 0;
    bool m_bSettlePosted = false;   // OnSettleCurrentRow is asked for and has not run yet
    int m_bRunning = 0;
    std::unique_ptr<CWordListDlg> m_pWordListDlg;
    std::unique_ptr<CEditDropTarget> m_pDropTarget1, m_pDropTarget2, m_pDropTarget3, m_pDropTarget4;
    std::unique_ptr<CEditAppendDropTarget> m_pAppendDropTarget;
    int m_bContinuePrinting = 0;
    int m_nPrintTop = 0;          // device y of the first row on each page
    int m_nLastPrintedRow = -1;
    int m_nTotalDocuments = 0;   // the sum of the document counts, or kUnknownTotal
    BYTE m_bQueryLineMode = 0;
    // Set when a request of the running search failed (as against finding nothing).
    int m_bSearchFailed = 0;
    // What is said of the failed search: the search service's refusal of the query, or 0 for a
    // request that was not answered.
    UINT m_nSearchFailure = 0;
    // Set when the user ended the running search at a request's question (Cancel): it ends
    // without a further word.
    int m_bSearchCancelled = 0;
    // Set when the user stopped the search before its last page: the status says the list is cut.
    int m_bSearchStopped = 0;
    // The columns the user has sorted the list by since the search began, the last one first:
    // rows that arrive later are put in the order those sorts give.
    std::vector<int> m_sortColumns;
    CWinThread* m_pWorker = nullptr;
    SearchWorkerBlock m_worker;

    // ---- document events of the broker (DocumentEventSink.cpp)
    // Advises the sink to a broker object of the view's own (last step of the first update).
    void ConnectDocumentEvents();
    // Unadvises it and lets go of the broker object (view destruction).
    void DisconnectDocumentEvents();
    CDocumentEventSink m_xDocEvents{this};
    IUnknown* m_pBroker = nullptr;
    DWORD m_dwCookie = 0;

private:
    // The NEAR rules of the form.
    void ApplyConnectorRule(int nConnector);
    void ApplyFieldRule(int nField);
    void SelectRow(int nRow);
    void SetToolbarButton(UINT nID, BOOL bEnable);
    void SetMessageText(const char* lpszText);
    void EnableOpenAndOccurrences();
    // Moves the controls under the result list by dy and the lower frame's top edge with them.
    void ShiftLowerPanel(int dy);
    // Places the query line in the lower frame, across the form's first row.
    void PlaceQueryLine();
};
