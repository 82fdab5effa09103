// CMainFrame: the program's main window with its tool bar and status bar.
#pragma once
#include "framework.h"

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame() = default;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL DestroyWindow() override;
    // Destroys and deletes the search-occurrences window when there is one.
    void CloseSearchOccurrences();

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnToggleMinimize();
    void OnClose();
    LRESULT OnKillViewer(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CWnd* m_pOccurrences = nullptr;   // the modeless search-occurrences window, or null
};
