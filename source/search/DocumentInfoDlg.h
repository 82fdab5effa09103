// CDocumentInfoDlg: the properties of one listed document, its page count and categories asked
// for afresh from the search service.
#pragma once
#include "framework.h"
#include "DocumentRecord.h"

class CDocumentInfoDlg : public CDialog {
public:
    // The record is read at once and not kept.
    CDocumentInfoDlg(CWnd* pParent, const DocumentRecord& record);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Asks for the document's page count and categories; 1 when a reply filled them. When memory
    // runs out, message 5040 says where and the dialog shows what it had.
    int FetchDetails();
    // Takes the page count and categories from the reply; 0 after message 5040 when no memory
    // was left for them (the values read so far stay).
    int ReadDetails(const char* reply, int length);

    CString m_strTitle;
    CString m_strNumber;
    CString m_strRevision;
    CString m_strPages;
    CString m_strKey;
    CString m_strCollection;
    CString m_strAddress;
    CString m_strCategories;
};

// The category lines of the document information: "Product=...", "Function=..." and
// "Type=..." from row 1, columns 3 to 5 of the reply, each ended by CR LF.
CString DocumentCategoryLines(const CString& reply);
