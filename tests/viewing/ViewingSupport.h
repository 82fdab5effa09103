// What the document viewing tests share: an application whose last query is set by the test,
// machine-wide values below a company key of the tests' own, a document server that serves the
// bytes and hit lists of a few documents, linearised PDF files of any size, and documents opened
// from records the way the application opens them.
#pragma once
#include "DocumentRecord.h"
#include "FakeDocServer.h"
#include "RequestTestSupport.h"
#include "TessarinDoc.h"
#include "fwsocket.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr const char* kTestCompany = "Tessarin Viewing Tests";

class ViewingApp : public TestApp {
public:
    ViewingApp() {
        SetRegistryKey(kTestCompany);
        m_prefs.m_nViewingMethod = 0;
        m_prefs.m_nServerDocTransferMode = 0;
        m_prefs.m_nWindowSize = 0;
    }
    ~ViewingApp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("Software\\") + kTestCompany).c_str()); }
    CString GetLastQuery() override { return lastQuery; }
    // A machine-wide value of the section "Tessarin" (Cache, Folimark).
    // (The program only reads there; the installation writes them.)
    void SetMachineValue(const char* name, const std::string& value) {
        std::string key = std::string("Software\\") + kTestCompany + "\\Tessarin\\Tessarin";
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
    }
    CString lastQuery;
};

// A linearised PDF of exactly `size` bytes (at least 300): the hints in the first kilobyte, then
// a stream of bytes that differ from range to range.
std::string MakeLinearisedPdf(size_t size, unsigned seed = 1);
// The same with the hint texts as given ("/L " and "/E " values).
std::string MakePdfWithHints(const std::string& lengthText, const std::string& endText, size_t size = 2000);

// A record of a listed document.
DocumentRecord MakeRecord(const char* key, const char* collection = "Manuals", const char* number = "TD-100",
                          const char* title = "Installation Guide");

// The document server: answers 5151 with the bytes of the named document (by the path the
// request names), 5250 with the hit list kept for the document key, every other request with
// "OK"; remembers the byte ranges asked, as "first-last".
class DocumentServer {
public:
    DocumentServer();
    unsigned short Port() const { return m_server.Port(); }
    std::string PortText() const { return m_server.PortText(); }
    void AddDocument(const std::string& path, const std::string& bytes) { m_documents[path] = bytes; }
    void AddHitList(const std::string& key, const std::string& xml) { m_hitLists[key] = xml; }
    // Runs before each 5151 reply, on the server's thread, with the number of that request.
    std::function<void(int)> onRange;
    // When set, may answer a 5151 request in its own way: given the range ("first-last") and the
    // bytes the document has for it, true when it filled the reply.
    std::function<bool(const std::string& range, const std::string& bytes, ScriptedReply& reply)> replyInstead;
    std::vector<std::string> Ranges();
    std::vector<std::string> Texts();

private:
    FakeDocServer m_server;
    std::map<std::string, std::string> m_documents;
    std::map<std::string, std::string> m_hitLists;
    std::mutex m_mutex;
    std::vector<std::string> m_ranges;
    int m_rangeCount = 0;
};

class ViewingTest : public ::testing::Test {
protected:
    ViewingTest() : folder("tess viewing") {}
    void SetUp() override {
        ASSERT_TRUE(AfxSocketInit());
        app.m_prefs.m_strServerPort = server.PortText().c_str();
        app.m_prefs.m_nTimeout = 5000;
        argsFile = folder.path() + "\\args.txt";
        SetEnvironmentVariableA("TESS_ARGS_FILE", argsFile.c_str());
        app.m_prefs.m_strHelperName = RecorderPath().c_str();
    }
    void TearDown() override { WSACleanup(); }

    // A document opened from the record as the external viewer road opens it.
    std::unique_ptr<CTessarinDoc> OpenDocument(const DocumentRecord& record);
    // The command lines the recorder was started with so far (waits up to ms for `count`).
    std::vector<std::string> Launches(size_t count = 1, DWORD ms = 5000);
    static std::string RecorderPath();
    static std::string ReadFile(const std::string& path);
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    ViewingApp app;
    MessageRecorder messages;
    DocumentServer server;
    TempFolder folder;
    std::string argsFile;
};
