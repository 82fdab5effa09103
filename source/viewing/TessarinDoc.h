// CTessarinDoc: one PDF document opened from the result list. It keeps its own copy of the
// listed record and owns the viewer that shows the document (in its window, or in the viewer
// program for the temporary document of the external viewer).
#pragma once
#include "framework.h"
#include "DocumentRecord.h"
#include "Viewer.h"
#include <memory>

class CTessBrowserView;

class CTessarinDoc : public CDocument {
    DECLARE_DYNCREATE(CTessarinDoc)
public:
    CTessarinDoc();
    ~CTessarinDoc() override;

    // The title is the record's number, one blank and its title, whatever the framework offers.
    void SetTitle(const char* lpszTitle) override;
    BOOL OnNewDocument() override;
    // Copies the application's current record (without its hit list), takes the document key
    // as the path and makes the viewer; FALSE when no viewer was made.
    BOOL OnOpenDocument(const char* lpszPathName) override;
    virtual int SetPathFromRecord();

    // The name joins the application's temporary files, deleted when the program ends.
    void AddTempFile(const char* lpszFileName);
    // The browser view, found once and kept; message 5123 when there is none.
    CTessBrowserView* GetBrowserView();

    void OnNextDocument();
    void OnUpdateNextDocument(CCmdUI* pCmdUI);
    void OnPreviousDocument();
    void OnUpdatePreviousDocument(CCmdUI* pCmdUI);
    // The document information of the document's own record, over the browser view.
    void OnDocumentInfo();
    // The search-occurrences window for the document's own record and the browser view's query
    // without its category filter.
    void OnShowOccurrences();
    void OnUpdateShowOccurrences(CCmdUI* pCmdUI);
    void OnWordList();
    void OnUpdateWordList(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CViewer> m_pViewer;
    CString m_strPath;
    CTessBrowserView* m_pBrowserView = nullptr;
    std::unique_ptr<DocumentRecord> m_pRecord;

private:
    // The browser view without a message when there is none (for update handlers, which run
    // whenever the program is idle).
    CTessBrowserView* findBrowserView();
    // Hands the command, or its update, to the browser view's own handler.
    void routeToBrowser(UINT nID);
    void updateFromBrowser(CCmdUI* pCmdUI);
};
