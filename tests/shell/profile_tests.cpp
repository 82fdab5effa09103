/*
 * Tests how CProfile stores integers, strings and binary data in three places. Once SetRegistryKey
 * has run, values live under HKCU below software\<company>\<profile name>\<section>. Under HKLM
 * they are read-only. Before any registry key is set, they go to a private initialisation file.
 * Each test removes the company tree from both roots before and after it runs, and keyExists
 * checks for a key without creating anything.
 */
#include <gtest/gtest.h>
#include "Profile.h"
#include <string>

namespace {

const char kCompany[] = "Tessarin Profile Tests";

bool keyExists(HKEY root, const std::string& path) {
    HKEY h;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { cleanup(); }
    void TearDown() override { cleanup(); }
    static void cleanup() {
        RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("software\\") + kCompany).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("software\\") + kCompany).c_str());
    }
    // Builds the key path CProfile uses for a section, with the profile name as the level below
    // the company.
    static std::string path(const char* section) {
        return std::string("software\\") + kCompany + "\\Tessarin\\" + section;
    }
};

} // namespace

TEST_F(ProfileTest, RegistryValuesRoundTrip) {
    CProfile p("Tessarin");
    p.SetRegistryKey(kCompany);
    EXPECT_STREQ(p.GetProfileName(), "Tessarin");

    // A read below HKCU creates the path even when the value is missing.
    EXPECT_EQ(p.GetProfileIntA("Sec", "Missing", 77), 77u);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, path("Sec")));
    // A null default reads back as the empty string.
    EXPECT_EQ(p.GetProfileStringA("Sec", "Missing", nullptr), "");
    EXPECT_EQ(p.GetProfileStringA("Sec", "Missing", "dflt"), "dflt");

    EXPECT_TRUE(p.WriteProfileInt("Sec", "Num", -5));
    // Integers come back unsigned; the cast recovers -5 from its 32-bit pattern.
    EXPECT_EQ(static_cast<int>(p.GetProfileIntA("Sec", "Num", 0)), -5);
    EXPECT_TRUE(p.WriteProfileStringA("Sec", "Text", "hello"));
    EXPECT_EQ(p.GetProfileStringA("Sec", "Text", ""), "hello");
    const BYTE blob[3] = {0x00, 0xFF, 0x3C};
    EXPECT_TRUE(p.WriteProfileBinary("Sec", "Blob", blob, 3));
    BYTE* data = nullptr;
    UINT bytes = 0;
    // GetProfileBinary hands back an array made with new[], which the caller frees with delete[].
    ASSERT_TRUE(p.GetProfileBinary("Sec", "Blob", &data, &bytes));
    ASSERT_EQ(bytes, 3u);
    EXPECT_EQ(memcmp(data, blob, 3), 0);
    delete[] data;

    // A value longer than 4 bytes is no integer: the default.
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path("Sec").c_str(), 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes are written directly, so the profile sees a value with the right name but a size
    // an integer cannot have.
    RegSetValueExA(h, "Long", 0, REG_BINARY, eight, 8);
    RegCloseKey(h);
    EXPECT_EQ(p.GetProfileIntA("Sec", "Long", 9), 9u);
}

TEST_F(ProfileTest, NullValueDeletesEntryNullEntryDeletesSection) {
    CProfile p("Tessarin");
    p.SetRegistryKey(kCompany);
    p.WriteProfileStringA("Gone", "a", "1");
    p.WriteProfileStringA("Gone", "b", "2");
    // A null value deletes only that entry, leaving its sibling b in place.
    EXPECT_TRUE(p.WriteProfileStringA("Gone", "a", nullptr));
    EXPECT_EQ(p.GetProfileStringA("Gone", "a", "none"), "none");
    EXPECT_EQ(p.GetProfileStringA("Gone", "b", "none"), "2");
    // A null entry deletes the whole section key, while the key of the profile name above it
    // stays.
    EXPECT_TRUE(p.WriteProfileStringA("Gone", nullptr, nullptr));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, path("Gone")));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, std::string("software\\") + kCompany + "\\Tessarin"));
}

TEST_F(ProfileTest, MachineRootIsReadOnly) {
    // An installation value written by set-up is read through HKLM...
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path("Tessarin").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    DWORD v = 42;
    RegSetValueExA(h, "MaxServerCollections", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
    RegCloseKey(h);

    CProfile p("Tessarin");
    p.SetRegistryKey(kCompany);
    // SetKey switches the root used by later reads and writes, here to read the value placed under
    // HKLM above.
    p.SetKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(p.GetProfileIntA("Tessarin", "MaxServerCollections", 15), 42u);
    // ...but never written, and a missing section gives the default.
    EXPECT_FALSE(p.WriteProfileInt("Tessarin", "MaxServerCollections", 7));
    EXPECT_FALSE(p.WriteProfileStringA("Tessarin", "Cache", "x"));
    EXPECT_EQ(p.GetProfileIntA("Tessarin", "MaxServerCollections", 15), 42u);
    EXPECT_EQ(p.GetProfileStringA("NoSuchSection", "x", "d"), "d");
    p.SetKey(HKEY_CURRENT_USER);
    // The same write succeeds once the root is HKCU again.
    EXPECT_TRUE(p.WriteProfileInt("Tessarin", "MaxServerCollections", 7));
}

TEST_F(ProfileTest, IniFallbackBeforeRegistryKey) {
    // Without a registry key every value goes to the private initialisation file; binary data is
    // two capital letters a byte, low four bits first.
    const char kSection[] = "Tessarin Profile Test Section";
    const char kFile[] = "Tessarin.ini";
    // SetRegistryKey is never called, so GetRegistryKeyName is null and every read and write goes
    // to kFile.
    CProfile p("unused");
    ASSERT_EQ(p.GetRegistryKeyName(), nullptr);
    const BYTE blob[3] = {0x00, 0xFF, 0x3C};
    EXPECT_TRUE(p.WriteProfileBinary(kSection, "bin", blob, 3));
    EXPECT_TRUE(p.WriteProfileInt(kSection, "num", -12));
    EXPECT_TRUE(p.WriteProfileStringA(kSection, "text", "abc"));

    char raw[64];
    GetPrivateProfileStringA(kSection, "bin", "", raw, sizeof raw, kFile);
    // Traced per byte, low four bits first with 0 as A: 0x00 gives AA, 0xFF gives PP, and 0x3C
    // gives M (12) then D (3).
    EXPECT_STREQ(raw, "AAPPMD");
    GetPrivateProfileStringA(kSection, "num", "", raw, sizeof raw, kFile);
    EXPECT_STREQ(raw, "-12");
    EXPECT_EQ(static_cast<int>(p.GetProfileIntA(kSection, "num", 0)), -12);
    EXPECT_EQ(p.GetProfileStringA(kSection, "text", nullptr), "abc");
    BYTE* data = nullptr;
    UINT n = 0;
    ASSERT_TRUE(p.GetProfileBinary(kSection, "bin", &data, &n));
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(memcmp(data, blob, 3), 0);
    delete[] data;
    // A missing entry returns false and clears both outputs, so there is nothing to free.
    EXPECT_FALSE(p.GetProfileBinary(kSection, "missing", &data, &n));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(n, 0u);
    // The registry was never touched.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, std::string("software\\") + kCompany));
    // A null entry and value delete the whole section from the file, removing what the test wrote.
    WritePrivateProfileStringA(kSection, nullptr, nullptr, kFile);
}
