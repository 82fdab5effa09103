#include "SplashWindow.h"
#include "resource.h"
#include <memory>

BOOL CSplashWindow::c_bShowSplashWnd = FALSE;
CSplashWindow* CSplashWindow::c_pSplashWnd = nullptr;
BOOL CSplashWindow::c_bShowing = FALSE;

namespace {
const UINT_PTR kSplashTimer = 1;
const UINT kSplashMilliseconds = 5000;
} // namespace

BEGIN_MESSAGE_MAP(CSplashWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashWindow::~CSplashWindow() {
    if (c_pSplashWnd == this) c_pSplashWnd = nullptr;
}

void CSplashWindow::EnableSplash(BOOL bEnable) { c_bShowSplashWnd = bEnable; }

void CSplashWindow::ShowSplashScreen(CWnd* pParentWnd) {
    if (!c_bShowSplashWnd || c_pSplashWnd) return;
    std::unique_ptr<CSplashWindow> splash(new CSplashWindow);
    c_pSplashWnd = splash.get();
    const BOOL created = splash->Create(pParentWnd);
    // From here on the object belongs to its window (see PostNcDestroy). A window that was made
    // and failed has already deleted it, and the destructor has cleared c_pSplashWnd; an object
    // that never got a window is still ours and goes with `splash`.
    if (created || !c_pSplashWnd) {
        splash.release();
        if (c_pSplashWnd) c_pSplashWnd->UpdateWindow();
        return;
    }
    c_pSplashWnd = nullptr;
}

BOOL CSplashWindow::Create(CWnd* pParentWnd) {
    if (!m_bitmap.LoadBitmap(IDB_SPLASH)) return FALSE;
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    const char* cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    return CreateEx(0, cls, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, bm.bmWidth, bm.bmHeight, pParentWnd->GetSafeHwnd(),
                    nullptr);
}

int CSplashWindow::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    CenterWindow();
    SetTimer(kSplashTimer, kSplashMilliseconds);
    c_bShowing = TRUE;
    return 0;
}

void CSplashWindow::OnPaint() {
    CPaintDC dc(m_hWnd);
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    CMemoryDC mem(dc, m_bitmap.GetSafeHandle());
    ::BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
}

void CSplashWindow::OnTimer(UINT_PTR) {
    CWnd* pMain = AfxGetMainWnd();
    DestroyWindow();
    if (pMain && pMain->m_hWnd) pMain->UpdateWindow();
    c_bShowing = FALSE;
}

// The one place the splash object is freed once it has a window: like the framework's own
// frame windows, it goes with its window, whoever destroys that (the timer, or the main window
// it belongs to).
void CSplashWindow::PostNcDestroy() { delete this; }

void CSplashWindow::WaitForSplash() {
    MSG msg;
    while (c_bShowing) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The quit message belongs to the run loop.
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        fw::PumpingWait::Dispatch(msg);
        // The splash's own timer ends the wait.
        if (msg.message == WM_TIMER && c_pSplashWnd == nullptr) break;
    }
}
