/*
 * Prepares and clears each test's environment around the application under test. SetUp deletes the
 * tests' company key in both the user and machine hives, loads the English resource library from
 * the build's bin folder, makes it MFC's resource handle, hooks message boxes and help calls into
 * recorders, and only then creates the app bound to that company key. TearDown undoes these steps
 * in reverse. The other helpers read and write values straight in the registry below that key, so
 * tests can set the stored state before the app loads it and check what the app stored.
 */
#include "PrefsFixture.h"

namespace {
// Gives software\, then kCompany, then a fixed product subkey, then the section, so every helper
// below addresses the same tree that SetUp and TearDown delete.
std::string key(const char* section) { return std::string("software\\") + PrefsTest::kCompany + "\\Tessarin\\" + section; }
} // namespace

// Keeps the running program's path up to and including its last backslash, so "C:\b\tests\p.exe"
// gives "C:\b\tests\".
std::string PrefsTest::TestsFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

// Searching from size()-2 skips the folder's own trailing backslash and finds the one before it,
// so "C:\b\tests\" gives "C:\b\" and then "C:\b\bin\".
std::string PrefsTest::BinFolder() {
    std::string tests = TestsFolder();
    std::string build = tests.substr(0, tests.rfind('\\', tests.size() - 2) + 1);
    return build + "bin\\";
}

void PrefsTest::SetUp() {
    // Clearing before the test as well as after it keeps values from an earlier run that stopped
    // early from reaching this one; a key that does not exist only makes the call fail, and its
    // result is not checked.
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("software\\") + kCompany).c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("software\\") + kCompany).c_str());
    m_hLib = LoadLibraryA((BinFolder() + "TessEnu.dll").c_str());
    ASSERT_TRUE(m_hLib);
    // The old handle is saved before the switch so that TearDown can put it back before the
    // library is freed.
    m_hOld = AfxGetResourceHandle();
    AfxSetResourceHandle(m_hLib);
    // Every box is recorded in call order for Shown(). When m_answer is set it chooses the result
    // by message id, and otherwise the result comes from the box's flags.
    fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) {
        m_shown.push_back(c);
        return m_answer ? m_answer(c.id) : fw::DefaultUnattendedAnswer(c.flags);
    });
    fw::SetHelpHook([this](UINT nCmd, DWORD_PTR dwData) { m_help.push_back({nCmd, dwData}); });
    // The app is created after the hooks and the resource handle are in place, and SetRegistryKey
    // points its settings below the tests' company key.
    app.reset(new TestApp);
    app->SetRegistryKey(kCompany);
}

void PrefsTest::TearDown() {
    // The app is destroyed first, while the hooks and the resource library are still installed.
    app.reset();
    fw::SetMessageBoxHook(nullptr);
    fw::SetHelpHook(nullptr);
    AfxSetResourceHandle(m_hOld);
    FreeLibrary(m_hLib);
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("software\\") + kCompany).c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("software\\") + kCompany).c_str());
}

void PrefsTest::SetPref(const char* name, const char* value) {
    // The size counts the terminating null, so "C:\lib" is written as 7 bytes.
    RegSetKeyValueA(HKEY_CURRENT_USER, key("Preferences").c_str(), name, REG_SZ, value, (DWORD)strlen(value) + 1);
}

void PrefsTest::SetPref(const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key("Preferences").c_str(), name, REG_DWORD, &value, sizeof value);
}

std::string PrefsTest::PrefString(const char* name) {
    char buf[1024];
    DWORD size = sizeof buf;
    // Any nonzero status, whether for a missing value, another type or more than 1024 bytes, gives
    // "<missing>", so a test can compare the outcome as a string.
    if (RegGetValueA(HKEY_CURRENT_USER, key("Preferences").c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size)) return "<missing>";
    return buf;
}

DWORD PrefsTest::PrefNumber(const char* name) {
    // The status is not checked, so when the read fails the initial value is returned.
    DWORD value = 0xDEADBEEF, size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, key("Preferences").c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

void PrefsTest::SetMachineValue(const char* name, const char* value) {
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key("Tessarin").c_str(), name, REG_SZ, value, (DWORD)strlen(value) + 1);
}

// Both the plug-in folder and the helper program are filled in, so the set is complete under
// either viewing method.
void PrefsTest::StoreLocalSet() {
    SetPref("DataSrc", 1);
    SetPref("RootPath", "C:\\lib");
    SetPref("ServerIP", "10.0.0.1");
    SetPref("ServerPort", "10243");
    SetPref("ServerDocTransferMode", DWORD(0));
    SetPref("ViewingMethod", 1);
    SetPref("PluginLoc", "C:\\Viewer\\Browser");
    SetPref("HelperName", "C:\\Viewer\\Acrobat.exe");
    SetPref("AutoAcroLookup", DWORD(0));
    SetPref("Language", "English");
}

namespace {
// Searches depth-first: first each value of the key, then each subkey through recursion. Any value
// type is searched as raw bytes.
bool holds(HKEY h, const char* text) {
    char name[256];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        // One byte of the buffer is held back so the terminator at data[dataSize] always fits.
        DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
        if (RegEnumValueA(h, i, name, &nameSize, nullptr, &type, data, &dataSize)) break;
        data[dataSize] = 0;
        if (std::string(reinterpret_cast<char*>(data), dataSize).find(text) != std::string::npos) return true;
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(h, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr)) break;
        HKEY sub;
        // A subkey that cannot be opened is skipped, and the search goes on with the next one.
        if (RegOpenKeyExA(h, name, 0, KEY_READ, &sub)) continue;
        bool found = holds(sub, text);
        RegCloseKey(sub);
        if (found) return true;
    }
    return false;
}
} // namespace

bool PrefsTest::NowhereStored(const char* text) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY h;
        // A hive without the company key counts as holding nothing.
        if (RegOpenKeyExA(root, (std::string("software\\") + kCompany).c_str(), 0, KEY_READ, &h)) continue;
        bool found = holds(h, text);
        RegCloseKey(h);
        if (found) return false;
    }
    return true;
}

std::vector<UINT> PrefsTest::Shown() const {
    std::vector<UINT> ids;
    for (const auto& c : m_shown) ids.push_back(c.id);
    return ids;
}
