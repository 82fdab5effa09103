#include "TessarinView.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "TessarinDoc.h"

IMPLEMENT_DYNCREATE(CTessarinView, CView)

BEGIN_MESSAGE_MAP(CTessarinView, CView)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

namespace {
const DWORD kDocumentHelpContext = 10000;
}

CTessarinDoc* CTessarinView::GetDocument() const { return static_cast<CTessarinDoc*>(m_pDocument); }

BOOL CTessarinView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) AfxGetApp()->WinHelp(kDocumentHelpContext, HELP_CONTEXT);
    return CView::PreTranslateMessage(pMsg);
}

void CTessarinView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    CTessarinDoc* pDoc = GetDocument();
    // Open stores the window, so the viewer opens once: on the first activation after the
    // framework has named the document.
    if (pDoc && !pDoc->GetPathName().IsEmpty() && pDoc->m_pViewer && pDoc->m_pViewer->m_hViewWnd != m_hWnd)
        pDoc->m_pViewer->Open(pDoc, m_hWnd);
    SyncResultList();
}

void CTessarinView::OnSize(UINT, int, int) {
    Default();
    CTessarinDoc* pDoc = GetDocument();
    if (pDoc && pDoc->m_pViewer && pDoc->m_pViewer->m_hViewWnd) pDoc->m_pViewer->Resize();
}

// The hosted viewer's window covers the view: it takes the focus the view is given, so that the
// keys and the mouse wheel reach the document.
LRESULT CTessarinView::OnSetFocus(WPARAM, LPARAM) {
    LRESULT result = Default();
    HWND hPlugin = ::GetWindow(m_hWnd, GW_CHILD);
    if (hPlugin && ::IsWindowVisible(hPlugin) && ::IsWindowEnabled(hPlugin)) ::SetFocus(hPlugin);
    return result;
}

void CTessarinView::OnFilePrint() {
    CTessarinDoc* pDoc = GetDocument();
    if (pDoc && pDoc->m_pViewer && pDoc->m_pViewer->m_hViewWnd) pDoc->m_pViewer->Print();
}

void CTessarinView::SyncResultList() {
    CTessBrowserView* pBrowser = DYNAMIC_DOWNCAST(CTessBrowserView, GetTessarinApp()->GetBrowserView());
    if (!pBrowser || !pBrowser->m_listResults.m_hWnd) return;
    CListCtrl& list = pBrowser->m_listResults;
    CTessarinDoc* pDoc = GetDocument();
    const DocumentRecord* pRecord = pDoc ? pDoc->m_pRecord.get() : nullptr;

    int count = list.GetItemCount();
    int match = count;
    for (int row = 0; pRecord && row < count; ++row) {
        const DocumentRecord* pListed = pBrowser->GetRowRecord(row);
        // The same document: the listed record may own a hit list that the copy never has.
        if (pListed && SameDocument(*pListed, *pRecord)) {
            match = row;
            break;
        }
    }
    int current = pBrowser->GetCurrentRow();
    if (current < 0) return;
    list.SetItemState(current, 0, LVIS_FOCUSED | LVIS_SELECTED);
    if (match < count) list.SetItemState(match, LVIS_FOCUSED, LVIS_FOCUSED | LVIS_SELECTED);
}
