/*
 * Runs one plug-in instance: it gathers the document stream's bytes into a DocumentImage, asks the
 * host for the ranges still missing, and once every byte is there splits them into pages of text
 * lines that a child window shows and scrolls. The stream calls take m_mutex and do no host or
 * page work themselves; Write posts private messages so that requestMissing and documentComplete
 * run later on the window's thread. SetWindow must have made the window before those messages can
 * be posted, and without one Write only stores bytes. Painting, scrolling and page turns share
 * m_page and m_top, which updateScrollBar and scrollTo keep within the page's lines.
 */
#include "PluginInstance.h"
#include "PluginLog.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace browserplugin {

namespace {

const char kWindowClass[] = "TessPdfPluginView";
// Posted by Write while it holds the mutex, so the work they start runs afterwards on the window's
// thread, in WindowProc.
const UINT WM_REQUEST_MISSING = WM_APP + 1;
const UINT WM_DOCUMENT_COMPLETE = WM_APP + 2;
// The most gaps put into one requestread list; the remaining gaps are asked for only after these
// have all arrived.
const size_t kRangesPerRequest = 8;

int envNumber(const char* name, int fallback) {
    char text[32];
    DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    // An unset variable, or a value too long for the buffer (GetEnvironmentVariableA then returns
    // the size it needs), gives fallback; atoi turns text that is not a number into 0.
    return n && n < sizeof text ? atoi(text) : fallback;
}

// Registers the class under the handle of this module, found from this function's address, with
// DefWindowProcA; SetWindow swaps in WindowProc once the window exists.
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

// The height of a line of the window's font.
int lineHeightOf(HWND window) {
    HDC dc = GetDC(window);
    if (!dc) return 16;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    const bool measured = GetTextMetricsA(dc, &tm) != 0;
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    // tmHeight plus tmExternalLeading is the step from one line to the next; 16 stands in when no
    // DC or metrics can be had.
    const int height = tm.tmHeight + tm.tmExternalLeading;
    return measured && height > 0 ? height : 16;
}

} // namespace

// TESS_BROWSERPLUGIN_FAIL makes the named entries return the given error, READY sets what
// WriteReady offers, and WRITE_LIMIT caps what one Write takes.
PluginSettings PluginSettings::Read() {
    PluginSettings s;
    char text[256];
    DWORD n = GetEnvironmentVariableA("TESS_BROWSERPLUGIN_FAIL", text, sizeof text);
    if (n && n < sizeof text) {
        // entry=value pairs separated by commas, e.g. "initialize=8,setwindow=2"
        for (char* item = strtok(text, ","); item; item = strtok(nullptr, ",")) {
            char* eq = strchr(item, '=');
            // Items without '=' are skipped, unknown names change nothing, and a name given twice
            // keeps its last value.
            if (!eq) continue;
            *eq = '\0';
            // A value of 0, including text that is not a number, means the entry is not made to
            // fail, since the checks test for non-zero.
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

// The user data is cleared first, so messages sent while the window is destroyed find no instance
// and go to DefWindowProcA.
PluginInstance::~PluginInstance() {
    if (m_window) {
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

NPError PluginInstance::SetWindow(const NPWindow* window) {
    if (!window) return NPERR_INVALID_PARAM;
    Log("setwindow %d %d %u %u", window->x, window->y, window->width, window->height);
    // A test setting makes this entry fail after it has logged the call.
    if (m_settings.failSetWindow) return m_settings.failSetWindow;
    HWND parent = static_cast<HWND>(window->window);
    // A new parent gets a new window: the old one is destroyed and recreated below.
    if (m_window && GetParent(m_window) != parent) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // The window keeps within the host's client area: a size given for the host's whole window,
    // its border included, would put the foot of the page and of the scroll bar out of sight.
    RECT room{};
    if (parent) GetClientRect(parent, &room);
    // Example: the host gives 800 by 620 but the parent's client area is 784 by 600, so the window
    // is 784 by 600.
    const int width = int(std::min<int64_t>(window->width, room.right));
    const int height = int(std::min<int64_t>(window->height, room.bottom));
    if (!m_window && parent) {
        registerClass();
        m_window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, width, height, parent,
                                   nullptr, nullptr, nullptr);
        if (!m_window) return NPERR_GENERIC_ERROR;
        // User data is stored before the procedure is swapped, so WindowProc finds the instance
        // from its first message on.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PluginInstance::WindowProc));
        // Measured once per window; textTop, rowsShown and paint all step by it.
        m_lineHeight = lineHeightOf(m_window);
        updateScrollBar();
    } else if (m_window) {
        MoveWindow(m_window, 0, 0, width, height, TRUE);
    }
    return NPERR_NO_ERROR;
}

NPError PluginInstance::NewStream(const char* type, NPStream* stream, uint16_t* stype) {
    if (!stream) return NPERR_INVALID_PARAM;
    Log("newstream %s %s %u", stream->url ? stream->url : "", type ? type : "", stream->end);
    // NP_NORMAL has the host push the bytes through WriteReady and Write.
    if (stype) *stype = NP_NORMAL;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A text/plain stream is taken as the highlight file and only recorded; any other type starts
    // a new document and resets the image, the requests, the pages and the scroll position.
    if (type && !strcmp(type, "text/plain")) {
        m_highlight = stream;
        return NPERR_NO_ERROR;
    }
    if (!m_image.Reset(stream->end)) return NPERR_OUT_OF_MEMORY_ERROR;
    m_document = stream;
    m_outstanding.clear();
    m_requestPosted = m_completePosted = false;
    std::string url = stream->url ? stream->url : "";
    // Example: "C:/docs/a.pdf#xml=h.xml" gives the highlight URL "h.xml" and the file name
    // "a.pdf"; with no mark, substr(0, npos) keeps the whole URL.
    size_t mark = url.find("#xml=");
    m_highlightURL = mark == std::string::npos ? std::string() : url.substr(mark + 5);
    std::string path = url.substr(0, mark);
    size_t slash = path.find_last_of("\\/");
    m_fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    m_pages = DocumentText();
    m_complete = false;
    m_page = 0;
    m_top = 0;
    return NPERR_NO_ERROR;
}

NPError PluginInstance::DestroyStream(NPStream* stream, NPReason reason) {
    Log("destroystream %s %d", stream && stream->url ? stream->url : "", reason);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once forgotten, Write no longer stores this stream's bytes and requestMissing no longer asks
    // for them.
    if (stream == m_document) m_document = nullptr;
    if (stream == m_highlight) m_highlight = nullptr;
    return NPERR_NO_ERROR;
}

// Only the size of the file the host saved is used: 0 when the path is null or cannot be opened,
// and any other size adds the highlight note to paint's status line.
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
    // The most bytes the host may pass in one Write call.
    return m_settings.readyCount;
}

// Returns the bytes taken; with writeLimit set it stores at most that many and leaves the rest for
// the host to offer again. Bytes of any stream but the document are counted as taken and dropped.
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
    // While earlier ranges are still awaited, or there is no window to post to, nothing more is
    // asked for.
    if (!m_outstanding.empty() || !m_window) return taken;
    if (m_image.Complete()) {
        // The flags keep at most one message of each kind queued; a failed post leaves its flag
        // false so the next Write tries again.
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
        // Cleared first so that a Write arriving after this point can post again.
        m_requestPosted = false;
        if (!m_document || !m_outstanding.empty()) return;
        // readyCount, at least 1, and kRangesPerRequest go to Missing to size this request.
        uint32_t chunk = uint32_t(std::max(m_settings.readyCount, 1));
        m_outstanding = m_image.Missing(chunk, kRangesPerRequest);
        if (m_outstanding.empty()) return;
        stream = m_document;
        // The ranges are copied under the lock so that the host is called below without the mutex
        // held.
        for (const auto& r : m_outstanding) ranges.push_back(NPByteRange{int32_t(r.first), r.second, nullptr});
    }
    // Linked only after the vector has stopped growing; linking while pushing back could leave
    // pointers into storage the vector has freed.
    for (size_t i = 0; i + 1 < ranges.size(); ++i) ranges[i].next = &ranges[i + 1];
    for (const NPByteRange& r : ranges) Log("request %d %u", r.offset, r.length);
    if (m_host.requestread) m_host.requestread(stream, ranges.data());
}

void PluginInstance::documentComplete() {
    std::string fingerprint;
    uint32_t length = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The whole image is split into page texts under the lock, since Write and requestMissing
        // touch it from the stream side.
        m_pages = PageTexts(m_image.Bytes().data(), m_image.Bytes().size());
        m_complete = true;
        fingerprint = m_image.Fingerprint();
        length = m_image.Length();
    }
    Log("complete %u %s %u", length, fingerprint.c_str(), unsigned(m_pages.size()));
    reportPage();
    // With a null target the host delivers the URL's content back to this instance as a stream,
    // which NewStream then takes in.
    if (!m_highlightURL.empty() && m_host.geturl) {
        Log("geturl %s", m_highlightURL.c_str());
        m_host.geturl(m_instance, m_highlightURL.c_str(), nullptr);
    }
    // A new document opens at its first line with no wheel remainder carried over.
    m_top = 0;
    m_wheelRest = 0;
    updateScrollBar();
    if (m_window) InvalidateRect(m_window, nullptr, TRUE);
}

// The host's status line names the page shown.
void PluginInstance::reportPage() {
    char status[64];
    // Pages are counted from 1 here; m_page counts from 0.
    snprintf(status, sizeof status, "Page %d of %u", m_page + 1, unsigned(m_pages.size()));
    if (m_host.status) m_host.status(m_instance, status);
}

// Draws the file name and a status line at fixed rows, then the page's lines from m_top downward,
// starting at textTop.
void PluginInstance::paint(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int y = 8;
    auto line = [&](const std::string& text) {
        TextOutA(dc, 12, y, text.c_str(), int(text.size()));
        y += m_lineHeight;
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
    // With no page there are no lines to draw, only the two top rows.
    if (m_pages.empty()) {
        SelectObject(dc, oldFont);
        return;
    }
    // The lines from the first one scrolled to that fit the window, and one cut at its foot. The
    // page's lines are UTF-8.
    y = textTop();
    const int rows = rowsShown(), count = pageLineCount();
    for (const std::string& s : m_pages.LinesFrom(size_t(m_page), size_t(m_top), size_t(rows) + 1)) {
        // The first call measures the UTF-16 length and the second converts; an empty or
        // unconvertible line gives 0 and draws nothing.
        const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
        std::wstring wide(size_t(std::max(n, 0)), L'\0');
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &wide[0], n);
        TextOutW(dc, 12, y, wide.c_str(), int(wide.size()));
        y += m_lineHeight;
    }
    SelectObject(dc, oldFont);
    Log("show page %d lines %d-%d of %d", m_page + 1, count ? m_top + 1 : 0, std::min(m_top + rows, count), count);
}

int PluginInstance::pageLineCount() const {
    // No pages, or a page index out of range, counts as 0 lines; the count is capped at INT_MAX
    // for the int arithmetic around it.
    if (m_page < 0 || size_t(m_page) >= m_pages.size()) return 0;
    return int(std::min<size_t>(m_pages.LineCount(size_t(m_page)), INT_MAX));
}

int PluginInstance::rowsShown() const {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    // Example: a line height of 16 puts textTop at 48, so a client 400 high shows (400 - 48) / 16
    // = 22 rows. The result is never below 1, also when there is no window.
    return std::max(1, int(client.bottom - textTop()) / m_lineHeight);
}

// The scroll bar spans the page's lines, its thumb the lines that show; it hides while they all
// show. A window grown taller shows the lines of the page's end rather than space below them.
void PluginInstance::updateScrollBar() {
    if (!m_window) return;
    const int count = pageLineCount(), rows = rowsShown();
    // Example: 50 lines and 22 rows allow m_top from 0 to 28; when every line fits, count - rows
    // is at most 0 and m_top becomes 0.
    m_top = std::max(0, std::min(m_top, count - rows));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(count - 1, 0);
    si.nPage = UINT(rows);
    si.nPos = m_top;
    SetScrollInfo(m_window, SB_VERT, &si, TRUE);
}

void PluginInstance::scrollTo(int top) {
    if (!m_window) return;
    // Clamped the same way as in updateScrollBar, so SB_BOTTOM's line count lands on the last full
    // screen.
    top = std::max(0, std::min(top, pageLineCount() - rowsShown()));
    if (top == m_top) return;
    m_top = top;
    SetScrollPos(m_window, SB_VERT, m_top, TRUE);
    RECT lines{};
    GetClientRect(m_window, &lines);
    // Only the area below the two top rows is repainted.
    lines.top = textTop();
    InvalidateRect(m_window, &lines, TRUE);
}

void PluginInstance::turnPage(int page) {
    // Out-of-range pages and the current page change nothing; a new page opens at its first line.
    if (page < 0 || size_t(page) >= m_pages.size() || page == m_page) return;
    m_page = page;
    m_top = 0;
    m_wheelRest = 0;
    updateScrollBar();
    if (m_window) InvalidateRect(m_window, nullptr, TRUE);
    reportPage();
}

// The wheel scrolls the lines the system's setting gives a notch (at most what shows), and keeps
// what a fine wheel turns short of a line for its next turn the same way.
void PluginInstance::wheel(int delta) {
    UINT perNotch = 3;
    // Should the query fail, perNotch keeps 3.
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    // A setting of 0 turns wheel scrolling off.
    if (perNotch == 0) return;
    const int rows = rowsShown();
    const int lines = perNotch > UINT(rows) ? rows : int(perNotch);
    // A turn against the direction of what was kept drops the remainder.
    if ((m_wheelRest < 0) != (delta < 0)) m_wheelRest = 0;
    m_wheelRest += delta;
    // Example: 3 lines a notch and a fine turn of 40 give 40 * 3 / 120 = 1 line, and the remainder
    // falls by 120 / 3 = 40 to 0; a positive delta moves m_top up.
    const int up = m_wheelRest * lines / WHEEL_DELTA;
    if (up == 0) return;
    m_wheelRest -= up * WHEEL_DELTA / lines;
    scrollTo(m_top - up);
}

void PluginInstance::scroll(WORD request) {
    switch (request) {
    case SB_LINEUP: scrollTo(m_top - 1); break;
    case SB_LINEDOWN: scrollTo(m_top + 1); break;
    case SB_PAGEUP: scrollTo(m_top - rowsShown()); break;
    case SB_PAGEDOWN: scrollTo(m_top + rowsShown()); break;
    case SB_TOP: scrollTo(0); break;
    case SB_BOTTOM: scrollTo(pageLineCount()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The track position has the bar's full range; the message's has 16 bits.
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(m_window, SB_VERT, &si)) scrollTo(si.nTrackPos);
        break;
    }
    default: break;
    }
}

LRESULT CALLBACK PluginInstance::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Until SetWindow stores the instance, and after the destructor or WM_NCDESTROY clears it,
    // every message goes to DefWindowProcA.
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
        // Taking focus on a click lets the window receive the keys below.
        SetFocus(hwnd);
        return 0;
    case WM_KEYDOWN:
        // Page Down and Page Up turn pages; the arrow keys scroll within the page.
        if (wp == VK_NEXT || wp == VK_PRIOR) {
            // turnPage ignores a step before the first page or past the last.
            self->turnPage(self->m_page + (wp == VK_NEXT ? 1 : -1));
            return 0;
        }
        if (wp == VK_DOWN || wp == VK_UP) {
            self->scrollTo(self->m_top + (wp == VK_DOWN ? 1 : -1));
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        self->wheel(GET_WHEEL_DELTA_WPARAM(wp));
        return 0;
    case WM_VSCROLL:
        self->scroll(LOWORD(wp));
        return 0;
    case WM_SIZE:
        // A new height changes rowsShown, so the bar and m_top are fitted again; DefWindowProcA
        // still sees the message.
        self->updateScrollBar();
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        self->paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace browserplugin
