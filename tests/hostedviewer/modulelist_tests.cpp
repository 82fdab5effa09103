#include <gtest/gtest.h>
#include "ModuleList.h"
#include "HostedViewerTestApp.h"
#include "../support/AllocationFault.h"
#include "resource.h"
#include <windows.h>
#include <string>
#include <vector>

// The list reads the plug-in folder from the running application's settings.
HostedViewerTestApp theApp;

namespace {

std::string testsFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of('\\'));
}

class ModuleListTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryA(MAX_PATH, m_savedFolder);
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) {
            m_messages.push_back(c);
            return IDOK;
        });
    }
    void TearDown() override {
        fw::SetMessageBoxHook(nullptr);
        SetCurrentDirectoryA(m_savedFolder);
    }
    std::string modules() const { return testsFolder() + "\\plugin-modules"; }
    char m_savedFolder[MAX_PATH];
    std::vector<fw::MessageBoxCall> m_messages;
};

TEST_F(ModuleListTest, FindsTheLibraryOfAnExtensionAmongThoseThatDeclareOne) {
    // Made, the list holds the libraries of the configured plug-in folder.
    theApp.m_prefs.m_strPluginLoc = modules().c_str();
    CModuleList list;
    EXPECT_EQ(2, list.GetCount());
    theApp.m_prefs.m_strPluginLoc.Empty();
    // Every library is looked at; one without a version block or without a MIME type is left out.
    EXPECT_EQ(4, list.Scan(modules().c_str()));
    EXPECT_EQ(2, list.GetCount());
    EXPECT_TRUE(m_messages.empty());
    struct Case {
        const char* extension;
        const char* library;   // nullptr: none
        const char* mime;
    } cases[] = {
        {".pdf", "twoext.dll", "application/pdf"},
        {".fdf", "twoext.dll", "application/pdf"},     // the second of "pdf;FDF", in any case
        {".PDF", "twoext.dll", "application/pdf"},
        {".txt", "many.dll", "text/x-many"},           // "txt, xml | htm  md"
        {".xml", "many.dll", "text/x-many"},
        {".htm", "many.dll", "text/x-many"},
        {".md", "many.dll", "text/x-many"},
        {".html", nullptr, nullptr},
        {".pd", nullptr, nullptr},
        {".doc", nullptr, nullptr},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            CString path = "unchanged", mime = "unchanged";
            int found = list.FindByExtension(c.extension, path, mime);
            EXPECT_EQ(c.library ? 1 : 0, found) << c.extension;
            if (c.library) {
                EXPECT_EQ(modules() + "\\" + c.library, std::string(path)) << c.extension;
                EXPECT_STREQ(c.mime, mime) << c.extension;
            } else {
                EXPECT_STREQ("unchanged", path);
                EXPECT_STREQ("unchanged", mime);
            }
        }
    }
    // The scanned folder stays current: a relative name means a file of the plug-in folder.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("twoext.dll"));
}

TEST_F(ModuleListTest, AFolderThatCannotBeUsedLeavesTheListEmpty) {
    CModuleList list;
    ASSERT_EQ(4, list.Scan(modules().c_str()));
    std::string missing = testsFolder() + "\\no such plug-in folder";
    EXPECT_EQ(0, list.Scan(missing.c_str()));
    EXPECT_EQ(0, list.GetCount());
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ((UINT)IDS_PLUGIN_FOLDER, m_messages[0].id);
    EXPECT_EQ("folder " + missing + "\\", std::string(m_messages[0].text));
    CString path, mime;
    EXPECT_EQ(0, list.FindByExtension(".pdf", path, mime));

    m_messages.clear();
    EXPECT_EQ(0, list.Scan(""));               // no folder set: nothing, and no message
    CreateDirectoryA((testsFolder() + "\\empty plug-in folder").c_str(), nullptr);
    EXPECT_EQ(0, list.Scan((testsFolder() + "\\empty plug-in folder").c_str()));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ModuleListTest, MemoryRunningOutAnywhereInTheScanIsReportedAndKeepsTheRecordsMadeSoFar) {
    const std::string folder = modules();
    CModuleList list;
    list.Scan(folder.c_str());   // whatever is made once for all scans is made now
    allocfault::Watch(0);
    list.Scan(folder.c_str());
    long allocations = allocfault::Stop();
    ASSERT_EQ(2, list.GetCount());
    ASSERT_GT(allocations, 0);
    // Each allocation of the scan in turn fails: the scan ends with one report of the file and
    // line, and what it listed before is still listed (and found).
    for (long failing = 1; failing <= allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        m_messages.clear();
        allocfault::Watch(failing);
        list.Scan(folder.c_str());
        allocfault::Stop();
        ASSERT_EQ(1u, m_messages.size());
        EXPECT_EQ((UINT)IDS_NO_MEMORY_AT, m_messages[0].id);
        std::string text(m_messages[0].text);
        EXPECT_EQ(0u, text.find("Not enough memory: ")) << text;
        EXPECT_NE(std::string::npos, text.find(" (ModuleList, line ")) << text;
        EXPECT_LE(list.GetCount(), 2);
        CString path, mime;
        EXPECT_EQ(list.GetCount() == 2 ? 1 : 0, list.FindByExtension(".pdf", path, mime) & list.FindByExtension(".txt", path, mime));
    }
    // With memory again, the next scan lists everything.
    m_messages.clear();
    EXPECT_EQ(4, list.Scan(folder.c_str()));
    EXPECT_EQ(2, list.GetCount());
    EXPECT_TRUE(m_messages.empty());
}

TEST(ModuleListMatchTest, SplitsTheListAtEverySeparator) {
    struct Case {
        const char* extension;
        const char* list;
        int match;
    } cases[] = {
        {"pdf", "pdf", 1},           {"pdf", "PDF", 1},          {"fdf", "pdf;fdf", 1},
        {"fdf", "pdf,,;; |fdf", 1},  {"xml", "txt|xml", 1},      {"md", "htm md", 1},
        {"pd", "pdf", 0},            {"pdfx", "pdf", 0},         {"", "pdf", 0},
        {"pdf", "", 0},              {"f", "pdf;", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.match, CModuleList::MatchExtension(c.extension, c.list)) << c.extension << " in " << c.list;
}

} // namespace
