/*
 * Tests the host side of the document viewer plug-in: how plug-in error values map to message ids
 * and texts, the length limit on the plug-in exception's text, the host function table handed to
 * the plug-in, and which URLs the plug-in may open. The fixture puts the build's bin folder first
 * on PATH so the message texts load from the program's own module. It also captures every message
 * box in m_messages instead of showing it. TearDown undoes all three changes so no test leaks
 * state into the next.
 */
#include "TestFiles.h"
#include <gtest/gtest.h>
#include "HostFunctions.h"
#include "HostedViewerTestApp.h"
#include "PluginException.h"
#include "PluginModule.h"
#include "resource.h"
#include <windows.h>
#include <string>
#include <vector>

namespace {

// The plug-in error texts come from the program's own file, found on the search path.
class HostTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        char path[8192];
        DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
        // When PATH is longer than the buffer, GetEnvironmentVariableA returns the size it needs,
        // which is at least sizeof path, so nothing is kept rather than a cut-off value; an unset
        // PATH also gives 0.
        m_savedPath.assign(path, n < sizeof path ? n : 0);
        SetEnvironmentVariableA("PATH", (testfiles::BuildFolder() + "\\bin;" + m_savedPath).c_str());
        // Answering IDOK at once lets reporting code run on without a dialog waiting for a user.
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) {
            m_messages.push_back(c);
            return IDOK;
        });
    }
    void TearDown() override {
        fw::SetMessageBoxHook(nullptr);
        SetEnvironmentVariableA("PATH", m_savedPath.c_str());
        // Empties the host table's block list so each test starts with a count of zero.
        ClearBlockList();
    }
    std::string m_savedPath;
    std::vector<fw::MessageBoxCall> m_messages;
};

TEST_F(HostTableTest, EachErrorValueHasItsMessageFromTheProgramsOwnTable) {
    struct Case {
        int value;
        UINT id;
        const char* text;
    } cases[] = {
        {0, 5072, "The document viewer plug-in reported no error."},
        {1, 5006, "The document viewer plug-in reported an error."},
        {2, 5007, "The document viewer plug-in was given an instance it does not know."},
        {11, 5019, "The document viewer plug-in did not find the file."},
        {12, 5017, "The document viewer plug-in received no data."},
        {13, 5018, "The document viewer plug-in cannot read the document range by range."},
        {14, 5031, "The document viewer plug-in reported an unknown error."},
        {257, 5031, "The document viewer plug-in reported an unknown error."},
        {258, 5069, "The document viewer plug-in failed (error 258)."},
        {263, 5027, "The document viewer plug-in failed (error 263)."},
        {264, 5031, "The document viewer plug-in reported an unknown error."},
        {-1, 5031, "The document viewer plug-in reported an unknown error."},
    };
    // Values 14, 257, 264 and -1 all fall to the unknown-error id 5031, while 258 and 263 each
    // have their own id, whose text carries the value.
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, NPErrorMessageId(c.value)) << c.value;
        // Clearing first means the size check counts only the box shown for this one value.
        m_messages.clear();
        ReportPluginError(c.value);
        ASSERT_EQ(1u, m_messages.size()) << c.value;
        EXPECT_STREQ(c.text, m_messages[0].text) << c.value;
    }
}

TEST_F(HostTableTest, TheExceptionKeepsATextOfAtMost254Characters) {
    // The text comes from "tessarin.exe", which is found through the PATH set in SetUp. An 8-byte
    // buffer receives the first 7 characters and the terminator.
    std::unique_ptr<CPluginException> e(new CPluginException(IDS_NPERR_GENERIC, "tessarin.exe", FALSE));
    char buf[8];
    EXPECT_FALSE(e->GetMessageText(nullptr, 8));
    EXPECT_TRUE(e->GetMessageText(buf, sizeof buf));
    EXPECT_STREQ("The doc", buf);
    struct Case {
        std::string text;
        bool kept;
    } cases[] = {{"", true}, {"x", true}, {std::string(254, 'y'), true}, {std::string(255, 'z'), false}};
    for (const Case& c : cases) {
        // A text of 255 characters is refused; the earlier 254-character text stays as it was.
        EXPECT_EQ(c.kept, e->SetText(c.text.c_str()) != 0) << c.text.size();
        char text[300];
        e->GetMessageText(text, sizeof text);
        if (c.kept) EXPECT_EQ(c.text, text);
        else EXPECT_EQ(std::string(254, 'y'), text);   // the last text kept stays
    }
    // A null text is accepted and leaves the exception with an empty text.
    EXPECT_TRUE(e->SetText(nullptr));
    e->GetMessageText(buf, sizeof buf);
    EXPECT_STREQ("", buf);
    // An empty text with a message id gives the framework's report of that id instead.
    e->ShowMessage(MB_OK, IDS_NPN_POSTURL);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ((UINT)IDS_NPN_POSTURL, m_messages[0].id);
    // A module that cannot be loaded is the framework's resource exception.
    EXPECT_THROW(CPluginException(IDS_NPERR_GENERIC, "no-such-module.exe", FALSE), CResourceException*);
}

TEST_F(HostTableTest, BlocksHandedOutAreFreedOnceAndTheRestWhenTheModuleGoes) {
    // Zero-initialized, so any entry the fill does not set stays null.
    NPNetscapeFuncs table{};
    FillNetscapeFuncs(&table);
    EXPECT_EQ(sizeof(NPNetscapeFuncs), table.size);
    EXPECT_EQ(9, table.version);
    void* a = table.memalloc(16);
    // A zero-byte request still yields a non-null block, which is counted like any other.
    void* b = table.memalloc(0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2, BlockListCount());
    table.memfree(a);
    table.memfree(a);                 // a second time: no longer in the list
    int local = 0;
    table.memfree(&local);            // not handed out here: left alone
    table.memfree(nullptr);
    // Only b is left: freeing a twice, freeing a local, or freeing null removes nothing more.
    EXPECT_EQ(1, BlockListCount());
    ClearBlockList();
    EXPECT_EQ(0, BlockListCount());

    const char* agent = table.uagent(nullptr);
    // Each call returns the same pointer, so the user-agent text outlives the call.
    EXPECT_EQ(agent, table.uagent(nullptr));
    EXPECT_STREQ("Tessarin/4.4", agent);
}

TEST_F(HostTableTest, ServicesTheHostDoesNotOfferSayWhyAndGiveNothing) {
    NPNetscapeFuncs t{};
    FillNetscapeFuncs(&t);
    // The stream starts non-null, so the lambda returns 0 only if newstream both returns 0 and
    // clears the stream.
    NPStream* stream = reinterpret_cast<NPStream*>(1);
    char mime[] = "text/plain";
    struct Case {
        UINT id;
        std::function<long()> call;
    } cases[] = {
        {IDS_NPN_POSTURL, [&] { return (long)t.posturl(nullptr, "u", nullptr, 0, nullptr, 0); }},
        {IDS_NPN_NEWSTREAM, [&] { long r = t.newstream(nullptr, mime, nullptr, &stream); return r + (stream ? 100 : 0); }},
        {IDS_NPN_WRITE, [&] { return (long)t.write(nullptr, nullptr, 10, nullptr); }},
        {IDS_NPN_DESTROYSTREAM, [&] { return (long)t.destroystream(nullptr, nullptr, 0); }},
        {IDS_NPN_MEMFLUSH, [&] { return (long)t.memflush(100); }},
        {IDS_NPN_RELOADPLUGINS, [&] { t.reloadplugins(1); return 0L; }},
        {IDS_NPN_GETJAVAPEER, [&] { return t.getJavaPeer(nullptr) ? 1L : 0L; }},
        {IDS_NPN_GETURLNOTIFY, [&] { return (long)t.geturlnotify(nullptr, "u", nullptr, nullptr); }},
        {IDS_NPN_POSTURLNOTIFY, [&] { return (long)t.posturlnotify(nullptr, "u", nullptr, 0, nullptr, 0, nullptr); }},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        // Each unsupported service returns zero and shows exactly one message, carrying the id of
        // that service.
        EXPECT_EQ(0, c.call()) << c.id;
        ASSERT_EQ(1u, m_messages.size()) << c.id;
        EXPECT_EQ(c.id, m_messages[0].id);
    }
    EXPECT_EQ(nullptr, t.getJavaEnv());
}

// Only an exact match of the highlight file URL is allowed, or an http or https URL whose host is
// exactly the maker's host, in any letter case and with any port. Longer file names, user-info,
// hosts that merely contain the maker's host, backslashes, other schemes and the empty string are
// refused.
TEST(PluginURLTest, OnlyTheHighlightFileAndTheMakersOwnPagesAreOpened) {
    const char* highlight = "file:///c|/tessxml.tmp";
    const char* maker = "www.pdfviewer.example";
    struct Case {
        const char* url;
        PluginURLKind kind;
    } cases[] = {
        {"file:///c|/tessxml.tmp", PluginURLKind::Highlight},
        {"http://www.pdfviewer.example/help", PluginURLKind::MakerWeb},
        {"HTTPS://WWW.PDFVIEWER.EXAMPLE:443/x?y", PluginURLKind::MakerWeb},
        {"https://www.pdfviewer.example", PluginURLKind::MakerWeb},
        {"file:///c|/tessxml.tmp2", PluginURLKind::Refused},
        {"file:///c:/windows/system32/calc.exe", PluginURLKind::Refused},
        {"http://evil.example/www.pdfviewer.example", PluginURLKind::Refused},
        {"http://www.pdfviewer.example.evil.example/", PluginURLKind::Refused},
        {"http://www.pdfviewer.example@evil.example/", PluginURLKind::Refused},
        {"http://evil.example\\@www.pdfviewer.example", PluginURLKind::Refused},
        {"ftp://www.pdfviewer.example/", PluginURLKind::Refused},
        {"javascript:alert(1)//www.pdfviewer.example", PluginURLKind::Refused},
        {"", PluginURLKind::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind, ClassifyPluginURL(c.url, highlight, maker)) << c.url;
    // With no maker host configured, even a well-formed web URL is refused.
    EXPECT_EQ(PluginURLKind::Refused, ClassifyPluginURL("http://www.pdfviewer.example/", highlight, ""));
}

} // namespace
