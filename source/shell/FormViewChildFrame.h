// CFormViewChildFrame: the frame of the browser window. It cannot be closed, and the form's
// controls follow its size by a fixed anchor table.
#pragma once
#include "framework.h"

class CFormViewChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CFormViewChildFrame)
public:
    void ActivateFrame(int nCmdShow = -1) override;
    BOOL DestroyWindow() override;
    // Records each anchored control's rectangle in the form's client coordinates.
    static void RecordLayout(CWnd* pForm);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnSysCommand(UINT nID, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    int m_nBaseWidth = 0;    // the size the controls' places were recorded in
    int m_nBaseHeight = 0;

    enum Rule { Fixed, Move, Stretch };
    struct Anchor {
        int nID;
        Rule horizontal;
        Rule vertical;
        RECT rect;   // recorded by RecordLayout
    };
    static Anchor s_anchors[20];
    static int s_nSizeEvents;
    static SIZE s_layoutSize;   // the form's size when RecordLayout ran
};
