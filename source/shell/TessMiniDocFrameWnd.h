// CTessMiniDocFrameWnd: the top-level frame in which the tool bar floats, always on top.
#pragma once
#include "framework.h"

class CTessMiniDocFrameWnd : public CMiniDockFrameWnd {
    DECLARE_DYNCREATE(CTessMiniDocFrameWnd)
public:
    BOOL Create(CWnd* pParent, DWORD dwBarStyle) override;
    void OnDestroy();
    void OnSysCommand(UINT nID, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
