/*
 * Tests the viewer's registration against two registry keys of the test's own below
 * HKEY_CURRENT_USER. These keys stand in for the classes root and the user root. TestRoots makes
 * them fresh for each test and deletes them afterwards. The first two tests call RegisterViewer
 * and UnregisterViewer directly with these keys. The last test runs the built program with
 * /register and /unregister and points it at the same keys through the variable named by
 * kRegRootVariable.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <string>

#include "pdffixture.h"
#include "registration.h"
#include "viewerauto.h"
#include "winhandle.h"

using viewer::RegKey;

namespace {

// Returns the value as text, or "<no key>" or "<no value>", so a failed comparison shows which
// step missed. A null name reads the key's default value. The size passed is one byte short of the
// buffer, so the terminator written after the returned size always lands inside it.
std::string ReadValue(HKEY root, const std::string& path, const char* name = nullptr) {
    RegKey key;
    if (!key.Open(root, path.c_str(), KEY_READ)) return "<no key>";
    char buf[1024];
    DWORD type = 0, size = sizeof(buf) - 1;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, (BYTE*)buf, &size) != ERROR_SUCCESS)
        return "<no value>";
    buf[size] = '\0';
    return buf;
}

bool KeyExists(HKEY root, const std::string& path) {
    RegKey key;
    return key.Open(root, path.c_str(), KEY_READ);
}

// A key of the test's own below HKCU, with "Classes" and "User" below it; removed at the end.
class TestRoots : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id make the key distinct per test and per run.
        base_ = "Software\\TessTests\\" + std::string(::testing::UnitTest::GetInstance()
                                                          ->current_test_info()->name()) +
                "-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(classes_.Create(HKEY_CURRENT_USER, (base_ + "\\Classes").c_str(), KEY_ALL_ACCESS));
        ASSERT_TRUE(user_.Create(HKEY_CURRENT_USER, (base_ + "\\User").c_str(), KEY_ALL_ACCESS));
    }
    void TearDown() override {
        // Both handles are closed before the tree below them is deleted.
        classes_.reset();
        user_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, base_.c_str());
    }
    std::string clsidKey() const { return std::string("CLSID\\") + viewer::kViewerAppClsidText; }

    std::string base_;
    RegKey classes_, user_;
};

} // namespace

TEST_F(TestRoots, RegisterWritesWhatStartUpLooksUp) {
    viewer::RegistryRoots roots(classes_.get(), user_.get());
    const std::string program = "C:\\Program Files\\Viewer\\Acrobat.exe";
    ASSERT_TRUE(viewer::RegisterViewer(roots, program));

    EXPECT_EQ("\"C:\\Program Files\\Viewer\\Acrobat.exe\" \"%1\"",
              ReadValue(classes_.get(), "AcroExch.Document\\shell\\open\\command"));
    EXPECT_EQ(viewer::kViewerAppClsidText, ReadValue(classes_.get(), "AcroExch.App\\CLSID"));
    EXPECT_EQ("\"C:\\Program Files\\Viewer\\Acrobat.exe\" /Automation",
              ReadValue(classes_.get(), clsidKey() + "\\LocalServer32"));
    EXPECT_EQ("AcroExch.App", ReadValue(classes_.get(), clsidKey() + "\\ProgID"));
    EXPECT_TRUE(KeyExists(user_.get(), "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer"));

    // The command cut at its last blank and unquoted is the program, as start-up reads it.
    std::string cmd = ReadValue(classes_.get(), "AcroExch.Document\\shell\\open\\command");
    // In "\"C:\\Program Files\\Viewer\\Acrobat.exe\" \"%1\"" the last blank comes before "%1". The
    // blank inside "Program Files" is earlier and stays in the cut, so the result is the quoted
    // program.
    cmd = cmd.substr(0, cmd.find_last_of(' '));
    EXPECT_EQ("\"" + program + "\"", cmd);

    // Registering again changes nothing; a stored limit is kept.
    DWORD limit = 7;
    RegKey settings;
    ASSERT_TRUE(settings.Open(user_.get(), "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer", KEY_WRITE));
    // A four-byte DWORD of 7 stands in for a limit the user stored. The settings key is closed
    // before the second registration.
    RegSetValueExA(settings.get(), "MaxOpenDocuments", 0, REG_DWORD, (BYTE*)&limit, 4);
    settings.reset();
    ASSERT_TRUE(viewer::RegisterViewer(roots, program));
    DWORD value = 0, size = 4;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(user_.get(), "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer",
                                          "MaxOpenDocuments", RRF_RT_REG_DWORD, nullptr, &value, &size));
    // Still 7, so registering again left the existing value alone.
    EXPECT_EQ(7u, value);
}

TEST_F(TestRoots, UnregisterRemovesOnlyWhatNamesThisViewer) {
    viewer::RegistryRoots roots(classes_.get(), user_.get());
    const std::string program = "C:\\Viewer\\Acrobat.exe";
    ASSERT_TRUE(viewer::RegisterViewer(roots, program));
    ASSERT_TRUE(viewer::UnregisterViewer(roots, program));
    EXPECT_FALSE(KeyExists(classes_.get(), "AcroExch.Document"));
    EXPECT_FALSE(KeyExists(classes_.get(), "AcroExch.App"));
    EXPECT_FALSE(KeyExists(classes_.get(), clsidKey()));
    // The empty parent "Software\\Adobe" goes as well, not just the viewer's own key.
    EXPECT_FALSE(KeyExists(user_.get(), "Software\\Adobe"));
    EXPECT_TRUE(viewer::UnregisterViewer(roots, program));  // nothing left: still fine

    // Another viewer took the file type over: its registration stays.
    ASSERT_TRUE(viewer::RegisterViewer(roots, program));
    RegKey cmd;
    ASSERT_TRUE(cmd.Open(classes_.get(), "AcroExch.Document\\shell\\open\\command", KEY_WRITE));
    std::string other = "\"C:\\Other\\AcroRd32.exe\" \"%1\"";
    // The length counts the terminating nul of the command string.
    RegSetValueExA(cmd.get(), nullptr, 0, REG_SZ, (const BYTE*)other.c_str(), (DWORD)other.size() + 1);
    cmd.reset();
    ASSERT_TRUE(viewer::UnregisterViewer(roots, program));
    EXPECT_EQ(other, ReadValue(classes_.get(), "AcroExch.Document\\shell\\open\\command"));
    // The command naming the other program is kept, while the automation class entry of this
    // viewer is still removed.
    EXPECT_FALSE(KeyExists(classes_.get(), "AcroExch.App"));
}

namespace {

// Starts the built viewer with args and waits up to 30 s. Returns its exit code, or 0xdead when it
// could not be started or did not end in time. In the second case the code is never fetched.
DWORD RunViewer(const std::string& args) {
    std::string program = testpdf::BinFolder() + "\\Viewer\\Acrobat.exe";
    std::string cmd = "\"" + program + "\" " + args;
    STARTUPINFOA si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line, so it gets the string's own buffer rather
    // than c_str().
    if (!CreateProcessA(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xdead;
    DWORD code = 0xdead;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

} // namespace

TEST_F(TestRoots, ProgramRegistersAndUnregistersItself) {
    // TESS_VIEWER_REGROOT sends the program's registration into this test's key.
    classes_.reset();
    user_.reset();
    SetEnvironmentVariableA(viewer::kRegRootVariable, base_.c_str());
    std::string program = testpdf::BinFolder() + "\\Viewer\\Acrobat.exe";
    std::string folder = testpdf::BinFolder() + "\\Viewer";

    EXPECT_EQ(0u, RunViewer("/register"));
    ASSERT_TRUE(classes_.Open(HKEY_CURRENT_USER, (base_ + "\\Classes").c_str(), KEY_READ));
    ASSERT_TRUE(user_.Open(HKEY_CURRENT_USER, (base_ + "\\User").c_str(), KEY_READ));
    EXPECT_EQ("\"" + program + "\" \"%1\"",
              ReadValue(classes_.get(), "AcroExch.Document\\shell\\open\\command"));
    EXPECT_EQ("\"" + program + "\" /Automation", ReadValue(classes_.get(), clsidKey() + "\\LocalServer32"));
    EXPECT_TRUE(KeyExists(user_.get(), "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer"));
    // Registration also creates the plug_ins and Browser folders beside the program.
    DWORD attrs = GetFileAttributesA((folder + "\\plug_ins").c_str());
    EXPECT_TRUE(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY));
    attrs = GetFileAttributesA((folder + "\\Browser").c_str());
    EXPECT_TRUE(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY));

    EXPECT_EQ(0u, RunViewer("/unregister"));
    EXPECT_FALSE(KeyExists(classes_.get(), "AcroExch.Document"));
    EXPECT_FALSE(KeyExists(classes_.get(), clsidKey()));
    EXPECT_FALSE(KeyExists(user_.get(), "Software\\Adobe"));
    // The variable is cleared so later tests in this process do not send their registration into a
    // deleted key.
    SetEnvironmentVariableA(viewer::kRegRootVariable, nullptr);
}
