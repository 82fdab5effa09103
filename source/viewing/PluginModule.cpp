/*
 * Loads a plug-in library for a document and runs its instances. CPluginModule's constructor picks
 * the library from the application's module list by the document's extension and loads it. It then
 * fetches the library's entry table, fills the host table and passes that table to NP_Initialize;
 * the destructor shuts the plug-in down and frees what it handed out. Each CPluginViewer stores
 * itself as its NPP record's ndata, which is how NPN_GetURL and NPN_Status reach it. A viewer's
 * streams and highlight threads share m_streamsLock.
 */
#include "PluginModule.h"
#include "ChildFrm.h"
#include "DocumentSource.h"
#include "HostFunctions.h"
#include "ModuleList.h"
#include "PluginException.h"
#include "PluginStream.h"
#include "TessarinApp.h"
#include "TessarinDoc.h"
#include "resource.h"
#include <algorithm>
#include <new>

namespace {

// Looks up an export of the library; the system's text of a failed lookup is shown.
FARPROC lookUp(HMODULE hLibrary, const char* lpszName) {
    ::SetLastError(0);   // a stale error from an earlier call must not be shown
    FARPROC proc = ::GetProcAddress(hLibrary, lpszName);
    // On failure GetProcAddress sets the thread's error, so its text is shown and the null address
    // is returned for the caller to turn into an error.
    ShowLastError();
    return proc;
}

void showFormatted(UINT nID, const char* lpszArg) {
    CString format, text;
    format.LoadString(nID);
    text.Format(format, lpszArg);
    AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONSTOP, nID);
}

CChildFrame* frameOf(CTessarinDoc* pDocument) {
    if (!pDocument) return nullptr;
    POSITION pos = pDocument->GetFirstViewPosition();
    CView* pView = pos ? pDocument->GetNextView(pos) : nullptr;
    // Null when there is no document or view, or when the first view's frame is not a CChildFrame.
    return pView ? DYNAMIC_DOWNCAST(CChildFrame, pView->GetParentFrame()) : nullptr;
}

// The viewer maker's web host, the only host whose pages the plug-in may have opened.
CString makerHost() {
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return CString();
    CProfile machine(*pApp);
    machine.SetKey(HKEY_LOCAL_MACHINE);
    // Read from the machine-wide registry hive; the literal is used when the value is absent.
    return machine.GetProfileStringA("Tessarin", "ViewerWebHost", "www.pdfviewer.example");
}

CString highlightURL() {
    CString url;
    url.LoadString(IDS_HIGHLIGHT_URL);
    return url;
}

} // namespace

// ------------------------------------------------------------------ module

CPluginModule::CPluginModule(const char* lpszDocumentPath) : m_strLibraryPath(lpszDocumentPath) {
    // The order matters. Load sets the library path the later steps use, the entry table's size is
    // set before the plug-in fills the table, and the host table is complete before NP_Initialize
    // receives it. If a step throws, the members already built are freed, so the library is
    // unloaded without NP_Shutdown.
    Load();
    m_pPluginFuncs.reset(new NPPluginFuncs{});
    m_pPluginFuncs->size = sizeof(NPPluginFuncs);
    GetEntryPoints();
    m_pNetscapeFuncs.reset(new NPNetscapeFuncs{});
    FillNetscapeFuncs();
    Initialize();
}

CPluginModule::~CPluginModule() {
    if (m_hLibrary) {
        // Shutdown runs while the library is still mapped; resetting the handle afterwards unloads
        // it.
        Shutdown();
        m_hLibrary.reset();
    }
    if (m_pSavedData) {
        // The buffer is freed before the record that holds its address. NPN_MemFree ignores an
        // address that is not in the block list.
        NPN_MemFree(m_pSavedData->buf);
        NPN_MemFree(m_pSavedData);
    }
    ClearBlockList();
}

void CPluginModule::Load() {
    // Replaces m_strLibraryPath, which until now holds the document's path, with the matching
    // library's path, and sets m_strMimeType.
    FindPlugin();
    ::SetLastError(0);
    m_hLibrary.reset(::LoadLibraryA(m_strLibraryPath));
    ShowLastError();
    if (!m_hLibrary) {
        showFormatted(IDS_PLUGIN_NOT_LOADED, m_strLibraryPath);
        AfxThrowUserException();
    }
}

void CPluginModule::FindPlugin() {
    CString path = m_strLibraryPath;
    // The extension counts only when its dot follows the last separator. In "C:\a.b\file" the dot
    // is at 4 and the last backslash at 6, so the extension is empty and no library is found.
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    int dot = path.ReverseFind('.');
    CString extension = dot > slash ? path.Mid(dot) : CString();
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp->m_pModuleList || !pApp->m_pModuleList->FindByExtension(extension, m_strLibraryPath, m_strMimeType)) {
        showFormatted(IDS_PLUGIN_NOT_FOUND, pApp->m_prefs.m_strPluginLoc);
        AfxThrowUserException();
    }
}

void CPluginModule::GetEntryPoints() {
    auto proc = reinterpret_cast<NP_GetEntryPointsProc>(lookUp(m_hLibrary.get(), "NP_GetEntryPoints"));
    // The error value is thrown by value; a missing export becomes NPERR_INVALID_FUNCTABLE_ERROR.
    if (!proc) throw NPError(NPERR_INVALID_FUNCTABLE_ERROR);
    NPError error = proc(m_pPluginFuncs.get());
    if (error != NPERR_NO_ERROR) throw error;
}

void CPluginModule::Initialize() {
    auto proc = reinterpret_cast<NP_InitializeProc>(lookUp(m_hLibrary.get(), "NP_Initialize"));
    if (!proc) throw NPError(NPERR_INVALID_FUNCTABLE_ERROR);
    NPError error = proc(m_pNetscapeFuncs.get());
    if (error != NPERR_NO_ERROR) throw error;
}

void CPluginModule::FillNetscapeFuncs() {
    *m_pNetscapeFuncs = NPNetscapeFuncs{};
    ::FillNetscapeFuncs(m_pNetscapeFuncs.get());
}

void CPluginModule::Shutdown() {
    auto proc = reinterpret_cast<NP_ShutdownProc>(lookUp(m_hLibrary.get(), "NP_Shutdown"));
    // Called from the destructor, so a missing export is passed over and an error is only
    // reported, not thrown.
    if (!proc) return;
    NPError error = proc();
    if (error != NPERR_NO_ERROR) ReportPluginError(error);
}

CPluginViewer* CPluginModule::CreateInstance(int nMode) {
    try {
        // Failures are reported here and null is returned. A failing newp does not throw; it only
        // leaves the viewer without a window record.
        return new CPluginViewer(this, nMode);
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
        return nullptr;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return nullptr;
    }
}

NPError CPluginModule::DestroyInstance(CPluginViewer* pViewer) {
    if (!m_pPluginFuncs->destroy) return NPERR_INVALID_FUNCTABLE_ERROR;
    NPSavedData* saved = nullptr;
    NPError error = m_pPluginFuncs->destroy(pViewer->m_pInstance.get(), &saved);
    // What an instance hands back is kept until the module ends; it is not given to later ones.
    if (saved) m_pSavedData = saved;
    return error;
}

// ------------------------------------------------------------------ instance

CPluginViewer::CPluginViewer(CPluginModule* pModule, int nMode)
    : m_pModule(pModule), m_pInstance(new NPP_t{nullptr, this}) {
    // m_hAbandonRequests takes the closing event, so it becomes signalled when Close runs.
    m_hAbandonRequests = m_closing;
    char mime[50];
    lstrcpynA(mime, pModule->m_strMimeType, sizeof mime);
    NPPluginFuncs* funcs = pModule->m_pPluginFuncs.get();
    NPError error = funcs->newp ? funcs->newp(mime, m_pInstance.get(), uint16_t(nMode), int16_t(m_nArgCount), m_argNames,
                                              m_argValues, nullptr)
                                : NPError(NPERR_INVALID_FUNCTABLE_ERROR);
    // The window record exists only after newp succeeded; Open and SetWindow check for it.
    if (error == NPERR_NO_ERROR) m_pWindow.reset(new NPWindow{});
}

CPluginViewer::~CPluginViewer() {
    // Streams and workers end before the plug-in destroys the instance they belong to.
    Close();
    m_pModule->DestroyInstance(this);
}

// Returns 0 when there is no window or the document cannot be opened. Once a stream is attempted
// it returns 1, even when the stream fails and m_bOpenOk is set to 0.
int CPluginViewer::Open(CTessarinDoc* pDocument, HWND hWnd) {
    CWaitCursor wait;
    // The document's ranges are this window's own: closing its frame gives them up.
    fw::WaitOwner mine(hWnd);
    m_pDocument = pDocument;
    m_hViewWnd = hWnd;
    if (!m_pWindow) {
        m_bOpenOk = 0;
        return 0;
    }
    NPError error = SetWindow();
    if (error != NPERR_NO_ERROR) ReportPluginError(error);

    m_strURL = pDocument->m_strPath;
    if (!GetTessarinApp()->GetLastQuery().IsEmpty()) {
        CString fragment;
        fragment.LoadString(IDS_HIGHLIGHT_FRAGMENT);
        m_strURL += fragment + highlightURL();
    }
    // A document that cannot be shown says why; its window is then closed (m_bOpenOk 0).
    CDocumentSource source(pDocument);
    if (!source.Open(1)) {
        source.ReportFailure();
        m_bOpenOk = 0;
        return 0;
    }
    // Only m_nLength and m_nDoubledEnd are read after this, so the source is closed before the
    // stream is made.
    source.Close();
    CPluginStream* pStream = CreateStream(m_strURL, m_pModule->m_strMimeType, source.m_nLength);
    if (!pStream) {
        m_bOpenOk = 0;
    } else if (pStream->m_nNewStreamError != NPERR_NO_ERROR) {
        ReportPluginError(pStream->m_nNewStreamError);
        m_bOpenOk = 0;
    } else if (!pStream->WriteFirstPart(source.m_nDoubledEnd)) {
        ReportDocumentNotRead(pDocument->m_strPath, pStream->m_nReadFailure);
        m_bOpenOk = 0;
    }
    return 1;
}

void CPluginViewer::Resize() { SetWindow(); }

void CPluginViewer::Print() {
    if (m_pModule->m_pPluginFuncs->print) m_pModule->m_pPluginFuncs->print(m_pInstance.get(), nullptr);
}

void CPluginViewer::Close() {
    // The highlight workers may still add a stream: they end first (a hit list they still wait
    // for is not wanted any more), then every stream goes, the most recent first, each joining
    // its own range workers.
    m_closing.SetEvent();
    // Each list is taken out under the lock, and the threads are joined outside it. A worker
    // reaching CreateStream needs m_streamsLock, so joining while holding the lock would never
    // end. A second Close, such as the destructor's, finds both lists empty.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_streamsLock);
        workers.swap(m_highlightWorkers);
    }
    for (std::thread& t : workers) t.join();
    std::vector<std::unique_ptr<CPluginStream>> streams;
    {
        std::lock_guard<std::mutex> lock(m_streamsLock);
        streams.swap(m_streams);
    }
    while (!streams.empty()) streams.pop_back();
}

NPError CPluginViewer::SetWindow() {
    if (!m_pWindow) return NPERR_INVALID_INSTANCE_ERROR;
    RECT rc{};
    ::GetWindowRect(m_hViewWnd, &rc);
    *m_pWindow = NPWindow{};
    // The record is zeroed each time, so no field from an earlier call survives. Sizes come from
    // the window's screen rectangle, so one spanning 100 to 740 gives a width of 640.
    m_pWindow->window = m_hViewWnd;
    m_pWindow->width = uint32_t(rc.right - rc.left);
    m_pWindow->height = uint32_t(rc.bottom - rc.top);
    NPPluginFuncs* funcs = m_pModule->m_pPluginFuncs.get();
    return funcs->setwindow ? funcs->setwindow(m_pInstance.get(), m_pWindow.get()) : NPError(NPERR_INVALID_FUNCTABLE_ERROR);
}

CPluginStream* CPluginViewer::CreateStream(const char* lpszURL, const char* lpszMimeType, int32_t nLength) {
    try {
        // The stream is built before the lock is taken. The returned pointer stays valid until
        // Close, because moving the unique_ptr never moves the stream.
        std::unique_ptr<CPluginStream> stream(new CPluginStream(this, lpszURL, lpszMimeType, nLength));
        std::lock_guard<std::mutex> lock(m_streamsLock);
        m_streams.push_back(std::move(stream));
        return m_streams.back().get();
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
        return nullptr;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return nullptr;
    }
}

NPError CPluginViewer::DestroyStream(CPluginStream* pStream, NPReason nReason) {
    NPPluginFuncs* funcs = m_pModule->m_pPluginFuncs.get();
    if (!funcs->destroystream) return NPERR_INVALID_FUNCTABLE_ERROR;
    return funcs->destroystream(m_pInstance.get(), pStream->m_pStream.get(), nReason);
}

int CPluginViewer::OnGetURL(NPP instance, const char* lpszURL, const char* lpszTarget) {
    (void)instance;
    (void)lpszTarget;
    // Addresses on the maker's host are opened through the shell. The worker's highlight URL does
    // not match and is served as the highlight file instead.
    if (ClassifyPluginURL(lpszURL, highlightURL(), makerHost()) == PluginURLKind::MakerWeb) {
        ::ShellExecuteA(nullptr, "open", lpszURL, nullptr, nullptr, SW_SHOWNORMAL);
        return 1;
    }
    // The file stays ours from its writing until the plug-in has read it.
    CHighlightFileLock lock;
    int count = FetchHighlightFile();
    // A count of zero or less means there is no file to deliver; otherwise the count becomes the
    // stream's length.
    if (count <= 0) return 1;
    CString mime;
    mime.LoadString(IDS_HIGHLIGHT_MIME);
    CPluginStream* pStream = CreateStream(lpszURL, mime, count);
    if (!pStream) return 1;
    pStream->DeliverAsFile();
    return 1;
}

void CPluginViewer::OnStatus(NPP instance, const char* lpszText) {
    (void)instance;
    CString text(lpszText ? lpszText : "");
    CChildFrame* pFrame = frameOf(m_pDocument);
    // Texts containing these phrases are not displayed. Instead they mark the frame to close once
    // hidden and repaint the main window and its children.
    if (text.Find("Reload") >= 0 || text.Find("error has occurred") >= 0) {
        if (pFrame) pFrame->m_bCloseWhenHidden = 1;
        if (CWnd* pMain = AfxGetMainWnd()) ::RedrawWindow(pMain->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return;
    }
    if (pFrame && pFrame->m_wndStatusBar.m_hWnd) pFrame->m_wndStatusBar.SetPaneText(0, text);
}

void CPluginViewer::StartHighlightWorker() {
    // The thread is added under the lock Close uses to take the list. A failed thread start,
    // thrown as a std::exception, is swallowed.
    std::lock_guard<std::mutex> lock(m_streamsLock);
    try {
        m_highlightWorkers.emplace_back([this] { OnGetURL(m_pInstance.get(), highlightURL(), nullptr); });
    } catch (const std::exception&) {
        // No thread: the plug-in shows the document without its hits.
    }
}

PluginURLKind ClassifyPluginURL(const char* lpszURL, const char* lpszHighlightURL, const char* lpszMakerHost) {
    CString url(lpszURL ? lpszURL : "");
    // An exact, case-sensitive match with the highlight URL is checked before any scheme test.
    if (lpszHighlightURL && url == lpszHighlightURL) return PluginURLKind::Highlight;
    int start = 0;
    if (url.Left(7).CompareNoCase("http://") == 0) start = 7;
    else if (url.Left(8).CompareNoCase("https://") == 0) start = 8;
    else return PluginURLKind::Refused;
    int end = start;
    while (end < url.GetLength() && !strchr("/:?#@\\", url[end])) ++end;
    // A user name in front of the host could hide another host behind the maker's name.
    if (end < url.GetLength() && (url[end] == '@' || url[end] == '\\')) return PluginURLKind::Refused;
    CString host = url.Mid(start, end - start);
    if (!lpszMakerHost || !*lpszMakerHost || host.CompareNoCase(lpszMakerHost) != 0) return PluginURLKind::Refused;
    return PluginURLKind::MakerWeb;
}

// ------------------------------------------------------------------ host entries of an instance

NPError NP_LOADDS NPN_GetURL(NPP instance, const char* url, const char* target) {
    CPluginViewer* pViewer = instance ? static_cast<CPluginViewer*>(instance->ndata) : nullptr;
    // A null instance, viewer or URL is ignored with success.
    if (!pViewer || !url) return NPERR_NO_ERROR;
    switch (ClassifyPluginURL(url, highlightURL(), makerHost())) {
    case PluginURLKind::Highlight: {
        CString status;
        status.LoadString(IDS_PLUGIN_HIGHLIGHT_STATUS);
        pViewer->OnStatus(instance, status);
        // The fetch runs on a worker thread, so this call does not wait for it.
        pViewer->StartHighlightWorker();
        break;
    }
    case PluginURLKind::MakerWeb:
        pViewer->OnGetURL(instance, url, target);
        break;
    case PluginURLKind::Refused:
        AfxMessageBox(IDS_NPN_URL_REFUSED, MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    // Every path, a refusal included, reports success to the plug-in.
    return NPERR_NO_ERROR;
}

void NP_LOADDS NPN_Status(NPP instance, const char* message) {
    if (CPluginViewer* pViewer = instance ? static_cast<CPluginViewer*>(instance->ndata) : nullptr)
        pViewer->OnStatus(instance, message);
}
