// CMainFrame: the program's main window with its tool bar and status bar.
#pragma once
#include "framework.h"
#include <memory>

struct DocumentRecord;
class CSearchOccurrencesDlg;

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL DestroyWindow() override;
    // Shows the pages of the record that hold hits of the query in the search-occurrences
    // window, made the first time, and brings that window to the top.
    void ShowSearchOccurrences(const DocumentRecord* pRecord, const CString& query);
    // Destroys and deletes the search-occurrences window when there is one.
    void CloseSearchOccurrences();
    bool HasSearchOccurrences() const { return m_pOccurrences != nullptr; }

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnToggleMinimize();
    void OnClose();
    LRESULT OnKillViewer(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    std::unique_ptr<CSearchOccurrencesDlg> m_pOccurrences;   // the modeless search-occurrences window, or null
};
