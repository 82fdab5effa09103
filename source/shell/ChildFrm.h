// CChildFrame: the frame of one PDF document window.
#pragma once
#include "framework.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int nCmdShow = -1) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
    void OnUpdateStatusPane(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CStatusBar m_wndStatusBar;
    int m_bCloseWhenHidden = 0;   // set by the hosted viewer when it reloads or fails
};
