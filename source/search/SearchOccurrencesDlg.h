// CSearchOccurrencesDlg: the modeless window that lists, for one listed document and the current
// query, the pages that hold hits and the number of hits on each, and turns the viewer to the
// page of the chosen row (through the viewer's automation); where the viewer cannot be driven it
// only opens the document. The main frame owns the one window.
#pragma once
#include "framework.h"
#include "DocumentRecord.h"
#include "ListRows.h"

struct OccurrenceRow {
    long page = 0;          // counted from 1, as the reply gives it
    long occurrences = 0;
};

class CSearchOccurrencesDlg : public CDialog {
public:
    CSearchOccurrencesDlg(CWnd* pParent, const DocumentRecord* pRecord, const CString& query);
    ~CSearchOccurrencesDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter: goes to the chosen row's page, as a double click on the row does; the window stays.
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Shows the occurrences of another record, or of the same record again (nothing then).
    void Refresh(const DocumentRecord* pRecord, const CString& query);
    // Asks for the pages; 1 when a reply was read, 0 when the request failed or was empty.
    int RequestOccurrences();
    // Adds the rows of a reply and lists them; the number of rows added, 0 when memory ran out
    // (the rows read until then are listed).
    int ParseOccurrences(const char* reply, int nLength);
    // Appends a row; the list shows it once the reply has been read.
    void AddOccurrence(const OccurrenceRow& row);
    void DeleteRows();
    void GoToOccurrence();
    void OnPrevious();
    void OnNext();
    void OnOpenDocument();
    void OnHelp();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnSizing(UINT fwSide, LPRECT pRect);
    BOOL OnListNotify(NMHDR* pNMHDR, LRESULT* pResult);
    static void OccurrenceCellText(const OccurrenceRow& row, int nColumn, char* text, int nSize);
    DECLARE_MESSAGE_MAP()

    CButton m_btnPrevious;
    CButton m_btnNext;
    CButton m_btnGoTo;
    CListCtrl m_listPages;
    CString m_strCollection;
    CString m_strDocumentNumber;
    int m_nRows = 0;
    CBitmap m_bmpPrevious;
    CBitmap m_bmpNext;
    int m_bAutomation = 0;
    // The window's own copy of the record: the document window that lent it may close first.
    DocumentRecord m_record;
    // The record given last, only to know a refresh for the same record; never read through.
    const void* m_pGivenRecord = nullptr;
    // The list's rows, kept here: the list (made with LVS_OWNERDATA) asks for their texts.
    CListRows<OccurrenceRow> m_rows{m_listPages, OccurrenceCellText};
    CString m_strQuery;

private:
    void TakeRecord(const DocumentRecord* pRecord, const CString& query);
    int CurrentRow() const;
    void SelectRow(int nRow);
    void EnableButtons(BOOL bEnable);
};

// The request text for the pages of a record under a query.
CString FormatOccurrencesRequest(const DocumentRecord& record, const CString& query);
