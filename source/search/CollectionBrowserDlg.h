// CCollectionBrowserDlg: the dialog in which the user chooses the collections to search. It asks
// for the list of collections (and, from a document server, shows the server's message), lists
// them, and on OK marks the chosen ones; the browser view then copies the whole list.
#pragma once
#include "framework.h"
#include "CollectionRecord.h"
#include <vector>

class CCollectionBrowserDlg : public CDialog {
public:
    explicit CCollectionBrowserDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The server's message in the edit control; 1 when the server gave one.
    int ShowServerMessage();
    // Asks for the collection list ("5270", else "5230") and lists it; 0 when no list came or
    // none of it could be read. Running out of memory while a reply is copied is reported
    // (5040) and gives 1 with what was listed.
    int ListCollections();
    int RequestCollections();
    // Lists the records of a reply of nLength bytes and chooses again the collections chosen
    // last; 0, after saying so, when no record could be read. When memory runs out, that is
    // reported and what was listed so far stays.
    int ParseCollections(const char* reply, int nLength);
    void AddCollection(const CollectionRecord& record);
    void PreselectChosenCollections();
    // Whether the selection may be taken (and OK enabled accordingly); false, with OK left as it
    // was, when anything inside fails.
    BOOL UpdateOK();
    BOOL EnableOK();

    void OnHelpButton();
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    std::vector<CollectionRecord> m_collections;   // every record of the reply, in reply order
    CListCtrl m_listCollections;
    CButton m_btnOK;
    CString m_strServerMessage;
    BYTE m_bLimitWarned = 0;
    int m_bWithDescriptions = 0;
};
