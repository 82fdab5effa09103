// Tesszone32 in a plug-in host of this process: its menu item, the Print Zone dialog over a
// crafted outline, the zone of each bookmark and the print record of Print. The dialog is modal:
// a thread timer drives it from inside its own message loop, as a user would, by clicks.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documentwindow.h"
#include "fwmodule.h"
#include "host/pluginhost.h"
#include "opendocument.h"
#include "pdffixture.h"
#include "StderrCapture.h"

using namespace viewer;

namespace {

const char kItemName[] = "TESS:InvokePrintZone";

std::string PluginFile() { return testpdf::BinFolder() + "\\Plug_ins\\Tesszone32.api"; }

// What the dialog showed after one click.
struct Shown {
    std::string bounds, pages;
    bool printEnabled;
};

// The steps a thread timer runs one by one while the dialog's loop runs.
std::vector<std::function<void()>>* g_steps = nullptr;
size_t g_next = 0;

void CALLBACK RunStep(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!g_steps || g_next >= g_steps->size()) {
        KillTimer(nullptr, timer);
        return;
    }
    (*g_steps)[g_next++]();
}

HWND Dialog() { return FindWindowA("#32770", "Print Zone"); }

std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

HTREEITEM FindItem(HWND tree, HTREEITEM from, const std::string& title) {
    for (HTREEITEM i = from; i; i = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i)) {
        char text[256] = {};
        TVITEMA it = {};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = i;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
        if (title == text) return i;
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)i);
        HTREEITEM child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)i);
        if (HTREEITEM found = child ? FindItem(tree, child, title) : nullptr) return found;
    }
    return nullptr;
}

// A click on the bookmark of that title, as the mouse gives it.
bool Click(const std::string& title) {
    HWND tree = GetDlgItem(Dialog(), 1037);
    HTREEITEM root = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    HTREEITEM item = FindItem(tree, root, title);
    if (!item) return false;
    RECT r;
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    if (!SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r)) return false;
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    return true;
}

Shown Read() {
    HWND d = Dialog();
    return Shown{Text(d, 1028), Text(d, 1029), IsWindowEnabled(GetDlgItem(d, 1025)) != FALSE};
}

void Press(int id) {
    HWND d = Dialog();
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(d, id));
}

class ZonePrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Through the C library, so that the plug-in's copy of the framework sees it too.
        _putenv((std::string(fw::kMessagesToStderrVar) + "=1").c_str());
        folder = testpdf::MakeTempFolder("tess-zone");
        ASSERT_TRUE(DocumentWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
        std::string dir = folder + "\\plug_ins";
        CreateDirectoryA(dir.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(PluginFile().c_str(), (dir + "\\Tesszone32.api").c_str(), FALSE));
        HostOptions options;
        options.pluginFolder = dir;
        host = std::make_unique<PluginHost>(session, options);
        host->LoadPlugins();
        ASSERT_EQ(1u, session.plugins.size());
        EXPECT_EQ("TESS_ZP", session.plugins[0].name);
        EXPECT_TRUE(session.plugins[0].initialised);
    }
    void TearDown() override {
        while (session.documents.Count() > 0) host->RequestClose(session.documents.At(0));
        host.reset();
        testpdf::RemoveFolder(folder);
    }
    DocumentPtr Open(const std::string& name, const std::string& bytes) {
        std::string path = folder + "\\" + name;
        EXPECT_TRUE(testpdf::WriteFileBytes(path, bytes));
        std::string why;
        DocumentPtr doc = OpenPdfDocument(session, path, SW_SHOWNOACTIVATE, why);
        EXPECT_TRUE(doc) << why;
        return doc;
    }
    // Chooses the menu item with the steps to run while its dialog is open; what the plug-in
    // showed as messages on the way.
    std::string RunDialog(std::vector<std::function<void()>> steps) {
        StderrCapture capture(folder + "\\messages.txt");
        g_steps = &steps;
        g_next = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 30, &RunStep);
        std::shared_ptr<MenuItem> item = host->menus.FindItem(kItemName);
        if (item) host->ExecuteItem(item->commandId);
        KillTimer(nullptr, timer);
        g_steps = nullptr;
        EXPECT_EQ(nullptr, Dialog()) << "the dialog ended";
        return capture.Stop();
    }

    ViewerSession session;
    std::unique_ptr<PluginHost> host;
    std::string folder;
};

} // namespace

TEST_F(ZonePrintTest, TheItemStandsBeforeTheEndOfThePrintGroupAndNeedsADocument) {
    std::string menus = host->MenuListing();
    size_t print = menus.find("File\tPrint\t"), zone = menus.find("File\tTESS:InvokePrintZone\tPrint Zone...\t0\n"),
           end = menus.find("File\tQuit\t");
    ASSERT_NE(std::string::npos, zone) << menus;
    EXPECT_LT(print, zone);
    EXPECT_LT(zone, end);
    DocumentPtr doc = Open("plain.pdf", testpdf::MakePdf(2));
    EXPECT_NE(std::string::npos, host->MenuListing().find("\tPrint Zone...\t1\n"));
    // A document without bookmarks: the message, and the dialog ends at once.
    std::string messages = RunDialog({});
    EXPECT_NE(std::string::npos, messages.find("Document has no bookmarks.")) << messages;
    EXPECT_TRUE(session.printRecords.empty());
}

TEST_F(ZonePrintTest, EachBookmarksZoneRunsToTheBookmarkThatFollowsIt) {
    DocumentPtr doc = Open("manual.pdf", testpdf::MakeOutlinedPdf(12, {{1, "First", 0},
                                                                      {1, "Middle", 4},
                                                                      {2, "Nested A", 5},
                                                                      {2, "Nested B", 7},
                                                                      {3, "No destination", testpdf::kNoAction},
                                                                      {1, "Last", 9}}));
    ASSERT_TRUE(doc);
    struct Case {
        const char* click;
        Shown expected;
    } cases[] = {
        {"First", {"Zone bounds:  1 - 5", "Pages to print: 5", true}},          // to the next sibling's page
        {"Middle", {"Zone bounds:  5 - 10", "Pages to print: 6", true}},
        {"Nested A", {"Zone bounds:  6 - 8", "Pages to print: 3", true}},
        {"Nested B", {"Zone bounds:  8 - 10", "Pages to print: 3", true}},      // to its parent's next sibling
        {"Last", {"Zone bounds:  10 - 12", "Pages to print: 3", true}},         // to the last page
    };
    std::vector<Shown> seen(sizeof cases / sizeof cases[0]);
    Shown atOpening{};
    bool clicked = true;
    std::vector<std::function<void()>> steps;
    steps.push_back([&] { atOpening = Read(); });
    for (size_t i = 0; i < seen.size(); ++i)
        steps.push_back([&, i] {
            clicked = Click(cases[i].click) && clicked;
            seen[i] = Read();
        });
    // Nested B prints pages 8 to 10 (7 to 9 counted from 0), and the dialog ends.
    steps.push_back([&] {
        clicked = Click("Nested B") && clicked;
        Press(1025);
    });
    std::string messages = RunDialog(steps);
    EXPECT_TRUE(clicked);
    EXPECT_EQ("Found 6 bookmarks", atOpening.bounds);
    EXPECT_FALSE(atOpening.printEnabled);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(cases[i].expected.bounds, seen[i].bounds) << cases[i].click;
        EXPECT_EQ(cases[i].expected.pages, seen[i].pages) << cases[i].click;
        EXPECT_EQ(cases[i].expected.printEnabled, seen[i].printEnabled) << cases[i].click;
    }
    EXPECT_EQ("", messages);
    ASSERT_EQ(1u, session.printRecords.size());
    EXPECT_EQ(doc->path(), session.printRecords[0].path);
    EXPECT_EQ(7, session.printRecords[0].firstPage);
    EXPECT_EQ(9, session.printRecords[0].lastPage);
    EXPECT_EQ(1, session.printRecords[0].copies);
}

// A bookmark whose zone cannot be told says so at the click: the bounds shown before are
// cleared and Print stays disabled.
TEST_F(ZonePrintTest, AZoneThatCannotBeToldIsRefusedAtTheClick) {
    ASSERT_TRUE(Open("refused.pdf", testpdf::MakeOutlinedPdf(12, {{1, "Late", 6},
                                                                 {1, "Early", 2},
                                                                 {1, "Same", 2},
                                                                 {1, "No action", testpdf::kNoAction},
                                                                 {1, "Web link", testpdf::kUriAction},
                                                                 {1, "Before a link", 10},
                                                                 {1, "Web link 2", testpdf::kUriAction}})));
    struct Case {
        const char* click;
        const char* message;
    } cases[] = {
        {"Late", "are out of order"},                                 // its follower starts earlier
        {"No action", "This bookmark leads to no page"},
        {"Web link", "This bookmark leads to no page"},
        {"Before a link", "because the bookmark that follows"},
    };
    const size_t n = sizeof cases / sizeof cases[0];
    std::vector<Shown> seen(n);
    Shown oneOfThem{};
    bool stayed = true;
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < n; ++i) {
        steps.push_back([] { Click("Early"); });    // a valid zone first, so clearing shows
        steps.push_back([&, i] {
            Click(cases[i].click);
            seen[i] = Read();
            Press(1025);                            // reaching Print anyway prints nothing
            stayed = stayed && Dialog() != nullptr;
        });
    }
    steps.push_back([&] {
        Click("Early");                               // next sibling on the same page: one page
        oneOfThem = Read();
    });
    steps.push_back([&] { Press(IDCANCEL); });
    std::string messages = RunDialog(steps);
    // Each refusal is one message box, in the order of the clicks.
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].click);
        EXPECT_EQ("", seen[i].bounds);
        EXPECT_EQ("", seen[i].pages);
        EXPECT_FALSE(seen[i].printEnabled);
        size_t found = messages.find(cases[i].message, at);
        EXPECT_NE(std::string::npos, found) << messages;
        if (found != std::string::npos) at = found;
    }
    EXPECT_TRUE(stayed);
    EXPECT_EQ(std::string::npos, messages.find("illegal page bounds")) << messages;
    EXPECT_EQ("Zone bounds:  3 - 3", oneOfThem.bounds);
    EXPECT_EQ("Pages to print: 1", oneOfThem.pages);
    EXPECT_TRUE(oneOfThem.printEnabled);
    EXPECT_TRUE(session.printRecords.empty());
}
