/*
 * Fills the document-information dialog. Title, number, revision, key, collection and address are
 * copied from the record at construction. OnInitDialog hides the address in local mode and then
 * asks the server for the page count and categories. ReadDetails reads them from row 1 of the
 * reply, and only a complete success pushes them into the controls.
 */
#include "DocumentInfoDlg.h"
#include "HTMLParser.h"
#include "MemoryReport.h"
#include "ServerRequest.h"
#include "TessarinApp.h"
#include "resource.h"
#include <memory>
#include <new>

CDocumentInfoDlg::CDocumentInfoDlg(CWnd* pParent, const DocumentRecord& record)
    : CDialog(IDD_DOCUMENT_INFO, pParent), m_strTitle(record.DocumentTitle), m_strNumber(record.DocumentNumber),
      m_strRevision(record.DocumentRevision), m_strKey(record.VdkVgwKey), m_strCollection(record.CollectionName),
      m_strAddress(record.CollectionAddress) {}

void CDocumentInfoDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_INFO_TITLE, m_strTitle);
    DDX_Text(pDX, IDC_INFO_NUMBER, m_strNumber);
    DDX_Text(pDX, IDC_INFO_REVISION, m_strRevision);
    DDX_Text(pDX, IDC_INFO_PAGES, m_strPages);
    DDX_Text(pDX, IDC_INFO_KEY, m_strKey);
    DDX_Text(pDX, IDC_INFO_COLLECTION, m_strCollection);
    DDX_Text(pDX, IDC_INFO_ADDRESS, m_strAddress);
    DDX_Text(pDX, IDC_INFO_CATEGORIES, m_strCategories);
}

BOOL CDocumentInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A local library's documents come from no server: their address is a placeholder.
    CTessarinApp* pApp = GetTessarinApp();
    if (pApp && pApp->m_prefs.m_nDataSrc == 1)
        for (int id : {IDC_INFO_ADDRESS_LABEL, IDC_INFO_ADDRESS}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    FetchDetails();
    return TRUE;
}

CString DocumentCategoryLines(const CString& reply) {
    CHTMLParser parser;
    const UINT labels[] = {IDS_LABEL_PRODUCT, IDS_LABEL_FUNCTION, IDS_LABEL_TYPE};
    CString lines;
    for (int i = 0; i < 3; ++i) {
        CString label;
        label.LoadString(labels[i]);
        // Column 3 is Product, 4 is Function and 5 is Type. For example, the first line reads
        // "Product=" followed by the row 1, column 3 cell and CR LF.
        lines += label + "=" + parser.GetCell(reply, 1, static_cast<short>(3 + i)) + "\r\n";
    }
    return lines;
}

int CDocumentInfoDlg::FetchDetails() {
    CWaitCursor wait;
    try {
        CString format, text;
        format.LoadString(IDS_REQ_DOCUMENT_INFO);
        text.Format(format, (const char*)m_strCollection, (const char*)m_strKey);
        std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
        // A missing request object or a failed request gives 0, and the controls keep the values
        // set by the base OnInitDialog.
        if (!request || request->Execute() != 1) return 0;
        char* reply = nullptr;
        int length = request->GetResult(&reply);
        if (length < 1 || !reply || !ReadDetails(reply, length)) return 0;
    } catch (const std::bad_alloc& e) {
        // The dialog still opens, with what it had.
        ReportNoMemory(e, "DocumentInfoDlg", __LINE__);
        return 0;
    }
    // Runs only after a full read, so a failed read shows none of the new values.
    UpdateData(FALSE);
    return 1;
}

int CDocumentInfoDlg::ReadDetails(const char* reply, int length) {
    try {
        // The copy is bounded by length, so the reply needs no terminating NUL.
        CString replyText(reply, length);
        CHTMLParser parser;
        // The page count is taken from row 1, column 2.
        m_strPages = parser.GetCell(replyText, 1, 2);
        m_strCategories = DocumentCategoryLines(replyText);
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "DocumentInfoDlg", __LINE__);
        return 0;
    }
    return 1;
}
