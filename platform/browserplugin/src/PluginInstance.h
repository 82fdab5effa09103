// One plug-in instance: the document window the host gave it, the document stream it is fed and
// the highlight file it asks for.
#pragma once
#include "browserplugin.h"
#include "DocumentImage.h"
#include <mutex>
#include <string>
#include <vector>

namespace browserplugin {

// What the tests may ask of the plug-in through its environment: entries that answer with an
// error value, how much it is ready for per write and how much a write takes.
struct PluginSettings {
    NPError failGetEntryPoints = 0, failInitialize = 0, failShutdown = 0, failNew = 0, failSetWindow = 0;
    int32_t readyCount = 65536;
    int32_t writeLimit = 0;     // 0: a write takes everything offered
    static PluginSettings Read();
};

class PluginInstance {
public:
    PluginInstance(NPP instance, const NPNetscapeFuncs& host, const PluginSettings& settings);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    NPError SetWindow(const NPWindow* window);
    NPError NewStream(const char* type, NPStream* stream, uint16_t* stype);
    NPError DestroyStream(NPStream* stream, NPReason reason);
    void StreamAsFile(NPStream* stream, const char* path);
    int32_t WriteReady(NPStream* stream);
    int32_t Write(NPStream* stream, int32_t offset, int32_t count, const void* data);
    void Print();

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    void requestMissing();
    void documentComplete();
    void reportPage();
    void paint(HDC dc);

    // The window shows the file name and the page's number above the page's lines, which scroll
    // within the page a line at a time; Page Down and Page Up turn pages.
    int textTop() const { return 8 + 2 * m_lineHeight + m_lineHeight / 2; }
    int pageLineCount() const;
    int rowsShown() const;              // the lines that fit whole below the page's number
    void updateScrollBar();
    void scrollTo(int top);
    void turnPage(int page);
    void wheel(int delta);
    void scroll(WORD request);

    NPP m_instance;
    const NPNetscapeFuncs& m_host;
    PluginSettings m_settings;
    HWND m_window = nullptr;

    std::mutex m_mutex;                 // the document image and the request state
    NPStream* m_document = nullptr;
    NPStream* m_highlight = nullptr;
    DocumentImage m_image;
    std::vector<std::pair<uint32_t, uint32_t>> m_outstanding;   // asked for, not yet all here
    bool m_requestPosted = false;
    bool m_completePosted = false;

    // Read on the window's thread once the document is complete.
    std::string m_fileName;
    std::string m_highlightURL;
    DocumentText m_pages;
    bool m_complete = false;            // every byte arrived and was read
    int m_page = 0;
    int m_top = 0;                      // the page's first line shown
    int m_wheelRest = 0;                // wheel turns not yet worth a line
    int m_lineHeight = 16;
    DWORD m_highlightBytes = 0;
};

} // namespace browserplugin
