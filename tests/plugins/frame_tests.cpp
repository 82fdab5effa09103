// The plug-in frame's own pieces: the document identifier, the table check of the set-up, the
// data folder and the log lines.
#include <gtest/gtest.h>

#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "DocumentId.h"
#include "PluginFrame.h"
#include "TestFiles.h"
#include "pdffixture.h"

// The frame needs a plug-in to describe; this test program is none.
const plugin::Description kPluginDescription = {"TESSframetest", {VP_VERSION_20002, VP_VERSION_20000},
                                                {VP_VERSION_20002, VP_VERSION_20002}, {VP_VERSION_20002, VP_VERSION_20002},
                                                {VP_VERSION_20002, VP_VERSION_20002}, {VP_VERSION_20002, VP_VERSION_20000},
                                                nullptr, nullptr, nullptr, nullptr};

namespace {

std::string ReadAll(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    return text;
}

void VPAPI Entry() {}

} // namespace

TEST(PluginFrame, DocumentIdentifierIsTheFiveBytesInDecimal) {
    struct {
        uint8_t bytes[5];
        const char* id;
    } cases[] = {
        {{10, 255, 0, 123, 1}, "1025501231"},
        {{0, 0, 0, 0, 0}, "00000"},
        {{255, 255, 255, 255, 255}, "255255255255255"},
        // Different bytes can give one identifier: their rows are shared.
        {{1, 23, 4, 5, 6}, "123456"},
        {{12, 3, 4, 5, 6}, "123456"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.id, plugin::FormatDocumentId(c.bytes));
}

// A document without an identifier is keyed by its file's bytes: "F" and the first 19 digits of
// their SHA-256 digest (the digest of "abc" is a published test vector); never digits only, as an
// identifier text is.
TEST(PluginFrame, AFileWithoutIdentifierIsKeyedByItsContent) {
    std::string folder = testpdf::MakeTempFolder("tess-contentkey");
    ASSERT_TRUE(testpdf::WriteFileBytes(folder + "\\abc.pdf", "abc"));
    ASSERT_TRUE(testpdf::WriteFileBytes(folder + "\\copy.pdf", "abc"));
    ASSERT_TRUE(testpdf::WriteFileBytes(folder + "\\abd.pdf", "abd"));
    EXPECT_EQ("FBA7816BF8F01CFEA414", plugin::ContentKey(folder + "\\abc.pdf"));
    EXPECT_EQ(plugin::ContentKey(folder + "\\abc.pdf"), plugin::ContentKey(folder + "\\copy.pdf"));
    EXPECT_NE(plugin::ContentKey(folder + "\\abc.pdf"), plugin::ContentKey(folder + "\\abd.pdf"));
    EXPECT_EQ("", plugin::ContentKey(folder + "\\missing.pdf"));
    testpdf::RemoveFolder(folder);
}

TEST(PluginFrame, ATableIsTakenOnlyWhenItIsWhole) {
    std::vector<VpProc> entries(VP_VIEW_COUNT, reinterpret_cast<VpProc>(&Entry));
    VpFunctionTable table = {sizeof(VpFunctionTable), VP_VERSION_20002, VP_VIEW_COUNT, 0, entries.data()};
    EXPECT_TRUE(plugin::TableIsComplete(VP_TABLE_VIEW, &table, VP_VERSION_20002));
    EXPECT_FALSE(plugin::TableIsComplete(VP_TABLE_VIEW, &table, VP_VERSION_20003));   // another version
    EXPECT_FALSE(plugin::TableIsComplete("Nonsense", &table, VP_VERSION_20002));
    EXPECT_FALSE(plugin::TableIsComplete(VP_TABLE_VIEW, nullptr, VP_VERSION_20002));
    VpFunctionTable shorter = table;
    shorter.count = VpViewSel_DocIsExternal;   // the last entry the plug-ins use is missing
    EXPECT_FALSE(plugin::TableIsComplete(VP_TABLE_VIEW, &shorter, VP_VERSION_20002));
    VpFunctionTable odd = table;
    odd.size = 16;
    EXPECT_FALSE(plugin::TableIsComplete(VP_TABLE_VIEW, &odd, VP_VERSION_20002));
    entries[VpViewSel_DocClose] = nullptr;
    EXPECT_FALSE(plugin::TableIsComplete(VP_TABLE_VIEW, &table, VP_VERSION_20002));
    entries[VpViewSel_DocClose] = reinterpret_cast<VpProc>(&Entry);
    entries[1] = nullptr;   // a selector the plug-ins never call may be empty
    EXPECT_TRUE(plugin::TableIsComplete(VP_TABLE_VIEW, &table, VP_VERSION_20002));
}

TEST(PluginFrame, TheDataFolderIsBelowThePluginFolderOfTheProgram) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder(program);
    folder.resize(folder.find_last_of('\\'));
    const std::string plugIns = folder + "\\plug_ins";
    const bool existed = GetFileAttributesA(plugIns.c_str()) != INVALID_FILE_ATTRIBUTES;

    std::string data;
    ASSERT_TRUE(plugin::GetDataFolder(data));
    EXPECT_EQ(plugIns + "\\tessdata", data);
    // "\plug_ins" is made on the way (or was there); the data folder is made by its user.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(plugIns.c_str()));
    bool dataExisted = GetFileAttributesA(data.c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_TRUE(plugin::CreateFolder(data));
    EXPECT_TRUE(plugin::CreateFolder(data));   // an existing folder is no error
    // A file in the way is.
    const std::string file = data + "\\not-a-folder";
    ASSERT_TRUE(testpdf::WriteFileBytes(file, "x"));
    EXPECT_FALSE(plugin::CreateFolder(file));
    DeleteFileA(file.c_str());
    if (!dataExisted) RemoveDirectoryA(data.c_str());
    if (!existed) RemoveDirectoryA(plugIns.c_str());
}

TEST(PluginFrame, LogLinesAreAppended) {
    std::string dir = testpdf::MakeTempFolder("tess-frame-log");
    std::string log = dir + "\\Log.txt";
    plugin::AppendLogLine(log, "first line\n");
    plugin::AppendLogLine(log, "second line\n");
    EXPECT_EQ("first line\nsecond line\n", ReadAll(log));
    plugin::AppendLogLine(dir + "\\missing\\Log.txt", "lost\n");   // nothing happens
    EXPECT_FALSE(plugin::LogTime().empty());

    // A log that is a link (made from the Unix side: under Wine it looks like a plain file and
    // leads writes to its target) loses the line: neither its target nor a file where a link
    // that leads nowhere points is written or made.
    const std::string target = dir + "\\target.txt", linked = dir + "\\Linked.txt";
    ASSERT_TRUE(testpdf::WriteFileBytes(target, "the user's own"));
    {
        testfiles::UnixLink link(linked, target);
        ASSERT_TRUE(link.made());
        plugin::AppendLogLine(linked, "lost\n");
        EXPECT_EQ("the user's own", ReadAll(target));
        DeleteFileA(target.c_str());
        plugin::AppendLogLine(linked, "lost\n");
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
    }
    testpdf::RemoveFolder(dir);
}
