/*
 * Opens one document from the application's current record. The record is copied, its key becomes
 * the path, and the viewer the settings choose is made from the path name. The next, previous and
 * word-list commands go to the browser view's own handlers, and their menu states come from it.
 * The occurrences and information commands work on the document's own copy of the record. The
 * browser view is looked up through the application once and kept in m_pBrowserView. On
 * destruction the viewer is closed before the record is freed.
 */
#include "TessarinDoc.h"
#include "DocumentInfoDlg.h"
#include "MainFrm.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "resource.h"
#include <cstring>
#include <new>

IMPLEMENT_DYNCREATE(CTessarinDoc, CDocument)

BEGIN_MESSAGE_MAP(CTessarinDoc, CDocument)
    ON_COMMAND(ID_NEXT_DOCUMENT, OnNextDocument)
    ON_UPDATE_COMMAND_UI(ID_NEXT_DOCUMENT, OnUpdateNextDocument)
    ON_COMMAND(ID_PREVIOUS_DOCUMENT, OnPreviousDocument)
    ON_UPDATE_COMMAND_UI(ID_PREVIOUS_DOCUMENT, OnUpdatePreviousDocument)
    ON_COMMAND(ID_DOCUMENT_INFO, OnDocumentInfo)
    ON_COMMAND(ID_OCCURRENCES, OnShowOccurrences)
    ON_COMMAND(ID_OCCURRENCES_OF_DOCUMENT, OnShowOccurrences)
    ON_UPDATE_COMMAND_UI(ID_OCCURRENCES, OnUpdateShowOccurrences)
    ON_COMMAND(ID_WORD_LIST, OnWordList)
    ON_UPDATE_COMMAND_UI(ID_WORD_LIST, OnUpdateWordList)
END_MESSAGE_MAP()

CTessarinDoc::CTessarinDoc() = default;

CTessarinDoc::~CTessarinDoc() {
    // The viewer is closed and destroyed while the record still exists, because a viewer's
    // FetchHighlightFile reads its document's record.
    if (m_pViewer) {
        m_pViewer->Close();
        m_pViewer.reset();
    }
    if (m_pRecord) {
        m_pRecord->FreeHitData();
        m_pRecord.reset();
    }
}

void CTessarinDoc::SetTitle(const char*) {
    CString title;
    // With no record the title is empty; the framework's lpszTitle is never used.
    if (m_pRecord) title.Format("%s %s", m_pRecord->DocumentNumber, m_pRecord->DocumentTitle);
    CDocument::SetTitle(title);
}

BOOL CTessarinDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

BOOL CTessarinDoc::OnOpenDocument(const char* lpszPathName) {
    CTessarinApp* pApp = GetTessarinApp();
    try {
        // A copy never takes the hit list along: the listed record keeps it.
        m_pRecord.reset(new DocumentRecord(pApp->m_currentRecord));
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
        return FALSE;
    }
    SetPathFromRecord();
    // When the settings pick the hosted plug-in, the path name chooses the plug-in module. A
    // failed viewer leaves the copied record in place, and the open fails.
    m_pViewer.reset(CreateViewer(lpszPathName));
    return m_pViewer != nullptr;
}

int CTessarinDoc::SetPathFromRecord() {
    // No record gives an empty path, and the result is 1 either way.
    m_strPath = m_pRecord ? m_pRecord->VdkVgwKey : "";
    return 1;
}

void CTessarinDoc::AddTempFile(const char* lpszFileName) { GetTessarinApp()->AddTempFile(lpszFileName); }

CTessBrowserView* CTessarinDoc::findBrowserView() {
    // A null downcast is not kept, so the lookup is tried again on the next call. Once found, the
    // pointer is kept for the rest of the document's life.
    if (!m_pBrowserView) m_pBrowserView = DYNAMIC_DOWNCAST(CTessBrowserView, GetTessarinApp()->GetBrowserView());
    return m_pBrowserView;
}

CTessBrowserView* CTessarinDoc::GetBrowserView() {
    if (CTessBrowserView* pView = findBrowserView()) return pView;
    AfxMessageBox(IDS_NO_BROWSER_VIEW, MB_OK | MB_ICONSTOP);
    return nullptr;
}

void CTessarinDoc::routeToBrowser(UINT nID) {
    if (CTessBrowserView* pView = GetBrowserView()) pView->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

void CTessarinDoc::updateFromBrowser(CCmdUI* pCmdUI) {
    CTessBrowserView* pView = findBrowserView();
    // DoUpdate with TRUE disables the item when the browser view has no handler for it.
    if (pView)
        pCmdUI->DoUpdate(pView, TRUE);   // enabled as the browser view's own item would be
    else
        pCmdUI->Enable(FALSE);
}

void CTessarinDoc::OnNextDocument() { routeToBrowser(ID_NEXT_DOCUMENT); }
void CTessarinDoc::OnUpdateNextDocument(CCmdUI* pCmdUI) { updateFromBrowser(pCmdUI); }
void CTessarinDoc::OnPreviousDocument() { routeToBrowser(ID_PREVIOUS_DOCUMENT); }
void CTessarinDoc::OnUpdatePreviousDocument(CCmdUI* pCmdUI) { updateFromBrowser(pCmdUI); }
void CTessarinDoc::OnDocumentInfo() {
    if (!m_pRecord) return;
    // When there is no browser view, the message box is shown first and the dialog gets a null
    // parent.
    CDocumentInfoDlg dialog(GetBrowserView(), *m_pRecord);
    dialog.DoModal();
}

void CTessarinDoc::OnShowOccurrences() {
    CTessBrowserView* pView = GetBrowserView();
    if (!pView || !m_pRecord) return;
    CWaitCursor wait;
    CString query = pView->BuildQuery(0);
    // Nothing is shown when the main window is not a CMainFrame.
    if (CMainFrame* pFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd())) pFrame->ShowSearchOccurrences(m_pRecord.get(), query);
}

void CTessarinDoc::OnUpdateShowOccurrences(CCmdUI* pCmdUI) {
    CTessBrowserView* pView = findBrowserView();
    // Enabled only when a browser view exists and its status has text terms; unlike
    // GetBrowserView, no message box is shown here.
    pCmdUI->Enable(pView && pView->m_status.HasTextTerms());
}

void CTessarinDoc::OnWordList() { routeToBrowser(ID_WORD_LIST); }
void CTessarinDoc::OnUpdateWordList(CCmdUI* pCmdUI) { updateFromBrowser(pCmdUI); }
