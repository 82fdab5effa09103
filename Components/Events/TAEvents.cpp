/*
 * Runs the events plug-in. At start it announces the process with a broadcast message, creates a
 * document broker and a highlight broker, and connects a highlight sink to the highlight broker.
 * When the viewer opens a document, its path goes to the document broker. When the highlight
 * broker calls the sink's OnRefresh, the bytes go to the open document with the matching file
 * name, found by enumerating documents with FindDocByNameProc. g_findDocProc, set in PluginInit
 * and cleared in PluginUnload, gates that delivery.
 */
#include "TAEvents.h"

#include <string>

#include "PluginFrame.h"
#include "fwmodule.h"

namespace {

CTAEventsApp theApp;

const char kKillMeMessage[] = "Tessarin Please Kill Me";

const plugin::Tables& T() { return plugin::tables(); }

// The display path of a viewer document as a BSTR; null for a null document or an empty path.
BSTR GetDocPathBstr(VpAVDoc doc) {
    if (!doc) return nullptr;
    VpPDDoc pdDoc = VP_ENTRY(View, DocGetPDDoc, T().view)(doc);
    VpFile file = VP_ENTRY(PDModel, DocGetFile, T().pdmodel)(pdDoc);
    char* path = VP_ENTRY(Support, FileGetDisplayPath, T().support)(file);
    BSTR result = nullptr;
    if (path && *path) {
        // The size includes the terminator, so n > 1 means at least one character, and the BSTR is
        // allocated for n - 1.
        int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
        if (n > 1) {
            result = SysAllocStringLen(nullptr, static_cast<UINT>(n - 1));
            if (result) MultiByteToWideChar(CP_ACP, 0, path, -1, result, n);
        }
    }
    // The display path text is given back to the file system of its own file.
    if (path) VP_ENTRY(Support, FileSysReleaseText, T().support)(VP_ENTRY(Support, FileGetFileSys, T().support)(file), path);
    return result;
}

// The document found by FindDocByNameProc.
struct FindRecord {
    VpAVDoc found;
    const char* fileName;
};

// Compares the file name of each open document with the record's, without regard to case.
VpBool VPAPI FindDocByNameProc(VpAVDoc doc, void* clientData) {
    FindRecord* record = static_cast<FindRecord*>(clientData);
    BSTR path = GetDocPathBstr(doc);
    if (!path) return 1;
    // Only the file-name part is compared, so documents of the same name in different folders all
    // match; the first one met is recorded and 0 is returned.
    bool same = lstrcmpiA(taevents::FileNameOf(taevents::AnsiText(path)).c_str(), record->fileName) == 0;
    SysFreeString(path);
    if (!same) return 1;
    record->found = doc;
    return 0;
}

// The enumeration callback, made once at init.
VpCallback g_findDocProc = nullptr;

void VPAPI OnDocDidActivate(VpAVDoc, void*) {}

void VPAPI OnDocDidOpen(VpAVDoc doc, int32_t error, void*) {
    CTAEventsApp& app = TheEventsApp();
    // A failed open, or no document broker, sends nothing.
    if (!app.m_pDocBroker || error != 0) return;
    BSTR path = GetDocPathBstr(doc);
    if (!path) return;
    app.m_pDocBroker->Open(path);   // Tessarin answers with the hit list, before this returns
    SysFreeString(path);
}

VpBool VPAPI PluginInit() {
    // Made once so that OnRefresh can pass the same callback to every enumeration; it is null
    // until this line.
    g_findDocProc = plugin::MakeCallback(reinterpret_cast<void*>(&FindDocByNameProc));
    plugin::RegisterNotification(VpNotify_DocDidActivate, reinterpret_cast<void*>(&OnDocDidActivate));
    plugin::RegisterNotification(VpNotify_DocDidOpen, reinterpret_cast<void*>(&OnDocDidOpen));
    return 1;
}

VpBool VPAPI PluginUnload() {
    g_findDocProc = nullptr;
    return 1;
}

constexpr plugin::TableVersions k40000 = {VP_VERSION_40000, VP_VERSION_40000};

} // namespace

const plugin::Description kPluginDescription = {"TESStaevents", k40000, k40000, k40000, k40000, k40000,
                                                &PluginInit, &PluginUnload, nullptr, nullptr};

CTAEventsApp& TheEventsApp() { return theApp; }

BEGIN_MESSAGE_MAP(CTAEventsApp, CWinApp)
END_MESSAGE_MAP()

void CTAEventsApp::AnnounceProcessId() {
    // The same registered name gives every process the same message number. The broadcast carries
    // this process's id in WPARAM to the top-level windows; if registration fails, the system's
    // error text is shown instead.
    UINT message = RegisterWindowMessageA(kKillMeMessage);
    if (message) {
        PostMessageA(HWND_BROADCAST, message, static_cast<WPARAM>(GetCurrentProcessId()), 0);
        return;
    }
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<char*>(&text), 0, nullptr);
    AfxShowMessageBox(nullptr, text ? text : "", "Error Getting Acrobat PID", MB_OK | MB_ICONINFORMATION);
    if (text) LocalFree(text);
}

BOOL CTAEventsApp::InitInstance() {
    AnnounceProcessId();
    fw::ComGetModule().Init(nullptr, m_hInstance);   // the sink's module: no classes to serve
    if (FAILED(OleInitialize(nullptr))) return FALSE;
    // A failed creation leaves m_pDocBroker null, which OnDocDidOpen checks.
    if (FAILED(CoCreateInstance(CLSID_AcroExchangeDoc, nullptr, CLSCTX_INPROC_SERVER, IID_IAcroExchangeDoc,
                                reinterpret_cast<void**>(&m_pDocBroker))))
        m_pDocBroker.Release();
    if (SUCCEEDED(CoCreateInstance(CLSID_TessarinHiLite, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&m_pHiLiteSource)))) {
        fw::ComObjectThreadSafe<CHiLiteEventSink>* sink = nullptr;
        if (SUCCEEDED(fw::ComObjectThreadSafe<CHiLiteEventSink>::Create(&sink))) {
            m_pSink.Attach(sink->GetUnknown());
            // A failed advise drops both pointers, so a non-null m_pSink together with a non-null
            // m_pHiLiteSource means the advise succeeded; ExitInstance relies on this.
            if (FAILED(AtlAdvise(m_pHiLiteSource, m_pSink, IID_ITessarinHiLiteEvents, &m_dwAdviseCookie))) {
                m_pHiLiteSource.Release();
                m_pSink.Release();
            }
        } else {
            m_pHiLiteSource.Release();
        }
    } else {
        m_pHiLiteSource.Release();
    }
    return CWinApp::InitInstance();
}

int CTAEventsApp::ExitInstance() {
    m_pDocBroker.Release();
    // Unadvises only in that state, and before either pointer is released.
    if (m_pSink && m_pHiLiteSource) AtlUnadvise(m_pHiLiteSource, IID_ITessarinHiLiteEvents, m_dwAdviseCookie);
    m_pHiLiteSource.Release();
    m_pSink.Release();
    fw::ComGetModule().Term();
    return CWinApp::ExitInstance();
}

// ---- The highlight sink ----------------------------------------------------------------------

STDMETHODIMP CHiLiteEventSink::OnRefresh(BSTR bstrPDFFileName, VARIANT vHiLiteData) {
    // An empty or null VARIANT is accepted, and nothing is sent.
    if (V_VT(&vHiLiteData) == VT_EMPTY || V_VT(&vHiLiteData) == VT_NULL) return S_OK;
    size_t size = 0;
    // The size must fit the int32_t length passed to DocSendAuxData.
    if (!taevents::IsByteArray(vHiLiteData, size) || size > 0x7fffffff) return E_INVALIDARG;
    // Comes after the argument checks, so a malformed VARIANT is refused even before
    // initialisation.
    if (!g_findDocProc) return S_OK;   // not initialised by the viewer (yet)

    const std::string fileName = taevents::FileNameOf(taevents::AnsiText(bstrPDFFileName));
    void* data = nullptr;
    // The array stays locked until SafeArrayUnaccessData, which runs after the frame whether or
    // not an error was raised.
    if (FAILED(SafeArrayAccessData(V_ARRAY(&vHiLiteData), &data))) return S_OK;
    // This call comes from the broker, outside any call of the viewer: its viewer calls need an
    // exception frame of their own, and an error ends the step.
    FindRecord record = {nullptr, fileName.c_str()};
    VP_DURING(T().core)
        VP_ENTRY(View, EnumDocs, T().view)(g_findDocProc, &record);
        // Only the document the enumeration found gets the data; with no match nothing is sent and
        // S_OK is still returned.
        if (record.found)
            VP_ENTRY(View, DocSendAuxData, T().view)(record.found, plugin::Atom("xml"), data, static_cast<int32_t>(size));
    VP_HANDLER(T().core)
    VP_END_HANDLER
    SafeArrayUnaccessData(V_ARRAY(&vHiLiteData));
    return S_OK;
}
