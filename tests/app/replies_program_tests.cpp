// Whole-program runs of Tessarin.exe against a document server whose replies mislead or are
// damaged: a total that promises more rows than come, rows, counts and collection lists that
// cannot be read.
#include "ProgramDriver.h"
#include <atomic>
#include <string>
#include <vector>

using namespace programdriver;

namespace {

// Page requests are the ones whose text starts with "5301;"; every other request goes to the
// library's ordinary answer.
bool isPage(const RecordedRequest& r) { return r.text.compare(0, 5, "5301;") == 0; }

// The run counts as crashed when standard error holds Wine's "Unhandled page fault" trace,
// whatever the exit code.
bool crashed(const Process& app) { return app.errors().find("Unhandled page fault") != std::string::npos; }

class RepliesProgramTest : public ProgramTest {};

TEST_F(RepliesProgramTest, AServerPromisingMoreRowsThanItSendsIsAskedOncePerCollectionAndTheStatusTellsWhatCame) {
    FakeDocServer server;
    FakeSearchLibrary library;
    // Each collection claims a billion documents, so the claimed totals add up to 2000000000.
    library.documents = {{"manuals", 1000000000}, {"notes", 1000000000}};
    // The handler runs on the server's thread while the test reads the count, so the counter is
    // atomic.
    std::atomic<int> pages{0};
    // Every page claims a billion matches; the manuals send three rows a page, the notes none.
    server.SetHandler([&](const RecordedRequest& r) {
        if (!isPage(r)) return library.Answer(r);
        ++pages;
        // Field 2 of a page request is the collection name: "5301;1;manuals;..." splits to
        // {"5301", "1", "manuals", ...}.
        int rows = FakeSearchLibrary::Fields(r.text)[2] == "manuals" ? 3 : 0;
        // The library's real page is kept, but its total is replaced by the billion and it keeps
        // only `rows` rows, so the shortfall shows on the first page.
        return ScriptedReply::Whole(WithTotalAndRows(ReplyBody(library.Answer(r)), "1000000000", rows));
    });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    // 3 rows came in all: three from the manuals and none from the notes. The total is 1000000000
    // + 1000000000.
    const std::string status = "3 of 2000000000 documents listed in 2 collections";
    ASSERT_TRUE(b.waitStatus(status)) << b.status() << " after " << pages << " pages\n" << app.errors();
    EXPECT_EQ(3, b.rows());
    // One page per collection: a short first page ends that collection's paging despite the
    // promised total.
    EXPECT_EQ(2, pages.load());
    b.search("oil");
    ASSERT_TRUE(b.waitStatus(status)) << b.status() << " after " << pages << " pages\n" << app.errors();
    EXPECT_EQ("Document 3", b.cell(2, 3));
    // The one-second pause gives the program time to ask for further pages. Exactly two more, one
    // per collection, must have come.
    Sleep(1000);
    EXPECT_EQ(4, pages.load());

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_FALSE(crashed(app)) << app.errors();
}

TEST_F(RepliesProgramTest, ARowOrACountThatCannotBeReadLosesOnlyItself) {
    FakeDocServer server;
    FakeSearchLibrary library;
    library.documents = {{"manuals", 3}, {"notes", 3}};
    // The manuals' count does not fit in 32 bits; the second row of every page holds a NUL in
    // its title.
    server.SetHandler([&](const RecordedRequest& r) {
        // The count request for the manuals answers 99999999999, which no 32-bit integer holds.
        // The notes keep their real count.
        if (r.text.compare(0, 5, "5307;") == 0 && FakeSearchLibrary::Fields(r.text)[2] == "manuals")
            return ScriptedReply::Whole("99999999999;");
        if (!isPage(r)) return library.Answer(r);
        std::string page = ReplyBody(library.Answer(r));
        size_t title = page.find("Document 2");
        // Putting a NUL inside "Document 2" makes that title, and so that one row, unreadable in
        // each collection's page.
        if (title != std::string::npos) page[title + 4] = '\0';
        return ScriptedReply::Whole(page);
    });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    // 3 + 3 documents minus the two damaged rows leaves 4 listed. The unreadable count is named in
    // the status line instead of aborting the listing.
    ASSERT_TRUE(b.waitStatus("4 documents listed in 2 collections; the document server's count of them cannot be read"))
        << b.status() << "\n" << app.errors();
    const char* titles[] = {"Document 1", "Document 3", "Document 1", "Document 3"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(titles[row], b.cell(row, 3)) << row;
    // Column 4 is the collection: row 2 is the first row of the notes, so both collections kept
    // their readable rows.
    EXPECT_EQ("notes", b.cell(2, 4));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_FALSE(crashed(app)) << app.errors();
}

TEST_F(RepliesProgramTest, ACollectionListIsOfferedAsFarAsItCanBeReadAndSaidToBeDamagedWhenNothingCan) {
    const std::string notes = "[127.0.0.1];10243;notes;notes;Notes;";
    struct Case {
        const char* what;
        std::string list;   // the plain list that follows a list without "[" is "<ERROR>"
        std::vector<std::string> offered;
    } cases[] = {
        {"a NUL in the first name", std::string("[127.0.0.1];10243;man\0uals;manuals;Manuals;", 43) + notes, {"notes"}},
        {"text without \"[\"", "Collections: manuals, notes", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDocServer server;
        FakeSearchLibrary library;
        // The list replaces the library's collection answer. Its first case is built with an
        // explicit length of 43 so the embedded NUL is kept.
        library.collectionList = c.list;
        library.documents = {{"notes", 2}};
        server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
        useServer(server);
        Process app(tessarin(), m_errors);
        ASSERT_TRUE(logIn(app)) << app.errors();
        const std::string damaged = "message 5207: The list of collections is damaged: no collection in it can be read.";
        // An empty `offered` means no collection is readable, so no dialog is expected, only the
        // damaged message on standard error within 20 s.
        if (c.offered.empty()) {
            EXPECT_TRUE(waitFor([&] { return app.errors().find(damaged) != std::string::npos; }, 20000)) << app.errors();
        } else {
            std::vector<std::string> offered;
            Browser b = chooseAllCollections(app, &offered);
            ASSERT_TRUE(b.form) << app.errors();
            EXPECT_EQ(c.offered, offered);
            EXPECT_TRUE(b.waitStatus("All 2 documents listed in notes")) << b.status() << "\n" << app.errors();
            // A list that is partly readable must not raise the damaged message.
            EXPECT_EQ(std::string::npos, app.errors().find(damaged)) << app.errors();
        }
        // Each case closes its program before the next case starts its own server and program.
        HWND main = windowOf(app, false);
        ASSERT_TRUE(main);
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
        EXPECT_FALSE(crashed(app)) << app.errors();
    }
}

} // namespace
