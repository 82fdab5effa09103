// The automation objects and the document windows in one process.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include "acroapp.h"
#include "dispatchcall.h"
#include "documentwindow.h"
#include "fwmodule.h"
#include "pdffixture.h"
#include "viewerapp.h"
#include "viewerauto.h"

using namespace testdisp;
using namespace viewer;

namespace {

// Each test runs with OLE initialised, the document window class registered and a temporary folder
// of its own; TearDown undoes these in the reverse order.
class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_TRUE(DocumentWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
        dir_ = testpdf::MakeTempFolder("tess-automation");
    }
    void TearDown() override {
        testpdf::RemoveFolder(dir_);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}  // a quit the last release posted
        OleUninitialize();
    }
    // Writes a generated PDF of `pages` pages into the test's folder and returns its path, so
    // Fixture("Three.pdf", 3) gives dir_ + "\\Three.pdf" holding three pages.
    std::string Fixture(const char* name, int pages) {
        std::string path = dir_ + "\\" + name;
        testpdf::WriteFileBytes(path, testpdf::MakePdf(pages));
        return path;
    }
    std::string dir_;
};

} // namespace

// Drives AcroApp only through dispatch ids, over two hidden windows: index bounds, the active
// document, page limits, recorded removals, and how objects answer once their window is gone.
TEST_F(Automation, AnswersEveryOperationByDispatchId) {
    int lastReleases = 0;
    // The callback counts how often the viewer's last reference goes; the test expects it to run
    // once, and only after every automation object and both windows are gone.
    ViewerSession session([&] { ++lastReleases; });
    HWND first = DocumentWindow::Open(session, std::make_shared<ViewerDocument>("C:\\docs\\Guide.pdf", 3), SW_HIDE);
    HWND second = DocumentWindow::Open(session, std::make_shared<ViewerDocument>("C:\\docs\\Notes.pdf", 12), SW_HIDE);
    ASSERT_TRUE(first && second);
    char title[64];
    // The window title is the file name without its folder.
    GetWindowTextA(first, title, sizeof(title));
    EXPECT_STREQ("Guide.pdf", title);

    IDispatch* app = new AcroApp(session);
    EXPECT_EQ(2, CallLong(app, kAppGetNumAVDocs));

    IDispatch* doc0 = CallObject(app, kAppGetAVDoc, {Long(0)});
    IDispatch* doc1 = CallObject(app, kAppGetAVDoc, {Long(1)});
    ASSERT_TRUE(doc0 && doc1);
    EXPECT_EQ("Guide.pdf", CallText(doc0, kAVDocGetTitle));
    EXPECT_EQ("Notes.pdf", CallText(doc1, kAVDocGetTitle));
    // An index equal to the count (2) or a negative one gives no object rather than a failed call.
    EXPECT_EQ(nullptr, CallObject(app, kAppGetAVDoc, {Long(2)}));
    EXPECT_EQ(nullptr, CallObject(app, kAppGetAVDoc, {Long(-1)}));

    IDispatch* active = CallObject(app, kAppGetActiveDoc);
    ASSERT_TRUE(active);
    EXPECT_EQ("Notes.pdf", CallText(active, kAVDocGetTitle));  // opened last
    active->Release();

    // CallObject hands back a reference of the test's own, so each object got this way is released
    // by the test.
    IDispatch* pd = CallObject(doc1, kAVDocGetPDDoc);
    ASSERT_TRUE(pd);
    EXPECT_EQ(12, CallLong(pd, kPDDocGetNumPages));
    pd->Release();

    IDispatch* view = CallObject(doc1, kAVDocGetAVPageView);
    ASSERT_TRUE(view);
    // Pages count from zero: with 12 pages, 11 is the last that GoTo takes, 12 and -1 are refused,
    // and the page stays at 11.
    EXPECT_TRUE(CallBool(view, kPageViewGoTo, {Long(11)}));
    EXPECT_EQ(11, CallLong(view, kPageViewGetPageNum));
    EXPECT_FALSE(CallBool(view, kPageViewGoTo, {Long(12)}));
    EXPECT_FALSE(CallBool(view, kPageViewGoTo, {Long(-1)}));
    EXPECT_EQ(11, CallLong(view, kPageViewGetPageNum));

    // Removals are recorded in call order.
    EXPECT_TRUE(CallBool(app, kAppMenuItemRemove, {Text(L"SaveAs")}));
    EXPECT_TRUE(CallBool(app, kAppMenuItemRemove, {Text(L"TouchUp:TextTool")}));
    EXPECT_TRUE(CallBool(app, kAppToolButtonRemove, {Text(L"UseThumbs")}));
    // Each removed name is followed by a newline, so the text also ends with one.
    EXPECT_EQ("SaveAs\nTouchUp:TextTool\n", CallText(app, kAppGetRemovedMenuItems));
    EXPECT_EQ("UseThumbs\n", CallText(app, kAppGetRemovedToolButtons));

    // A closed window: gone from the list, its objects answer without a document.
    DestroyWindow(second);
    // doc1 and view are still alive through the test's references but now answer with null or
    // false, and the active document falls back to the window that remains.
    EXPECT_EQ(1, CallLong(app, kAppGetNumAVDocs));
    EXPECT_EQ(nullptr, CallObject(doc1, kAVDocGetPDDoc));
    EXPECT_EQ(nullptr, CallObject(doc1, kAVDocGetAVPageView));
    EXPECT_FALSE(CallBool(view, kPageViewGoTo, {Long(0)}));
    active = CallObject(app, kAppGetActiveDoc);
    ASSERT_TRUE(active);
    EXPECT_EQ("Guide.pdf", CallText(active, kAVDocGetTitle));
    active->Release();

    view->Release();
    doc0->Release();
    doc1->Release();
    app->Release();
    EXPECT_EQ(0, lastReleases);  // the first window still holds the viewer
    // Closing the last window drops the viewer's last hold: the callback runs, and the session's
    // lifetime count and document list are empty again.
    DestroyWindow(first);
    EXPECT_EQ(1, lastReleases);
    EXPECT_EQ(0, session.lifetime.count());
    EXPECT_EQ(0u, session.documents.Count());
    EXPECT_EQ(nullptr, session.documents.Active());
}

TEST_F(Automation, RefusesWrongCalls) {
    ViewerSession session;
    IDispatch* app = new AcroApp(session);
    Var r;
    // argErr starts at 99, so the check below shows that Invoke reported the bad argument's index,
    // 0 for the only argument.
    UINT argErr = 99;
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(app, kAppGetAVDoc, {}, &r.v));
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(app, kAppMenuItemRemove, {}, &r.v));
    VARIANT unknown;
    VariantInit(&unknown);
    V_VT(&unknown) = VT_UNKNOWN;
    V_UNKNOWN(&unknown) = nullptr;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(app, kAppGetAVDoc, {unknown}, &r.v, &argErr));
    EXPECT_EQ(0u, argErr);
    // An id no object defines and an id of another object's operation (a page-view call sent to
    // the application) both give DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(app, 12345, {}, &r.v));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(app, kPageViewGoTo, {Long(0)}, &r.v));

    // A string index is converted, as a dispatch driver may pass one.
    std::vector<VARIANT> textIndex{Text(L"0")};
    // With no window open the call still succeeds and its result is of dispatch type; only that
    // type is checked here.
    Var none;
    EXPECT_EQ(S_OK, Call(app, kAppGetAVDoc, textIndex, &none.v));
    EXPECT_EQ(VT_DISPATCH, V_VT(&none.v));
    // Text allocated a BSTR, and Call does not free its arguments, so the vector is cleared here.
    FreeArgs(textIndex);

    // Names resolve to the fixed ids.
    const wchar_t* names[] = {L"GetNumAVDocs", L"getavdoc", L"MenuItemRemove", L"ToolButtonRemove",
                              L"GetActiveDoc", L"NoSuchThing"};
    // The lowercase "getavdoc" is expected to find the same id as "GetAVDoc", and an unknown name
    // DISPID_UNKNOWN.
    const DISPID expected[] = {13, 14, 10, 8, 15, DISPID_UNKNOWN};
    for (int i = 0; i < 6; ++i) {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(names[i]);
        // Only the id written back is checked; the HRESULT is not looked at, even for the unknown
        // name.
        app->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        EXPECT_EQ(expected[i], id) << i;
    }
    app->Release();
}

TEST_F(Automation, OpensFilesOneWindowEach) {
    std::vector<fw::MessageBoxCall> boxes;
    // The hook records each box and answers IDOK, so no dialog blocks the run; it is removed
    // before the windows close.
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { boxes.push_back(c); return IDOK; });
    ViewerApp app(GetModuleHandleA(nullptr));
    std::string three = Fixture("Three.pdf", 3);
    std::string five = Fixture("five.pdf", 5);
    std::string html = dir_ + "\\page.pdf";
    testpdf::WriteFileBytes(html, "<html>not found</html>");

    app.OpenDocument(three);
    app.OpenDocument(five);
    app.OpenDocument(dir_ + "\\THREE.PDF");  // already open: no second window
    EXPECT_TRUE(boxes.empty());
    DocumentList& docs = app.session().documents;
    ASSERT_EQ(2u, docs.Count());
    EXPECT_EQ(3, docs.At(0)->pageCount());
    EXPECT_EQ(5, docs.At(1)->pageCount());
    EXPECT_EQ("Three.pdf", docs.Active()->title());  // brought to the front
    HWND w = FindWindowA(kDocumentWindowClass, "five.pdf");
    EXPECT_EQ(docs.At(1)->window(), w);

    app.OpenDocument(html);
    app.OpenDocument(dir_ + "\\missing.pdf");
    EXPECT_EQ(2u, docs.Count());
    ASSERT_EQ(2u, boxes.size());
    // Find gives a position of zero or more when the phrase is there, so these check that each
    // message names its cause.
    EXPECT_GE(boxes[0].text.Find("not a PDF"), 0);
    EXPECT_GE(boxes[1].text.Find("missing.pdf"), 0);
    fw::SetMessageBoxHook(nullptr);

    // The later window goes first, so At(0) still names the one that remains.
    DestroyWindow(docs.At(1)->window());
    DestroyWindow(docs.At(0)->window());
    EXPECT_EQ(0u, docs.Count());
}

// Titles given through automation are kept whole, whatever their script, and come back the same;
// in the document they are PDF text (the single-byte encoding where it holds them and they do not
// begin as a byte order mark, else UTF-16).
TEST_F(Automation, BookmarkTitlesTravelInFullUnicode) {
    ViewerSession session;
    // The test keeps the document itself so it can read the stored titles from the bookmark model
    // beside what automation reports.
    auto document = std::make_shared<ViewerDocument>("C:\\docs\\Guide.pdf", 3);
    HWND window = DocumentWindow::Open(session, document, SW_HIDE);
    ASSERT_TRUE(window);
    IDispatch* app = new AcroApp(session);
    IDispatch* doc = CallObject(app, kAppGetAVDoc, {Long(0)});
    ASSERT_TRUE(doc);
    const wchar_t* japanese = L"\x65e5\x672c\x8a9e\x306e\x7ae0";   // 日本語の章
    // The number argument is the page; a listing line reads level, page, 0 and title,
    // tab-separated.
    EXPECT_TRUE(CallBool(doc, kAVDocAddBookmark, {Text(japanese), Long(0)}));
    EXPECT_TRUE(CallBool(doc, kAVDocAddBookmark, {Text(L"Schritt \x2013 3 \x2014 \x2019\x201c\x201d \x20ac"), Long(1)}));
    EXPECT_TRUE(CallBool(doc, kAVDocAddBookmark, {Text(L"Gr\xf6\xdf" L"e"), Long(2)}));
    // Pre-order index 0 is the root (four marks for three bookmarks), so index 3 is the third one
    // added, the Latin-1 title.
    EXPECT_TRUE(CallBool(doc, kAVDocRenameBookmark, {Long(3), Text(L"\x0395\x03bb\x03bb\x03ac\x03b4\x03b1 \x0413\x043b\x0430\x0432\x0430")}));
    EXPECT_EQ(std::wstring(L"1\t0\t0\t") + japanese + L"\n1\t1\t0\tSchritt \x2013 3 \x2014 \x2019\x201c\x201d \x20ac\n"
                  L"1\t2\t0\t\x0395\x03bb\x03bb\x03ac\x03b4\x03b1 \x0413\x043b\x0430\x0432\x0430\n",
              CallWideText(doc, kAVDocGetBookmarks));
    std::vector<Bookmark*> marks = document->model()->PreOrder();
    ASSERT_EQ(4u, marks.size());
    // Having no single-byte form, the Japanese title is stored as FE FF and then two bytes a
    // character: 2 + 5 × 2 = 12 bytes.
    EXPECT_EQ(std::string("\xfe\xff\x65\xe5\x67\x2c\x8a\x9e\x30\x6e\x7a\xe0", 12), marks[1]->title);
    EXPECT_TRUE(CallBool(doc, kAVDocRenameBookmark, {Long(3), Text(L"Gr\xf6\xdf" L"e")}));
    // Renamed to a title that fits in single bytes, it is stored as single bytes again.
    EXPECT_EQ("Gr\xf6\xdf" "e", marks[3]->title);

    // A title whose Latin-1 characters begin as a byte order mark ("\xfe\xff", "\xef\xbb\xbf")
    // goes in as UTF-16, so that it is not read back as Unicode of its other bytes.
    std::wstring listing = CallWideText(doc, kAVDocGetBookmarks);
    // Two titles begin with a whole byte-order-mark pair, one is only the pair, and "\xfe" "ab"
    // has just the first byte of one.
    for (const wchar_t* title : {L"\xfe\xff" L"ab", L"\xef\xbb\xbf" L"Titel", L"\xfe\xff", L"\xfe" L"ab"}) {
        EXPECT_TRUE(CallBool(doc, kAVDocAddBookmark, {Text(title), Long(0)}));
        listing += std::wstring(L"1\t0\t0\t") + title + L"\n";
    }
    EXPECT_EQ(listing, CallWideText(doc, kAVDocGetBookmarks));
    marks = document->model()->PreOrder();
    ASSERT_EQ(8u, marks.size());
    // marks[4] is the first of the four added, after the root and three earlier marks: 2 mark
    // bytes and 4 characters of 2 bytes each make 10.
    EXPECT_EQ(std::string("\xfe\xff\x00\xfe\x00\xff\x00" "a\x00" "b", 10), marks[4]->title);
    EXPECT_EQ("\xfe" "ab", marks[7]->title);   // no mark: single bytes, as always
    EXPECT_TRUE(CallBool(doc, kAVDocRenameBookmark, {Long(7), Text(L"\xef\xbb\xbf")}));
    // Three characters after the mark: 2 + 3 × 2 = 8 bytes.
    EXPECT_EQ(std::string("\xfe\xff\x00\xef\x00\xbb\x00\xbf", 8), marks[7]->title);
    doc->Release();
    app->Release();
    DestroyWindow(window);
}

// A damaged file (its cross-reference table and trailer cut off) opens with what it holds, the
// viewer's log says so, and its automation objects answer as for any document.
TEST_F(Automation, ADamagedFileOpensRebuiltAndTheLogSaysSo) {
    std::string whole = testpdf::MakeOutlinedPdf(4, {{1, "First", 0}, {1, "Second", 3}});
    std::string path = dir_ + "\\Cut.pdf";
    // Keeping only what comes before the first "xref\n" drops the table, the trailer and
    // startxref, so the viewer must rebuild from the objects alone.
    testpdf::WriteFileBytes(path, whole.substr(0, whole.find("xref\n")));
    ViewerApp app(GetModuleHandleA(nullptr));
    app.OpenDocument(path);
    DocumentList& docs = app.session().documents;
    ASSERT_EQ(1u, docs.Count());
    EXPECT_EQ(4, docs.At(0)->pageCount());
    std::string log;
    // The messages are joined one per line, so a failure prints the whole log.
    for (const auto& m : app.session().messages) log += m + "\n";
    EXPECT_NE(std::string::npos, log.find("Cut.pdf\" is damaged")) << log;
    IDispatch* automation = new AcroApp(app.session());
    IDispatch* doc = CallObject(automation, kAppGetAVDoc, {Long(0)});
    ASSERT_TRUE(doc);
    // The rebuilt file still yields both outline items, at pages 0 and 3.
    EXPECT_EQ(L"1\t0\t0\tFirst\n1\t3\t0\tSecond\n", CallWideText(doc, kAVDocGetBookmarks));
    IDispatch* pd = CallObject(doc, kAVDocGetPDDoc);
    ASSERT_TRUE(pd);
    EXPECT_EQ(4, CallLong(pd, kPDDocGetNumPages));
    pd->Release();
    doc->Release();
    automation->Release();

    // The whole file is no damaged one.
    app.session().messages.clear();
    std::string good = dir_ + "\\Whole.pdf";
    testpdf::WriteFileBytes(good, whole);
    app.OpenDocument(good);
    // The intact file logs nothing, which shows the damage message came from the cut alone.
    EXPECT_TRUE(app.session().messages.empty());
    while (docs.Count() > 0) DestroyWindow(docs.At(0)->window());
}
