/*
 * The top-level window of one document and the object behind it. Open makes a DocumentWindow,
 * lends it to CreateWindowExA through a unique_ptr, and WindowProc takes ownership at WM_NCCREATE,
 * keeps the pointer in GWLP_USERDATA, attaches the document and adds it to the session's list.
 * Every later message goes through Handle until WM_NCDESTROY, which undoes those steps and deletes
 * the object. Activation, closing, menu state and menu commands go to the session's plug-in host
 * when there is one. Paint draws the path, the page number, the model's notes and up to 40
 * bookmarks as plain text.
 */
#include "documentwindow.h"

#include <memory>
#include <string>

#include "host/pluginhost.h"
#include "viewerauto.h"

namespace viewer {
namespace {

// Measures first and then converts into a buffer of that size. Empty text, or a failing conversion
// (n <= 0), gives an empty string.
std::wstring SystemToWide(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], n);
    return wide;
}

} // namespace

// Paired with the Unlock in the destructor, so the session's lifetime lock is held exactly as long
// as this object exists.
DocumentWindow::DocumentWindow(ViewerSession& session, DocumentPtr doc)
    : session_(session), doc_(std::move(doc)) {
    session_.lifetime.Lock();
}

DocumentWindow::~DocumentWindow() {
    session_.lifetime.Unlock();
}

bool DocumentWindow::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &DocumentWindow::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kDocumentWindowClass;
    // GetLastError is read only when RegisterClassExA returned 0, so a second registration of the
    // class also counts as success.
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND DocumentWindow::Open(ViewerSession& session, const DocumentPtr& doc, int showCmd) {
    // The window takes the object over at WM_NCCREATE and deletes it at WM_NCDESTROY; until
    // then the holder owns it.
    std::unique_ptr<DocumentWindow> holder(new (std::nothrow) DocumentWindow(session, doc));
    // With std::nothrow a failed allocation gives null here instead of throwing.
    if (!holder) return nullptr;
    HWND hwnd = CreateWindowExA(0, kDocumentWindowClass, doc->title().c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, GetModuleHandleA(nullptr), &holder);
    // If creation fails before WM_NCCREATE, the holder still owns the object and deletes it on
    // return. If it fails later, WM_NCDESTROY has already deleted it and the holder is empty, so
    // it is never deleted twice.
    if (!hwnd) return nullptr;
    // Gives the window its menu bar at once; otherwise the bar would first be made at the first
    // WM_INITMENU.
    if (DocumentWindow* self = reinterpret_cast<DocumentWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)))
        self->UpdateMenuBar(hwnd);
    ShowWindow(hwnd, showCmd);
    UpdateWindow(hwnd);
    return hwnd;
}

LRESULT CALLBACK DocumentWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DocumentWindow* self;
    // WM_NCCREATE is the first message that carries the create parameter. Any message that comes
    // before it finds GWLP_USERDATA still 0 and goes to DefWindowProcA below.
    if (msg == WM_NCCREATE) {
        auto* holder = static_cast<std::unique_ptr<DocumentWindow>*>(
            reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // After release the holder in Open no longer deletes the object; the window owns it from
        // here on.
        self = holder->release();
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->doc_->AttachWindow(hwnd);
        self->session_.documents.Add(self->doc_);
    } else {
        self = reinterpret_cast<DocumentWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    // WM_NCDESTROY is the last message. Clearing GWLP_USERDATA first means nothing that arrives
    // later can reach the deleted object.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        if (HMENU menu = GetMenu(hwnd)) {
            SetMenu(hwnd, nullptr);
            DestroyMenu(menu);
        }
        // Detach and Remove use doc_ before delete self releases this window's share of the
        // document.
        self->doc_->DetachWindow();
        self->session_.documents.Remove(self->doc_.get());
        delete self;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return self->Handle(hwnd, msg, wParam, lParam);
}

LRESULT DocumentWindow::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ACTIVATE:
        // Both WA_ACTIVE and WA_CLICKACTIVE make this document the active one; deactivation
        // changes nothing.
        if (LOWORD(wParam) != WA_INACTIVE) {
            session_.documents.SetActive(doc_.get());
            if (session_.host) session_.host->DocumentActivated(doc_);
        }
        break;
    case WM_CLOSE:
        // With a host, DefWindowProcA is not reached, so the window is destroyed only if
        // RequestClose does it. Without a host the default handling destroys the window.
        if (PluginHost* host = session_.host) {
            // The close may destroy this window and this object: nothing of it is used after.
            DocumentPtr doc = doc_;
            host->RequestClose(doc);
            return 0;
        }
        break;
    case WM_INITMENU:
        UpdateMenuBar(hwnd);
        break;
    case WM_INITMENUPOPUP:
        if (PluginHost* host = session_.host) {
            HMENU popup = reinterpret_cast<HMENU>(wParam);
            // Separators (ID 0) and submenus or failed lookups (ID -1) are skipped; every other
            // item is enabled or grayed as the host decides.
            for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
                UINT id = GetMenuItemID(popup, i);
                if (id == 0 || id == (UINT)-1) continue;
                EnableMenuItem(popup, i, MF_BYPOSITION | (host->ItemEnabled(id) ? MF_ENABLED : MF_GRAYED));
            }
        }
        break;
    case WM_COMMAND:
        // A high word of 0 with no control handle is a menu choice. Accelerator and control
        // notifications fall through to the default.
        if (HIWORD(wParam) == 0 && lParam == 0 && session_.host) {
            session_.host->ExecuteItem(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_NEXT: case VK_RIGHT: case VK_DOWN: Step(1); return 0;
        case VK_PRIOR: case VK_LEFT: case VK_UP: Step(-1); return 0;
        case VK_HOME: GoToPage(session_, doc_, 0); return 0;
        // Goes to pageCount() - 1, which is -1 for a document without pages.
        case VK_END: GoToPage(session_, doc_, doc_->pageCount() - 1); return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void DocumentWindow::Step(int pages) {
    // The target is the current page plus pages, so -1 is the previous page.
    GoToPage(session_, doc_, doc_->currentPage() + pages);
}

void DocumentWindow::UpdateMenuBar(HWND hwnd) {
    PluginHost* host = session_.host;
    // The bar is rebuilt only when the window has none or the model's version moved. The GetMenu
    // test is needed because menuVersion_ and the model's version both start at 0.
    if (!host || (GetMenu(hwnd) && menuVersion_ == host->menus.version())) return;
    HMENU bar = host->menus.BuildMenuBar();
    // When building fails, the old bar and menuVersion_ stay, so the next call tries again.
    if (!bar) return;
    HMENU old = GetMenu(hwnd);
    SetMenu(hwnd, bar);
    // The old bar is destroyed only after the new one is set, so the window never holds a
    // destroyed menu.
    if (old) DestroyMenu(old);
    menuVersion_ = host->menus.version();
}

void DocumentWindow::Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Pages are shown counted from 1: currentPage() 0 of 5 pages reads "Page 1 of 5".
    std::wstring page = doc_->pageCount() > 0
                            ? L"Page " + std::to_wstring(doc_->currentPage() + 1) + L" of " +
                                  std::to_wstring(doc_->pageCount())
                            : std::wstring(L"No pages");
    std::wstring text = SystemToWide(doc_->path()) + L"\r\n\r\n" + page;
    if (const DocumentModel* model = doc_->model()) {
        if (model->damaged) text += L"\r\n\r\nThe file is damaged: what it still holds is shown.";
        if (!model->auxDataType.empty())
            text += L"\r\n\r\nData received: \"" + SystemToWide(model->auxDataType) + L"\", " +
                    std::to_wstring(model->auxData.size()) + L" bytes";
        std::vector<Bookmark*> marks = model->PreOrder();
        // The first entry of PreOrder is never listed, so the section appears only when there is
        // at least one more.
        if (marks.size() > 1) {
            text += L"\r\n\r\nBookmarks:";
            // Lists entries 1 to 40 at most, indented four spaces per Indent level, with the
            // bookmark's page counted from 1 when Page() is not negative.
            for (size_t i = 1; i < marks.size() && i <= 40; ++i) {
                const Bookmark* b = marks[i];
                int page = b->Page();
                text += L"\r\n" + std::wstring(static_cast<size_t>(model->Indent(b)) * 4, L' ') + DecodePdfText(b->title) +
                        (page >= 0 ? L"  (page " + std::to_wstring(page + 1) + L")" : std::wstring());
            }
        }
    }
    InflateRect(&rc, -12, -12);
    SetBkMode(dc, TRANSPARENT);
    // Draws inside a 12-pixel margin. DT_NOPREFIX shows '&' in titles as it is, and DT_WORDBREAK
    // wraps long lines.
    DrawTextW(dc, text.c_str(), (int)text.size(), &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    EndPaint(hwnd, &ps);
}

} // namespace viewer
