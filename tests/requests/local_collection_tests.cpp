/*
 * Tests the local-mode collection list: how the mount list below the library root is parsed into
 * title and directory pairs, and how codes 5270 and 5230 turn it into a reply and into the
 * application's collection table. Each fixture test gets its own temporary root, a TestApp in
 * local mode pointing at it, and a recorder that answers message boxes. The tests check replies,
 * table rows, the messages shown and whether the preferences sheet opened. They cover the
 * 2400-byte and 50-pair limits, directories outside the library, and roots that are missing or too
 * long.
 */
#include <gtest/gtest.h>
#include "RequestTestSupport.h"
#include "MountList.h"
#include "CollectionTable.h"
#include "resource.h"

namespace {

// Copies ParseMountList's entries into plain string pairs so expected lists compare with
// EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> pairs(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> v;
    for (const MountEntry& e : ParseMountList(bytes.data(), int(bytes.size())))
        v.emplace_back(std::string(e.title), std::string(e.directory));
    return v;
}

TEST(MountList, TokensPairUpWhateverSeparatesThem) {
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(pairs("Manuals;man\r\nGuides;gd\r\n"), (P{{"Manuals", "man"}, {"Guides", "gd"}}));
    EXPECT_EQ(pairs("Manuals\r\nman\r\nGuides\r\ngd"), (P{{"Manuals", "man"}, {"Guides", "gd"}}));
    EXPECT_EQ(pairs("A;a;B;b;"), (P{{"A", "a"}, {"B", "b"}}));
    // Empty tokens between separators are skipped, so "A;;;a" still pairs A with a.
    EXPECT_EQ(pairs("\r\n\r\nA;;;a\n\n;B;;b;;\r\n"), (P{{"A", "a"}, {"B", "b"}}));
    // A last token without a partner is dropped.
    EXPECT_EQ(pairs("A;a;Lonely"), (P{{"A", "a"}}));
    EXPECT_EQ(pairs("Spaced Title;dir with space"), (P{{"Spaced Title", "dir with space"}}));
    EXPECT_EQ(pairs("Only"), P{});
    EXPECT_EQ(pairs(""), P{});
    EXPECT_EQ(pairs(";;\r\n;"), P{});
}

class LocalCollectionTest : public ::testing::Test {
protected:
    // Naming the root after the running test keeps each test's folder apart, and root is declared
    // before app, so it exists when the body points the root path at it.
    LocalCollectionTest() : root("tess-mount-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        app.m_prefs.m_nDataSrc = 1;
        app.m_prefs.m_strRootPath = root.path().c_str();
    }
    void writeList(const std::string& bytes) { root.write("collect\\mount.dat", bytes); }
    // field picks each row's name (0), server (1) or directory (2), and every row must have state
    // 0.
    std::vector<std::string> table(int field) const {
        std::vector<std::string> v;
        for (int i = 0; i < app.m_nCollections; ++i) {
            const collrec& r = app.m_pCollectionTable[i];
            v.push_back(field == 0 ? r.name : field == 1 ? r.server : r.directory);
            EXPECT_EQ(r.state, 0);
        }
        return v;
    }

    TempFolder root;
    TestApp app;
    MessageRecorder messages;
};

TEST_F(LocalCollectionTest, Request5270ListsDirectoriesAndTitles) {
    writeList("Network Manuals;netman\r\nRadio Guides;radio\r\n");
    RequestRun run = RunRequest("5270;anna;pw;");
    EXPECT_EQ(run.execute, 1);
    EXPECT_EQ(run.reply, "[0.0.0.0];0;netman;netman;Network Manuals;[0.0.0.0];0;radio;radio;Radio Guides;");
    EXPECT_EQ(run.result, int(run.reply.size()));
    EXPECT_EQ(table(0), (std::vector<std::string>{"netman", "radio"}));
    EXPECT_EQ(table(1), (std::vector<std::string>{"dummyserver", "dummyserver"}));
    EXPECT_EQ(table(2), (std::vector<std::string>{"netman", "radio"}));
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(LocalCollectionTest, Request5230ListsTitlesAndDirectories) {
    writeList("Network Manuals;netman\r\nRadio Guides;radio\r\n");
    RequestRun run = RunRequest("5230;anna;pw;");
    EXPECT_EQ(run.execute, 1);
    // 5230 puts the title before the directory, and the table's names become the titles.
    EXPECT_EQ(run.reply, "[0.0.0.0];0;Network Manuals;netman;[0.0.0.0];0;Radio Guides;radio;");
    EXPECT_EQ(table(0), (std::vector<std::string>{"Network Manuals", "Radio Guides"}));
    EXPECT_EQ(table(2), (std::vector<std::string>{"netman", "radio"}));
}

TEST_F(LocalCollectionTest, OnlyTheFirst2400BytesCount) {
    // 2390 separators plus "Title;dire" make exactly 2400 bytes, so the directory is read as
    // "dire".
    std::string list = std::string(2390, ';') + "Title;directory\r\n";   // cut after "Title;dire"
    writeList(list);
    RequestRun run = RunRequest("5270;;;");
    EXPECT_EQ(run.reply, "[0.0.0.0];0;dire;dire;Title;");
}

TEST_F(LocalCollectionTest, TheTableKeepsTheFirst50Pairs) {
    std::string list;
    for (int i = 0; i < 60; ++i) list += "T" + std::to_string(i) + ";d" + std::to_string(i) + "\r\n";
    // All 60 pairs fit within 2400 bytes, so only the table's cap of 50 leaves the last ten out,
    // and the reply stops at the 50th pair too.
    ASSERT_LT(list.size(), 2400u);
    writeList(list);
    RequestRun run = RunRequest("5270;;;");
    EXPECT_EQ(run.execute, 1);
    ASSERT_EQ(app.m_nCollections, 50);
    EXPECT_STREQ(app.m_pCollectionTable[49].name, "d49");
    EXPECT_NE(run.reply.find("d49;T49;"), std::string::npos);
    EXPECT_EQ(run.reply.find("d50"), std::string::npos);
}

TEST_F(LocalCollectionTest, TheUserIsToldOnceWhenCollectionsAreLeftOut) {
    std::string fifty, sixty;
    for (int i = 0; i < 60; ++i) (i < 50 ? fifty : sixty) += "T" + std::to_string(i) + ";d" + std::to_string(i) + "\r\n";
    sixty = fifty + sixty;
    // "A;a\r\n" is 5 bytes and 2395 separators follow, so anything appended starts past byte 2400.
    const std::string filler = "A;a\r\n" + std::string(2395, ';');   // exactly 2400 bytes
    struct { const char* what; std::string list; bool told; } cases[] = {
        {"fits", "A;a\r\nB;b\r\n", false},
        {"50 collections", fifty, false},
        {"60 collections", sixty, true},
        {"2400 bytes, then separators only", filler + ";;\r\n\r\n", false},
        {"a pair after byte 2400", filler + "B;b\r\n", true},
        {"a pair cut at byte 2400", std::string(2390, ';') + "Title;directory\r\n", true},
        {"a title long enough to hide every pair", std::string(3000, 'T') + ";t\r\nA;a\r\n", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeList(c.list);
        // The flag is cleared for each case, so every case starts as if the user had not been told
        // yet.
        app.m_bCollectionsLeftOutTold = false;
        messages.calls.clear();
        RequestRun run = RunRequest("5270;;;");
        if (c.told) {
            ASSERT_FALSE(messages.calls.empty());
            EXPECT_EQ(messages.calls[0].id, UINT(IDS_COLLECTIONS_LEFT_OUT));
            EXPECT_NE(messages.calls[0].text.Find("mount.dat"), -1);
            EXPECT_NE(messages.calls[0].text.Find("2400"), -1);
            // Told once: the next answer from the same list does not say it again.
            const std::vector<UINT> first = messages.ids();
            messages.calls.clear();
            EXPECT_EQ(RunRequest("5230;;;").execute, run.execute);
            EXPECT_EQ(messages.ids(), std::vector<UINT>(first.begin() + 1, first.end()));
        } else {
            EXPECT_EQ(run.execute, 1);
            EXPECT_TRUE(messages.calls.empty());
        }
    }
}

TEST_F(LocalCollectionTest, DirectoriesOutsideTheLibraryFailTheList) {
    root.write("elsewhere\\collect\\index.dat", "an index outside the library");
    const char* lists[] = {
        "Evil;..\\elsewhere\r\n", "Good;good\r\nEvil;..\\..\\..\\elsewhere\r\n", "Evil;good/../../elsewhere\r\n",
        "Here;.\r\n", "Here;good\\..\r\n", "Device;NUL\r\n", "Device;com1\r\n", "Device;aux.dir\r\n",
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        // A good list is loaded first, so the failure must also empty a table that held a pair.
        writeList("Good;good\r\n");
        ASSERT_EQ(RunRequest("5270;;;").execute, 1);
        writeList(list);
        messages.calls.clear();
        EXPECT_EQ(RunRequest("5270;;;").execute, 0);
        EXPECT_EQ(RunRequest("5230;;;").execute, 0);
        EXPECT_EQ(app.m_nCollections, 0);   // nothing the wrapper could open
        ASSERT_EQ(messages.calls.size(), 2u);
        EXPECT_EQ(messages.calls[0].id, 0u);   // the framework's file-error text, naming the folder
        EXPECT_NE(messages.calls[0].text.Find((root.path() + "\\collect\\").c_str()), -1);
    }
    // Directories that stay inside the library are accepted, even with a ".." that leads back
    // inside, and are stored as written.
    writeList("Nested;sub\\inner\r\nDotted;sub\\..\\plain\r\n");
    EXPECT_EQ(RunRequest("5270;;;").execute, 1);
    EXPECT_EQ(table(2), (std::vector<std::string>{"sub\\inner", "sub\\..\\plain"}));
}

TEST_F(LocalCollectionTest, ALaterAnswerReplacesTheTable) {
    writeList("A;a;B;b;C;c;");
    RunRequest("5270;;;");
    ASSERT_EQ(app.m_nCollections, 3);
    // The table's address is kept to check that a later list refills the same array.
    collrec* array = app.m_pCollectionTable.get();
    writeList("Z;z;");
    RunRequest("5230;;;");
    EXPECT_EQ(app.m_pCollectionTable.get(), array);   // the array is made once
    EXPECT_EQ(table(0), std::vector<std::string>{"Z"});

    // A single token gives no pairs, which fails the request and empties the table.
    writeList("lonely token");
    RequestRun run = RunRequest("5270;;;");
    EXPECT_EQ(run.execute, 0);
    EXPECT_EQ(app.m_nCollections, 0);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{IDS_ERR_COLLECTION_LIST});
}

TEST_F(LocalCollectionTest, EmptyListIsReported) {
    writeList("");
    EXPECT_EQ(RunRequest("5270;;;").execute, 0);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{IDS_ERR_COLLECTION_LIST});
}

TEST_F(LocalCollectionTest, OtherBillingCodes) {
    // In local mode 5203 and 5223 give nothing, while the other billing codes answer "<ERROR>".
    EXPECT_EQ(RunRequest("5203;").execute, 0);
    EXPECT_EQ(RunRequest("5223;anna;pw;").execute, 0);
    for (const char* text : {"5204;", "5206;u;c;1;2;", "5279;"}) {
        RequestRun run = RunRequest(text);
        EXPECT_EQ(run.execute, 1) << text;
        EXPECT_EQ(run.reply, "<ERROR>") << text;
    }
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(LocalCollectionTest, MissingListShowsTheFileError) {
    // The collect folder exists but holds no mount.dat, so only the file error is shown and the
    // preferences sheet stays closed.
    CreateDirectoryA((root.path() + "\\collect").c_str(), nullptr);
    EXPECT_EQ(RunRequest("5270;;;").execute, 0);
    ASSERT_EQ(messages.calls.size(), 1u);
    EXPECT_EQ(messages.calls[0].id, 0u);   // the framework's own file-error text
    EXPECT_EQ(app.preferencesShown, 0);
}

TEST_F(LocalCollectionTest, MissingFolderOpensThePreferencesAndRetriesOnOk) {
    TempFolder good("tess-mount-good");
    good.write("collect\\mount.dat", "Good;good\r\n");
    // The root is a folder that does not exist; the scripted sheet switches to a good root and
    // answers OK, so the request is retried against it.
    app.m_prefs.m_strRootPath = (root.path() + "\\nowhere").c_str();
    int flagDuringSheet = -1;
    app.onPreferences = [&](TestApp& a) {
        flagDuringSheet = a.m_bPrefsFromRequest;
        a.m_prefs.m_strRootPath = good.path().c_str();
        return IDOK;
    };
    RequestRun run = RunRequest("5270;;;");
    EXPECT_EQ(run.execute, 1);
    EXPECT_EQ(run.reply, "[0.0.0.0];0;good;good;Good;");
    EXPECT_EQ(messages.ids(), std::vector<UINT>{IDS_ERR_NO_LIBRARY_FOLDER});
    EXPECT_NE(messages.calls[0].text.Find(root.path().c_str()), -1);
    EXPECT_EQ(flagDuringSheet, 1);
    EXPECT_EQ(app.m_bPrefsFromRequest, 0);
}

TEST_F(LocalCollectionTest, ARootPathTooLongForWindowsIsToldAsSuchEvenWhenItExists) {
    // A root path of about 272 characters that exists (made through the long-path form).
    std::string longRoot = root.path();
    while (longRoot.size() < 272) longRoot += "\\" + std::string(40, 'r');
    std::wstring wide = L"\\\\?\\";
    for (char ch : longRoot) wide += wchar_t(ch);
    // Searching from index 7 skips the prefix and the drive root, so each parent folder is created
    // in turn.
    for (size_t at = wide.find(L'\\', 7); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
        CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    app.m_prefs.m_strRootPath = longRoot.c_str();
    EXPECT_EQ(RunRequest("5270;;;").execute, 0);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{IDS_ERR_LIBRARY_PATH_TOO_LONG});
    EXPECT_NE(messages.calls[0].text.Find("mount.dat"), -1);
    EXPECT_NE(messages.calls[0].text.Find("longer than the 259 characters"), -1);
    EXPECT_EQ(app.preferencesShown, 1);
    for (size_t at = wide.size(); at != std::wstring::npos && at > root.path().size() + 4; at = wide.rfind(L'\\', at - 1))
        RemoveDirectoryW(wide.substr(0, at).c_str());
}

TEST_F(LocalCollectionTest, MissingFolderAndCancelledPreferencesGiveNothing) {
    app.m_prefs.m_strRootPath = (root.path() + "\\nowhere").c_str();
    // Without onPreferences the sheet returns IDCANCEL, so no retry follows.
    EXPECT_EQ(RunRequest("5230;;;").execute, 0);
    EXPECT_EQ(app.preferencesShown, 1);
}

TEST_F(LocalCollectionTest, ServerModeChosenMeanwhileGivesNothing) {
    writeList("A;a;");
    std::unique_ptr<CServerRequest> req(CreateServerRequest("5270;;;"));
    // The data source switches to server mode between creating the local request and running it.
    app.m_prefs.m_nDataSrc = 0;
    EXPECT_EQ(req->Execute(), 0);
    char* p = nullptr;
    EXPECT_EQ(req->GetResult(&p), 0);
}

} // namespace
