// CSplashWindow: the picture shown centred on the screen for five seconds at start-up.
#pragma once
#include "framework.h"
#include <memory>

class CSplashWindow : public CWnd {
public:
    static void EnableSplash(BOOL bEnable = TRUE);
    static void ShowSplashScreen(CWnd* pParentWnd);
    // Pumps the thread's messages while the picture is up.
    static void WaitForSplash();
    static BOOL IsShowing() { return c_bShowing; }
    static CSplashWindow* GetSplash() { return c_pSplashWnd; }

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

    CBitmap m_bitmap;

private:
    friend struct std::default_delete<CSplashWindow>;   // a splash that never got its window
    CSplashWindow() = default;
    ~CSplashWindow() override;
    BOOL Create(CWnd* pParentWnd);
    static BOOL c_bShowSplashWnd;
    static CSplashWindow* c_pSplashWnd;
    static BOOL c_bShowing;
};
