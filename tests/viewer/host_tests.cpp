// The plug-in host in this process: loading and refusing plug-ins, exception frames across the
// plug-in boundary, notifications, the replaced close entry. Two builds of a probe plug-in stand
// in for real plug-ins; each test gives them a plug-in folder of its own.
#include <gtest/gtest.h>

#include <windows.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acroavdoc.h"
#include "dispatchcall.h"
#include "documentwindow.h"
#include "fwmodule.h"
#include "host/pluginhost.h"
#include "opendocument.h"
#include "pdffixture.h"
#include "viewerauto.h"

using namespace viewer;
using namespace testdisp;

namespace {

std::string ProbeFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of('\\')) + "\\plugins";
}

template <class F>
F ProbeExport(const char* library, const char* name) {
    HMODULE m = GetModuleHandleA(library);
    return m ? reinterpret_cast<F>(GetProcAddress(m, name)) : nullptr;
}

std::string ProbeEvents(const char* library = "ProbePlugin.api") {
    auto events = ProbeExport<const char* (*)()>(library, "ProbeEvents");
    return events ? events() : "<not loaded>";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA(fw::kMessagesToStderrVar, "1");
        folder = testpdf::MakeTempFolder("tess-host");
        ASSERT_TRUE(DocumentWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
    }
    void TearDown() override {
        host.reset();
        testpdf::RemoveFolder(folder);
    }
    void Start(const std::vector<std::string>& plugins, std::map<std::string, uint32_t> caps = {}) {
        std::string dir = folder + "\\plug_ins";
        CreateDirectoryA(dir.c_str(), nullptr);
        for (const auto& p : plugins)
            ASSERT_TRUE(CopyFileA((ProbeFolder() + "\\" + p).c_str(), (dir + "\\" + p).c_str(), FALSE)) << p;
        HostOptions options;
        options.pluginFolder = dir;
        options.maxTableVersion = std::move(caps);
        host = std::make_unique<PluginHost>(session, options);
        host->LoadPlugins();
    }
    std::vector<std::string> Loaded() const {
        std::vector<std::string> names;
        for (const auto& p : session.plugins) names.push_back(p.file + " " + p.name);
        return names;
    }
    DocumentPtr Open(const std::string& name, const std::string& bytes) {
        std::string path = folder + "\\" + name;
        EXPECT_TRUE(testpdf::WriteFileBytes(path, bytes));
        std::string why;
        DocumentPtr doc = OpenPdfDocument(session, path, SW_HIDE, why);
        EXPECT_TRUE(doc) << why;
        return doc;
    }

    ViewerSession session;
    std::unique_ptr<PluginHost> host;
    std::string folder;
};

} // namespace

TEST_F(HostTest, LoadsThePluginsWhoseTableVersionsTheViewerOffers) {
    struct Case {
        std::map<std::string, uint32_t> caps;
        std::vector<std::string> loaded;
        const char* refusal;   // part of the log line of a refused plug-in, or null
    } cases[] = {
        {{}, {"ProbeModern.api TESSmodern", "ProbePlugin.api TESSprobe"}, nullptr},
        // Without 0x40000 tables the modern probe is refused, by name, with the table it asked for.
        {{{"*", VP_VERSION_20003}}, {"ProbePlugin.api TESSprobe"}, "ProbeModern.api was not loaded: it asks for \"AcroSupport\" 0x40000"},
        // "Win" is taken at an older version; the others must be there at theirs.
        {{{"Win", VP_VERSION_20000}}, {"ProbePlugin.api TESSprobe"}, "\"Win\" 0x40000"},
        {{{"PDModel", VP_VERSION_20001}}, {}, "ProbePlugin.api was not loaded: it asks for \"PDModel\" 0x20002"},
    };
    for (const Case& c : cases) {
        session.messages.clear();
        Start({"ProbePlugin.api", "ProbeModern.api"}, c.caps);
        EXPECT_EQ(c.loaded, Loaded());
        if (c.refusal) {
            EXPECT_TRUE(Contains(Joined(session.messages), c.refusal)) << Joined(session.messages);
        }
        for (const auto& p : session.plugins) EXPECT_TRUE(p.initialised) << p.file;
        host.reset();
        EXPECT_TRUE(session.plugins.empty());
        testpdf::RemoveFolder(folder + "\\plug_ins");
    }
}

TEST_F(HostTest, AnswersTheHandshakeVersionTheViewerOffers) {
    HMODULE probe = LoadLibraryA((ProbeFolder() + "\\ProbePlugin.api").c_str());
    ASSERT_TRUE(probe);
    auto main = reinterpret_cast<VpPlugInMainProc>(GetProcAddress(probe, VP_PLUGIN_MAIN_NAME));
    ASSERT_TRUE(main);
    struct { uint32_t offered, answered; } cases[] = {{0x30000, 0x20000}, {0x20000, 0x20000}, {0x10000, 0x10000}};
    for (const auto& c : cases) {
        uint32_t answered = 0;
        VpSetupProc setup = nullptr;
        VpMainData data = {sizeof(VpMainData), c.offered, 1, 2};
        EXPECT_TRUE(main(c.offered, &answered, &setup, &data));
        EXPECT_EQ(c.answered, answered) << std::hex << c.offered;
        EXPECT_TRUE(setup != nullptr);
    }
    FreeLibrary(probe);
}

TEST_F(HostTest, AViewerErrorInsideAFrameReachesThePluginsHandler) {
    Start({"ProbePlugin.api"});
    auto caught = ProbeExport<int (*)(int)>("ProbePlugin.api", "ProbeCatch");
    ASSERT_TRUE(caught);
    struct { int which; int code; const char* what; } cases[] = {
        {0, 0, "no error"},
        {1, VP_ERR_PRINT(7), "raised by the plug-in"},
        {2, VP_ERR_BAD_OBJECT, "a handle the viewer never made"},
        {3, 6, "raised again from an inner handler"},
        {4, VP_ERR_GENERAL, "a selector without an entry"},
        {5, VP_ERR_BAD_PARAMETER, "a table the viewer never handed out"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, caught(c.which)) << c.what;
    // Every frame was left: an error now reaches the host's own frame, not a stale one.
    EXPECT_EQ(VP_ERR_NOT_FOUND, host->Guarded("a test", [&] { host->Raise(VP_ERR_NOT_FOUND); }));
    EXPECT_EQ(0, host->Guarded("a test", [] {}));
}

TEST_F(HostTest, NotifiesOpeningPagingAndClosingAndRoutesTheCloseThroughTheReplacedEntry) {
    Start({"ProbePlugin.api"});
    EXPECT_EQ("init\n", ProbeEvents());
    ProbeExport<void (*)()>("ProbePlugin.api", "ProbeReplaceClose")();
    DocumentPtr doc = Open("paged.pdf", testpdf::MakePdf(4));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(GoToPage(session, doc, 2));
    EXPECT_FALSE(GoToPage(session, doc, 4));   // outside: nothing happens, nobody is told
    EXPECT_TRUE(host->RequestClose(doc));
    // The page shown at opening is reported as the viewer first draws it, after the opening.
    EXPECT_EQ("init\nopen paged.pdf 0\npage 0 flags 2\npage 2 flags 2\nclose-entry 0\nwill-close paged.pdf\n"
              "pd-will-close 4\ndid-close\n",
              ProbeEvents());
    EXPECT_EQ(0u, session.documents.Count());
    EXPECT_EQ(nullptr, doc->model());
    // A file that is no PDF is reported as an opening with an error.
    std::string why;
    testpdf::WriteFileBytes(folder + "\\plain.txt", "plain text");
    EXPECT_FALSE(OpenPdfDocument(session, folder + "\\plain.txt", SW_HIDE, why));
    EXPECT_TRUE(Contains(ProbeEvents(), "open - " + std::to_string(VP_ERR_PDMODEL(VP_ERR_GENERAL))));
    host.reset();
    // Unloading ran the plug-in's unload step (the library is gone now).
    EXPECT_EQ(nullptr, GetModuleHandleA("ProbePlugin.api"));
}

TEST_F(HostTest, AnErrorNoHandlerTakesEndsOnlyThatHandler) {
    Start({"ProbePlugin.api"});
    ProbeExport<void (*)(int)>("ProbePlugin.api", "ProbeRaiseOnPageChange")(VP_ERR_NOT_FOUND);
    DocumentPtr doc = Open("raising.pdf", testpdf::MakePdf(3));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(GoToPage(session, doc, 1));
    EXPECT_EQ(1, doc->currentPage());
    EXPECT_FALSE(Contains(ProbeEvents(), "page 1"));   // the handler ended at its raise
    EXPECT_TRUE(Contains(Joined(session.messages), "Viewer error 4 (Not found) ended notification 14"))
        << Joined(session.messages);
    // The viewer goes on: the next change reaches the handler again.
    ProbeExport<void (*)(int)>("ProbePlugin.api", "ProbeRaiseOnPageChange")(0);
    EXPECT_TRUE(GoToPage(session, doc, 2));
    EXPECT_TRUE(Contains(ProbeEvents(), "page 2 flags 2"));
    EXPECT_TRUE(host->RequestClose(doc));
}

TEST_F(HostTest, ALibraryThatIsNoPluginIsReportedAndSkipped) {
    std::string dir = folder + "\\plug_ins";
    CreateDirectoryA(dir.c_str(), nullptr);
    testpdf::WriteFileBytes(dir + "\\Broken.api", "MZ not really a library");
    // A library without the entry: the context-help library has no PlugInMain.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    ASSERT_TRUE(CopyFileA((std::string(self).substr(0, std::string(self).find_last_of('\\')) + "\\..\\bin\\CSH.dll").c_str(),
                          (dir + "\\NoEntry.api").c_str(), FALSE));
    Start({"ProbePlugin.api"});
    EXPECT_EQ(std::vector<std::string>{"ProbePlugin.api TESSprobe"}, Loaded());
    std::string log = Joined(session.messages);
    EXPECT_TRUE(Contains(log, "The plug-in Broken.api cannot be loaded")) << log;
    EXPECT_TRUE(Contains(log, "NoEntry.api was not loaded: it has no entry PlugInMain")) << log;
}

TEST_F(HostTest, WhatAUserDoesByAutomationReachesThePluginsAndReadsBack) {
    Start({"ProbePlugin.api"});
    DocumentPtr doc = Open("marked.pdf", testpdf::MakeOutlinedPdf(5, {{1, "One", 0}, {2, "One.1", 1}, {1, "Two", 3}}));
    ASSERT_TRUE(doc);
    IDispatch* avDoc = new AcroAVDoc(session, doc);
    EXPECT_EQ("1\t0\t0\tOne\n2\t1\t0\tOne.1\n1\t3\t0\tTwo\n", CallText(avDoc, kAVDocGetBookmarks));

    // A new bookmark under "One" (pre-order index 1), one at the top level, one refused.
    EXPECT_TRUE(CallBool(avDoc, kAVDocAddBookmark, {Text(L"Added"), Long(4), Long(1)}));
    EXPECT_TRUE(CallBool(avDoc, kAVDocAddBookmark, {Text(L"Top"), Long(2)}));
    EXPECT_FALSE(CallBool(avDoc, kAVDocAddBookmark, {Text(L"Nowhere"), Long(5)}));
    EXPECT_FALSE(CallBool(avDoc, kAVDocAddBookmark, {Text(L"Orphan"), Long(0), Long(99)}));
    EXPECT_TRUE(CallBool(avDoc, kAVDocRenameBookmark, {Long(2), Text(L"One\tone")}));
    EXPECT_TRUE(CallBool(avDoc, kAVDocDeleteBookmark, {Long(4)}));   // "Two"
    EXPECT_FALSE(CallBool(avDoc, kAVDocDeleteBookmark, {Long(0)}));  // never the root
    EXPECT_EQ("1\t0\t0\tOne\n2\t1\t0\tOne\\tone\n2\t4\t0\tAdded\n1\t2\t0\tTop\n",
              CallText(avDoc, kAVDocGetBookmarks));

    EXPECT_TRUE(CallBool(avDoc, kAVDocAddTextNote, {Long(1), Text(L"Read this\nfirst"), Text(L"Ann")}));
    EXPECT_TRUE(CallBool(avDoc, kAVDocAddTextNote, {Long(1), Text(L"Second"), Text(L""), Long(10), Long(500), Long(30), Long(480)}));
    EXPECT_FALSE(CallBool(avDoc, kAVDocAddTextNote, {Long(9), Text(L"No page")}));
    EXPECT_EQ("Text\t72\t720\t90\t702\t0\tAnn\tRead this\\nfirst\nText\t10\t500\t30\t480\t0\t\tSecond\n",
              CallText(avDoc, kAVDocGetAnnots, {Long(1)}));
    EXPECT_EQ("", CallText(avDoc, kAVDocGetAnnots, {Long(0)}));
    EXPECT_EQ("", CallText(avDoc, kAVDocGetAuxDataType));
    // Note texts and titles come as the Unicode strings they are, as bookmark titles do: Greek
    // and CJK are no "?" before anything is stored.
    EXPECT_TRUE(CallBool(avDoc, kAVDocAddTextNote, {Long(2), Text(L"\u03B1\u03B2\u03B3 \u7B2C\u4E00\u7AE0"), Text(L"\u0394\u00E9")}));
    EXPECT_EQ(L"Text\t72\t720\t90\t702\t0\t\u0394\u00E9\t\u03B1\u03B2\u03B3 \u7B2C\u4E00\u7AE0\n",
              CallWideText(avDoc, kAVDocGetAnnots, {Long(2)}));

    std::string events = ProbeEvents();
    EXPECT_TRUE(Contains(events, "bookmark-changed One\tone Title\n")) << events;
    EXPECT_TRUE(Contains(events, "annot-created 1\nannot-created 1\n")) << events;

    EXPECT_TRUE(CallBool(avDoc, kAVDocClose, {}));
    EXPECT_FALSE(CallBool(avDoc, kAVDocClose, {}));
    EXPECT_TRUE(Contains(ProbeEvents(), "will-close marked.pdf\npd-will-close 5\ndid-close\n"));
    EXPECT_EQ("", CallText(avDoc, kAVDocGetBookmarks));
    avDoc->Release();
}
