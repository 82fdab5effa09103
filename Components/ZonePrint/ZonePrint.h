// Tesszone32: prints a zone of a PDF document, the pages that belong to one bookmark. The item
// "Print Zone..." of the viewer's menus opens a dialog with the active document's bookmark
// tree; a click on a bookmark computes its zone, Print prints it without the viewer's print
// dialog.
//
// Errors inside the plug-in travel as thrown framework strings, caught where they are shown.
// Viewer calls that may fail run inside the viewer's exception frames; nothing is thrown from
// inside a frame (the frame would stay pushed), and no object needing destruction lives in one.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <memory>
#include <vector>

#include "fwapp.h"
#include "fwctrl.h"
#include "fwdlg.h"
#include "fwstring.h"
#include "viewerplugin.h"

class CZonePrintApp : public CWinApp {
public:
    DECLARE_MESSAGE_MAP()
};

// A snapshot of the active document; throws message 20 when there is none.
class CAcroDocInfo {
public:
    CAcroDocInfo();
    VpAVDoc m_avDoc = nullptr;
    VpAVWindow m_window = nullptr;
    VpPageView m_pageView = nullptr;
    int m_nPageCount = 0;
    VpPDDoc m_pdDoc = nullptr;
};

// The bookmark tree of the dialog; a click computes the zone of the bookmark under the mouse.
// Each item's data is its bookmark's page (from 0; -1 when it leads to no page).
class CZoneTreeCtrl : public CTreeCtrl {
public:
    int m_nZoneStart = -1;
    int m_nZoneEnd = -1;
    int m_nNextPage = 0;
    int m_nPageCount = 0;
    int m_nPagesToPrint = 0;
    HTREEITEM m_hClicked = nullptr;
    HTREEITEM m_hNext = nullptr;

    // From the clicked item to the page of the bookmark that follows it (its next sibling, else
    // the next sibling of its nearest ancestor that has one, else the last page); shows the
    // bounds and enables Print. Throws the message to show.
    void ComputeZoneBounds();
    void CheckBoundsOrder();
    // Beeps, clears the bounds shown, disables Print and throws the message.
    [[noreturn]] void RefuseZone(UINT message);
    static int PageOf(const CTreeCtrl& tree, HTREEITEM item);

protected:
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SelectZone();
};

// Fills the tree with the active document's bookmarks.
class CBookmarkWalker {
public:
    // Takes the active document (none: message 20) and its root; makes the title buffer
    // (none: message 23).
    explicit CBookmarkWalker(CZoneTreeCtrl* pTree);
    // Adds the whole tree; a viewer error anywhere ends the walk with message 48.
    void Walk();

    VpAVDoc m_avDoc = nullptr;
    VpPDDoc m_pdDoc = nullptr;
    VpBookmark m_startBookmark = nullptr;
    VpBookmark m_rootBookmark = nullptr;
    int m_nTitleLength = 0;
    const int m_nTitleBufferSize = 255;
    std::unique_ptr<char[]> m_pTitle;
    CZoneTreeCtrl* m_pTree;
    int m_nBookmarkCount = 0;

private:
    void AddTree(VpBookmark bookmark, HTREEITEM under);
};

// One printing of a zone: the record handed to the viewer's print call.
class CZonePrintJob {
public:
    // Throws message 30 for a negative bound, message 20 without an active document; puts the
    // bounds in order.
    CZonePrintJob(int first, int last);
    // Prints without the viewer's print dialog; a viewer error is shown (message 45 or 42).
    void Print();
    static void FillParams(VpPrintParams& params, int first, int last);

    VpAVDoc m_avDoc = nullptr;
    VpPrintParams m_params;
    int m_nFirstPage;
    int m_nLastPage;
};

class CPrintZoneDlg : public CDialog {
public:
    // Runs the dialog modally over the document window parent.
    explicit CPrintZoneDlg(CWnd* pParent);

    int m_nBookmarkCount = 0;
    CZoneTreeCtrl m_tree;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL LoadBookmarks();
    void ShowBookmarkCount();
    void OnPrint();
    void OnAbout();
    DECLARE_MESSAGE_MAP()
};

class CZoneAboutDlg : public CDialog {
public:
    CZoneAboutDlg(CWnd* pParent);
    CString m_strNotice;
    CString m_strAbout;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The window title of a document window, "" when there is none (at most 255 characters).
CString DocumentWindowTitle(VpAVWindow window);
