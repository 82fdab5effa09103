// CPluginModule: the viewer's browser plug-in library, loaded once for the program's hosted
// documents. CPluginViewer: one instance of it, showing one document in its document window.
#pragma once
#include "framework.h"
#include "Viewer.h"
#include "browserplugin.h"
#include "fwsync.h"
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CPluginViewer;
class CPluginStream;

// Frees a library loaded through LoadLibrary.
struct LibraryRelease {
    void operator()(HMODULE h) const { ::FreeLibrary(h); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer<HMODULE>::type, LibraryRelease>;

class CPluginModule {
public:
    // Chooses the library by the document's extension, loads it and exchanges the function
    // tables. Throws the framework's user exception when no library handles the extension or
    // it cannot be loaded, the plug-in's error value (NPError) when an entry reports one.
    explicit CPluginModule(const char* lpszDocumentPath);
    ~CPluginModule();
    CPluginModule(const CPluginModule&) = delete;
    CPluginModule& operator=(const CPluginModule&) = delete;

    CPluginViewer* CreateInstance(int nMode);
    NPError DestroyInstance(CPluginViewer* pViewer);

    void Load();
    void FindPlugin();
    void GetEntryPoints();
    void Initialize();
    void FillNetscapeFuncs();
    void Shutdown();

    CString m_strLibraryPath;
    CString m_strMimeType;
    std::unique_ptr<NPNetscapeFuncs> m_pNetscapeFuncs;
    std::unique_ptr<NPPluginFuncs> m_pPluginFuncs;
    NPSavedData* m_pSavedData = nullptr;   // the plug-in's, released through the host's memory entries
    LibraryHandle m_hLibrary;
};

class CPluginViewer : public CViewer {
public:
    CPluginViewer(CPluginModule* pModule, int nMode);
    ~CPluginViewer() override;

    int Open(CTessarinDoc* pDocument, HWND hWnd) override;
    void Resize() override;
    void Print() override;
    void Close() override;

    NPError SetWindow();
    CPluginStream* CreateStream(const char* lpszURL, const char* lpszMimeType, int32_t nLength);
    NPError DestroyStream(CPluginStream* pStream, NPReason nReason);

    // Host entries that reach the viewer of an instance.
    int OnGetURL(NPP instance, const char* lpszURL, const char* lpszTarget);
    void OnStatus(NPP instance, const char* lpszText);
    // Starts the worker that fetches the highlight file and hands it to the plug-in.
    void StartHighlightWorker();

    CPluginModule* m_pModule;
    std::unique_ptr<NPP_t> m_pInstance;
    CString m_strURL;
    int m_nArgCount = 0;
    char* m_argNames[15] = {};
    char* m_argValues[15] = {};
    std::unique_ptr<NPWindow> m_pWindow;

private:
    // The instance's streams, in order of creation; the highlight worker adds to them.
    std::mutex m_streamsLock;
    std::vector<std::unique_ptr<CPluginStream>> m_streams;
    std::vector<std::thread> m_highlightWorkers;
    CEvent m_closing{FALSE, TRUE};   // set by Close: a hit list still awaited is abandoned
};

// The host's answer to a URL the plug-in asks it to open: the highlight file's URL, an http or
// https address of the viewer maker's web host (ViewerWebHost), or neither.
enum class PluginURLKind { Highlight, MakerWeb, Refused };
PluginURLKind ClassifyPluginURL(const char* lpszURL, const char* lpszHighlightURL, const char* lpszMakerHost);
