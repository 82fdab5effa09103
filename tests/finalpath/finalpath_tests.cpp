// Where a file really is: only the folder's own files are opened, made, moved or deleted.
#include <gtest/gtest.h>
#include "finalpath.h"
#include "TestFiles.h"

TEST(FinalPath, RootsOfDrivesAndSharesAreTold) {
    const struct {
        const char* path;
        bool root;
    } cases[] = {
        {"C:\\", true},          {"\\\\?\\C:\\", true},   {"\\\\?\\C:", true},
        {"\\\\?\\UNC\\server\\share\\", true},             {"\\\\server\\share", true},
        {"\\\\server", true},    {"C:\\cache", false},    {"\\\\?\\C:\\cache\\", false},
        {"\\\\?\\UNC\\server\\share\\cache", false},       {"\\\\server\\share\\cache", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.root, IsRootPath(c.path)) << c.path;
}

// Links made from the Unix side: under Wine a link looks like a plain file (or folder), leads
// reads and writes to its target, and deleting it deletes its target.
TEST(FinalPath, OnlyTheFoldersOwnFilesAreOpenedMadeOrDeleted) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string base = std::string(temp) + "tess-finalpath-" + std::to_string(GetCurrentProcessId());
    const std::string folder = base + "\\own", outside = base + "\\outside";
    testfiles::RemoveTree(base);
    for (const std::string& d : {base, folder, outside}) CreateDirectoryA(d.c_str(), nullptr);
    testfiles::WriteFileBytes(outside + "\\target", "the user's own");
    testfiles::WriteFileBytes(folder + "\\plain", "ours");
    {
        testfiles::UnixLink fileLink(folder + "\\link", outside + "\\target");
        testfiles::UnixLink folderLink(folder + "\\away", outside);
        ASSERT_TRUE(fileLink.made() && folderLink.made());
        const ResolvedFolder own(folder);
        ASSERT_TRUE(own.Known());
        for (const char* name : {"link", "away\\target"}) {
            SCOPED_TRACE(name);
            bool refused = false;
            EXPECT_EQ(INVALID_HANDLE_VALUE, OpenOwnFile(own, name, GENERIC_WRITE, 0, true, &refused));
            EXPECT_TRUE(refused);
            EXPECT_EQ(OwnRemoval::Refused, RemoveOwnFile(own, name));
        }
        EXPECT_EQ(OwnRemoval::Refused, RemoveOwnFile(own, "away"));
        EXPECT_EQ("the user's own", testfiles::ReadFileBytes(outside + "\\target"));

        // The folder's own file, and one made anew, are opened and deleted.
        for (const char* name : {"plain", "made"}) {
            SCOPED_TRACE(name);
            bool refused = true;
            HANDLE h = OpenOwnFile(own, name, GENERIC_WRITE, 0, true, &refused);
            EXPECT_NE(INVALID_HANDLE_VALUE, h);
            EXPECT_FALSE(refused);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            EXPECT_EQ(OwnRemoval::Gone, RemoveOwnFile(own, name));
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\" + name).c_str()));
        }
        // A folder reached through a link is that link's target, not a folder below this one.
        const ResolvedFolder away(folder + "\\away");
        EXPECT_TRUE(away.Known());
        EXPECT_FALSE(own.Contains(away.Resolved()));
    }
    testfiles::RemoveTree(base);
}

// A file is made or moved in place of a link (to a file elsewhere, or to nothing): the name is the
// folder's own file afterwards, and what the link led to stays as it is. A link is never moved
// (under Wine the move would take its target), and a link that leads nowhere is told apart from a
// free name.
TEST(FinalPath, LinksAreReplacedNeverFollowedOrMoved) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string base = std::string(temp) + "tess-finalpath-links-" + std::to_string(GetCurrentProcessId());
    const std::string folder = base + "\\own", outside = base + "\\outside";
    testfiles::RemoveTree(base);
    for (const std::string& d : {base, folder, outside}) CreateDirectoryA(d.c_str(), nullptr);
    const std::string target = outside + "\\target";
    const ResolvedFolder own(folder);
    ASSERT_TRUE(own.Known());
    for (bool targetThere : {true, false}) {
        SCOPED_TRACE(targetThere ? "a link to a file" : "a link to nothing");
        testfiles::WriteFileBytes(target, "the user's own");
        testfiles::WriteFileBytes(folder + "\\ours", "ours");
        {
            testfiles::UnixLink made(folder + "\\made", target), onto(folder + "\\onto", target),
                from(folder + "\\from", target);
            ASSERT_TRUE(made.made() && onto.made() && from.made());
            if (!targetThere) DeleteFileA(target.c_str());
            EXPECT_EQ(!targetThere, IsLinkToNothing(folder + "\\made"));
            EXPECT_FALSE(IsLinkToNothing(folder + "\\free"));
            EXPECT_FALSE(IsLinkToNothing(folder + "\\ours"));

            HANDLE h = MakeOwnFile(own, "made", GENERIC_WRITE, 0);
            ASSERT_NE(INVALID_HANDLE_VALUE, h);
            DWORD n = 0;
            EXPECT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
            CloseHandle(h);
            EXPECT_EQ("new", testfiles::ReadFileBytes(folder + "\\made"));

            bool refused = false;
            EXPECT_TRUE(MoveOwnFile(own, "ours", "onto", &refused));
            EXPECT_FALSE(refused);
            EXPECT_EQ("ours", testfiles::ReadFileBytes(folder + "\\onto"));
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\ours").c_str()));
            if (targetThere) {
                EXPECT_FALSE(MoveOwnFile(own, "from", "moved", &refused));
                EXPECT_TRUE(refused);
            }
            if (targetThere) EXPECT_EQ("the user's own", testfiles::ReadFileBytes(target));
            else EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
            EXPECT_EQ(std::vector<std::string>(targetThere ? 1 : 0, "target"), testfiles::FilesBelow(outside));
        }
        for (const char* name : {"made", "onto", "moved", "free"}) DeleteFileA((folder + "\\" + name).c_str());
    }
    testfiles::RemoveTree(base);
}
