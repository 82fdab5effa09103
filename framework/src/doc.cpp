/*
 * Implements documents, views and templates. A template creates a document and a frame, and the
 * frame's views attach to the document. A document keeps its views in m_viewList and each view
 * points back through m_pDocument; AddView and RemoveView keep both links in step. Closing runs
 * through OnCloseDocument, which destroys each view's frame. m_bAutoDelete decides whether a
 * document deletes itself and is cleared during teardown so removing views cannot trigger a second
 * close. Commands are tried in the view, then its document, then the document's template.
 */
#include "fwdoc.h"
#include "fwdlg.h"
#include "fwapp.h"
#include "threadstate.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

// ------------------------------------------------------------------ documents
BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
END_MESSAGE_MAP()

CDocument::~CDocument() {
    // Detaching from the template means its list never holds a deleted document.
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

// Each view's frame is asked to refresh its caption, so a frame holding two views of this document
// is asked twice.
void CDocument::SetTitle(const char* lpszTitle) {
    m_strTitle = lpszTitle;
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CView* pView = GetNextView(pos);
        if (CFrameWnd* pFrame = pView->GetParentFrame()) pFrame->OnUpdateFrameTitle(TRUE);
    }
}

// The title is the part after the last backslash or slash, whichever comes later; 'C:\docs/a.txt'
// gives a.txt. The second argument is ignored.
void CDocument::SetPathName(const char* lpszPathName, BOOL) {
    m_strPathName = lpszPathName;
    CString title(lpszPathName);
    int slash = title.ReverseFind('\\');
    int other = title.ReverseFind('/');
    if (other > slash) slash = other;
    SetTitle(title.Mid(slash + 1));
}

void CDocument::AddView(CView* pView) {
    m_viewList.AddTail(pView);
    // The back pointer is set here, so a view always knows the document whose list holds it.
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    // A view missing from the list still has its back pointer cleared.
    POSITION pos = m_viewList.Find(pView);
    if (pos) m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    // A document whose last view went closes with it.
    if (m_viewList.IsEmpty() && m_bAutoDelete) OnCloseDocument();
}

// The sender is skipped; passing nullptr updates every view.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CView* pView = GetNextView(pos);
        if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    // The path is cleared after DeleteContents so the new document is tied to no file.
    m_strPathName.Empty();
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char*) {
    DeleteContents();
    return TRUE;
}

void CDocument::OnCloseDocument() {
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;   // the frames must not delete the document while they go
    // Each pass destroys the frame of the head view, and destroying the frame normally removes the
    // view through CView::PostNcDestroy. With m_bAutoDelete cleared, that RemoveView cannot start
    // a nested close.
    while (!m_viewList.IsEmpty()) {
        CView* pView = (CView*)m_viewList.GetHead();
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame) {
            PreCloseFrame(pFrame);
            pFrame->DestroyWindow();
        }
        // A view that is still attached after its frame went is detached here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView) RemoveView(pView);
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    // After delete the object must not be touched, so this is the final statement.
    if (m_bAutoDelete) delete this;
}

void CDocument::OnFileClose() {
    // A FALSE from SaveModified keeps the document open.
    if (!SaveModified()) return;
    OnCloseDocument();
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Commands the document does not handle fall through to its template.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ------------------------------------------------------------------ views
BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    // Registers a default class with double-clicks, an arrow cursor and the window colour only
    // when the caller gave no class. WS_CLIPSIBLINGS keeps sibling views from painting over each
    // other.
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    // The window's own creation runs first. On success the view joins the document named in the
    // create context, so a view created without a context has no document.
    if (Default() == -1) return -1;
    CCreateContext* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    if (CFrameWnd* pFrame = GetParentFrame()) {
        // Clearing the frame's active view first keeps the frame from pointing at a view being
        // destroyed.
        if (pFrame->GetActiveView() == this) pFrame->SetActiveView(nullptr, FALSE);
    }
    Default();
}

// Once the window is gone the view leaves its document, which closes it when this was the last
// view and auto-delete is set, and then deletes itself, so views must be heap objects.
void CView::PostNcDestroy() {
    if (m_pDocument) {
        CDocument* pDoc = m_pDocument;
        pDoc->RemoveView(this);
    }
    delete this;
}

// The first update after creation repaints the whole view through OnUpdate.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this) {
        HWND focus = ::GetFocus();
        // Focus moves only when neither the view nor one of its children has it, so a focused
        // child control keeps focus.
        if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) ::SetFocus(m_hWnd);
    }
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // A handler reached from here (this view's, its document's) works in this view.
    fw::HandlerScope routing(m_hWnd);
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Next the document, which in turn passes unhandled commands to its template.
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // WM_INITIALUPDATE is answered directly with OnInitialUpdate.
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        *pResult = 0;
        return TRUE;
    }
    // Painting goes straight to OnDraw only when the message map has no WM_PAINT entry and
    // m_pfnSuper is unset; otherwise normal dispatch handles it.
    if (message == WM_PAINT && !FindMessageEntry(GetMessageMap(), WM_PAINT, 0, 0) && !m_pfnSuper) {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(m_hWnd, &ps);
        OnDraw(hdc);
        ::EndPaint(m_hWnd, &ps);
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_MOUSEACTIVATE) {
        // A click in a view makes it the active view of its frame.
        *pResult = Default();
        CFrameWnd* pFrame = GetParentFrame();
        if (pFrame) pFrame->SetActiveView(this);
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)) {}
CFormView::CFormView(const char* lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}

// Class and window name are ignored; the view is built from its dialog template and turned into a
// child. If the template is missing, PostNcDestroy is called, which in CView deletes the object,
// so the caller must not use it after FALSE.
BOOL CFormView::Create(const char*, const char*, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
    HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, (const char*)RT_DIALOG);
    HRSRC hRes = ::FindResourceA(hInst, m_lpszTemplateName, (const char*)RT_DIALOG);
    HGLOBAL hGlobal = hRes ? ::LoadResource(hInst, hRes) : nullptr;
    auto* lpTemplate = hGlobal ? static_cast<LPCDLGTEMPLATEA>(::LockResource(hGlobal)) : nullptr;
    if (!lpTemplate) {
        PostNcDestroy();
        return FALSE;
    }
    // The view joins its document before the dialog's controls exist, as other views do.
    if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
    if (!CreateDlgIndirect(lpTemplate, pParentWnd, hInst)) return FALSE;
    RECT rc;
    GetWindowRect(&rc);
    // m_totalDev keeps the template's full size, measured before the move and resize below, for
    // ResizeParentToFit.
    m_totalDev = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    SetDlgCtrlID((int)nID);
    // Dialog templates describe popup windows, so popup, caption and system-menu styles are
    // swapped for child styles. WS_EX_CONTROLPARENT lets dialog navigation enter the form's
    // controls, and SWP_FRAMECHANGED applies the new frame.
    ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD | WS_CLIPSIBLINGS | (dwStyle & WS_VISIBLE));
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    // The controls are filled from the member variables before the base update repaints.
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        // Frame accelerators first, then the dialog keys of the form.
        CFrameWnd* pFrame = GetTopLevelFrame();
        if (pFrame && pFrame->PreTranslateMessage(pMsg)) return TRUE;
        if (::IsDialogMessageA(m_hWnd, pMsg)) return TRUE;
    }
    return FALSE;
}

// The frame's extra size is its size minus the view's current size, and that is added to the
// form's full size. For example, a 500x400 frame with a 480x340 view and a 600x300 form gives
// 620x360; with bShrinkOnly the width is capped at 500, giving 500x360.
void CFormView::ResizeParentToFit(BOOL bShrinkOnly) {
    CFrameWnd* pFrame = GetParentFrame();
    if (!pFrame) return;
    RECT rcFrame, rcView;
    pFrame->GetWindowRect(&rcFrame);
    GetWindowRect(&rcView);
    int extraX = (rcFrame.right - rcFrame.left) - (rcView.right - rcView.left);
    int extraY = (rcFrame.bottom - rcFrame.top) - (rcView.bottom - rcView.top);
    int cx = m_totalDev.cx + extraX, cy = m_totalDev.cy + extraY;
    if (bShrinkOnly) {
        if (cx > rcFrame.right - rcFrame.left) cx = rcFrame.right - rcFrame.left;
        if (cy > rcFrame.bottom - rcFrame.top) cy = rcFrame.bottom - rcFrame.top;
    }
    pFrame->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ------------------------------------------------------------------ templates
CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() {
    // The shared menu belongs to the template and is destroyed with it.
    if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
}

// Loads the doc string, shared menu and accelerators for m_nIDResource, each only if not loaded
// yet, so repeated calls do no extra work.
void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
    if (!m_hMenuShared) {
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nIDResource), (const char*)RT_MENU);
        m_hMenuShared = ::LoadMenuA(hInst, MAKEINTRESOURCEA(m_nIDResource));
    }
    if (!m_hAccelTable) {
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nIDResource), (const char*)RT_ACCELERATOR);
        m_hAccelTable = ::LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(m_nIDResource));
    }
}

// m_strDocStrings holds fields separated by newlines, and index picks a field by counting them.
// For 'Text\nTxt\n.txt', index 2 skips two newlines and returns .txt. It returns FALSE only when
// there are too few fields; an empty field gives TRUE with an empty string.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    rString.Empty();
    int start = 0;
    for (int i = 0; i < (int)index; ++i) {
        int nl = m_strDocStrings.Find('\n', start);
        if (nl < 0) return FALSE;
        start = nl + 1;
    }
    int end = m_strDocStrings.Find('\n', start);
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return TRUE;
}

// The base versions only set or clear the back pointer; CMultiDocTemplate also keeps the list.
void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

// An open document with the same path, compared case-insensitively, wins and is returned in
// rpDocMatch. Otherwise the text from the last '.' is compared with the filter-extension field, so
// that field must include the dot; a.TXT matches .txt. Everything else counts as foreign.
CDocTemplate::Confidence CDocTemplate::MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = nullptr;
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (pDoc->GetPathName().CompareNoCase(lpszPathName) == 0) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        CString path(lpszPathName);
        int dot = path.ReverseFind('.');
        if (dot >= 0 && path.Mid(dot).CompareNoCase(ext) == 0) return yesAttemptNative;
    }
    return yesAttemptForeign;
}

// The object is made from the runtime class and registered with this template, so it appears in
// the document list.
CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass) return nullptr;
    CDocument* pDoc = static_cast<CDocument*>(m_pDocClass->CreateObject());
    if (pDoc) AddDocument(pDoc);
    return pDoc;
}

// The create context carries the document and view class to the frame; the views it creates join
// pDoc in OnCreate. Returns nullptr on any failure.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass) return nullptr;
    CFrameWnd* pFrame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!pFrame) return nullptr;
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // The loop restarts from the head after each close, because OnCloseDocument may remove and
    // delete the current document and so invalidate pos. The argument is ignored.
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        pDoc->OnCloseDocument();
        pos = GetFirstDocPosition();
    }
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString title;
    // Untitled is used when the doc string has no name field or that field is empty.
    if (!GetDocString(title, docName) || title.IsEmpty()) title = "Untitled";
    pDocument->SetTitle(title);
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    while (!m_docList.IsEmpty()) {
        CDocument* pDoc = (CDocument*)m_docList.RemoveHead();
        // The back pointer is cleared first, so the destructor does not call RemoveDocument on the
        // list being emptied here.
        pDoc->m_pDocTemplate = nullptr;
        delete pDoc;
    }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    // A document not in the list only has its back pointer cleared.
    POSITION pos = m_docList.Find(pDoc);
    if (pos) m_docList.RemoveAt(pos);
}

// Creates the document, then its frame, then either initializes a new document when no path is
// given or loads the file. On success the frame gets its initial update and the document is
// returned; any failure returns nullptr.
CDocument* CMultiDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible) {
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc) {
        AfxMessageBox("Failed to create empty document.");
        return nullptr;
    }
    BOOL bAutoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE;   // a failed frame must not delete the document
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    pDoc->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
        AfxMessageBox("Failed to create document window.");
        // No frame or view exists yet, so the document is deleted directly; its destructor removes
        // it from this template.
        delete pDoc;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            // Destroying the frame closes its views. When m_bAutoDelete is set, removing the last
            // view also closes and deletes the document.
            pFrame->DestroyWindow();
            return nullptr;
        }
        // Counts the untitled documents this template has created.
        ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        if (!pDoc->OnOpenDocument(lpszPathName)) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        // The path, and with it the title, is set only after a successful load.
        pDoc->SetPathName(lpszPathName);
    }
    // Gives the new frame and its views their initial update and shows it when bMakeVisible is
    // set.
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
