#include "CollectionBrowserDlg.h"
#include "resource.h"

CCollectionBrowserDlg::CCollectionBrowserDlg(CWnd* pParent) : CDialog(IDD_COLLECTIONS, pParent) {}

void CCollectionBrowserDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_COLLECTION_LIST, m_listCollections);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Text(pDX, IDC_SERVER_MESSAGE, m_strServerMessage);
}

BOOL CCollectionBrowserDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_btnOK.EnableWindow(FALSE);
    return TRUE;
}
