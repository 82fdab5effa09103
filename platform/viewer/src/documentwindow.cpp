#include "documentwindow.h"

#include <memory>
#include <string>

#include "viewerauto.h"

namespace viewer {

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
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND DocumentWindow::Open(ViewerSession& session, const DocumentPtr& doc, int showCmd) {
    // The window takes the object over at WM_NCCREATE and deletes it at WM_NCDESTROY; until
    // then the holder owns it.
    std::unique_ptr<DocumentWindow> holder(new (std::nothrow) DocumentWindow(session, doc));
    if (!holder) return nullptr;
    HWND hwnd = CreateWindowExA(0, kDocumentWindowClass, doc->title().c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, GetModuleHandleA(nullptr), &holder);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, showCmd);
    UpdateWindow(hwnd);
    return hwnd;
}

LRESULT CALLBACK DocumentWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DocumentWindow* self;
    if (msg == WM_NCCREATE) {
        auto* holder = static_cast<std::unique_ptr<DocumentWindow>*>(
            reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self = holder->release();
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->doc_->AttachWindow(hwnd);
        self->session_.documents.Add(self->doc_);
    } else {
        self = reinterpret_cast<DocumentWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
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
        if (LOWORD(wParam) != WA_INACTIVE) session_.documents.SetActive(doc_.get());
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_NEXT: case VK_RIGHT: case VK_DOWN: Step(1); return 0;
        case VK_PRIOR: case VK_LEFT: case VK_UP: Step(-1); return 0;
        case VK_HOME: doc_->GoTo(0); return 0;
        case VK_END: doc_->GoTo(doc_->pageCount() - 1); return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void DocumentWindow::Step(int pages) {
    doc_->GoTo(doc_->currentPage() + pages);
}

void DocumentWindow::Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    std::string page = doc_->pageCount() > 0
                           ? "Page " + std::to_string(doc_->currentPage() + 1) + " of " +
                                 std::to_string(doc_->pageCount())
                           : std::string("No pages");
    std::string text = doc_->path() + "\r\n\r\n" + page;
    InflateRect(&rc, -12, -12);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), (int)text.size(), &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    EndPaint(hwnd, &ps);
}

} // namespace viewer
