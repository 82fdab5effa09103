// CTessarinView: the view of a PDF document window. The hosted viewer draws into its window; the
// view itself draws nothing and passes the focus on to the viewer's window. It starts the viewer
// on its first activation and keeps the browser view's result list pointing at the active
// document.
#pragma once
#include "framework.h"

class CTessarinDoc;

class CTessarinView : public CView {
    DECLARE_DYNCREATE(CTessarinView)
public:
    CTessarinDoc* GetDocument() const;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnDraw(HDC) override {}
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnSetFocus(WPARAM, LPARAM);
    void OnFilePrint();
    DECLARE_MESSAGE_MAP()

    // Gives the row of the document's record the focus (not the selection) in the browser
    // view's result list, taking both off the row that had them.
    void SyncResultList();
};
