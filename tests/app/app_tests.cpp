#include <gtest/gtest.h>
#include "ResourceLibraryList.h"
#include "TessarinApp.h"
#include "TessBrowserDoc.h"
#include <string>
#include <vector>

namespace {

std::string binFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.rfind('\\'));
    return p.substr(0, p.rfind('\\')) + "\\bin\\";
}

class TestApp : public CTessarinApp {
public:
    TestApp() : CTessarinApp(NoStartMutex{}) {}
};

struct ViewerKey {
    ViewerKey() { RegDeleteTreeA(HKEY_CURRENT_USER, kAcrobatViewerKey); }
    ~ViewerKey() { RegDeleteTreeA(HKEY_CURRENT_USER, kAcrobatViewerKey); }
    HKEY create() {
        HKEY h = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kAcrobatViewerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        return h;
    }
    // The value's type and bytes, or type REG_NONE when it is missing.
    static std::pair<DWORD, std::vector<BYTE>> read() {
        BYTE buf[64];
        DWORD type = REG_NONE, size = sizeof buf;
        if (RegGetValueA(HKEY_CURRENT_USER, kAcrobatViewerKey, "MaxOpenDocuments", RRF_RT_ANY, &type, buf, &size) != 0)
            return {REG_NONE, {}};
        return {type, std::vector<BYTE>(buf, buf + size)};
    }
    static std::vector<BYTE> dword(DWORD v) { return std::vector<BYTE>((BYTE*)&v, (BYTE*)&v + 4); }
};

TEST(AppStartup, MaxOpenDocumentsIsLimitedWhileRunningAndRestoredOnlyWhenItWasANumberOrMissing) {
    struct Case {
        const char* name;
        bool key;
        DWORD type;          // REG_NONE: no value
        std::vector<BYTE> stored;
        std::vector<BYTE> whileRunning;
        std::vector<BYTE> after;   // empty with REG_NONE: still missing
        DWORD typeAfter;
    };
    std::vector<BYTE> str{'1', '2', 0};
    std::vector<BYTE> qword{1, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"no key", false, REG_NONE, {}, {}, {}, REG_NONE},
        {"no value", true, REG_NONE, {}, ViewerKey::dword(10), ViewerKey::dword(20), REG_DWORD},
        {"a number", true, REG_DWORD, ViewerKey::dword(7), ViewerKey::dword(10), ViewerKey::dword(7), REG_DWORD},
        {"a string", true, REG_SZ, str, str, str, REG_SZ},
        {"eight bytes", true, REG_BINARY, qword, qword, qword, REG_BINARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerKey key;
        if (c.key) {
            HKEY h = key.create();
            if (c.type != REG_NONE) RegSetValueExA(h, "MaxOpenDocuments", 0, c.type, c.stored.data(), (DWORD)c.stored.size());
            RegCloseKey(h);
        }
        TestApp app;
        app.LimitAcrobatDocuments();
        auto running = ViewerKey::read();
        if (c.whileRunning.empty()) EXPECT_EQ(REG_NONE, running.first);
        else EXPECT_EQ(c.whileRunning, running.second);
        app.RestoreAcrobatDocuments();
        app.RestoreAcrobatDocuments();   // once only
        auto after = ViewerKey::read();
        EXPECT_EQ(c.typeAfter, after.first);
        EXPECT_EQ(c.after, after.second);
    }
}

// A process of the given program that runs until it is ended.
struct ChildProcess {
    PROCESS_INFORMATION pi{};
    explicit ChildProcess(const std::string& exe) {
        STARTUPINFOA si{sizeof si};
        std::string cmd = "\"" + exe + "\"";
        CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    }
    ~ChildProcess() {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    DWORD exitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

TEST(AppShutdown, OnlyProcessesOfTheViewerProgramAreKeptOnceAndEndedWithTheExitCode) {
    std::string keeper = binFolder() + "..\\tools\\desktopkeeper.exe";
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string other = std::string(tmp) + "tess app tests other.exe";
    ASSERT_TRUE(CopyFileA(keeper.c_str(), other.c_str(), FALSE));
    {
        ChildProcess viewer(keeper), stranger(other);
        ASSERT_TRUE(viewer.pi.hProcess && stranger.pi.hProcess);
        TestApp app;
        app.m_prefs.m_strHelperName = keeper.c_str();
        EXPECT_FALSE(app.AddViewerProcess(stranger.pi.dwProcessId));
        EXPECT_TRUE(app.AddViewerProcess(viewer.pi.dwProcessId));
        EXPECT_FALSE(app.AddViewerProcess(viewer.pi.dwProcessId));
        EXPECT_EQ(1, app.m_viewerProcesses.GetCount());
        app.ExitInstance();
        EXPECT_EQ(0xFAFBFCFDu, viewer.exitCode());
        EXPECT_EQ((DWORD)STILL_ACTIVE, stranger.exitCode());
    }
    DeleteFileA(other.c_str());
}

TEST(AppServices, ThreadMessageClosesOnlyADocumentThatIsStillOpen) {
    TestApp app;
    auto* pTemplate = new CMultiDocTemplate(1, RUNTIME_CLASS(CTessBrowserDoc), nullptr, nullptr);
    app.AddDocTemplate(pTemplate);
    CDocument* pDoc = pTemplate->CreateNewDocument();
    ASSERT_TRUE(pDoc);
    auto pump = [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!app.PreTranslateMessage(&msg)) DispatchMessageA(&msg);
    };
    int stranger = 0;
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(&stranger), 0);
    pump();
    EXPECT_EQ(pTemplate->GetFirstDocPosition() != nullptr, true);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(pDoc), 0);
    pump();
    EXPECT_EQ(nullptr, pTemplate->GetFirstDocPosition());
    // The same pointer again, now stale: nothing happens.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(pDoc), 0);
    pump();
}

TEST(AppServices, LoginFieldsWithTheSeparatorOrControlCharactersAreRefusedUnsent) {
    const struct { const char* text; bool safe; } cases[] = {
        {"alice", true}, {"p4ss word", true}, {"", true}, {"a;b", false}, {";", false},
        {"tab\there", false}, {"line\nbreak", false}, {"del\x7f", false}};
    for (const auto& c : cases) EXPECT_EQ(c.safe, IsSafeRequestField(c.text)) << c.text;
    TestApp app;
    app.m_prefs.m_nDataSrc = -1;   // no transport at all: a refusal must come before any request
    EXPECT_EQ(0, app.CheckLogin("alice;5204", "pw"));
    EXPECT_EQ(0, app.CheckLogin("alice", "pw\r\n"));
}

TEST(ResourceLibraries, VersionsFitAsDecimalNumbersAndOnlyOurLibrariesCount) {
    EXPECT_TRUE(CResourceLibraryList::VersionsFit("4.4.1", "4.4.2"));
    EXPECT_TRUE(CResourceLibraryList::VersionsFit("4.4.1", "4.4"));
    EXPECT_FALSE(CResourceLibraryList::VersionsFit("4.4.1", "4.5"));
    EXPECT_FALSE(CResourceLibraryList::VersionsFit("4.4.1", ""));
    EXPECT_EQ(CString("English"), CResourceLibraryList::GetLibraryLanguage((binFolder() + "TessEnu.dll").c_str()));
    EXPECT_EQ(CString(""), CResourceLibraryList::GetLibraryLanguage((binFolder() + "CSH.dll").c_str()));
    EXPECT_EQ(CString("4.4.1"), CResourceLibraryList::GetFileVersion((binFolder() + "TessEnu.dll").c_str()));
}

TEST(ResourceLibraries, VersionMismatchNamesBothVersionsInEnglishAndShowsAnEmptyBoxOtherwise) {
    std::vector<fw::MessageBoxCall> shown;
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    TestApp app;
    std::string lib = binFolder() + "TessEnu.dll";
    app.m_prefs.m_strLanguage = "english";
    EXPECT_EQ(0, CResourceLibraryList::CheckVersion("Build 9", "5.0", lib.c_str()));
    app.m_prefs.m_strLanguage = "Italian";
    EXPECT_EQ(0, CResourceLibraryList::CheckVersion("Build 9", "5.0", lib.c_str()));
    EXPECT_EQ(1, CResourceLibraryList::CheckVersion("Build 9", "4.4", lib.c_str()));
    fw::SetMessageBoxHook(nullptr);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(CString("Tessarin version Build 9 requires resource DLL version 5.0 (not version 4.4.1)."), shown[0].text);
    EXPECT_EQ(CString(""), shown[1].text);
    EXPECT_TRUE(shown[1].flags & MB_ICONSTOP);
}

} // namespace
