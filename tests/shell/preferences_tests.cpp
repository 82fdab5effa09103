/*
 * Tests CPreferences loading and saving through a CProfile whose registry key is a test-only
 * company name, and its lookup of the viewer program through the classes root. The fixture deletes
 * that company's trees under HKCU and HKLM before and after each test, so every test starts from
 * first-start defaults. registerViewerCommand redirects this process's HKEY_CLASSES_ROOT to a
 * private key, which TearDown undoes. ViewerProgramFromCommand is tested separately against
 * command lines shaped like those a file-type registration holds.
 */
#include <gtest/gtest.h>
#include "Preferences.h"
#include "Profile.h"
#include <string>

namespace {

const char kCompany[] = "Tessarin Settings Tests";

class PreferencesTest : public ::testing::Test {
protected:
    // The registry key is set here, before any Load or Save, so values go to the registry under
    // the test company rather than to an initialisation file.
    PreferencesTest() : profile("Tessarin") { profile.SetRegistryKey(kCompany); }
    void SetUp() override { cleanup(); }
    void TearDown() override {
        cleanup();
        // Passing nullptr restores the usual mapping of HKEY_CLASSES_ROOT, and this happens before
        // the key it pointed to is closed and its tree deleted.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        if (hClasses) RegCloseKey(hClasses);
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin Settings Tests Classes");
    }
    static void cleanup() {
        RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("software\\") + kCompany).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("software\\") + kCompany).c_str());
    }
    void setDword(HKEY root, const char* section, const char* name, DWORD v) {
        HKEY h;
        // Uses the same layout as CProfile, software\<company>\<profile name>\<section>, so the
        // values set here are what Load reads.
        std::string path = std::string("software\\") + kCompany + "\\Tessarin\\" + section;
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
        RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
        RegCloseKey(h);
    }
    // Points this process's HKEY_CLASSES_ROOT at a key of the test's own with one command.
    void registerViewerCommand(const char* command) {
        // The private classes key is made once per test and reused by later calls, which only
        // rewrite the command.
        if (!hClasses) {
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\Tessarin Settings Tests Classes", 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &hClasses, nullptr),
                      0);
        }
        HKEY h;
        ASSERT_EQ(RegCreateKeyExA(hClasses, "AcroExch.Document\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &h, nullptr),
                  0);
        // The unnamed default value holds the command. Its length counts the terminating zero, as
        // REG_SZ expects.
        RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command), DWORD(strlen(command) + 1));
        RegCloseKey(h);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, hClasses), 0);
    }

    CProfile profile;
    HKEY hClasses = nullptr;
};

// Makes an empty executable file in a temp folder whose name contains a blank, so quoted paths
// with spaces get exercised. A second call reuses the folder and creates or truncates its file.
// GetTempPathA's result ends in a backslash, so the folder name is appended directly.
std::string makeViewerFolder(const char* exeName) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + "tess viewer test";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string exe = dir + "\\" + exeName;
    HANDLE h = CreateFileA(exe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    return dir;
}

} // namespace

TEST_F(PreferencesTest, FirstStartGivesDefaults) {
    CPreferences prefs;
    // m_bLoaded shows whether Load has run. Load on an empty registry still returns 1 and fills in
    // defaults.
    EXPECT_EQ(prefs.m_bLoaded, 0);
    EXPECT_EQ(prefs.Load(&profile), 1);
    EXPECT_EQ(prefs.m_bLoaded, 1);
    EXPECT_EQ(prefs.m_nDataSrc, 0);
    EXPECT_EQ(prefs.m_strServerIP, "127.0.0.1");
    EXPECT_EQ(prefs.m_strServerPort, "10243");
    EXPECT_EQ(prefs.m_nTimeout, 90000);
    EXPECT_EQ(prefs.m_nServerDocTransferMode, 1);
    EXPECT_EQ(prefs.m_strLanguage, "English");
    EXPECT_EQ(prefs.GetLanguage(), "English");
    EXPECT_EQ(prefs.m_nMultiSearchWords, 2);
    EXPECT_EQ(prefs.m_strIsNear, "8");
    EXPECT_EQ(prefs.m_nViewingMethod, 0);
    EXPECT_EQ(prefs.m_nSearchOccurOnTop, 1);
    EXPECT_EQ(prefs.m_nAutoAcroLookup, 1);
    EXPECT_EQ(prefs.m_nMaxServerCollections, 15);
    EXPECT_EQ(prefs.m_nVdkDemarcation, 0);
    EXPECT_EQ(prefs.m_strVdkHome2, "");
    EXPECT_EQ(prefs.m_strVdkHome4, "");
    EXPECT_EQ(prefs.m_strRootPath, "");
}

TEST_F(PreferencesTest, SaveLoadRoundTripAndShortSigns) {
    CPreferences a;
    a.Load(&profile);
    a.m_nDataSrc = 1;
    a.m_strServerIP = "10.1.2.3";
    a.m_nTimeout = 1234;
    a.m_nOpenTo = -2;
    a.m_nScale = -32768;
    a.m_strRootPath = "C:\\Library";
    a.m_strIsNear = "12";
    a.m_nAutoAcroLookup = 0;
    a.m_strHelperName = "C:\\V\\Acrobat.exe";
    a.m_strPluginLoc = "C:\\V\\Browser";
    a.m_nQueryLineStart = 1;
    a.m_nHistorySize = 9;
    a.m_nMaxServerCollections = 3;   // machine-wide: never written
    EXPECT_EQ(a.Save(&profile), 1);

    // Shorts are widened with their sign into 4-byte values.
    profile.SetKey(HKEY_CURRENT_USER);
    // Worked numbers: -2 is stored as 0xFFFFFFFE, and -32768 as 0xFFFF8000.
    EXPECT_EQ(profile.GetProfileIntA("Preferences", "OpenTo", 0), 0xFFFFFFFEu);
    EXPECT_EQ(profile.GetProfileIntA("Preferences", "Scale", 0), 0xFFFF8000u);

    CPreferences b;
    b.Load(&profile);
    EXPECT_EQ(b.m_nDataSrc, 1);
    EXPECT_EQ(b.m_strServerIP, "10.1.2.3");
    EXPECT_EQ(b.m_nTimeout, 1234);
    EXPECT_EQ(b.m_nOpenTo, -2);
    EXPECT_EQ(b.m_nScale, -32768);
    EXPECT_EQ(b.m_strRootPath, "C:\\Library");
    EXPECT_EQ(b.m_strIsNear, "12");
    EXPECT_EQ(b.m_strHelperName, "C:\\V\\Acrobat.exe");
    EXPECT_EQ(b.m_strPluginLoc, "C:\\V\\Browser");
    // The test expects these two fields to come back as 0, not the 1 and 9 set before Save.
    EXPECT_EQ(b.m_nQueryLineStart, 0);
    EXPECT_EQ(b.m_nHistorySize, 0);
    EXPECT_EQ(b.m_nMaxServerCollections, 15);
}

TEST_F(PreferencesTest, StoredValuesAreCutToTheirFieldWidth) {
    // These values are written straight into the registry wider than 16 bits. The test expects
    // Load to keep only the low 16 bits: 65537 (0x10001) gives 1, and 0x0001FFFF gives 0xFFFF,
    // which reads as -1. The machine-wide value under HKLM is taken as it stands.
    setDword(HKEY_CURRENT_USER, "Preferences", "DataSrc", 65537);
    setDword(HKEY_CURRENT_USER, "Preferences", "ViewingMethod", 0x0001FFFF);
    setDword(HKEY_LOCAL_MACHINE, "Tessarin", "MaxServerCollections", 40);
    CPreferences prefs;
    prefs.Load(&profile);
    EXPECT_EQ(prefs.m_nDataSrc, 1);
    EXPECT_EQ(prefs.m_nViewingMethod, -1);
    EXPECT_EQ(prefs.m_nMaxServerCollections, 40);
}

TEST_F(PreferencesTest, AutomaticLookupLeavesStoredViewerAlone) {
    profile.SetKey(HKEY_CURRENT_USER);
    profile.WriteProfileStringA("Preferences", "HelperName", "C:\\Stored\\Viewer.exe");
    profile.WriteProfileStringA("Preferences", "PluginLoc", "C:\\Stored\\Browser");
    CPreferences prefs;
    // This is set before Load, as a lookup result would be. With AutoAcroLookup at its default of
    // 1, Load keeps it over the stored HelperName.
    prefs.m_strHelperName = "from lookup";
    prefs.Load(&profile);
    EXPECT_EQ(prefs.m_strHelperName, "from lookup");
    // Load leaves the profile on HKLM, so the test switches back to HKCU before reading or writing
    // user values.
    EXPECT_EQ(profile.GetRootKey(), HKEY_LOCAL_MACHINE);
    prefs.Save(&profile);
    profile.SetKey(HKEY_CURRENT_USER);
    EXPECT_EQ(profile.GetProfileStringA("Preferences", "HelperName", ""), "from lookup");

    // These writes go to HKCU because of the SetKey above. With lookup off, the next Load takes
    // the stored paths instead.
    profile.WriteProfileInt("Preferences", "AutoAcroLookup", 0);
    profile.WriteProfileStringA("Preferences", "HelperName", "C:\\Stored\\Viewer.exe");
    profile.WriteProfileStringA("Preferences", "PluginLoc", "C:\\Stored\\Browser");
    prefs.Load(&profile);
    EXPECT_EQ(prefs.m_strHelperName, "C:\\Stored\\Viewer.exe");
    EXPECT_EQ(prefs.m_strPluginLoc, "C:\\Stored\\Browser");
}

TEST(ViewerCommandTest, ProgramFromRegistrationCommand) {
    struct Case { const char* command; const char* program; } cases[] = {
        {"\"C:\\Viewer\\AcroRd32.exe\" \"%1\"", "C:\\Viewer\\AcroRd32.exe"},
        {"C:\\Viewer\\Acrobat.exe %1", "C:\\Viewer\\Acrobat.exe"},
        {"C:\\Viewer\\Acrobat.exe", "C:\\Viewer\\Acrobat.exe"},
        // A quoted path with blanks and no argument keeps its blanks.
        {"\"C:\\Program Files\\Viewer\\Acrobat.exe\"", "C:\\Program Files\\Viewer\\Acrobat.exe"},
        {"\"C:\\Program Files\\Viewer\\Acrobat.exe\" /s \"%1\"", "C:\\Program Files\\Viewer\\Acrobat.exe"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewerProgramFromCommand(c.command), c.program) << c.command;
}

TEST_F(PreferencesTest, FindAcrobatThroughFileTypeRegistration) {
    // A real file is made because FindAcrobat returns 0 for the last path below, whose folder does
    // not exist.
    std::string dir = makeViewerFolder("AcroRd32.exe");
    CPreferences prefs;
    // No registration at all.
    registerViewerCommand("");
    // registerViewerCommand has created and installed the private classes key; removing its
    // document-type subtree leaves no registration at all.
    RegDeleteTreeA(hClasses, "AcroExch.Document");
    EXPECT_EQ(prefs.FindAcrobat(), 0);

    registerViewerCommand(("\"" + dir + "\\AcroRd32.exe\" \"%1\"").c_str());
    ASSERT_EQ(prefs.FindAcrobat(), 1);
    // The program path is taken from inside the quotes, and m_strPluginLoc is that program's
    // folder plus Browser.
    EXPECT_EQ(prefs.m_strHelperName, (dir + "\\AcroRd32.exe").c_str());
    EXPECT_EQ(prefs.m_strPluginLoc, (dir + "\\Browser").c_str());
    // The program's file name decides m_bIsReader: this name gives 1, and the other name below
    // gives 0.
    EXPECT_EQ(prefs.m_bIsReader, 1);

    makeViewerFolder("Acrobat.exe");
    registerViewerCommand(("\"" + dir + "\\Acrobat.exe\"").c_str());
    ASSERT_EQ(prefs.FindAcrobat(), 1);
    EXPECT_EQ(prefs.m_bIsReader, 0);

    registerViewerCommand("\"C:\\No Such Folder\\AcroRd32.exe\" \"%1\"");
    EXPECT_EQ(prefs.FindAcrobat(), 0);
    // On failure, the parsed path is still left in m_strHelperName.
    EXPECT_EQ(prefs.m_strHelperName, "C:\\No Such Folder\\AcroRd32.exe");
}
