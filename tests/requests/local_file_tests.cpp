/*
 * Checks how server requests are answered from files when the app reads from a local folder. Each
 * fixture builds a temporary root holding a 1000-byte document, and each test makes a request from
 * its text, runs Execute and reads GetResult while MessageRecorder collects any boxes. The tests
 * cover inclusive byte ranges clipped to the file, malformed request text, paths that would leave
 * the collect folder or name devices, and the helpers IsDeviceName and ToBackslashes.
 */
#include <gtest/gtest.h>
#include "RequestTestSupport.h"
#include "LibraryPath.h"
#include "LocalFileRequest.h"
#include "resource.h"

namespace {

class LocalFileTest : public ::testing::Test {
protected:
    LocalFileTest() : root("tess-bytes") {
        // With data source 1, the path in a request is looked up below the root's collect
        // subfolder, as the expected path root\collect\a\b.pdf in the message test shows.
        app.m_prefs.m_nDataSrc = 1;
        app.m_prefs.m_strRootPath = root.path().c_str();
        // Byte i is i % 251, so the pattern repeats only every 251 bytes and a range read from the
        // wrong offset, such as 10 instead of 500, compares unequal.
        for (int i = 0; i < 1000; ++i) content += char(i % 251);
        docPath = root.write("collect\\manuals\\net\\guide.pdf", content);
    }
    TempFolder root;
    TestApp app;
    MessageRecorder messages;
    std::string content;
    std::string docPath;
};

TEST_F(LocalFileTest, RangesComeFromTheDocument) {
    // A range is FIRST-LAST inclusive, so 500-999 gives 500 bytes from offset 500, and 900-5000 is
    // clipped to the 100 bytes that exist.
    struct { const char* text; size_t first; int count; } cases[] = {
        {"5151;manuals/net/guide.pdf;0-99;;;;;;", 0, 100},
        {"5151;manuals/net/guide.pdf;10-10;;;;;;", 10, 1},
        {"5151;manuals\\net\\guide.pdf;500-999;;;;;;", 500, 500},
        {"5151;manuals/net\\guide.pdf;900-5000;;;;;;", 900, 100},     // past the end: what there is
        {"5151;manuals/net/guide.pdf;0-4000000000;;;;;;", 0, 1000},
        {"5151;manuals/net/guide.pdf;1000-1010;;;;;;", 0, 0},         // starts after the end
        {"5151;manuals/old/../net/./guide.pdf;0-9;;;;;;", 0, 10},      // ".." that stays inside
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<CServerRequest> req(CreateServerRequest(c.text));
        ASSERT_EQ(req->Execute(), 1);
        char* p = nullptr;
        // GetResult returns the byte count and points p at the body; a range starting at byte 1000
        // or later still succeeds, with 0 bytes and a non-null body that holds only the NUL.
        ASSERT_EQ(req->GetResult(&p), c.count);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p, size_t(c.count)), content.substr(c.first, size_t(c.count)));
        EXPECT_EQ(p[c.count], '\0');
    }
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(LocalFileTest, ADocumentHeldOpenElsewhereIsStillRead) {
    HANDLE h = CreateFileA(docPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    RequestRun run = RunRequest("5151;manuals/net/guide.pdf;0-3;;;;;;");
    EXPECT_EQ(run.result, 4);
    CloseHandle(h);
}

TEST_F(LocalFileTest, BadRequestsGiveNothing) {
    // A reversed range and a request with another code fail without a box, and a missing file or a
    // directory gives the open error. Every other malformed text gives the request error.
    struct { const char* text; UINT message; } cases[] = {
        {"5151;manuals/net/guide.pdf;", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;0-", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;10;", IDS_ERR_LOCAL_REQUEST},
        {"5151;", IDS_ERR_LOCAL_REQUEST},
        {"5151", IDS_ERR_LOCAL_REQUEST},
        {"5151;;0-10;", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;a-b;", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;-5-10;", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;1x-10;", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;0-99999999999999999999999;", IDS_ERR_LOCAL_REQUEST},
        {"5151;manuals/net/guide.pdf;20-10;", 0},
        {"5101;manuals/net/guide.pdf;0-10;", 0},
        {"5151;manuals/net/missing.pdf;0-10;", IDS_ERR_LOCAL_OPEN},
        {"5151;manuals/net;0-10;", IDS_ERR_LOCAL_OPEN},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages.calls.clear();
        std::unique_ptr<CServerRequest> req(CreateServerRequest(c.text));
        ASSERT_NE(req, nullptr);
        EXPECT_EQ(req->Execute(), 0);
        char* p = reinterpret_cast<char*>(1);
        EXPECT_EQ(req->GetResult(&p), 0);
        EXPECT_EQ(p, nullptr);
        if (c.message) {
            ASSERT_EQ(messages.ids(), std::vector<UINT>{c.message});
        } else {
            EXPECT_TRUE(messages.calls.empty());
        }
    }
}

TEST_F(LocalFileTest, NothingOutsideTheLibraryIsRead) {
    // Both files lie under the root but outside collect; collect2 shows that a folder whose name
    // merely begins with collect is not inside the library.
    root.write("secret.txt", "outside the collect folder");
    root.write("collect2\\secret.txt", "beside the collect folder");
    const std::string paths[] = {
        "../secret.txt", "..\\secret.txt", "manuals/../../secret.txt", "manuals/net/../../../secret.txt",
        "../collect2/secret.txt", "..\\..\\..\\..\\..\\..\\..\\..\\windows\\win.ini", root.path() + "\\secret.txt",
        ".", "manuals/..",
        "NUL", "nul.pdf", "manuals/net/aux .txt", "manuals/Con.pdf", "con:x", "LPT1.pdf", "conout$", "COM1",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        messages.calls.clear();
        RequestRun run = RunRequest("5151;" + path + ";0-99;;;;;;");
        EXPECT_EQ(run.execute, 0);
        EXPECT_EQ(run.reply, "");
        EXPECT_EQ(messages.ids(), std::vector<UINT>{IDS_ERR_LOCAL_OPEN});
    }
}

// A device name is matched case-blind on the part before the first dot or colon, with trailing
// spaces ignored, so nul.txt, Aux .txt and nul:stream match. Names that only contain or extend
// one, such as nul1, com10 or a.nul, do not.
TEST(LibraryPath, DeviceNamesWhateverTheirExtension) {
    for (const char* name : {"NUL", "nul", "nul.txt", "aux.txt", "Aux .txt", "con", "PRN.x.y", "com1", "COM9.pdf",
                             "lpt1", "LPT0.log", "COM\xB9", "lpt\xB3.txt", "CONIN$", "conout$.x", "nul:stream"})
        EXPECT_TRUE(IsDeviceName(name)) << name;
    for (const char* name : {"", "null", "nul1", "auxiliary.txt", "console", "com", "com10", "lpt", "xnul", "a.nul",
                             "COMA", "guide.pdf"})
        EXPECT_FALSE(IsDeviceName(name)) << name;
}

TEST_F(LocalFileTest, MessagesNameTheRequestAndThePath) {
    RunRequest("5151;nothing here");
    ASSERT_EQ(messages.calls.size(), 1u);
    EXPECT_NE(messages.calls[0].text.Find("5151;nothing here"), -1);
    messages.calls.clear();
    RunRequest("5151;a/b.pdf;0-1;");
    ASSERT_EQ(messages.calls.size(), 1u);
    // For an open failure the box names the resolved file: the root, then collect, then the
    // request path with its slashes turned into backslashes.
    EXPECT_NE(messages.calls[0].text.Find((root.path() + "\\collect\\a\\b.pdf").c_str()), -1);
}

TEST(ToBackslashes, TurnsEverySlash) {
    char path[] = "a/b\\c//d";
    EXPECT_EQ(ToBackslashes(path), 8);
    EXPECT_STREQ(path, "a\\b\\c\\\\d");
}

} // namespace
