// Documents, views, form views and document templates.
#pragma once
#include "fwframe.h"

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const char* lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const char* lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    CView* GetNextView(POSITION& rPosition) const { return (CView*)m_viewList.GetNext(rPosition); }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual BOOL CanCloseFrame(CFrameWnd*) { return TRUE; }
    virtual BOOL SaveModified() { return TRUE; }
    virtual void PreCloseFrame(CFrameWnd*) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void OnFileClose();
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    CPtrList m_viewList;
    BOOL m_bAutoDelete = TRUE;
    BOOL m_bModified = FALSE;
};

// The controls of the "Printing" box that a print job shows: the document's name, the page under
// way ("Page N") and Cancel (IDCANCEL).
#define AFX_IDC_PRINT_DOCNAME   0xE1A0
#define AFX_IDC_PRINT_PAGENUM   0xE1A1

// One print job as the view's printing steps see it.
struct CPrintInfo {
    HDC m_hDC = nullptr;               // the printer's device context, from the print dialog
    BOOL m_bContinuePrinting = TRUE;   // another page follows
    UINT m_nCurPage = 1;               // the page being printed, from 1
    RECT m_rectDraw{0, 0, 0, 0};       // the printable area of the page, in device units
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    // The print flow (command ID_FILE_PRINT or the view's own print command): the print dialog,
    // then a document of pages while the view's printing says another page follows. Meanwhile
    // the "Printing" box names the document and the page under way, the view's top-level window
    // is disabled and the thread's messages are handled between pages (a pumping wait working for
    // the view); Cancel, or a close of the view's window or of the program, ends the job with
    // AbortDoc after the page under way. One job at a time on a thread.
    void OnFilePrint();
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
    // The print dialog; the printer's device context in pInfo->m_hDC. FALSE when cancelled.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(HDC, CPrintInfo*) {}
    virtual void OnPrepareDC(HDC, CPrintInfo* = nullptr) {}
    virtual void OnPrint(HDC hDC, CPrintInfo*) { OnDraw(hDC); }
    virtual void OnEndPrinting(HDC, CPrintInfo*) {}

    CDocument* GetDocument() const { return m_pDocument; }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnDraw(HDC) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PostNcDestroy() override;
    // Called while the frame's window is created: attaches the view to its document.
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CDocument* m_pDocument = nullptr;
};

// A view laid out by a dialog template of the resource module.
class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT nIDTemplate);
    explicit CFormView(const char* lpszTemplateName);
    BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Sizes the parent frame so that the whole form shows.
    void ResizeParentToFit(BOOL bShrinkOnly = TRUE);
    SIZE GetTotalSize() const { return m_totalDev; }

    const char* m_lpszTemplateName;
    SIZE m_totalDev{0, 0};
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    ~CDocTemplate() override;
    // Loads the template's strings, menu and accelerators from the resource module.
    virtual void LoadTemplate();
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual Confidence MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual void SetDefaultTitle(CDocument* pDocument);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    ~CMultiDocTemplate() override;
    POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
    CDocument* GetNextDoc(POSITION& rPos) const override { return (CDocument*)m_docList.GetNext(rPos); }
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    // A new document and frame; with a name the document is opened under it, else made new.
    CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) override;

    CPtrList m_docList;
    UINT m_nUntitledCount = 0;
};
