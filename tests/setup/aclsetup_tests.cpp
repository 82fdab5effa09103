// AclSetup.dll: the access lists it writes, read back from the registry (kept by the wineserver)
// and from files (which Wine maps to Unix modes and reports from them).
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <string>
#include <vector>
#include "SetupCall.h"
#include "TempFolder.h"

namespace {

using ScriptFunction = LONG(__cdecl*)(HWND, LONG*, char*);

const char kEveryone[] = "S-1-1-0";

struct Library {
    // The DLL is loaded when a Library is constructed. h stays null if loading fails, which each
    // test asserts before calling.
    HMODULE h = LoadLibraryA((BinFolder() + "\\AclSetup.dll").c_str());
    ~Library() { if (h) FreeLibrary(h); }
    // Calls an export with a null window, a zeroed number and a writable NUL-terminated copy of
    // text, and returns its LONG result. If the export is absent, it records a failure and returns
    // -1.
    LONG call(const char* exportName, std::string text) {
        auto fn = reinterpret_cast<ScriptFunction>(reinterpret_cast<void*>(GetProcAddress(h, exportName)));
        if (!fn) ADD_FAILURE() << "no export " << exportName;
        if (!fn) return -1;
        LONG number = 0;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        return fn(nullptr, &number, buffer.data());
    }
};

struct Entry {
    int type;
    int flags;
    DWORD mask;
    std::string sid;
    bool operator==(const Entry& o) const {
        return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid;
    }
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{type " << e.type << " flags " << e.flags << " mask 0x" << std::hex << e.mask << std::dec << " "
              << e.sid << "}";
}

std::string sidString(PSID sid) {
    char* s = nullptr;
    if (!sid || !ConvertSidToStringSidA(sid, &s)) return "";
    std::string r = s;
    LocalFree(s);
    return r;
}

// The access list of a descriptor, with generic rights mapped as the object kind maps them.
std::vector<Entry> entriesOf(PSECURITY_DESCRIPTOR sd, GENERIC_MAPPING mapping) {
    std::vector<Entry> list;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // A descriptor with no list, or with a null list, yields an empty vector, which never equals
    // an expected one-entry list.
    if (!GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted) || !present || !acl) return list;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* p = nullptr;
        if (!GetAce(acl, i, &p)) break;
        // Mask and SidStart are read where the allowed-entry layout puts them. The type comes from
        // the header, so an entry of another type still shows up as different in comparisons.
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(p);
        DWORD mask = ace->Mask;
        // Mapping the generic bits lets a stored GENERIC_READ compare equal to the specific rights
        // it stands for on this kind of object.
        MapGenericMask(&mask, &mapping);
        list.push_back({ace->Header.AceType, ace->Header.AceFlags, mask, sidString(&ace->SidStart)});
    }
    return list;
}

// These are the specific rights that generic read, write, execute and all map to, in
// GENERIC_MAPPING's field order.
const GENERIC_MAPPING kKeyMapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
const GENERIC_MAPPING kFileMapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};

DWORD mapped(DWORD mask, GENERIC_MAPPING mapping) {
    MapGenericMask(&mask, &mapping);
    return mask;
}

// Everyone may read, write, execute and delete; neither the owner nor the list may be changed.
const DWORD kModify = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | DELETE;

// A key of the test's own, removed afterwards.
struct TestKey {
    HKEY root;
    std::string path;
    TestKey(HKEY r, const char* name) : root(r) {
        // n keeps the keys made in one process apart, and the process id separates test processes
        // running at the same time.
        static int n = 0;
        path = std::string("Software\\Tessarin-Tests\\") + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(++n);
        HKEY h = nullptr;
        // EXPECT is used because a constructor cannot stop the test. If creation fails, h stays
        // null and entries() later returns an empty list.
        EXPECT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
        if (h) RegCloseKey(h);
    }
    ~TestKey() {
        RegDeleteTreeA(root, path.c_str());
        RegDeleteKeyA(root, "Software\\Tessarin-Tests");   // only when no other test holds a key there
    }
    std::vector<Entry> entries() const {
        HKEY h = nullptr;
        std::vector<Entry> list;
        // READ_CONTROL is enough to read the descriptor; if the open fails, the list comes back
        // empty.
        if (RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL, &h) != ERROR_SUCCESS) return list;
        // If the descriptor needs more than 4096 bytes, RegGetKeySecurity fails and the list stays
        // empty.
        std::vector<BYTE> sd(4096);
        DWORD n = static_cast<DWORD>(sd.size());
        if (RegGetKeySecurity(h, DACL_SECURITY_INFORMATION, sd.data(), &n) == ERROR_SUCCESS)
            list = entriesOf(sd.data(), kKeyMapping);
        RegCloseKey(h);
        return list;
    }
};

TEST(AclSetupTest, RegistryKeyGetsExactlyTheOneEntry) {
    // The key must end with exactly one entry: an allowed entry for Everyone, with object
    // inheritance and exactly the mapped modify rights, and nothing else left over.
    const std::vector<Entry> expected = {{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE, mapped(kModify, kKeyMapping), kEveryone}};
    // Each root is named both with and without a separator before the path, so both
    // "HKCU\Software..." and "HKCUSoftware..." must be accepted.
    struct Case {
        HKEY root;
        const char* prefix;
        const char* separator;
    } cases[] = {
        {HKEY_CURRENT_USER, "HKCU", "\\"},
        {HKEY_CURRENT_USER, "HKCU", ""},
        {HKEY_LOCAL_MACHINE, "HKLM", "\\"},
        {HKEY_LOCAL_MACHINE, "HKLM", ""},
    };
    Library lib;
    ASSERT_TRUE(lib.h);
    for (const Case& c : cases) {
        TestKey key(c.root, "acl");
        SCOPED_TRACE(std::string(c.prefix) + c.separator + key.path);
        // A new key must not already carry the expected list; otherwise the check after the call
        // would pass without any change.
        ASSERT_NE(key.entries(), expected) << "the key starts with a list of its own";
        EXPECT_EQ(lib.call("SetRegistryKeySecurity", std::string(c.prefix) + c.separator + key.path), ERROR_SUCCESS);
        EXPECT_EQ(key.entries(), expected);
        // This checks the expectation itself: the mapped modify rights hold neither WRITE_DAC nor
        // WRITE_OWNER.
        EXPECT_EQ(mapped(kModify, kKeyMapping) & (WRITE_DAC | WRITE_OWNER), 0u);
    }
}

TEST(AclSetupTest, RegistryNamesThatNameNoKeyAreRefused) {
    Library lib;
    ASSERT_TRUE(lib.h);
    TestKey key(HKEY_CURRENT_USER, "acl-refused");
    const std::vector<Entry> before = key.entries();
    // Prefixes are matched case-sensitively and must be followed by a path under the root. A path
    // that parses but names no existing key gives ERROR_FILE_NOT_FOUND instead of
    // ERROR_INVALID_PARAMETER.
    struct Case {
        std::string name;
        LONG expected;
    } cases[] = {
        {"hkcu\\" + key.path, ERROR_INVALID_PARAMETER},
        {"HKXY\\" + key.path, ERROR_INVALID_PARAMETER},
        {"HKCU", ERROR_INVALID_PARAMETER},
        {"HKCU\\", ERROR_INVALID_PARAMETER},
        {"HK", ERROR_INVALID_PARAMETER},
        {"", ERROR_INVALID_PARAMETER},
        {"HKCU\\" + key.path + "\\missing", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last error is cleared first, so the check below shows that the export sets it to its
        // own return value.
        SetLastError(0);
        EXPECT_EQ(lib.call("SetRegistryKeySecurity", c.name), c.expected);
        EXPECT_EQ(static_cast<LONG>(GetLastError()), c.expected);
        // No refused call may change the list of the test's own key.
        EXPECT_EQ(key.entries(), before);
    }
}

TEST(AclSetupTest, DriverCallsTheExports) {
    TestKey key(HKEY_CURRENT_USER, "acl-driver");
    // The three calls are chained with --then in one child process, and their results come back in
    // call order.
    SetupCallRun run = RunSetupCall({"AclSetup.dll", "SetRegistryKeySecurity", "--text", "HKCU\\" + key.path,
                                     "--then", "SetRegistryKeySecurity", "--text", "HKCU", "--then",
                                     "SetRegistryKeySecurity", "--text", "HKCU\\" + key.path + "\\missing"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    ASSERT_EQ(run.calls.size(), 3u);
    EXPECT_EQ(run.calls[0].result, ERROR_SUCCESS);
    EXPECT_EQ(run.calls[1].result, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(run.calls[2].result, ERROR_FILE_NOT_FOUND);
    // The driver's error stream carries the message boxes, so an empty stream means none was
    // shown.
    EXPECT_EQ(run.err, "") << "the library shows nothing";
    // After the two refused calls, the key still holds the single entry set by the first call.
    EXPECT_EQ(key.entries().size(), 1u);
}

struct FileSecurity {
    std::vector<Entry> entries;
    std::string owner;
};

FileSecurity fileSecurity(const std::string& path) {
    FileSecurity fs;
    std::vector<BYTE> sd(4096);
    DWORD needed = 0;
    // The list and the owner are asked for together; if this fails, both stay empty, which the
    // owner check below catches.
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, sd.data(),
                          static_cast<DWORD>(sd.size()), &needed))
        return fs;
    fs.entries = entriesOf(sd.data(), kFileMapping);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted)) fs.owner = sidString(owner);
    return fs;
}

// Wine keeps no list for a file: it turns the list into the file's Unix mode and reports a list
// made from that mode, so Everyone's entry shows the rights the mode gives to all users.
TEST(AclSetupTest, FileAccessListAsWineReportsIt) {
    Library lib;
    ASSERT_TRUE(lib.h);
    TempFolder folder("aclsetup");
    const std::string file = folder.Path("program.dat");
    const std::string sub = folder.Path("data");
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    const DWORD modify = mapped(kModify, kFileMapping);

    for (const std::string& path : {file, sub}) {
        SCOPED_TRACE(path);
        FileSecurity before = fileSecurity(path);
        // An empty owner means the descriptor could not be read or converted.
        ASSERT_FALSE(before.owner.empty());
        for (const Entry& e : before.entries) {
            if (e.sid == kEveryone) {
                EXPECT_EQ(e.mask & FILE_WRITE_DATA, 0u) << "others may not write at first";
            }
        }
        EXPECT_EQ(lib.call("SetFileDACL", path), ERROR_SUCCESS);
        FileSecurity after = fileSecurity(path);
        EXPECT_EQ(after.owner, before.owner) << "the owner stays";
        int everyone = 0;
        for (const Entry& e : after.entries) {
            if (e.sid != kEveryone) continue;
            ++everyone;
            EXPECT_EQ(e.type, ACCESS_ALLOWED_ACE_TYPE);
            // Only the modify bits are required; more bits may show, because the reported entry
            // comes from the file's mode.
            EXPECT_EQ(e.mask & modify, modify) << "read, write, execute and delete";
            // Wherever the entry comes from, it must never grant changing the list or the owner.
            EXPECT_EQ(e.mask & (WRITE_DAC | WRITE_OWNER), 0u);
        }
        // There must be exactly one Everyone entry, so a leftover second entry would fail.
        EXPECT_EQ(everyone, 1);
    }

    SetLastError(0);
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND, a missing folder on the
    // path gives ERROR_PATH_NOT_FOUND, and an empty name gives ERROR_INVALID_PARAMETER.
    EXPECT_EQ(lib.call("SetFileDACL", folder.Path("missing.dat")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(lib.call("SetFileDACL", folder.Path("missing\\program.dat")), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(lib.call("SetFileDACL", ""), ERROR_INVALID_PARAMETER);
}

} // namespace
