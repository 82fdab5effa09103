// The document of a listed record: its copy of the record, its viewer, its title, its window's
// first activation and size changes, and the commands it hands to the browser view.
#include "HelperViewer.h"
#include "TessarinView.h"
#include "CommandState.h"
#include "ViewingSupport.h"
#include "resource.h"

namespace {

// A viewer that counts what its document and view ask of it.
struct Counts {
    int open = 0, resize = 0, print = 0, close = 0, destroyed = 0;
};
// Open keeps the document and window as a real viewer would, so tests can check m_hViewWnd. It
// reports success with 1.
class CountingViewer : public CViewer {
public:
    explicit CountingViewer(Counts& counts) : m_counts(counts) {}
    ~CountingViewer() override { ++m_counts.destroyed; }
    void Close() override { ++m_counts.close; }
    int Open(CTessarinDoc* pDocument, HWND hWnd) override {
        ++m_counts.open;
        m_pDocument = pDocument;
        m_hViewWnd = hWnd;
        return 1;
    }
    void Resize() override { ++m_counts.resize; }
    void Print() override { ++m_counts.print; }
    Counts& m_counts;
};

// A request whose deletion is counted.
class CountedRequest : public CServerRequest {
public:
    // Counts its own deletion so tests can see which record owns a hit list.
    explicit CountedRequest(int& deleted) : CServerRequest("5250;", 5250, IDS_SERVICE_VERITYSRV), m_deleted(deleted) {}
    ~CountedRequest() override { ++m_deleted; }
    int& m_deleted;
};

class DocumentTest : public ViewingTest {};

TEST_F(DocumentTest, TheDocumentKeepsACopyOfTheCurrentRecordWithoutItsHitList) {
    int deleted = 0;
    DocumentRecord record = MakeRecord("Manuals/docs/guide.pdf", "Manuals", "TD-100", "Installation Guide");
    app.m_currentRecord = record;
    app.m_currentRecord.HitData.reset(new CountedRequest(deleted));   // as a listed record holds its hit list
    CTessarinDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnOpenDocument("C:\\somewhere\\guide.pdf"));
    ASSERT_TRUE(doc.m_pRecord);
    EXPECT_EQ(nullptr, doc.m_pRecord->HitData);
    // The path is the record's key, not the file name passed to OnOpenDocument.
    EXPECT_STREQ("Manuals/docs/guide.pdf", doc.m_strPath);
    EXPECT_EQ(0, memcmp(doc.m_pRecord->DocumentTitle, record.DocumentTitle, sizeof record.DocumentTitle));
    EXPECT_TRUE(dynamic_cast<CHelperViewer*>(doc.m_pViewer.get()));
    doc.SetTitle("C:\\somewhere\\guide.pdf");
    // The title is built from the record's number and title, not from the path given.
    EXPECT_STREQ("TD-100 Installation Guide", doc.GetTitle());
    EXPECT_EQ(0, deleted);
    app.m_currentRecord.FreeHitData();
    EXPECT_EQ(1, deleted);
}

TEST_F(DocumentTest, TheViewingMethodChoosesTheViewerAndAHostedOneNeedsAPlugInLibrary) {
    // Method 0 gets the external viewer. Method 1 fails with IDS_PLUGIN_NOT_FOUND because no
    // library is there. Methods 2 and -1 get no viewer and no message.
    const struct { short method; bool viewer; std::vector<UINT> messages; } cases[] = {
        {0, true, {}},
        {1, false, {IDS_PLUGIN_NOT_FOUND}},   // no library in the plug-in folder
        {2, false, {}},
        {-1, false, {}},
    };
    for (const auto& c : cases) {
        app.m_prefs.m_nViewingMethod = c.method;
        messages.calls.clear();
        app.m_currentRecord = MakeRecord("Manuals/guide.pdf");
        CTessarinDoc doc;
        doc.m_bAutoDelete = FALSE;
        EXPECT_EQ(c.viewer, doc.OnOpenDocument("guide.pdf") != FALSE) << c.method;
        EXPECT_EQ(c.viewer, doc.m_pViewer != nullptr) << c.method;
        EXPECT_EQ(c.messages, messages.ids()) << c.method;
    }
}

TEST_F(DocumentTest, ClosingTheDocumentClosesItsViewerAndFreesTheCopysHitList) {
    Counts counts;
    int deleted = 0;
    {
        CTessarinDoc doc;
        doc.m_bAutoDelete = FALSE;
        app.m_currentRecord = MakeRecord("Manuals/guide.pdf");
        ASSERT_TRUE(doc.OnOpenDocument("guide.pdf"));
        // The viewer made by OnOpenDocument is deleted here and replaced by the counting one.
        doc.m_pViewer.reset(new CountingViewer(counts));
        doc.m_pRecord->HitData.reset(new CountedRequest(deleted));
    }
    EXPECT_EQ(1, counts.close);
    EXPECT_EQ(1, counts.destroyed);
    EXPECT_EQ(1, deleted);
}

TEST_F(DocumentTest, TheViewOpensTheViewerOnceAndPassesOnEverySizeAndPrint) {
    Counts counts;
    CTessarinDoc doc;
    doc.m_bAutoDelete = FALSE;
    app.m_currentRecord = MakeRecord("Manuals/guide.pdf");
    ASSERT_TRUE(doc.OnOpenDocument("guide.pdf"));
    doc.m_pViewer.reset(new CountingViewer(counts));

    CWnd parent;
    parent.Attach(CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr));
    CTessarinView* pView = new CTessarinView;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    ASSERT_TRUE(pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &parent,
                              AFX_IDW_PANE_FIRST, &context));
    // Sizes and printing before the viewer has a window are ignored; so is an activation before
    // the document has its path name.
    SendMessageA(*pView, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100));
    SendMessageA(*pView, WM_COMMAND, ID_FILE_PRINT, 0);
    // The document has no path name yet, so this activation opens nothing.
    pView->OnActivateView(TRUE, pView, pView);
    EXPECT_EQ(0, counts.open + counts.resize + counts.print);

    doc.SetPathName("guide.pdf", FALSE);
    pView->OnActivateView(TRUE, pView, pView);
    pView->OnActivateView(FALSE, nullptr, pView);
    // Deactivating and activating again must not open the viewer a second time.
    pView->OnActivateView(TRUE, pView, pView);
    EXPECT_EQ(1, counts.open);
    EXPECT_EQ(pView->m_hWnd, doc.m_pViewer->m_hViewWnd);
    SendMessageA(*pView, WM_SIZE, SIZE_RESTORED, MAKELPARAM(210, 100));
    SendMessageA(*pView, WM_SIZE, SIZE_RESTORED, MAKELPARAM(220, 100));
    SendMessageA(*pView, WM_COMMAND, ID_FILE_PRINT, 0);
    // Only the two sizes after the viewer opened count. The size sent before opening was ignored.
    EXPECT_EQ(2, counts.resize);
    EXPECT_EQ(1, counts.print);

    // F1 in the view asks for the document window's help.
    std::vector<DWORD_PTR> help;
    fw::SetHelpHook([&](UINT, DWORD_PTR data) { help.push_back(data); });
    MSG f1{*pView, WM_KEYDOWN, VK_F1, 0};
    pView->PreTranslateMessage(&f1);
    fw::SetHelpHook(nullptr);
    // Exactly one help request, with the data value 10000.
    EXPECT_EQ(std::vector<DWORD_PTR>{10000}, help);

    ::DestroyWindow(*pView);   // the view deletes itself
    ::DestroyWindow(parent.Detach());
}

TEST_F(DocumentTest, WithoutABrowserViewCommandsSayItOnceAndTheirItemsAreDisabled) {
    CTessarinDoc doc;
    doc.m_bAutoDelete = FALSE;
    // A document without a browser view: each item is disabled without any message. Only running
    // the command shows IDS_NO_BROWSER_VIEW, and only once.
    for (UINT id : {ID_NEXT_DOCUMENT, ID_PREVIOUS_DOCUMENT, ID_WORD_LIST, ID_OCCURRENCES}) {
        messages.calls.clear();
        EXPECT_EQ(0, testcmd::Enabled(&doc, id)) << id;
        EXPECT_TRUE(messages.calls.empty()) << id;
        doc.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(std::vector<UINT>{UINT(IDS_NO_BROWSER_VIEW)}, messages.ids()) << id;
    }
}

} // namespace
