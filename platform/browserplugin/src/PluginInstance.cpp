#include "PluginInstance.h"
#include "PluginLog.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace browserplugin {

namespace {

const char kWindowClass[] = "TessPdfPluginView";
const UINT WM_REQUEST_MISSING = WM_APP + 1;
const UINT WM_DOCUMENT_COMPLETE = WM_APP + 2;
const size_t kRangesPerRequest = 8;

int envNumber(const char* name, int fallback) {
    char text[32];
    DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    return n && n < sizeof text ? atoi(text) : fallback;
}

void registerClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kWindowClass, &wc)) return;
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&registerClass), &self);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = self;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
}

} // namespace

PluginSettings PluginSettings::Read() {
    PluginSettings s;
    char text[256];
    DWORD n = GetEnvironmentVariableA("TESS_BROWSERPLUGIN_FAIL", text, sizeof text);
    if (n && n < sizeof text) {
        // entry=value pairs separated by commas, e.g. "initialize=8,setwindow=2"
        for (char* item = strtok(text, ","); item; item = strtok(nullptr, ",")) {
            char* eq = strchr(item, '=');
            if (!eq) continue;
            *eq = '\0';
            NPError value = NPError(atoi(eq + 1));
            if (!strcmp(item, "getentrypoints")) s.failGetEntryPoints = value;
            else if (!strcmp(item, "initialize")) s.failInitialize = value;
            else if (!strcmp(item, "shutdown")) s.failShutdown = value;
            else if (!strcmp(item, "new")) s.failNew = value;
            else if (!strcmp(item, "setwindow")) s.failSetWindow = value;
        }
    }
    s.readyCount = envNumber("TESS_BROWSERPLUGIN_READY", s.readyCount);
    s.writeLimit = envNumber("TESS_BROWSERPLUGIN_WRITE_LIMIT", 0);
    return s;
}

PluginInstance::PluginInstance(NPP instance, const NPNetscapeFuncs& host, const PluginSettings& settings)
    : m_instance(instance), m_host(host), m_settings(settings) {}

PluginInstance::~PluginInstance() {
    if (m_window) {
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

NPError PluginInstance::SetWindow(const NPWindow* window) {
    if (!window) return NPERR_INVALID_PARAM;
    Log("setwindow %d %d %u %u", window->x, window->y, window->width, window->height);
    if (m_settings.failSetWindow) return m_settings.failSetWindow;
    HWND parent = static_cast<HWND>(window->window);
    if (m_window && GetParent(m_window) != parent) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (!m_window && parent) {
        registerClass();
        m_window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, int(window->width),
                                   int(window->height), parent, nullptr, nullptr, nullptr);
        if (!m_window) return NPERR_GENERIC_ERROR;
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PluginInstance::WindowProc));
    } else if (m_window) {
        MoveWindow(m_window, 0, 0, int(window->width), int(window->height), TRUE);
    }
    return NPERR_NO_ERROR;
}

NPError PluginInstance::NewStream(const char* type, NPStream* stream, uint16_t* stype) {
    if (!stream) return NPERR_INVALID_PARAM;
    Log("newstream %s %s %u", stream->url ? stream->url : "", type ? type : "", stream->end);
    if (stype) *stype = NP_NORMAL;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (type && !strcmp(type, "text/plain")) {
        m_highlight = stream;
        return NPERR_NO_ERROR;
    }
    if (!m_image.Reset(stream->end)) return NPERR_OUT_OF_MEMORY_ERROR;
    m_document = stream;
    m_outstanding.clear();
    m_requestPosted = m_completePosted = false;
    std::string url = stream->url ? stream->url : "";
    size_t mark = url.find("#xml=");
    m_highlightURL = mark == std::string::npos ? std::string() : url.substr(mark + 5);
    std::string path = url.substr(0, mark);
    size_t slash = path.find_last_of("\\/");
    m_fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    m_pages = DocumentText();
    m_complete = false;
    m_page = 0;
    return NPERR_NO_ERROR;
}

NPError PluginInstance::DestroyStream(NPStream* stream, NPReason reason) {
    Log("destroystream %s %d", stream && stream->url ? stream->url : "", reason);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (stream == m_document) m_document = nullptr;
    if (stream == m_highlight) m_highlight = nullptr;
    return NPERR_NO_ERROR;
}

void PluginInstance::StreamAsFile(NPStream* stream, const char* path) {
    DWORD size = 0;
    HANDLE h = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)
                    : INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) {
        size = GetFileSize(h, nullptr);
        CloseHandle(h);
    }
    Log("asfile %s %s %lu", stream && stream->url ? stream->url : "", path ? path : "", (unsigned long)size);
    m_highlightBytes = size;
    if (m_window) InvalidateRect(m_window, nullptr, TRUE);
}

int32_t PluginInstance::WriteReady(NPStream* stream) {
    (void)stream;
    return m_settings.readyCount;
}

int32_t PluginInstance::Write(NPStream* stream, int32_t offset, int32_t count, const void* data) {
    Log("write %d %d", offset, count);
    if (count <= 0 || !data) return count;
    int32_t taken = m_settings.writeLimit > 0 ? std::min(count, m_settings.writeLimit) : count;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (stream != m_document) return taken;
    m_image.Put(offset, static_cast<const char*>(data), uint32_t(taken));
    // Once every range asked for has arrived, ask for what is still missing, or show the whole.
    m_outstanding.erase(std::remove_if(m_outstanding.begin(), m_outstanding.end(),
                                       [&](const std::pair<uint32_t, uint32_t>& r) { return m_image.Has(r.first, r.second); }),
                        m_outstanding.end());
    if (!m_outstanding.empty() || !m_window) return taken;
    if (m_image.Complete()) {
        if (!m_completePosted) m_completePosted = PostMessageA(m_window, WM_DOCUMENT_COMPLETE, 0, 0) != 0;
    } else if (!m_requestPosted) {
        m_requestPosted = PostMessageA(m_window, WM_REQUEST_MISSING, 0, 0) != 0;
    }
    return taken;
}

void PluginInstance::Print() { Log("print"); }

// On the window's thread: asks the host for the gaps, at most a few ranges a call.
void PluginInstance::requestMissing() {
    NPStream* stream = nullptr;
    std::vector<NPByteRange> ranges;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requestPosted = false;
        if (!m_document || !m_outstanding.empty()) return;
        uint32_t chunk = uint32_t(std::max(m_settings.readyCount, 1));
        m_outstanding = m_image.Missing(chunk, kRangesPerRequest);
        if (m_outstanding.empty()) return;
        stream = m_document;
        for (const auto& r : m_outstanding) ranges.push_back(NPByteRange{int32_t(r.first), r.second, nullptr});
    }
    for (size_t i = 0; i + 1 < ranges.size(); ++i) ranges[i].next = &ranges[i + 1];
    for (const NPByteRange& r : ranges) Log("request %d %u", r.offset, r.length);
    if (m_host.requestread) m_host.requestread(stream, ranges.data());
}

void PluginInstance::documentComplete() {
    std::string fingerprint;
    uint32_t length = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pages = PageTexts(m_image.Bytes().data(), m_image.Bytes().size());
        m_complete = true;
        fingerprint = m_image.Fingerprint();
        length = m_image.Length();
    }
    Log("complete %u %s %u", length, fingerprint.c_str(), unsigned(m_pages.size()));
    char status[64];
    snprintf(status, sizeof status, "Page 1 of %u", unsigned(m_pages.size()));
    if (m_host.status) m_host.status(m_instance, status);
    if (!m_highlightURL.empty() && m_host.geturl) {
        Log("geturl %s", m_highlightURL.c_str());
        m_host.geturl(m_instance, m_highlightURL.c_str(), nullptr);
    }
    if (m_window) InvalidateRect(m_window, nullptr, TRUE);
}

void PluginInstance::paint(HDC dc, const RECT& area) {
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    int y = 8;
    auto line = [&](const std::string& text) {
        TextOutA(dc, 12, y, text.c_str(), int(text.size()));
        y += lineHeight;
    };
    line(m_fileName);
    char text[128];
    if (m_pages.empty()) {
        // A whole document without a page to show needs a password, or holds no readable page.
        snprintf(text, sizeof text, m_complete ? "No page can be shown: the document needs a password or cannot be read."
                                               : "Loading...");
    } else {
        snprintf(text, sizeof text, "Page %d of %u%s", m_page + 1, unsigned(m_pages.size()),
                 m_highlightBytes ? " - hits highlighted" : "");
    }
    line(text);
    y += lineHeight / 2;
    // The lines that fit the window (and one cut at its foot).
    const size_t fit = lineHeight > 0 && area.bottom >= y ? size_t((area.bottom - y) / lineHeight) + 1 : 1;
    // The page's lines are UTF-8.
    if (m_page < int(m_pages.size())) {
        for (const std::string& s : m_pages.Lines(size_t(m_page), fit)) {
            const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
            std::wstring wide(size_t(std::max(n, 0)), L'\0');
            if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &wide[0], n);
            TextOutW(dc, 12, y, wide.c_str(), int(wide.size()));
            y += lineHeight;
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK PluginInstance::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    PluginInstance* self = reinterpret_cast<PluginInstance*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_REQUEST_MISSING:
        self->requestMissing();
        return 0;
    case WM_DOCUMENT_COMPLETE:
        self->documentComplete();
        return 0;
    case WM_NCDESTROY:
        // The host may destroy its window, and this child with it, before the instance ends.
        self->m_window = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
    case WM_KEYDOWN:
        if ((wp == VK_NEXT || wp == VK_PRIOR) && !self->m_pages.empty()) {
            int page = self->m_page + (wp == VK_NEXT ? 1 : -1);
            if (page >= 0 && page < int(self->m_pages.size())) {
                self->m_page = page;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT area;
        GetClientRect(hwnd, &area);
        self->paint(dc, area);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace browserplugin
