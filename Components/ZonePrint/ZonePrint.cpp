/*
 * Adds a print-zone command to the viewer. Its menu item opens a modal dialog listing the active
 * document's bookmarks in a tree, each item holding its page as data. Clicking an item selects it
 * with its subtree as a zone, running from that bookmark's page to the page of the first bookmark
 * after the subtree, or to the last page. Print sends that range to the viewer's printing without
 * a print dialog. Failures travel as thrown CString messages that callers catch and show, and
 * viewer errors are caught in VP_DURING frames.
 */
#include "ZonePrint.h"

#include <utility>

#include "PluginFrame.h"
#include "fwmodule.h"
#include "resource.h"

namespace {

CZonePrintApp theApp;

const plugin::Tables& T() { return plugin::tables(); }

CString Message(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// ---- The menu item ---------------------------------------------------------------------------

VpBool VPAPI IsPrintZoneEnabled(void*) {
    // The menu item is enabled only while a document is active.
    return VP_ENTRY(View, GetActiveDoc, T().view)() != nullptr;
}

void VPAPI OnInvokePrintZone(void*) {
    // Volatile because it is written inside the frame and read after it.
    volatile HWND window = nullptr;
    VP_DURING(T().core)
        if (VpAVDoc doc = VP_ENTRY(View, GetActiveDoc, T().view)())
            window = VP_ENTRY(Win, WindowGetPlatformThing, T().win)(VP_ENTRY(View, DocGetWindow, T().view)(doc));
    VP_HANDLER(T().core)
    VP_END_HANDLER
    if (!window) {
        AfxMessageBox(IDS_NO_WINDOW, MB_OK);
        return;
    }
    // The constructor itself runs the dialog modally, so this line returns only once the dialog
    // has closed.
    CPrintZoneDlg dialog(CWnd::FromHandle(window));
}

void InstallPrintZoneMenu() {
    VpMenuBar bar = VP_ENTRY(View, GetMenubar, T().view)();
    VpMenu menu = VP_ENTRY(View, MenubarAcquireMenuByName, T().view)(bar, "File");
    if (!menu) {
        CString text;
        // Every failure in this function is thrown as a CString, which PluginInit shows before
        // refusing the load.
        text.Format(Message(IDS_NO_MENU), "File");
        throw text;
    }
    CString title = Message(IDS_MENU_ITEM_TITLE), name = Message(IDS_MENU_ITEM_NAME);
    VpMenuItem item = VP_ENTRY(View, MenuItemNew, T().view)(title, name, nullptr, 0, 0, nullptr, plugin::extension());
    // Before the end of the print group, else before Print, else first in Tools.
    VpMenuItem anchor = VP_ENTRY(View, MenuAcquireMenuItemByName, T().view)(menu, "endPrintGroup");
    if (!anchor) anchor = VP_ENTRY(View, MenuAcquireMenuItemByName, T().view)(menu, "Print");
    int32_t index = 0;
    if (anchor) {
        // The new item takes the anchor's index in the menu.
        index = VP_ENTRY(View, MenuGetMenuItemIndex, T().view)(menu, anchor);
    } else {
        VP_ENTRY(View, MenuRelease, T().view)(menu);
        // The File menu is released before Tools is taken, and index stays 0.
        menu = VP_ENTRY(View, MenubarAcquireMenuByName, T().view)(bar, "Tools");
        if (!menu) throw Message(IDS_CANNOT_INSTALL);
    }
    VP_ENTRY(View, MenuAddMenuItem, T().view)(menu, item, index);
    VP_ENTRY(View, MenuItemSetExecuteProc, T().view)(item, plugin::MakeCallback(reinterpret_cast<void*>(&OnInvokePrintZone)), nullptr);
    VP_ENTRY(View, MenuItemSetEnabledProc, T().view)(item, plugin::MakeCallback(reinterpret_cast<void*>(&IsPrintZoneEnabled)), nullptr);
    // Releases whichever menu is held at this point, File or Tools.
    VP_ENTRY(View, MenuRelease, T().view)(menu);
}

void VPAPI DoNothing(void*, void*) {}

void SetUpPrintZone() {
    InstallPrintZoneMenu();
    plugin::RegisterNotification(VpNotify_DocDidActivate, reinterpret_cast<void*>(&DoNothing));
    plugin::RegisterNotification(VpNotify_DocDidClose, reinterpret_cast<void*>(&DoNothing));
}

VpBool VPAPI PluginInit() {
    // A CString thrown during setup ends the load with its message and a 0 result.
    try {
        SetUpPrintZone();
    } catch (CString& text) {
        AfxMessageBox(text, MB_OK);
        return 0;
    }
    return 1;
}

VpBool VPAPI PluginUnload() { return 1; }
VpBool VPAPI ExportTables() { return 1; }
VpBool VPAPI ImportReplaceRegister() { return 1; }

constexpr plugin::TableVersions k20002 = {VP_VERSION_20002, VP_VERSION_20002};
constexpr plugin::TableVersions kWin = {VP_VERSION_20002, VP_VERSION_20000};

} // namespace

const plugin::Description kPluginDescription = {"TESS_ZP", k20002, k20002, k20002, k20002, kWin,
                                                &PluginInit, &PluginUnload, &ExportTables, &ImportReplaceRegister};

BEGIN_MESSAGE_MAP(CZonePrintApp, CWinApp)
END_MESSAGE_MAP()

CString DocumentWindowTitle(VpAVWindow window) {
    // Zero-filled, and no more than 255 characters are asked for, so a terminator stays in the
    // buffer.
    char title[256] = {};
    volatile int32_t length = 0;
    if (window) {
        VP_DURING(T().core)
            length = VP_ENTRY(View, WindowGetTitle, T().view)(window, title, sizeof title - 1);
        VP_HANDLER(T().core)
            length = 0;
        VP_END_HANDLER
    }
    // A raised error, a negative length or an overlong one all give an empty title.
    if (length < 0 || length > 255) length = 0;
    return CString(title, length);
}

// ---- The active document ---------------------------------------------------------------------

CAcroDocInfo::CAcroDocInfo() {
    // Set last, so an error raised partway through leaves it false and the constructor throws.
    volatile bool found = false;
    VP_DURING(T().core)
        m_avDoc = VP_ENTRY(View, GetActiveDoc, T().view)();
        if (m_avDoc) {
            m_window = VP_ENTRY(View, DocGetWindow, T().view)(m_avDoc);
            m_pageView = VP_ENTRY(View, DocGetPageView, T().view)(m_avDoc);
            m_pdDoc = VP_ENTRY(View, DocGetPDDoc, T().view)(m_avDoc);
            // The page count is later used to give a zone's last page.
            m_nPageCount = VP_ENTRY(PDModel, DocGetNumPages, T().pdmodel)(m_pdDoc);
            found = true;
        }
    VP_HANDLER(T().core)
    VP_END_HANDLER
    if (!found) throw Message(IDS_NO_DOCUMENT_INFO);
}

// ---- The walk of the bookmark tree -------------------------------------------------------------

CBookmarkWalker::CBookmarkWalker(CZoneTreeCtrl* pTree) : m_pTree(pTree) {
    CAcroDocInfo info;
    m_avDoc = info.m_avDoc;
    m_pdDoc = info.m_pdDoc;
    volatile VpBookmark root = nullptr;
    VP_DURING(T().core)
        root = VP_ENTRY(PDModel, DocGetBookmarkRoot, T().pdmodel)(m_pdDoc);
    VP_HANDLER(T().core)
    VP_END_HANDLER
    if (!root) throw Message(IDS_NO_DOCUMENT_INFO);
    m_startBookmark = m_rootBookmark = root;
    // One byte beyond m_nTitleBufferSize leaves room for the terminator AddTree writes after the
    // longest title; with nothrow, a failed allocation becomes a message.
    m_pTitle.reset(new (std::nothrow) char[static_cast<size_t>(m_nTitleBufferSize) + 1]);
    if (!m_pTitle) throw Message(IDS_OUT_OF_MEMORY);
}

void CBookmarkWalker::Walk() {
    volatile bool failed = false;
    // One frame covers the whole recursion: any error raised in AddTree ends the walk with
    // IDS_TREE_UNUSABLE, and the items inserted so far remain.
    VP_DURING(T().core)
        AddTree(m_startBookmark, TVI_ROOT);
    VP_HANDLER(T().core)
        failed = true;
    VP_END_HANDLER
    if (failed) throw Message(IDS_TREE_UNUSABLE);
}

// Runs inside Walk's frame: an error of one bookmark is raised again to it.
void CBookmarkWalker::AddTree(VpBookmark bookmark, HTREEITEM under) {
    const VpTable core = T().core, pd = T().pdmodel, cos = T().cos;
    // An invalid bookmark is skipped together with its whole subtree.
    if (!VP_ENTRY(PDModel, BookmarkIsValid, pd)(bookmark)) return;
    HTREEITEM item = under;
    // The root is recognised by comparing the underlying objects. It gets no item and is not
    // counted, and its children go straight under `under`.
    bool isRoot = VP_ENTRY(Cos, ObjEqual, cos)(VP_ENTRY(PDModel, BookmarkGetCosObj, pd)(bookmark),
                                               VP_ENTRY(PDModel, BookmarkGetCosObj, pd)(m_rootBookmark)) != 0;
    if (!isRoot) {
        ++m_nBookmarkCount;
        volatile HTREEITEM inserted = nullptr;
        VP_DURING(core)
            int32_t length = VP_ENTRY(PDModel, BookmarkGetTitle, pd)(bookmark, m_pTitle.get(), m_nTitleBufferSize);
            // A length outside 0..m_nTitleBufferSize becomes 0, so the terminator lands inside the
            // buffer.
            if (length < 0 || length > m_nTitleBufferSize) length = 0;
            m_pTitle[length] = '\0';
            VP_ENTRY(PDModel, TextToSystem, pd)(m_pTitle.get(), m_pTitle.get(), length);
            m_nTitleLength = length;
            // A bookmark that leads to no page keeps -1: it has no zone.
            int32_t page = -1;
            VpDest dest = VP_ENTRY(PDModel, ActionGetDest, pd)(VP_ENTRY(PDModel, BookmarkGetAction, pd)(bookmark));
            dest = VP_ENTRY(PDModel, DestResolve, pd)(dest, m_pdDoc);
            if (VP_ENTRY(PDModel, ViewDestIsValid, pd)(dest))
                VP_ENTRY(PDModel, ViewDestGetAttr, pd)(dest, &page, nullptr, nullptr, nullptr);
            inserted = m_pTree->InsertItem(m_pTitle.get(), under, TVI_LAST);
            // Stored through INT_PTR so that -1 comes back as -1 in PageOf.
            m_pTree->SetItemData(inserted, static_cast<DWORD_PTR>(static_cast<INT_PTR>(page)));
        VP_HANDLER(core)
            VP_ENTRY(Core, Raise, core)(VP_ERROR_CODE);
        VP_END_HANDLER
        item = inserted;
    }
    if (!VP_ENTRY(PDModel, BookmarkHasChildren, pd)(bookmark)) return;
    // Children go under the new item, or under `under` for the root; the recursion goes as deep as
    // the bookmark tree.
    for (VpBookmark child = VP_ENTRY(PDModel, BookmarkGetFirstChild, pd)(bookmark);
         VP_ENTRY(PDModel, BookmarkIsValid, pd)(child); child = VP_ENTRY(PDModel, BookmarkGetNext, pd)(child))
        AddTree(child, item);
}

// ---- The tree and its zone -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CZoneTreeCtrl, CTreeCtrl)
    ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
    ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
    ON_MESSAGE(WM_CHAR, OnKeyDown)
END_MESSAGE_MAP()

int CZoneTreeCtrl::PageOf(const CTreeCtrl& tree, HTREEITEM item) {
    return static_cast<int>(static_cast<INT_PTR>(tree.GetItemData(item)));
}

// The tree's own handling of a click does not run: the click selects a zone.
LRESULT CZoneTreeCtrl::OnLButtonDown(WPARAM, LPARAM lParam) {
    // Each coordinate is read as a signed 16-bit value.
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HTREEITEM item = HitTest(point);
    // A click on no item changes nothing.
    if (!item) return 0;
    m_hClicked = item;
    SetFocus();
    {
        CWaitCursor wait;
        // The wait cursor lasts only for the selection; an error in the bounds is shown with a
        // stop icon.
        SelectZone();
    }
    try {
        ComputeZoneBounds();
    } catch (CString& text) {
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    }
    return 0;
}

// Bound to both WM_KEYDOWN and WM_CHAR, it swallows every key, so the selection changes only by
// clicks.
LRESULT CZoneTreeCtrl::OnKeyDown(WPARAM, LPARAM) { return 0; }

void CZoneTreeCtrl::SelectZone() {
    // Every item loses its selection; the clicked one and its whole subtree get it.
    std::vector<HTREEITEM> stack;
    // An explicit stack takes the place of recursion. The first pass clears every item; the second
    // covers only the clicked item's subtree.
    for (HTREEITEM top = GetRootItem(); top; top = GetNextSiblingItem(top)) stack.push_back(top);
    while (!stack.empty()) {
        HTREEITEM i = stack.back();
        stack.pop_back();
        SetItemState(i, 0, TVIS_SELECTED);
        for (HTREEITEM c = GetChildItem(i); c; c = GetNextSiblingItem(c)) stack.push_back(c);
    }
    stack.push_back(m_hClicked);
    while (!stack.empty()) {
        HTREEITEM i = stack.back();
        stack.pop_back();
        SetItemState(i, TVIS_SELECTED, TVIS_SELECTED);
        for (HTREEITEM c = GetChildItem(i); c; c = GetNextSiblingItem(c)) stack.push_back(c);
    }
}

void CZoneTreeCtrl::ComputeZoneBounds() {
    CAcroDocInfo info;
    // Taken from the active document on each click.
    m_nPageCount = info.m_nPageCount;
    m_nZoneStart = PageOf(*this, m_hClicked);
    // The zone's end comes from the item after the clicked subtree in pre-order: the next sibling,
    // or else the next sibling of the nearest ancestor that has one.
    m_hNext = GetNextSiblingItem(m_hClicked);
    if (!m_hNext)
        for (HTREEITEM up = GetParentItem(m_hClicked); up && !m_hNext; up = GetParentItem(up))
            m_hNext = GetNextSiblingItem(up);
    // Pages are 0-based. A click on page 4 with the next item on page 9 gives 4..9, shown as 5 to
    // 10 with 6 pages. With no item after it in a 20-page document, the end is 19.
    m_nNextPage = m_hNext ? PageOf(*this, m_hNext) : m_nPageCount - 1;
    m_nZoneEnd = m_nNextPage;
    // A bookmark without a page has no zone, and one that follows without a page gives no end.
    if (m_nZoneStart < 0) RefuseZone(IDS_NO_PAGE);
    if (m_hNext && m_nZoneEnd < 0) RefuseZone(IDS_NEXT_HAS_NO_PAGE);
    // A start of 9 with an end of 3 is refused; equal bounds give a one-page zone.
    CheckBoundsOrder();
    m_nPagesToPrint = m_nZoneEnd - m_nZoneStart + 1;
    CWnd* dialog = GetParent();
    CString text;
    text.Format(Message(IDS_ZONE_BOUNDS), static_cast<long>(m_nZoneStart + 1), static_cast<long>(m_nZoneEnd + 1));
    dialog->SetDlgItemText(IDC_ZONE_BOUNDS, text);
    text.Format(Message(IDS_PAGES_TO_PRINT), m_nPagesToPrint);
    dialog->SetDlgItemText(IDC_PAGES_TO_PRINT, text);
    // Print is enabled only after a zone has passed every check.
    dialog->GetDlgItem(IDC_PRINT)->EnableWindow(TRUE);
}

void CZoneTreeCtrl::CheckBoundsOrder() {
    if (m_nZoneEnd >= m_nZoneStart) return;
    RefuseZone(IDS_OUT_OF_ORDER);
}

void CZoneTreeCtrl::RefuseZone(UINT message) {
    // Always ends by throwing, after resetting the fields and disabling Print; the caller's catch
    // shows the message.
    MessageBeep(MB_OK);
    // No zone is left behind for Print to take.
    m_nZoneStart = m_nZoneEnd = -1;
    m_nPagesToPrint = 0;
    CWnd* dialog = GetParent();
    dialog->SetDlgItemText(IDC_ZONE_BOUNDS, "");
    dialog->SetDlgItemText(IDC_PAGES_TO_PRINT, "");
    dialog->GetDlgItem(IDC_PRINT)->EnableWindow(FALSE);
    throw Message(message);
}

// ---- Printing -------------------------------------------------------------------------------

CZonePrintJob::CZonePrintJob(int first, int last) : m_nFirstPage(first), m_nLastPage(last) {
    // Negative bounds, such as RefuseZone leaves, are refused with both numbers in the message.
    if (first < 0 || last < 0) {
        CString text;
        text.Format(Message(IDS_ILLEGAL_BOUNDS), first, last);
        throw text;
    }
    // The job prints whichever document is active at this moment; with none, the constructor
    // throws.
    CAcroDocInfo info;
    m_avDoc = info.m_avDoc;
    // Reversed bounds are put in order rather than refused.
    if (m_nFirstPage > m_nLastPage) std::swap(m_nFirstPage, m_nLastPage);
    FillParams(m_params, m_nFirstPage, m_nLastPage);
}

void CZonePrintJob::FillParams(VpPrintParams& p, int first, int last) {
    // Value-initialised first, so every field not set below is zero.
    p = VpPrintParams();
    p.size = sizeof(VpPrintParams);
    // Neither a print dialog nor a cancel dialog is shown; the other settings are fixed.
    p.interactive = 0;
    p.cancelDialog = 0;
    p.firstPage = first;
    p.lastPage = last;
    p.psLevel = 2;
    p.binaryOk = 1;
    p.shrinkToFit = 0;
    p.deviceName = plugin::Atom("");
    p.value56 = 1;
    p.value68 = 1;
}

void CZonePrintJob::Print() {
    volatile int32_t error = 0;
    VP_DURING(T().core)
        VP_ENTRY(View, DocPrintPages, T().view)(m_avDoc, &m_params);
    VP_HANDLER(T().core)
        error = VP_ERROR_CODE;
    VP_END_HANDLER
    if (error) AfxMessageBox(VP_ERROR_SYSTEM(error) ? IDS_PARSING_ERROR : IDS_UNSPECIFIED_ERROR, MB_OK);
}

// ---- The dialogs -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintZoneDlg, CDialog)
    ON_BN_CLICKED(IDC_PRINT, OnPrint)
    ON_BN_CLICKED(IDC_ABOUT_BUTTON, OnAbout)
END_MESSAGE_MAP()

CPrintZoneDlg::CPrintZoneDlg(CWnd* pParent) : CDialog(IDD_PRINTZONE, pParent) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TREEVIEW_CLASSES};
    // Tree-view classes are registered before DoModal creates the dialog's tree control.
    InitCommonControlsEx(&controls);
    DoModal();
}

void CPrintZoneDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Binds the dialog's tree control to m_tree, so CZoneTreeCtrl's message map handles its clicks
    // and keys.
    DDX_Control(pDX, IDC_BOOKMARK_TREE, m_tree);
}

BOOL CPrintZoneDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    try {
        // No bookmarks, or a message thrown while reading the document or walking its bookmarks,
        // closes the dialog with IDCANCEL.
        if (LoadBookmarks()) {
            ShowBookmarkCount();
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            ShowWindow(SW_SHOW);
        } else {
            AfxMessageBox(IDS_NO_BOOKMARKS, MB_OK);
            EndDialog(IDCANCEL);
        }
    } catch (CString& text) {
        AfxMessageBox(text, MB_OK);
        EndDialog(IDCANCEL);
    }
    // TRUE lets the dialog set the default focus.
    return TRUE;
}

BOOL CPrintZoneDlg::LoadBookmarks() {
    CWaitCursor wait;
    // Cleared first so that the walk fills an empty tree.
    m_tree.DeleteAllItems();
    CAcroDocInfo info;
    SetDlgItemText(IDC_DOCUMENT_TITLE, DocumentWindowTitle(info.m_window));
    // Shown while the walk runs under the wait cursor.
    SetDlgItemText(IDC_ZONE_BOUNDS, Message(IDS_FINDING_BOOKMARKS));
    SetDlgItemText(IDC_PAGES_TO_PRINT, "");
    // Each of these steps throws a CString on failure, which OnInitDialog catches.
    CBookmarkWalker walker(&m_tree);
    walker.Walk();
    m_nBookmarkCount = walker.m_nBookmarkCount;
    return m_nBookmarkCount > 0;
}

void CPrintZoneDlg::ShowBookmarkCount() {
    CAcroDocInfo info;
    SetDlgItemText(IDC_DOCUMENT_TITLE, DocumentWindowTitle(info.m_window));
    CString text;
    text.Format(Message(IDS_BOOKMARKS_FOUND), m_nBookmarkCount);
    SetDlgItemText(IDC_ZONE_BOUNDS, text);
    SetDlgItemText(IDC_PAGES_TO_PRINT, "");
    // Print stays disabled until a click yields a zone.
    GetDlgItem(IDC_PRINT)->EnableWindow(FALSE);
}

void CPrintZoneDlg::OnPrint() {
    // Without a zone Print is disabled, and a press that reaches it anyway prints nothing.
    if (!GetDlgItem(IDC_PRINT)->IsWindowEnabled()) return;
    try {
        // The bounds are the ones the last click left in the tree.
        CZonePrintJob job(m_tree.m_nZoneStart, m_tree.m_nZoneEnd);
        job.Print();
    } catch (CString& text) {
        AfxMessageBox(text, MB_OK);   // the dialog stays open
        return;
    }
    EndDialog(IDOK);
}

void CPrintZoneDlg::OnAbout() {
    CZoneAboutDlg about(this);
    about.DoModal();
}

CZoneAboutDlg::CZoneAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUT, pParent) {
    // Loaded here so that DDX_Text puts them into the controls when the dialog starts.
    m_strNotice.LoadString(IDS_ABOUT_NOTICE);
    m_strAbout.LoadString(IDS_ABOUT_TEXT);
}

void CZoneAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ABOUT_NOTICE, m_strNotice);
    DDX_Text(pDX, IDC_ABOUT_TEXT, m_strAbout);
}
